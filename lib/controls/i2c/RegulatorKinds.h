// The video BIOS's regulator rule: which driver each voltage-controller id of a voltage object creates.
#pragma once

#include "controls/I2CVoltageControl.h"

#include <cstdint>
#include <map>

namespace hvx::controls {

// 3 VT1165, 5 and 12 uP6266, 6 and 13 STL6788A, 7 VT1556M, 8 CHIL8228, 11 CHIL8214, 14 IR3564 (mode 0,
// no base register), 15 IR3567; IR3564 and IR3567 take the loop their creation record gives.
std::map<std::uint8_t, RegulatorFactory> VideoBiosRegulatorKinds();

} // namespace hvx::controls
