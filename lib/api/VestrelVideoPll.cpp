// The video decoder (JOQ) and encoder (JEZ) PLL calls of the first-generation interface.
#include <shared_mutex>

#include "api/ApiCore.h"
#include "api/MQ2Frame.h"
#include "api/Vestrel.h"
#include "controls/ClockControl.h"
#include "controls/ClockControlSlots.h"
#include "controls/JOQPllControl.h"
#include "device/Device.h"

namespace hvx::api {
namespace {

// Runs body with the device's PLL control of the getter; 1 for a bad handle or no control.
template <class Control, class Body>
std::int32_t withPll(const char* name, DeviceData* handle, Control* (CGraphicsDevice::*getter)(), Body&& body)
{
    return mq2::entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        CGraphicsDevice* device = resolveVestrel(handle, name);
        if (!device)
            return 1;
        Control* control = (device->*getter)();
        if (!control)
            return 1;
        return body(*device, *control);
    });
}

std::int32_t result(bool ok)
{
    return ok ? 0 : 1;
}

// Preference of a set: 2 for flag 0x20, else 1 for flag 0x10, else 0.
std::uint32_t preference(std::uint32_t flags)
{
    if (flags & 0x20u)
        return 2;
    return (flags & 0x10u) ? 1 : 0;
}

// Spread-spectrum state as the interface reports it: 1 enabled, 2 disabled, 4 anything else.
std::uint32_t spreadState(bool known, std::uint32_t state)
{
    return known && (state == 1 || state == 2) ? state : 4;
}

} // namespace
} // namespace hvx::api

using namespace hvx::api;

extern "C" {

int32_t VESTREL_JOQ_GetJOQCLK(DeviceData* device, uint32_t* vclk, uint32_t* dclk)
{
    return withPll("VESTREL_JOQ_GetJOQCLK", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice&, CJOQPllControl& c) { return result(vclk && dclk && c.GetJOQCLK(vclk, dclk)); });
}
int32_t VESTREL_JOQ_GetUPLLVCO(DeviceData* device, uint32_t* frequency)
{
    return withPll("VESTREL_JOQ_GetUPLLVCO", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice&, CJOQPllControl& c) { return result(frequency && c.GetUPLLVCO(frequency)); });
}
int32_t VESTREL_JOQ_GetUPLLMaxVCO(DeviceData* device, uint32_t* frequency)
{
    return withPll("VESTREL_JOQ_GetUPLLMaxVCO", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice&, CJOQPllControl& c) { return result(frequency && c.GetUPLLMaxVCO(frequency)); });
}
int32_t VESTREL_JOQ_SetUPLLMaxVCO(DeviceData* device, uint32_t frequency)
{
    return withPll("VESTREL_JOQ_SetUPLLMaxVCO", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice&, CJOQPllControl& c) { return result(c.SetUPLLMaxVCO(frequency)); });
}
int32_t VESTREL_JOQ_SetJOQCLK(DeviceData* device, uint32_t vclk, uint32_t* vclkWord, uint32_t dclk,
                              uint32_t* dclkWord, uint32_t flags)
{
    return withPll("VESTREL_JOQ_SetJOQCLK", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice& d, CJOQPllControl& c) -> std::int32_t {
                       if (!c.SetJOQCLK(vclk, vclkWord, dclk, dclkWord, preference(flags)))
                           return 1;
                       CClockControl* clock = d.GetClockControl();
                       if (clock && vclk != 0 && dclk != 0)
                           ClockSlotsOf(*clock).SetDriverJOQClocks(vclk, dclk);
                       return 0;
                   });
}
int32_t VESTREL_JOQ_UpdateUPLL(DeviceData* device, uint32_t enable)
{
    return withPll("VESTREL_JOQ_UpdateUPLL", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice&, CJOQPllControl& c) { return result(c.UpdateUPLL((enable & 1u) != 0)); });
}
int32_t VESTREL_JOQ_GetUPLLSpreadSpectrumStatus(DeviceData* device, uint32_t* state)
{
    return withPll("VESTREL_JOQ_GetUPLLSpreadSpectrumStatus", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice&, CJOQPllControl& c) -> std::int32_t {
                       if (!state)
                           return 1;
                       std::uint32_t reported = 0;
                       const bool known = c.GetUPLLSpreadSpectrumStatus(&reported);
                       *state = spreadState(known, reported);
                       return 0;
                   });
}
int32_t VESTREL_JOQ_SetUPLLSpreadSpectrumStatus(DeviceData* device, uint32_t state)
{
    return withPll("VESTREL_JOQ_SetUPLLSpreadSpectrumStatus", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice&, CJOQPllControl& c) -> std::int32_t {
                       if (state != 1 && state != 2)
                           return 1;
                       return result(c.SetUPLLSpreadSpectrumStatus(state == 1));
                   });
}
int32_t VESTREL_JOQ_GetUPLLSpreadSpectrum(DeviceData* device, uint32_t* fs, double* ds)
{
    return withPll("VESTREL_JOQ_GetUPLLSpreadSpectrum", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice&, CJOQPllControl& c) { return result(fs && ds && c.GetUPLLSpreadSpectrum(fs, ds)); });
}
int32_t VESTREL_JOQ_SetUPLLSpreadSpectrum(DeviceData* device, uint32_t fs, double ds)
{
    return withPll("VESTREL_JOQ_SetUPLLSpreadSpectrum", device, &CGraphicsDevice::GetJOQPllControl,
                   [&](CGraphicsDevice&, CJOQPllControl& c) { return result(c.SetUPLLSpreadSpectrum(fs, ds)); });
}

int32_t VESTREL_JEZ_GetJEZCLK(DeviceData* device, uint32_t* evclk, uint32_t* ecclk)
{
    return withPll("VESTREL_JEZ_GetJEZCLK", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice&, CJEZPllControl& c) { return result(evclk && ecclk && c.GetJEZCLK(evclk, ecclk)); });
}
int32_t VESTREL_JEZ_GetJEZPLLVCO(DeviceData* device, uint32_t* frequency)
{
    return withPll("VESTREL_JEZ_GetJEZPLLVCO", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice&, CJEZPllControl& c) { return result(frequency && c.GetJEZPLLVCO(frequency)); });
}
int32_t VESTREL_JEZ_GetJEZPLLMaxVCO(DeviceData* device, uint32_t* frequency)
{
    return withPll("VESTREL_JEZ_GetJEZPLLMaxVCO", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice&, CJEZPllControl& c) { return result(frequency && c.GetJEZPLLMaxVCO(frequency)); });
}
int32_t VESTREL_JEZ_SetJEZPLLMaxVCO(DeviceData* device, uint32_t frequency)
{
    return withPll("VESTREL_JEZ_SetJEZPLLMaxVCO", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice&, CJEZPllControl& c) { return result(c.SetJEZPLLMaxVCO(frequency)); });
}
int32_t VESTREL_JEZ_SetJEZCLK(DeviceData* device, uint32_t evclk, uint32_t* evclkWord, uint32_t ecclk,
                              uint32_t* ecclkWord, uint32_t flags)
{
    return withPll("VESTREL_JEZ_SetJEZCLK", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice& d, CJEZPllControl& c) -> std::int32_t {
                       if (!c.SetJEZCLK(evclk, evclkWord, ecclk, ecclkWord, preference(flags)))
                           return 1;
                       CClockControl* clock = d.GetClockControl();
                       if (clock && evclk != 0 && ecclk != 0)
                           ClockSlotsOf(*clock).SetDriverJEZClocks(evclk, ecclk);
                       return 0;
                   });
}
int32_t VESTREL_JEZ_UpdateJEZPLL(DeviceData* device, uint32_t enable)
{
    return withPll("VESTREL_JEZ_UpdateJEZPLL", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice&, CJEZPllControl& c) { return result(c.UpdateJEZPLL((enable & 1u) != 0)); });
}
int32_t VESTREL_JEZ_GetJEZPLLSpreadSpectrumStatus(DeviceData* device, uint32_t* state)
{
    return withPll("VESTREL_JEZ_GetJEZPLLSpreadSpectrumStatus", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice&, CJEZPllControl& c) -> std::int32_t {
                       if (!state)
                           return 1;
                       std::uint32_t reported = 0;
                       const bool known = c.GetJEZPLLSpreadSpectrumStatus(&reported);
                       *state = spreadState(known, reported);
                       return 0;
                   });
}
int32_t VESTREL_JEZ_SetJEZPLLSpreadSpectrumStatus(DeviceData* device, uint32_t state)
{
    return withPll("VESTREL_JEZ_SetJEZPLLSpreadSpectrumStatus", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice&, CJEZPllControl& c) -> std::int32_t {
                       if (state != 1 && state != 2)
                           return 1;
                       return result(c.SetJEZPLLSpreadSpectrumStatus(state == 1));
                   });
}
int32_t VESTREL_JEZ_GetJEZPLLSpreadSpectrum(DeviceData* device, uint32_t* fs, double* ds)
{
    return withPll("VESTREL_JEZ_GetJEZPLLSpreadSpectrum", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice&, CJEZPllControl& c) { return result(fs && ds && c.GetJEZPLLSpreadSpectrum(fs, ds)); });
}
int32_t VESTREL_JEZ_SetJEZPLLSpreadSpectrum(DeviceData* device, uint32_t fs, double ds)
{
    return withPll("VESTREL_JEZ_SetJEZPLLSpreadSpectrum", device, &CGraphicsDevice::GetJEZPllControl,
                   [&](CGraphicsDevice&, CJEZPllControl& c) { return result(c.SetJEZPLLSpreadSpectrum(fs, ds)); });
}

} // extern "C"
