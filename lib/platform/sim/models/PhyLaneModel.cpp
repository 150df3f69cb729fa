// The PHY lane eye-scan model and its eye generator.
#include "platform/sim/models/PhyLaneModel.h"

#include "platform/sim/Trace.h"

#include <algorithm>
#include <cmath>

namespace hvx::platform::sim {

struct PhyLaneModel::State {
    RegisterSpace& space;
    PhyLaneSpec spec;
    bool neverDone = false;
    bool zeroSamples = false;
    std::uint64_t doneAt = 0;
    std::uint32_t count = 0;
    unsigned measurements = 0;
    State(RegisterSpace& s, PhyLaneSpec p) : space(s), spec(p) {}

    // Byte address of the word holding lane register r, and whether r is its high half.
    std::uint64_t word(std::uint32_t r) const { return (spec.base | ((spec.lane * 0x100 + r) * 2)) & ~3ull; }
    static bool high(std::uint32_t r) { return (r & 1) != 0; }
    std::uint32_t half(std::uint32_t r) const
    {
        const std::uint64_t w = space.peek(word(r));
        return static_cast<std::uint32_t>(high(r) ? (w >> 16) & 0xFFFF : w & 0xFFFF);
    }
};

namespace {

// The phase index of a code in the stepping order of the eye collections (even codes 0..158).
std::int32_t phaseIndexOf(std::uint32_t code)
{
    static const std::int32_t triangle[16] = {0, 2, 4, 6, 8, 10, 12, 14, 14, 12, 10, 8, 6, 4, 2, 0};
    for (int i = 0; i < 80; ++i) {
        const int raw = (i + 40) % 80;
        if (static_cast<std::uint32_t>(triangle[raw % 16] + 16 * ((79 - raw) / 8)) == (code & 0xFF))
            return i;
    }
    return 0;
}

double upperTail(double x)
{
    return 0.5 * std::erfc(x / std::sqrt(2.0));
}

} // namespace

double phyLaneRatio(const PhyLaneSpec& s, std::uint32_t levelCode, std::uint32_t phaseCode);

PhyLaneModel::PhyLaneModel(RegisterSpace& space, PhyLaneSpec spec) : m_state(std::make_shared<State>(space, spec))
{
    auto st = m_state;
    const std::uint32_t start = 0x1080, status = 0x1086, count = 0x108A;
    space.reg(st->word(start)).onWrite([st, start](std::uint64_t address, unsigned, std::uint64_t value) {
        st->space.poke(address, value);
        const std::uint32_t v = static_cast<std::uint32_t>(State::high(start) ? value >> 16 : value) & 0xFFFF;
        if (!(v & 0x8000))
            return;
        ++st->measurements;
        st->doneAt = st->space.core().clock.now() + st->spec.doneNs;
        const std::uint32_t level = st->half(0x10BB) & 0xFF;
        const std::uint32_t phase = st->half(st->spec.phaseCodeReg) & 0xFF;
        const double r = phyLaneRatio(st->spec, level, phase);
        const std::uint32_t samples = st->zeroSamples ? 0 : std::min<std::uint32_t>(st->spec.samples, 0x7FFF);
        st->count = static_cast<std::uint32_t>(std::lround(samples * r));
    });
    space.reg(st->word(status)).onRead([st, status](std::uint64_t address, unsigned) -> std::uint64_t {
        std::uint64_t w = st->space.peek(address);
        std::uint32_t v = 0;
        if (!st->neverDone && st->space.core().clock.now() >= st->doneAt)
            v = 0x8000;
        v |= st->zeroSamples ? 0 : std::min<std::uint32_t>(st->spec.samples, 0x7FFF);
        return State::high(status) ? (w & 0xFFFF) | (std::uint64_t(v) << 16) : (w & ~0xFFFFull) | v;
    });
    space.reg(st->word(count)).onRead([st, count](std::uint64_t address, unsigned) -> std::uint64_t {
        const std::uint64_t w = st->space.peek(address);
        const std::uint32_t v = st->count & 0x7FFF;
        return State::high(count) ? (w & 0xFFFF) | (std::uint64_t(v) << 16) : (w & ~0xFFFFull) | v;
    });
}

void PhyLaneModel::doneNeverSet(bool on)
{
    m_state->neverDone = on;
}

void PhyLaneModel::noSamples(bool on)
{
    m_state->zeroSamples = on;
}

unsigned PhyLaneModel::measurements() const
{
    return m_state->measurements;
}

double PhyLaneModel::ratio(std::uint32_t levelCode, std::uint32_t phaseCode) const
{
    return phyLaneRatio(m_state->spec, levelCode, phaseCode);
}

double phyLaneRatio(const PhyLaneSpec& s, std::uint32_t levelCode, std::uint32_t phaseCode)
{
    std::int32_t d = std::abs(phaseIndexOf(phaseCode) - s.centrePhase);
    d = std::min(d, 80 - d);
    const double x = 2.0 * d / s.widthPhases;
    // The eye's opening at this phase: full height at the centre, closed at half the width away.
    const double opening = x < 1.0 ? s.heightCodes * (1.0 - x * x) : 0.0;
    const double upper = 128.0 + opening / 2.0 + 3.0 * s.noiseCodes;
    const double lower = 128.0 - opening / 2.0 - 3.0 * s.noiseCodes;
    const double l = static_cast<double>(levelCode);
    return 0.5 * upperTail((l - upper) / s.noiseCodes) + 0.5 * upperTail((l - lower) / s.noiseCodes);
}

} // namespace hvx::platform::sim
