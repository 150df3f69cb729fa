// The clock-control base: every query unsupported.
#include "controls/ClockControl.h"

std::uint32_t CClockControl::GetSocClock(std::uint32_t& /*frequency*/) { return 0; }
