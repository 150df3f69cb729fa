// One PHY lane's eye-scan block on an SMN space, E16/ESM25 layout (16-bit register r of the PHY at
// base | 2r, lane registers at lane x 0x100): level code and load, measurement start, status with the
// done bit after a virtual delay and the samples, the count, and a phase-code register. Behind it an eye
// generator: two signal levels with noise whose distance shrinks away from a centre phase, so the level
// and phase searches converge and an eye of the configured width and height shows. Faults: the done bit
// never comes, measurements with no samples.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct PhyLaneSpec {
    std::uint32_t base = 0;         // PHY register base in the space
    std::uint32_t lane = 0;         // lane within the PHY
    std::uint32_t phaseCodeReg = 0x10C4;  // lane-relative register whose low byte is the phase code
    std::uint32_t samples = 20000;  // samples per measurement (at most 0x7FFF)
    std::uint64_t doneNs = 50000;   // time from start to the done bit
    std::int32_t centrePhase = 36;  // phase index (0..79) where the eye is widest
    double widthPhases = 40.0;      // phase indexes over which the eye is open
    double heightCodes = 120.0;     // level codes between the two signal levels at the centre
    double noiseCodes = 6.0;        // noise of each signal level, in level codes
};

class PhyLaneModel {
public:
    PhyLaneModel(RegisterSpace& space, PhyLaneSpec spec);
    void doneNeverSet(bool on = true);
    void noSamples(bool on = true);
    // The share of samples above a level code at a phase code, as the generator answers it.
    double ratio(std::uint32_t levelCode, std::uint32_t phaseCode) const;
    unsigned measurements() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace hvx::platform::sim
