// The Tarsa23 and Tarsa24 clock trees: their IP-11 PLLs, dividers, served clocks and PLL-id maps. Tarsa24
// has no CLKC2_3, serves FCLK, DCLK and VCLK from the PLL below Tarsa23's, has one UCLK PLL and no
// USBDFSCLK, and builds its GFX PLL only while the graphics block can be reached.
#include "chips/tarsa2x/clock/Tarsa2xClockTraits.h"

#include "device/DevicePredicates.h"

namespace hvx::tarsa2x {
namespace {

// Registers 0..13 of a PLL block at base b in each of the three layouts.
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
constexpr std::array<std::uint32_t, 14> clkc3(std::uint32_t b)
{
    return {b + 0x7B, b + 0x0E, b + 0x1E, b + 0x22, b + 0x23, b + 0x24, 0, b + 0x29, b + 0x64, b + 0x0D, b + 0x09,
            b + 0x73, b + 0x5F, b + 0x61};
}
// The register pair of DFS index k of a block at base b.
constexpr ClockSliceRegisters sliceA(std::uint32_t b, std::uint32_t k) { return {b + 0x41 + 10 * k, b + 0x88 + k}; }
constexpr ClockSliceRegisters sliceC2(std::uint32_t b, std::uint32_t k) { return {b + 0x3F + 10 * k, b + 0x72 + k}; }
constexpr ClockSliceRegisters sliceC3(std::uint32_t b, std::uint32_t k) { return {b + 0x40 + 10 * k, b + 0x7D + k}; }
constexpr ClockSliceRegisters kNone{0, 0};

const PllBlock kClkA0 = {0,  "CLKA_0", 102, clka(0x16C00), 4,
                         {{sliceA(0x16C00, 0), sliceA(0x16C00, 1), sliceA(0x16C00, 2), sliceA(0x16C00, 3)}},
                         {"SMNCLK", "SOCCLK", "MP0CLK", "DCEFLK"}, false};
const PllBlock kClkA1 = {7,  "CLKA_1", 103, clka(0x16E00), 4,
                         {{sliceA(0x16E00, 0), sliceA(0x16E00, 1), sliceA(0x16E00, 2), sliceA(0x16E00, 3)}},
                         {"DISPCLK", "DPPCLK", "DPREFCLK", "DTBCLK"}, false};
const PllBlock kClkC20 = {1, "CLKC2_0", 119, clkc2(0x17000), 2,
                          {{sliceC2(0x17000, 0), sliceC2(0x17000, 1), kNone, kNone}},
                          {"UCLK_a", "UCLK_DIV_a", nullptr, nullptr}, false};
const PllBlock kClkB0 = {6, "CLKB_0", 100, clkc2(0x17E00, 0x17E26), 1, {{sliceC2(0x17E00, 0), kNone, kNone, kNone}},
                         {"GFXCLK", nullptr, nullptr, nullptr}, false};

const PllBlock kPlls23[] = {
    kClkA0,
    kClkA1,
    kClkC20,
    {2, "CLKC2_1", 120, clkc2(0x17200), 2, {{sliceC2(0x17200, 0), sliceC2(0x17200, 1), kNone, kNone}},
     {"UCLK_b", "UCLK_DIV_b", nullptr, nullptr}, false},
    {3, "CLKC2_2", 121, clkc2(0x1B000), 1, {{sliceC2(0x1B000, 0), kNone, kNone, kNone}},
     {"FCLK", nullptr, nullptr, nullptr}, false},
    {14, "CLKC2_3", 122, clkc2(0x1B200), 2, {{sliceC2(0x1B200, 0), sliceC2(0x1B200, 1), kNone, kNone}},
     {"DCLK", "VCLK", nullptr, nullptr}, false},
    {4, "CLKC3_0", 125, clkc3(0x1B400), 3,
     {{sliceC3(0x1B400, 0), sliceC3(0x1B400, 1), sliceC3(0x1B400, 2), kNone}},
     {"USBDFSCLK", "SMCCLK", "LCLK", nullptr}, false},
    kClkB0,
};

const PllBlock kPlls24[] = {
    kClkA0,
    kClkA1,
    kClkC20,
    {2, "CLKC2_1", 120, clkc2(0x17200), 1, {{sliceC2(0x17200, 0), kNone, kNone, kNone}},
     {"FCLK", nullptr, nullptr, nullptr}, false},
    {3, "CLKC2_2", 121, clkc2(0x1B000), 2, {{sliceC2(0x1B000, 0), sliceC2(0x1B000, 1), kNone, kNone}},
     {"DCLK", "VCLK", nullptr, nullptr}, false},
    {4, "CLKC3_0", 125, clkc3(0x1B200), 2, {{kNone, sliceC3(0x1B200, 1), sliceC3(0x1B200, 2), kNone}},
     {nullptr, "SMCCLK", "LCLK", nullptr}, false},
    kClkB0,
};

// Construction order; CLKC2_0/0 serves both UCLK instance 0 and the read-only memory clock (2), with a
// divider object each.
const ClockInstance kInstances23[] = {
    {6, 0, 0xC0003, 1, false},   {0, 0, 0x3, 17, false},      {0, 1, 0x3, 19, false},      {0, 2, 0x3, 16, false},
    {0, 3, 0x3, 23, false},      {7, 0, 0x3, 10, false},      {7, 1, 0x3, 27, false},      {7, 2, 0x3, 11, false},
    {7, 3, 0x3, 30, false},      {1, 0, 0x10001, 26, false},  {1, 1, 0x10001, 26, false},  {2, 0, 0x10001, 26, false},
    {2, 1, 0x10001, 26, false},  {3, 0, 0x3, 22, false},      {14, 0, 0x3, 5, false},      {14, 1, 0x3, 6, false},
    {1, 0, 0x1, 2, false},       {4, 0, 0x3, 28, false},      {4, 1, 0x3, 18, false},      {4, 2, 0x3, 3, false},
};

const ClockInstance kInstances24[] = {
    {6, 0, 0xC0003, 1, false},   {0, 0, 0x3, 17, false},     {0, 1, 0x3, 19, false}, {0, 2, 0x3, 16, false},
    {0, 3, 0x3, 23, false},      {7, 0, 0x3, 10, false},     {7, 1, 0x3, 27, false}, {7, 2, 0x3, 11, false},
    {7, 3, 0x3, 30, false},      {1, 0, 0x10001, 26, false}, {1, 1, 0x10001, 26, false}, {2, 0, 0x3, 22, false},
    {3, 0, 0x3, 5, false},       {3, 1, 0x3, 6, false},      {1, 0, 0x1, 2, false},  {4, 1, 0x3, 18, false},
    {4, 2, 0x3, 3, false},
};

const PllIdMapping kPllIds23[] = {{100, 6}, {102, 0}, {103, 7}, {119, 1}, {120, 2}, {121, 3}, {122, 14}, {125, 4}};
const PllIdMapping kPllIds24[] = {{100, 6}, {102, 0}, {103, 7}, {119, 1}, {120, 2}, {121, 3}, {125, 4}};

// PLL clock id and divider ordinal (the registered dividers in ascending DFS index) to clock and instance.
const PllDividerMapping kPllDividers23[] = {
    {100, 0, 1, 0},  {102, 0, 17, 0}, {102, 1, 19, 0}, {102, 2, 16, 0}, {102, 3, 23, 0}, {103, 0, 10, 0},
    {103, 1, 27, 0}, {103, 2, 11, 0}, {103, 3, 30, 0}, {119, 0, 26, 0}, {119, 1, 26, 1}, {120, 0, 26, 2},
    {120, 1, 26, 3}, {121, 0, 22, 0}, {122, 0, 5, 0},  {122, 1, 6, 0},  {125, 0, 28, 0}, {125, 1, 18, 0},
    {125, 2, 3, 0},
};
const PllDividerMapping kPllDividers24[] = {
    {100, 0, 1, 0},  {102, 0, 17, 0}, {102, 1, 19, 0}, {102, 2, 16, 0}, {102, 3, 23, 0}, {103, 0, 10, 0},
    {103, 1, 27, 0}, {103, 2, 11, 0}, {103, 3, 30, 0}, {119, 0, 26, 0}, {119, 1, 26, 1}, {120, 0, 22, 0},
    {121, 0, 5, 0},  {121, 1, 6, 0},  {125, 0, 18, 0}, {125, 1, 3, 0},
};

const std::uint32_t kQueryPll23[] = {100, 102, 103, 119, 120, 121, 122, 125};
const std::uint32_t kQueryPll24[] = {100, 102, 103, 119, 120, 121, 125};
const DpmClockMapping kDpmClocks[] = {{1, 0}, {2, 1}, {5, 15}, {6, 15}, {10, 19}, {19, 13}, {23, 18}};
const std::uint32_t kUnnumbered[] = {2, 26};
// Both chips read the layout text of version 0x23.
const DataVersion kDataVersions23[] = {{&IsTarsa23Device, 0x23}};
const DataVersion kDataVersions24[] = {{&IsTarsa24Device, 0x23}};
const VariableClock kVariableClocks[] = {{"GFXCLK", 1}, {"UCLK", 26}};

} // namespace

const Tarsa2xClockTraits kTarsa23ClockTraits = {
    .className = "CTarsa23ClockControl",
    .chipPredicate = &IsTarsa23Device,
    .plls = kPlls23,
    .instances = kInstances23,
    .pllIds = kPllIds23,
    .pllDividers = kPllDividers23,
    .queryPllIds = kQueryPll23,
    .queryPllChipIds = {},
    .dpmClocks = kDpmClocks,
    .gfxPllId = 100,
    .dispPllNumber = 7,
    .dentistRegister = 0x124,
    .counterA = {0xE823, 0xE81F, 0xE820},
    .counterAFallback = {0xE806, 0xE807, 0xE808},
    .counterB = {0xE821, 0xE81D, 0xE81E},
    .counterC = {0xE806, 0xE807, 0xE808},
    .unnumberedClockIds = kUnnumbered,
    .observationClassName = "CTarsa23ClockObservationControl",
    .dataVersions = kDataVersions23,
    .variableClocks = kVariableClocks,
    .gfxBuild = GfxBuild::Bracketed,
    .gfxBracketAllPllReads = false,
    .dfllAttempts = 300,
    .firmwareDfll = false,
    .strictPllLookups = true,
};

const Tarsa2xClockTraits kTarsa24ClockTraits = {
    .className = "CTarsa24ClockControl",
    .chipPredicate = &IsTarsa24Device,
    .plls = kPlls24,
    .instances = kInstances24,
    .pllIds = kPllIds24,
    .pllDividers = kPllDividers24,
    .queryPllIds = kQueryPll24,
    .queryPllChipIds = {},
    .dpmClocks = kDpmClocks,
    .gfxPllId = 100,
    .dispPllNumber = 7,
    .dentistRegister = 0x124,
    .counterA = {0xE823, 0xE81F, 0xE820},
    .counterAFallback = {0xE806, 0xE807, 0xE808},
    .counterB = {0xE821, 0xE81D, 0xE81E},
    .counterC = {0xE806, 0xE807, 0xE808},
    .unnumberedClockIds = kUnnumbered,
    .observationClassName = "CTarsa24ClockObservationControl",
    .dataVersions = kDataVersions24,
    .variableClocks = kVariableClocks,
    .gfxBuild = GfxBuild::BracketedOnly,
    .gfxBracketAllPllReads = true,
    .dfllAttempts = 1,
    .firmwareDfll = true,
    .strictPllLookups = true,
};

} // namespace hvx::tarsa2x
