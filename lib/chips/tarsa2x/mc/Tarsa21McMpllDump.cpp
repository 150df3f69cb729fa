// The Tarsa21 memory controller's GDDR6 information report and the MPLL register dump.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "access/ToolLog.h"
#include "controls/ClockControl.h"
#include "controls/mc/McOutput.h"
#include "device/Device.h"
#include "vbios/BranoxCmdDataControl.h"
#include "vbios/BranoxDataControls.h"

namespace {

constexpr std::uint32_t kMemoryInfo = 0x50;
constexpr std::uint32_t kUclkCount = 0x17272, kUclkDivCount = 0x17273, kDfs0 = 0x1723F, kDfs1 = 0x17249;

const char* vendorName(std::uint32_t id)
{
    switch (id) {
    case 1: return "SAMSUNG";
    case 6: return "SK HYNIX";
    case 15: return "MICRON";
    default: return "UNKNOWN";
    }
}

std::uint32_t densityGb(std::uint32_t code)
{
    static constexpr std::uint32_t kDensity[6] = {0, 4, 6, 8, 12, 16};
    return code < 6 ? kDensity[code] : code;
}

struct PllRow {
    const char* name;
    std::uint32_t address;
};
constexpr PllRow kAphyRows[] = {
    {"MPHY_TIMER_REF", 0x40},   {"MPHY_MPLL_REFCLK_DIV", 0x270}, {"MPHY_MPLL_FDBCK_DIV", 0x278},
    {"MPHY_MPLL_POST_DIV", 0x280}, {"MPHY_MPLL_CP", 0x250},      {"MPHY_MPLL_LF_RZ", 0x268},
    {"MPHY_MPLL_LF_C", 0x260},  {"ACPLL_PRE_DIV", 0x380},        {"ACPLL_FDBCK_DIV", 0x370},
    {"ACPLL_POST_DIV", 0x378},  {"ACPLL_VCORANGE", 0x390},       {"ACPLL_CP", 0x350},
    {"ACPLL_LF_RZ", 0x368},     {"ACPLL_LF_C", 0x360},
};
constexpr PllRow kDphyRows[] = {
    {"DPLL_FDBCK_DIV", 0x6F0}, {"DPLL_POST_DIV", 0x6F8}, {"DPLL_CP", 0x6D0},   {"DPLL_LF_RZ", 0x6E8},
    {"DPLL_LF_C", 0x6E0},      {"BYTE_DPHY_PI_FREQ_SEL", 0x5C0}, {"BG_IBIAS_EN", 0x5B0},
};

} // namespace

double CTarsa21McControl::DfsDivider(std::uint32_t control)
{
    const std::uint32_t b = control & 0xFF;
    if (b <= 63)
        return b * 0.25;
    if (b <= 95)
        return (b - 64) * 0.5 + 16;
    if (b <= 126)
        return (b - 96) + 32.0;
    return b == 127 ? 128.0 : 0.0;
}

void CTarsa21McControl::DisplayGDDR6Information()
{
    EnsureSetUp();
    std::ostringstream text;
    CClockControl* clocks = m_pGraphicsDevice->GetClockControl();
    bool clocksRead = false;
    if (clocks != nullptr) {
        ClockReadFlags flags;
        clocksRead = clocks->GetClocks(&m_nSclk, &m_nMclk, flags, false);
    }
    text << "GDDR6 Information (" << m_nMclk / 100 << "M/" << m_nSclk / 100 << "E):\n";
    std::uint32_t channels[kMaxChannels];
    const std::uint32_t count = std::min<std::uint32_t>(nTotalActiveChannels, kMaxChannels);
    std::copy(ChannelList, ChannelList + kMaxChannels, channels);
    const bool graphics = SetConsoleGraphicsMode();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t c = channels[i];
        const std::uint32_t vendor = m_pGraphicsDevice->MMRegRead32(kMemoryInfo) & 0xF;
        const std::uint32_t revision = (m_pGraphicsDevice->MMRegRead32(kMemoryInfo) >> 4) & 0xF;
        std::string part;
        if (CBranoxCmdDataControl* vbios = m_pGraphicsDevice->GetBranoxCmdDataControl())
            if (CBranoxMemoryDataControl* memory = vbios->GetMemoryDataControl())
                if (const char* number = memory->GetPartNumber())
                    part = std::string(number).substr(0, 19);
        const std::uint32_t density = densityGb((m_pGraphicsDevice->MMRegRead32(kMemoryInfo) >> 8) & 0xF);
        std::uint32_t temperature = 0;
        const bool hot = ReadGddr6Temperature(c / 2, &temperature);
        char vid[16];
        std::snprintf(vid, sizeof vid, "%08x", vendor);
        text << "CH " << static_cast<char>('A' + c / 2) << c % 2 << ": VID=0x" << vid << " " << vendorName(vendor)
             << " " << part << " Rev:0x" << std::hex << revision << std::dec << " Density:" << density << "Gb"
             << " FIFO:6 " << (hot ? std::to_string(temperature) : std::string("N/A")) << "\n";
        Wait(20);
    }
    // The memory clock is programmed again at the value read; without a reading there is nothing to
    // program it with.
    if (clocks != nullptr && clocksRead) {
        std::uint32_t newEngine = 0, newMemory = 0;
        clocks->SetClocks(0, &newEngine, m_nMclk, &newMemory, 0, ClockOptions{});
    } else {
        CToolLog::Instance().Error << "CTarsa21McControl::DisplayGDDR6Information - the clocks could not be read, "
                                      "the memory clock is left as it is"
                                   << std::endl;
    }
    if (graphics)
        SetConsoleTextMode();
    hvx::mc::Out() << text.str();
    hvx::mc::Out().flush();
}

bool CTarsa21McControl::DumpMPLLRegisters()
{
    EnsureSetUp();
    static constexpr const char* kFile = "MPLL_DUMP.log";
    std::ofstream file(kFile, std::ios::out | std::ios::trunc);
    if (!file) {
        hvx::mc::Out() << "Cannot create " << kFile << "\n";
        hvx::mc::Out().flush();
        return false;
    }
    std::stringstream cell;
    auto value = [&](int width) {
        const std::string text = PadStreamText(cell, width);
        cell.str({});
        cell.clear();
        return text;
    };
    auto clockLine = [&](const char* label) { file << PadRight(label, 37) << value(12) << "\n"; };
    const std::uint32_t uclk = UMCReg_Read_UMC(kUclkCount, 0) / 10;
    cell << uclk << "MHz";
    clockLine("CLK1_CLK0_CURRENT_CNT_n0 (UCLK)");
    cell << UMCReg_Read_UMC(kUclkDivCount, 0) / 10 << "MHz";
    clockLine("CLK1_CLK1_CURRENT_CNT_n0 (UCLK_div)");
    cell << DfsDivider(UMCReg_Read_UMC(kDfs0, 0));
    clockLine("CLK1_CLK0_DFS_CNTL_n0 (UCLK)");
    const double divider = DfsDivider(UMCReg_Read_UMC(kDfs1, 0));
    cell << divider;
    clockLine("CLK1_CLK1_DFS_CNTL_n0 (UCLK)");
    // N: the UCLK of the first line over the CLK1 DFS divider.
    if (divider == 0)
        cell << "n/a";
    else
        cell << uclk / divider;
    clockLine("N");
    file << "\n";
    auto table = [&](const PllRow* rows, std::size_t n, std::uint32_t selector) {
        m_RegDumpList.clear();
        for (std::size_t i = 0; i < n; ++i)
            m_RegDumpList.push_back({rows[i].name, static_cast<std::int32_t>(rows[i].address)});
        for (const RegDumpEntry& row : m_RegDumpList) {
            file << PadRight(row.name, 25);
            for (std::uint32_t k = 0; k < 4; ++k) {
                cell << "0x" << std::hex << ApbPhyCsrRead(static_cast<std::uint32_t>(row.address) + k, 0, selector)
                     << std::dec;
                file << value(10);
            }
            file << "\n";
            file.flush();
        }
    };
    table(kAphyRows, std::size(kAphyRows), kAphy);
    table(kDphyRows, std::size(kDphyRows), kDphy);
    file.close();
    hvx::mc::Out() << "MPLL Dump file : " << kFile << "\n";
    hvx::mc::Out().flush();
    return true;
}
