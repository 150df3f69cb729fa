// A PCIe counter block on virtual time: a count control register (1 starts, 0 stops, 3 latches the
// counts into their registers), event selects whose low bytes choose the events and whose high bytes
// carry the latched count bits 39:32, port selects, and two NAK counts that never clear.
#pragma once

#include "platform/sim/RegisterSpace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace hvx::platform::sim {

class VirtualClock;

struct PerfCounterSlot {
    std::uint32_t count = 0;  // offset of count bits 31:0
    std::uint32_t select = 0; // offset of the pair's event select
    unsigned selectByte = 0;  // 0: code in bits 7:0, high byte in 23:16; 1: bits 15:8 and 31:24
};

struct PerfCounterBlockLayout {
    std::uint32_t control = 0;
    std::uint32_t nakReceived = 0;
    std::uint32_t nakGenerated = 0;
    std::uint32_t nakPortSelect = 0;
    std::vector<PerfCounterSlot> counters;
    std::vector<std::uint32_t> portSelects;
    // False: the NAK counts and their port select stay plain registers (another model or a test owns them).
    bool nakCounters = true;
    // Four TXCLK counters behind register numbers 0x0E-0x97 (a north bridge's PCIe index pair).
    static PerfCounterBlockLayout sixCounter();
    // Twelve event counters of a core register block at byte offsets 0x38-0x250.
    static PerfCounterBlockLayout fourteenCounter();
};

class PerfCounterBlock {
public:
    // Registers at base + offset of space; the space's hooks keep the block alive.
    static std::shared_ptr<PerfCounterBlock> attach(Space& space, VirtualClock& clock, std::uint64_t base,
                                                    PerfCounterBlockLayout layout);
    PerfCounterBlock(VirtualClock& clock, PerfCounterBlockLayout layout);
    // Events per second of a selected code (code 0 counts nothing); default (code + 1) * 1000.
    PerfCounterBlock& rate(std::function<std::uint64_t(std::uint32_t code)> perSecond);
    PerfCounterBlock& nakRates(std::uint64_t receivedPerSecond, std::uint64_t generatedPerSecond);
    // Counts as the block holds them now (tests).
    std::uint64_t count(std::size_t counter) const;
    bool running() const { return m_running; }
    unsigned nakPulses() const { return m_nakPulses; }

private:
    struct Counter {
        std::uint64_t value = 0; // 40 bits, up to m_since
        std::uint32_t code = 0;
        std::uint64_t latched = 0;
    };
    void settle();
    std::uint32_t selectValue(std::uint32_t offset) const;
    void writeSelect(std::uint32_t offset, std::uint32_t value);
    std::uint64_t nakCount(std::uint64_t perSecond) const;

    VirtualClock& m_clock;
    PerfCounterBlockLayout m_layout;
    std::vector<Counter> m_counters;
    std::vector<std::uint32_t> m_ports;
    std::function<std::uint64_t(std::uint32_t)> m_rate;
    std::uint64_t m_nakReceived = 7;
    std::uint64_t m_nakGenerated = 3;
    std::uint32_t m_nakSelect = 0;
    unsigned m_nakPulses = 0;
    bool m_running = false;
    std::uint64_t m_since = 0;
};

} // namespace hvx::platform::sim
