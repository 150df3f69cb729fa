// GDDR6 device models: mode registers per memory DPM state and mode-register-set commands.
#include "controls/mc/Gddr6.h"

#include <cstring>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <sstream>

#include "access/RegAccessSeq.h"
#include "controls/RegControl.h"
#include "platform/Platform.h"

namespace {

std::mutex g_logMutex;
std::ofstream* g_log = nullptr;
bool g_logFailed = false;

constexpr std::uint32_t kMrsBit = 1u << 20;

std::string hex(std::uint32_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// Register bit of each option flag; inverted flags are set when the bit is 0.
struct FlagBit {
    std::uint8_t mr;
    std::uint8_t bit;
    bool inverted;
    const char* label;
};

constexpr FlagBit kFlags[] = {
    {3, 11, false, "Bank Group : "},
    {1, 7, false, "MEM PLL : "},
    {1, 10, true, "CABI : "},
    {1, 9, true, "WDBI : "},
    {1, 8, true, "RDBI : "},
    {7, 5, false, "DQ Preamble : "},
    {2, 9, false, "RDQS Mode : "},
    {2, 8, false, "EDC Mode : "},
    {2, 11, false, "EDC HR : "},
    {4, 10, true, "WRCRC : "},
    {4, 9, true, "RDCRC : "},
    {8, 4, false, "CA TO : "},
    {10, 9, false, "WCK Ratio : "},
    {7, 3, false, "MEM LF Mode : "},
    {7, 1, false, "Hibernate SRF : "},
    {5, 1, false, "MEM LP2 : "},
    {5, 2, false, "MEM LP3 : "},
    {7, 7, false, "Half VREFD : "},
    {7, 6, false, "Half VREFC : "},
    {8, 7, false, "REFpb Setting : "},
    {0, 7, false, "Test Mode : "},
    {8, 5, false, "EDC High-Z: "},
    {4, 11, false, "EDC Invert : "},
    {7, 0, false, "WCK AP : "},
    {7, 4, false, "WCK2CK AutoSync: "},
    {1, 6, true, "Cal Update : "},
    {8, 6, false, "CK Auto Calibration : "},
};
constexpr std::uint32_t kFlagCount = sizeof kFlags / sizeof kFlags[0];

// The mode register and field of a whole-field setting (kinds 3..10).
struct Field {
    std::uint32_t mr;
    std::uint32_t keep; // bits of the current value kept
};

bool fieldOf(std::uint32_t kind, Field& field)
{
    switch (kind) {
    case 3: field = {3, 0xFFF8}; return true;
    case 4: field = {3, 0xFFC7}; return true;
    case 5: field = {3, 0xFFC0}; return true;
    case 6: field = {2, 0xFFC7}; return true;
    case 7: field = {2, 0xFFF8}; return true;
    case 8: field = {2, 0xFFC0}; return true;
    case 9: field = {7, 0x03FF}; return true;
    case 10: field = {10, 0xFFF0}; return true;
    default: return false;
    }
}

std::uint32_t newField(std::uint32_t kind, std::uint32_t value)
{
    switch (kind) {
    case 3:
    case 7: return value & 7;
    case 4:
    case 6: return (value & 7) << 3;
    case 5:
    case 8: return (value & 7) | (value & 7) << 3;
    case 9: return (value & 3) << 10;
    default: return value & 0xF;
    }
}

std::int32_t signExtend(std::uint32_t value, unsigned bits)
{
    const std::uint32_t sign = 1u << (bits - 1);
    value &= (1u << bits) - 1;
    return static_cast<std::int32_t>(value ^ sign) - static_cast<std::int32_t>(sign);
}

// Direct pin addresses (UMC 8.7 and 8.10): the lane is the pin.
bool directPins(std::uint32_t kind, std::uint32_t lane, std::uint32_t* count, std::uint8_t* addresses)
{
    *count = 0;
    auto add = [&](std::uint8_t a) { addresses[(*count)++] = a; };
    if (kind == 1) {
        if (lane <= 8) {
            add(0x0A);
        } else if (lane <= 17) {
            add(0x1A);
        } else {
            add(0x0A);
            add(0x1A);
        }
    } else if (lane == 18) {
        add(0x0F);
        add(0x1F);
    } else if (lane <= 8) {
        add(static_cast<std::uint8_t>(lane));
    } else if (lane <= 17) {
        add(static_cast<std::uint8_t>(0x10 + lane - 9));
    }
    return *count > 0;
}

} // namespace

GDDR6::GDDR6(CDevice* device, CRegControl* regControl, const std::uint32_t* table, std::uint32_t umcCount)
    : m_pDevice(device), m_nUmcCount(umcCount), m_pRegControl(regControl)
{
    std::memcpy(m_aRegs, table, sizeof m_aRegs);
}

CRegAccessSeq* GDDR6::window(std::uint32_t kind, std::uint8_t instance) const
{
    CRegAccessSeq* seq = nullptr;
    if (m_pRegControl == nullptr || !m_pRegControl->GetRegAccessSeq(kind, seq, instance))
        return nullptr;
    return seq;
}

bool GDDR6::read(CRegAccessSeq* seq, std::uint32_t reg, std::uint32_t& value) const
{
    return seq->ReadRegister32(reg, &value, false) == REG_ACCESS_OK;
}

void GDDR6::write(CRegAccessSeq* seq, std::uint32_t reg, std::uint32_t value) const
{
    seq->WriteRegister32(reg, value, false);
}

void GDDR6::delay() const
{
    hvx::platform::Platform::current().clock().sleepMicroseconds(1);
}

void GDDR6::log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log == nullptr || g_logFailed)
        return;
    *g_log << line << std::endl;
}

bool GDDR6::OpenCommandLog(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log != nullptr) {
        g_logFailed = true;
        return false;
    }
    g_log = new std::ofstream(path, std::ios::out | std::ios::trunc);
    g_logFailed = !g_log->is_open();
    return !g_logFailed;
}

void GDDR6::ResetCommandLogForTests()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    delete g_log;
    g_log = nullptr;
    g_logFailed = false;
}

const char* GDDR6::ModeFlagLabel(std::uint32_t flag)
{
    return flag < kFlagCount ? kFlags[flag].label : "";
}

bool GDDR6::ReadModeRegister(std::uint32_t mr, std::uint32_t* value, std::uint8_t umc)
{
    CRegAccessSeq* seq = window(kUmcAccess, umc);
    if (seq == nullptr || value == nullptr || mr > 11)
        return false;
    std::uint32_t state = 0;
    if (mr == 0 || mr == 3 || mr == 4 || mr == 8) {
        if (!read(seq, m_aRegs[kDpmState], state))
            return false;
        state &= 7;
    }
    // Register entry and half (0 whole/low, 1 high) of each MR.
    static constexpr std::uint8_t kEntry[12] = {1, 2, 2, 3, 4, 5, 5, 6, 7, 6, 8, 8};
    static constexpr bool kHigh[12] = {false, false, true, false, false, false, true, false, false, true, false, true};
    const bool perState = mr == 0 || mr == 3 || mr == 4 || mr == 8;
    const std::uint32_t reg = m_aRegs[kEntry[mr]] + (perState ? 64 * state : 0);
    std::uint32_t raw = 0;
    if (!read(seq, reg, raw))
        return false;
    *value = kHigh[mr] ? raw >> 16 : raw & 0xFFFF;
    return true;
}

std::uint32_t GDDR6::ChannelSelect(std::uint32_t channel) const
{
    if (channel == 0)
        return 2u << 28;
    if (channel == 1)
        return 1u << 28;
    return 0;
}

bool GDDR6::SendUmcCommands(std::uint32_t count, const std::uint32_t* words, std::uint8_t umc)
{
    CRegAccessSeq* seq = window(kUmcAccess, umc);
    if (seq == nullptr || (count > 0 && words == nullptr))
        return false;
    std::uint32_t kept = 0;
    read(seq, m_aRegs[kCommandMode], kept);
    write(seq, m_aRegs[kCommandMode], CommandModeValue());
    std::uint32_t state = 0;
    read(seq, m_aRegs[kCommandState], state);
    if ((state & 0x1F) != 0) {
        delay();
    } else {
        bool ready = false;
        for (unsigned poll = 0; poll < kReadyPolls && !ready; ++poll) {
            std::uint32_t mode = 0;
            read(seq, m_aRegs[kCommandMode], mode);
            ready = IsReady(mode);
        }
        if (!ready) {
            write(seq, m_aRegs[kCommandMode], kept);
            return false;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t word = i + 1 == count ? words[i] | LastBit() : words[i];
        write(seq, m_aRegs[kCommand], word);
        if (umc == 255)
            log("UMCCTRL_CMD (ALL UMC) : 0x" + hex(word));
        else
            log("UMCCTRL_CMD (UMC" + std::to_string(umc) + ") : 0x" + hex(word));
        delay();
    }
    write(seq, m_aRegs[kCommandMode], kept);
    return true;
}

bool GDDR6::SetPinParameter(std::uint32_t kind, std::uint32_t lane, std::uint32_t channel, std::uint32_t value,
                            std::uint8_t umc)
{
    // A value wider than its field would reach another pin's address bits or the MR number.
    const std::uint32_t fieldMask = kind == 2 ? 0xF : 0x7F;
    if (value & ~fieldMask)
        return false;
    const std::uint32_t base = value | (kind == 2 ? 0x19u : 0x16u) << 16;
    for (std::uint32_t u = 0; u < m_nUmcCount; ++u) {
        if (umc != 255 && u != umc)
            continue;
        std::uint32_t words[4];
        std::uint32_t n = 0;
        for (std::uint32_t side = 0; side < 2; ++side) {
            if (!(channel == side || channel == 2))
                continue;
            std::uint32_t count = 0;
            std::uint8_t addresses[2];
            if (!GetDramPinAddresses(kind, lane, static_cast<std::uint8_t>(u * 2 + side), &count, addresses))
                continue;
            const std::uint32_t word = base | ChannelSelect(side);
            for (std::uint32_t a = 0; a < count && a < 2; ++a) {
                words[n] = word | static_cast<std::uint32_t>(addresses[a]) << 7;
                LogPinCommand(side, a, base, n, words[n]);
                ++n;
            }
        }
        if (n > 0)
            return SendUmcCommands(n, words, umc);
    }
    return false;
}

bool GDDR6::SetFieldParameter(std::uint32_t kind, std::uint32_t channel, std::uint32_t value, std::uint8_t umc)
{
    Field field{};
    if (!fieldOf(kind, field))
        return false;
    std::uint32_t current = 0;
    // The new field is merged into the current value: without it nothing is sent.
    if (!ReadModeRegister(field.mr, &current, umc))
        return false;
    const std::uint32_t word =
        (current & field.keep) | newField(kind, value) | field.mr << 16 | kMrsBit | ChannelSelect(channel);
    return SendUmcCommands(1, &word, umc);
}

bool GDDR6::SetDramParameter(std::uint32_t kind, std::uint32_t lane, std::uint32_t channel, std::uint32_t value,
                             std::uint8_t umc)
{
    if (kind <= 2)
        return SetPinParameter(kind, lane, channel, value, umc);
    return SetFieldParameter(kind, channel, value, umc);
}

bool GDDR6::GetDramParameter(std::uint32_t kind, std::uint32_t* value, std::uint8_t umc)
{
    std::uint32_t mr = 0, shift = 0, mask = 0;
    switch (kind) {
    case 0: mr = 6, mask = 0x7F; break;
    case 1: mr = 6, mask = 3; break;
    case 2: mr = 9, mask = 0xF; break;
    case 3: mr = 3, mask = 7; break;
    case 4: mr = 3, shift = 3, mask = 7; break;
    case 9: mr = 7, shift = 10, mask = 3; break;
    case 11: mr = 10, shift = 4, mask = 3; break;
    case 12: mr = 10, shift = 6, mask = 3; break;
    default: return false;
    }
    std::uint32_t raw = 0;
    if (value == nullptr || !ReadModeRegister(mr, &raw, umc))
        return false;
    *value = (raw >> shift) & mask;
    return true;
}

bool GDDR6::GetSignedDramParameter(std::uint32_t kind, std::int32_t* value, std::uint8_t umc)
{
    std::uint32_t mr = 0, shift = 0;
    switch (kind) {
    case 3: mr = 3; break;
    case 4: mr = 3, shift = 3; break;
    case 6: mr = 2, shift = 3; break;
    case 7: mr = 2; break;
    case 10: mr = 10; break;
    default: return false;
    }
    std::uint32_t raw = 0;
    if (value == nullptr || !ReadModeRegister(mr, &raw, umc))
        return false;
    if (kind == 10)
        *value = (raw & 7) == 0 ? 0 : signExtend(raw, 4);
    else
        *value = signExtend(raw >> shift, 3);
    return true;
}

bool GDDR6::GetVddRange(float* volts, std::uint8_t umc)
{
    std::uint32_t mr7 = 0;
    if (volts == nullptr || !ReadModeRegister(7, &mr7, umc))
        return false;
    *volts = ((mr7 >> 8) & 3) == 0 ? 1.35f : 1.25f;
    return true;
}

bool GDDR6::GetModeFlag(std::uint32_t flag, bool* set, std::uint8_t umc)
{
    if (set == nullptr)
        return false;
    *set = false;
    if (flag >= kFlagCount)
        return false;
    std::uint32_t raw = 0;
    if (!ReadModeRegister(kFlags[flag].mr, &raw, umc))
        return false;
    const bool bit = (raw >> kFlags[flag].bit) & 1;
    *set = kFlags[flag].inverted ? !bit : bit;
    return true;
}

bool GDDR6::GetEdcHoldPattern(std::uint8_t* pattern, std::uint8_t umc)
{
    std::uint32_t mr4 = 0;
    if (pattern == nullptr || !ReadModeRegister(4, &mr4, umc))
        return false;
    *pattern = static_cast<std::uint8_t>(mr4 & 0xF);
    return true;
}

bool GDDR6::GetSelfRefreshPeriod(std::int32_t* milliseconds, std::uint8_t umc)
{
    std::uint32_t mr2 = 0;
    if (milliseconds == nullptr || !ReadModeRegister(2, &mr2, umc))
        return false;
    static constexpr std::int32_t kPeriods[4] = {32, 128, 16, -1};
    *milliseconds = kPeriods[(mr2 >> 6) & 3];
    return true;
}

bool GDDR6::GetDriveStrength(std::uint32_t* code, std::uint8_t umc)
{
    std::uint32_t mr1 = 0;
    if (code == nullptr || !ReadModeRegister(1, &mr1, umc))
        return false;
    *code = mr1 & 3;
    return true;
}

bool GDDR6::GetDramPinAddresses(std::uint32_t kind, std::uint32_t lane, std::uint8_t channel, std::uint32_t* count,
                                std::uint8_t* addresses)
{
    CRegAccessSeq* seq = window(kChannelAccess, channel);
    if (seq == nullptr || count == nullptr || addresses == nullptr)
        return false;
    *count = 0;
    std::uint32_t byteRemap = 0, bitRemap[2] = {0, 0};
    read(seq, m_aRegs[kByteRemap], byteRemap);
    read(seq, m_aRegs[kBitRemap0], bitRemap[0]);
    read(seq, m_aRegs[kBitRemap0 + 1], bitRemap[1]);
    auto dramByte = [&](std::uint32_t gpuByte) { return gpuByte == 0 ? byteRemap & 3 : (byteRemap >> 4) & 3; };
    auto add = [&](std::uint32_t gpuByte, std::uint32_t pin) {
        addresses[(*count)++] = static_cast<std::uint8_t>(dramByte(gpuByte) << 4 | pin);
    };
    if (lane == 18) {
        const std::uint32_t pin = kind == 1 ? 0xA : 0xF;
        add(0, pin);
        add(1, pin);
    } else if (lane <= 17) {
        const std::uint32_t gpuByte = lane <= 8 ? 0 : 1;
        const std::uint32_t bit = lane <= 8 ? lane : lane - 9;
        std::uint32_t pin = 0;
        if (kind == 1)
            pin = 0xA;
        else if (bit == 8)
            pin = 8;
        else
            pin = (bitRemap[gpuByte] >> (4 * bit)) & 7;
        add(gpuByte, pin);
    }
    return *count > 0;
}

bool GDDR6_UMC87::GetDramPinAddresses(std::uint32_t kind, std::uint32_t lane, std::uint8_t channel,
                                      std::uint32_t* count, std::uint8_t* addresses)
{
    if (window(kChannelAccess, channel) == nullptr || count == nullptr || addresses == nullptr)
        return false;
    return directPins(kind, lane, count, addresses);
}

GDDR6_UMC810::GDDR6_UMC810(CDevice* device, CRegControl* regControl, const std::uint32_t* table,
                           std::uint32_t umcCount)
    : GDDR6(device, regControl, table, umcCount)
{
    std::memcpy(m_aRegs810, table, sizeof m_aRegs810);
}

bool GDDR6_UMC810::ReadModeRegister(std::uint32_t mr, std::uint32_t* value, std::uint8_t umc)
{
    CRegAccessSeq* seq = window(kUmcAccess, umc);
    if (seq == nullptr || value == nullptr || mr > 11)
        return false;
    std::uint32_t state = 0;
    if (!read(seq, m_aRegs810[kDpmState], state))
        return false;
    // Eight block registers per DPM state: state s's copy of a block lies 8 s registers on.
    const std::uint32_t reg = m_aRegs810[kBlock1 + mr / 2] + 8 * (state & 7);
    std::uint32_t raw = 0;
    if (!read(seq, reg, raw))
        return false;
    *value = mr % 2 ? raw >> 16 : raw & 0xFFFF;
    return true;
}

bool GDDR6_UMC810::SendUmcCommands(std::uint32_t count, const std::uint32_t* words, std::uint8_t umc)
{
    return GDDR6::SendUmcCommands(count, words, umc);
}

bool GDDR6_UMC810::SetDramParameter(std::uint32_t kind, std::uint32_t lane, std::uint32_t channel,
                                    std::uint32_t value, std::uint8_t umc)
{
    return GDDR6::SetDramParameter(kind, lane, channel, value, umc);
}

std::uint32_t GDDR6_UMC810::ChannelSelect(std::uint32_t channel) const
{
    if (channel == 0)
        return 2u << 24;
    if (channel == 1)
        return 1u << 24;
    return 0;
}

void GDDR6_UMC810::LogPinCommand(std::uint32_t channel, std::uint32_t indexInChannel, std::uint32_t base,
                                 std::uint32_t index, std::uint32_t word)
{
    log(std::string(channel == 0 ? "channel0, byteCount: " : "channel1, byteCount: ") + std::to_string(indexInChannel) +
        "umcctrl_cmd: 0x" + hex(base));
    log("MR_COMMAND[" + std::to_string(index) + "] : 0x" + hex(word));
}

bool GDDR6_UMC810::GetDramPinAddresses(std::uint32_t kind, std::uint32_t lane, std::uint8_t channel,
                                       std::uint32_t* count, std::uint8_t* addresses)
{
    if (window(kChannelAccess, channel) == nullptr || count == nullptr || addresses == nullptr)
        return false;
    return directPins(kind, lane, count, addresses);
}
