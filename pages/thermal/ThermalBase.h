// One monitored quantity of the thermal page: current value, statistics, alarm, one-second history for
// the graph, its row in the page's table and its parts of the page's log files. Subclasses read the value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class CAbstractListUI;

enum TS_CATEGORY : std::uint32_t {
    TS_CATEGORY_TMON_RDI = 0,
    TS_CATEGORY_TEMPERATURE = 1,
    TS_CATEGORY_VOLTAGE = 2,
    TS_CATEGORY_CURRENT = 3,
    TS_CATEGORY_POWER = 4,
    TS_CATEGORY_RESIDENCY = 5,
    TS_CATEGORY_CLOCK = 6,
    TS_CATEGORY_EFFECTIVE_FREQUENCY = 7,
    TS_CATEGORY_FAN = 8,
    TS_CATEGORY_ACTIVITY = 9,
};

class CThermalBase {
public:
    static constexpr std::size_t kHistoryLength = 200;

    CThermalBase(CAbstractListUI* list, const std::string& label, const std::string& unit, std::uint32_t category,
                 int index);
    CThermalBase(const CThermalBase&) = delete;
    CThermalBase& operator=(const CThermalBase&) = delete;
    virtual ~CThermalBase() = default;

    virtual void ResetStatistics();
    virtual void ClearColumn(int column);
    virtual void SetEnabled(bool enabled);
    virtual void PrintCSVHeader(std::FILE* file);
    virtual void PrintSummaryCSVHeader(std::FILE* file);
    virtual void SetCSVMode(bool csv) { m_bCSVMode = csv; }
    virtual void SetLogStatistics(bool on) { m_bLogStatistics = on; }
    virtual void Update(std::FILE* file);
    virtual void PrintSummary(std::FILE* file);
    virtual void SetAuxFlag(bool flag) { m_bAuxFlag = flag; }
    virtual bool QueryAux() { return false; }
    virtual bool IsReadyToSample() { return true; }
    virtual void Sample(std::FILE* file) = 0;
    virtual void PrintSummaryCSV(std::FILE* file);
    virtual bool Detect() = 0;
    virtual void AddToList();
    virtual void RemoveFromList();
    virtual void SetConversionRate(std::uint8_t rate) { m_nConversionRate = rate; }

    void SetAlarmCheck(bool on);
    void SetLowLimit(std::uint32_t limit) { m_nLowLimit = limit; }
    void SetHighLimit(std::uint32_t limit) { m_nHighLimit = limit; }
    void SetPlotted(bool plotted);
    const char* GetCategoryName() const;
    void AddToolTip(int column, const std::string& text) { m_toolTips.emplace_back(column, text); }
    void ClearHistory();

    // The page's names for the same operations.
    void WriteCsvHeader(std::FILE* file) { PrintCSVHeader(file); }
    void WriteSummaryHeader(std::FILE* file) { PrintSummaryCSVHeader(file); }
    void SetCsvFormat(bool csv) { SetCSVMode(csv); }
    void SetAvgMinMax(bool on) { SetLogStatistics(on); }
    void ProcessSample(std::FILE* file) { Update(file); }
    void WriteSummary(std::FILE* file) { PrintSummaryCSV(file); }
    bool Probe() { return Detect(); }
    void AddRow() { AddToList(); }
    void SetPlot(bool plotted) { SetPlotted(plotted); }

    // State the page and the tests read.
    float GetCurrent() const { return m_fCurrent; }
    float GetMinimum() const { return m_fMinimum; }
    float GetMaximum() const { return m_fMaximum; }
    float GetAverage() const { return m_fAverage; }
    std::uint64_t GetSampleCount() const { return m_nSamples; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsPlotted() const { return m_bPlotted; }
    bool AlarmTripped() const { return m_bAlarmTripped; }
    int GetTimeouts() const { return m_nTimeouts; }
    int GetReadRetries() const { return m_nReadRetries; }
    std::int16_t GetRow() const { return m_nRow; }
    const std::string& GetLabel() const { return m_label; }
    const std::string& GetUnit() const { return m_unit; }
    int GetIndex() const { return m_nIndex; }
    std::uint32_t GetCategory() const { return m_nCategory; }
    std::uint8_t GetConversionRate() const { return m_nConversionRate; }
    const double* GetHistory() const { return m_history; }
    std::uint32_t GetHistoryLength() const { return m_nHistoryLength; }

protected:
    // Writes text into a column of the row (no list: nothing).
    void SetColumn(int column, const std::string& text);
    static std::uint64_t NowSeconds();

    std::uint32_t m_nLowLimit = 0;
    std::uint32_t m_nHighLimit = 0;
    bool m_bAlarmCheck = false;
    bool m_bAlarmTripped = false;
    bool m_bFeatures[6] = {}; // 0: settable conversion rate, 3: auxiliary flag applies, 5: switchable mode bit
    int m_nReadRetries = 0;
    int m_nTimeouts = 0;
    bool m_bCSVMode = false;
    bool m_bLogStatistics = false;
    std::vector<std::pair<int, std::string>> m_toolTips;
    std::uint8_t m_nConversionRate = 0;
    std::string m_unit;
    std::string m_label;
    int m_nIndex = 0;
    bool m_bAuxFlag = false;
    float m_fAverage = 0;
    float m_fMaximum = 0;
    float m_fMinimum = 1000000.0f;
    float m_fCurrent = 0;
    std::uint64_t m_nSamples = 0;
    bool m_bEnabled = false;
    std::int16_t m_nRow = -1;
    CAbstractListUI* m_pList = nullptr;
    bool m_bPlotted = false;
    double m_history[kHistoryLength] = {};
    std::uint32_t m_nHistoryLength = 0;
    std::vector<double> m_pending;
    std::uint64_t m_nLastHistoryTime = 0;
    std::uint32_t m_nCategory = 0;
};
