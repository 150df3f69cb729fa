// The built-in thermal-monitor layouts of the Tarsa2x chips (Tarsa21..Tarsa24, versions 0x21..0x24) and their
// interface-id maps (eight pairs each).
#pragma once

#include "data/DataLayout.h"

// Four texts (each a list of lines ended by an empty line and a null entry), then a null entry.
extern const char* const* const tarsa2x_thermal_data_struct_list[];
// The interface-id maps in the same order, then a null entry.
extern const DataParameterPair* const tarsa2x_thermal_data_map_list[];
constexpr int kTarsa2xThermalMapPairs = 8;
