// Finding the clock operations of a clock control.
#include "controls/ClockControlSlots.h"

CClockControlSlots& ClockSlotsOf(CClockControl& control)
{
    // A control without the operations answers through one shared object that changes nothing.
    static CClockControlSlots none;
    auto* slots = dynamic_cast<CClockControlSlots*>(&control);
    return slots ? *slots : none;
}
