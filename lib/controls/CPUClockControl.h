// The CPU clock-control base of a die.
#pragma once

#include <cstdint>

class CCPUClockControl {
public:
    CCPUClockControl() = default;
    virtual ~CCPUClockControl();

    // Core clock in MHz.
    virtual bool SetCoreClock(std::uint32_t core, std::uint32_t frequency) = 0;
    virtual bool GetCoreClock(std::uint32_t core, std::uint32_t* frequency) = 0;
    // Base: 0.
    virtual std::uint32_t GetClockInfo();
};
