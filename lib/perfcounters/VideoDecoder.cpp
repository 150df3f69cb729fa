// The video-decoder counter groups.
#include "perfcounters/VideoDecoder.h"

#include "access/RegFunctions.h"
#include "api/ELNDG_DeviceList.h"

namespace {

constexpr std::uint32_t kStatus = 0x011C;
constexpr std::uint32_t kControl = 0xF5A8;
constexpr std::uint32_t kCount0Low = 0xF5AC;
constexpr std::uint32_t kCount0High = 0xF5B0;
constexpr std::uint32_t kFixed[8] = {0xF5C4, 0xF5C8, 0xF5CC, 0xF5D0, 0xF5D4, 0xF5D8, 0xF670, 0xF674};
constexpr std::initializer_list<std::uint32_t> kSocTypes = {50, 53, 61, 62, 70};

struct Row {
    std::int32_t code;
    const char* text;
};
constexpr Row kEvents[16] = {{0, "VCPU read request issued to UMC"}, {1, "FWV read request issued to UMC"},
                             {2, "IT read request issued to MC"},    {3, "CM read request issued to MC"},
                             {4, "DB read request issued to MC"},    {5, "IDCT read request issued to MC"},
                             {6, "MPC read request issued to MC"},   {7, "LBSI read request issued to MC"},
                             {8, "RBC read request issued to MC"},   {16, "VCPU write request issued to UMC"},
                             {17, "IT write request issued to MC"},  {18, "CM write request issued to MC"},
                             {19, "DB write request issued to MC"},  {20, "DBW write request issued to MC"},
                             {21, "RE write request issued to MC"},  {22, "MP write request issued to MC"}};
const char* const kFixedEvents[8] = {"0. Luma Search",      "0. Luma Hit",       "0. Luma Hit Pending",
                                     "0. Chroma Search",    "0. Chroma Hit",     "0. Chroma Hit Pending",
                                     "0. Maiximum Latency", "0. Average Latency"};

} // namespace

CPC_JOQ_FERRITH::CPC_JOQ_FERRITH(std::uint8_t flag0, std::uint8_t flag1, PerfAsicTypeLookup lookup)
    : m_nFlag0(flag0), m_nFlag1(flag1), m_lookup(std::move(lookup))
{
    NoOfCounters = 9;
    CreateStatisticsStructure();
    m_bFound = PerfScanDevices(m_lookup, kSocTypes, m_pAccess);
    GroupName = "JOQ_FERRITH_PERF_COUNTERS";
}

CPC_JOQ_FERRITH::~CPC_JOQ_FERRITH()
{
    DeleteStatisticsStructure();
}

CPC_JOQ_ORVANTA::CPC_JOQ_ORVANTA(std::uint8_t flag0, std::uint8_t flag1, PerfAsicTypeLookup lookup)
    : CPC_JOQ_FERRITH(flag0, flag1, std::move(lookup))
{
    GroupName = "JOQ_Orvanta_PERF_COUNTERS";
}

std::uint32_t CPC_JOQ_FERRITH::Read(std::uint32_t address) const
{
    return m_pAccess ? m_pAccess->MMRegRead32(address) : 0;
}

void CPC_JOQ_FERRITH::Write(std::uint32_t address, std::uint32_t value) const
{
    if (m_pAccess)
        m_pAccess->MMRegWrite32(address, value);
}

bool CPC_JOQ_FERRITH::IsSupported()
{
    if (!m_bFound)
        return false;
    return (Read(kStatus) & (1u << 14)) != 0;
}

bool CPC_JOQ_ORVANTA::IsSupported()
{
    // The host's index pair at 0xB8/0xBC is left as written.
    std::uint32_t v = 0;
    PCI_writedword(0, 0, 0, 0xB8, 0x0001F150);
    PCI_readdword(0, 0, 0, 0xBC, &v);
    if (!(v & (1u << 8)))
        return false;
    return PerfScanDevices(m_lookup, kSocTypes, m_pAccess);
}

int CPC_JOQ_FERRITH::GetNumberOfEvents(int index)
{
    return index == 0 ? 16 : 1;
}

bool CPC_JOQ_FERRITH::GetEventName(int index, int event, char* text)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    if (index == 0)
        PerfCopyText(text, PerfEventText(kEvents[event].code, kEvents[event].text));
    else
        PerfCopyText(text, kFixedEvents[index - 1]);
    return true;
}

bool CPC_JOQ_FERRITH::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    if (index != 0)
        return true;
    const std::uint32_t v = Read(kControl);
    Write(kControl, (v & ~0x1F00u) | ((static_cast<std::uint32_t>(kEvents[event].code) & 0x1F) << 8));
    return true;
}

bool CPC_JOQ_FERRITH::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    if (index != 0) {
        if (event)
            *event = 0;
        return true;
    }
    const std::int32_t code = static_cast<std::int32_t>((Read(kControl) >> 8) & 0x1F);
    for (int p = 0; p < 16; ++p)
        if (kEvents[p].code == code) {
            if (event)
                *event = static_cast<std::uint32_t>(p);
            return true;
        }
    return false;
}

void CPC_JOQ_FERRITH::ReadCounter(int index, std::uint32_t* low, std::uint32_t* high)
{
    std::uint32_t lo = 0, hi = 0;
    if (IsValidCounter(index)) {
        if (index == 0) {
            lo = Read(kCount0Low);
            hi = Read(kCount0High) & 0xFFFF;
        } else if (index <= 6) {
            lo = Read(kFixed[index - 1]);
        } else {
            lo = Read(kFixed[index - 1]) & 0x3FF;
        }
        StoreReading(index, lo, hi);
    }
    if (low)
        *low = lo;
    if (high)
        *high = hi;
}

void CPC_JOQ_FERRITH::StopCounter(int index)
{
    if (index == 0 && IsValidCounter(0))
        Write(kControl, Read(kControl) & ~3u);
}

void CPC_JOQ_FERRITH::InitCounter(int index)
{
    if (index == 0 && IsValidCounter(0))
        Write(kControl, (Read(kControl) & ~3u) | 1u);
    ResetStatistics(index);
}

void CPC_JOQ_FERRITH::GetCounterName(int index, char* text)
{
    if (!IsValidCounter(index))
        return;
    PerfCopyText(text, index == 0 ? "JOQ - LMI" : "JOQ - MPC");
}
