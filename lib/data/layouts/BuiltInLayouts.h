// The built-in layout texts of the data interfaces that are not bound to one chip family's sources.
#pragma once

#include "data/DataLayout.h"

// The KZ200 boot-time calibration table: 304 values in 912 bytes.
extern const char* const kz200_btc_config[];

// The clock layouts of the Tarsa2x, Tarsa3x and Tarsa4x families: null-terminated lists of texts, each
// text with its id map of kClockMapPairs pairs at the same position of the map list.
inline constexpr int kClockMapPairs = 5;
extern const char* const* const tarsa2x_clock_data_struct_list[];
extern const DataParameterPair* const tarsa2x_clock_data_map_list[];
extern const char* const* const tarsa3x_clock_data_struct_list[];
extern const DataParameterPair* const tarsa3x_clock_data_map_list[];
extern const char* const* const tarsa4x_clock_data_struct_list[];
extern const DataParameterPair* const tarsa4x_clock_data_map_list[];
