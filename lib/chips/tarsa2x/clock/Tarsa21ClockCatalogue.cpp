// The Tarsa21/Tarsa22 clock tree: eleven IP-11 PLLs, their dividers, the served clocks and the PLL-id maps.
#include "chips/tarsa2x/clock/Tarsa2xClockTraits.h"

#include "device/DevicePredicates.h"

namespace hvx::tarsa2x {
namespace {

// Registers 0..13 of a CLKA PLL at base b and of a CLKC2/CLKB PLL at base b.
constexpr std::array<std::uint32_t, 14> clka(std::uint32_t b)
{
    return {b + 0x86, b + 0x0F, b + 0x1F, b + 0x23, b + 0x24, b + 0x25, 0, b + 0x2A, b + 0x6F, b + 0x0E, b + 0x0A,
            b + 0x7E, b + 0x6A, b + 0x6C};
}
constexpr std::array<std::uint32_t, 14> clkc2(std::uint32_t b, std::uint32_t reg6 = 0)
{
    return {b + 0x70, b + 0x0D, b + 0x1D, b + 0x21, b + 0x22, b + 0x23, reg6, b + 0x28, b + 0x59, b + 0x0C, b + 0x08,
            b + 0x68, b + 0x54, b + 0x56};
}

const PllBlock kPlls[] = {
    {0, "CLKA_0", 102, clka(0x16C00), 4,
     {{{0x16C41, 0x16C88}, {0x16C4B, 0x16C89}, {0x16C55, 0x16C8A}, {0x16C5F, 0x16C8B}}},
     {"SMNCLK", "SOCCLK", "MP0CLK", "DCEFLK"}, false},
    {7, "CLKA_1", 103, clka(0x16E00), 4,
     {{{0x16E41, 0x16E88}, {0x16E4B, 0x16E89}, {0x16E55, 0x16E8A}, {0x16E5F, 0x16E8B}}},
     {"DISPCLK", "DPPCLK", "DPREFCLK", "DTBCLK"}, false},
    {13, "CLKA_2", 104, clka(0x17000), 4,
     {{{0x17041, 0x17088}, {0x1704B, 0x17089}, {0x17055, 0x1708A}, {0x1705F, 0x1708B}}},
     {"DCLK", "VCLK", "DCLK", "VCLK"}, false},
    {1, "CLKC2_0", 119, clkc2(0x17200), 2, {{{0x1723F, 0x17272}, {0x17249, 0x17273}}}, {"UCLK_a", "UCLK_DIV_a"},
     false},
    {2, "CLKC2_1", 120, clkc2(0x1B000), 2, {{{0x1B03F, 0x1B072}, {0x1B049, 0x1B073}}}, {"UCLK_b", "UCLK_DIV_b"},
     false},
    {3, "CLKC2_2", 121, clkc2(0x1B200), 1, {{{0x1B23F, 0x1B272}}}, {"FCLK"}, false},
    {15, "CLKC2_4", 123, clkc2(0x1B600), 2, {{{0x1B63F, 0x1B672}, {0x1B649, 0x1B673}}}, {"UCLK_c", "UCLK_DIV_c"},
     false},
    {4, "CLKC3_0", 125,
     {0x1BE7B, 0x1BE0E, 0x1BE1E, 0x1BE22, 0x1BE23, 0x1BE24, 0, 0x1BE29, 0x1BE64, 0x1BE0D, 0x1BE09, 0x1BE73, 0x1BE5F,
      0x1BE61},
     3, {{{0x1BE40, 0x1BE7D}, {0x1BE4A, 0x1BE7E}, {0x1BE54, 0x1BE7F}}}, {"USBDFSCLK", "SMCCLK", "LCLK"}, false},
    {6, "CLKB_0", 100, clkc2(0x17E00, 0x17E26), 1, {{{0x17E3F, 0x17E72}}}, {"GFXCLK"}, false},
    {14, "CLKC2_3", 122, clkc2(0x1B400), 1, {{{0x1B43F, 0x1B472}}}, {"PEMBCLK"}, true},
    {16, "CLKC2_5", 124, clkc2(0x1BC00), 2, {{{0x1BC3F, 0x1BC72}, {0x1BC49, 0x1BC73}}}, {"UCLK_d", "UCLK_DIV_d"},
     true},
};

// Construction order; CLKC2_0/0 serves both the read-only first memory channel (2) and the memory dividers
// (26), with a divider object each.
const ClockInstance kInstances[] = {
    {6, 0, 0xC0003, 1, false},    {0, 0, 0x3, 17, false},       {0, 1, 0x3, 19, false},
    {0, 2, 0x3, 16, false},       {0, 3, 0x3, 23, false},       {7, 0, 0x3, 10, false},
    {7, 1, 0x3, 27, false},       {7, 2, 0x3, 11, false},       {7, 3, 0x3, 30, false},
    {13, 0, 0x10003, 5, false},   {13, 1, 0x10003, 6, false},   {13, 2, 0x10003, 5, false},
    {13, 3, 0x10003, 6, false},   {1, 0, 0x10001, 26, false},   {1, 1, 0x10001, 26, false},
    {2, 0, 0x10001, 26, false},   {2, 1, 0x10001, 26, false},   {3, 0, 0x3, 22, false},
    {14, 0, 0x3, 21, true},       {1, 0, 0x1, 2, false},        {15, 0, 0x10001, 26, false},
    {15, 1, 0x10001, 26, false},  {16, 0, 0x10001, 26, true},   {16, 1, 0x10001, 26, true},
    {4, 0, 0x3, 28, false},       {4, 1, 0x3, 18, false},       {4, 2, 0x3, 3, false},
};

const PllIdMapping kPllIds[] = {{100, 6},  {102, 0},  {103, 7},  {104, 13}, {119, 1}, {120, 2},
                                {121, 3},  {122, 14}, {123, 15}, {124, 16}, {125, 4}};

const PllDividerMapping kPllDividers[] = {
    {100, 0, 1, 0},  {102, 0, 17, 0}, {102, 1, 19, 0}, {102, 2, 16, 0}, {102, 3, 23, 0}, {103, 0, 10, 0},
    {103, 1, 27, 0}, {103, 2, 11, 0}, {103, 3, 30, 0}, {104, 0, 5, 0},  {104, 1, 6, 0},  {104, 2, 5, 1},
    {104, 3, 6, 1},  {119, 0, 26, 0}, {119, 1, 26, 1}, {120, 0, 26, 2}, {120, 1, 26, 3}, {121, 0, 22, 0},
    {122, 0, 21, 0}, {123, 0, 26, 4}, {123, 1, 26, 5}, {124, 0, 26, 6}, {124, 1, 26, 7}, {125, 0, 28, 0},
    {125, 1, 18, 0}, {125, 2, 3, 0},
};

const std::uint32_t kQueryPll[] = {100, 102, 103, 104, 115, 119, 120, 121, 123, 125};
const std::uint32_t kQueryPllChip[] = {122, 124};
const DpmClockMapping kDpmClocks[] = {{1, 0}, {2, 1}, {5, 15}, {6, 15}, {10, 19}, {19, 13}, {23, 18}};
const std::uint32_t kUnnumbered[] = {2, 26};
const DataVersion kDataVersions[] = {{&IsTarsa21Device, 0x21}, {&IsTarsa22Device, 0x22}};
const VariableClock kVariableClocks[] = {{"GFXCLK", 1}, {"UCLK", 26}};

} // namespace

const Tarsa2xClockTraits kTarsa21ClockTraits = {
    .className = "CTarsa21ClockControl",
    .chipPredicate = &IsTarsa21Device,
    .plls = kPlls,
    .instances = kInstances,
    .pllIds = kPllIds,
    .pllDividers = kPllDividers,
    .queryPllIds = kQueryPll,
    .queryPllChipIds = kQueryPllChip,
    .dpmClocks = kDpmClocks,
    .gfxPllId = 100,
    .dispPllNumber = 7,
    .dentistRegister = 0x124,
    .counterA = {0xE823, 0xE81F, 0xE820},
    .counterAFallback = {0xE806, 0xE807, 0xE808},
    .counterB = {0xE821, 0xE81D, 0xE81E},
    .counterC = {0xE806, 0xE807, 0xE808},
    .unnumberedClockIds = kUnnumbered,
    .observationClassName = "CTarsa21ClockObservationControl",
    .dataVersions = kDataVersions,
    .variableClocks = kVariableClocks,
};

} // namespace hvx::tarsa2x
