// The counter-group base: statistics records and the default answers of every operation.
#include "perfcounters/PerformanceCounters.h"

#include "access/ToolLog.h"

#include <cstring>
#include <ostream>

CPerformanceCounters::CPerformanceCounters() = default;

CPerformanceCounters::~CPerformanceCounters() = default;

float CPerformanceCounters::GetPercentage()
{
    if (m_stats.empty())
        return 0.0f;
    const CounterStatistics& s = m_stats[0];
    const std::uint64_t low = s.PreviousLow - s.EarlierLow;
    if (low == 0)
        return 0.0f;
    const std::uint64_t high = s.PreviousHigh - s.EarlierHigh;
    return static_cast<float>(high) / static_cast<float>(low) * 100.0f;
}

bool CPerformanceCounters::IsPercentageGroup()
{
    return false;
}
float CPerformanceCounters::GetSecondPercentage()
{
    return 0.0f;
}
bool CPerformanceCounters::IsSecondPercentageGroup()
{
    return false;
}
void CPerformanceCounters::SetMode(bool mode)
{
    m_bMode = mode;
}
bool CPerformanceCounters::IsSupported()
{
    return true;
}

bool CPerformanceCounters::HasChanged(int index)
{
    if (!IsValidCounter(index))
        return false;
    return Stats(index).CurrentLow != Stats(index).EarlierLow;
}

bool CPerformanceCounters::SelectEvent(int, int)
{
    return false;
}
bool CPerformanceCounters::SelectPort(int, int)
{
    return false;
}

bool CPerformanceCounters::IsCounterEnabled(int index)
{
    return IsValidCounter(index) && Stats(index).Enabled;
}

bool CPerformanceCounters::GetSelectedEvent(int, std::uint32_t* event)
{
    if (event)
        *event = 0xFFFF;
    return false;
}

bool CPerformanceCounters::GetSelectedPort(int, std::uint32_t* port)
{
    if (port)
        *port = 0xFFFF;
    return false;
}

bool CPerformanceCounters::GetMaxDelta(std::uint32_t* value, int index)
{
    if (!IsValidCounter(index) || !value)
        return false;
    *value = static_cast<std::uint32_t>(Stats(index).MaxDelta);
    return true;
}

bool CPerformanceCounters::GetDelta(std::uint32_t* value, int index)
{
    if (!IsValidCounter(index) || !value)
        return false;
    *value = static_cast<std::uint32_t>(Stats(index).Delta);
    return true;
}

void CPerformanceCounters::ReadCounter(int, std::uint32_t* low, std::uint32_t*)
{
    if (low)
        *low = 0;
}

void CPerformanceCounters::StopCounter(int) {}
void CPerformanceCounters::InitCounter(int) {}

bool CPerformanceCounters::GetPortName(int, int, char* text)
{
    PerfCopyText(text, "");
    return false;
}

int CPerformanceCounters::GetNumberOfPorts(int)
{
    return 0;
}

bool CPerformanceCounters::GetEventName(int, int, char* text)
{
    PerfCopyText(text, "");
    return false;
}

int CPerformanceCounters::GetNumberOfEvents(int)
{
    return 0;
}
void CPerformanceCounters::GetCounterName(int, char* text)
{
    PerfCopyText(text, "");
}
int CPerformanceCounters::GetNoOfCounters()
{
    return NoOfCounters;
}
int CPerformanceCounters::EventIDToNameIndex(int, int)
{
    return -1;
}

void CPerformanceCounters::UpdateStatistics(int index)
{
    if (!IsValidCounter(index))
        return;
    CounterStatistics& s = Stats(index);
    const std::uint64_t current = (s.CurrentHigh << 32) + s.CurrentLow;
    const std::uint64_t previous = (s.PreviousHigh << 32) + s.PreviousLow;
    ++s.SampleCount;
    if (current < previous) {
        // Wrapped or cleared: the new reading counts from zero and the maximum restarts.
        s.Delta = current & 0xFFFFFFFFu;
        s.MaxDelta = s.Delta;
    } else {
        s.Delta = (current - previous) & 0xFFFFFFFFu;
    }
    if (s.Delta > s.MaxDelta)
        s.MaxDelta = s.Delta;
    s.EarlierLow = s.PreviousLow;
    s.PreviousLow = s.CurrentLow;
    s.EarlierHigh = s.PreviousHigh;
    s.PreviousHigh = s.CurrentHigh;
}

void CPerformanceCounters::CreateStatisticsStructure()
{
    m_stats.assign(static_cast<std::size_t>(NoOfCounters > 0 ? NoOfCounters : 0), CounterStatistics{});
    CToolLog::Instance().Debug << "CPerformanceCounters::CreateStatisticsStructure() - NoOfCounters = " << NoOfCounters
                               << std::endl;
}

void CPerformanceCounters::DeleteStatisticsStructure()
{
    m_stats.clear();
}

void CPerformanceCounters::ResetStatistics(int index)
{
    if (!IsValidCounter(index))
        return;
    const bool enabled = Stats(index).Enabled;
    Stats(index) = CounterStatistics{};
    Stats(index).Enabled = enabled;
}

void CPerformanceCounters::SetCounterEnabled(int index, bool enabled)
{
    if (IsValidCounter(index))
        Stats(index).Enabled = enabled;
}

std::uint64_t CPerformanceCounters::GetSampleCount(int index)
{
    return IsValidCounter(index) ? Stats(index).SampleCount : 0;
}

void CPerformanceCounters::StoreReading(int index, std::uint32_t low, std::uint32_t high)
{
    if (!IsValidCounter(index))
        return;
    Stats(index).CurrentLow = low;
    Stats(index).CurrentHigh = high;
    UpdateStatistics(index);
}

void CPerformanceCounters::StoreReadingLow(int index, std::uint32_t low)
{
    if (!IsValidCounter(index))
        return;
    Stats(index).CurrentLow = low;
    UpdateStatistics(index);
}

void PerfCopyText(char* text, const std::string& value)
{
    if (!text)
        return;
    const std::size_t n = value.size() < kPerfTextSize - 1 ? value.size() : kPerfTextSize - 1;
    std::memcpy(text, value.data(), n);
    text[n] = '\0';
}

std::string PerfEventText(std::int32_t code, const char* name)
{
    std::string s = std::to_string(code);
    s += ". ";
    s += name ? name : "";
    return s;
}
