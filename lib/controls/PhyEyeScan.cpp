// PHY eye-scan machinery: register access, bounded measurements, searches, steps and phase tables.
#include "controls/PhyEyeScan.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <cmath>
#include <cstdlib>

namespace {

std::int32_t mod(std::int64_t a, std::int32_t n)
{
    std::int64_t r = a % n;
    if (r < 0)
        r += n;
    return static_cast<std::int32_t>(r);
}

// The best-so-far rule of the fine searches: a smaller truncated deviation, or exactly the negated best.
bool better(double d, double best)
{
    const double td = std::trunc(d), tb = std::trunc(best);
    return std::fabs(td) < std::fabs(tb) || d == -best;
}

} // namespace

std::uint32_t CPhyEyeScan::E16RegRead(std::uint32_t base, std::uint32_t r, std::uint32_t width)
{
    const std::uint32_t address = base | (r * 2);
    const std::uint32_t word = m_port.SmnReadDword(address / 4);
    if (width != 2)
        return word;
    return (r & 1) ? (word >> 16) : (word & 0xFFFF);
}

void CPhyEyeScan::E16RegWrite(std::uint32_t base, std::uint32_t r, std::uint32_t width, std::uint32_t value)
{
    const std::uint32_t index = (base | (r * 2)) / 4;
    if (width != 2) {
        m_port.SmnWriteDword(index, value);
        return;
    }
    const std::uint32_t word = m_port.SmnReadDword(index);
    const std::uint32_t half = value & 0xFFFF;
    m_port.SmnWriteDword(index, (r & 1) ? ((word & 0xFFFF) | (half << 16)) : ((word & 0xFFFF0000u) | half));
}

void CPhyEyeScan::E16RegUpdate(std::uint32_t base, std::uint32_t r, std::uint32_t width, std::uint32_t andMask,
                               std::uint32_t orValue)
{
    const std::uint32_t index = (base | (r * 2)) / 4;
    const std::uint32_t word = m_port.SmnReadDword(index);
    if (width != 2) {
        m_port.SmnWriteDword(index, (word & andMask) | orValue);
    } else if (r & 1) {
        m_port.SmnWriteDword(index, (word & ((andMask << 16) | 0xFFFF)) | ((orValue & 0xFFFF) << 16));
    } else {
        m_port.SmnWriteDword(index, (word & ((andMask & 0xFFFF) | 0xFFFF0000u)) | (orValue & 0xFFFF));
    }
}

std::uint32_t CPhyEyeScan::C20RegRead(std::uint32_t base, std::uint32_t b, std::uint32_t width)
{
    const std::uint32_t word = m_port.SmnReadDword((base | b) / 4);
    if (width != 2)
        return word;
    return (b & 1) ? (word >> 16) : (word & 0xFFFF);
}

void CPhyEyeScan::C20RegWrite(std::uint32_t base, std::uint32_t b, std::uint32_t width, std::uint32_t value)
{
    const std::uint32_t index = (base | b) / 4;
    if (width != 2) {
        m_port.SmnWriteDword(index, value);
        return;
    }
    const std::uint32_t word = m_port.SmnReadDword(index);
    const std::uint32_t half = value & 0xFFFF;
    m_port.SmnWriteDword(index, (b & 1) ? ((word & 0xFFFF) | (half << 16)) : ((word & 0xFFFF0000u) | half));
}

std::uint32_t CPhyEyeScan::LanePart(Kind kind, const Lane& lane)
{
    return static_cast<std::uint32_t>(lane.lane) * (kind == Kind::E16 ? 0x100u : 0x800u);
}

std::uint32_t CPhyEyeScan::LaneRead(Kind kind, const Lane& lane, std::uint32_t reg)
{
    const std::uint32_t r = LanePart(kind, lane) + reg;
    return kind == Kind::E16 ? E16RegRead(lane.base, r, 2) : C20RegRead(lane.base, r, 2);
}

void CPhyEyeScan::ReadRxEqFields(Kind kind, const Lane& lane, std::int32_t v[10])
{
    // Registers of att, vga, boost and pole, tap1..tap5, fom by PHY kind.
    static const std::uint32_t kE16Regs[8] = {0x105F, 0x1060, 0x1061, 0x1062, 0x1063, 0x1064, 0x1065, 0x1066};
    static const std::uint32_t kC20Regs[8] = {0x432C, 0x4330, 0x4334, 0x4338, 0x433C, 0x4340, 0x4344, 0x4348};
    const std::uint32_t* regs = kind == Kind::E16 ? kE16Regs : kC20Regs;
    auto field = [](std::uint32_t value, unsigned low, unsigned high) {
        return static_cast<std::int32_t>((value >> low) & ((1u << (high - low + 1)) - 1));
    };
    v[0] = field(LaneRead(kind, lane, regs[0]), 5, 7);
    v[1] = field(LaneRead(kind, lane, regs[1]), 5, 8);
    const std::uint32_t boostPole = LaneRead(kind, lane, regs[2]);
    v[2] = field(boostPole, 5, 9);
    v[3] = field(boostPole, 10, 11);
    const std::int32_t tap1 = field(LaneRead(kind, lane, regs[3]), 5, 12);
    v[4] = tap1 >= 128 ? tap1 - 256 : tap1;
    for (int i = 1; i < 5; ++i)
        v[4 + i] = field(LaneRead(kind, lane, regs[3 + i]), 5, 11) - 64;
    v[9] = field(LaneRead(kind, lane, 0x301B), 0, 7);
}

void CPhyEyeScan::LaneWrite(Kind kind, const Lane& lane, std::uint32_t reg, std::uint32_t value)
{
    const std::uint32_t r = LanePart(kind, lane) + reg;
    if (kind == Kind::E16)
        E16RegWrite(lane.base, r, 2, value);
    else
        C20RegWrite(lane.base, r, 2, value);
}

void CPhyEyeScan::ResetSearchSettings()
{
    m_levelCoarseSteps = m_levelFineSteps = m_levelStartCode = m_phaseStartIndex = -1;
    m_targetRatio = -1.0;
    m_phaseCodeReg = m_phaseStrobeReg = 0;
}

void CPhyEyeScan::ResetPhaseStepSettings()
{
    m_stepStartIndex = 0;
    m_stepCount = -1;
    m_stepDirection = 0;
    m_stepCodeReg = m_stepStrobeReg = 0;
}

bool CPhyEyeScan::Measure(Kind kind, const Lane& lane, bool pulse, Measurement& m)
{
    const Registers& regs = kind == Kind::E16 ? kE16 : kC20;
    const std::uint32_t start = LaneRead(kind, lane, regs.start);
    LaneWrite(kind, lane, regs.start, start | 0x8000u);
    if (pulse)
        LaneWrite(kind, lane, regs.start, (start | 0x8000u) & ~0x8000u);
    hvx::platform::Clock& clock = hvx::platform::Platform::current().clock();
    const std::uint64_t begin = clock.monotonicNanoseconds();
    while (!(LaneRead(kind, lane, regs.status) & 0x8000u)) {
        if (clock.monotonicNanoseconds() - begin >= kWaitNs) {
            CToolLog::Instance().Error << "CPhyEyeScan::Measure - lane " << lane.lane << " of PHY 0x" << std::hex
                                       << lane.base << std::dec << ": eye-scan measurement did not finish" << std::endl;
            m_timedOut = true;
            return false;
        }
        clock.sleepNanoseconds(kPollNs);
    }
    m.count = LaneRead(kind, lane, regs.count) & 0x7FFFu;
    m.samples = LaneRead(kind, lane, regs.status) & 0x7FFFu;
    return true;
}

void CPhyEyeScan::WriteLevel(Kind kind, const Lane& lane, std::int32_t code)
{
    const Registers& regs = kind == Kind::E16 ? kE16 : kC20;
    const std::uint32_t old = LaneRead(kind, lane, regs.levelCode);
    LaneWrite(kind, lane, regs.levelCode, (old & 0xFF00u) | (static_cast<std::uint32_t>(code) & 0xFFu));
    const std::uint32_t load = LaneRead(kind, lane, regs.levelLoad);
    LaneWrite(kind, lane, regs.levelLoad, load | 1u);
    if (kind == Kind::E16)
        LaneWrite(kind, lane, regs.levelLoad, (load | 1u) & ~1u);
}

std::int32_t CPhyEyeScan::LevelSearch(Kind kind, const Lane& lane)
{
    m_timedOut = false;
    const std::int32_t coarse = m_levelCoarseSteps == -1 ? 7 : m_levelCoarseSteps;
    const std::int32_t fine = m_levelFineSteps == -1 ? 4 : m_levelFineSteps;
    const std::int32_t startCode = m_levelStartCode == -1 ? 128 : m_levelStartCode;
    const double ratio = m_targetRatio == -1.0 ? (kind == Kind::E16 ? 0.5 : 0.0) : m_targetRatio;
    const bool pulse = kind == Kind::E16;
    WriteLevel(kind, lane, startCode);
    std::int32_t code = startCode, best = startCode, step = 64;
    Measurement m;
    for (std::int32_t round = 0; round < coarse; ++round) {
        if (!Measure(kind, lane, pulse, m))
            return code;
        const double d = m.count - m.samples * ratio;
        if (d > 0)
            code += step;
        else if (d < 0)
            code -= step;
        step /= 2;
        WriteLevel(kind, lane, code);
    }
    best = code;
    double bestD = kind == Kind::E16 ? 65535.0 : 32767.0;
    for (std::int32_t round = 0; round < fine; ++round) {
        if (!Measure(kind, lane, pulse, m))
            return best;
        const double d = m.count - m.samples * ratio;
        if (better(d, bestD)) {
            best = code;
            bestD = d;
        }
        if (d > 0 && code < 255)
            ++code;
        else if (d < 0 && code > 0)
            --code;
        WriteLevel(kind, lane, code);
    }
    WriteLevel(kind, lane, code);
    return best;
}

void CPhyEyeScan::WriteCode(Kind kind, const Lane& lane, std::uint32_t codeReg, std::uint32_t strobeReg,
                            std::int32_t code)
{
    const std::uint32_t old = LaneRead(kind, lane, codeReg);
    LaneWrite(kind, lane, codeReg, (old & 0xFF00u) | (static_cast<std::uint32_t>(code) & 0xFFu));
    LaneWrite(kind, lane, strobeReg, LaneRead(kind, lane, strobeReg) | 1u);
}

std::int32_t CPhyEyeScan::PhaseSearch(Kind kind, const Lane& lane, const std::int32_t* table)
{
    m_timedOut = false;
    const double ratio = m_targetRatio == -1.0 ? 0.5 : m_targetRatio;
    // The index is kept inside the 80-entry table, as the phase step keeps it.
    std::int32_t k = mod(m_phaseStartIndex, kPhaseCount);
    WriteCode(kind, lane, m_phaseCodeReg, m_phaseStrobeReg, table[k]);
    std::int32_t best = k;
    double bestD = 65535.0;
    Measurement m;
    for (int round = 0; round < 20; ++round) {
        if (!Measure(kind, lane, false, m))
            break;
        const double d = m.count - m.samples * ratio;
        if (better(d, bestD)) {
            best = k;
            bestD = d;
        }
        if (d > 0)
            k = mod(k + 1, kPhaseCount);
        else if (d < 0)
            k = mod(k - 1, kPhaseCount);
        WriteCode(kind, lane, m_phaseCodeReg, m_phaseStrobeReg, table[k]);
    }
    // Walk back to the best index the short way round the table.
    while (k != best) {
        const std::int32_t forward = mod(best - k, kPhaseCount);
        k = mod(k + (forward <= kPhaseCount / 2 ? 1 : -1), kPhaseCount);
        WriteCode(kind, lane, m_phaseCodeReg, m_phaseStrobeReg, table[k]);
    }
    return best;
}

std::int32_t CPhyEyeScan::PhaseStep(Kind kind, const Lane& lane, const std::int32_t* table, std::int32_t n)
{
    if (n <= 0)
        return m_stepStartIndex;
    std::int32_t steps = m_stepCount;
    if (steps == -1)
        steps = 0;
    else if (steps < 0)
        steps = steps % n + n;
    const std::int32_t increment = m_stepDirection == 0 ? 1 : m_stepDirection;
    std::int32_t k = m_stepStartIndex;
    for (std::int32_t i = 0; i < steps; ++i) {
        k = mod(static_cast<std::int64_t>(k) + increment, n);
        WriteCode(kind, lane, m_stepCodeReg, m_stepStrobeReg, table[k]);
    }
    return k;
}

void CPhyEyeScan::C20ErrorCounterSetup(const Lane& lane)
{
    auto rmw = [&](std::uint32_t reg, std::uint32_t clear, std::uint32_t set) {
        LaneWrite(Kind::C20, lane, reg, (LaneRead(Kind::C20, lane, reg) & ~clear) | set);
    };
    rmw(0x43C8, 0xC000, 0);
    rmw(0x43CC, 0x0FFF, 0);
    for (std::uint32_t reg : {0x4404u, 0x4408u, 0x440Cu, 0x4410u})
        rmw(reg, 0x7FFF, 0);
    rmw(0x43D0, (1u << 3) | (1u << 4) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 15), 0);
    rmw(0x43D0, (1u << 1) | (1u << 2), 0);
    LaneWrite(Kind::C20, lane, 0x43D4, 0x2408);
    rmw(0x4414, 0x7, 0x38);
    rmw(0x4400, 0xFF, 0x88);
}

bool CPhyEyeScan::C20LevelSweep(const Lane& lane, const std::vector<std::int32_t>& codes, double* countSums,
                                double* sampleSums)
{
    m_timedOut = false;
    for (std::size_t j = 0; j < codes.size(); ++j) {
        const std::uint32_t old = LaneRead(Kind::C20, lane, kC20.levelCode);
        LaneWrite(Kind::C20, lane, kC20.levelCode, (old & 0xFF00u) | (static_cast<std::uint32_t>(codes[j]) & 0xFFu));
        const std::uint32_t load = LaneRead(Kind::C20, lane, kC20.levelLoad);
        LaneWrite(Kind::C20, lane, kC20.levelLoad, load | 1u);
        LaneWrite(Kind::C20, lane, kC20.levelLoad, (load | 1u) & ~1u);
        Measurement m;
        if (!Measure(Kind::C20, lane, false, m))
            return false;
        countSums[j] += m.count;
        sampleSums[j] += m.samples;
    }
    return true;
}

const PhyPhaseTables& CPhyEyeScan::Tables()
{
    static const PhyPhaseTables tables = [] {
        PhyPhaseTables t{};
        static const std::int32_t triangle[16] = {0, 2, 4, 6, 8, 10, 12, 14, 14, 12, 10, 8, 6, 4, 2, 0};
        std::int32_t raw[80];
        for (int i = 0; i < 80; ++i)
            raw[i] = triangle[i % 16] + 16 * ((79 - i) / 8);
        for (int i = 0; i < 80; ++i)
            t.codes[i] = raw[(i + 40) % 80];
        for (int k = 0; k < 79; ++k)
            t.phaseToColumn[k] = k - k / 8;
        t.phaseToColumn[79] = 0;
        for (int p = 0; p < 70; ++p)
            t.columnToPhase[p] = p + p / 7;
        return t;
    }();
    return tables;
}

std::int32_t CPhyEyeScan::LookupStartCode(std::int32_t code)
{
    const PhyPhaseTables& t = Tables();
    for (int i = 0; i < 80; ++i)
        if (t.codes[i] == code)
            return i;
    return 0;
}

std::int32_t CPhyEyeScan::ColumnStep(Kind kind, const Lane& lane, std::int32_t& position, std::int32_t current,
                                     std::int32_t stride, bool right)
{
    position = mod(static_cast<std::int64_t>(position) + (right ? stride : -stride), 70);
    const std::int32_t target = Tables().columnToPhase[position];
    m_stepStartIndex = current;
    m_stepCount = right ? target - current : current - target;
    m_stepDirection = right ? 1 : -1;
    return PhaseStep(kind, lane, Tables().codes, kPhaseCount);
}
