// The eye-code search shared by the E16 and ESM25 PHYs: the slicer walk (vertical) and the phase-mixer
// walk (horizontal) of one lane between two offsets around the centre codes of a family's eye state,
// over the lane's 16-bit PHY registers.
#pragma once

#include "chips/tolmira/E16EyeState.h"

#include <cstdint>
#include <functional>
#include <string>

struct PhyEyeLaneAccess {
    std::uint32_t laneBase = 0; // access base + lane address offset
    std::function<std::uint32_t(std::uint32_t address)> read;
    std::function<void(std::uint32_t address, std::uint32_t value)> write;
    // Bits in `mask` take `value`; the others keep.
    void Modify(std::uint32_t offset, std::uint32_t mask, std::uint32_t value) const;
};

// Walks from `start` to `target` one offset at a time; stops before an offset that would load a code
// outside 0..255 (rangeFlag). Returns the offset reached.
std::int32_t PhyEyeSlicerWalk(PhyEyeState& eye, const PhyEyeLaneAccess& access, const std::string& name,
                              std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, int start, int target,
                              int& rangeFlag);

struct PhaseWalk {
    std::int32_t result = 0;  // offset reached, or -1 when a step limit ended the walk
    std::int32_t reached = 0; // offset reached in either case
    bool limited = false;
};
PhaseWalk PhyEyePhaseWalk(PhyEyeState& eye, const PhyEyeLaneAccess& access, const std::string& name,
                          std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, int start, int target);
