// The clock family of the first-generation interface: forwarders to the second-generation clock calls, and
// the default clocks, observation capability and outputs, real-time clocks, LCLK DPM group and power-state
// support answered here.
#include <shared_mutex>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "api/Vestrel.h"
#include "controls/ClockControl.h"
#include "controls/ClockObservationControl.h"
#include "controls/SmcControl.h"
#include "device/Device.h"
#include "device/Environment.h"
#include "device/Tool.h"

namespace hvx::api {
namespace {

using mq2::entryPoint;

// Converts the handle and runs the second-generation call with it; 1 for a bad or stale handle.
template <class Call> std::int32_t forward(const char* name, DeviceData* device, Call&& call)
{
    return entryPoint(name, [&]() -> std::int32_t {
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
            return 1;
        return call(handle);
    });
}

// Resolves the handle under the device guard and runs body with the device; 1 for a bad handle.
template <class Body> std::int32_t onDevice(const char* name, DeviceData* handle, Body&& body)
{
    return entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        CGraphicsDevice* device = resolveVestrel(handle, name);
        if (!device)
            return 1;
        return body(*device);
    });
}

// The same with the device's clock-observation control; 3 without one.
template <class Body> std::int32_t onObservation(const char* name, DeviceData* handle, Body&& body)
{
    return onDevice(name, handle, [&](CGraphicsDevice& device) -> std::int32_t {
        CClockObservationControl* control = device.GetClockObservationControl();
        if (!control)
            return 3;
        return body(*control);
    });
}

// The LCLK DPM group: the device's LCLK DPM control, which no device has.
std::int32_t lclkGroup(const char* name, DeviceData* handle)
{
    return onDevice(name, handle, [](CGraphicsDevice& device) -> std::int32_t {
        return device.GetLCLKDPMControl() ? 1 : 3;
    });
}

} // namespace
} // namespace hvx::api

using namespace hvx::api;

extern "C" {

int32_t VESTREL_CLOCK_GetDefaultClocks(DeviceData* device, uint32_t* engine, uint32_t* memory)
{
    return onDevice("VESTREL_CLOCK_GetDefaultClocks", device, [&](CGraphicsDevice& d) -> std::int32_t {
        CClockControl* control = d.GetClockControl();
        if (!control || !engine || !memory)
            return 1;
        return control->GetDefaultClocks(engine, memory) ? 0 : 1;
    });
}

int32_t VESTREL_CLOCK_GetClocks(DeviceData* device, uint32_t* engine, uint32_t* memory, uint32_t flags)
{
    return forward("VESTREL_CLOCK_GetClocks", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetClocks(h, engine, memory, flags); });
}

int32_t VESTREL_CLOCK_SetClocks(DeviceData* device, uint32_t engine, uint32_t* engineWord, uint32_t memory,
                                uint32_t* memoryWord, uint32_t flags)
{
    return forward("VESTREL_CLOCK_SetClocks", device, [&](std::uint32_t h) {
        const std::int32_t status = MQ2_CLOCK_SetClocks(h, engine, engineWord, memory, memoryWord, flags);
        // The messages the clock controls left while setting these clocks.
        setLastError(CToolLog::Instance().GetMessageBuffer());
        return status;
    });
}

int32_t VESTREL_CLOCK_SetClock(DeviceData* device, uint32_t id, uint32_t frequency, uint32_t flags)
{
    return forward("VESTREL_CLOCK_SetClock", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_SetClock(h, id, frequency, flags); });
}

int32_t VESTREL_CLOCK_GetClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t flags)
{
    return forward("VESTREL_CLOCK_GetClock", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetClock(h, id, frequency, flags); });
}

int32_t VESTREL_CLOCK_GetClockStatus(DeviceData* device, uint32_t id, uint32_t item, uint32_t* value)
{
    return forward("VESTREL_CLOCK_GetClockStatus", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetClockStatus(h, id, item, value); });
}

int32_t VESTREL_CLOCK_QueryClock(DeviceData* device, uint32_t id, uint32_t* capability)
{
    return forward("VESTREL_CLOCK_QueryClock", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_QueryClock(h, id, capability); });
}

int32_t VESTREL_CLOCK_GetPLLClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t flags)
{
    return forward("VESTREL_CLOCK_GetPLLClock", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetPLLClock(h, id, frequency, flags); });
}

int32_t VESTREL_CLOCK_GetRefClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t flags)
{
    return forward("VESTREL_CLOCK_GetRefClock", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetRefClock(h, id, frequency, flags); });
}

int32_t VESTREL_CLOCK_GetClockDivider(DeviceData* device, uint32_t id, uint32_t* code, double* value)
{
    return forward("VESTREL_CLOCK_GetClockDivider", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetClockDivider(h, id, code, value); });
}

int32_t VESTREL_CLOCK_SetClockDivider(DeviceData* device, uint32_t id, uint32_t flags, double value)
{
    return forward("VESTREL_CLOCK_SetClockDivider", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_SetClockDivider(h, id, flags, value); });
}

int32_t VESTREL_CLOCK_GetClockStretcherStatus(DeviceData* device, uint32_t item, uint32_t* value)
{
    return forward("VESTREL_CLOCK_GetClockStretcherStatus", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetClockStretcherStatus(h, item, value); });
}

int32_t VESTREL_CLOCK_GetJIRInstCount(DeviceData* device, uint32_t id, uint32_t* count)
{
    return forward("VESTREL_CLOCK_GetJIRInstCount", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetJIRInstCount(h, id, count); });
}

int32_t VESTREL_CLOCK_EnableDisableClockFeature(DeviceData* device, uint32_t id, uint32_t feature,
                                                const uint32_t* enable)
{
    return forward("VESTREL_CLOCK_EnableDisableClockFeature", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_EnableDisableClockFeature(h, id, feature, enable); });
}

int32_t VESTREL_CLOCK_SetDeepSleepFrequency(DeviceData* device, uint32_t id, uint32_t* frequency)
{
    return forward("VESTREL_CLOCK_SetDeepSleepFrequency", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_SetDeepSleepFrequency(h, id, frequency); });
}

int32_t VESTREL_CLOCK_GetNoClockCounters(DeviceData* device, uint32_t* count)
{
    return forward("VESTREL_CLOCK_GetNoClockCounters", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetNoClockCounters(h, count); });
}

int32_t VESTREL_CLOCK_GetClockCounterInfo(DeviceData* device, uint16_t index, char* name, uint32_t* word)
{
    return forward("VESTREL_CLOCK_GetClockCounterInfo", device, [&](std::uint32_t h) {
        return MQ2_CLOCK_GetClockCounterInfo(h, index, name, VESTREL_CLOCK_NAME_SIZE, word);
    });
}

int32_t VESTREL_CLOCK_GetClockCounter(DeviceData* device, char* name, uint16_t index, uint32_t* value)
{
    return forward("VESTREL_CLOCK_GetClockCounter", device, [&](std::uint32_t h) {
        return MQ2_CLOCK_GetClockCounter(h, name, VESTREL_CLOCK_NAME_SIZE, index, value);
    });
}

int32_t VESTREL_CLOCK_GetClockCounterCount(DeviceData* device, uint16_t index, uint32_t* value)
{
    return forward("VESTREL_CLOCK_GetClockCounterCount", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetClockCounterCount(h, index, value); });
}

int32_t VESTREL_CLOCK_GetDPMStatus(DeviceData* device, int32_t component, int32_t controlId, uint32_t* value)
{
    return forward("VESTREL_CLOCK_GetDPMStatus", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetDPMStatus(h, component, controlId, value); });
}

int32_t VESTREL_CLOCK_SetDPMControl(DeviceData* device, int32_t component, int32_t controlId, uint32_t value)
{
    return forward("VESTREL_CLOCK_SetDPMControl", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_SetDPMControl(h, component, controlId, value); });
}

int32_t VESTREL_CLOCK_GetDPMStateInfo(DeviceData* device, int32_t component, int32_t controlId, uint32_t state,
                                      char* text, uint32_t length, uint32_t* colour)
{
    return forward("VESTREL_CLOCK_GetDPMStateInfo", device, [&](std::uint32_t h) {
        return MQ2_CLOCK_GetDPMStateInfo(h, component, controlId, state, text, length, colour);
    });
}

int32_t VESTREL_CLOCK_GetDPMStateStatus(DeviceData* device, int32_t component, int32_t controlId, uint32_t state,
                                        uint8_t* active)
{
    return forward("VESTREL_CLOCK_GetDPMStateStatus", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_GetDPMStateStatus(h, component, controlId, state, active); });
}

int32_t VESTREL_CLOCK_SetDPMStateControl(DeviceData* device, int32_t component, int32_t controlId, uint32_t state,
                                         uint32_t enable)
{
    return forward("VESTREL_CLOCK_SetDPMStateControl", device,
                   [&](std::uint32_t h) { return MQ2_CLOCK_SetDPMStateControl(h, component, controlId, state, enable); });
}

int32_t VESTREL_CLOCK_QueryCapability(DeviceData* device, uint32_t id)
{
    return onDevice("VESTREL_CLOCK_QueryCapability", device, [&](CGraphicsDevice& d) -> std::int32_t {
        CClockObservationControl* control = d.GetClockObservationControl();
        if (!control)
            return 3;
        switch (id) {
        case 0:
        case 1:
            return 0;
        case 2:
            // The two separate test outputs.
            return control->QueryCapability() ? 0 : 3;
        case 3: {
            std::uint32_t word = 0;
            return d.GetClockStretcherStatus(word) ? 0 : 1;
        }
        case 4:
        case 5:
        case 6:
            // The DFTIO, PLL characterisation and HBM PHY outputs.
            return control->QueryOutputCapability(id - 4) ? 0 : 3;
        default:
            return 1;
        }
    });
}

int32_t VESTREL_CLOCK_GetCGOutputClockDescription(DeviceData* device, uint32_t output, uint32_t index, char* text)
{
    return onObservation("VESTREL_CLOCK_GetCGOutputClockDescription", device,
                         [&](CClockObservationControl& control) -> std::int32_t {
                             if (output < 1 || output > 10 || !text)
                                 return 1;
                             std::string description;
                             if (!control.GetCGOutputClockDescription(output - 1, index, description))
                                 return 1;
                             return mq2::copyUnsized(text, description) ? 0 : 1;
                         });
}

int32_t VESTREL_CLOCK_SetCGClockOutputPinControl(DeviceData* device, uint32_t output, uint32_t value)
{
    return onObservation("VESTREL_CLOCK_SetCGClockOutputPinControl", device,
                         [&](CClockObservationControl& control) -> std::int32_t {
                             if (output < 1 || output > 10)
                                 return 1;
                             return control.SetCGClockOutputPinControl(output - 1, value) ? 0 : 1;
                         });
}

int32_t VESTREL_CLOCK_RealTimeClockInfo(DeviceData* device)
{
    return onObservation("VESTREL_CLOCK_RealTimeClockInfo", device,
                         [&](CClockObservationControl& control) -> std::int32_t {
                             std::int32_t first = 0;
                             std::int32_t second = 0;
                             return control.GetRealTimeClockInfo(&first, &second) ? 0 : 1;
                         });
}

int32_t VESTREL_CLOCK_GetRealTimeClockInfo(DeviceData* device, int32_t* first, int32_t* second, uint32_t /*flags*/)
{
    return onObservation("VESTREL_CLOCK_GetRealTimeClockInfo", device,
                         [&](CClockObservationControl& control) -> std::int32_t {
                             if (!first || !second)
                                 return 1;
                             return control.GetRealTimeClockInfo(first, second) ? 0 : 1;
                         });
}

int32_t VESTREL_CLOCK_UpdateLCLKDPMTable(DeviceData* device, uint32_t)
{
    return lclkGroup("VESTREL_CLOCK_UpdateLCLKDPMTable", device);
}
int32_t VESTREL_CLOCK_GetLCLKDPMStateInfo(DeviceData* device, uint32_t, uint32_t, uint32_t*)
{
    return lclkGroup("VESTREL_CLOCK_GetLCLKDPMStateInfo", device);
}
int32_t VESTREL_CLOCK_SetLCLKDPMStateInfo(DeviceData* device, uint32_t, uint32_t, uint32_t)
{
    return lclkGroup("VESTREL_CLOCK_SetLCLKDPMStateInfo", device);
}
int32_t VESTREL_CLOCK_GetLCLKDPMPCIEStateInfo(DeviceData* device, uint32_t, uint32_t, uint32_t*)
{
    return lclkGroup("VESTREL_CLOCK_GetLCLKDPMPCIEStateInfo", device);
}
int32_t VESTREL_CLOCK_SetLCLKDPMPCIEStateInfo(DeviceData* device, uint32_t, uint32_t, uint32_t)
{
    return lclkGroup("VESTREL_CLOCK_SetLCLKDPMPCIEStateInfo", device);
}
int32_t VESTREL_CLOCK_GetLCLKDPMAMSetting(DeviceData* device, uint32_t, uint32_t, uint32_t*)
{
    return lclkGroup("VESTREL_CLOCK_GetLCLKDPMAMSetting", device);
}
int32_t VESTREL_CLOCK_SetLCLKDPMAMSetting(DeviceData* device, uint32_t, uint32_t, uint32_t)
{
    return lclkGroup("VESTREL_CLOCK_SetLCLKDPMAMSetting", device);
}
int32_t VESTREL_CLOCK_LCLKDPMLoadSettingsFromFile(DeviceData* device, const char*)
{
    return lclkGroup("VESTREL_CLOCK_LCLKDPMLoadSettingsFromFile", device);
}
int32_t VESTREL_CLOCK_LCLKDPMSaveSettingsToFile(DeviceData* device, const char*)
{
    return lclkGroup("VESTREL_CLOCK_LCLKDPMSaveSettingsToFile", device);
}

int32_t VESTREL_PP_QueryGavrelSupport(DeviceData* device, uint32_t kind)
{
    return onDevice("VESTREL_PP_QueryGavrelSupport", device, [&](CGraphicsDevice& d) -> std::int32_t {
        if (!d.GetGavrelControl())
            return 1;
        switch (kind) {
        case 0:
        case 2:
            return 0;
        case 3:
            return CTool::Instance().GetEnvironment()->isDriverGavrelControlSupported(&d) ? 0 : 1;
        case 4: {
            CGpuSmcControl* smc = d.GetSmcControl();
            return smc && smc->is_smc_active() ? 0 : 1;
        }
        default:
            return 1;
        }
    });
}

} // extern "C"
