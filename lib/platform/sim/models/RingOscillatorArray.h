// A simulated ring-oscillator array behind a GPU's JTAG TAP: selectors that take a ROS type and a
// configuration, measurement blocks with an enable bit and an 8-bit count, and 29-bit counters that the
// capture scan reads out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hvx::platform::sim {

class JtagTap;
class MachineBuilder;
class RegisterSpace;

// The bit positions of one chip kind (generated from the same data as the capture controls).
struct RingOscillatorLayout {
    const char* kind;
    unsigned selectionWidth, controlWidth, countWidth, captureWidth;
    const std::uint32_t* selectors; // configuration field P (bits P+1..P), type field P-1..P-4
    unsigned selectorCount;
    const std::uint32_t* enableBits;
    unsigned enableCount;
    const std::uint32_t* countFields; // bits N+7..N
    unsigned countFieldCount;
    const std::uint32_t* counters; // bits C+28..C of the capture chain
    unsigned counterCount;
    bool countStarts; // the count vector starts every block (no second control scan on this chip)
};
// The layout of "tarsa21", "tarsa22", "tarsa23", "tarsa24" or "kz200"; null for another kind.
const RingOscillatorLayout* ringOscillatorLayout(const std::string& kind);

struct RingOscillatorSpec {
    std::string kind = "tarsa21";
    std::vector<double> frequencies; // MHz per counter; missing counters run at 0
    std::uint32_t instruction = 0x13; // the instruction that opens the array's scan path
};

class RingOscillatorArray {
public:
    // Hooks a TAP onto the space's JTAG engine (byte offset base) and the array behind it; the model lives
    // as long as the space's hooks. Throws std::invalid_argument for an unknown kind.
    static std::shared_ptr<RingOscillatorArray> attach(RegisterSpace& space, std::uint64_t base,
                                                       RingOscillatorSpec spec);
    RingOscillatorArray(RegisterSpace& space, std::uint64_t base, RingOscillatorSpec spec,
                        const RingOscillatorLayout& layout);

    JtagTap& tap() { return *m_tap; }
    const RingOscillatorLayout& layout() const { return m_layout; }
    // State as the last scans left it.
    bool armed() const { return m_armed; }
    std::uint32_t selectorType(unsigned i) const { return m_types[i]; }
    std::uint32_t selectorConfig(unsigned i) const { return m_configs[i]; }
    std::uint32_t blockCount(unsigned b) const { return m_counts[b]; }
    bool blockEnabled(unsigned b) const { return m_armedBlocks[b]; }
    unsigned captures() const { return m_captures; }
    // The value counter k reads at the next capture.
    std::uint32_t counterValue(unsigned k) const;

private:
    std::vector<bool> capture();
    void update(const std::vector<bool>& bits);
    unsigned blockOf(unsigned counter, unsigned blocks) const;

    std::shared_ptr<JtagTap> m_tap;
    RingOscillatorSpec m_spec;
    const RingOscillatorLayout& m_layout;
    std::vector<std::uint32_t> m_types, m_configs, m_counts;
    std::vector<bool> m_armedBlocks;
    std::uint32_t m_programmedType = 0;
    bool m_armed = false;
    unsigned m_captures = 0;
};

// Attaches a description's "ringOscillators" entry (a JSON object given as text): space, base, kind and
// the frequencies in MHz.
void loadRingOscillators(const std::string& jsonObject, MachineBuilder& builder);

} // namespace hvx::platform::sim
