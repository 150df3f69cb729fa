// The device-level PCIe port hook behind QueryDevicePortCount / QueryDevicePortItem, which chip
// families fill with their ports.
#pragma once

#include <cstdint>
#include <functional>

class CDevice;

namespace hvx::api {
struct DevicePortHook {
    // Number of PCIe ports of a die or graphics device.
    std::function<std::uint32_t(CDevice& device)> count;
    // One item of a port into buffer; false when the port or item is not served.
    std::function<bool(CDevice& device, std::uint32_t port, std::uint32_t item, void* buffer)> item;
};
// Replaces the hook; an empty hook puts back the default (no ports).
void SetDevicePortHook(DevicePortHook hook);
} // namespace hvx::api
