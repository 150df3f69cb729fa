// Defaults of the quantities' flat-function table.
#include "thermal/ThermalFlatCalls.h"

namespace {
ThermalFlatCalls defaults()
{
    ThermalFlatCalls calls;
    calls.GetMQ2HandleFromDevice = VESTREL_GetMQ2HandleFromDevice;
    calls.DEVICE_GetStatus = VESTREL_DEVICE_GetStatus;
    calls.DEVICE_QueryStatus = VESTREL_DEVICE_QueryStatus;
    calls.MQ2_DEVICE_SetDataAgentEnable = MQ2_DEVICE_SetDataAgentEnable;
    calls.VCTF_QueryVoltageControlCapability = VESTREL_VCTF_QueryVoltageControlCapability;
    calls.VCTF_GetVoltage = [](DeviceData* device, double* volts, uint32_t rail, uint32_t method, int32_t* extra) {
        uint32_t used = 0;
        const int32_t status = VESTREL_VCTF_GetVoltage(device, volts, rail, method, &used);
        if (status == 0 && extra)
            *extra = static_cast<int32_t>(used);
        return status;
    };
    calls.VCTF_QueryCurrentControlCapability = VESTREL_VCTF_QueryCurrentControlCapability;
    calls.VCTF_GetCurrent = VESTREL_VCTF_GetCurrent;
    calls.CLOCK_GetNoClockCounters = VESTREL_CLOCK_GetNoClockCounters;
    calls.CLOCK_GetClockCounterInfo = [](DeviceData* device, uint32_t index, char* name, int32_t* unit) {
        uint32_t word = 0;
        const int32_t status = VESTREL_CLOCK_GetClockCounterInfo(device, static_cast<uint16_t>(index), name, &word);
        if (status == 0 && unit)
            *unit = static_cast<int32_t>(word);
        return status;
    };
    calls.CLOCK_GetClockCounter = [](DeviceData* device, char* name, uint32_t index, uint32_t* value) {
        return VESTREL_CLOCK_GetClockCounter(device, name, static_cast<uint16_t>(index), value);
    };
    calls.MQ2_VCTF_GetExtSensorTemperature = [](uint32_t mq2, uint32_t type, uint32_t index, double* value) {
        float temperature = 0;
        const int32_t status = MQ2_VCTF_GetExtSensorTemperature(mq2, type, index, &temperature);
        if (status == 0 && value)
            *value = temperature;
        return status;
    };
    calls.CLOCK_GetDPMStatus = [](DeviceData* device, uint32_t domain, uint32_t query, uint32_t* value) {
        return VESTREL_CLOCK_GetDPMStatus(device, static_cast<int32_t>(domain), static_cast<int32_t>(query), value);
    };
    calls.CLOCK_QueryClock = VESTREL_CLOCK_QueryClock;
    calls.CLOCK_GetClockStatus = VESTREL_CLOCK_GetClockStatus;
    // The thermal-control (temperatures by id, fan), memory-controller and codec-activity entry points come with
    // the issues that build their bodies; their entries stay empty until then.
    return calls;
}
} // namespace

ThermalFlatCalls& ThermalFlat()
{
    static ThermalFlatCalls table = defaults();
    return table;
}

void ResetThermalFlat()
{
    ThermalFlat() = defaults();
}
