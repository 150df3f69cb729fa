// The Tarsa21 memory controller's counter tools: the UMCFunctions switch over the performance monitor and
// counter group, the event catalogue, the EDC counter set-up and report, and the PMG latency monitor.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <cstring>
#include <ios>
#include <ostream>
#include <sstream>

#include "access/ToolLog.h"
#include "controls/ClockControl.h"
#include "controls/mc/McCounterGroup.h"
#include "controls/mc/McOutput.h"
#include "controls/mc/McPerfMonitor.h"
#include "device/Device.h"
#include "device/Environment.h"
#include "device/Tool.h"

namespace {

struct CatalogueRow {
    std::uint32_t id;
    const char* name;
    const char* description;
    std::uint32_t mask;
};

constexpr CatalogueRow kCatalogue[] = {
    {1, "INCOMING PH", "DCQ Incoming request was a page hit", 0x67},
    {2, "INCOMING PM", "DCQ Incoming request was a page miss", 0x67},
    {3, "INCOMING PC", "DCQ Incoming request was a page conflict", 0x67},
    {4, "INCOMING PGT MISS", "DCQ Incoming request was a page table miss", 0x67},
    {5, "ACT CMD", "ARB ACTIVATE command sent", 0x7B},
    {6, "PCHG CMD", "ARB PRECHARGE command sent (For a page conflict in DCQ)", 0x7B},
    {7, "SPEC PCHG CMD", "ARB PRECHARGE due to idle cycle timeout", 0x58},
    {8, "PCHG ALL CMD", "ARB PRECHARGE ALL command sent", 0x58},
    {9, "OTHER PCGH CMD", "ARB PRECHARGE due to other events", 0x58},
    {10, "CAS CMD", "ARB CAS command sent", 0x7F},
    {11, "CAS WITH AP", "CAS command with Auto Precharge", 0x7F},
    {12, "CAS WITH BURST CHOP", "CAS command with Burst Chop for a 32B request in a 64B DRAM", 0x7B},
    {13, "TURNAROUND READ/WRITE", "Read to Write/ write to Read Turn Arounds", 0x59},
    {14, "BACK2BACK SAME BANK GROUP", "Back to Back reads/writes to the same Bank group", 0x59},
    {15, "BACK2BACK DIFF BANK GROUP SAME CS", "Back to Back reads/writes to different Bank group", 0x59},
    {16, "BACK2BACK DIFF CID SAME CS", "Back to back reads/writes to different CID but same CS", 0x49},
    {17, "BACK2BACK DIFF CS SAME DIMM", "Back to Back reads/writes to different CS, same DIMM", 0x49},
    {18, "BACK2BACK DIFF DIMM", "Back to Back reads/writes to different DIMM", 0x41},
    {19, "CMD CLOT CLOKCS", "# of clocks valid command sent", 0x58},
    {20, "DATA SLOT CLOCKS", "# of clocks data bus is utilized", 0x7F},
    {21, "PAGE TABLE OVERFLOW", "Page table overflow", 0x00},
    {22, "CMD ERROR (PARITY)", "# of Parity errors", 0x58},
    {23, "DATA ERROR (EDC,WRCRC)", "# of data errors WRCRC or WR EDC and RD EDC", 0x59},
    {24, "Retry Parity", "# times parity retry", 0x58},
    {25, "Retry CRC", "# times CRC retry", 0x59},
    {26, "BYPASS SATURATION", "# of times Bypass Saturation is reached", 0x23},
    {27, "PARTIAL PRECHARGE PWR DWN CLKS", "# of clocks any channel is in precharge power down mode", 0x48},
    {28, "THERMAL THROTTLE CLKS", "# of clocks in when thermal throttle is enabled", 0x40},
    {29, "DCQ OCCUPANCY (>0)", "Atleast one valid entry waiting in the DCQ", 0x7F},
    {30, "DCQ OCCUPANCY (>25%)", "Valid entries waiting in the DCQ", 0x7F},
    {31, "DCQ OCCUPANCY (>50)", "Valid entries waiting in the DCQ", 0x7F},
    {32, "DCQ OCCUPANCY (>75)", "Valid entries waiting in the DCQ", 0x7F},
    {33, "DCQ OCCUPANCY (>90)", "Valid entries waiting in the DCQ", 0x7F},
    {34, "SELF REFRESH CLKS", "# of clocks in Self Refresh", 0x00},
    {35, "PRECHARGE PWR DWN ALL CLKS", "# of clocks all channels are in precharge power down mode", 0x48},
    {37, "AUTO REFRESH CNT", "Auto Refresh Request", 0x59},
    {38, "BEQ RDWR CMD", "Number of Rd/Wr Beq sent", 0x01},
    {39, "BEQ EDC ERR", "Number of EDC Err", 0x01},
};
static_assert(sizeof kCatalogue / sizeof kCatalogue[0] == 38);

// Texts copied into a caller's buffer that carries no length are cut to this, terminator included.
constexpr std::size_t kEventTextBytes = 256;

constexpr const char* kPmgEvents[] = {"CLK_CNT",     "Pstate_entry",       "Pstate_exit",        "Cstate_entry",
                                      "Cstate_exit", "PSR_entry",          "PSR_exit",           "S3_entry",
                                      "TRAIN_TIME",  "PHY_LP2_exit",       "Pstate_CTRL_SWITCH", "Cstate_CTRL_SWITCH",
                                      "PGFSM_PWRDN", "PGFSM_PWRUP"};

std::string pad(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

template <class T> std::string cell(const T& value, std::size_t width)
{
    std::ostringstream s;
    s << value;
    return pad(s.str(), width);
}

float ppm(std::uint64_t errors, std::uint64_t total)
{
    return static_cast<float>(errors * 1000000ull) / static_cast<float>(total);
}

} // namespace

void CTarsa21McControl::AddEventCatalogue()
{
    EnsureSetUp();
    if (m_bEventCatalogueAdded || !m_pPerfMonitor)
        return;
    for (const CatalogueRow& row : kCatalogue)
        m_pPerfMonitor->AddEvent({row.name, row.description, row.id, row.mask});
    m_bEventCatalogueAdded = true;
}

bool CTarsa21McControl::GetPerfCounterInfo(std::uint32_t kind, void* input, void* output)
{
    AddEventCatalogue();
    auto* p = static_cast<std::uint32_t*>(input);
    if (p == nullptr || !m_pPerfMonitor)
        return false;
    switch (kind) {
    case 1:
        p[0] = 5;
        return true;
    case 2:
        p[0] = m_pPerfMonitor->GetEventCount();
        return true;
    case 3:
    case 4: {
        if (output == nullptr || p[0] >= m_pPerfMonitor->GetEventCount())
            return false;
        const std::string text =
            kind == 3 ? m_pPerfMonitor->GetEventName(p[0]) : m_pPerfMonitor->GetEventDescription(p[0]);
        std::snprintf(static_cast<char*>(output), kEventTextBytes, "%s", text.c_str());
        return true;
    }
    default:
        return false;
    }
}

bool CTarsa21McControl::UMCFunctions(std::uint32_t id, void* input, void* output)
{
    EnsureSetUp();
    auto* p = static_cast<std::uint32_t*>(input);
    auto* q = static_cast<std::uint32_t*>(output);
    CMcPerfMonitor* monitor = m_pPerfMonitor.get();
    CMcCounterGroup* group = m_pCounterGroup.get();
    if (monitor == nullptr || group == nullptr)
        return false;
    // Ids that read p[0] or fill q refuse a missing buffer.
    const bool needsP = id <= 11 || id == 16 || id == 17;
    const bool needsQ = (id >= 1 && id <= 5) || id == 8 || id == 12;
    if ((needsP && p == nullptr) || (needsQ && q == nullptr))
        return false;
    // Every enabled channel by its number (a disabled channel in between is skipped).
    auto enabledChannels = [&](auto&& each) {
        for (std::uint32_t i = 0; i < nTotalActiveChannels && i < kMaxChannels; ++i)
            each(ChannelList[i]);
    };
    switch (id) {
    case 0:
        p[0] = 13;
        return true;
    case 1: return monitor->GetSelectedEvent(p[0], q);
    case 2: return group->ReadAll(p[0], q);
    case 3:
        enabledChannels([&](std::uint32_t c) {
            if (p[0] >> (c % 32) & 1)
                group->Read(c, &q[c]);
        });
        return true;
    case 4: return monitor->ReadClockCounter(p[0], q);
    case 5: return monitor->ReadChannelCounters(p[0], q);
    case 6:
    case 7:
        enabledChannels([&](std::uint32_t c) {
            if (p[0] >> (c % 32) & 1) {
                if (id == 6)
                    group->Stop(c);
                else
                    group->Start(c);
            }
        });
        return true;
    case 8:
        enabledChannels([&](std::uint32_t c) {
            monitor->SelectEventByIndex(c, p[0], static_cast<std::int32_t>(q[0]), q[1]);
        });
        return true;
    case 9: return monitor->ReportBandwidth(p[0], 37);
    case 10: return monitor->ClearCounters(p[0]);
    case 11: return monitor->ReportClockCounters(p[0]);
    case 12: return monitor->StartCounters(q);
    case 16: return monitor->ReportEdc(p[0]);
    case 17: return monitor->ReportPowerDown(p[0]);
    default: return false;
    }
}

void CTarsa21McControl::SetupEdcCounters(std::uint32_t layout)
{
    // The monitor selects events of its catalogue only.
    AddEventCatalogue();
    if (!m_pPerfMonitor)
        return;
    for (std::uint32_t c = 0; c < 2 * m_nUmcCount; ++c) {
        m_pPerfMonitor->SelectEventById(c, 1, 39, 0);
        m_pPerfMonitor->SelectEventById(c, 3, 39, 1);
        if (layout != 2)
            m_pPerfMonitor->SelectEventById(c, 0, 38, 0);
        if (layout != 1)
            m_pPerfMonitor->SelectEventById(c, 2, 38, 1);
        m_pPerfMonitor->ClearChannelCounters(c);
    }
}

void CTarsa21McControl::ReportEdcCounters(std::uint32_t flags)
{
    EnsureSetUp();
    if (!m_pPerfMonitor)
        return;
    std::uint32_t engine = 0, memory = 0;
    if (CClockControl* clocks = m_pGraphicsDevice->GetClockControl()) {
        ClockReadFlags read;
        if (!clocks->GetClocks(&engine, &memory, read, false))
            memory = 0;
    }
    std::ostream& out = hvx::mc::Out();
    std::ostringstream text;
    auto count = [&](std::uint32_t channel, std::uint32_t counter) { return m_pPerfMonitor->ReadCounter(channel, counter); };
    if (flags == 7) {
        std::vector<std::uint32_t> umcs;
        text << std::string(20, ' ');
        for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
            if (IsUmcActive(u)) {
                umcs.push_back(u);
                text << cell("UMC" + std::to_string(u), 20);
            }
        struct Row {
            const char* label;
            std::uint32_t sub, counter;
            bool errors;
        } rows[] = {{"CH0 READ", 0, 0, false},  {"CH0 REDC", 0, 1, true},  {"CH1 READ", 1, 0, false},
                    {"CH1 REDC", 1, 1, true},   {"CH0 WRITE", 0, 2, false}, {"CH0 WEDC", 0, 3, true},
                    {"CH1 WRITE", 1, 2, false}, {"CH1 WEDC", 1, 3, true}};
        for (const Row& row : rows) {
            text << "\n" << pad(row.label, 20);
            for (std::uint32_t u : umcs) {
                const std::uint32_t c = 2 * u + row.sub;
                const std::uint64_t value = count(c, row.counter);
                if (!row.errors) {
                    text << cell(value, 20);
                } else {
                    std::ostringstream v;
                    v << value << "(" << ppm(value, count(c, row.counter - 1)) << "ppm)";
                    text << cell(v.str(), 20);
                }
            }
        }
    } else {
        if (flags & 4) {
            text << pad("Counter", 20);
            for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
                if (IsUmcActive(u))
                    for (std::uint32_t j = 0; j < 2; ++j)
                        text << cell("UMC" + std::to_string(u) + "-CH" + std::to_string(j), 10);
            text << pad("Total", 10) << "\n";
        }
        for (std::uint32_t pass = 0; pass < 2; ++pass) {
            if (!(flags & (1u << pass)))
                continue;
            std::ostringstream label;
            label << (pass == 0 ? "REDC: " : "WEDC: ") << memory * 0.01 << "MHz";
            text << pad(label.str(), 20);
            std::uint32_t sum = 0;
            for (std::uint32_t c = 0; c < 2 * m_nUmcCount; ++c) {
                if (!IsUmcActive(c / 2))
                    continue;
                const std::uint32_t v = static_cast<std::uint32_t>(count(c, pass == 0 ? 1 : 3));
                sum += v;
                text << cell(v, 10);
            }
            text << cell(sum, 10) << "\n";
        }
    }
    out << text.str();
    out.flush();
}

void CTarsa21McControl::GetPmgEventName(std::uint32_t event, char* buffer)
{
    if (buffer == nullptr)
        return;
    const char* name = event < sizeof kPmgEvents / sizeof kPmgEvents[0] ? kPmgEvents[event] : "UNKNOWN";
    std::strcpy(buffer, name);
}

void CTarsa21McControl::MoniterPMGCounter(const std::uint32_t* p)
{
    EnsureSetUp();
    if (p == nullptr)
        return;
    auto& log = CToolLog::Instance();
    constexpr std::uint32_t kCfg = 0x15049, kMaxLat = 0x15048, kClock = 0x17272;
    struct Measured {
        std::uint32_t umc, channel, latency, mhz;
    };
    std::vector<Measured> measured;
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u) {
        if (!IsUmcActive(u))
            continue;
        const std::uint32_t firstClock = UMCReg_Read_UMC(kClock, u);
        const std::uint32_t before = UMCReg_Read_UMC(kCfg, u);
        log.Debug << "CTarsa21McControl::MoniterPMGCounter - for umc" << u
                  << "Readback from UMCCTRL_PMGMON_CFG before write = " << std::hex << before << std::dec << std::endl;
        UMCReg_Write_UMC(kCfg, (p[0] & 0xF) | 0x40000000u, u);
        UMCReg_Write_UMC(kCfg, (p[0] & 0xF) | 0x20000000u, u);
        const std::uint32_t after = UMCReg_Read_UMC(kCfg, u);
        log.Debug << "CTarsa21McControl::MoniterPMGCounter - for umc" << u
                  << " Readback from UMCCTRL_PMGMON_CFG after write = " << std::hex << after << std::dec << std::endl;
        if (environment)
            environment->MicroSecondDelay(p[1]);
        else
            Wait(p[1]);
        const std::uint32_t mhz = (p[0] == 1 ? firstClock : UMCReg_Read_UMC(kClock, u)) / 10;
        log.Debug << "CTarsa21McControl::MoniterPMGCounter - for umc" << u
                  << " Readback from CLK1_CLK0_CURRENT_CNT = " << mhz << std::endl;
        const std::uint32_t cfg = UMCReg_Read_UMC(kCfg, u);
        const std::uint32_t latency = UMCReg_Read_UMC(kMaxLat, u);
        log.Debug << "CTarsa21McControl::MoniterPMGCounter - for umc" << u
                  << " Readback from UMCCTRL_PMGMON_MAXLAT = " << std::hex << latency << std::dec << std::endl;
        measured.push_back({u, (cfg >> 24) & 7, latency, mhz});
    }
    char name[32];
    GetPmgEventName(p[0], name);
    std::ostringstream text;
    // The first measured UMC's clock; the microsecond row divides by each UMC's own clock ("n/a" at 0 MHz).
    text << pad("UCLK_Mhz:" + std::to_string(measured.empty() ? 0 : measured.front().mhz), 30);
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        text << cell("UMC" + std::to_string(u), 11);
    text << "\n" << pad("Channel:", 30);
    for (const Measured& m : measured)
        text << cell(m.channel, 11);
    text << "\n" << pad(std::string(name) + "_in_ck:", 30);
    for (const Measured& m : measured) {
        std::ostringstream v;
        v << "0x" << std::hex << m.latency;
        text << pad(v.str(), 11);
    }
    text << "\n" << pad(std::string(name) + "_in_us:", 30);
    for (const Measured& m : measured) {
        if (m.mhz == 0)
            text << cell("n/a", 11);
        else
            text << cell(static_cast<double>(m.latency) / m.mhz, 11);
    }
    text << "\n";
    std::ostream& out = hvx::mc::Out();
    out << text.str();
    out.flush();
}
