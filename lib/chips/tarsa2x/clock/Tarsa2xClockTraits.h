// The catalogue of a Tarsa2x clock tree (PLLs, dividers, clock instances, PLL-id maps, counter sets) and the
// per-chip traits record the one Tarsa2x clock core runs over.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "controls/clock/Clock11.h"
#include "device/Device.h"

namespace hvx::tarsa2x {

// One PLL of the clock tree: its number, name, PLL id, registers 0..13 and up to four DFS slices.
struct PllBlock {
    std::int32_t number;
    const char* name;
    std::uint32_t pllId;
    std::array<std::uint32_t, 14> registers;
    std::uint32_t dividerCount;
    std::array<ClockSliceRegisters, 4> dividers;
    std::array<const char*, 4> dividerNames;
    bool chipOnly; // present only where the traits' chip predicate holds
};

// One instance of a served clock: which PLL divider, its capability word, and the clock id it serves.
// Listed in construction order; the instance number is the position within the clock id.
struct ClockInstance {
    std::int32_t pll;
    std::uint32_t divider;
    std::uint32_t capability;
    std::uint32_t clockId;
    bool chipOnly;
};

struct PllIdMapping {
    std::uint32_t pllId;
    std::int32_t pll;
};

struct PllDividerMapping {
    std::uint32_t pllId;
    std::uint32_t divider;
    std::uint32_t clockId;
    std::uint8_t instance;
};

struct DpmClockMapping {
    std::uint32_t clockId;
    std::uint32_t dpmClock;
};

// A GFX frequency counter set: control, reference and count registers.
struct CounterSet {
    std::uint32_t control;
    std::uint32_t reference;
    std::uint32_t count;
};

// A CLOCK data variable's parameter name and the clock id it reads (1 reads through GetSCLK).
struct VariableClock {
    const char* parameter;
    std::uint32_t clockId;
};

// A chip of the CLOCK data interface: its predicate and the version of its layout text.
struct DataVersion {
    bool (*predicate)(const DeviceIdentity&);
    std::int32_t version;
};

// How a chip builds its GFX PLL and GFXCLK divider, whose construction reads a GFX-block register.
enum class GfxBuild {
    Plain,         // built without the GFX access
    Bracketed,     // built inside a successful GFX access set-up; built plainly without one
    BracketedOnly, // built only inside a successful GFX access set-up; else the GFX clock has no instance
};

struct Tarsa2xClockTraits {
    const char* className; // "CTarsa21ClockControl"
    bool (*chipPredicate)(const DeviceIdentity&);
    std::span<const PllBlock> plls;
    std::span<const ClockInstance> instances;
    std::span<const PllIdMapping> pllIds;
    std::span<const PllDividerMapping> pllDividers;
    std::span<const std::uint32_t> queryPllIds;     // QueryPLL true
    std::span<const std::uint32_t> queryPllChipIds; // QueryPLL true where the chip predicate holds
    std::span<const DpmClockMapping> dpmClocks;
    std::uint32_t gfxPllId;   // the PLL whose reads need the GFX access sequence
    std::uint32_t dispPllNumber;
    std::uint32_t dentistRegister; // DENTIST_DISPCLK_CNTL
    CounterSet counterA, counterAFallback, counterB, counterC;
    std::span<const std::uint32_t> unnumberedClockIds; // multi-instance clocks named without the instance
    // The observation control counts every instance, clock ids ascending, instances in order.
    const char* observationClassName;
    // The CLOCK data interface: versions wanted per chip (first that holds), and the variables' clocks.
    std::span<const DataVersion> dataVersions;
    std::span<const VariableClock> variableClocks;
    GfxBuild gfxBuild = GfxBuild::Plain;
    // The GFX PLL's divider count and reference clock, and the GFX reference clock, are read under the access.
    bool gfxBracketAllPllReads = false;
    // Counter measurements tried while the DFLL runs the GFX clock before the divider clock is read.
    std::uint32_t dfllAttempts = 300;
    // The DFLL frequencies come from the firmware's PM data on a secured part; the counters wait 100 ms
    // after the GFX access is set up.
    bool firmwareDfll = false;
    // A divider lookup of a PLL that was not built answers false.
    bool strictPllLookups = false;
};

extern const Tarsa2xClockTraits kTarsa21ClockTraits;
extern const Tarsa2xClockTraits kTarsa23ClockTraits;
extern const Tarsa2xClockTraits kTarsa24ClockTraits;

} // namespace hvx::tarsa2x
