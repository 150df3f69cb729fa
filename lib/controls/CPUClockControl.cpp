// The CPU clock-control base.
#include "controls/CPUClockControl.h"

CCPUClockControl::~CCPUClockControl() = default;

std::uint32_t CCPUClockControl::GetClockInfo()
{
    return 0;
}
