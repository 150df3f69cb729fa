// The clock controls and clock observation controls of the Tarsa23 and Tarsa24 GPUs, over the one Tarsa2x
// clock core with each chip's traits.
#pragma once

#include <cstdint>

#include "chips/tarsa2x/clock/Tarsa21ClockObservationControl.h"
#include "chips/tarsa2x/clock/Tarsa2xClockCore.h"

class CTarsa23ClockControl : public CTarsa2xClockCore {
public:
    explicit CTarsa23ClockControl(CTarsa21GraphicsDevice* device);
    // The class's own virtual operations, after the inherited ones in this order.
    virtual bool SetDPPCLK(std::uint32_t frequency, ClockOptions options)
    {
        return CTarsa2xClockCore::SetDPPCLK(frequency, options);
    }
    // Forces (or releases) the clock's top DPM level: 0 done, 1 failed, 2 DPM not running, 3 no DPM path.
    virtual std::uint32_t SetDPMClocks(std::uint32_t clockId, bool force, std::uint32_t frequency,
                                       ClockOptions options)
    {
        return SetClkThroughDPM(clockId, force, frequency, options);
    }
    virtual std::uint32_t GetNumGfxDPMStates() { return GetGFXDPMLevelCount(); }
};

class CTarsa24ClockControl : public CTarsa2xClockCore {
public:
    explicit CTarsa24ClockControl(CTarsa21GraphicsDevice* device);
    // The class's own virtual operations, after the inherited ones in this order.
    virtual bool SetDPPCLK(std::uint32_t frequency, ClockOptions options)
    {
        return CTarsa2xClockCore::SetDPPCLK(frequency, options);
    }
    // Forces (or releases) the clock's top DPM level: 0 done, 1 failed, 2 DPM not running, 3 no DPM path.
    virtual std::uint32_t SetDPMClocks(std::uint32_t clockId, bool force, std::uint32_t frequency,
                                       ClockOptions options)
    {
        return SetClkThroughDPM(clockId, force, frequency, options);
    }
    virtual std::uint32_t GetNumGfxDPMStates() { return GetGFXDPMLevelCount(); }
};

// Counter n is the n-th divider of the chip's clock control, clock ids ascending, instances in order; a clock
// control of another chip gives an empty list.
class CTarsa23ClockObservationControl : public CTarsa21ClockObservationControl {
public:
    explicit CTarsa23ClockObservationControl(CTarsa21GraphicsDevice* device);
    // A failed measurement writes 0; false only when both fail.
    bool GetRealTimeClockInfo(std::int32_t* first, std::int32_t* second) override;
};

class CTarsa24ClockObservationControl : public CTarsa21ClockObservationControl {
public:
    explicit CTarsa24ClockObservationControl(CTarsa21GraphicsDevice* device);
    bool GetRealTimeClockInfo(std::int32_t* first, std::int32_t* second) override;
};
