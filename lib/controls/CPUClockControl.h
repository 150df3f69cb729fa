// The CPU clock-control base of a die.
#pragma once

#include <cstdint>

class CCPUClockControl {
public:
    CCPUClockControl() = default;
    virtual ~CCPUClockControl();

    // Core clock in MHz. The three option bytes come from the caller's set flags (0x2, 0x4000000 and
    // 0x8000000 of the flat interface); their meaning belongs to the die's control.
    virtual bool SetCoreClock(std::uint32_t frequency, std::uint32_t core, std::uint8_t option0, std::uint8_t option1,
                              std::uint8_t option2) = 0;
    virtual bool GetCoreClock(std::uint32_t core, std::uint32_t* frequency) = 0;
    // Base: 0.
    virtual std::uint32_t GetClockInfo();
};
