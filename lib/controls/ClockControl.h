// The clock-control base of a device; the chip families derive their clock controls from it.
#pragma once

#include <cstdint>

#include "access/DevicePorts.h"

class CClockControl : public hvx::access::SocClockSource {
public:
    ~CClockControl() override = default;
    // Current SOC clock; the base supports nothing: 0 and the frequency untouched.
    std::uint32_t GetSocClock(std::uint32_t& frequency) override;
};
