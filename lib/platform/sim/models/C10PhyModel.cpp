// The simulated C10 PHY block: per-port lane registers, the port select and the eye-driven statistics.
#include "platform/sim/models/C10PhyModel.h"

#include <cstdlib>
#include <stdexcept>

namespace hvx::platform::sim {

namespace {

// Every 16-bit register a lane of the block answers (register numbers without the lane bits).
const std::uint32_t kRegisters[] = {
    0x1007, 0x1015, 0x3020, 0x10B4, 0x10B0, 0x10B1, 0x10AF, 0x10B8, 0x1080, 0x1081, 0x1082, 0x1083, 0x1084,
    0x1085, 0x1086, 0x1088, 0x108A, 0x108E, 0x108F, 0x1090, 0x1091, 0x1092, 0x1093, 0x106B, 0x4C017, 0x4C018,
    0x4C019, 0x4C01A, 0x4C01D, 0x3019, 0x303F, 0x1059, 0x4B011,
};

constexpr std::uint32_t kOvrdIn0 = 0x1007;
constexpr std::uint32_t kAsicIn0 = 0x1015;
constexpr std::uint32_t kScope = 0x10B4;
constexpr std::uint32_t kDac = 0x10AF;
constexpr std::uint32_t kLoad = 0x1080;
constexpr std::uint32_t kDataMask = 0x1081;
constexpr std::uint32_t kMatch0 = 0x1082;
constexpr std::uint32_t kStatCtl1 = 0x1085;
constexpr std::uint32_t kSampleCount = 0x1086;
constexpr std::uint32_t kCount1 = 0x1088;
constexpr std::uint32_t kCount3 = 0x108A;
constexpr std::uint32_t kStatCtl2 = 0x1093;

// The position 0..83 a phase code stands for.
std::int32_t codePosition(std::uint32_t code)
{
    const std::int32_t group = static_cast<std::int32_t>(code >> 4) & 0xF;
    const std::int32_t f = static_cast<std::int32_t>(code >> 1) & 0x7;
    return (group % 2 == 0) ? 7 * group + f : 7 * group + 7 - f;
}

int lowestBit(std::uint32_t value)
{
    for (int bit = 0; bit < 32; ++bit)
        if (value & (1u << bit))
            return bit;
    return -1;
}

} // namespace

C10PhyModel::C10PhyModel(RegisterSpace& smn, std::vector<C10LaneSpec> lanes) : m_smn(smn)
{
    for (auto& spec : lanes) {
        if (spec.lane > 3 || spec.port > 15)
            throw std::runtime_error("c10Phy: lane 0..3 and port 0..15 expected");
        LaneState state;
        for (const auto& [reg, value] : spec.registers)
            state.regs[reg & ~0x300u] = value & 0xFFFF;
        state.regs[kOvrdIn0] = spec.ovrdIn & 0xFFFF;
        state.spec = std::move(spec);
        m_lanes.push_back(std::move(state));
    }
}

std::uint64_t C10PhyModel::address(std::uint32_t lane, std::uint32_t reg)
{
    return kBase | (static_cast<std::uint64_t>((lane << 8) | reg) << 2);
}

std::shared_ptr<C10PhyModel> C10PhyModel::attach(RegisterSpace& smn, std::vector<C10LaneSpec> lanes)
{
    auto model = std::make_shared<C10PhyModel>(smn, std::move(lanes));
    smn.hook(
        kPortControl, [model](std::uint64_t, unsigned) -> std::uint64_t { return model->m_portControl; },
        [model](std::uint64_t, unsigned, std::uint64_t value) {
            model->m_portControl = static_cast<std::uint32_t>(value);
            ++model->m_portControlWrites;
        });
    for (std::uint32_t lane = 0; lane < 4; ++lane) {
        for (std::uint32_t reg : kRegisters) {
            const std::uint64_t at = address(lane, reg);
            smn.hook(
                at & ~3ull, [model, lane, reg](std::uint64_t, unsigned) -> std::uint64_t { return model->read(lane, reg); },
                [model, lane, reg](std::uint64_t, unsigned, std::uint64_t value) {
                    model->write(lane, reg, static_cast<std::uint32_t>(value) & 0xFFFF);
                });
        }
    }
    return model;
}

std::uint32_t C10PhyModel::portSelect() const
{
    return (m_portControl >> 12) & 0xF;
}

C10PhyModel::LaneState* C10PhyModel::laneFor(std::uint32_t lane)
{
    const std::uint32_t port = portSelect();
    for (auto& s : m_lanes)
        if (s.spec.lane == lane && s.spec.port == port)
            return &s;
    return nullptr;
}

const C10PhyModel::LaneState* C10PhyModel::laneFor(std::uint32_t port, std::uint32_t lane) const
{
    for (const auto& s : m_lanes)
        if (s.spec.lane == lane && s.spec.port == port)
            return &s;
    return nullptr;
}

std::uint32_t C10PhyModel::peek(std::uint32_t port, std::uint32_t lane, std::uint32_t reg) const
{
    const LaneState* s = laneFor(port, lane);
    if (s == nullptr)
        return 0;
    auto it = s->regs.find(reg);
    return it == s->regs.end() ? 0 : it->second;
}

std::uint64_t C10PhyModel::counts(std::uint32_t port, std::uint32_t lane) const
{
    const LaneState* s = laneFor(port, lane);
    return s ? s->counts : 0;
}

void C10PhyModel::failAfter(std::uint32_t port, std::uint32_t lane, std::uint64_t more)
{
    for (auto& s : m_lanes)
        if (s.spec.lane == lane && s.spec.port == port)
            s.spec.eye.failAfterCounts = static_cast<std::uint32_t>(s.counts + more);
}

std::uint32_t C10PhyModel::eyeMatches(const C10LaneEye& eye, std::int32_t fromCentre, std::uint32_t dac,
                                      std::uint32_t pattern)
{
    const std::int32_t dx = std::abs(fromCentre);
    const std::int32_t dy = std::abs(static_cast<std::int32_t>(dac) - 128);
    const bool inside =
        eye.halfWidth > 0 && dx <= eye.halfWidth && dy * eye.halfWidth <= eye.halfHeight * (eye.halfWidth - dx);
    if (pattern % 2 == 0)
        return inside ? 29000 - 10 * pattern : 15000 + 10 * pattern + dac;
    return inside ? 1000 + 10 * pattern : 14000 - 10 * pattern + dac;
}

void C10PhyModel::startCount(LaneState& s)
{
    const C10LaneEye& eye = s.spec.eye;
    ++s.counts;
    s.stuck = eye.stuckDone || (eye.failAfterCounts != 0 && s.counts > eye.failAfterCounts);
    s.busy = kBusyReads;
    const std::uint32_t ovrd = s.regs[kOvrdIn0];
    const std::uint32_t asic = s.spec.asicIn.empty() ? 0 : s.spec.asicIn.back();
    const std::uint32_t rate = (ovrd & 0x200) ? (ovrd >> 7) & 3 : (asic >> 7) & 3;
    const std::int64_t ui = 42 << rate;
    const std::uint32_t match0 = s.regs[kMatch0];
    const std::uint32_t mask = s.regs[kDataMask];
    const int bit = mask != 0 ? lowestBit(mask) : 16 + lowestBit((match0 >> 10) & 0xF);
    const std::int64_t aligned = s.phase + ui * (bit - static_cast<std::int64_t>(eye.bit));
    const std::uint32_t pattern = match0 & 0x3FF;
    if (pattern == 0) {
        const std::uint32_t delay = ((s.regs[kStatCtl1] >> 11) & 3) | ((s.regs[kStatCtl2] & 1) << 2);
        const bool correlated = eye.correlatesEverywhere ||
                                (delay == eye.delay && aligned >= eye.openLow && aligned <= eye.openHigh);
        s.corr = correlated ? 29000 : 12000;
        return;
    }
    const std::int64_t centre = (eye.openLow + eye.openHigh) / 2;
    s.corr = eyeMatches(eye, static_cast<std::int32_t>(aligned - centre), s.regs[kDac] & 0xFF, (pattern >> 6) & 7);
}

std::uint32_t C10PhyModel::read(std::uint32_t lane, std::uint32_t reg)
{
    LaneState* s = laneFor(lane);
    if (s == nullptr)
        return 0;
    switch (reg) {
    case kAsicIn0: {
        const auto& reads = s->spec.asicIn;
        if (reads.empty())
            return 0;
        const std::size_t at = std::min(s->asicReads, reads.size() - 1);
        ++s->asicReads;
        return reads[at] & 0xFFFF;
    }
    case kCount1:
        if (s->stuck)
            return 0;
        if (s->busy > 0) {
            --s->busy;
            return 0;
        }
        return 0x8000;
    case kCount3:
        return s->corr & 0x7FFF;
    case kSampleCount:
        return C10PhyModel::kSamples & 0x7FFF;
    default:
        return s->regs[reg];
    }
}

void C10PhyModel::write(std::uint32_t lane, std::uint32_t reg, std::uint32_t value)
{
    LaneState* s = laneFor(lane);
    if (s == nullptr)
        return;
    const std::uint32_t old = s->regs[reg];
    s->regs[reg] = value;
    if (reg == kLoad && (value & 0xFFFF) == 0xFFFF) {
        startCount(*s);
    } else if (reg == kScope && (value & 0x8) && !(old & 0x8)) {
        // The strobe latches the phase code; the model follows the rotation in small steps.
        const std::int32_t position = codePosition((value >> 4) & 0xFF);
        if (!s->haveCode) {
            s->haveCode = true;
            s->phase = 0;
        } else {
            std::int32_t delta = position - s->lastCode;
            while (delta > 42)
                delta -= 84;
            while (delta <= -42)
                delta += 84;
            s->phase += delta;
        }
        s->lastCode = position;
    }
}

} // namespace hvx::platform::sim
