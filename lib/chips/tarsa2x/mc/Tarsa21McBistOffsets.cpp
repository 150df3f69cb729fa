// The Tarsa21 memory controller's BIST training-value offsets (Rx and Tx phases, GPU and DRAM Vref in the
// SRAM, shifted between forced memory DPM states 0 and 3) and the TXCLK delay of the A-PHY lanes.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <string>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/mc/McPowerSeam.h"
#include "chips/tarsa2x/mc/McTuningText.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"

using hvx::mc::Hex;

namespace {

void logLine(const std::string& text)
{
    hvx::mc::ParamSettingLog::Line(text);
}

enum class Bist { Rx, Tx, GpuVref, DramVref };

std::vector<std::uint32_t> words(Bist kind)
{
    std::vector<std::uint32_t> list;
    auto range = [&](std::uint32_t first, std::uint32_t last, std::uint32_t skipA, std::uint32_t skipB) {
        for (std::uint32_t a = first; a <= last; a += 4)
            if (a != skipA && a != skipB)
                list.push_back(a);
    };
    switch (kind) {
    case Bist::Rx: range(0x9F0, 0xA84, 0xA38, 0xA3C); break;
    case Bist::Tx: range(0xA90, 0xB24, 0xAD8, 0xADC); break;
    case Bist::GpuVref: range(0xCB0, 0xCDC, 0, 0); break;
    case Bist::DramVref:
        list = {0x9E8, 0x9EC};
        range(0x940, 0x9CC, 0, 0);
        break;
    }
    return list;
}

bool lowByteWord(std::uint32_t address)
{
    return address == 0xCB8 || address == 0xCC4 || address == 0xCD0 || address == 0xCDC;
}

std::uint32_t addByte(std::uint32_t byte, std::int32_t delta)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(byte) + delta) & 0xFF;
}

// The new word by the operation's rule; false when the word stays unwritten.
bool rule(Bist kind, std::uint32_t address, std::uint32_t old, std::int32_t delta, std::uint32_t& word)
{
    switch (kind) {
    case Bist::Rx:
    case Bist::Tx: word = (old & ~0xFFu) | addByte(old & 0xFF, delta); return true;
    case Bist::GpuVref:
        if (lowByteWord(address)) {
            if ((old & 0xFF) == 0)
                return false;
            word = (old & ~0xFFu) | addByte(old & 0xFF, delta);
            return true;
        }
        word = 0;
        for (unsigned k = 0; k < 4; ++k) {
            const std::uint32_t byte = (old >> (8 * k)) & 0xFF;
            word |= (byte == 0 ? 0 : addByte(byte, delta)) << (8 * k);
        }
        return true;
    case Bist::DramVref:
        if ((old >> 24) == 0)
            return false;
        word = (old & 0x00FFFFFFu) | addByte(old >> 24, delta) << 24;
        return true;
    }
    return false;
}

// The bytes a Vref offset moves, each checked against the code's range (0 marks a byte it skips).
bool vrefInRange(Bist kind, std::uint32_t address, std::uint32_t old, std::int32_t delta)
{
    auto ok = [&](std::uint32_t byte, std::int32_t max) {
        const std::int32_t v = static_cast<std::int32_t>(byte) + delta;
        return byte == 0 || (v >= 1 && v <= max);
    };
    if (kind == Bist::DramVref)
        return ok(old >> 24, 95);
    if (lowByteWord(address))
        return ok(old & 0xFF, 127);
    for (unsigned k = 0; k < 4; ++k)
        if (!ok((old >> (8 * k)) & 0xFF, 127))
            return false;
    return true;
}

} // namespace

namespace {
bool bistOffset(CTarsa21McControl& mc, CGraphicsDevice* device, Bist kind, std::int32_t value, std::int32_t& tracked)
{
    static constexpr const char* kNames[] = {"SetRxBISTOffset", "SetTxBISTOffset", "SetGPUVrefBISTOffset",
                                             "SetDRAMVrefBISTOffset"};
    const char* name = kNames[static_cast<int>(kind)];
    auto& error = CToolLog::Instance().Error;
    mc.EnsureSetUp();
    const std::int32_t delta = static_cast<std::int32_t>(static_cast<std::int64_t>(value) - tracked);
    const bool vref = kind == Bist::GpuVref || kind == Bist::DramVref;
    const std::vector<std::uint32_t> list = words(kind);
    // A Vref offset is added to what the SRAM holds: one taking a code out of its range is refused whole.
    if (vref && delta != 0)
        for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
            if (!mc.IsTuningUmc(u))
                continue;
            for (std::uint32_t address : list)
                if (!vrefInRange(kind, address, mc.SramRead(address, u), delta)) {
                    error << "CTarsa21McControl::" << name << " - an offset of " << value
                          << " takes a Vref code of UMC" << u << " out of its range" << std::endl;
                    return false;
                }
        }
    hvx::mc::McPowerQueries* power = hvx::mc::PowerQueriesOf(device);
    if (power == nullptr) {
        error << "CTarsa21McControl::" << name << " - no power-management control to force the memory DPM state"
              << std::endl;
        return false;
    }
    if (power->ForceDPMState(1, 0) != 0) {
        error << "CTarsa21McControl::" << name << " - forcing memory DPM state 0 failed" << std::endl;
        return false;
    }
    logLine("Force DPM 0");
    for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
        if (!mc.IsTuningUmc(u))
            continue;
        if (vref) {
            std::uint32_t config36 = 0;
            mc.UMCCONFIG_read_UMC(36, &config36, u);
            if (!(config36 & 1)) {
                std::uint32_t config11 = 0;
                mc.UMCCONFIG_read_UMC(11, &config11, u);
                config11 |= 0x1000;
                mc.UMCCONFIG_write_UMC(11, config11, u);
                logLine("UMCCONFIG_11 (UMC" + std::to_string(u) + ") : 0x" + Hex(config11));
            }
        }
        for (std::uint32_t address : list) {
            const std::uint32_t old = mc.SramRead(address, u);
            std::string line = std::string(name) + " (UMC" + std::to_string(u) + ") (Addr:0x" + Hex(address) + ") 0x" +
                               Hex(old);
            std::uint32_t word = old;
            if (rule(kind, address, old, delta, word))
                mc.SramWrite(address, word, u);
            logLine(line + " - 0x" + Hex(word));
        }
    }
    power->ForceDPMState(1, 3);
    logLine("Force DPM 3");
    tracked = value;
    return true;
}
} // namespace

bool CTarsa21McControl::SetRxBISTOffset(std::int32_t value)
{
    return bistOffset(*this, m_pGraphicsDevice, Bist::Rx, value, m_rxOffset);
}

bool CTarsa21McControl::SetTxBISTOffset(std::int32_t value)
{
    return bistOffset(*this, m_pGraphicsDevice, Bist::Tx, value, m_txOffset);
}

bool CTarsa21McControl::SetGPUVrefBISTOffset(std::int32_t value)
{
    return bistOffset(*this, m_pGraphicsDevice, Bist::GpuVref, value, m_tuning.gpuVrefBistOffset);
}

bool CTarsa21McControl::SetDRAMVrefBISTOffset(std::int32_t value)
{
    return bistOffset(*this, m_pGraphicsDevice, Bist::DramVref, value, m_tuning.dramVrefBistOffset);
}

// ---- TXCLK delay.

namespace {
std::uint32_t laneBase(std::uint32_t lane)
{
    return lane <= 12 ? 0x009 + 0x40 * lane : lane == 13 ? 0x409 : 0x449;
}
std::uint32_t laneCsr(std::uint32_t lane, std::uint32_t channel)
{
    return laneBase(lane) + (channel == 0 ? 0x800 : 0x1000);
}
// The lanes a kind names (kind 15: lanes 11 and 12).
std::vector<std::uint32_t> lanesOf(std::uint32_t kind)
{
    return kind == 15 ? std::vector<std::uint32_t>{11, 12} : std::vector<std::uint32_t>{kind};
}
void refuseKind(const char* operation, const std::string& why)
{
    CToolLog::Instance().Error << "CTarsa21McControl::" << operation << " - " << why << std::endl;
}
} // namespace

bool CTarsa21McControl::SaveTXCLKDelayPerLane(std::uint32_t kind)
{
    EnsureSetUp();
    if (kind > 17) {
        refuseKind("SaveTXCLKDelayPerLane", "kind " + std::to_string(kind) + " is above 17");
        return false;
    }
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        if (kind >= 16) {
            UMCCONFIG_read_UMC(41, &m_tuning.config41[u], u);
            continue;
        }
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t lane : lanesOf(kind))
                m_tuning.txClkDelay[lane][u][c] =
                    static_cast<std::uint8_t>(ApbPhyCsrRead(laneCsr(lane, c), u, kAphy) & 0xF);
    }
    if (kind >= 16)
        m_tuning.config41Saved = true;
    else
        for (std::uint32_t lane : lanesOf(kind))
            m_tuning.txClkSaved[lane] = true;
    return true;
}

bool CTarsa21McControl::SetTXCLKDelayPerLane(std::uint32_t kind, std::int32_t value)
{
    EnsureSetUp();
    const bool restore = value == -1;
    if (kind > 17) {
        refuseKind("SetTXCLKDelayPerLane", "kind " + std::to_string(kind) + " is above 17");
        return false;
    }
    if (restore) {
        bool saved = kind >= 16 ? m_tuning.config41Saved : true;
        if (kind < 16)
            for (std::uint32_t lane : lanesOf(kind))
                saved = saved && m_tuning.txClkSaved[lane];
        if (!saved) {
            refuseKind("SetTXCLKDelayPerLane", "kind " + std::to_string(kind) + " was never saved");
            return false;
        }
    }
    const std::string prefix = restore ? "(Restore)" : "";
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        if (kind >= 16) {
            std::uint32_t word = 0;
            if (restore) {
                word = m_tuning.config41[u];
            } else {
                std::uint32_t cleared = 0;
                UMCCONFIG_read_UMC(41, &cleared, u);
                cleared &= kind == 16 ? 0xFF00FF00u : 0x00FF00FFu;
                UMCCONFIG_write_UMC(41, cleared, u);
                logLine("UMC" + std::to_string(u) + " UMCCONFIG_41 : 0x" + Hex(cleared));
                RetrainAllUmcs();
                const std::uint32_t v = static_cast<std::uint32_t>(value) & 0xFF;
                word = kind == 16 ? (v << 24 | v << 8) : (v | v << 16);
            }
            logLine(prefix + "UMC" + std::to_string(u) + " UMCCONFIG_41 : 0x" + Hex(word));
            UMCCONFIG_write_UMC(41, word, u);
            continue;
        }
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t lane : lanesOf(kind)) {
                const std::uint32_t address = laneCsr(lane, c);
                std::uint32_t r = ApbPhyCsrRead(address, u, kAphy) & ~0xFu;
                r |= restore ? m_tuning.txClkDelay[lane][u][c] : static_cast<std::uint32_t>(value) & 0xF;
                ApbPhyCsrWrite(address, r, u, kAphy);
                logLine(prefix + "SetTXCLKDelayPerLane - UMC" + std::to_string(u) + " CH" + std::to_string(c) +
                        " Lane" + std::to_string(lane) + " 0x" + Hex(address) + "(APHY) : 0x" + Hex(r));
            }
    }
    return true;
}
