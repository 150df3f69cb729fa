// The Tarsa21 memory controller's Rx/Tx phase tuning: captures of the trained phases, offsets stepped
// through the UMC step registers or the D-PHY lane registers, restores, SRAM offsets with a retrain, the
// CDR wrappers and the PPT store and restore.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "access/McPhyWindows.h"
#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21RegControl.h"
#include "chips/tarsa2x/mc/McTuningText.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "controls/RegControl.h"
#include "device/Device.h"

using hvx::mc::Hex;
using State = Tarsa21McTuningState;

namespace {

constexpr std::uint32_t kTxStep = 0x15160, kRxStep = 0x15168, kTxPhase = 0x15180, kRxPhase = 0x15188;
constexpr std::uint32_t kDpmStateReg = 0x14323, kPptSaved = 0x15240, kPptControl = 0x15300, kPptConfig1 = 0x15301,
                        kPptConfig2 = 0x15302, kPptStatus = 0x15304;
constexpr std::uint32_t kSpazCtrl = 0x1404B, kCdrControl = 0x50E, kBroadcastSmn = 0x906C7A4;
constexpr std::uint32_t kMaxSteps = 63;
constexpr std::uint32_t kBroadcast = 255;

void logLine(const std::string& text)
{
    hvx::mc::ParamSettingLog::Line(text);
}

std::string where(std::uint32_t u, std::uint32_t c, std::uint32_t b)
{
    return " - UMC" + std::to_string(u) + " CH" + std::to_string(c) + " Byte" + std::to_string(b);
}

std::string hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The byte address a UMC register is logged with.
std::uint32_t umcAddress(std::uint32_t reg, std::uint32_t u)
{
    return 4 * reg + 0x100000 * u;
}

std::uint32_t replaceByte(std::uint32_t word, std::uint32_t pos, std::uint32_t value)
{
    return (word & ~(0xFFu << (8 * pos))) | (value & 0xFF) << (8 * pos);
}

// The SRAM word of a lane's phase (Rx lanes 0..9, Tx lanes 0..8).
std::uint32_t rxSram(std::uint32_t c, std::uint32_t b, std::uint32_t l)
{
    static constexpr std::uint32_t kBase[2][2] = {{0x9F0, 0xA10}, {0xA40, 0xA60}};
    static constexpr std::uint32_t kLane8[2][2] = {{0xA30, 0xA34}, {0xA80, 0xA84}};
    return l < 8 ? kBase[c][b] + 4 * l : kLane8[c][b] + (l == 9 ? 8 : 0);
}
std::uint32_t txSram(std::uint32_t c, std::uint32_t b, std::uint32_t l)
{
    static constexpr std::uint32_t kBase[2][2] = {{0xA90, 0xAB0}, {0xAE0, 0xB00}};
    static constexpr std::uint32_t kLane8[2][2] = {{0xAD0, 0xAD4}, {0xB20, 0xB24}};
    return l < 8 ? kBase[c][b] + 4 * l : kLane8[c][b];
}

bool refuseSteps(const char* operation, std::int64_t delta)
{
    if (std::llabs(delta) <= kMaxSteps)
        return false;
    CToolLog::Instance().Error << "CTarsa21McControl::" << operation << " - a change of " << delta
                               << " steps is more than 63 steps" << std::endl;
    return true;
}

// The D-PHY lane access of one UMC with a byte block selected; gives the access its targets back.
class DphyBlock {
public:
    explicit DphyBlock(CRegAccessSeq* seq) : m_apb(dynamic_cast<CAPBPHYAccess*>(seq))
    {
        if (m_apb != nullptr) {
            m_read = m_apb->GetReadSelectCode();
            m_write = m_apb->GetWriteSelectCode();
        }
    }
    ~DphyBlock()
    {
        if (m_apb != nullptr)
            m_apb->SetPhySelectCodes(m_read, m_write);
    }
    DphyBlock(const DphyBlock&) = delete;
    DphyBlock& operator=(const DphyBlock&) = delete;
    explicit operator bool() const { return m_apb != nullptr; }
    void select(std::uint32_t block) { m_apb->SelectPhy(block); }
    std::uint32_t read(std::uint32_t address)
    {
        std::uint32_t value = 0;
        m_apb->ReadRegister32(address, &value, false);
        return value & 0xFF;
    }
    void write(std::uint32_t address, std::uint32_t value) { m_apb->WriteRegister32(address, value, false); }

private:
    CAPBPHYAccess* m_apb;
    std::uint32_t m_read = 0, m_write = 0;
};

void noDphy(const char* operation, std::uint32_t u)
{
    CToolLog::Instance().Error << "CTarsa21McControl::" << operation << " - no D-PHY access for UMC" << u
                               << std::endl;
}

} // namespace

// ---- Captures.

void CTarsa21McControl::ReadRxPhase(std::int32_t* value)
{
    EnsureSetUp();
    if (m_nSavedSettingsFlags & State::kRxPhases)
        return;
    if (value != nullptr)
        *value = 0;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t b = 0; b < 2; ++b) {
                const std::uint32_t r = kRxPhase + 16 * c + 4 * b;
                std::string line = "RxPhase" + where(u, c, b);
                std::uint32_t w[3];
                for (std::uint32_t k = 0; k < 3; ++k) {
                    w[k] = UMCReg_Read_UMC(r + k, u);
                    line += "  Addr:0x" + Hex(r + k + 0x40000 * u) + " Val:0x" + Hex(w[k]);
                }
                for (std::uint32_t l = 0; l < 10; ++l)
                    m_tuning.rxPhase[u][c][b][l] = static_cast<std::int32_t>(
                        GrayToBinary((w[l < 8 ? l / 4 : 2] >> (8 * (l < 8 ? l % 4 : l - 8))) & 0xFF));
                logLine(line);
            }
    }
    m_nSavedSettingsFlags |= State::kRxPhases;
}

void CTarsa21McControl::ReadTxPhase(std::int32_t* value)
{
    EnsureSetUp();
    if (m_nSavedSettingsFlags & State::kTxPhases)
        return;
    if (value != nullptr)
        *value = 0;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t b = 0; b < 2; ++b) {
                const std::uint32_t r = kTxPhase + 16 * c + 4 * b;
                std::string line = "TxPhase" + where(u, c, b);
                std::uint32_t w[3];
                for (std::uint32_t k = 0; k < 3; ++k) {
                    w[k] = UMCReg_Read_UMC(r + k, u);
                    line += "  Addr:0x" + Hex(umcAddress(r + k, u)) + " Val:0x" + Hex(w[k]);
                }
                for (std::uint32_t l = 0; l < 9; ++l)
                    m_tuning.txPhase[u][c][b][l] =
                        static_cast<std::int32_t>(GrayToBinary((w[l / 4] >> (8 * (l % 4))) & 0xFF));
                logLine(line);
            }
    }
    m_nSavedSettingsFlags |= State::kTxPhases;
}

void CTarsa21McControl::ReadRxPhaseSram(std::int32_t* value)
{
    EnsureSetUp();
    if (m_nSavedSettingsFlags & State::kRxPhases)
        return;
    if (value != nullptr)
        *value = 0;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
        if (IsTuningUmc(u))
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t b = 0; b < 2; ++b)
                    for (std::uint32_t l = 0; l < 10; ++l)
                        m_tuning.rxPhase[u][c][b][l] = static_cast<std::int32_t>(SramRead(rxSram(c, b, l), u) & 0xFF);
    m_nSavedSettingsFlags |= State::kRxPhases;
}

void CTarsa21McControl::ReadTxPhaseSram(std::int32_t* value)
{
    EnsureSetUp();
    if (m_nSavedSettingsFlags & State::kTxPhases)
        return;
    if (value != nullptr)
        *value = 0;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
        if (IsTuningUmc(u))
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t b = 0; b < 2; ++b)
                    for (std::uint32_t l = 0; l < 9; ++l)
                        m_tuning.txPhase[u][c][b][l] = static_cast<std::int32_t>(SramRead(txSram(c, b, l), u) & 0xFF);
    m_nSavedSettingsFlags |= State::kTxPhases;
}

bool CTarsa21McControl::IsUmcBroadcastMode()
{
    if (!m_bSecureAsic || m_pGraphicsDevice == nullptr)
        return false;
    try {
        return m_pGraphicsDevice->ReadSMNReg32(kBroadcastSmn) == 0x800000FFu;
    } catch (const std::logic_error&) {
        return false;
    }
}

// ---- Offsets.

namespace {
// What the Rx and Tx setters differ in.
struct Side {
    bool rx;
    const char* name;       // "SetRxOffset" or "SetTxOffset"
    const char* countWord;  // " steps)" or " times)" in the UMC-mode line
    std::uint32_t stepBase; // first step register
    std::uint32_t laneReg;  // D-PHY step register offset in a lane
};
constexpr Side kRx{true, "SetRxOffset", " steps)", kRxStep, 2};
constexpr Side kTx{false, "SetTxOffset", " times)", kTxStep, 3};
} // namespace

namespace {
bool setOffset(CTarsa21McControl& mc, const Side& side, std::int32_t value, std::int32_t mode, std::int32_t& tracked,
               CRegAccessSeq* (*dphyOf)(CTarsa21McControl&, std::uint32_t))
{
    const std::int64_t delta = static_cast<std::int64_t>(value) - tracked;
    if (delta == 0)
        return true;
    if (refuseSteps(side.name, delta))
        return false;
    const std::uint32_t p = delta > 0 ? 0x40 : 0x80;
    const std::uint32_t P = p * 0x01010101u;
    const std::uint32_t n = static_cast<std::uint32_t>(std::llabs(delta)) & 0x3F;
    tracked = value;
    const bool edc = mc.m_aToolOptions[0];
    if (mode == 1) {
        const std::uint32_t lanes = side.rx && edc ? 10 : 9;
        std::uint32_t last = std::min(mc.m_nUmcCount, CTarsa21McControl::kMaxUmcs);
        if (mc.IsUmcBroadcastMode()) {
            logLine(std::string(side.name) + " : Broadcast to all UMCs");
            last = 1;
        }
        for (std::uint32_t u = 0; u < last; ++u) {
            if (!mc.IsUmcActive(u))
                continue;
            DphyBlock phy(dphyOf(mc, u));
            if (!phy) {
                noDphy(side.name, u);
                continue;
            }
            for (std::uint32_t block = 3; block <= 6; ++block) {
                phy.select(block);
                std::string line = std::string(side.name) + " (" + std::to_string(n) + " steps)" +
                                   where(u, (block - 3) / 2, (block - 3) % 2);
                for (std::uint32_t rep = 0; rep < n; ++rep)
                    for (std::uint32_t l = 0; l < lanes; ++l) {
                        const std::uint32_t address = 0x40 * l + side.laneReg;
                        phy.write(address, p);
                        if (rep == 0)
                            line += "    0x" + Hex(address) + "(DPHY) : 0x" + Hex(p);
                    }
                logLine(line);
            }
        }
        return true;
    }
    for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
        if (!mc.IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            if (!mc.IsChannelSelected(u, c))
                continue;
            for (std::uint32_t b = 0; b < 2; ++b) {
                const std::uint32_t R = side.stepBase + 2 + 16 * c + 4 * b;
                std::uint32_t w = 0;
                for (std::uint32_t rep = 0; rep < n; ++rep) {
                    mc.UMCReg_Write_UMC(R - 2, P, u);
                    mc.UMCReg_Write_UMC(R - 1, P, u);
                    w = replaceByte(CTarsa21McControl::GrayToBinaryBytes(mc.UMCReg_Read_UMC(R + 0x20, u)), 0, p);
                    if (side.rx && edc)
                        w = replaceByte(w, 1, p);
                    mc.UMCReg_Write_UMC(R, w, u);
                }
                logLine(std::string(side.name) + " (" + std::to_string(n) + side.countWord + where(u, c, b) +
                        "  Addr:0x" + Hex(umcAddress(R - 2, u)) + " Val:0x" + Hex(P) + "  Addr:0x" +
                        Hex(umcAddress(R - 1, u)) + " Val:0x" + Hex(P) + "  Addr:0x" + Hex(umcAddress(R, u)) +
                        " Val:0x" + Hex(w));
            }
        }
    }
    return true;
}

CRegAccessSeq* dphyAccessOf(CTarsa21McControl& mc, std::uint32_t u);
} // namespace

bool CTarsa21McControl::SetRxOffset(std::int32_t mode, std::int32_t value)
{
    EnsureSetUp();
    if (mode == -1)
        return RestoreRxPhase();
    return setOffset(*this, kRx, value, mode, m_rxOffset, dphyAccessOf);
}

bool CTarsa21McControl::SetTxOffset(std::int32_t mode, std::int32_t value)
{
    EnsureSetUp();
    if (mode == -1)
        return RestoreTxPhase();
    return setOffset(*this, kTx, value, mode, m_txOffset, dphyAccessOf);
}

namespace {
// The D-PHY access object of a UMC, reached through a friend-free public path: the register control's
// kind-9 sequence of the instance.
CRegAccessSeq* dphyAccessOf(CTarsa21McControl& mc, std::uint32_t u)
{
    CRegAccessSeq* seq = nullptr;
    if (mc.m_pRegControl == nullptr ||
        !mc.m_pRegControl->GetRegAccessSeq(CTarsa21RegControl::ACCESS_APBPHY_FAST, seq, static_cast<std::uint8_t>(u)))
        return nullptr;
    return seq;
}
} // namespace

bool CTarsa21McControl::SetRxOffsetEDC(std::int32_t value)
{
    EnsureSetUp();
    const std::int64_t delta = static_cast<std::int64_t>(value) - m_rxOffset;
    if (delta == 0)
        return true;
    if (refuseSteps("SetRxOffsetEDC", delta))
        return false;
    const std::uint32_t p = delta > 0 ? 0x40 : 0x80;
    const std::uint32_t n = static_cast<std::uint32_t>(std::llabs(delta)) & 0x3F;
    m_rxOffset = value;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            if (!IsChannelSelected(u, c))
                continue;
            for (std::uint32_t b = 0; b < 2; ++b) {
                const std::uint32_t R = kRxStep + 2 + 16 * c + 4 * b;
                std::uint32_t w = 0;
                for (std::uint32_t rep = 0; rep < n; ++rep) {
                    w = replaceByte(GrayToBinaryBytes(UMCReg_Read_UMC(R + 0x20, u)), 1, p);
                    UMCReg_Write_UMC(R, w, u);
                }
                logLine("SetRxOffset (" + std::to_string(n) + " times)" + where(u, c, b) + "  Addr:0x" +
                        Hex(umcAddress(R, u)) + " Val:0x" + Hex(w));
            }
        }
    }
    return true;
}

// ---- Restores.

namespace {
bool restorePhases(CTarsa21McControl& mc, bool rx)
{
    const char* name = rx ? "RestoreRxPhase" : "RestoreTxPhase";
    if (!(mc.m_nSavedSettingsFlags & (rx ? State::kRxPhases : State::kTxPhases))) {
        CToolLog::Instance().Error << "CTarsa21McControl::" << name << " - the phases were never captured"
                                   << std::endl;
        return false;
    }
    // Rx restores the EDC lane too: the D-PHY mode moves it.
    const std::uint32_t lanes = rx ? 10 : 9;
    for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
        if (!mc.IsTuningUmc(u))
            continue;
        DphyBlock phy(dphyAccessOf(mc, u));
        if (!phy) {
            noDphy(name, u);
            continue;
        }
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t b = 0; b < 2; ++b) {
                phy.select(3 + 2 * c + b);
                for (std::uint32_t l = 0; l < lanes; ++l) {
                    const std::uint32_t cur = CTarsa21McControl::GrayToBinary(phy.read(0x40 * l + (rx ? 0x22 : 0x23)));
                    const std::int32_t saved = rx ? mc.m_tuning.rxPhase[u][c][b][l] : mc.m_tuning.txPhase[u][c][b][l];
                    const std::int32_t d = static_cast<std::int32_t>(cur) - saved;
                    const std::uint32_t steps = static_cast<std::uint32_t>(std::abs(d)) & 0x3F;
                    for (std::uint32_t s = 0; s < steps; ++s)
                        phy.write(0x40 * l + (rx ? 2 : 3), d > 0 ? 0x80 : 0x40);
                }
            }
    }
    (rx ? mc.m_rxOffset : mc.m_txOffset) = 0;
    return true;
}
} // namespace

bool CTarsa21McControl::RestoreRxPhase()
{
    EnsureSetUp();
    return restorePhases(*this, true);
}

bool CTarsa21McControl::RestoreTxPhase()
{
    EnsureSetUp();
    return restorePhases(*this, false);
}

// ---- Per-lane setters.

namespace {
bool setPerLane(CTarsa21McControl& mc, bool rx, std::int32_t mask, std::int32_t* value)
{
    const char* name = rx ? "SetRxOffsetPerLane" : "SetTxOffsetPerLane";
    std::uint32_t& saved = rx ? mc.m_tuning.rxLaneMask : mc.m_tuning.txLaneMask;
    std::int32_t& tracked = rx ? mc.m_rxOffset : mc.m_txOffset;
    const bool restore = mask == -1;
    std::uint32_t lanesMask = static_cast<std::uint32_t>(mask);
    std::int32_t target = value != nullptr ? *value : 0;
    if (restore) {
        lanesMask = saved;
        if (value != nullptr)
            *value = 0;
        target = 0;
    } else {
        saved = lanesMask;
    }
    if (rx && target == tracked)
        return true;
    const std::int64_t delta = static_cast<std::int64_t>(target) - tracked;
    if (refuseSteps(name, delta))
        return false;
    tracked = target;
    const std::uint32_t n = static_cast<std::uint32_t>(std::llabs(delta)) & 0x3F;
    const std::uint32_t p = rx ? (delta > 0 ? 0x40 : 0x80) : (delta < 0 ? 0x80 : 0x40);
    const std::uint32_t laneCount = rx ? 20 : 18, perByte = rx ? 10 : 9;
    for (std::uint32_t i = 0; i < laneCount; ++i) {
        if (!((lanesMask >> i) & 1))
            continue;
        const std::uint32_t b = i / perByte, l = i % perByte;
        const std::uint32_t S = (rx ? kRxStep : kTxStep) + 4 * b + (l < 8 ? l / 4 : 2);
        const std::uint32_t pos = l < 8 ? l % 4 : l - 8;
        for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
            if (!mc.IsTuningUmc(u))
                continue;
            for (std::uint32_t c = 0; c < 2; ++c) {
                if (!mc.IsChannelSelected(u, c))
                    continue;
                const std::uint32_t step = S + 16 * c;
                const std::uint32_t w =
                    replaceByte(CTarsa21McControl::GrayToBinaryBytes(mc.UMCReg_Read_UMC(step + 0x20, u)), pos, p);
                for (std::uint32_t rep = 0; rep < n; ++rep)
                    mc.UMCReg_Write_UMC(step, w, u);
                logLine(std::string(name) + " (" + std::to_string(n) + " times) - UMC" + std::to_string(u) + " CH" +
                        std::to_string(c) + "  Addr:0x" + Hex(umcAddress(step, u)) + " Val:0x" + Hex(w));
                if (restore)
                    mc.UMCReg_Write_UMC(step, CTarsa21McControl::GrayToBinaryBytes(mc.UMCReg_Read_UMC(step + 0x20, u)),
                                        u);
            }
        }
    }
    return true;
}
} // namespace

bool CTarsa21McControl::SetRxOffsetPerLane(std::int32_t mask, std::int32_t* value)
{
    EnsureSetUp();
    return setPerLane(*this, true, mask, value);
}

bool CTarsa21McControl::SetTxOffsetPerLane(std::int32_t mask, std::int32_t* value)
{
    EnsureSetUp();
    return setPerLane(*this, false, mask, value);
}

// ---- SRAM setters.

bool CTarsa21McControl::SetRxOffsetSram(std::int32_t value)
{
    std::int32_t scratch = 0;
    ReadRxPhaseSram(&scratch);
    const std::uint32_t lanes = m_aToolOptions[0] ? 10 : 9;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t cb = 0; cb < 4; ++cb)
            for (std::uint32_t l = 0; l < lanes; ++l) {
                const std::uint32_t c = cb / 2, b = cb % 2, address = rxSram(c, b, l);
                const std::uint32_t word = (SramRead(address, u) & ~0xFFu) |
                                           (static_cast<std::uint32_t>(m_tuning.rxPhase[u][c][b][l] + value) & 0xFF);
                SramWrite(address, word, u);
                char text[16];
                std::snprintf(text, sizeof text, l < 8 ? "%x" : "%X", address);
                logLine("SetRxOffset - UMC" + std::to_string(u) + " SRAM Addr: 0x" + text + " Val: 0x" + hex8(word));
            }
    }
    return true;
}

bool CTarsa21McControl::SetTxOffsetPPT(std::int32_t value)
{
    std::int32_t scratch = 0;
    ReadTxPhaseSram(&scratch);
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t cb = 0; cb < 4; ++cb)
            for (std::uint32_t l = 0; l < 9; ++l) {
                const std::uint32_t c = cb / 2, b = cb % 2, address = txSram(c, b, l);
                const std::uint32_t word = (SramRead(address, u) & ~0xFFu) |
                                           (static_cast<std::uint32_t>(m_tuning.txPhase[u][c][b][l] + value) & 0xFF);
                SramWrite(address, word, u);
                char text[16];
                std::snprintf(text, sizeof text, l < 8 ? "%x" : "%X", address);
                logLine("SetTxOffsetPPT - UMC" + std::to_string(u) + " SRAM Addr: 0x" + text + " Val: 0x" + hex8(word));
            }
    }
    if (!SetPPTEnable(false))
        return false;
    logLine("SetTxOffsetPPT - Disable PPT");
    return MCUcodeTrain();
}

// ---- CDR wrappers.

namespace {
struct Wrapper {
    const char* retrain; // null: none
    const char* store;
    const char* apply;
    const char* restore;
};
template <class Setter>
bool wrapCdr(CTarsa21McControl& mc, const Wrapper& w, Setter&& setter)
{
    mc.RetrainAllUmcs();
    mc.StorePPT();
    if (w.retrain != nullptr)
        logLine(w.retrain);
    const std::uint32_t s = mc.ApbPhyCsrRead(kCdrControl, kBroadcast, CTarsa21McControl::kDphy);
    logLine(std::string(w.store) + Hex(kCdrControl) + "(DPHY) : 0x" + Hex(s));
    mc.ApbPhyCsrWrite(kCdrControl, s & 0xF8, kBroadcast, CTarsa21McControl::kDphy);
    logLine(std::string(w.apply) + Hex(kCdrControl) + "(DPHY) : 0x" + Hex(s & 0xF8));
    const bool result = setter();
    mc.ApbPhyCsrWrite(kCdrControl, s, kBroadcast, CTarsa21McControl::kDphy);
    logLine(std::string(w.restore) + Hex(kCdrControl) + "(DPHY) : 0x" + Hex(s));
    return result;
}
} // namespace

bool CTarsa21McControl::SetRxOffsetCDR(std::int32_t mode, std::int32_t value)
{
    return wrapCdr(*this,
                   {"SetRxOffsetCDR - Retrain...", "SetRxOffsetCDR - (Store) - 0x", "SetRxOffsetCDR - 0x",
                    "SetRxOffsetCDR (Restore) - 0x"},
                   [&] { return SetRxOffset(mode, value); });
}

bool CTarsa21McControl::SetRxOffsetCDRPerLane(std::int32_t mask, std::int32_t* value)
{
    return wrapCdr(*this,
                   {"SetRxOffsetCDRPerLane - Retrain...", "SetRxOffsetCDRPerLane - (Store) - 0x",
                    "SetRxOffsetCDRPerLane - 0x", "SetRxOffsetCDRPerLane (Restore) - 0x"},
                   [&] { return SetRxOffsetPerLane(mask, value); });
}

bool CTarsa21McControl::SetTxOffsetCDR(std::int32_t mode, std::int32_t value)
{
    return wrapCdr(*this,
                   {nullptr, "SetTxOffsetCDR (Store) - 0x", "SetTxOffsetCDR - 0x", "SetTxOffsetCDR (Restore) - 0x"},
                   [&] { return SetTxOffset(mode, value); });
}

bool CTarsa21McControl::SetTxOffsetCDRPerLane(std::int32_t mask, std::int32_t* value)
{
    return wrapCdr(*this,
                   {nullptr, "SetTxOffsetCDRPerLane (Store) - 0x", "SetTxOffsetCDRPerLane - 0x",
                    "SetTxOffsetCDRPerLane (Restore) - 0x"},
                   [&] { return SetTxOffsetPerLane(mask, value); });
}

// ---- PPT.

bool CTarsa21McControl::IsPPTEnabled()
{
    const std::uint32_t state = UMCReg_Read(kDpmStateReg) & 7;
    return (UMCCONFIG_read(state) >> 23) & 1;
}

bool CTarsa21McControl::SetPPTEnable(bool enable)
{
    EnsureSetUp();
    if (enable) {
        const std::uint32_t state = UMCReg_Read(kDpmStateReg) & 7;
        static constexpr std::pair<std::uint32_t, std::uint32_t> kPattern[] = {
            {0x15016, 0x8E8E1C1C}, {0x15017, 0x8E8EAAAA}, {0x15018, 0xAAAAE3E3}, {0x15019, 0x7171E3E3},
            {0x1501A, 0x7171E3E3}, {0x1501B, 0x71715555}, {0x1501C, 0x55551C1C}, {0x1501D, 0x8E8E1C1C},
            {0x1501F, 0xFF3000CF}, {0x1501E, 0xF0F0F0F0}};
        for (const auto& [reg, value] : kPattern)
            UMCReg_Write(reg, value);
        UMCReg_Write(kPptControl, 0x1A0C);
        std::uint32_t config4 = 0;
        UMCCONFIG_read_UMC(4, &config4, 0);
        UMCReg_Write(kPptConfig1, 0x45F08160u | ((config4 >> 4) & 0xF));
        UMCReg_Write(kPptConfig2, 0x40);
        const std::uint32_t channelReg = 0x140A4 + 0x40 * state;
        UMCCHReg_Write(channelReg, (UMCCHReg_Read(channelReg) & ~0x3F000000u) | 0x2A000000u);
        UMCReg_Write(kPptControl, UMCReg_Read(kPptControl) | 0x20100000u);
        UMCReg_Write(kPptConfig2, UMCReg_Read(kPptConfig2) & 0xFFF03FFFu);
        const std::uint32_t c = UMCReg_Read(kPptControl);
        UMCReg_Write(kPptControl, c | 2);
        UMCReg_Write(kPptControl, c & ~2u);
        UMCReg_Write(kPptControl, (c & ~2u) | 1);
        return true;
    }
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
        if (IsTuningUmc(u))
            UMCReg_Write_UMC(kPptControl, UMCReg_Read_UMC(kPptControl, u) & ~1u, u);
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
        if (IsTuningUmc(u) && (UMCReg_Read_UMC(kPptStatus, u) & 0x7800))
            return false;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
        if (IsTuningUmc(u))
            UMCReg_Write_UMC(kPptControl, UMCReg_Read_UMC(kPptControl, u) | 2, u);
    return true;
}

namespace {
std::uint32_t ucodeVersion(CTarsa21McControl& mc)
{
    std::uint32_t version = 0;
    if (!mc.GetMcUcodeVersion(&version, nullptr))
        version = 0;
    return version;
}
} // namespace

void CTarsa21McControl::StorePPT()
{
    EnsureSetUp();
    if (ucodeVersion(*this) > 0x800102FFu) {
        m_tuning.pptSavedReg = UMCReg_Read(kPptSaved);
        m_tuning.pptStored = true;
        if ((UMCCONFIG_read(6) >> 24) != 0 || (UMCCONFIG_read(7) >> 24) != 0)
            UMCReg_Write(kPptSaved, 0);
    }
    if (!IsPPTEnabled())
        return;
    std::uint32_t spaz = UMCCHReg_Read(kSpazCtrl) | 1;
    UMCCHReg_Write(kSpazCtrl, spaz);
    Wait(10);
    logLine("  PPT enabled");
    logLine("  SpazCtrl:0x" + hex8(spaz));
    if (SetPPTEnable(false))
        logLine("  PPT Disabled");
    Wait(10);
    spaz = UMCCHReg_Read(kSpazCtrl) & ~1u;
    UMCCHReg_Write(kSpazCtrl, spaz);
    logLine("  SpazCtrl:0x" + hex8(spaz));
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t k = 0; k < 3; ++k) {
            std::uint32_t word = 0;
            UMCCONFIG_read_UMC(k, &word, u);
            word = (word & ~0x800000u) | 0x20000u;
            logLine("UMCCONFIG_" + std::to_string(k) + "  UMC" + std::to_string(u) + " : 0x" + Hex(word));
            UMCCONFIG_write_UMC(k, word, u);
        }
    }
    const std::uint32_t cdr = ApbPhyCsrRead(kCdrControl, kBroadcast, kDphy) | 2;
    ApbPhyCsrWrite(kCdrControl, cdr, kBroadcast, kDphy);
    logLine("  Enable Tx_CDR :0x" + hex8(cdr));
}

bool CTarsa21McControl::RestorePPT()
{
    EnsureSetUp();
    if (ucodeVersion(*this) > 0x800102FFu) {
        if (!m_tuning.pptStored) {
            CToolLog::Instance().Error << "CTarsa21McControl::RestorePPT - nothing was stored" << std::endl;
            return false;
        }
        UMCReg_Write(kPptSaved, m_tuning.pptSavedReg);
    }
    if (!IsPPTEnabled())
        return true;
    if (SetPPTEnable(true))
        logLine("  PPT Enabled");
    const std::uint32_t cdr = ApbPhyCsrRead(kCdrControl, kBroadcast, kDphy) & ~2u;
    ApbPhyCsrWrite(kCdrControl, cdr, kBroadcast, kDphy);
    logLine("  Disable Tx_CDR :0x" + hex8(cdr));
    return true;
}
