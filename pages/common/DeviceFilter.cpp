#include "DeviceFilter.h"

#include "api/MQ2.h"
#include "api/Vestrel.h"

// The library answers 1 for an allowed device and 0 for a barred one.
bool DeviceFilter::IsPMLogRestricted(DeviceData* device)
{
    return VESTREL_DEVICE_IsPMLogAllowed(device) == 0;
}

bool DeviceFilter::IsClockDataRestricted(DeviceData* device)
{
    return VESTREL_DEVICE_IsClockDataAllowed(device) == 0;
}

bool DeviceFilter::IsPMLogRestrictedMQ2(std::uint32_t handle)
{
    return MQ2_DEVICE_IsPMLogAllowed(handle) == 0;
}

bool DeviceFilter::IsClockDataRestrictedMQ2(std::uint32_t handle)
{
    return MQ2_DEVICE_IsClockDataAllowed(handle) == 0;
}
