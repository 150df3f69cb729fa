// The margining report files.
#include "memory/MarginingReport.h"

#include <cstdio>

namespace hvx::memory {
namespace {

struct PointLabels {
    const char* progress;
    const char* final;
    const char* resultSuffix;
    const char* detailSuffix;
};

// Points 1..8: the progress label, the final label and the final suffixes of both files.
const PointLabels kLabels[kMarginPoints] = {
    {"RX Phase Right (+", "RX Phase Right (+", "),                      ", "),                  "},
    {"RX Phase Left  (-", "RX Phase Left  (-", "),                      ", "),                  "},
    {"GPU Vref High   (+", "GPU Vref High (+", "),                          ", "),                      "},
    {"GPU Vref Low    (-", "GPU Vref Low (-", "),                          ", "),                      "},
    {"TX Phase Right (+", "TX Phase Right (+", "),                      ", "),                  "},
    {"TX Phase Left  (-", "TX Phase Left  (-", "),                          ", "),                      "},
    {"DRAM Vref High   (+", "DRAM Vref High (+", "),                          ", "),                      "},
    {"DRAM Vref Low    (-", "DRAM Vref Low (-", "),                          ", "),                      "},
};

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

std::size_t digits(std::uint64_t value)
{
    return std::to_string(value).size();
}

std::uint32_t cellCount(const MarginReportContext& context)
{
    return context.channels < kMarginChannels ? context.channels : kMarginChannels;
}

std::string channelName(const MarginReportContext& context, std::uint32_t channel)
{
    const std::size_t at = 2 * static_cast<std::size_t>(channel);
    return at < context.channelNames.size() ? context.channelNames.substr(at, 2) : std::string();
}

std::string startText(std::time_t start)
{
    std::tm local{};
    if (!::localtime_r(&start, &local))
        return "\n";
    char text[64] = {};
    if (!::asctime_r(&local, text))
        return "\n";
    return text; // 24 characters and a newline
}

void writeProgressPart(std::ostream& result, std::ostream& detail, const MarginReportContext& context,
                       const MarginTable& table, std::uint32_t step, const char* title, std::uint32_t first)
{
    std::string titles = "Margin Point            ";
    if (context.namesKnown)
        for (std::uint32_t c = 0; c < cellCount(context); ++c) {
            titles += ",         CH_";
            titles += channelName(context, c);
        }
    result << title << '\n' << titles << '\n';
    detail << title << '\n' << titles << '\n';
    for (std::uint32_t point = first; point < first + 4; ++point) {
        std::string label = kLabels[point - 1].progress;
        label += std::to_string(step);
        label += ")        ";
        std::string resultRow = label, detailRow = label;
        for (std::uint32_t c = 0; c < cellCount(context); ++c) {
            const MarginCell& cell = table.At(point, step, c);
            detailRow += ',';
            detailRow += std::to_string(cell.errors);
            detailRow += '/';
            detailRow += std::to_string(cell.bursts);
            if (cell.bursts == 0) {
                resultRow += ", FAIL";
            } else if (CellPasses(cell, context.threshold)) {
                resultRow += ", PASS ";
            } else {
                resultRow += ", FAIL(0x";
                resultRow += hex(ErrorRatePPM(cell));
                resultRow += ')';
            }
        }
        result << resultRow << '\n';
        detail << detailRow << '\n';
    }
}

bool rowWritten(const MarginReportContext& context, std::uint32_t point, std::int32_t step)
{
    switch (point) {
    case 1: case 2: return context.rxOnly && step <= context.phaseLimit;
    case 5: case 6: return context.txOnly && step <= context.phaseLimit;
    case 3: case 4: return step <= context.gpuVrefLimit;
    default: return step <= context.dramVrefLimit;
    }
}

} // namespace

std::uint64_t ErrorRatePPM(const MarginCell& cell)
{
    if (cell.bursts == 0)
        return 0;
    // In 128 bits, so a huge error count cannot wrap into a small rate.
    const unsigned __int128 rate = static_cast<unsigned __int128>(cell.errors) * 1000000u / cell.bursts;
    return rate > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(rate);
}

bool CellPasses(const MarginCell& cell, std::int32_t threshold)
{
    if (cell.bursts == 0)
        return false;
    if (cell.errors == 0)
        return true;
    return threshold > 0 && ErrorRatePPM(cell) < static_cast<std::uint64_t>(threshold);
}

void MarginTable::Clear()
{
    for (auto& point : m_cells)
        for (auto& step : point)
            for (MarginCell& cell : step)
                cell = MarginCell{};
}

MarginCell& MarginTable::At(std::uint32_t point, std::uint32_t step, std::uint32_t channel)
{
    return m_cells[point - 1][step - 1][channel];
}

const MarginCell& MarginTable::At(std::uint32_t point, std::uint32_t step, std::uint32_t channel) const
{
    return m_cells[point - 1][step - 1][channel];
}

void WriteReportHeader(std::ostream& result, std::ostream& detail, const MarginReportContext& context)
{
    const std::int64_t elapsed = context.now > context.start ? static_cast<std::int64_t>(context.now - context.start) : 0;
    std::string duration = "Test duration : ";
    duration += std::to_string(elapsed / 3600);
    duration += " Hours ";
    duration += std::to_string((elapsed % 3600) / 60);
    duration += " Minutes";
    duration += " ";
    duration += std::to_string(elapsed % 60);
    duration += " Seconds";
    const std::string start = startText(context.start);

    result << '\n' << "TOOL VERSION: " << "1.00" << '\n' << '\n' << context.deviceName << '\n'
           << "Training mode test" << '\n' << start << duration << '\n' << '\n';
    detail << '\n' << "MHz - " << "Training mode test" << '\n' << start << duration << '\n' << '\n';
}

void WriteProgressSection(std::ostream& result, std::ostream& detail, const MarginReportContext& context,
                          const MarginTable& table, std::uint32_t step)
{
    WriteReportHeader(result, detail, context);
    if (context.rxOnly)
        writeProgressPart(result, detail, context, table, step, "*** READ Result ***", 1);
    result << '\n';
    detail << '\n';
    if (context.txOnly)
        writeProgressPart(result, detail, context, table, step, "*** WRITE Result ***", 5);
    result << '\n';
    detail << '\n';
}

void WriteFinalReport(std::ostream& result, std::ostream& detail, const MarginReportContext& context,
                      const MarginTable& table)
{
    WriteReportHeader(result, detail, context);
    std::string resultTitles = "*** READ Result ***\nMargin Point ";
    std::string detailTitles;
    if (context.namesKnown) {
        resultTitles += "Test Type (RX TX DRAMVref GPUVref)";
        resultTitles += ", ";
        detailTitles += "Test Type (RX TX DRAMVref GPUVref)";
        detailTitles += ",           ";
        for (std::uint32_t c = 0; c < cellCount(context); ++c) {
            resultTitles += "CH_";
            resultTitles += channelName(context, c);
            resultTitles += ",     ";
            detailTitles += "CH_";
            detailTitles += channelName(context, c);
            detailTitles += ",         ";
        }
    }
    result << resultTitles << '\n';
    detail << detailTitles << '\n';

    for (std::uint32_t point = 1; point <= kMarginPoints; ++point) {
        for (std::int32_t step = 1; step <= static_cast<std::int32_t>(kMarginSteps); ++step) {
            if (!rowWritten(context, point, step))
                continue;
            std::string resultRow = kLabels[point - 1].final;
            resultRow += std::to_string(step);
            std::string detailRow = resultRow;
            resultRow += kLabels[point - 1].resultSuffix;
            detailRow += kLabels[point - 1].detailSuffix;
            for (std::uint32_t c = 0; c < cellCount(context); ++c) {
                const MarginCell& cell = table.At(point, static_cast<std::uint32_t>(step), c);
                detailRow += std::to_string(cell.errors);
                detailRow += '/';
                detailRow += std::to_string(cell.bursts);
                detailRow += ',';
                const std::int64_t blanks =
                    14 - static_cast<std::int64_t>(digits(cell.errors)) - static_cast<std::int64_t>(digits(cell.bursts));
                if (blanks > 0)
                    detailRow.append(static_cast<std::size_t>(blanks), ' ');
                if (cell.bursts == 0) {
                    resultRow += "FAIL,     ";
                } else if (CellPasses(cell, context.threshold)) {
                    resultRow += "PASS,     ";
                } else {
                    resultRow += " FAIL(0x";
                    resultRow += hex(ErrorRatePPM(cell));
                    resultRow += "),";
                }
            }
            result << resultRow << '\n';
            detail << detailRow << '\n';
        }
    }
}

} // namespace hvx::memory
