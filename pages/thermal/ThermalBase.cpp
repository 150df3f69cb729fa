// Monitored quantity base: statistics, history, table row and log output.
#include "thermal/ThermalBase.h"

#include "platform/Platform.h"
#include "thermal/AbstractListUI.h"

#include <cmath>
#include <cstdlib>

namespace {
std::string format(const char* fmt, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

// Value and minimum: 2 decimals above 100, 5 when the integer part is 0, else 3.
std::string valueText(float value)
{
    const double whole = std::fabs(std::trunc(value));
    return format(whole > 100 ? "%.2f" : whole == 0 ? "%.5f" : "%.3f", value);
}

// Maximum and average: 2 decimals above 100, else 3.
std::string statisticText(float value)
{
    return format(std::fabs(std::trunc(value)) > 100 ? "%.2f" : "%.3f", value);
}
} // namespace

CThermalBase::CThermalBase(CAbstractListUI* list, const std::string& label, const std::string& unit,
                           std::uint32_t category, int index)
    : m_unit(unit), m_label(label), m_nIndex(index), m_pList(list), m_nCategory(category)
{
    ClearHistory();
}

std::uint64_t CThermalBase::NowSeconds()
{
    return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000000000ull;
}

void CThermalBase::SetColumn(int column, const std::string& text)
{
    if (m_pList)
        m_pList->SetItemText(m_nRow, column, text);
}

void CThermalBase::ResetStatistics()
{
    m_fMinimum = 1000000.0f;
    m_fAverage = m_fMaximum = m_fCurrent = 0;
    m_nSamples = 0;
    m_bAlarmTripped = false;
    m_nReadRetries = m_nTimeouts = 0;
    for (int column : {3, 4, 5, 2, 6, 8, 9})
        SetColumn(column, "");
}

void CThermalBase::ClearColumn(int column)
{
    SetColumn(column, "-");
}

void CThermalBase::SetEnabled(bool enabled)
{
    m_bEnabled = enabled;
    if (!m_pList)
        return;
    if (enabled)
        ClearHistory();
    SetColumn(7, enabled ? "yes" : "no");
}

void CThermalBase::PrintCSVHeader(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    const char* l = m_label.c_str();
    const char* u = m_unit.c_str();
    std::fprintf(file, ", %s [%d] (%s)", l, m_nIndex, u);
    if (m_bLogStatistics) {
        std::fprintf(file, ", %s [%d] (Avg) (%s)", l, m_nIndex, u);
        std::fprintf(file, ", %s [%d] (Min) (%s)", l, m_nIndex, u);
        std::fprintf(file, ", %s [%d] (Max) (%s)", l, m_nIndex, u);
    }
}

void CThermalBase::PrintSummaryCSVHeader(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    std::fprintf(file, ", max %s [%d] (%s), avg %s [%d] (%s)", m_label.c_str(), m_nIndex, m_unit.c_str(),
                 m_label.c_str(), m_nIndex, m_unit.c_str());
}

void CThermalBase::PrintSummaryCSV(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    std::fprintf(file, ", %0.3f, %0.3f", m_fMaximum, m_fAverage);
}

void CThermalBase::PrintSummary(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    const char* u = m_unit.c_str();
    std::fprintf(file, "\n%s [%d]", m_label.c_str(), m_nIndex);
    std::fprintf(file, "\n\tMinimum temperature: %0.3f %s\n", m_fMinimum, u);
    std::fprintf(file, "\tMaximum temperature: %0.3f %s\n", m_fMaximum, u);
    std::fprintf(file, "\tAverage temperature: %0.3f %s\n", m_fAverage, u);
    std::fprintf(file, "\tRead Retries = %d, Timeouts = %d\n", m_nReadRetries, m_nTimeouts);
}

void CThermalBase::Update(std::FILE* file)
{
    // One-second history on the platform clock.
    m_pending.push_back(m_fCurrent);
    const std::uint64_t now = NowSeconds();
    if (now >= m_nLastHistoryTime + 1) {
        double sum = 0;
        for (double v : m_pending)
            sum += v;
        const double mean = sum / static_cast<double>(m_pending.size());
        if (m_nHistoryLength < kHistoryLength) {
            m_history[m_nHistoryLength++] = mean;
        } else {
            for (std::size_t i = 1; i < kHistoryLength; ++i)
                m_history[i - 1] = m_history[i];
            m_history[kHistoryLength - 1] = mean;
        }
        m_nLastHistoryTime = now;
        m_pending.clear();
    }

    // The first sample after a reset sets both extremes (a run of negative values has a negative maximum).
    if (m_nSamples == 0 || m_fCurrent < m_fMinimum)
        m_fMinimum = m_fCurrent;
    if (m_nSamples == 0 || m_fCurrent > m_fMaximum)
        m_fMaximum = m_fCurrent;
    if (m_nSamples == 0)
        m_fAverage = m_fCurrent;
    else
        m_fAverage = (static_cast<float>(m_nSamples) * m_fAverage + m_fCurrent) / static_cast<float>(m_nSamples + 1);
    ++m_nSamples;

    if (m_pList) {
        SetColumn(2, valueText(m_fCurrent));
        SetColumn(3, valueText(m_fMinimum));
        SetColumn(4, statisticText(m_fMaximum));
        SetColumn(5, statisticText(m_fAverage));
        SetColumn(6, std::to_string(m_nSamples));
        SetColumn(8, std::to_string(m_nReadRetries));
        SetColumn(9, std::to_string(m_nTimeouts));
    }

    if (file) {
        if (m_bCSVMode) {
            std::fprintf(file, ", %0.5f", m_fCurrent);
            if (m_bLogStatistics) {
                std::fprintf(file, ", %0.3f", m_fAverage);
                std::fprintf(file, ", %0.5f", m_fMinimum);
                std::fprintf(file, ", %0.3f", m_fMaximum);
            }
        } else {
            const char* l = m_label.c_str();
            const char* u = m_unit.c_str();
            std::fprintf(file, ", %s [%d] (%s) = %0.5f", l, m_nIndex, u, m_fCurrent);
            if (m_bLogStatistics) {
                std::fprintf(file, ", %s [%d] (%s) (Avg) = %0.3f", l, m_nIndex, u, m_fAverage);
                std::fprintf(file, ", %s [%d] (%s) (Min) = %0.5f", l, m_nIndex, u, m_fMinimum);
                std::fprintf(file, ", %s [%d] (%s) (Max) = %0.3f", l, m_nIndex, u, m_fMaximum);
            }
        }
    }

    if (m_bAlarmCheck && !m_bAlarmTripped) {
        if (m_fCurrent < static_cast<float>(m_nLowLimit) || m_fCurrent > static_cast<float>(m_nHighLimit))
            m_bAlarmTripped = true;
    }
}

void CThermalBase::AddToList()
{
    if (!m_pList)
        return;
    const int n = m_pList->GetRowCount();
    m_pList->InsertRow(n, m_label);
    m_pList->SetItemText(n, 1, std::to_string(m_nIndex));
    for (const auto& [column, text] : m_toolTips)
        m_pList->SetItemToolTip(n, column, text);
    m_nRow = static_cast<std::int16_t>(n);
    SetColumn(13, m_bAlarmCheck ? "yes" : "no");
    SetColumn(7, m_bEnabled ? "yes" : "no");
}

void CThermalBase::RemoveFromList()
{
    if (!m_pList)
        return;
    const int n = m_pList->GetRowCount();
    m_pList->RemoveRow(n - 1);
    m_nRow = static_cast<std::int16_t>(n - 1);
}

void CThermalBase::SetAlarmCheck(bool on)
{
    m_bAlarmCheck = on;
    SetColumn(13, on ? "yes" : "no");
}

void CThermalBase::SetPlotted(bool plotted)
{
    m_bPlotted = plotted;
    m_nLastHistoryTime = NowSeconds();
}

const char* CThermalBase::GetCategoryName() const
{
    switch (m_nCategory) {
    case 0:
        return "TMON RDI";
    case 1:
        return "Temperature";
    case 2:
        return "Voltage";
    case 3:
        return "Current";
    case 4:
        return "Power Consumption";
    case 5:
        return "Power State Residency";
    case 6:
        return "Clock Frequency";
    case 7:
        return "Effective Frequency";
    case 8:
        return "Fan";
    case 9:
        return "Activity Level";
    default:
        return "Miscellaneous";
    }
}

void CThermalBase::ClearHistory()
{
    m_nHistoryLength = 0;
    for (double& v : m_history)
        v = 0;
    m_pending.clear();
}
