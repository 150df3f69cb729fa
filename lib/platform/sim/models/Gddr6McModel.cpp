// The GDDR6 memory controller of a simulated Tarsa2x GPU.
#include "platform/sim/models/Gddr6McModel.h"

#include <mutex>
#include <stdexcept>

namespace hvx::platform::sim {

namespace {
// The GPU Vref registers of the lanes and the SRAM words a training loads them from.
constexpr std::uint32_t kGpuVrefReg = 0x151A8, kGpuVrefSram = 0xCB0;
}

namespace {

// MMIO dword indexes outside the UMC blocks.
constexpr std::uint32_t kMmIndex = 0, kMmData = 1, kMmIndexHi = 6;
constexpr std::uint32_t kMemInfo = 0x50, kDramBase0 = 0x7044, kMemSize = 0xDE3;
constexpr std::uint32_t kFbBase = 0x1A86C, kFbTop = 0x1A86D;
// The training result (0xFE000000: every channel trained) and the failed-channel bits.
constexpr std::uint32_t kTrainingResult = 0x4D, kFailedChannels = 0x59;
// UMC configuration words (SRAM keys from 0xFE00, four apart) and the first training time stamp.
constexpr std::uint32_t kConfigWords = 0xFE00, kFirstStamp = 79;

// Where the UMC keeps MRn (UMC 8.7 layout): register, high half, one copy per DPM state 64 registers apart.
struct MrHome {
    std::uint32_t reg;
    bool high;
    bool perState;
};
constexpr MrHome kMrHome[12] = {
    {0x1505F, false, true}, {0x15050, false, false}, {0x15050, true, false}, {0x1505E, false, true},
    {0x15060, false, true}, {0x15051, false, false}, {0x15051, true, false}, {0x15052, false, false},
    {0x15061, false, true}, {0x15052, true, false},  {0x15053, false, false}, {0x15053, true, false},
};
// Starting mode-register values: drive, termination, VREFD and the options a trained board shows.
constexpr std::uint32_t kMrDefaults[12] = {0x0E4, 0x040, 0x1D2, 0x801, 0x00F, 0x000,
                                           0x050, 0x200, 0x090, 0x004, 0x280, 0x000};

// What a write to a register nobody defined does: the register is made and the written bytes stored.
void plainStore(RegisterSpace& space, std::uint64_t address, unsigned width, std::uint64_t value)
{
    const std::uint64_t key = address & ~3ull;
    const unsigned shift = unsigned(address - key) * 8;
    const std::uint64_t lanes = (width >= 8 ? ~0ull : ((1ull << (8 * width)) - 1)) << shift;
    const std::uint64_t old = space.defined(key) ? space.peek(key) : 0;
    space.poke(key, (old & ~lanes) | ((value << shift) & lanes));
}

unsigned log2Exact(std::uint32_t v)
{
    unsigned n = 0;
    while ((1u << n) < v)
        ++n;
    return n;
}

} // namespace

Gddr6McModel::Gddr6McModel(RegisterSpace& regs, RegisterSpace& smn, Gddr6McSpec spec)
    : m_regs(regs), m_smn(smn), m_spec(spec)
{
    if (m_spec.umcCount == 0 || m_spec.umcCount > 8)
        throw std::invalid_argument("umcs: 1 to 8");
    if (m_spec.channelSizeMB < 32 || m_spec.channelSizeMB > 4096 ||
        (m_spec.channelSizeMB & (m_spec.channelSizeMB - 1)) != 0)
        throw std::invalid_argument("channelSizeMB: a power of two from 32 to 4096");
    if (m_spec.dpmState > 3 || m_spec.interleave > 7 || m_spec.vendor > 15 || m_spec.revision > 15)
        throw std::invalid_argument("dpmState, interleave, vendor or revision out of range");
    m_spec.channelMask &= (1u << (2 * m_spec.umcCount)) - 1;
    if (m_spec.populatedMB == 0) {
        unsigned enabled = 0;
        for (std::uint32_t m = m_spec.channelMask; m; m &= m - 1)
            ++enabled;
        m_spec.populatedMB = std::uint64_t(enabled) * m_spec.channelSizeMB;
    }
    m_umcs.resize(m_spec.umcCount);
    m_mmIndex = std::uint32_t(m_regs.peek(kMmIndex * 4));
    m_mmIndexHi = std::uint32_t(m_regs.peek(kMmIndexHi * 4));
    initialise();
}

std::shared_ptr<Gddr6McModel> Gddr6McModel::attach(RegisterSpace& regs, RegisterSpace& smn, Gddr6McSpec spec)
{
    // The spaces' hooks hold the model: it lives as long as the machine.
    auto model = std::make_shared<Gddr6McModel>(regs, smn, spec);
    // Every hook holds the model, so a hook replaced later never leaves another dangling.
    const std::shared_ptr<Gddr6McModel>& m = model;
    regs.fallback([m](std::uint64_t a, unsigned w) { return m->apertureRead(a, w); },
                  [m](std::uint64_t a, unsigned w, std::uint64_t v) { m->apertureWrite(a, w, v); });
    smn.fallback([m](std::uint64_t a, unsigned w) { return m->smnRead(a, w); },
                 [m](std::uint64_t a, unsigned w, std::uint64_t v) { m->smnWrite(a, w, v); });
    // The frame-buffer window: MM_INDEX with bit 31 set addresses memory, else the aperture itself.
    regs.hook(
        kMmIndex * 4, [m](std::uint64_t, unsigned) -> std::uint64_t { return m->m_mmIndex; },
        [m](std::uint64_t, unsigned, std::uint64_t v) { m->m_mmIndex = std::uint32_t(v); });
    regs.hook(
        kMmIndexHi * 4, [m](std::uint64_t, unsigned) -> std::uint64_t { return m->m_mmIndexHi; },
        [m](std::uint64_t, unsigned, std::uint64_t v) { m->m_mmIndexHi = std::uint32_t(v); });
    regs.hook(
        kMmData * 4,
        [m](std::uint64_t, unsigned) -> std::uint64_t {
            if (m->m_mmIndex & 0x80000000u)
                return m->fbWord(m->fbAddress());
            return m->m_regs.read32(m->m_mmIndex & ~3u);
        },
        [m](std::uint64_t, unsigned, std::uint64_t v) {
            if (m->m_mmIndex & 0x80000000u)
                m->setFbWord(m->fbAddress(), std::uint32_t(v));
            else
                m->m_regs.write32(m->m_mmIndex & ~3u, std::uint32_t(v));
        });
    return model;
}

void Gddr6McModel::initialise()
{
    const unsigned cols = 6, banks = 4;
    const unsigned rows = log2Exact(m_spec.channelSizeMB) + 15 - cols - banks;
    const std::uint32_t addrCfg = (rows - 10) << 8 | (cols - 5) << 16 | (banks - 3) << 20;
    for (unsigned u = 0; u < m_umcs.size(); ++u) {
        m_umcs[u].temperature = 45 + u;
        auto& r = m_umcs[u].regs;
        for (unsigned s = 0; s < 2; ++s) {
            const std::uint32_t at = s * kChannelStride;
            const bool enabled = (m_spec.channelMask >> (u * 2 + s)) & 1;
            r[kEnable + at] = enabled ? 0x80000001u : 0;
            r[kAddrCfg + at] = addrCfg;
            r[kAddrSel + at] = 0x00043210u | 0x0u << 24 | 0x0u << 28;
            r[kColSel + at] = 0x76543210u;
            r[0x14040 + at] = 0x100; // burst length bits
            for (unsigned state = 0; state < 4; ++state) {
                const std::uint32_t p = at + 64 * state;
                r[0x14080 + p] = 1u << 8 | (state == 3 ? 0x50 : 0x20); // bank groups, clock code
                r[0x14081 + p] = 24 - 4 * (3 - state);                  // CAS latency
                for (std::uint32_t t = 0x14082; t <= 0x14098; ++t)
                    r[t + p] = 0x0A0A0000u | (t - 0x14080) << 8 | state;
            }
        }
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned b = 0; b < 2; ++b) {
                for (unsigned l = 0; l < 10; ++l)
                    m_umcs[u].sram[Gddr6PhyLanes::RxSramWord(c, b, l)] = Gddr6PhyLanes::InitialRx(c, b, l);
                for (unsigned l = 0; l < 9; ++l)
                    m_umcs[u].sram[Gddr6PhyLanes::TxSramWord(c, b, l)] = Gddr6PhyLanes::InitialTx(c, b, l);
            }
        for (unsigned c = 0; c < 2; ++c) {
            for (unsigned b = 0; b < 2; ++b)
                for (unsigned k = 0; k < 3; ++k) {
                    const std::uint32_t centre = Gddr6PhyLanes::kGpuVrefCentre * (k < 2 ? 0x01010101u : 0x0101u);
                    r[kGpuVrefReg + 16 * c + 4 * b + k] = centre;
                    m_umcs[u].sram[kGpuVrefSram + 12 * (2 * c + b) + 4 * k] =
                        k < 2 ? centre : Gddr6PhyLanes::kGpuVrefCentre;
                }
            for (unsigned p = 0; p < 18; ++p)
                m_umcs[u].sram[0x940 + 8 * p + 4 * c] = std::uint32_t(Gddr6PhyLanes::kDramVrefCentre) << 24;
            m_umcs[u].sram[0x9E8 + 4 * c] = std::uint32_t(Gddr6PhyLanes::kDramVrefCentre) << 24;
        }
        r[kDpmState] = m_spec.dpmState;
        r[kCommandMode] = 0x1;
        r[0x1507B] = 0;
        r[kApbStatus] = 1;
        for (unsigned mr = 0; mr < 12; ++mr)
            for (unsigned state = 0; state < 4; ++state) {
                const MrHome& home = kMrHome[mr];
                if (!home.perState && state > 0)
                    break;
                std::uint32_t& word = r[home.reg + (home.perState ? 64 * state : 0)];
                word = home.high ? (word & 0xFFFF) | kMrDefaults[mr] << 16 : (word & 0xFFFF0000u) | kMrDefaults[mr];
            }
        m_umcs[u].sram[0xFE00 + 4 * 127] = 0x00210034; // microcode version word
    }
    auto define = [&](std::uint32_t index, std::uint32_t value) {
        if (!m_regs.defined(index * 4ull))
            m_regs.reg(index * 4ull).value(value);
    };
    define(kMemInfo, m_spec.vendor | m_spec.revision << 4);
    define(kTrainingResult, 0xFE000000u);
    define(kFailedChannels, 0);
    define(kDramBase0, m_spec.interleave << 9);
    define(kMemSize, std::uint32_t(m_spec.populatedMB));
    define(kFbBase, 0);
    define(kFbTop, std::uint32_t((m_spec.populatedMB << 20) >> 24) - 1);
    if (!m_smn.defined(kSelectReg * 4ull))
        m_smn.reg(kSelectReg * 4ull).value(0);
}

std::uint64_t Gddr6McModel::alias(std::uint64_t offset) const
{
    const std::uint64_t populated = m_spec.populatedMB << 20;
    return populated ? offset % populated : offset;
}

std::uint64_t Gddr6McModel::fbAddress()
{
    return (std::uint64_t(m_mmIndexHi) << 31) | (m_mmIndex & 0x7FFFFFFFu);
}

std::uint32_t Gddr6McModel::fbWord(std::uint64_t offset)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    const std::uint64_t at = alias(offset) & ~3ull;
    if (auto s = m_stuck.find(at); s != m_stuck.end())
        return s->second;
    auto it = m_fb.find(at);
    return it == m_fb.end() ? 0 : it->second;
}

void Gddr6McModel::setFbWord(std::uint64_t offset, std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    const std::uint64_t at = alias(offset) & ~3ull;
    if (value == 0)
        m_fb.erase(at); // unwritten memory reads 0: keep the store sparse
    else
        m_fb[at] = value;
}

std::size_t Gddr6McModel::fbWordsStored()
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    return m_fb.size();
}

void Gddr6McModel::stuckWord(std::uint64_t offset, std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    m_stuck[alias(offset) & ~3ull] = value;
}

void Gddr6McModel::neverBistDone(unsigned umc)
{
    m_umcs.at(umc).neverBistDone = true;
}

void Gddr6McModel::silentMsg5(unsigned umc)
{
    m_umcs.at(umc).silentMsg5 = true;
}

void Gddr6McModel::absentUmc(unsigned umc)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    if (umc < m_umcs.size())
        m_umcs[umc].absent = true;
}

void Gddr6McModel::failTraining(unsigned umc, bool silent)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    if (umc < m_umcs.size()) {
        m_umcs[umc].failTraining = !silent;
        m_umcs[umc].silentTraining = silent;
    }
}

void Gddr6McModel::setTemperature(unsigned umc, std::uint32_t celsius)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    m_umcs.at(umc).temperature = celsius;
}

void Gddr6McModel::silentTemperature(unsigned umc)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    m_umcs.at(umc).silentTemperature = true;
}

void Gddr6McModel::temperatureInMisc3(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    m_tempInMisc3 = on;
}

void Gddr6McModel::neverSelfRefresh(unsigned umc)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    if (umc < m_umcs.size())
        m_umcs[umc].neverSelfRefresh = true;
}

std::vector<std::uint32_t> Gddr6McModel::mailboxFunctions(unsigned umc)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    return m_umcs.at(umc).functions;
}

void Gddr6McModel::mailbox(Umc& umc, std::uint32_t function)
{
    umc.functions.push_back(function);
    umc.pendingFunction = function;
    umc.responseReads = 0;
    umc.silent = false;
    umc.regs[kRsp0] = 0;
    if (function == 1) {
        // A training: the attempt counter in bits 15:0, failures in bits 31:16.
        trainingRun(umc);
        umc.silent = umc.silentTraining;
    }
}

void Gddr6McModel::neverReady(unsigned umc)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    if (umc < m_umcs.size())
        m_umcs[umc].neverReady = true;
}

std::uint32_t Gddr6McModel::reg(unsigned umc, std::uint32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    auto& r = m_umcs.at(umc).regs;
    auto it = r.find(index);
    return it == r.end() ? 0 : it->second;
}

void Gddr6McModel::setReg(unsigned umc, std::uint32_t index, std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    m_umcs.at(umc).regs[index] = value;
}

std::uint32_t Gddr6McModel::modeRegister(unsigned umc, unsigned mr, unsigned state)
{
    const MrHome& home = kMrHome[mr % 12];
    const std::uint32_t word = reg(umc, home.reg + (home.perState ? 64 * (state & 7) : 0));
    return home.high ? word >> 16 : word & 0xFFFF;
}

std::vector<std::uint32_t> Gddr6McModel::commands(unsigned umc)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    return m_umcs.at(umc).commands;
}

std::uint32_t Gddr6McModel::sram(unsigned umc, std::uint32_t key)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    auto& s = m_umcs.at(umc).sram;
    auto it = s.find(key);
    return it == s.end() ? 0 : it->second;
}

void Gddr6McModel::setSram(unsigned umc, std::uint32_t key, std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    m_umcs.at(umc).sram[key] = value;
}

std::uint32_t Gddr6McModel::phy(unsigned umc, std::uint32_t target, std::uint32_t address)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    auto& p = m_umcs.at(umc).phy;
    auto it = p.find({target, address});
    return it == p.end() ? 0 : it->second;
}

void Gddr6McModel::setPhy(unsigned umc, std::uint32_t target, std::uint32_t address, std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    m_umcs.at(umc).phy[{target, address}] = value & 0xFF;
}

void Gddr6McModel::setDpmState(unsigned state)
{
    std::lock_guard<std::recursive_mutex> lock(m_regs.core().mutex);
    // A memory clock switch retrains every UMC with what its SRAM holds, counted in MISC7 like a training
    // the microcode was asked for (bits 15:0 trainings, bits 31:16 failures).
    for (Umc& umc : m_umcs) {
        const bool change = (umc.regs[kDpmState] & 7) != (state & 7);
        umc.regs[kDpmState] = (umc.regs[kDpmState] & ~7u) | (state & 7);
        if (change && !umc.absent)
            trainingRun(umc);
    }
}

namespace {
// Channel counter registers (UMC 8.7 layout): selects 0x14341.., counts 0x1434A.. (low, high), clock counter
// 0x14348/0x14349; a sub-channel's copy 0x400 on.
constexpr std::uint32_t kSelect0 = 0x14341, kCount0 = 0x1434A, kClockCount = 0x14348;
constexpr std::uint32_t kEdcErrorEvent = 39;
// Error injection (a sub-channel's copy 0x400 on) and the BIST start and completion registers.
constexpr std::uint32_t kBeqErrInj = 0x14338, kBeqErrInj3 = 0x1433A;
constexpr std::uint32_t kBistStart = 0x1500F, kBistDone = 0x15014;
} // namespace

std::uint64_t Gddr6McModel::injected(Umc& umc, unsigned sub)
{
    const Injection& in = umc.injection[sub];
    std::uint64_t errors = in.errors;
    if (in.intervalUs != 0)
        errors += (m_regs.core().clock.now() - in.since) / 1000 / in.intervalUs;
    return errors;
}

std::uint64_t Gddr6McModel::injectedErrors(unsigned umc, unsigned sub)
{
    return injected(m_umcs.at(umc), sub & 1);
}

void Gddr6McModel::inject(Umc& umc, unsigned sub, std::uint32_t value)
{
    Injection& in = umc.injection[sub];
    // What the periodic injection added so far stays; it restarts from now at the rate now written.
    in.errors = injected(umc, sub);
    in.since = m_regs.core().clock.now();
    in.intervalUs = 0;
    if (value & 0x40u) {
        const std::uint32_t rate = umc.regs[kBeqErrInj3 + sub * kChannelStride];
        in.intervalUs = (rate >> 16) != 0 ? rate >> 16 : rate & 0xFFFF;
    }
    if (value & 0x10u)
        in.errors += m_spec.injectedBurst;
}

std::int64_t Gddr6McModel::eyeErrorRate(unsigned u, unsigned sub, std::uint32_t qualifier)
{
    const unsigned channel = u * 2 + sub;
    if (channel >= m_spec.eyes.size())
        return -1;
    const Gddr6Eye& eye = m_spec.eyes[channel];
    Umc& umc = m_umcs[u];
    std::uint32_t vref[2][3];
    for (unsigned b = 0; b < 2; ++b)
        for (unsigned k = 0; k < 3; ++k)
            vref[b][k] = umc.regs[kGpuVrefReg + 16 * sub + 4 * b + k];
    const unsigned read = umc.lanes.beyondRead(sub, eye.rx, eye.gpuVref, vref);
    const unsigned write = umc.lanes.beyondWrite(sub, eye.tx, eye.dramVref);
    const unsigned steps = qualifier == 1 ? read : qualifier == 2 ? write : read + write;
    return std::int64_t(steps) * eye.errorsPerStep;
}

void Gddr6McModel::trainingRun(Umc& umc)
{
    const unsigned u = unsigned(&umc - m_umcs.data());
    const bool failed = umc.failTraining;
    std::uint32_t& misc7 = umc.regs[kMisc7];
    misc7 = (misc7 & 0xFFFF0000u) | ((misc7 + 1) & 0xFFFF);
    if (failed)
        misc7 += 0x10000;
    else
        train(umc);
    // Time stamps 79 to 94 of the run in configuration words: a phase k takes 1000 (k + 1) + 10 u counts.
    std::uint32_t stamp = (misc7 & 0xFFFF) * 0x100000u;
    for (std::uint32_t k = 0; k < 16; ++k) {
        umc.sram[kConfigWords + 4 * (kFirstStamp + k)] = stamp;
        stamp += 1000 * (k + 1) + 10 * u;
    }
    // MISC8: a history bit per run (1 failed) and, for a failed run, the RXPHASE flag; MISC9: the step the
    // microcode stopped at ("Train finish", or RXPHASE P1 with a breakpoint).
    std::uint32_t& misc8 = umc.regs[kMisc8];
    misc8 = ((misc8 << 1) & 0xFFFF) | (failed ? 1u : 0u) | (failed ? 1u << 17 : 0u);
    umc.regs[kMisc9] = failed ? (65u << 24 | 0x12u) : 176u << 24;
    // The training result and the failed-channel bits every UMC's last run leaves.
    const std::uint32_t channels = (m_spec.channelMask >> (2 * u)) & 3;
    m_failedChannels = (m_failedChannels & ~(3u << (2 * u))) | (failed ? channels << (2 * u) : 0);
    m_regs.poke(kTrainingResult * 4ull, m_failedChannels == 0 ? 0xFE000000u : 0);
    m_regs.poke(kFailedChannels * 4ull, m_failedChannels);
}

void Gddr6McModel::train(Umc& umc)
{
    umc.lanes.train([&umc](std::uint32_t key) { return umc.sram[key]; });
    // The GPU Vref codes of lanes 0 to 8 come from the SRAM; the EDC lane's byte is kept.
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned b = 0; b < 2; ++b)
            for (unsigned k = 0; k < 3; ++k) {
                const std::uint32_t word = umc.sram[kGpuVrefSram + 12 * (2 * c + b) + 4 * k];
                std::uint32_t& reg = umc.regs[kGpuVrefReg + 16 * c + 4 * b + k];
                reg = k < 2 ? word : (reg & ~0xFFu) | (word & 0xFF);
            }
}

bool Gddr6McModel::counterRead(Umc& umc, std::uint32_t index, std::uint32_t& value)
{
    if (index < kUmcFirst || index >= kUmcFirst + 2 * kChannelStride)
        return false;
    const unsigned sub = (index - kUmcFirst) / kChannelStride;
    const std::uint32_t local = index - sub * kChannelStride;
    int slot = -1;
    bool high = false;
    if (local == kClockCount || local == kClockCount + 1) {
        slot = 5;
        high = local == kClockCount + 1;
    } else if (local >= kCount0 && local < kCount0 + 10) {
        slot = int((local - kCount0) / 2);
        high = (local - kCount0) % 2 == 1;
    }
    if (slot < 0)
        return false;
    Counter& c = umc.counters[sub][slot];
    const std::uint64_t now = m_regs.core().clock.now();
    std::uint64_t count = c.stored;
    if (slot == 5) {
        count += (now - c.since) / 1000 * m_spec.memoryClockMHz;
    } else if (const std::uint32_t select = umc.regs[kSelect0 + sub * kChannelStride + slot]; select & 0x80000000u) {
        const std::int64_t errors = (select & 0xFF) == kEdcErrorEvent
                                        ? eyeErrorRate(unsigned(&umc - m_umcs.data()), sub, (select >> 8) & 3)
                                        : -1;
        if ((select & 0xFF) == kEdcErrorEvent)
            count += injected(umc, sub) - c.injectedBase;
        if (!high)
            ++c.reads;
        // The bursts the channel carried since the count was stored: the traffic of the elapsed time and
        // one burst for each read of the counter.
        const std::uint64_t bursts = (now - c.since) / 1000 * m_spec.eventsPerMicrosecond + c.reads;
        if (errors >= 0) {
            // EDC errors come with the bursts carried while a lane sits beyond its margin: errors-per-step
            // for each step beyond and each microsecond of traffic at the model's rate, rounded up, so the
            // few bursts between a clear and the next read count errors outside the eye and none inside.
            const std::uint64_t rate = m_spec.eventsPerMicrosecond ? m_spec.eventsPerMicrosecond : 1;
            count += (bursts * std::uint64_t(errors) + rate - 1) / rate;
        } else {
            count += bursts;
        }
    }
    value = high ? std::uint32_t(count >> 32) : std::uint32_t(count);
    return true;
}

bool Gddr6McModel::counterWrite(Umc& umc, std::uint32_t index, std::uint32_t value)
{
    if (index < kUmcFirst || index >= kUmcFirst + 2 * kChannelStride)
        return false;
    const unsigned sub = (index - kUmcFirst) / kChannelStride;
    const std::uint32_t local = index - sub * kChannelStride;
    int slot = -1;
    bool high = false;
    if (local == kClockCount || local == kClockCount + 1) {
        slot = 5;
        high = local == kClockCount + 1;
    } else if (local >= kCount0 && local < kCount0 + 10) {
        slot = int((local - kCount0) / 2);
        high = (local - kCount0) % 2 == 1;
    }
    if (slot < 0)
        return false;
    Counter& c = umc.counters[sub][slot];
    // A write sets that word of the count as it stands now and restarts the counting from it.
    std::uint32_t low = 0, hi = 0;
    counterRead(umc, index - (high ? 1 : 0), low);
    counterRead(umc, index + (high ? 0 : 1), hi);
    std::uint64_t count = std::uint64_t(hi) << 32 | low;
    count = high ? (count & 0xFFFFFFFFull) | std::uint64_t(value) << 32 : (count & ~0xFFFFFFFFull) | value;
    c.stored = count;
    c.since = m_regs.core().clock.now();
    c.reads = 0;
    c.injectedBase = injected(umc, sub);
    return true;
}

std::uint32_t Gddr6McModel::umcRead(unsigned u, std::uint32_t index)
{
    Umc& umc = m_umcs[u];
    if (umc.absent)
        return 0xFFFFFFFFu;
    if (std::uint32_t counted = 0; counterRead(umc, index, counted))
        return counted;
    if (index == kCommandMode && umc.armed) {
        ++umc.polls;
        const bool ready = !umc.neverReady && umc.polls > m_spec.readyAfterPolls;
        return (umc.regs[index] & ~0xF0u) | (ready ? 0x30u : 0);
    }
    if (index == kBistDone && umc.bistRunning && !umc.neverBistDone && ++umc.bistPolls >= m_spec.bistDoneAfterPolls) {
        umc.regs[kBistDone] = 1;
        umc.bistRunning = false;
    }
    if (index == kTempStatus)
        return umc.regs[kTempRequest] == 2 && !umc.silentTemperature ? 2 : 0;
    if (index == kTempValue)
        return umc.temperature;
    if (index == 0x15052 && m_tempInMisc3)
        return (umc.regs[index] & 0xFF00FFFFu) | (umc.temperature & 0xFF) << 16;
    if (index == kRsp0 && umc.pendingFunction != 0 && !umc.silent) {
        // The UMC MP answers with the function number after a couple of reads.
        if (++umc.responseReads > 2)
            umc.regs[kRsp0] = umc.pendingFunction;
    }
    if (std::uint32_t phase = 0; umc.lanes.umcRead(index, phase))
        return phase;
    if (index == kSramData) {
        const std::uint32_t control = umc.regs[kSramControl];
        return (control & 2) ? umc.sram[umc.regs[kSramIndex]] : 0;
    }
    auto it = umc.regs.find(index);
    return it == umc.regs.end() ? 0 : it->second;
}

void Gddr6McModel::umcWrite(unsigned u, std::uint32_t index, std::uint32_t value)
{
    Umc& umc = m_umcs[u];
    if (umc.absent)
        return;
    if (counterWrite(umc, index, value))
        return;
    umc.lanes.umcWrite(index, value);
    if (index == kBeqErrInj || index == kBeqErrInj + kChannelStride) {
        umc.regs[index] = value;
        inject(umc, (index - kBeqErrInj) / kChannelStride, value);
        return;
    }
    if (index == kBistStart && (value & 2) && m_spec.bistDoneAfterPolls != 0) {
        umc.regs[index] = value;
        umc.regs[kBistDone] = 0;
        umc.bistRunning = true;
        umc.bistPolls = 0;
        return;
    }
    switch (index) {
    case kCommandMode:
        umc.armed = (value & 0x80003u) == 0x80003u;
        umc.polls = 0;
        umc.regs[index] = value;
        return;
    case kCommand:
        command(umc, value);
        return;
    case kSramData:
        if (umc.regs[kSramControl] & 4)
            umc.sram[umc.regs[kSramIndex]] = value;
        return;
    case kApbCommand:
        apbCommand(umc, value);
        return;
    case kMsg0:
        umc.regs[index] = value;
        mailbox(umc, value);
        return;
    case kMsg5:
        umc.regs[index] = value;
        if (!umc.silentMsg5)
            umc.regs[kMsg5Echo] = value;
        return;
    case kSelfRefresh:
        if ((value & 0x7F) == 0x13 && !umc.neverSelfRefresh)
            value |= 0x6000;
        else if ((value & 0x7F) == 0)
            value &= ~0x6000u;
        umc.regs[index] = value;
        return;
    case kEnable:
    case kEnable + kChannelStride:
        return; // fixed by the board
    default:
        umc.regs[index] = value;
    }
}

void Gddr6McModel::command(Umc& umc, std::uint32_t word)
{
    umc.commands.push_back(word);
    if (!umc.armed || !(word & (1u << 20)))
        return;
    const unsigned mr = (word >> 16) & 0xF;
    if (mr > 11)
        return;
    umc.lanes.modeRegisterSet(word);
    const MrHome& home = kMrHome[mr];
    const unsigned state = umc.regs[kDpmState] & 7;
    std::uint32_t& reg = umc.regs[home.reg + (home.perState ? 64 * state : 0)];
    const std::uint32_t data = word & 0xFFFF;
    reg = home.high ? (reg & 0xFFFF) | data << 16 : (reg & 0xFFFF0000u) | data;
}

void Gddr6McModel::apbCommand(Umc& umc, std::uint32_t value)
{
    const std::uint32_t target = (umc.regs[kApbSelect] >> 16) & 0x1F;
    const std::uint32_t address = value & 0xFFFF;
    std::uint32_t data = 0;
    if (value & 0x80000000u) {
        data = (value >> 16) & 0xFF;
        umc.phy[{target, address}] = data;
        umc.lanes.phyWrite(target, address, data);
        // Target 16 writes the four byte blocks of the D-PHY at once.
        if (target == kDphyBroadcastTarget)
            for (std::uint32_t block : kDphyByteBlocks) {
                umc.phy[{block, address}] = data;
                umc.lanes.phyWrite(block, address, data);
            }
    } else if (!umc.lanes.phyRead(target, address, data)) {
        auto it = umc.phy.find({target, address});
        data = it == umc.phy.end() ? 0 : it->second;
    }
    umc.regs[kApbCommand] = value;
    umc.regs[kApbStatus] = 1 | data << 16;
}

std::uint64_t Gddr6McModel::apertureRead(std::uint64_t address, unsigned width)
{
    const std::uint64_t index = address / 4;
    if (index >= kUmcFirst && index <= kUmcLast) {
        const std::uint64_t word = umcRead(0, std::uint32_t(index));
        return word >> (8 * (address % 4));
    }
    (void)width;
    return m_regs.options().unbackedValue;
}

void Gddr6McModel::apertureWrite(std::uint64_t address, unsigned width, std::uint64_t value)
{
    const std::uint64_t index = address / 4;
    if (index < kUmcFirst || index > kUmcLast || width != 4) {
        plainStore(m_regs, address, width, value); // plain storage outside the memory controller
        return;
    }
    // The broadcast select register steers aperture writes: bit 31 with a UMC mask, else UMC 0.
    const std::uint32_t select = std::uint32_t(m_smn.peek(kSelectReg * 4ull));
    std::uint32_t mask = (select & 0x80000000u) ? select & 0xFFFF : 1;
    for (unsigned u = 0; u < m_umcs.size(); ++u)
        if (mask >> u & 1)
            umcWrite(u, std::uint32_t(index), std::uint32_t(value));
}

std::uint64_t Gddr6McModel::smnRead(std::uint64_t address, unsigned)
{
    const std::uint64_t index = address / 4;
    if (index >= kUmcFirst) {
        const std::uint64_t u = (index - kUmcFirst) / kUmcStride;
        const std::uint64_t local = kUmcFirst + (index - kUmcFirst) % kUmcStride;
        if (u < m_umcs.size() && local <= kUmcLast)
            return umcRead(unsigned(u), std::uint32_t(local)) >> (8 * (address % 4));
    }
    return m_smn.options().unbackedValue;
}

void Gddr6McModel::smnWrite(std::uint64_t address, unsigned width, std::uint64_t value)
{
    const std::uint64_t index = address / 4;
    if (index >= kUmcFirst && width == 4) {
        const std::uint64_t u = (index - kUmcFirst) / kUmcStride;
        const std::uint64_t local = kUmcFirst + (index - kUmcFirst) % kUmcStride;
        if (u < m_umcs.size() && local <= kUmcLast) {
            umcWrite(unsigned(u), std::uint32_t(local), std::uint32_t(value));
            return;
        }
    }
    plainStore(m_smn, address, width, value);
}

} // namespace hvx::platform::sim
