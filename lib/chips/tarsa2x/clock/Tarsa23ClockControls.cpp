// The Tarsa23 and Tarsa24 clock and clock observation controls.
#include "chips/tarsa2x/clock/Tarsa23ClockControls.h"

namespace {

// Counters 0 (GFX) and 2 (LCLK); a failed measurement reads 0, and the answer is false only when both fail.
bool RealTimeClockInfo(CTarsa21ClockObservationControl& control, std::int32_t* first, std::int32_t* second)
{
    std::uint32_t gfx = 0, lclk = 0;
    const bool gfxOk = control.GetClockMeasured(0, &gfx);
    const bool lclkOk = control.GetClockMeasured(2, &lclk);
    if (first != nullptr)
        *first = gfxOk ? static_cast<std::int32_t>(gfx) : 0;
    if (second != nullptr)
        *second = lclkOk ? static_cast<std::int32_t>(lclk) : 0;
    return gfxOk || lclkOk;
}

} // namespace

CTarsa23ClockControl::CTarsa23ClockControl(CTarsa21GraphicsDevice* device)
    : CTarsa2xClockCore(device, hvx::tarsa2x::kTarsa23ClockTraits)
{
}

CTarsa24ClockControl::CTarsa24ClockControl(CTarsa21GraphicsDevice* device)
    : CTarsa2xClockCore(device, hvx::tarsa2x::kTarsa24ClockTraits)
{
}

CTarsa23ClockObservationControl::CTarsa23ClockObservationControl(CTarsa21GraphicsDevice* device)
    : CTarsa21ClockObservationControl(device, &hvx::tarsa2x::kTarsa23ClockTraits)
{
}

bool CTarsa23ClockObservationControl::GetRealTimeClockInfo(std::int32_t* first, std::int32_t* second)
{
    return RealTimeClockInfo(*this, first, second);
}

CTarsa24ClockObservationControl::CTarsa24ClockObservationControl(CTarsa21GraphicsDevice* device)
    : CTarsa21ClockObservationControl(device, &hvx::tarsa2x::kTarsa24ClockTraits)
{
}

bool CTarsa24ClockObservationControl::GetRealTimeClockInfo(std::int32_t* first, std::int32_t* second)
{
    return RealTimeClockInfo(*this, first, second);
}
