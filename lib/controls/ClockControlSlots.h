// The clock-control operations the flat clock entry points call by control clock id: the named clock
// domains, the by-id and per-instance forms, the PLLs, the clock check and the clock tree.
#pragma once

#include <cstdint>

#include "controls/ClockControl.h"

// A clock control offers these operations by deriving from CClockControlSlots beside CClockControl; the
// flat interface finds them with ClockSlotsOf. Every operation a control does not replace answers 0 or
// false and changes nothing, so a control without them reads as one that supports no clock.
class CClockControlSlots {
public:
    // The control's clock index, 1..138 (the flat interface maps its public ids 0..137 onto them).
    using CLOCK_ID = std::uint32_t;

    virtual ~CClockControlSlots() = default;

    // The named domains 0..23 (public domain numbers): capability word, frequency, divider and status.
    virtual std::uint32_t QueryDomain(std::uint32_t) { return 0; }
    virtual bool GetDomain(std::uint32_t, std::uint32_t*) { return false; }
    virtual bool SetDomain(std::uint32_t, std::uint32_t, ClockOptions) { return false; }
    virtual bool GetDomainDivider(std::uint32_t, std::uint32_t*, double*) { return false; }
    virtual bool SetDomainDivider(std::uint32_t, bool, double) { return false; }
    virtual bool GetDomainStatus(std::uint32_t, std::uint32_t*) { return false; }

    // The generic forms by control clock id, with and without an instance.
    virtual std::uint32_t QueryClk(CLOCK_ID) { return 0; }
    virtual bool GetClk(CLOCK_ID, std::uint32_t*) { return false; }
    virtual bool GetClk(CLOCK_ID, std::uint32_t*, std::uint8_t) { return false; }
    virtual bool SetClk(CLOCK_ID, std::uint32_t, ClockOptions) { return false; }
    virtual bool SetClk(CLOCK_ID, std::uint32_t, std::uint8_t, ClockOptions) { return false; }
    virtual bool GetClkDivider(CLOCK_ID, std::uint32_t*, double*) { return false; }
    virtual bool SetClkDivider(CLOCK_ID, bool, double) { return false; }
    virtual bool GetClkStatus(CLOCK_ID, std::uint32_t*) { return false; }
    virtual bool GetClkStatus(CLOCK_ID, std::uint8_t, std::uint32_t*) { return false; }
    // Base: 1 (one instance).
    virtual std::uint32_t GetClkInstanceCount(CLOCK_ID) { return 1; }
    // The name of one instance; a clock of more than one instance has the instance number appended.
    virtual bool GetClkName(CLOCK_ID, std::uint8_t, char*, std::uint32_t) { return false; }
    // The measured frequency of one instance in units of 10 kHz.
    virtual bool GetClkMeasured(CLOCK_ID, std::uint8_t, std::uint32_t*) { return false; }

    // The PLLs by control clock id.
    virtual std::uint32_t QueryPLL(CLOCK_ID) { return 0; }
    virtual bool GetPLLClock(CLOCK_ID, std::uint32_t*) { return false; }
    virtual bool GetPLLStatus(CLOCK_ID, std::uint32_t*) { return false; }
    virtual bool SetPLL(CLOCK_ID, std::uint32_t, ClockOptions) { return false; }
    virtual bool GetPLLDivider(CLOCK_ID, std::uint32_t*, double*) { return false; }
    virtual bool SetPLLDivider(CLOCK_ID, bool, double) { return false; }
    virtual bool GetPLLRefClock(CLOCK_ID, std::uint32_t*) { return false; }
    // The clock tree: a PLL's name, its child count and child j (control id and instance).
    virtual bool GetPLLName(CLOCK_ID, char*, std::uint32_t) { return false; }
    virtual bool GetPLLDFSCount(CLOCK_ID, std::uint32_t*) { return false; }
    virtual bool GetPLLClockIndex(CLOCK_ID, std::uint32_t, CLOCK_ID*, std::uint8_t*) { return false; }

    // Whether a frequency may be set on a clock; base: true.
    virtual bool CheckClock(CLOCK_ID, std::uint32_t, ClockOptions) { return true; }
    // The engine and memory set and read of one instance of a multi-instance device.
    virtual bool SetClocksInstance(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t*, ClockOptions,
                                   std::uint32_t)
    {
        return false;
    }
    virtual bool GetClocksInstance(std::uint32_t*, std::uint32_t*, std::uint32_t*, ClockReadOptions) { return false; }
    // Feature kind 1 of a clock on or off; the deep-sleep frequency of a clock.
    virtual bool EnableDisableClockFeature(CLOCK_ID, std::uint32_t, bool) { return false; }
    virtual bool SetDeepSleepFrequency(CLOCK_ID, std::uint32_t*) { return false; }
    // The video decoder and encoder clocks the driver now runs with (10 kHz).
    virtual void SetDriverJOQClocks(std::uint32_t, std::uint32_t) {}
    virtual void SetDriverJEZClocks(std::uint32_t, std::uint32_t) {}
};

// The operations of a clock control; a control that offers none answers as the base above.
CClockControlSlots& ClockSlotsOf(CClockControl& control);
