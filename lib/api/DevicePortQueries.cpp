// PCIe port queries of dies and graphics devices.
#include "api/DevicePortQueries.h"

#include <mutex>
#include <shared_mutex>

#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "device/Device.h"
#include "device/Tool.h"

namespace {
std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}
hvx::api::DevicePortHook& hook()
{
    static hvx::api::DevicePortHook h;
    return h;
}
// The die or graphics device a handle names, else null.
CDevice* portDevice(std::uint32_t handle)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return nullptr;
    const auto type = device->GetDeviceType();
    return type == CDevice::CDEVICE_TYPE_DIE || type == CDevice::CDEVICE_TYPE_GRAPHICS ? device : nullptr;
}
} // namespace

void hvx::api::SetDevicePortHook(DevicePortHook h)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    hook() = std::move(h);
}

extern "C" int32_t QueryDevicePortCount(uint32_t handle, uint32_t* count)
{
    std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
    CDevice* device = portDevice(handle);
    if (!device)
        return 1;
    hvx::api::DevicePortHook h;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        h = hook();
    }
    if (count)
        *count = h.count ? h.count(*device) : 0;
    return 0;
}

extern "C" int32_t QueryDevicePortItem(uint32_t handle, uint32_t port, uint32_t item, void* buffer)
{
    std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
    CDevice* device = portDevice(handle);
    if (!device || !buffer)
        return 1;
    hvx::api::DevicePortHook h;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        h = hook();
    }
    return h.item && h.item(*device, port, item, buffer) ? 0 : 1;
}
