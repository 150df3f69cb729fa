// The built-in clock layouts: the clock readings of each chip family as two external float variables.
// The VERSION value is the chip number the family's clock control derives from the device's identity.
#include "data/layouts/BuiltInLayouts.h"

namespace {

const char* const tarsa21_clock_config[] = {
    "//$$ ASIC = Tarsa21",
    "//$$ VERSION = 0x21",
    "float GFXCLK;          //$$ Thermal Entities  |      PLL Frequency      | GFXCLK            |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the Graphics clock from CLKB_0 pll | 0",
    "float UCLK;            //$$ Thermal Entities  |      PLL Frequency      | UCLK              |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the U clock | 0",
    ""};

const char* const tarsa22_clock_config[] = {
    "//$$ ASIC = Tarsa22",
    "//$$ VERSION = 0x22",
    "float GFXCLK;          //$$ Thermal Entities  |      PLL Frequency      | GFXCLK            |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the Graphics clock from CLKB_0 pll | 0",
    "float UCLK;            //$$ Thermal Entities  |      PLL Frequency      | UCLK              |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the U clock | 0",
    ""};

const char* const tarsa23_clock_config[] = {
    "//$$ ASIC = Tarsa23",
    "//$$ VERSION = 0x23",
    "float GFXCLK;          //$$ Thermal Entities  |      PLL Frequency      | GFXCLK            |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the Graphics clock from CLKB_0 pll | 0",
    "float UCLK;            //$$ Thermal Entities  |      PLL Frequency      | UCLK              |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the U clock | 0",
    ""};

const char* const tarsa31_clock_config[] = {
    "//$$ ASIC = Tarsa31",
    "//$$ VERSION = 0x31",
    "float GFXCLK;          //$$ Thermal Entities  |     Clock Frequency     | GFXCLK            |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the Graphics clock | 0",
    "float UCLK;            //$$ Thermal Entities  |     Clock Frequency     | UCLK1             |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the U clock | 0",
    ""};

const char* const tarsa32_clock_config[] = {
    "//$$ ASIC = Tarsa32",
    "//$$ VERSION = 0x32",
    "float GFXCLK;          //$$ Thermal Entities  |     Clock Frequency     | GFXCLK            |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the Graphics clock | 0",
    "float UCLK;            //$$ Thermal Entities  |     Clock Frequency     | UCLK1             |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the U clock | 0",
    ""};

const char* const tarsa33_clock_config[] = {
    "//$$ ASIC = Tarsa33",
    "//$$ VERSION = 0x33",
    "float GFXCLK;          //$$ Thermal Entities  |     Clock Frequency     | GFXCLK            |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the Graphics clock | 0",
    "float UCLK;            //$$ Thermal Entities  |     Clock Frequency     | UCLK              |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the U clock | 0",
    ""};

const char* const tarsa48_clock_config[] = {
    "//$$ ASIC = Tarsa48",
    "//$$ VERSION = 0x48",
    "float GFXCLK;          //$$ Thermal Entities  |     Clock Frequency     | GFXCLK            |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the Graphics clock | 0",
    "float UCLK;            //$$ Thermal Entities  |     Clock Frequency     | UCLK              |               |    0     |     3     |     no    |    yes   |   float  | Frequency of the U clock | 0",
    ""};

// Every clock text has the same five id pairs.
const DataParameterPair tarsa21_clock_data_map[] = {{0, 0}, {1, 1}, {10, 2}, {11, 3}, {20, 4}};
const DataParameterPair tarsa22_clock_data_map[] = {{0, 0}, {1, 1}, {10, 2}, {11, 3}, {20, 4}};
const DataParameterPair tarsa23_clock_data_map[] = {{0, 0}, {1, 1}, {10, 2}, {11, 3}, {20, 4}};
const DataParameterPair tarsa31_clock_data_map[] = {{0, 0}, {1, 1}, {10, 2}, {11, 3}, {20, 4}};
const DataParameterPair tarsa32_clock_data_map[] = {{0, 0}, {1, 1}, {10, 2}, {11, 3}, {20, 4}};
const DataParameterPair tarsa33_clock_data_map[] = {{0, 0}, {1, 1}, {10, 2}, {11, 3}, {20, 4}};
const DataParameterPair tarsa48_clock_data_map[] = {{0, 0}, {1, 1}, {10, 2}, {11, 3}, {20, 4}};

} // namespace

const char* const* const tarsa2x_clock_data_struct_list[] = {tarsa21_clock_config, tarsa22_clock_config, tarsa23_clock_config, nullptr};
const DataParameterPair* const tarsa2x_clock_data_map_list[] = {tarsa21_clock_data_map, tarsa22_clock_data_map, tarsa23_clock_data_map, nullptr};
const char* const* const tarsa3x_clock_data_struct_list[] = {tarsa31_clock_config, tarsa32_clock_config, tarsa33_clock_config, nullptr};
const DataParameterPair* const tarsa3x_clock_data_map_list[] = {tarsa31_clock_data_map, tarsa32_clock_data_map, tarsa33_clock_data_map, nullptr};
const char* const* const tarsa4x_clock_data_struct_list[] = {tarsa48_clock_config, nullptr};
const DataParameterPair* const tarsa4x_clock_data_map_list[] = {tarsa48_clock_data_map, nullptr};
