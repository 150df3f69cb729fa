// The Tarsa21 memory controller's D-PHY settings (equalisers, strengths, de-emphasis, DFE, WCDR ratio,
// TXCLK delay) and DRAM mode-register settings, and the mode-register table.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <string>

#include "chips/tarsa2x/mc/McTuningText.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "controls/mc/Gddr6.h"
#include "controls/mc/McOutput.h"

using hvx::mc::Hex;

namespace {

constexpr std::uint32_t kBroadcast = 255;

void logWrite(const char* operation, std::uint32_t address, std::uint32_t value, const char* separator = " : 0x")
{
    hvx::mc::ParamSettingLog::Line(std::string(operation) + " - 0x" + Hex(address) + "(DPHY)" + separator + Hex(value));
}

} // namespace

std::uint32_t CTarsa21McControl::DphyField(std::uint32_t address, std::uint32_t mask)
{
    return ApbPhyCsrRead(address, kBroadcast, kDphy) & mask;
}

namespace {
// A whole-register write to the UMCs the UMC mask selects.
void writeSelected(CTarsa21McControl& mc, const char* operation, std::uint32_t address, std::uint32_t value)
{
    if (mc.m_nUmcSelectMask > 254) {
        mc.ApbPhyCsrWrite(address, value, kBroadcast, CTarsa21McControl::kDphy);
        logWrite(operation, address, value);
        return;
    }
    for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
        if (!mc.IsTuningUmc(u) || !((mc.m_nUmcSelectMask >> u) & 1))
            continue;
        mc.ApbPhyCsrWrite(address, value, u, CTarsa21McControl::kDphy);
        logWrite(operation, address, value);
    }
}
} // namespace

void CTarsa21McControl::SetGPUTxEqualizer(std::uint32_t kind, std::int32_t value)
{
    const std::uint32_t old = ApbPhyCsrRead(0x424, kBroadcast, kDphy);
    const std::uint32_t word = kind == 0 ? (old & ~0x1Fu) | (static_cast<std::uint32_t>(value) & 0xF) : old | 0x10;
    ApbPhyCsrWrite(0x424, word, kBroadcast, kDphy);
    logWrite("SetGPUTxEqualizer", 0x424, word);
    if (m_aToolOptions[1])
        MCUcodeTrain();
}

void CTarsa21McControl::SetGPUDriveStrength(std::uint32_t kind, std::int32_t value)
{
    std::uint32_t address = 0;
    if (kind == 0 || kind == 3)
        address = 0x502;
    else if (kind == 1)
        address = 0x503;
    else
        return;
    // Written through the D-PHY, where the Get reads it back.
    writeSelected(*this, "SetGPUDriveStrength", address, static_cast<std::uint32_t>(value) & 0x3F);
}

void CTarsa21McControl::SetGPUTermStrength(std::int32_t value)
{
    writeSelected(*this, "SetGPUTermStrength", 0x504, static_cast<std::uint32_t>(value) & 0x3F);
}

void CTarsa21McControl::SetTXDEEMPStr(std::int32_t value)
{
    const std::uint32_t old = ApbPhyCsrRead(0x498, kBroadcast, kDphy);
    const std::uint32_t word = ((old | 0x10) & ~0xFu) | (static_cast<std::uint32_t>(value) & 3);
    ApbPhyCsrWrite(0x498, word, kBroadcast, kDphy);
    logWrite("SetTXDEEMPStr", 0x498, word);
}

void CTarsa21McControl::SetGPURxEqualizer(std::uint32_t kind, std::int32_t value)
{
    const std::uint32_t old = ApbPhyCsrRead(0x4A6, kBroadcast, kDphy);
    const std::uint32_t word = kind == 1 ? (old & ~7u) | 8 | (static_cast<std::uint32_t>(value) & 7) : old & 7;
    ApbPhyCsrWrite(0x4A6, word, kBroadcast, kDphy);
    logWrite("SetGPURxEqualizer", 0x4A6, word);
    if (m_aToolOptions[1])
        MCUcodeTrain();
}

namespace {
void writeDfe(CTarsa21McControl& mc, const char* operation, const std::uint32_t (&values)[5])
{
    static constexpr std::uint32_t kAddresses[5] = {0x4A8, 0x4A9, 0x4AA, 0x4AB, 0x4AF};
    for (unsigned i = 0; i < 5; ++i)
        mc.ApbPhyCsrWrite(kAddresses[i], values[i], kBroadcast, CTarsa21McControl::kDphy);
    for (unsigned i = 0; i < 5; ++i)
        logWrite(operation, kAddresses[i], values[i]);
    if (mc.m_aToolOptions[2]) {
        mc.SetGPUVrefOffset(0);
        mc.MCUcodeTrain();
    }
}
} // namespace

void CTarsa21McControl::SetGPUDFE(std::int32_t value)
{
    const std::uint32_t l = static_cast<std::uint32_t>(value) & 0x1F;
    writeDfe(*this, "SetGPUDFE", {l | 0x20, l, l | 0x20, l, 0xFF});
}

void CTarsa21McControl::DisableGPUDFE()
{
    writeDfe(*this, "DisableGPUDFE", {0, 0, 0, 0, 0xC});
}

void CTarsa21McControl::SetGPUWCDRRatio(std::int32_t value)
{
    writeSelected(*this, "SetGPUWCDRRatio", 0x50C, static_cast<std::uint32_t>(value) & 0xF);
}

void CTarsa21McControl::SetTXCLKDelay(std::int32_t value)
{
    const std::uint32_t old = ApbPhyCsrRead(0x449, kBroadcast, kDphy);
    const std::uint32_t word = (old & ~7u) | (static_cast<std::uint32_t>(value) & 7);
    ApbPhyCsrWrite(0x449, word, kBroadcast, kDphy);
    logWrite("SetTXCLKDelay", 0x449, word, "  0x");
}

// ---- DRAM mode-register settings.

std::uint32_t CTarsa21McControl::SignedCode3(std::int32_t value)
{
    if (value >= 1 && value <= 3)
        return static_cast<std::uint32_t>(value);
    if (value >= -4 && value <= -1)
        return static_cast<std::uint32_t>(8 + value);
    return 0;
}

std::uint32_t CTarsa21McControl::SignedCode4(std::int32_t value)
{
    if (value >= -7 && value <= -1)
        return static_cast<std::uint32_t>(16 + value);
    return 0;
}

namespace {
struct DramSetting {
    std::uint32_t id;
    std::uint32_t kind;   // SetDramParameter kind
    int map;              // 0 the buffer, 3 or 4 the signed map of that width
    int getKind;          // Get*DramParameter kind, -1 none
    bool getSigned;
};
constexpr DramSetting kDramSettings[] = {
    {116, 3, 3, 3, true},   {117, 4, 3, 4, true},   {119, 2, 0, 2, false}, {120, 6, 3, 6, true},
    {121, 7, 3, 7, true},   {122, 8, 3, -1, false}, {123, 9, 0, 9, false}, {124, 1, 0, 1, false},
    {125, 10, 4, 10, true},
};
const DramSetting* dramSetting(std::uint32_t id)
{
    for (const DramSetting& s : kDramSettings)
        if (s.id == id)
            return &s;
    return nullptr;
}
} // namespace

void CTarsa21McControl::SetDramSetting(std::uint32_t id, std::int32_t value)
{
    const DramSetting* s = dramSetting(id);
    GDDR6* model = m_pGddr6.get();
    if (s == nullptr || model == nullptr)
        return;
    const std::uint32_t code = s->map == 3   ? SignedCode3(value)
                               : s->map == 4 ? SignedCode4(value)
                                             : static_cast<std::uint32_t>(value);
    if (m_nUmcSelectMask > 254) {
        model->SetDramParameter(s->kind, 18, 2, code, 255);
    } else {
        for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
            if (IsTuningUmc(u) && ((m_nUmcSelectMask >> u) & 1))
                model->SetDramParameter(s->kind, 18, 2, code, static_cast<std::uint8_t>(u));
    }
    if (id == 124 && m_aToolOptions[1])
        MCUcodeTrain();
}

void CTarsa21McControl::GetDramSetting(std::uint32_t id, std::int32_t* value)
{
    const DramSetting* s = dramSetting(id);
    GDDR6* model = m_pGddr6.get();
    if (s == nullptr || s->getKind < 0 || value == nullptr)
        return;
    if (s->getSigned) {
        std::int32_t v = 0;
        if (model != nullptr)
            model->GetSignedDramParameter(static_cast<std::uint32_t>(s->getKind), &v, 255);
        *value = v;
        return;
    }
    std::uint32_t v = 0;
    if (model != nullptr)
        model->GetDramParameter(static_cast<std::uint32_t>(s->getKind), &v, 255);
    *value = static_cast<std::int32_t>(v);
}

void CTarsa21McControl::DumpModeRegisters()
{
    EnsureSetUp();
    std::ostream& out = hvx::mc::Out();
    std::string line = "      ";
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
        if (IsTuningUmc(u))
            line += " UMC" + std::to_string(u) + (u > 9 ? "  " : "   ");
    out << line << "\n";
    for (std::uint32_t mr = 0; mr < 12; ++mr) {
        char head[8];
        std::snprintf(head, sizeof head, "MR%02u  ", mr);
        line = head;
        for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
            if (!IsTuningUmc(u))
                continue;
            std::uint32_t value = 0;
            if (m_pGddr6 == nullptr || !m_pGddr6->ReadModeRegister(mr, &value, static_cast<std::uint8_t>(u)))
                value = 0;
            char cell[16];
            std::snprintf(cell, sizeof cell, "0x%03x   ", value & 0xFFFFF);
            line += cell;
        }
        out << line << "\n";
    }
    out.flush();
}
