// The thermal page's library calls: the flat interface.
#include "thermal/ThermalPageLibrary.h"

#include "api/VestrelCounters.h"
#include "api/VestrelI2C.h"

namespace {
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
int32_t ThermalPageLibrary::JOQ_GetJOQStatus(DeviceData* device, uint32_t item, uint32_t* value)
{
    return VESTREL_JOQ_GetJOQStatus(device, item, value);
}
int32_t ThermalPageLibrary::JOQ_GetCounter(DeviceData* device, uint32_t counter, uint32_t* value)
{
    return VESTREL_JOQ_GetCounter(device, counter, value);
}
int32_t ThermalPageLibrary::JOQ_SetJOQControl(DeviceData* device, uint32_t command)
{
    return VESTREL_JOQ_SetJOQControl(device, command);
}
int32_t ThermalPageLibrary::JEZ_UpdateJEZPLL(DeviceData* device, uint32_t enable)
{
    return VESTREL_JEZ_UpdateJEZPLL(device, enable);
}
int32_t ThermalPageLibrary::JEZ_GetJEZCLK(DeviceData* device, uint32_t* evclk, uint32_t* ecclk)
{
    return VESTREL_JEZ_GetJEZCLK(device, evclk, ecclk);
}
int32_t ThermalPageLibrary::DC_SetSWCounterStatus(DeviceData* device, uint32_t on)
{
    return VESTREL_DC_SetSWCounterStatus(device, on);
}
int32_t ThermalPageLibrary::DC_GetNoOfControllers(DeviceData* device, uint32_t* count)
{
    return VESTREL_DC_GetNoOfControllers(device, count);
}
int32_t ThermalPageLibrary::DC_GetNoOfCounters(DeviceData* device, uint32_t* count)
{
    return VESTREL_DC_GetNoOfCounters(device, count);
}
int32_t ThermalPageLibrary::DC_GetCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length)
{
    return VESTREL_DC_GetCounterName(device, counter, buffer, length);
}
int32_t ThermalPageLibrary::DC_RefreshCounters(DeviceData* device, uint32_t controller)
{
    return VESTREL_DC_RefreshCounters(device, controller);
}
int32_t ThermalPageLibrary::DC_ReadCounter(DeviceData* device, uint32_t controller, uint32_t counter, uint32_t* value)
{
    return VESTREL_DC_ReadCounter(device, controller, counter, value);
}
int32_t ThermalPageLibrary::DC_EnableCounter(DeviceData* device, uint32_t controller, uint32_t on)
{
    return VESTREL_DC_EnableCounter(device, controller, on);
}
int32_t ThermalPageLibrary::DC_ResetCounter(DeviceData* device, uint32_t controller)
{
    return VESTREL_DC_ResetCounter(device, controller);
}
int32_t ThermalPageLibrary::DC_GetNoOfCommonCounters(DeviceData* device, uint32_t* count)
{
    return VESTREL_DC_GetNoOfCommonCounters(device, count);
}
int32_t ThermalPageLibrary::DC_GetCommonCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length)
{
    return VESTREL_DC_GetCommonCounterName(device, counter, buffer, length);
}
int32_t ThermalPageLibrary::DC_RefreshCommonCounters(DeviceData* device)
{
    return VESTREL_DC_RefreshCommonCounters(device);
}
int32_t ThermalPageLibrary::DC_ReadCommonCounter(DeviceData* device, uint32_t counter, uint32_t* value)
{
    return VESTREL_DC_ReadCommonCounter(device, counter, value);
}
int32_t ThermalPageLibrary::DC_EnableCommonCounter(DeviceData* device, uint32_t on)
{
    return VESTREL_DC_EnableCommonCounter(device, on);
}
int32_t ThermalPageLibrary::DC_ResetCommonCounter(DeviceData* device)
{
    return VESTREL_DC_ResetCommonCounter(device);
}
int32_t ThermalPageLibrary::VCTF_SetTemperatureConfig(DeviceData* device, uint32_t item, uint32_t value)
{
    return VESTREL_VCTF_SetTemperatureConfig(device, item, value);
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
