// The margining view of an E16 or ESM25 PHY and its PCIe core's error counters on an SMN space. Per lane
// an eye generator: the trained centre (phase-mixer code, tap 1, slicer offsets, bypass and rate bits)
// in the lane's registers, a sampling point that the slicer loads and the phase-mixer (IQC) overrides
// move, a passing region of phase and slicer offsets around the centre, and receive-valid that drops
// for a while after each move. The core's counters count, on virtual time and while enabled, the
// errors of the lanes selected in the lane-select register by their distance outside the passing
// region. Faults: the power state leaves L0 or the link's speed drops after a number of moves,
// receive-valid never returns.
#pragma once

#include "platform/sim/RegisterSpace.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hvx::platform::sim {

class PciFunction;

enum class CounterLayout {
    E16,   // 32-bit high halves at 0x8E8 / 0x8EC / 0x8FC
    ESM25, // 8-bit upper parts in 0x204 bits 23:16 and 31:24 and 0x21C bits 31:24
};

struct PhyEyeLaneSpec {
    std::uint32_t physicalLane = 0; // lane of the core (bit 16 + lane in the lane-select register)
    std::uint32_t offset = 0;       // lane address offset below the PHY base
    std::uint32_t pmix = 40;        // trained phase-mixer code (an entry of the phase-mixer table)
    std::int32_t tap1 = 0;          // tap-1 value (-128 .. 127)
    std::uint32_t slicers[4] = {100, 100, 100, 100}; // deh, del, doh, dol offsets (deb, dob in bypass)
    std::uint32_t rate = 0;         // rate_rx (0..7)
    bool bypass = false;
    // Passing region: phase codes right and left, slicer codes up and down of the centre.
    std::int32_t right = 9, left = 8, up = 20, down = 18;
};

struct PhyEyeMarginSpec {
    CounterLayout layout = CounterLayout::E16;
    std::uint32_t phyBase = 0x11A00000;
    std::uint32_t coreBase = 0x11180000;
    std::uint32_t portBase = 0x11140000; // its 0x284 bits 10:8 hold the power state (4 = L0)
    double errorsPerUs = 1.0;            // errors per microsecond and code of distance outside the eye
    std::uint64_t validDropNs = 50000;   // receive-valid answers 0 for this long after a move
    std::int64_t powerStateAfterMoves = -1; // fault: the power state leaves L0 after this many moves
    bool rxValidNever = false;           // fault
    // Fault: after this many moves the current speed in Link Status (PCI Express capability at
    // `linkCapability` of `linkFunction`) falls to `dropToSpeed`.
    std::int64_t speedDropAfterMoves = -1;
    PciFunction* linkFunction = nullptr;
    unsigned linkCapability = 0;
    unsigned dropToSpeed = 3;
    std::vector<PhyEyeLaneSpec> lanes;
};

class PhyEyeMarginModel {
public:
    PhyEyeMarginModel(RegisterSpace& space, PhyEyeMarginSpec spec);
    // The sampling point of a lane (by its index in the model's lane list) relative to its centre.
    std::int32_t phaseOffset(std::size_t lane) const;
    std::int32_t slicerOffset(std::size_t lane) const;
    std::uint64_t moves() const;
    void setPowerStateAfterMoves(std::int64_t moves);
    void setRxValidNever(bool on);
    // The speed-drop fault on the link of `function` (its PCI Express capability at `capability`).
    void setSpeedDropAfterMoves(std::int64_t moves, PciFunction* function, unsigned capability, unsigned speed = 3);
    void setErrorsPerUs(double rate);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The phase-mixer code of phase-mixer table index i (0..79) and the phase code of IQC code i.
std::int32_t phyEyePmixCode(std::uint32_t i);
std::int32_t phyEyePhaseCode(std::uint32_t i);

} // namespace hvx::platform::sim
