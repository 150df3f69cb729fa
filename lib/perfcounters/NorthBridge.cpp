// The north bridge's retry and ORB counter groups.
#include "perfcounters/NorthBridge.h"

#include "access/RegFunctions.h"

#include <cstdio>

namespace {
std::string busName(const char* format, unsigned bus)
{
    char text[64];
    std::snprintf(text, sizeof text, format, bus);
    return text;
}
std::string groupName(const char* prefix, unsigned bus, unsigned devfn)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s(%x:%x)", prefix, bus, devfn);
    return text;
}
} // namespace

// ---- Retry counter.

CPC_NB_RetryCounters::CPC_NB_RetryCounters(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn)
    : m_nSegment(segment), m_nBus(bus), m_nDevFn(devfn)
{
    NoOfCounters = 1;
    CreateStatisticsStructure();
    GroupName = groupName("NB_RETRY_COUNTERS", bus, devfn);
}

CPC_NB_RetryCounters::~CPC_NB_RetryCounters()
{
    DeleteStatisticsStructure();
}

bool CPC_NB_RetryCounters::SelectEvent(int index, int)
{
    return index == 0;
}

bool CPC_NB_RetryCounters::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (index != 0)
        return false;
    if (event)
        *event = 0;
    return true;
}

void CPC_NB_RetryCounters::ReadCounter(int index, std::uint32_t* low, std::uint32_t*)
{
    if (!IsValidCounter(index))
        return;
    std::uint32_t v = 0;
    PCI_readdword(m_nSegment, m_nBus, m_nDevFn, 0x48, &v);
    v &= 0xFFFF;
    if (low)
        *low = v;
    StoreReadingLow(index, v);
}

void CPC_NB_RetryCounters::InitCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    PCI_writeword(m_nSegment, m_nBus, m_nDevFn, 0x48, 0);
    std::uint32_t control = 0;
    PCI_readdword(m_nSegment, m_nBus, m_nDevFn, 0x44, &control);
    PCI_writedword(m_nSegment, m_nBus, m_nDevFn, 0x44, control | 0x200);
    ResetStatistics(index);
}

int CPC_NB_RetryCounters::GetNumberOfEvents(int)
{
    return 1;
}

bool CPC_NB_RetryCounters::GetEventName(int index, int event, char* text)
{
    if (index != 0 || event != 0)
        return false;
    PerfCopyText(text, "HT Retry Counter");
    return true;
}

void CPC_NB_RetryCounters::GetCounterName(int, char* text)
{
    PerfCopyText(text, busName("NB HT (BN:%d)", m_nBus));
}

// ---- ORB.

CPC_ORB_FERRITH::CPC_ORB_FERRITH(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn)
    : m_nSegment(segment), m_nBus(bus), m_nDevFn(devfn)
{
    NoOfCounters = 8;
    CreateStatisticsStructure();
    GroupName = groupName("ORB_FERRITH_PERF_COUNTERS", bus, devfn);
}

CPC_ORB_FERRITH::~CPC_ORB_FERRITH()
{
    DeleteStatisticsStructure();
}

const EventTable& CPC_ORB_FERRITH::TableOf(int index) const
{
    return PerfEventTable(index <= 3 ? "ORB_FERRITH_BLOCK0_EVENTS" : "ORB_FERRITH_BLOCK1_EVENTS");
}

int CPC_ORB_FERRITH::GetNumberOfEvents(int index)
{
    return static_cast<int>(TableOf(index).size());
}

bool CPC_ORB_FERRITH::GetEventName(int index, int event, char* text)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const TxclkEvent& e = TableOf(index)[static_cast<std::size_t>(event)];
    PerfCopyText(text, PerfEventText(e.Code, e.Text));
    return true;
}

void CPC_ORB_FERRITH::GetCounterName(int index, char* text)
{
    PerfCopyText(text, busName(index > 3 ? "ORB Block 1 (BN:%d)" : "ORB Block 0 (BN:%d)", m_nBus));
}

bool CPC_ORB_FERRITH::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const std::uint32_t reg = index <= 3 ? 0x3D : 0x43;
    const std::uint32_t shift = 8u * static_cast<std::uint32_t>(index % 4);
    const std::uint32_t code = static_cast<std::uint32_t>(TableOf(index)[static_cast<std::size_t>(event)].Code) & 0xFF;
    const std::uint32_t v = NB_ReadIndReg94Alt(m_nBus, m_nDevFn, reg);
    NB_WriteIndReg94Alt(m_nBus, m_nDevFn, reg, (v & ~(0xFFu << shift)) | (code << shift));
    return true;
}

bool CPC_ORB_FERRITH::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    const std::uint32_t v = NB_ReadIndReg94Alt(m_nBus, m_nDevFn, index <= 3 ? 0x3D : 0x43);
    const int pos = PerfFindEventCode(TableOf(index), static_cast<std::int32_t>((v >> (8 * (index % 4))) & 0xFF));
    if (pos < 0)
        return false;
    if (event)
        *event = static_cast<std::uint32_t>(pos);
    return true;
}

void CPC_ORB_FERRITH::ReadCounter(int index, std::uint32_t* low, std::uint32_t* high)
{
    if (!IsValidCounter(index))
        return;
    std::uint32_t control = 0;
    PCI_readdword(m_nSegment, m_nBus, m_nDevFn, 0xF4, &control);
    PCI_writedword(m_nSegment, m_nBus, m_nDevFn, 0xF4, control | 3);
    const std::uint32_t j = static_cast<std::uint32_t>(index % 4);
    const std::uint32_t first = index <= 3 ? 0x3F : 0x45;
    const std::uint32_t lo = NB_ReadIndReg94Alt(m_nBus, m_nDevFn, first + j);
    const std::uint32_t hi = (NB_ReadIndReg94Alt(m_nBus, m_nDevFn, index <= 3 ? 0x3E : 0x44) >> (8 * j)) & 0xFF;
    if (low)
        *low = lo;
    if (high)
        *high = hi;
    StoreReading(index, lo, hi);
}

void CPC_ORB_FERRITH::StopCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    std::uint32_t control = 0;
    PCI_readdword(m_nSegment, m_nBus, m_nDevFn, 0xF4, &control);
    PCI_writedword(m_nSegment, m_nBus, m_nDevFn, 0xF4, control & ~3u);
}

void CPC_ORB_FERRITH::InitCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    for (std::uint32_t reg : {0x3Du, 0x43u}) {
        const std::uint32_t v = NB_ReadIndReg94Alt(m_nBus, m_nDevFn, reg);
        NB_WriteIndReg94Alt(m_nBus, m_nDevFn, reg, 0);
        NB_WriteIndReg94Alt(m_nBus, m_nDevFn, reg, v);
    }
    std::uint32_t control = 0;
    PCI_readdword(m_nSegment, m_nBus, m_nDevFn, 0xF4, &control);
    PCI_writedword(m_nSegment, m_nBus, m_nDevFn, 0xF4, (control & ~3u) | 1u);
    ResetStatistics(index);
}
