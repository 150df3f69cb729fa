// The thermal page's library calls: the flat interface where its entry points exist. The display-counter
// family, the decoder status and counter, and the temperature configuration have no entry points in the
// library yet; until they land their calls answer 3 (not supported), which the page logs as missing
// values ("FATAL ERROR", "error", "unknown").
#include "thermal/ThermalPageLibrary.h"

#include "api/VestrelI2C.h"

namespace {
constexpr int32_t kNotSupported = 3;
ThermalPageLibrary* g_installed = nullptr;
} // namespace

int32_t ThermalPageLibrary::EnumerateDevices(DeviceData** device)
{
    return VESTREL_EnumerateDevices(device);
}
int32_t ThermalPageLibrary::GetMQ2HandleFromDevice(DeviceData* device, uint32_t* mq2)
{
    return VESTREL_GetMQ2HandleFromDevice(device, mq2);
}
int32_t ThermalPageLibrary::GetDeviceInfo(DeviceData* device, uint32_t item, uint32_t* value)
{
    return VESTREL_GetDeviceInfo(device, item, value);
}
int32_t ThermalPageLibrary::GetVBIOSInfo(DeviceData* device, uint32_t item, char* buffer, uint32_t length)
{
    return VESTREL_GetVBIOSInfo(device, item, buffer, length);
}
int32_t ThermalPageLibrary::GetISRNumber(DeviceData* device, uint32_t* first, uint32_t* second)
{
    return VESTREL_GetISRNumber(device, first, second);
}
int32_t ThermalPageLibrary::MMRegRead32(DeviceData* device, uint32_t index, uint32_t* value)
{
    return VESTREL_MMRegRead32(device, index, value);
}
int32_t ThermalPageLibrary::DEVICE_GetStatus(DeviceData* device, uint32_t item, uint32_t* value)
{
    return VESTREL_DEVICE_GetStatus(device, item, value);
}
int32_t ThermalPageLibrary::CLOCK_RealTimeClockInfo(DeviceData* device)
{
    return VESTREL_CLOCK_RealTimeClockInfo(device);
}
int32_t ThermalPageLibrary::CLOCK_GetRealTimeClockInfo(DeviceData* device, int32_t* first, int32_t* second,
                                                       uint32_t flags)
{
    return VESTREL_CLOCK_GetRealTimeClockInfo(device, first, second, flags);
}
int32_t ThermalPageLibrary::CLOCK_GetClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t flags)
{
    return VESTREL_CLOCK_GetClock(device, id, frequency, flags);
}
int32_t ThermalPageLibrary::CLOCK_GetClocks(DeviceData* device, uint32_t* engine, uint32_t* memory, uint32_t flags)
{
    return VESTREL_CLOCK_GetClocks(device, engine, memory, flags);
}
int32_t ThermalPageLibrary::CLOCK_GetDPMStatus(DeviceData* device, int32_t component, int32_t query, uint32_t* value)
{
    return VESTREL_CLOCK_GetDPMStatus(device, component, query, value);
}
int32_t ThermalPageLibrary::CLOCK_QueryClock(DeviceData* device, uint32_t id, uint32_t* capability)
{
    return VESTREL_CLOCK_QueryClock(device, id, capability);
}
int32_t ThermalPageLibrary::PCIE_GetDebugStatus(DeviceData* device, uint32_t item, uint32_t* value, uint32_t word)
{
    return VESTREL_PCIE_GetDebugStatus(device, item, value, word);
}
int32_t ThermalPageLibrary::JOQ_GetJOQCLK(DeviceData* device, uint32_t* vclk, uint32_t* dclk)
{
    return VESTREL_JOQ_GetJOQCLK(device, vclk, dclk);
}
int32_t ThermalPageLibrary::JOQ_GetJOQStatus(DeviceData*, uint32_t, uint32_t*)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::JOQ_GetCounter(DeviceData*, uint32_t, uint32_t*)
{
    return 1;
}
int32_t ThermalPageLibrary::JOQ_SetJOQControl(DeviceData*, uint32_t)
{
    return 1;
}
int32_t ThermalPageLibrary::JEZ_UpdateJEZPLL(DeviceData* device, uint32_t enable)
{
    return VESTREL_JEZ_UpdateJEZPLL(device, enable);
}
int32_t ThermalPageLibrary::JEZ_GetJEZCLK(DeviceData* device, uint32_t* evclk, uint32_t* ecclk)
{
    return VESTREL_JEZ_GetJEZCLK(device, evclk, ecclk);
}
int32_t ThermalPageLibrary::DC_SetSWCounterStatus(DeviceData*, uint32_t)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_GetNoOfControllers(DeviceData*, uint32_t*)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_GetNoOfCounters(DeviceData*, uint32_t*)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_GetCounterName(DeviceData*, uint32_t, char*, uint32_t)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_RefreshCounters(DeviceData*, uint32_t)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_ReadCounter(DeviceData*, uint32_t, uint32_t, uint32_t*)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_EnableCounter(DeviceData*, uint32_t, uint32_t)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_ResetCounter(DeviceData*, uint32_t)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_GetNoOfCommonCounters(DeviceData*, uint32_t*)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_GetCommonCounterName(DeviceData*, uint32_t, char*, uint32_t)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_RefreshCommonCounters(DeviceData*)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_ReadCommonCounter(DeviceData*, uint32_t, uint32_t*)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_EnableCommonCounter(DeviceData*, uint32_t)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::DC_ResetCommonCounter(DeviceData*)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::VCTF_SetTemperatureConfig(DeviceData*, uint32_t, uint32_t)
{
    return kNotSupported;
}
int32_t ThermalPageLibrary::I2C_RequestLock(DeviceData* device)
{
    return VESTREL_I2C_RequestLock(device);
}
int32_t ThermalPageLibrary::I2C_ReleaseLock(DeviceData* device)
{
    return VESTREL_I2C_ReleaseLock(device);
}

ThermalPageLibrary& ThermalLibrary()
{
    static ThermalPageLibrary library;
    return g_installed ? *g_installed : library;
}

ThermalPageLibrary* InstallThermalLibrary(ThermalPageLibrary* library)
{
    ThermalPageLibrary* previous = g_installed;
    g_installed = library;
    return previous;
}
