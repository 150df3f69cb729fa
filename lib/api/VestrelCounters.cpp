// The display-controller counter, decoder status and temperature configuration entry points of the
// first-generation interface.
#include "api/VestrelCounters.h"

#include <shared_mutex>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2Features.h"
#include "api/MQ2Frame.h"
#include "controls/ThermalControl.h"
#include "device/Device.h"

namespace {

// Runs body with the device's second-generation handle; 1 when the handle names no device.
template <class Body> int32_t withMq2(DeviceData* device, Body&& body)
{
    uint32_t handle = 0;
    if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
        return 1;
    return body(handle);
}

// 0 stays 0; every failure of the decoder family becomes 1.
int32_t zeroOrOne(int32_t status)
{
    return status == 0 ? 0 : 1;
}

} // namespace

extern "C" {

int32_t VESTREL_DC_SetSWCounterStatus(DeviceData* device, uint32_t on)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_SetSWCounterStatus(h, static_cast<int32_t>(on)); });
}
int32_t VESTREL_DC_GetNoOfControllers(DeviceData* device, uint32_t* count)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_GetNoOfControllers(h, count); });
}
int32_t VESTREL_DC_GetNoOfCounters(DeviceData* device, uint32_t* count)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_GetNoOfCounters(h, count); });
}
int32_t VESTREL_DC_GetCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_GetCounterName(h, counter, buffer, length); });
}
int32_t VESTREL_DC_RefreshCounters(DeviceData* device, uint32_t controller)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_RefreshCounters(h, controller); });
}
int32_t VESTREL_DC_ReadCounter(DeviceData* device, uint32_t controller, uint32_t counter, uint32_t* value)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_ReadCounter(h, controller, counter, value); });
}
int32_t VESTREL_DC_EnableCounter(DeviceData* device, uint32_t controller, uint32_t on)
{
    return withMq2(device,
                   [&](uint32_t h) { return MQ2_DC_EnableCounter(h, controller, static_cast<int32_t>(on)); });
}
int32_t VESTREL_DC_ResetCounter(DeviceData* device, uint32_t controller)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_ResetCounter(h, controller); });
}
int32_t VESTREL_DC_GetNoOfCommonCounters(DeviceData* device, uint32_t* count)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_GetNoOfCommonCounters(h, count); });
}
int32_t VESTREL_DC_GetCommonCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_GetCommonCounterName(h, counter, buffer, length); });
}
int32_t VESTREL_DC_RefreshCommonCounters(DeviceData* device)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_RefreshCommonCounters(h); });
}
int32_t VESTREL_DC_ReadCommonCounter(DeviceData* device, uint32_t counter, uint32_t* value)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_ReadCommonCounter(h, counter, value); });
}
int32_t VESTREL_DC_EnableCommonCounter(DeviceData* device, uint32_t on)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_EnableCommonCounter(h, static_cast<int32_t>(on)); });
}
int32_t VESTREL_DC_ResetCommonCounter(DeviceData* device)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_DC_ResetCommonCounter(h); });
}

int32_t VESTREL_JOQ_GetJOQStatus(DeviceData* device, uint32_t item, uint32_t* value)
{
    return withMq2(device, [&](uint32_t h) { return MQ2_JOQ_GetJOQStatus(h, item, 0, value); });
}
int32_t VESTREL_JOQ_GetCounter(DeviceData* device, uint32_t counter, uint32_t* value)
{
    if (counter != 1)
        return 1;
    return withMq2(device, [&](uint32_t h) { return zeroOrOne(MQ2_JOQ_GetCounter(h, 1, 0, value)); });
}
int32_t VESTREL_JOQ_SetJOQControl(DeviceData* device, uint32_t command)
{
    return withMq2(device, [&](uint32_t h) { return zeroOrOne(MQ2_JOQ_SetJOQControl(h, command, 0)); });
}

int32_t VESTREL_VCTF_SetTemperatureConfig(DeviceData* device, uint32_t item, uint32_t value)
{
    const char* const name = "VESTREL_VCTF_SetTemperatureConfig";
    return hvx::api::mq2::entryPoint(name, [&]() -> int32_t {
        std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
        CGraphicsDevice* resolved = hvx::api::resolveVestrel(device, name);
        if (!resolved)
            return 1;
        CToolLog::Instance().Info << "VESTREL_VCTF_SetTemperatureConfig() - config_id = " << item << ", val = " << value
                                  << std::endl;
        CThermalControl* thermal = resolved->GetThermalControl();
        if (!thermal || item != 1)
            return 3;
        thermal->SetTMONReadModeAveraged(value == 1);
        return 0;
    });
}

} // extern "C"
