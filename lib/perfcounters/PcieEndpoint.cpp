// The fourteen-counter PCIe endpoint groups and the endpoint factory.
#include "perfcounters/PcieEndpoint.h"

#include "access/ASICDetect.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "perfcounters/GroupRegistry.h"

#include <cstdio>
#include <ostream>

namespace {

constexpr std::uint32_t kControl = 0x11180200;
constexpr std::uint32_t kNakCount[2] = {0x11180038, 0x1118003C};
constexpr std::uint32_t kNakReset = 0x11180048;
constexpr std::uint32_t kSelect[14] = {0,          0,          0x11180204, 0x11180204, 0x11180210,
                                       0x11180210, 0x1118021C, 0x1118021C, 0x11180228, 0x11180228,
                                       0x11180234, 0x11180234, 0x11180240, 0x11180240};
constexpr std::uint32_t kCount[14] = {0,          0,          0x11180208, 0x1118020C, 0x11180214,
                                      0x11180218, 0x11180220, 0x11180224, 0x1118022C, 0x11180230,
                                      0x11180238, 0x1118023C, 0x11180244, 0x11180248};

} // namespace

CPC_PCIEEP_PELM20::CPC_PCIEEP_PELM20(CELNDG_ResourceAccess* access)
    : CPC_PCIEEP_PELM20(access, "PELM20_TXCLK_EVENTS", "PELM20_TXCLK_EVENTS_SHORT", "PELM20_TXCLK_DL_EVENTS",
                        "PELM20_SCLK_EVENTS", "PCIEEP_PELM20_PERF_COUNTERS(", "CPC_PCIEEP_PELM20")
{
}

CPC_PCIEEP_PELM20::CPC_PCIEEP_PELM20(CELNDG_ResourceAccess* access, const char* full, const char* reduced,
                                     const char* dl, const char* sclk, const char* groupPrefix, const char* className)
    : m_pAccess(access), m_pFull(&PerfEventTable(full)), m_pReduced(&PerfEventTable(reduced)),
      m_pDl(&PerfEventTable(dl)), m_pSclk(&PerfEventTable(sclk)), m_sClassName(className)
{
    NoOfCounters = 14;
    CreateStatisticsStructure();
    const DeviceRecord r = access ? access->GetRecord() : DeviceRecord{};
    char name[96];
    std::snprintf(name, sizeof name, "%s%x:%x)", groupPrefix, r.bus, r.devFn);
    GroupName = name;
}

CPC_PCIEEP_PELM20::~CPC_PCIEEP_PELM20()
{
    DeleteStatisticsStructure();
}

CPC_PCIEEP_TARSA2X::CPC_PCIEEP_TARSA2X(CELNDG_ResourceAccess* access)
    : CPC_PCIEEP_PELM20(access, "TARSA2X_TXCLK_EVENTS", "TARSA2X_TXCLK_EVENTS_SHORT", "TARSA2X_TXCLK_DL_EVENTS",
                        "TARSA2X_SCLK_EVENTS", "PCIEEP_TARSA2X_PERF_COUNTERS(", "CPC_PCIEEP_TARSA2X")
{
}

void CPC_PCIEEP_PELM20::SetMode(bool mode)
{
    CPerformanceCounters::SetMode(mode);
    NoOfCounters = mode ? 6 : 14;
}

std::uint32_t CPC_PCIEEP_PELM20::Read(std::uint32_t address) const
{
    return m_pAccess ? m_pAccess->SMNRegRead32(address) : 0;
}

void CPC_PCIEEP_PELM20::Write(std::uint32_t address, std::uint32_t value) const
{
    if (m_pAccess)
        m_pAccess->SMNRegWrite32(address, value);
}

const EventTable* CPC_PCIEEP_PELM20::TableOf(int index) const
{
    if (index < 2 || index > 13)
        return nullptr;
    if (index < 6)
        return m_bMode ? m_pReduced : m_pFull;
    return index < 10 ? m_pDl : m_pSclk;
}

int CPC_PCIEEP_PELM20::GetNumberOfEvents(int index)
{
    if (!IsValidCounter(index))
        return 0;
    if (index < 2)
        return 1;
    return static_cast<int>(TableOf(index)->size());
}

bool CPC_PCIEEP_PELM20::GetEventName(int index, int event, char* text)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    if (index < 2) {
        PerfCopyText(text, index == 0 ? "NAK_R" : "NAK_G");
        return true;
    }
    const TxclkEvent& e = (*TableOf(index))[static_cast<std::size_t>(event)];
    PerfCopyText(text, PerfEventText(e.Code, e.Text));
    return true;
}

bool CPC_PCIEEP_PELM20::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index))
        return false;
    if (index < 2)
        return true;
    if (event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const std::uint32_t code =
        static_cast<std::uint32_t>((*TableOf(index))[static_cast<std::size_t>(event)].Code) & 0xFF;
    const std::uint32_t shift = (index & 1) ? 8 : 0;
    const std::uint32_t v = Read(kSelect[index]);
    Write(kSelect[index], (v & ~(0xFFu << shift)) | (code << shift));
    return false; // as the family answers after writing; no caller reads it
}

bool CPC_PCIEEP_PELM20::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    if (index < 2) {
        if (event)
            *event = 0;
        return true;
    }
    const std::uint32_t v = Read(kSelect[index]);
    const std::int32_t code = static_cast<std::int32_t>((index & 1) ? (v >> 8) & 0xFF : v & 0xFF);
    const EventTable& t = *TableOf(index);
    const int n = GetNumberOfEvents(index);
    for (int p = 0; p < n && static_cast<std::size_t>(p) < t.size(); ++p)
        if (t[static_cast<std::size_t>(p)].Code == code) {
            if (event)
                *event = static_cast<std::uint32_t>(p);
            return true;
        }
    return false;
}

void CPC_PCIEEP_PELM20::ReadCounter(int index, std::uint32_t* low, std::uint32_t* high)
{
    if (!IsValidCounter(index))
        return;
    std::uint32_t lo = 0, hi = 0;
    if (index < 2) {
        lo = Read(kNakCount[index]);
    } else {
        Write(kControl, 3);
        lo = Read(kCount[index]);
        hi = (Read(kSelect[index]) >> ((index & 1) ? 24 : 16)) & 0xFF;
    }
    if (low)
        *low = lo;
    if (high)
        *high = hi;
    StoreReading(index, lo, hi);
}

void CPC_PCIEEP_PELM20::StopCounter(int index)
{
    if (IsValidCounter(index) && index >= 2)
        Write(kControl, 0);
}

void CPC_PCIEEP_PELM20::InitCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    ResetStatistics(index);
    if (index < 2) {
        const std::uint32_t v = Read(kNakReset);
        Write(kNakReset, v ^ 1u);
        Write(kNakReset, v);
        // The NAK counts are never cleared: the count now is the baseline of the first delta.
        Stats(index).PreviousLow = Read(kNakCount[index]);
        return;
    }
    const std::uint32_t v = Read(kSelect[index]);
    Write(kSelect[index], 0);
    Write(kSelect[index], v);
    Write(kControl, 1);
}

void CPC_PCIEEP_PELM20::GetCounterName(int index, char* text)
{
    if (index < 0 || index > 13)
        return;
    static const char* const kFormats[] = {"GFX NAK (%02x:%02x.%01x)", "GFX TXCLK LC (%02x:%02x.%01x)",
                                           "GFX TXCLK DL (%02x:%02x.%01x)", "GFX SCLK (%02x:%02x.%01x)"};
    const int kind = index < 2 ? 0 : index < 6 ? 1 : index < 10 ? 2 : 3;
    const DeviceRecord r = m_pAccess ? m_pAccess->GetRecord() : DeviceRecord{};
    char name[64];
    std::snprintf(name, sizeof name, kFormats[kind], r.bus, r.devFn >> 3, r.devFn & 7);
    PerfCopyText(text, name);
}

int CPC_PCIEEP_PELM20::EventIDToNameIndex(int index, int eventCode)
{
    const int n = GetNumberOfEvents(index);
    CToolLog::Instance().Debug << m_sClassName << "::EventIDToNameIndex(), index = " << index
                               << ", event_id = " << eventCode << std::endl;
    if (index == 0 || index == 1)
        return 0;
    int result = -1;
    if (index >= 2 && index <= 13) {
        const EventTable& t = index < 6 ? *m_pFull : *TableOf(index);
        for (int p = 0; p < n && static_cast<std::size_t>(p) < t.size(); ++p)
            if (t[static_cast<std::size_t>(p)].Code == eventCode) {
                result = p;
                break;
            }
    }
    CToolLog::Instance().Debug << m_sClassName << "::EventIDToNameIndex(), translation successful, id = " << result
                               << std::endl;
    return result;
}

// ---- Factory.

bool IsTarsa31CounterDevice(std::uint16_t d, std::uint16_t r)
{
    if (d == 0x73BF)
        for (std::uint16_t x : {0xD2, 0xD4, 0xD5, 0xD6, 0xD8, 0xD9, 0xDA, 0xDB})
            if (r == x)
                return true;
    return d >= 0x7440 && d <= 0x745F;
}

bool IsTarsa32CounterDevice(std::uint16_t d, std::uint16_t r)
{
    if (d == 0x73C8 && (r == 0 || r == 2 || r == 3))
        return true;
    if (d == 0x73DF)
        for (std::uint16_t x : {0x80, 0x88, 0x89, 0x98, 0x99, 0x9B, 0x9F, 0xBF})
            if (r == x)
                return true;
    return d >= 0x7460 && d <= 0x747F;
}

bool IsTarsa33CounterDevice(std::uint16_t d, std::uint16_t)
{
    return d == 0x73F0 || (d >= 0x7480 && d <= 0x749F);
}

std::string PC_PCIEEP_factory::ClassFor(CELNDG_ResourceAccess* access, std::uint8_t selector)
{
    if (!access)
        return {};
    const DeviceRecord& r = access->GetRecord();
    const std::uint32_t type = CDVASICDetect(0x1022, r.deviceId, r.revisionId).GetType();
    if (r.deviceId == 0x692C)
        return {};
    if (selector != 0)
        return type == 13 && (access->MMRegRead32(0x562C) & 1) ? "CPC_PCIEEP_ZQP" : "";
    auto in = [type](std::initializer_list<std::uint32_t> list) {
        for (std::uint32_t t : list)
            if (t == type)
                return true;
        return false;
    };
    if (type == 6)
        return "CPC_PCIEEP_TORVIK3";
    if (type >= 7 && type <= 11)
        return "CPC_PCIEEP_ULROW";
    if (type >= 13 && type <= 17)
        return "CPC_PCIEEP_HALLON";
    if ((type >= 18 && type <= 21) || (type >= 55 && type <= 58) || (type >= 64 && type <= 67) || in({71, 72}))
        return "CPC_PCIEEP_MARROWIN";
    if (in({50, 53, 61, 62, 70, 75, 79, 87, 93, 111, 118, 119, 124}))
        return {};
    if (in({73, 74}))
        return "CPC_PCIEEP_COSTMAR";
    if (in({91, 92, 97}))
        return "CPC_PCIEEP_VOSTMAR";
    if (in({112, 113, 116, 123}))
        return "CPC_PCIEEP_AOSTMAR";
    if (in({117, 128}))
        return "CPC_PCIEEP_PELM10";
    if (in({129, 133, 134, 135}))
        return "CPC_PCIEEP_PELM20";
    if (type >= 149 && type <= 152) {
        if (IsTarsa31CounterDevice(r.deviceId, r.revisionId) || IsTarsa32CounterDevice(r.deviceId, r.revisionId) ||
            IsTarsa33CounterDevice(r.deviceId, r.revisionId))
            return "CPC_PCIEEP_TARSA3X";
        return "CPC_PCIEEP_TARSA2X";
    }
    if (type == 154)
        return "CPC_PCIEEP_KZ200";
    if (type >= 189 && type <= 191)
        return "CPC_PCIEEP_TARSA3X";
    return "CPC_PCIEEP_TORVIK1";
}

std::unique_ptr<CPerformanceCounters> PC_PCIEEP_factory::Create(CELNDG_ResourceAccess* access, std::uint8_t selector)
{
    const std::string name = ClassFor(access, selector);
    if (name.empty())
        return nullptr;
    PerfGroupCreator creator = FindPerfGroupClass(name);
    if (!creator)
        return nullptr;
    PerfGroupArgs a;
    a.access = access;
    return creator(a);
}
