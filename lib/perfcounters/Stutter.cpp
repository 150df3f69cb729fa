// The display-stutter groups and their factory.
#include "perfcounters/Stutter.h"

#include "access/ASICDetect.h"
#include "api/ELNDG_DeviceList.h"

namespace {

using Events = std::vector<StutterEvent>;
const Events kFerrith = {
    {"N/A", 0}, {"Allow_Stop", 0x08040201}, {"Pre_Self_Refresh", 0x09040241}, {"DRAM_Offline", 0x0B0402C1}};
const Events kOrvanta = {{"N/A", 0},
                         {"Allow_Stop_NonLPT", 0x08040201},
                         {"Allow_Stop_DISP", 0x09040241},
                         {"Pre_Self_Refresh_CNB", 0x0A040281},
                         {"Self_Refresh_Commit0", 0x1C040701},
                         {"Self_Refresh_Commit1", 0x1D040741}};
const Events kHaskor = {{"N/A", 0},
                        {"Allow_Stop_NonLPT", 0x12040481},
                        {"Allow_Stop_DISP", 0x130404C1},
                        {"Pre_Self_Refresh_CNB", 0x14040501},
                        {"Self_Refresh_Commit0", 0x25040941}};
const Events kGrelmont = {{"N/A", 0},
                          {"Allow_Stop_NonLPT", 0x12040481},
                          {"Allow_Stop_DISP", 0x130404C1},
                          {"Pre_Self_Refresh_CNB", 0x14040501},
                          {"Self_Refresh_Commit0", 0x28040A01},
                          {"Self_Refresh_Commit1", 0x29040A41},
                          {"Self_Refresh_Commit2", 0x2A040A81},
                          {"Self_Refresh_Commit3", 0x2B040AC1}};
const Events kLurvane = {{"N/A", 0},
                         {"Allow_Stop_NonLPT", 0x24040481},
                         {"Allow_Stop_DISP", 0x260404C1},
                         {"Pre_Self_Refresh_CNB", 0x28040501},
                         {"Self_Refresh_Commit0", 0x4C040981},
                         {"Self_Refresh_Commit1", 0x4E0409C1}};
const Events kMorrek = {{"N/A", 0},
                        {"Allow_Stop_DISP", 0x260404C1},
                        {"Pre_Self_Refresh_UNB", 0x28040501},
                        {"GN_Self_Refresh_Allow", 0x48040901},
                        {"Self_Refresh_Commit0", 0x4A040941}};
const Events kTessic = {{"N/A", 0},
                        {"Ch0 Commit", 0x02A01A01},
                        {"Ch1 Commit", 0x02A41A41},
                        {"Ch2 Commit", 0x02A81A81},
                        {"Ch3 Commit", 0x02AC1AC1}};
const Events kQuorlin = {{"N/A", 0},
                         {"Ch0 Commit", 0x02B01B01},
                         {"Ch1 Commit", 0x02B41B41},
                         {"Ch2 Commit", 0x02B81B81},
                         {"Ch3 Commit", 0x02C01C01},
                         {"Ch4 Commit", 0x02C41C41},
                         {"Ch5 Commit", 0x02C81C81},
                         {"Ch6 Commit", 0x02CC1CC1},
                         {"Ch7 Commit", 0x02D01D01}};

} // namespace

CStutterGroup::CStutterGroup(std::uint32_t control, std::uint32_t mask, bool soc,
                             const std::vector<StutterEvent>* events)
    : m_nControl(control), m_nMask(mask), m_bSoc(soc), m_pEvents(events)
{
    NoOfCounters = 1;
    CreateStatisticsStructure();
}

CStutterGroup::~CStutterGroup()
{
    DeleteStatisticsStructure();
}

std::uint32_t CStutterGroup::Read(std::uint32_t address) const
{
    CELNDG_ResourceAccess* a = Access();
    return a ? a->MMRegRead32(address) : 0;
}

void CStutterGroup::Write(std::uint32_t address, std::uint32_t value) const
{
    if (CELNDG_ResourceAccess* a = Access())
        a->MMRegWrite32(address, value);
}

float CStutterGroup::GetPercentage()
{
    const std::uint32_t first = Read(m_nControl + 8);
    const std::uint32_t second = Read(m_nControl + 12);
    if (!m_bSoc) {
        // A second count of 0 gives no quotient: shown as 0.0.
        if (second == 0)
            return 0.0f;
        return static_cast<float>(static_cast<double>(first) / static_cast<double>(second)) * 100.0f;
    }
    if (first > 0xFE000000u) {
        m_fPercentage = static_cast<float>(static_cast<double>(second) / static_cast<double>(first)) * 100.0f;
        for (std::uint32_t reg : {m_nControl, m_nControl + 4}) {
            const std::uint32_t v = Read(reg);
            Write(reg, 0);
            Write(reg, v);
        }
    }
    return m_fPercentage;
}

int CStutterGroup::GetNumberOfEvents(int)
{
    return static_cast<int>(m_pEvents->size());
}

bool CStutterGroup::GetEventName(int index, int event, char* text)
{
    if (index != 0 || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    PerfCopyText(text, PerfEventText(event, (*m_pEvents)[static_cast<std::size_t>(event)].text));
    return true;
}

void CStutterGroup::GetCounterName(int, char* text)
{
    PerfCopyText(text, "Stutter Efficiency");
}

bool CStutterGroup::SelectEvent(int index, int event)
{
    if (index != 0 || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    StopCounter(0);
    InitCounter(0);
    Write(m_nControl + 4, (*m_pEvents)[static_cast<std::size_t>(event)].select);
    return true;
}

bool CStutterGroup::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (index != 0)
        return false;
    const std::uint32_t v = Read(m_nControl + 4) & m_nMask;
    std::uint32_t pos = 0;
    for (std::size_t p = 1; p < m_pEvents->size(); ++p)
        if (((*m_pEvents)[p].select & m_nMask) == v) {
            pos = static_cast<std::uint32_t>(p);
            break;
        }
    if (event)
        *event = pos;
    return true;
}

bool CStutterGroup::GetDelta(std::uint32_t* value, int)
{
    if (value)
        *value = 0;
    return false;
}

bool CStutterGroup::GetMaxDelta(std::uint32_t* value, int)
{
    if (value)
        *value = 0;
    return false;
}

void CStutterGroup::ReadCounter(int, std::uint32_t* low, std::uint32_t* high)
{
    if (low)
        *low = 0;
    if (high)
        *high = 0;
}

void CStutterGroup::StopCounter(int)
{
    Write(m_nControl, 0);
}

void CStutterGroup::InitCounter(int index)
{
    Write(m_nControl, m_bSoc ? 0x01CFF000u : 0x00CFF000u);
    if (m_bSoc)
        m_fPercentage = 0.0f;
    ResetStatistics(index);
}

// ---- SoC groups.

CPC_Stutter_FERRITH::CPC_Stutter_FERRITH(PerfAsicTypeLookup lookup) : CStutterGroup(0x2BB0, 0x3FFC0000, true, &kFerrith)
{
    m_lookup = std::move(lookup);
    m_bFound = PerfScanDevices(m_lookup, {50, 53, 70}, m_pOwned);
    GroupName = "STUTTER_FERRITH_PERF_COUNTERS";
}

CPC_Stutter_ORVANTA::CPC_Stutter_ORVANTA(PerfAsicTypeLookup lookup) : CStutterGroup(0x28F0, 0x3FFC0000, true, &kOrvanta)
{
    m_lookup = std::move(lookup);
    GroupName = "STUTTER_ORVANTA_PERF_COUNTERS";
}

bool CPC_Stutter_ORVANTA::IsSupported()
{
    return PerfScanDevices(m_lookup, {61, 62}, m_pOwned);
}

CPC_Stutter_HASKOR::CPC_Stutter_HASKOR(PerfAsicTypeLookup lookup) : CStutterGroup(0x3528, 0x3FFC0000, true, &kHaskor)
{
    m_lookup = std::move(lookup);
    GroupName = "STUTTER_HASKOR_PERF_COUNTERS";
    m_bFound = FindStutterDevice();
}

bool CPC_Stutter_HASKOR::FindStutterDevice()
{
    return PerfScanDevices(m_lookup, {static_cast<std::uint32_t>(m_nExpectedType)}, m_pOwned);
}

void CPC_Stutter_HASKOR::Become(const char* name, std::int32_t type, const std::vector<StutterEvent>* events,
                                std::uint32_t mask)
{
    GroupName = name;
    m_nExpectedType = type;
    m_bFound = FindStutterDevice();
    m_pEvents = events;
    m_nMask = mask;
}

CPC_Stutter_GRELMONT::CPC_Stutter_GRELMONT(PerfAsicTypeLookup lookup) : CPC_Stutter_HASKOR(std::move(lookup))
{
    Become("STUTTER_GRELMONT_PERF_COUNTERS", 75, &kGrelmont, 0x3FFC0000);
}
CPC_Stutter_JELTRA::CPC_Stutter_JELTRA(PerfAsicTypeLookup lookup) : CPC_Stutter_HASKOR(std::move(lookup))
{
    Become("STUTTER_JELTRA_PERF_COUNTERS", 87, &kHaskor, 0x3FFC0000);
}
CPC_Stutter_LURVANE::CPC_Stutter_LURVANE(PerfAsicTypeLookup lookup) : CPC_Stutter_HASKOR(std::move(lookup))
{
    Become("STUTTER_LURVANE_PERF_COUNTERS", 93, &kLurvane, 0xFFFC0000);
}
CPC_Stutter_MORREK::CPC_Stutter_MORREK(PerfAsicTypeLookup lookup) : CPC_Stutter_HASKOR(std::move(lookup))
{
    Become("STUTTER_MORREK_PERF_COUNTERS", 111, &kMorrek, 0xFFFC0000);
}

// ---- GPU groups.

CPC_Stutter_TESSIC::CPC_Stutter_TESSIC(CELNDG_ResourceAccess* access)
    : CPC_Stutter_TESSIC(access, &kTessic, "STUTTER_TESSIC_PERF_COUNTERS")
{
}

CPC_Stutter_TESSIC::CPC_Stutter_TESSIC(CELNDG_ResourceAccess* access, const std::vector<StutterEvent>* events,
                                       const char* name)
    : CStutterGroup(0x3528, 0xFFFC0000, false, events)
{
    m_pShared = access;
    GroupName = name;
}

CPC_Stutter_QUORLIN::CPC_Stutter_QUORLIN(CELNDG_ResourceAccess* access)
    : CPC_Stutter_TESSIC(access, &kQuorlin, "STUTTER_QUORLIN_PERF_COUNTERS")
{
}

std::unique_ptr<CPerformanceCounters> PC_Stutter_Factory::Create(CELNDG_ResourceAccess* access)
{
    if (!access)
        return nullptr;
    const DeviceRecord& r = access->GetRecord();
    const std::uint32_t type = CDVASICDetect(0x1022, r.deviceId, r.revisionId).GetType();
    if (type == 113 || type == 116)
        return std::make_unique<CPC_Stutter_TESSIC>(access);
    if (type == 112 || type == 123)
        return std::make_unique<CPC_Stutter_QUORLIN>(access);
    return nullptr;
}
