// The Tarsa21 memory controller's strobe delay offsets and switches in the microcode's configuration
// words, the D-PHY CDR bandwidths and SDLL code, the ZCal offsets and their take-up by the microcode, and
// the EDC replay switch.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <string>

#include "access/ToolLog.h"
#include "chips/tarsa2x/mc/McPowerSeam.h"
#include "chips/tarsa2x/mc/McTuningText.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "controls/mc/McOutput.h"

using hvx::mc::Hex;

namespace {

constexpr std::uint32_t kBroadcast = 255;
constexpr std::uint32_t kZcal = 30, kSwitches = 31, kStrobe0 = 32, kStrobe1 = 34, kPatternFirst = 35;
constexpr std::uint32_t kCdr = 0x50D, kSdll = 0x255;
constexpr std::uint32_t kMsg5 = 0x15296, kMsg5Echo = 0x15297, kZcalMessage = 7;
constexpr std::uint32_t kZcalSettleUs = 20000, kZcalPollUs = 100, kZcalLimitUs = 1000000;
constexpr std::uint32_t kBeqCtrl1 = 0x14048, kBeqCtrl2 = 0x14054;

void logLine(const std::string& text)
{
    hvx::mc::ParamSettingLog::Line(text);
}

std::string umc(std::uint32_t u)
{
    return "UMC" + std::to_string(u);
}

// The ZCal fields of UMCCONFIG_30 by kind: DQ P, DQ N, CA P, CA N, termination.
struct ZcalField {
    std::uint32_t shift;
    const char* name; // after "Get"/"Set"
    bool writesFirst; // the DQ Sets write the word themselves before the take-up
};
constexpr ZcalField kZcalFields[5] = {
    {12, "GPUDQDrvPstrZcalOffset", true}, {18, "GPUDQDrvNstrZcalOffset", true}, {0, "GPUCADrvPstrZcalOffset", false},
    {6, "GPUCADrvNstrZcalOffset", false}, {24, "GPUTermZcalOffset", false},
};

} // namespace

// ---- Raw strobe fields (ids 131 to 134).

namespace {
struct StrobeFieldSpec {
    std::uint32_t shift, mask;
    bool bothEntries;
};
StrobeFieldSpec strobeField(std::uint32_t id)
{
    switch (id) {
    case 131: return {8, 0xFF, true};
    case 132: return {16, 0xFF, true};
    case 133: return {28, 0xF, false};
    default: return {0, 0xFF, true};
    }
}
} // namespace

std::uint32_t CTarsa21McControl::GetStrobeField(std::uint32_t id)
{
    const StrobeFieldSpec f = strobeField(id);
    std::uint32_t word = 0;
    UMCCONFIG_read_UMC(kStrobe0, &word, 0);
    return (word >> f.shift) & f.mask;
}

void CTarsa21McControl::SetStrobeField(std::uint32_t id, std::int32_t value)
{
    const StrobeFieldSpec f = strobeField(id);
    const std::uint32_t v = static_cast<std::uint32_t>(value) & f.mask;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u) || !((m_nUmcSelectMask >> u) & 1))
            continue;
        for (std::uint32_t entry : {kStrobe0, kStrobe1}) {
            if (entry == kStrobe1 && !f.bothEntries)
                continue;
            std::uint32_t word = 0;
            UMCCONFIG_read_UMC(entry, &word, u);
            word = (word & ~(f.mask << f.shift)) | v << f.shift;
            UMCCONFIG_write_UMC(entry, word, u);
            logLine(umc(u) + "  UMCCONFIG_" + std::to_string(entry) + " : 0x" + Hex(word));
        }
    }
}

// ---- Relative strobe offsets.

bool CTarsa21McControl::SetStrobeWriteOffset(std::int32_t offset)
{
    EnsureSetUp();
    std::uint32_t words[kMaxUmcs][2] = {};
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
        if (IsTuningUmc(u)) {
            UMCCONFIG_read_UMC(kStrobe0, &words[u][0], u);
            UMCCONFIG_read_UMC(kStrobe1, &words[u][1], u);
        }
    bool result = true;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            const std::uint32_t old = words[u][c];
            const std::int64_t t = static_cast<std::int64_t>(offset) + ((old >> 8) & 0xFF);
            if (t < -15 || t > 15) {
                hvx::mc::Out() << "Target Write delay offset is outside the valid range (-0xf - 0xf) for UMC" << u
                               << (c == 0 ? "CH0" : "CH1") << "\n";
                result = false;
                continue;
            }
            std::uint32_t word = old & 0xFF0000FFu;
            word |= t >= 0 ? static_cast<std::uint32_t>(t) << 8 : static_cast<std::uint32_t>(-t) << 16;
            UMCCONFIG_write_UMC(c == 0 ? kStrobe0 : kStrobe1, word, u);
            logLine("SetStrobeWriteOffset " + umc(u) + (c == 0 ? " - UMCCONFIG_32 : " : " -  UMCCONFIG_34 : ") + "0x" +
                    Hex(word));
        }
    }
    hvx::mc::Out().flush();
    return result;
}

bool CTarsa21McControl::SetStrobeReadOffset(std::int32_t offset)
{
    EnsureSetUp();
    std::uint32_t words[kMaxUmcs][2] = {};
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
        if (IsTuningUmc(u)) {
            UMCCONFIG_read_UMC(kStrobe0, &words[u][0], u);
            UMCCONFIG_read_UMC(kStrobe1, &words[u][1], u);
        }
    bool result = true;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        const std::int64_t t = static_cast<std::int64_t>(offset) + (words[u][0] >> 28);
        const bool inRange = t >= -15 && t <= 15;
        auto outside = [&](const char* channel) {
            hvx::mc::Out() << "Target Read delay offset is outside the valid range (-0xf - 0xf) for UMC" << u << channel
                           << "\n";
            result = false;
        };
        std::uint32_t word0 = words[u][0] & 0x0FFFFF00u;
        word0 |= t >= 0 ? static_cast<std::uint32_t>(t) << 28 : static_cast<std::uint32_t>(-t);
        if (!inRange) {
            outside("CH0");
        } else {
            UMCCONFIG_write_UMC(kStrobe0, word0, u);
            logLine("SetStrobeReadOffset " + umc(u) + " - UMCCONFIG_32 : 0x" + Hex(word0));
        }
        if (!inRange) {
            outside("CH1");
            continue;
        }
        if (t >= 0) {
            UMCCONFIG_write_UMC(kStrobe0, word0, u);
            // Channel 1 takes its positive part from UMCCONFIG_32: a negative part left in its own entry
            // would hold both at once.
            if ((words[u][1] & 0xFF) != 0) {
                const std::uint32_t word1 = words[u][1] & ~0xFFu;
                UMCCONFIG_write_UMC(kStrobe1, word1, u);
                logLine("SetStrobeReadOffset " + umc(u) + " - UMCCONFIG_34 : 0x" + Hex(word1));
            }
            continue;
        }
        const std::uint32_t word1 = (words[u][1] & 0x0FFFFF00u) | static_cast<std::uint32_t>(-t);
        UMCCONFIG_write_UMC(kStrobe1, word1, u);
        logLine("SetStrobeReadOffset " + umc(u) + " - UMCCONFIG_34 : 0x" + Hex(word1));
    }
    hvx::mc::Out().flush();
    return result;
}

// ---- UMCCONFIG switches.

void CTarsa21McControl::SetConfigPattern(std::int32_t value)
{
    const std::uint32_t word = value == 1 ? 0x01010101u : value == -1 ? 0x41414141u : 0;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t n = kPatternFirst; n < kPatternFirst + 9; ++n) {
            UMCCONFIG_write_UMC(n, word, u);
            logLine(umc(u) + " UMCCONFIG_" + std::to_string(n) + " : 0x" + Hex(word));
        }
    }
}

void CTarsa21McControl::SetConfigSwitch(std::uint32_t bit, std::int32_t value)
{
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u) || !((m_nUmcSelectMask >> u) & 1))
            continue;
        std::uint32_t word = 0;
        UMCCONFIG_read_UMC(kSwitches, &word, u);
        // Bit 29 moves only for 0 and 1; bit 30 is set by any value but 0.
        if (value == 0)
            word &= ~(1u << bit);
        else if (value == 1 || bit == 30)
            word |= 1u << bit;
        UMCCONFIG_write_UMC(kSwitches, word, u);
        logLine(umc(u) + " UMCCONFIG_31 : 0x" + Hex(word));
    }
}

// ---- CDR bandwidths and the SDLL code.

bool CTarsa21McControl::SetCdrBandwidth(std::uint32_t id, std::int32_t value)
{
    const bool high = id == 145 || id == 162;
    const bool strict = id == 161 || id == 162;
    const char* name = id == 161 ? "SetEDCCDRBW" : id == 162 ? "SetBITCDRBW" : id == 144 ? "SetByteCDRBW" : "SetBitHybridCDRBW";
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    if (strict && (v & ~0xFu) != 0) {
        CToolLog::Instance().Error << "CTarsa21McControl::" << name << " - value 0x" << Hex(v)
                                   << " is wider than its field" << std::endl;
        return false;
    }
    const std::uint32_t old = ApbPhyCsrRead(kCdr, kBroadcast, kDphy);
    const std::uint32_t word = high ? (old & ~0xF0u) | (v & 0xF) << 4 : (old & ~0xFu) | (v & 0xF);
    const std::string line = std::string(name) + " - 0x" + Hex(kCdr) + (strict ? "(DPHY) : 0x" : "(DPHY)  0x") + Hex(word);
    if (strict)
        logLine(line);
    ApbPhyCsrWrite(kCdr, word, kBroadcast, kDphy);
    if (!strict)
        logLine(line);
    return true;
}

std::int32_t CTarsa21McControl::GetSDLLCode()
{
    const std::uint32_t word = ApbPhyCsrRead(kSdll, kBroadcast, kDphy);
    const std::int32_t magnitude = static_cast<std::int32_t>(word & 0xF);
    return (word & 0x10) ? -magnitude : magnitude;
}

void CTarsa21McControl::SetSDLLCode(std::int32_t value)
{
    const std::uint32_t old = ApbPhyCsrRead(kSdll, kBroadcast, kDphy) & ~0x1Fu;
    const std::uint32_t word = value > 0 ? old | (static_cast<std::uint32_t>(value) & 0xF)
                                         : old | 0x10 | (static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)) & 0xF);
    ApbPhyCsrWrite(kSdll, word, kBroadcast, kDphy);
    logLine("SetSDLLCode - 0x" + Hex(kSdll) + "(DPHY)  0x" + Hex(word));
}

// ---- ZCal offsets.

void CTarsa21McControl::GetZcalOffset(std::uint32_t kind, std::int32_t* value)
{
    if (kind > 4 || value == nullptr)
        return;
    const ZcalField& f = kZcalFields[kind];
    const std::uint32_t word = UMCCONFIG_read(kZcal);
    *value = static_cast<std::int32_t>((word >> f.shift) & 0x3F);
    logLine(std::string("Get") + f.name + " UMCCONFIG_30 : 0x" + Hex(word));
}

void CTarsa21McControl::SetZcalOffset(std::uint32_t kind, std::int32_t value)
{
    if (kind > 4)
        return;
    const ZcalField& f = kZcalFields[kind];
    std::uint32_t word = UMCCONFIG_read(kZcal);
    word = (word & ~(0x3Fu << f.shift)) | (static_cast<std::uint32_t>(value) & 0x3F) << f.shift;
    if (f.writesFirst)
        UMCCONFIG_write(kZcal, word);
    logLine(std::string("Set") + f.name + " UMCCONFIG_30 : 0x" + Hex(word));
    ApplyZcalOffset(word);
}

bool CTarsa21McControl::ApplyZcalOffset(std::uint32_t word)
{
    EnsureSetUp();
    UMCCONFIG_write(kZcal, word);
    Wait(kZcalSettleUs);
    hvx::mc::McPowerQueries* power = hvx::mc::PowerQueriesOf(m_pGraphicsDevice);
    if (power != nullptr && power->IsDPMEnabled(1)) {
        // The firmware takes the offsets up at the next memory clock switch.
        m_bDummyPStateSwitch = true;
        return true;
    }
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        UMCReg_Write_UMC(kMsg5, kZcalMessage, u);
        logLine("UMC_MP_MSG5 : 0x" + Hex(kZcalMessage) + " for umc: " + std::to_string(u));
    }
    // The microcode echoes the message once it has taken the offsets up.
    bool done[kMaxUmcs] = {};
    std::uint32_t waited = 0;
    for (;;) {
        bool all = true;
        for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
            if (!IsTuningUmc(u) || done[u])
                continue;
            done[u] = UMCReg_Read_UMC(kMsg5Echo, u) == kZcalMessage;
            all = all && done[u];
            Wait(kZcalPollUs);
            waited += kZcalPollUs;
        }
        if (all)
            return true;
        if (waited >= kZcalLimitUs)
            break;
    }
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u)
        if (IsTuningUmc(u) && !done[u])
            CToolLog::Instance().Error << "CTarsa21McControl::ApplyZcalOffset() - UMC" << u
                                       << " did not take up the ZCal offsets" << std::endl;
    return false;
}

// ---- EDC replay.

bool CTarsa21McControl::SetEdcReplay(bool on)
{
    EnsureSetUp();
    GetCurrentChannelSetting();
    for (std::uint32_t i = 0; i < kMaxChannels && ChannelList[i] != 0xFFFFFFFFu; ++i) {
        const std::uint32_t ch = ChannelList[i];
        UMCCHReg_Write_CH(kBeqCtrl1, (UMCCHReg_Read_CH(kBeqCtrl1, ch) & ~3u) | (on ? 3u : 0u), ch);
        UMCCHReg_Write_CH(kBeqCtrl2, (UMCCHReg_Read_CH(kBeqCtrl2, ch) & ~7u) | (on ? 6u : 0u), ch);
    }
    return true;
}
