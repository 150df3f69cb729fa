// The C10 USB/DisplayPort PHY block of a simulated Tarsa2x GPU in its SMN space: the register block at
// 0x16D20000 (16-bit PHY registers in the lower half of dwords at base | 4 x register, with the OR-overlap
// addresses of the high register numbers), the port select of PORT_CONTROL_CNTR0 that chooses which USB
// port's lanes the block shows, per-lane receiver state and equalisation fields, and the RX statistics
// block driven by an eye model.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

// The receiver eye of one lane. Correlation: with data delay `delay`, compare bit `bit` and the DAC at the
// centre, the matches exceed 95% while the sampling phase, moved by one UI per compare bit away from
// `bit`, lies in [openLow, openHigh] (phase units counted from the first phase the scan programs).
// The collection sees an eye centred in that opening: `halfWidth` phase units either side, `halfHeight`
// DAC levels either side of 128.
struct C10LaneEye {
    std::uint32_t delay = 3;
    std::uint32_t bit = 2;
    std::int32_t openLow = 10;
    std::int32_t openHigh = 20;
    std::int32_t halfWidth = 30;
    std::int32_t halfHeight = 40;
    // Faults: the done bit never comes; every phase, delay and bit correlates; after this many counts
    // the done bit never comes again (0: never).
    bool stuckDone = false;
    bool correlatesEverywhere = false;
    std::uint32_t failAfterCounts = 0;
};

struct C10LaneSpec {
    std::uint32_t port = 0;  // USB31_PORT_SEL value that shows the lane
    std::uint32_t lane = 1;  // lane inside the PHY
    // Successive reads of ASIC_IN_0 (the last repeats); valid lanes read 0x4004 under mask 0x4065. Rate in
    // bits 8:7 and width in bits 10:9.
    std::vector<std::uint32_t> asicIn{0x4004};
    std::uint32_t ovrdIn = 0;
    // Equalisation fields: raw register values by register number (lane bits included by the model).
    std::map<std::uint32_t, std::uint32_t> registers;
    C10LaneEye eye;
};

class C10PhyModel {
public:
    static constexpr std::uint64_t kBase = 0x16D20000;
    static constexpr std::uint64_t kPortControl = 0x0B6C0098;
    static constexpr std::uint32_t kSamples = 30000;
    // Reads of STAT_CNT_1 that still see the count running.
    static constexpr unsigned kBusyReads = 2;

    C10PhyModel(RegisterSpace& smn, std::vector<C10LaneSpec> lanes);
    static std::shared_ptr<C10PhyModel> attach(RegisterSpace& smn, std::vector<C10LaneSpec> lanes);

    // SMN byte address of a 16-bit register of a lane (register number without the lane).
    static std::uint64_t address(std::uint32_t lane, std::uint32_t reg);
    // Stored value of a lane's register as the given port shows it.
    std::uint32_t peek(std::uint32_t port, std::uint32_t lane, std::uint32_t reg) const;
    std::uint32_t portSelect() const;
    unsigned portControlWrites() const { return m_portControlWrites; }
    // Matches of one count in the collection (pattern mode) for a lane at a scan phase relative to its
    // opening centre, a DAC level and a pattern.
    static std::uint32_t eyeMatches(const C10LaneEye& eye, std::int32_t fromCentre, std::uint32_t dac,
                                    std::uint32_t pattern);
    std::uint64_t counts(std::uint32_t port, std::uint32_t lane) const;
    // From `more` counts on, the lane's done bit never comes again.
    void failAfter(std::uint32_t port, std::uint32_t lane, std::uint64_t more);

private:
    struct LaneState {
        C10LaneSpec spec;
        std::map<std::uint32_t, std::uint32_t> regs; // by register number (without lane bits)
        std::size_t asicReads = 0;
        bool haveCode = false;
        std::int32_t lastCode = 0;
        std::int64_t phase = 0; // unwrapped, from the first programmed code
        unsigned busy = 0;
        bool stuck = false;
        std::uint32_t corr = 0;
        std::uint64_t counts = 0;
    };
    LaneState* laneFor(std::uint32_t lane);
    const LaneState* laneFor(std::uint32_t port, std::uint32_t lane) const;
    std::uint32_t read(std::uint32_t lane, std::uint32_t reg);
    void write(std::uint32_t lane, std::uint32_t reg, std::uint32_t value);
    void startCount(LaneState& s);

    RegisterSpace& m_smn;
    std::vector<LaneState> m_lanes;
    std::uint32_t m_portControl = 0;
    unsigned m_portControlWrites = 0;
};

} // namespace hvx::platform::sim
