// The endpoint counter engine and the older generations' classes.
#include "perfcounters/PcieEndpointOlder.h"

#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"

#include <cstdio>
#include <ostream>

namespace {

using K = EndpointCounter;
const std::vector<EndpointCounter> kUlrowLayout = {
    {K::NakReceived, 0, 0x0E}, {K::NakGenerated, 0, 0x0F}, {K::Txclk, 0x81, 0x82},   {K::Txclk, 0x81, 0x83},
    {K::Txclk, 0x95, 0x96},    {K::Txclk, 0x95, 0x97},     {K::MstRClk, 0x84, 0x85}, {K::MstRClk, 0x84, 0x86},
    {K::SlvRClk, 0x8A, 0x8B},  {K::SlvRClk, 0x8A, 0x8C}};
const std::vector<EndpointCounter> kZqpLayout = {{K::Txclk, 0x81, 0x82},    {K::Txclk, 0x81, 0x83},
                                                 {K::Txclk, 0x95, 0x96},    {K::Txclk, 0x95, 0x97},
                                                 {K::NakReceived, 0, 0x0E}, {K::NakGenerated, 0, 0x0F}};
const std::vector<EndpointCounter> kTorvik1Layout = {
    {K::Txclk, 0xD1, 0xD2}, {K::Txclk, 0xD1, 0xD3}, {K::NakReceived, 0, 0x71}, {K::NakGenerated, 0, 0x72}};
const std::vector<EndpointCounter> kTorvik3Layout = {{K::Txclk, 0x81, 0x82}, {K::Txclk, 0x81, 0x83}};

bool isNak(const EndpointCounter& c)
{
    return c.kind == K::NakReceived || c.kind == K::NakGenerated;
}

} // namespace

CPcieEndpointGroup::CPcieEndpointGroup(CELNDG_ResourceAccess* access, std::vector<EndpointCounter> layout,
                                       std::uint32_t control)
    : m_pAccess(access), m_layout(std::move(layout)), m_nControl(control)
{
    NoOfCounters = static_cast<int>(m_layout.size());
    CreateStatisticsStructure();
}

CPcieEndpointGroup::~CPcieEndpointGroup()
{
    DeleteStatisticsStructure();
}

void CPcieEndpointGroup::SetName(const char* prefix)
{
    const DeviceRecord r = m_pAccess ? m_pAccess->GetRecord() : DeviceRecord{};
    char name[96];
    std::snprintf(name, sizeof name, "%s%x:%x)", prefix, r.bus, r.devFn);
    GroupName = name;
}

const EventTable* CPcieEndpointGroup::TableOf(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_layout.size())
        return nullptr;
    switch (m_layout[static_cast<std::size_t>(index)].kind) {
    case K::Txclk:
        return m_bMode ? m_pReduced : m_pFull;
    case K::MstRClk:
        return m_pMst;
    case K::SlvRClk:
        return m_pSlv;
    default:
        return nullptr;
    }
}

int CPcieEndpointGroup::GetNumberOfEvents(int index)
{
    if (!IsValidCounter(index))
        return m_bTorvik && index > 1 ? 1 : 0;
    const EndpointCounter& c = m_layout[static_cast<std::size_t>(index)];
    if (isNak(c))
        return 1;
    const EventTable* t = TableOf(index);
    if (!t)
        return 0;
    if (c.kind == K::SlvRClk && m_nSlvRows >= 0 && static_cast<std::size_t>(m_nSlvRows) < t->size())
        return m_nSlvRows;
    return static_cast<int>(t->size());
}

bool CPcieEndpointGroup::GetEventName(int index, int event, char* text)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const EndpointCounter& c = m_layout[static_cast<std::size_t>(index)];
    if (isNak(c)) {
        PerfCopyText(text, c.kind == K::NakReceived ? "NAK_R" : "NAK_G");
        return true;
    }
    const TxclkEvent& e = (*TableOf(index))[static_cast<std::size_t>(event)];
    PerfCopyText(text, PerfEventText(e.Code, e.Text));
    return true;
}

bool CPcieEndpointGroup::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index))
        return false;
    const EndpointCounter& c = m_layout[static_cast<std::size_t>(index)];
    if (isNak(c))
        return true;
    if (event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const std::uint32_t code =
        static_cast<std::uint32_t>((*TableOf(index))[static_cast<std::size_t>(event)].Code) & 0xFF;
    const std::uint32_t shift = (index & 1) ? 8 : 0;
    const std::uint32_t v = RegRead(c.select);
    RegWrite(c.select, (v & ~(0xFFu << shift)) | (code << shift));
    return false; // as the family answers after writing; no caller reads it
}

bool CPcieEndpointGroup::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    const EndpointCounter& c = m_layout[static_cast<std::size_t>(index)];
    if (isNak(c)) {
        if (event)
            *event = 0;
        return true;
    }
    const std::uint32_t v = RegRead(c.select);
    const std::int32_t code = static_cast<std::int32_t>((index & 1) ? (v >> 8) & 0xFF : v & 0xFF);
    const EventTable* t = TableOf(index);
    const int n = GetNumberOfEvents(index);
    for (int p = 0; t && p < n && static_cast<std::size_t>(p) < t->size(); ++p)
        if ((*t)[static_cast<std::size_t>(p)].Code == code) {
            if (event)
                *event = static_cast<std::uint32_t>(p);
            return true;
        }
    return false;
}

void CPcieEndpointGroup::ReadCounter(int index, std::uint32_t* low, std::uint32_t* high)
{
    if (!IsValidCounter(index))
        return;
    const EndpointCounter& c = m_layout[static_cast<std::size_t>(index)];
    std::uint32_t lo = 0, hi = 0;
    if (isNak(c)) {
        lo = RegRead(c.count);
    } else {
        RegWrite(m_nControl, 3);
        if (m_bTorvik)
            RegRead(c.select);
        lo = RegRead(c.count);
        if (m_bFortyBit)
            hi = (RegRead(c.select) >> ((index & 1) ? 24 : 16)) & 0xFF;
    }
    if (low)
        *low = lo;
    if (m_bFortyBit) {
        if (high)
            *high = hi;
        StoreReading(index, lo, hi);
    } else {
        StoreReadingLow(index, lo);
    }
}

void CPcieEndpointGroup::StopCounter(int index)
{
    if (IsValidCounter(index) && !isNak(m_layout[static_cast<std::size_t>(index)]))
        RegWrite(m_nControl, 0);
}

void CPcieEndpointGroup::InitCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    const EndpointCounter& c = m_layout[static_cast<std::size_t>(index)];
    if (!m_bTorvik)
        ResetStatistics(index);
    if (isNak(c)) {
        if (m_bTorvik)
            ResetStatistics(index);
        if (m_nNakReset >= 0) {
            const auto reset = static_cast<std::uint32_t>(m_nNakReset);
            const std::uint32_t v = RegRead(reset);
            RegWrite(reset, v ^ 1u);
            RegWrite(reset, v);
        }
        // The NAK counts are never cleared: the count now is the baseline of the first delta.
        Stats(index).PreviousLow = RegRead(c.count);
        return;
    }
    const std::uint32_t v = RegRead(c.select);
    RegWrite(c.select, 0);
    RegWrite(c.select, v);
    RegWrite(m_nControl, 1);
    if (m_bTorvik)
        ResetStatistics(index);
}

std::string CPcieEndpointGroup::CounterName(const EndpointCounter& c) const
{
    if (m_bTorvik)
        return "GFX TXCLK (%02x:%02x.%01x)";
    switch (c.kind) {
    case K::Txclk:
        return "GFX TXCLK (%02x:%02x.%01x)";
    case K::MstRClk:
        return "GFX MST_R_CLK (%02x:%02x.%01x)";
    case K::SlvRClk:
        return "GFX SLV_R_CLK (%02x:%02x.%01x)";
    default:
        return "GFX NAK (%02x:%02x.%01x)";
    }
}

void CPcieEndpointGroup::GetCounterName(int index, char* text)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_layout.size())
        return;
    const DeviceRecord r = m_pAccess ? m_pAccess->GetRecord() : DeviceRecord{};
    char name[64];
    std::snprintf(name, sizeof name, CounterName(m_layout[static_cast<std::size_t>(index)]).c_str(), r.bus,
                  r.devFn >> 3, r.devFn & 7);
    PerfCopyText(text, name);
}

int CPcieEndpointGroup::EventIDToNameIndex(int index, int eventCode)
{
    const int n = GetNumberOfEvents(index);
    if (m_sLogClass)
        CToolLog::Instance().Debug << m_sLogClass << "::EventIDToNameIndex(), index = " << index
                                   << ", event_id = " << eventCode << std::endl;
    if (index < 0 || static_cast<std::size_t>(index) >= m_layout.size())
        return -1;
    const EndpointCounter& c = m_layout[static_cast<std::size_t>(index)];
    if (isNak(c))
        return 0;
    const EventTable* t = c.kind == K::Txclk ? m_pFull : TableOf(index);
    int result = -1;
    for (int p = 0; t && p < n && static_cast<std::size_t>(p) < t->size(); ++p)
        if ((*t)[static_cast<std::size_t>(p)].Code == eventCode) {
            result = p;
            break;
        }
    if (m_sLogClass)
        CToolLog::Instance().Debug << m_sLogClass << "::EventIDToNameIndex(), translation successful, id = " << result
                                   << std::endl;
    return result;
}

// ---- Torvik.

CPC_PCIEEP_TORVIK1::CPC_PCIEEP_TORVIK1(CELNDG_ResourceAccess* access) : CPcieEndpointGroup(access, kTorvik1Layout, 0xD0)
{
    m_bTorvik = true;
    m_pFull = &PerfEventTable("TORVIK1_EVENTS");
    m_pReduced = &PerfEventTable("TORVIK1_EVENTS_SHORT");
    SetName("PCIEEP_TORVIK1_PERF_COUNTERS(");
}

CPC_PCIEEP_TORVIK3::CPC_PCIEEP_TORVIK3(CELNDG_ResourceAccess* access) : CPC_PCIEEP_TORVIK1(access)
{
    m_layout = kTorvik3Layout;
    m_nControl = 0x80;
    NoOfCounters = 2;
    m_pFull = &PerfEventTable("TORVIK3_EVENTS");
    m_pReduced = &PerfEventTable("TORVIK3_EVENTS_SHORT");
    SetName("PCIEEP_TORVIK3_PERF_COUNTERS(");
}

std::uint32_t CPC_PCIEEP_TORVIK1::RegRead(std::uint32_t reg) const
{
    return m_pAccess ? m_pAccess->PCIEPortRegRead32(reg) : 0;
}

void CPC_PCIEEP_TORVIK1::RegWrite(std::uint32_t reg, std::uint32_t value) const
{
    if (m_pAccess)
        m_pAccess->PCIEPortRegWrite32(reg, value);
}

// ---- Ulrow family.

CPC_PCIEEP_ULROW::CPC_PCIEEP_ULROW(CELNDG_ResourceAccess* access) : CPcieEndpointGroup(access, kUlrowLayout, 0x80)
{
    m_nNakReset = 0x12;
    m_sLogClass = "CPC_PCIEEP_ULROW";
    Tables("ULROW_TXCLK_EVENTS", "ULROW_TXCLK_EVENTS_SHORT", "ULROW_MST_R_CLK_EVENTS", "ULROW_MST_R_CLK_EVENTS", 57);
    SetName("PCIEEP_ULROW_PERF_COUNTERS(");
}

void CPC_PCIEEP_ULROW::Tables(const char* full, const char* reduced, const char* mst, const char* slv, int slvRows)
{
    m_pFull = &PerfEventTable(full);
    m_pReduced = &PerfEventTable(reduced);
    m_pMst = &PerfEventTable(mst);
    m_pSlv = &PerfEventTable(slv);
    m_nSlvRows = slvRows;
}

void CPC_PCIEEP_ULROW::SetMode(bool mode)
{
    CPerformanceCounters::SetMode(mode);
    NoOfCounters = mode ? 6 : static_cast<int>(m_layout.size());
}

std::uint32_t CPC_PCIEEP_ULROW::RegRead(std::uint32_t reg) const
{
    return m_pAccess ? m_pAccess->PCIERegRead32(reg + m_nOffset) : 0;
}

void CPC_PCIEEP_ULROW::RegWrite(std::uint32_t reg, std::uint32_t value) const
{
    if (m_pAccess)
        m_pAccess->PCIERegWrite32(reg + m_nOffset, value);
}

CPC_PCIEEP_MARROWIN::CPC_PCIEEP_MARROWIN(CELNDG_ResourceAccess* access) : CPC_PCIEEP_ULROW(access)
{
    Tables("MARROWIN_TXCLK_EVENTS", "MARROWIN_TXCLK_EVENTS_SHORT", "MARROWIN_MST_R_CLK_EVENTS",
           "MARROWIN_MST_R_CLK_EVENTS", 56);
    SetName("PCIEEP_MARROWIN_PERF_COUNTERS(");
}

CPC_PCIEEP_HALLON::CPC_PCIEEP_HALLON(CELNDG_ResourceAccess* access) : CPC_PCIEEP_ULROW(access)
{
    Tables("HALLON_TXCLK_EVENTS", "ULROW_TXCLK_EVENTS_SHORT", "ULROW_MST_R_CLK_EVENTS", "ULROW_MST_R_CLK_EVENTS", 57);
    SetName("PCIEEP_HALLON_PERF_COUNTERS(");
}

CPC_PCIEEP_COSTMAR::CPC_PCIEEP_COSTMAR(CELNDG_ResourceAccess* access) : CPC_PCIEEP_ULROW(access)
{
    m_nOffset = 0x1400000;
    Tables("MARROWIN_TXCLK_EVENTS", "MARROWIN_TXCLK_EVENTS_SHORT", "MARROWIN_MST_R_CLK_EVENTS",
           "COSTMAR_SLV_R_CLK_EVENTS", -1);
    SetName("PCIEEP_COSTMAR_PERF_COUNTERS(");
}

CPC_PCIEEP_VOSTMAR::CPC_PCIEEP_VOSTMAR(CELNDG_ResourceAccess* access) : CPC_PCIEEP_COSTMAR(access)
{
    Tables("VOSTMAR_TXCLK_EVENTS", "MARROWIN_TXCLK_EVENTS_SHORT", "MARROWIN_MST_R_CLK_EVENTS",
           "COSTMAR_SLV_R_CLK_EVENTS", -1);
    SetName("PCIEEP_VOSTMAR_PERF_COUNTERS(");
}

CPC_PCIEEP_AOSTMAR::CPC_PCIEEP_AOSTMAR(CELNDG_ResourceAccess* access) : CPC_PCIEEP_VOSTMAR(access)
{
    Tables("AOSTMAR_TXCLK_EVENTS", "AOSTMAR_TXCLK_EVENTS_SHORT", "MARROWIN_MST_R_CLK_EVENTS",
           "COSTMAR_SLV_R_CLK_EVENTS", -1);
    SetName("PCIEEP_AOSTMAR_PERF_COUNTERS(");
}

CPC_PCIEEP_PELM10::CPC_PCIEEP_PELM10(CELNDG_ResourceAccess* access) : CPC_PCIEEP_ULROW(access)
{
    m_bFortyBit = true;
    Tables("PELM10_TXCLK_EVENTS", "AOSTMAR_TXCLK_EVENTS_SHORT", "MARROWIN_MST_R_CLK_EVENTS", "COSTMAR_SLV_R_CLK_EVENTS",
           -1);
    SetName("PCIEEP_PELM10_PERF_COUNTERS(");
}

std::uint32_t CPC_PCIEEP_PELM10::RegRead(std::uint32_t reg) const
{
    return m_pAccess ? m_pAccess->SMNRegRead32(0x11180000 + 4 * reg) : 0;
}

void CPC_PCIEEP_PELM10::RegWrite(std::uint32_t reg, std::uint32_t value) const
{
    if (m_pAccess)
        m_pAccess->SMNRegWrite32(0x11180000 + 4 * reg, value);
}

// ---- ZQP: Ulrow numbers through the memory-mapped index pair 0x5630/0x5634, the index put back.

CPC_PCIEEP_ZQP::CPC_PCIEEP_ZQP(CELNDG_ResourceAccess* access) : CPC_PCIEEP_ULROW(access)
{
    m_layout = kZqpLayout;
    NoOfCounters = 6;
    m_sLogClass = nullptr;
    SetName("PCIEEP_ZQP_PERF_COUNTERS(");
}

void CPC_PCIEEP_ZQP::SetMode(bool mode)
{
    CPerformanceCounters::SetMode(mode);
}

int CPC_PCIEEP_ZQP::GetNumberOfEvents(int index)
{
    return CPcieEndpointGroup::GetNumberOfEvents(index);
}

int CPC_PCIEEP_ZQP::EventIDToNameIndex(int index, int eventCode)
{
    if (!IsValidCounter(index))
        return -1;
    const EndpointCounter& c = m_layout[static_cast<std::size_t>(index)];
    if (c.kind != K::Txclk)
        return 0;
    return PerfFindEventCode(*TableOf(index), eventCode);
}

std::string CPC_PCIEEP_ZQP::CounterName(const EndpointCounter&) const
{
    return "ZQP TXCLK (%02x:%02x.%01x)";
}

std::uint32_t CPC_PCIEEP_ZQP::RegRead(std::uint32_t reg) const
{
    if (!m_pAccess)
        return 0;
    const std::uint32_t old = m_pAccess->MMRegRead32(0x5630);
    m_pAccess->MMRegWrite32(0x5630, reg);
    const std::uint32_t v = m_pAccess->MMRegRead32(0x5634);
    m_pAccess->MMRegWrite32(0x5630, old);
    return v;
}

void CPC_PCIEEP_ZQP::RegWrite(std::uint32_t reg, std::uint32_t value) const
{
    if (!m_pAccess)
        return;
    const std::uint32_t old = m_pAccess->MMRegRead32(0x5630);
    m_pAccess->MMRegWrite32(0x5630, reg);
    m_pAccess->MMRegWrite32(0x5634, value);
    m_pAccess->MMRegWrite32(0x5630, old);
}
