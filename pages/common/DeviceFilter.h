// The mix-in of the pages that keep their own device list: predicates that tell which devices the
// library bars from power-management logs or clock data, for both kinds of device handle.
#pragma once

#include <cstdint>

struct DeviceData;

class DeviceFilter {
public:
    // First-generation handles. A handle without a second-generation twin is never restricted.
    static bool IsPMLogRestricted(DeviceData* device);
    static bool IsClockDataRestricted(DeviceData* device);
    // Second-generation handles.
    static bool IsPMLogRestrictedMQ2(std::uint32_t handle);
    static bool IsClockDataRestrictedMQ2(std::uint32_t handle);
};
