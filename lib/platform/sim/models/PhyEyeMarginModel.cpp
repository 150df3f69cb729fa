// The PHY margining view: eye generator per lane and the core's error counters.
#include "platform/sim/models/PhyEyeMarginModel.h"

#include "platform/sim/PciModel.h"

#include <algorithm>
#include <cmath>

namespace hvx::platform::sim {

std::int32_t phyEyePmixCode(std::uint32_t i)
{
    static const std::int32_t triangle[16] = {0, 2, 4, 6, 8, 10, 12, 14, 14, 12, 10, 8, 6, 4, 2, 0};
    const std::uint32_t k = i < 40 ? i + 40 : i - 40;
    return triangle[k % 16] + 16 * std::int32_t((79 - k) / 8);
}

std::int32_t phyEyePhaseCode(std::uint32_t i)
{
    if (i == 0 || i >= 79)
        return 0;
    std::int32_t p = 0;
    for (std::uint32_t k = 1; k <= i; ++k)
        if (k % 8 != 0)
            ++p;
    return p;
}

namespace {

std::int32_t phaseOfPmix(std::uint32_t code)
{
    for (std::uint32_t i = 0; i < 80; ++i)
        if (phyEyePmixCode(i) == std::int32_t(code & 0xFF))
            return phyEyePhaseCode(i);
    return 0;
}

std::uint32_t lo(std::uint64_t v)
{
    return std::uint32_t(v & 0xFFFF);
}

std::uint32_t hi(std::uint64_t v)
{
    return std::uint32_t((v >> 16) & 0xFFFF);
}

} // namespace

struct PhyEyeMarginModel::State {
    struct Lane {
        PhyEyeLaneSpec spec;
        std::uint32_t base = 0;
        std::int32_t centrePhase = 0;
        std::int32_t phase = 0;            // phase code applied
        std::int32_t loaded[0x20] = {};    // slicer codes by select
        bool anyLoaded[0x20] = {};
        std::uint64_t invalidUntil = 0;
    };
    RegisterSpace& space;
    PhyEyeMarginSpec spec;
    std::vector<Lane> lanes;
    double counted = 0.0; // errors of counter 0 so far
    std::uint64_t lastNs = 0;
    std::uint64_t moves = 0;
    State(RegisterSpace& s, PhyEyeMarginSpec p) : space(s), spec(std::move(p)) {}

    std::uint64_t now() const { return space.core().clock.now(); }
    std::uint32_t core(std::uint32_t offset) const { return std::uint32_t(space.peek(spec.coreBase + offset)); }

    std::int32_t phaseOffset(const Lane& l) const
    {
        std::int32_t d = ((l.phase - l.centrePhase) % 70 + 70) % 70;
        return d >= 35 ? d - 70 : d;
    }
    std::int32_t slicerOffset(const Lane& l) const
    {
        const std::uint32_t select = l.spec.bypass ? 0x17 : 0x10;
        if (!l.anyLoaded[select])
            return 0;
        const std::int32_t centre = l.spec.bypass ? std::int32_t(l.spec.slicers[0])
                                                  : std::int32_t(l.spec.slicers[0]) + l.spec.tap1;
        return l.loaded[select] - centre;
    }
    double distance(const Lane& l) const
    {
        const std::int32_t h = phaseOffset(l), v = slicerOffset(l);
        const std::int32_t dh = std::max({0, h - l.spec.right, -l.spec.left - h});
        const std::int32_t dv = std::max({0, v - l.spec.up, -l.spec.down - v});
        return double(dh + dv);
    }
    // Adds the errors counted since the last change.
    void fold()
    {
        const std::uint64_t t = now();
        if (core(0x200) & 1) {
            const std::uint32_t mask = core(0x4E4) >> 16;
            double d = 0.0;
            for (const Lane& l : lanes)
                if (l.spec.physicalLane < 16 && (mask >> l.spec.physicalLane) & 1)
                    d += distance(l);
            counted += d * spec.errorsPerUs * double(t - lastNs) / 1000.0;
        }
        lastNs = t;
    }
    std::uint64_t total() const
    {
        return counted >= 1.8e19 ? ~0ull : std::uint64_t(counted);
    }
    void moved(Lane& l)
    {
        l.invalidUntil = now() + spec.validDropNs;
        ++moves;
        if (spec.powerStateAfterMoves >= 0 && moves >= std::uint64_t(spec.powerStateAfterMoves)) {
            const std::uint64_t port = spec.portBase + 0x284;
            space.poke(port, (space.peek(port) & ~0x700ull) | 0x200);
        }
        if (spec.linkFunction && spec.speedDropAfterMoves >= 0 && moves >= std::uint64_t(spec.speedDropAfterMoves)) {
            std::uint8_t& status = spec.linkFunction->image()[spec.linkCapability + 0x12];
            status = std::uint8_t((status & 0xF0) | (spec.dropToSpeed & 0xF));
        }
    }
};

PhyEyeMarginModel::PhyEyeMarginModel(RegisterSpace& space, PhyEyeMarginSpec spec)
    : m_state(std::make_shared<State>(space, std::move(spec)))
{
    auto st = m_state;
    const std::uint32_t core = st->spec.coreBase;
    space.reg(st->spec.portBase + 0x284).value(0x400);
    for (const PhyEyeLaneSpec& ls : st->spec.lanes) {
        State::Lane l;
        l.spec = ls;
        l.base = st->spec.phyBase + ls.offset;
        l.centrePhase = phaseOfPmix(ls.pmix);
        l.phase = l.centrePhase;
        st->lanes.push_back(l);
    }
    for (std::size_t i = 0; i < st->lanes.size(); ++i) {
        const State::Lane& l = st->lanes[i];
        const std::uint32_t a = l.base;
        const PhyEyeLaneSpec& s = l.spec;
        const std::uint32_t tapRaw = (std::uint32_t(s.tap1) & 0xFF) * 32;
        space.reg(a + 0x2024).value(0);
        space.reg(a + 0x20C4).value(tapRaw);
        space.reg(a + 0x20CC).value(std::uint64_t(s.slicers[0] & 0xFF) << 16);
        space.reg(a + 0x20D0).value((s.slicers[1] & 0xFF) | (std::uint64_t(s.slicers[2] & 0xFF) << 16));
        space.reg(a + 0x20D4).value(s.slicers[3] & 0xFF);
        space.reg(a + 0x200C).value(0);
        space.reg(a + 0x2010).value(0);
        // byp_rx_b: bit 14 on the E16, bit 13 on the ESM25.
        const std::uint32_t bypassBit = st->spec.layout == CounterLayout::ESM25 ? 0x2000u : 0x4000u;
        space.reg(a + 0x2030).value(std::uint64_t((s.bypass ? bypassBit : 0u) | ((s.rate & 7) << 7)) << 16);
        space.reg(a + 0x6080).value(0);
        space.reg(a + 0x2174).value(0);
        space.reg(a + 0x2178).value(0);
        space.reg(a + 0x217C).value(0);
        // pmix_code in the low half; receive-valid (bit 1 of the high half) drops after a move.
        space.reg(a + 0x2040).value(s.pmix & 0xFF).onRead([st, i](std::uint64_t address, unsigned) -> std::uint64_t {
            State::Lane& lane = st->lanes[i];
            std::uint64_t w = st->space.peek(address) & 0xFFFF;
            const bool valid = !st->spec.rxValidNever && st->now() >= lane.invalidUntil;
            return w | (valid ? 0x20000ull : 0);
        });
        space.reg(a + 0x2190).value(0).onWrite([st, i](std::uint64_t address, unsigned, std::uint64_t value) {
            State::Lane& lane = st->lanes[i];
            if (!(value & 1)) {
                st->space.poke(address, value);
                return;
            }
            st->fold();
            const std::uint32_t select = lo(st->space.peek(lane.base + 0x217C)) & 0x3F;
            const std::uint32_t code = hi(st->space.peek(lane.base + 0x2174)) & 0xFF;
            if (select < 0x20) {
                lane.loaded[select] = std::int32_t(code);
                lane.anyLoaded[select] = true;
            }
            st->space.poke(address, value & ~1ull); // the load strobe clears itself
            st->moved(lane);
        });
        // The phase-mixer override and its apply strobe (high half), normal and bypass receiver.
        for (std::uint32_t reg : {0x218Cu, 0x2188u}) {
            space.reg(a + reg).value(0).onWrite([st, i](std::uint64_t address, unsigned, std::uint64_t value) {
                State::Lane& lane = st->lanes[i];
                if (!(hi(value) & 1)) {
                    st->space.poke(address, value);
                    return;
                }
                st->fold();
                lane.phase = phaseOfPmix(lo(value) & 0xFF);
                st->space.poke(address, value & ~0x10000ull);
                st->moved(lane);
            });
        }
    }
    // Counter control: bit 2 clears (and reads back 0), bit 0 counts.
    space.reg(core + 0x200).value(0).onWrite([st](std::uint64_t address, unsigned, std::uint64_t value) {
        st->fold();
        if (value & 4)
            st->counted = 0.0;
        st->space.poke(address, value & ~4ull); // the clear strobe clears itself
    });
    space.reg(core + 0x4E4).value(0).onWrite([st](std::uint64_t address, unsigned, std::uint64_t value) {
        st->fold();
        st->space.poke(address, value);
    });
    space.reg(core + 0x208).value(0).onRead([st](std::uint64_t, unsigned) -> std::uint64_t {
        st->fold();
        return st->total() & 0xFFFFFFFFull;
    });
    for (std::uint32_t reg : {0x20Cu, 0x220u, 0x224u, 0x8ECu, 0x8F8u, 0x8FCu, 0x24Cu, 0x250u, 0x21Cu})
        space.reg(core + reg).value(0);
    if (st->spec.layout == CounterLayout::E16) {
        space.reg(core + 0x204).value(0);
        space.reg(core + 0x8E8).value(0).onRead([st](std::uint64_t, unsigned) -> std::uint64_t {
            st->fold();
            return st->total() >> 32;
        });
    } else {
        space.reg(core + 0x204).value(0).onRead([st](std::uint64_t address, unsigned) -> std::uint64_t {
            st->fold();
            const std::uint64_t upper = std::min<std::uint64_t>(st->total() >> 32, 0xFF);
            return (st->space.peek(address) & 0xFF00FFFFull) | (upper << 16);
        });
    }
}

std::int32_t PhyEyeMarginModel::phaseOffset(std::size_t lane) const
{
    return m_state->phaseOffset(m_state->lanes.at(lane));
}

std::int32_t PhyEyeMarginModel::slicerOffset(std::size_t lane) const
{
    return m_state->slicerOffset(m_state->lanes.at(lane));
}

std::uint64_t PhyEyeMarginModel::moves() const
{
    return m_state->moves;
}

void PhyEyeMarginModel::setPowerStateAfterMoves(std::int64_t moves)
{
    m_state->spec.powerStateAfterMoves = moves;
}

void PhyEyeMarginModel::setRxValidNever(bool on)
{
    m_state->spec.rxValidNever = on;
}

void PhyEyeMarginModel::setSpeedDropAfterMoves(std::int64_t moves, PciFunction* function, unsigned capability,
                                               unsigned speed)
{
    m_state->spec.speedDropAfterMoves = moves;
    m_state->spec.linkFunction = function;
    m_state->spec.linkCapability = capability;
    m_state->spec.dropToSpeed = speed;
}

void PhyEyeMarginModel::setErrorsPerUs(double rate)
{
    m_state->spec.errorsPerUs = rate;
}

} // namespace hvx::platform::sim
