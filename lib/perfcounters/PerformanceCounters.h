// The base of every hardware counter group: per-counter statistics and the default operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Statistics of one counter; the 64-bit fields first, then the user's enable flag.
struct CounterStatistics {
    std::uint64_t CurrentLow = 0;
    std::uint64_t PreviousLow = 0;
    std::uint64_t EarlierLow = 0;
    std::uint64_t CurrentHigh = 0;
    std::uint64_t PreviousHigh = 0;
    std::uint64_t EarlierHigh = 0;
    std::uint64_t Delta = 0;
    std::uint64_t MaxDelta = 0;
    std::uint64_t SampleCount = 0;
    bool Enabled = false;
};

// Size of the text buffers the name operations fill (NUL included).
constexpr std::size_t kPerfTextSize = 256;

// One counter block: NoOfCounters counters addressed 0 .. NoOfCounters - 1; events and ports by their
// position in the group's tables. Every per-counter operation of the base checks the counter number and
// answers as for "nothing there" (false, 0, empty text, no change) outside the range.
class CPerformanceCounters {
public:
    CPerformanceCounters();
    CPerformanceCounters(const CPerformanceCounters&) = delete;
    CPerformanceCounters& operator=(const CPerformanceCounters&) = delete;

    virtual float GetPercentage();
    virtual bool IsPercentageGroup();
    virtual float GetSecondPercentage();
    virtual bool IsSecondPercentageGroup();
    virtual void SetMode(bool mode);
    virtual bool IsSupported();
    virtual bool HasChanged(int index);
    virtual bool SelectEvent(int index, int event);
    virtual bool SelectPort(int index, int port);
    virtual bool IsCounterEnabled(int index);
    virtual bool GetSelectedEvent(int index, std::uint32_t* event);
    virtual bool GetSelectedPort(int index, std::uint32_t* port);
    virtual bool GetMaxDelta(std::uint32_t* value, int index);
    virtual bool GetDelta(std::uint32_t* value, int index);
    virtual void ReadCounter(int index, std::uint32_t* low, std::uint32_t* high);
    virtual void StopCounter(int index);
    virtual void InitCounter(int index);
    // text: a buffer of kPerfTextSize characters.
    virtual bool GetPortName(int index, int port, char* text);
    virtual int GetNumberOfPorts(int index);
    virtual bool GetEventName(int index, int event, char* text);
    virtual int GetNumberOfEvents(int index);
    virtual void GetCounterName(int index, char* text);
    virtual int GetNoOfCounters();
    virtual int EventIDToNameIndex(int index, int eventCode);
    virtual ~CPerformanceCounters();
    virtual void UpdateStatistics(int index);

    void CreateStatisticsStructure();
    void DeleteStatisticsStructure();
    void ResetStatistics(int index);
    void SetCounterEnabled(int index, bool enabled);
    std::uint64_t GetSampleCount(int index);
    bool GetMode() const { return m_bMode; }
    void SetDisplaySettings(void* settings) { m_pDisplaySettings = settings; }
    void* GetDisplaySettings() const { return m_pDisplaySettings; }

    // True for 0 .. NoOfCounters - 1 with a record behind it.
    bool IsValidCounter(int index) const
    {
        return index >= 0 && index < NoOfCounters && static_cast<std::size_t>(index) < m_stats.size();
    }
    // The record of a valid counter; tests and subclasses only.
    CounterStatistics& Stats(int index) { return m_stats[static_cast<std::size_t>(index)]; }

    std::string GroupName = "GENERIC_PERF_COUNTER";

protected:
    // Stores a reading as the counter's current sample and updates its statistics.
    void StoreReading(int index, std::uint32_t low, std::uint32_t high);
    void StoreReadingLow(int index, std::uint32_t low);

    bool m_bMode = false;
    int NoOfCounters = 0;
    std::vector<CounterStatistics> m_stats;
    void* m_pDisplaySettings = nullptr;
};

// Writes text into a caller buffer of kPerfTextSize characters, cut and NUL-terminated.
void PerfCopyText(char* text, const std::string& value);
// "%d. %s" with an event code and its text.
std::string PerfEventText(std::int32_t code, const char* name);
