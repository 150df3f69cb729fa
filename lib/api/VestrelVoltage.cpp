// The voltage and current calls of the first-generation interface: forwarders to the second generation.
#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "api/Vestrel.h"

namespace {

// Converts the handle and runs the second-generation call with it; 1 for a bad or stale handle.
template <class Call> std::int32_t forward(const char* name, DeviceData* device, Call&& call)
{
    return hvx::api::mq2::entryPoint(name, [&]() -> std::int32_t {
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
            return 1;
        return call(handle);
    });
}

} // namespace

extern "C" {

int32_t VESTREL_VCTF_QueryVoltageControlCapability(DeviceData* device, uint32_t id)
{
    return forward("VESTREL_VCTF_QueryVoltageControlCapability", device,
                   [&](std::uint32_t h) { return MQ2_VCTF_QueryVoltageControlCapability(h, id); });
}
int32_t VESTREL_VCTF_DetectVoltageControlDevice(DeviceData* device, uint32_t kind)
{
    return forward("VESTREL_VCTF_DetectVoltageControlDevice", device,
                   [&](std::uint32_t h) { return MQ2_VCTF_DetectVoltageControlDevice(h, kind); });
}
int32_t VESTREL_VCTF_GetVoltage(DeviceData* device, double* volts, uint32_t id, uint32_t method, uint32_t* used)
{
    return forward("VESTREL_VCTF_GetVoltage", device,
                   [&](std::uint32_t h) { return MQ2_VCTF_GetVoltage(h, volts, id, method, used); });
}
int32_t VESTREL_VCTF_SetVoltage(DeviceData* device, uint32_t id, uint32_t method, uint32_t* used, double volts)
{
    return forward("VESTREL_VCTF_SetVoltage", device,
                   [&](std::uint32_t h) { return MQ2_VCTF_SetVoltage(h, id, method, used, volts); });
}
int32_t VESTREL_VCTF_QueryVoltageCap(DeviceData* device, uint32_t id, uint32_t method, uint32_t* word)
{
    return forward("VESTREL_VCTF_QueryVoltageCap", device,
                   [&](std::uint32_t h) { return MQ2_VCTF_QueryVoltageCap(h, id, method, word); });
}
int32_t VESTREL_VCTF_GetVoltageList(DeviceData* device, int32_t* values, int32_t* count, uint32_t id, uint32_t method)
{
    return forward("VESTREL_VCTF_GetVoltageList", device,
                   [&](std::uint32_t h) { return MQ2_VCTF_GetVoltageList(h, values, count, id, method); });
}
int32_t VESTREL_VCTF_LoadVoltageLookupTable(DeviceData* device, const char* table, uint32_t unused, uint32_t id)
{
    return forward("VESTREL_VCTF_LoadVoltageLookupTable", device,
                   [&](std::uint32_t h) { return MQ2_VCTF_LoadVoltageLookupTable(h, table, unused, id); });
}
int32_t VESTREL_VCTF_QueryCurrentControlCapability(DeviceData* device, uint32_t id)
{
    return forward("VESTREL_VCTF_QueryCurrentControlCapability", device,
                   [&](std::uint32_t h) { return MQ2_VCTF_QueryCurrentControlCapability(h, id); });
}
int32_t VESTREL_VCTF_GetCurrent(DeviceData* device, double* amperes, uint32_t id)
{
    return forward("VESTREL_VCTF_GetCurrent", device,
                   [&](std::uint32_t h) { return MQ2_VCTF_GetCurrent(h, amperes, id); });
}

} // extern "C"
