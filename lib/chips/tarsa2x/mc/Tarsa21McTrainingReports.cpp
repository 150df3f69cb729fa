// The Tarsa21 memory controller's training reports: time per training phase, the training history the
// microcode keeps in MISC7 to MISC9, the failed channels and the channels that trained.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ClockControl.h"
#include "controls/mc/McOutput.h"
#include "controls/mc/McPerfMonitor.h"
#include "device/Device.h"

namespace {

constexpr std::uint32_t kMisc7 = 0x15056, kMisc8 = 0x15057, kMisc9 = 0x15058;
constexpr std::uint32_t kTrainingResult = 0x4D, kFailedChannels = 0x59;

constexpr const char* kPhaseLabels[] = {
    "SRIWake start to DRAM train", "DRAM Train Setup", "CA Train", "WCK2CK Train", "RXPHASE Train",
    "RXFRAME Train", "CDR enable + TXPHASE Train", "TXFRAME  Train", "ISI2 RX Train",
    "ISI2 TX Train + TWEDC calculation", "Completing DRAM checkerboard Train", "RX BIST Train", "TX BIST Train",
    "Post training configuration time"};

struct FlagColumn {
    unsigned bit;
    const char* title;
    const char* set;
};
constexpr FlagColumn kFlagColumns[] = {
    {16, "WCK2CK train", "Fail"}, {17, "RXPHASE", "Fail"},     {18, "RXFRAME", "Fail"},
    {19, "2nd RXPHASE", "Fail"},  {20, "TXPHASE", "Fail"},     {21, "TXFRAME", "Fail"},
    {22, "2nd TXPHASE", "Fail"},  {23, "WEDC-FRAME", "Fail"},  {24, "ADR train", "Fail"},
    {25, "FCK Search", "Fail"},   {26, "2nd RXFRAME", "Fail"}, {27, "2nd TXFRAME", "Fail"},
    {28, "BIST-dur-train", "Fail"}, {30, "Control Req", "Timeout"}, {31, "UMC Idle", "Time out"}};

struct StepName {
    std::uint8_t code;
    const char* name;
};
constexpr StepName kStepNames[] = {
    {0, "Idle"}, {1, "UMC Init"}, {2, "PHY Init"}, {3, "DRAM Init"}, {4, "VID detection"},
    {16, "Train setup"}, {17, "Polling CtrlAck"}, {18, "Poll Bus idle"}, {21, "ADR train"},
    {32, "WCK prepare"}, {33, "WCK FCK"}, {34, "WCK P1"}, {35, "WCK P2"}, {36, "WCK P3"}, {48, "TCL train"},
    {64, "RXPHASE prepare"}, {65, "RXPHASE P1"}, {66, "RXPHASE P2"}, {67, "RXPHASE P3"},
    {68, "RXPHASE PI mode"}, {80, "RXFRAME train"}, {96, "TWL train"}, {112, "TXPHASE prepare"},
    {113, "TXPHASE P1"}, {114, "TXPHASE P2"}, {115, "TXPHASE P3"}, {116, "TXPHASE PI mode"},
    {128, "TXFRAME train"}, {144, "WEDC_FRAME train"}, {160, "PBCDR train"}, {176, "Train finish"},
    {177, "Poll CtrlAck"}, {192, "BIST test"}, {200, "VID read"}, {201, "MACO(S3) Enter"},
    {202, "FSM_Wakeup_slf_sre"}, {203, "FSM_Wakeup_slf_srx"}, {204, "FSM_Wakeup_slf_sri"},
    {208, ""}, {224, ""}, {240, "MPLL timeout error"}, {242, "DPM wakeup error"}, {243, "FSM wakeup error"},
    {244, "Stutter wakeup error"}};

std::string padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// A number right-aligned in 8 characters and two blanks.
std::string number(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%8u  ", value);
    return text;
}

bool allTrained(std::uint32_t result)
{
    return result == 0xFE000000u || result == 0xFD000000u;
}

std::string channelName(std::uint32_t umc, std::uint32_t channel)
{
    return std::string(1, static_cast<char>('A' + umc)) + static_cast<char>('0' + channel) + "  ";
}

} // namespace

void CTarsa21McControl::GetTrainingStepName(std::uint8_t code, char* text)
{
    if (text == nullptr)
        return;
    const char* name = "UNKNOWN";
    for (const StepName& step : kStepNames)
        if (step.code == code)
            name = step.name;
    std::strcpy(text, name);
}

bool CTarsa21McControl::ReportTrainingTime(std::uint32_t mode)
{
    EnsureSetUp();
    std::uint32_t engine = 0, memory = 0;
    if (CClockControl* clocks = m_pGraphicsDevice->GetClockControl()) {
        ClockReadFlags flags;
        if (!clocks->GetClocks(&engine, &memory, flags, false))
            memory = 0;
    }
    const std::uint32_t mhz = memory / 100;
    std::ostringstream text;
    char line[64];
    std::snprintf(line, sizeof line, "UCLK: %.2f\n", memory / 100.0);
    text << line << std::string(31, ' ');
    std::vector<std::uint32_t> umcs;
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        if (IsUmcActive(u)) {
            umcs.push_back(u);
            text << "  UMC" << u << "    ";
        }
    text << '\n';
    // Time stamps 79 to 94 of every active UMC.
    std::vector<std::array<std::uint32_t, 16>> stamps(umcs.size());
    for (std::size_t i = 0; i < umcs.size(); ++i)
        for (std::uint32_t k = 0; k < 16; ++k) {
            std::uint32_t value = 0;
            UMCCONFIG_read_UMC(79 + k, &value, umcs[i]);
            stamps[i][k] = value;
        }
    auto stamp = [&](std::size_t i, std::uint32_t k) { return stamps[i][k - 79]; };
    // A divided cell shows "n/a" when the clock in MHz is 0.
    auto divided = [&](std::uint32_t d) { return mhz == 0 ? std::string("     n/a  ") : number(d / mhz); };
    for (std::uint32_t k = 80; k <= 93; ++k) {
        text << padded(kPhaseLabels[k - 80], k >= 90 ? 39 : 40);
        for (std::size_t i = 0; i < umcs.size(); ++i) {
            const std::uint32_t d = stamp(i, k) - stamp(i, k - 1);
            text << (mode == 1 ? divided(d) : number(d * mhz));
        }
        text << '\n';
    }
    text << padded(mode == 0 ? "Total Train time" : "Total Train time(us)", 29);
    for (std::size_t i = 0; i < umcs.size(); ++i) {
        const std::uint32_t d = stamp(i, 93) - stamp(i, 80);
        text << (mode == 0 ? number(d) : divided(d));
    }
    text << '\n' << padded(mode == 0 ? "MP switching time" : "MP switching time(us)", 31);
    for (std::size_t i = 0; i < umcs.size(); ++i) {
        const std::uint32_t d = stamp(i, 94) - stamp(i, 79);
        text << (mode == 0 ? number(d) : divided(d));
    }
    text << '\n';
    hvx::mc::Out() << text.str() << std::flush;
    return true;
}

bool CTarsa21McControl::ReportTrainingHistory()
{
    EnsureSetUp();
    std::ostringstream text;
    text << padded("UMC", 6) << '|' << padded("MISC7", 10) << '|' << padded("MISC8", 10) << '|'
         << padded("MISC9", 10) << '|' << padded("# of Attempts", 14) << '|' << padded("# of Failures", 14) << '|'
         << padded("History", 14) << '|';
    for (const FlagColumn& column : kFlagColumns)
        text << padded(column.title, 14) << '|';
    text << padded("Training Breakpoint", 20) << '|' << padded("FW Progress Status", 20) << "|\n";
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u) {
        if (!IsUmcActive(u))
            continue;
        const std::uint32_t misc7 = UMCReg_Read_UMC(kMisc7, u);
        const std::uint32_t misc8 = UMCReg_Read_UMC(kMisc8, u);
        const std::uint32_t misc9 = UMCReg_Read_UMC(kMisc9, u);
        text << padded("UMC" + std::to_string(u), 6) << ' ' << padded(hex8(misc7), 10) << ' '
             << padded(hex8(misc8), 10) << ' ' << padded(hex8(misc9), 10) << ' '
             << padded(std::to_string(misc7 & 0xFFFF), 14) << ' ' << padded(std::to_string(misc7 >> 16), 14) << ' '
             << padded(hex8(misc8 & 0xFFFF), 14) << ' ';
        for (const FlagColumn& column : kFlagColumns)
            text << padded((misc8 >> column.bit) & 1 ? column.set : "Pass", 14) << ' ';
        char step[32];
        GetTrainingStepName(static_cast<std::uint8_t>(misc9 >> 24), step);
        text << padded(hex8(misc9 & 0xFFFFFF), 20) << ' ' << padded(step, 20) << ' ' << '\n';
    }
    hvx::mc::Out() << text.str() << std::flush;
    return true;
}

bool CTarsa21McControl::ReportFailedChannels()
{
    EnsureSetUp();
    const std::uint32_t result = m_pGraphicsDevice->MMRegRead32(kTrainingResult);
    const std::uint32_t failed = m_pGraphicsDevice->MMRegRead32(kFailedChannels);
    std::string list;
    if (!allTrained(result))
        for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
            for (std::uint32_t c = 0; c < 2 && IsUmcActive(u); ++c)
                if ((failed >> (u * 2 + c)) & 1)
                    list += channelName(u, c);
    if (list.empty() && m_pPerfMonitor) {
        // Error rates in parts per million of the EDC counters memory-tool command 65 set up.
        auto above = [](std::uint64_t errors, std::uint64_t total) {
            if (total == 0)
                return errors != 0;
            return static_cast<float>(errors) * 1000000.0f / static_cast<float>(total) > 50.0f;
        };
        for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
            for (std::uint32_t c = 0; c < 2 && IsUmcActive(u); ++c) {
                const std::uint32_t n = u * 2 + c;
                const std::uint64_t reads = m_pPerfMonitor->ReadCounter(n, 0);
                const std::uint64_t readErrors = m_pPerfMonitor->ReadCounter(n, 1);
                const std::uint64_t writes = m_pPerfMonitor->ReadCounter(n, 2);
                const std::uint64_t writeErrors = m_pPerfMonitor->ReadCounter(n, 3);
                if (above(readErrors, reads) || above(writeErrors, writes))
                    list += channelName(u, c);
            }
    }
    std::ostream& out = hvx::mc::Out();
    if (!list.empty())
        out << "Failed Channels    : " << list << '\n';
    else
        out << "No failed channel detected!\n";
    out << std::flush;
    return true;
}

bool CTarsa21McControl::ReportTrainingSuccess()
{
    EnsureSetUp();
    const std::uint32_t result = m_pGraphicsDevice->MMRegRead32(kTrainingResult);
    const std::uint32_t failed = m_pGraphicsDevice->MMRegRead32(kFailedChannels);
    std::string success, failures;
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        for (std::uint32_t c = 0; c < 2 && IsUmcActive(u); ++c) {
            if (!allTrained(result) && ((failed >> (u * 2 + c)) & 1))
                failures += channelName(u, c);
            else
                success += channelName(u, c);
        }
    std::ostream& out = hvx::mc::Out();
    if (allTrained(result)) {
        out << "Training Success : All Channels (  " << success << ")\n";
    } else {
        if (!success.empty())
            out << "Training Success : " << success << '\n';
        if (!failures.empty())
            out << "Training Fail    : " << failures << '\n';
    }
    out << std::flush;
    return true;
}
