// The thermal sensor page's own calls into the device library (device list, clocks, DPM state, PCIe link,
// display and codec counters, interrupt numbers, board name), behind one small interface. The default
// forwards to the flat interface; tests install a stand-in to drive what no simulated device reports.
// The monitored quantities keep calling the flat interface themselves (ThermalFlatCalls).
#pragma once

#include "api/Vestrel.h"

#include <cstdint>

class ThermalPageLibrary {
public:
    virtual ~ThermalPageLibrary() = default;

    virtual int32_t EnumerateDevices(DeviceData** device);
    virtual int32_t GetMQ2HandleFromDevice(DeviceData* device, uint32_t* mq2);
    virtual int32_t GetDeviceInfo(DeviceData* device, uint32_t item, uint32_t* value);
    virtual int32_t GetVBIOSInfo(DeviceData* device, uint32_t item, char* buffer, uint32_t length);
    virtual int32_t GetISRNumber(DeviceData* device, uint32_t* first, uint32_t* second);
    virtual int32_t MMRegRead32(DeviceData* device, uint32_t index, uint32_t* value);
    virtual int32_t DEVICE_GetStatus(DeviceData* device, uint32_t item, uint32_t* value);

    virtual int32_t CLOCK_RealTimeClockInfo(DeviceData* device);
    virtual int32_t CLOCK_GetRealTimeClockInfo(DeviceData* device, int32_t* first, int32_t* second, uint32_t flags);
    virtual int32_t CLOCK_GetClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t flags);
    virtual int32_t CLOCK_GetClocks(DeviceData* device, uint32_t* engine, uint32_t* memory, uint32_t flags);
    virtual int32_t CLOCK_GetDPMStatus(DeviceData* device, int32_t component, int32_t query, uint32_t* value);
    virtual int32_t CLOCK_QueryClock(DeviceData* device, uint32_t id, uint32_t* capability);
    virtual int32_t PCIE_GetDebugStatus(DeviceData* device, uint32_t item, uint32_t* value, uint32_t word);

    virtual int32_t JOQ_GetJOQCLK(DeviceData* device, uint32_t* vclk, uint32_t* dclk);
    virtual int32_t JOQ_GetJOQStatus(DeviceData* device, uint32_t item, uint32_t* value);
    virtual int32_t JOQ_GetCounter(DeviceData* device, uint32_t counter, uint32_t* value);
    virtual int32_t JOQ_SetJOQControl(DeviceData* device, uint32_t command);
    virtual int32_t JEZ_UpdateJEZPLL(DeviceData* device, uint32_t enable);
    virtual int32_t JEZ_GetJEZCLK(DeviceData* device, uint32_t* evclk, uint32_t* ecclk);

    // Display counters.
    virtual int32_t DC_SetSWCounterStatus(DeviceData* device, uint32_t on);
    virtual int32_t DC_GetNoOfControllers(DeviceData* device, uint32_t* count);
    virtual int32_t DC_GetNoOfCounters(DeviceData* device, uint32_t* count);
    virtual int32_t DC_GetCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length);
    virtual int32_t DC_RefreshCounters(DeviceData* device, uint32_t controller);
    virtual int32_t DC_ReadCounter(DeviceData* device, uint32_t controller, uint32_t counter, uint32_t* value);
    virtual int32_t DC_EnableCounter(DeviceData* device, uint32_t controller, uint32_t on);
    virtual int32_t DC_ResetCounter(DeviceData* device, uint32_t controller);
    virtual int32_t DC_GetNoOfCommonCounters(DeviceData* device, uint32_t* count);
    virtual int32_t DC_GetCommonCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length);
    virtual int32_t DC_RefreshCommonCounters(DeviceData* device);
    virtual int32_t DC_ReadCommonCounter(DeviceData* device, uint32_t counter, uint32_t* value);
    virtual int32_t DC_EnableCommonCounter(DeviceData* device, uint32_t on);
    virtual int32_t DC_ResetCommonCounter(DeviceData* device);

    virtual int32_t VCTF_SetTemperatureConfig(DeviceData* device, uint32_t item, uint32_t value);
    virtual int32_t I2C_RequestLock(DeviceData* device);
    virtual int32_t I2C_ReleaseLock(DeviceData* device);
};

// The calls in use: the installed ones, else the library's.
ThermalPageLibrary& ThermalLibrary();
// Installs calls (not owned; null puts the library's back). Returns the previously installed ones.
ThermalPageLibrary* InstallThermalLibrary(ThermalPageLibrary* library);
