// The built-in power-management table layouts of the Tarsa21 firmware, one per table version
// (0x003A0006..0x003A0011 in this order), and their id maps at the same indexes.
#pragma once

#include <cstdint>

#include "controls/SMUPMControl.h"

extern const char* const* const tarsa21_pm_data_struct_list[];
extern const DataParameterPair* const tarsa21_pm_data_map_list[];
extern const std::int32_t tarsa21_pm_data_map_counts[];
