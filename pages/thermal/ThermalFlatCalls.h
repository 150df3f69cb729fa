// The flat-interface functions the device quantities call, as one table. Its defaults are the library's
// entry points where they exist; an entry that is still empty answers 3 (not supported), so the
// quantities it serves are simply not detected until the entry point lands. Tests replace entries.
#pragma once

#include <cstdint>
#include <functional>

#include "api/MQ2.h"
#include "api/Vestrel.h"

struct ThermalFlatCalls {
    std::function<int32_t(DeviceData*, uint32_t id, double* value)> VCTF_GetTemperature;
    std::function<int32_t(DeviceData*, uint32_t id, uint32_t query, uint32_t* answer)> VCTF_QueryTempSensor;
    std::function<int32_t(DeviceData*, uint32_t id, uint32_t enable)> VCTF_EnableTempSensor;
    std::function<int32_t(DeviceData*, uint32_t capability)> VCTF_QueryVoltageControlCapability;
    std::function<int32_t(DeviceData*, double* volts, uint32_t rail, uint32_t method, int32_t* extra)> VCTF_GetVoltage;
    std::function<int32_t(DeviceData*, uint32_t capability)> VCTF_QueryCurrentControlCapability;
    std::function<int32_t(DeviceData*, double* amperes, uint32_t rail)> VCTF_GetCurrent;
    std::function<int32_t(DeviceData*, uint32_t capability)> VCTF_QueryThermalControlCapability;
    std::function<int32_t(DeviceData*, uint8_t* percent)> VCTF_GetFanSpeed;
    std::function<int32_t(DeviceData*, uint32_t kind)> VCTF_DetectThermalControlDevice;
    std::function<int32_t(DeviceData*, uint32_t* rpm)> VCTF_GetFanRPM;
    std::function<int32_t(DeviceData*, uint32_t* mq2)> GetMQ2HandleFromDevice;
    std::function<int32_t(DeviceData*, uint32_t* count)> CLOCK_GetNoClockCounters;
    std::function<int32_t(DeviceData*, uint32_t index, char* name, int32_t* unit)> CLOCK_GetClockCounterInfo;
    std::function<int32_t(DeviceData*, char* name, uint32_t index, uint32_t* value)> CLOCK_GetClockCounter;
    std::function<int32_t(DeviceData*, uint32_t stack, char* text, uint32_t length)> MC_Get_HBM_TemperatureCodeLUT;
    std::function<int32_t(uint32_t mq2, uint32_t type, uint32_t index, double* value)> MQ2_VCTF_GetExtSensorTemperature;
    std::function<int32_t(DeviceData*, uint32_t item, uint32_t* value)> DEVICE_GetStatus;
    std::function<int32_t(DeviceData*, uint32_t item)> DEVICE_QueryStatus;
    std::function<int32_t(DeviceData*, uint32_t domain, uint32_t query, uint32_t* value)> CLOCK_GetDPMStatus;
    std::function<int32_t(DeviceData*, uint32_t domain, uint32_t* capability)> CLOCK_QueryClock;
    std::function<int32_t(DeviceData*, uint32_t domain, uint32_t status, uint32_t* value)> CLOCK_GetClockStatus;
    std::function<int32_t(uint32_t mq2, uint32_t property, uint32_t enable)> MQ2_DEVICE_SetDataAgentEnable;
    std::function<int32_t(uint32_t mq2, int32_t activity, uint32_t* supported)> MQ2_JIR_QueryActivitySupport;
    std::function<int32_t(uint32_t mq2, int32_t activity, uint8_t instance, uint32_t* value)>
        MQ2_JIR_GetInstanceActivity;
    std::function<int32_t(uint32_t mq2, uint32_t on)> MQ2_JIR_EnableActivityMonitor;
};

// The process-wide table (page thread only).
ThermalFlatCalls& ThermalFlat();
// Puts every entry back to its default.
void ResetThermalFlat();

// Calls an entry; 3 when it is empty.
template <typename Function, typename... Args> int32_t CallFlat(const Function& function, Args... args)
{
    return function ? function(args...) : 3;
}
