// The two report files of a memory margining run ("MarginResult.csv" with a verdict per step and channel,
// "MarginResultDetail.csv" with the counts behind it): the result table, the pass rule, the progress
// section each pass appends and the final report. Qt-free.
#pragma once

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>

namespace hvx::memory {

constexpr std::uint32_t kMarginPoints = 8;
constexpr std::uint32_t kMarginSteps = 16;
constexpr std::uint32_t kMarginChannels = 24;

// The data bursts and EDC errors one channel counted at one point and step.
struct MarginCell {
    std::uint64_t bursts = 0;
    std::uint64_t errors = 0;
};

// Errors per million bursts, the remainder discarded; defined for bursts above 0 (0 otherwise).
std::uint64_t ErrorRatePPM(const MarginCell& cell);

// The one pass rule of the run and both files: a cell passes when it carried bursts and has no error or
// an error rate in PPM below the threshold.
bool CellPasses(const MarginCell& cell, std::int32_t threshold);

// Cells per point (1..8), step (1..16) and channel (0..23), all zero at the start.
class MarginTable {
public:
    void Clear();
    MarginCell& At(std::uint32_t point, std::uint32_t step, std::uint32_t channel);
    const MarginCell& At(std::uint32_t point, std::uint32_t step, std::uint32_t channel) const;

private:
    MarginCell m_cells[kMarginPoints][kMarginSteps][kMarginChannels] = {};
};

// What the report needs of the run and the page.
struct MarginReportContext {
    std::string deviceName;   // the selected device's identification text
    bool namesKnown = false;  // the channel-name text could be read
    std::string channelNames; // two characters per channel
    std::uint32_t channels = 0;
    bool rxOnly = false, txOnly = false;
    std::int32_t phaseLimit = 0, gpuVrefLimit = 0, dramVrefLimit = 0;
    std::int32_t threshold = 0;
    std::time_t start = 0; // the run's start, calendar time
    std::time_t now = 0;   // the time of writing
};

// The header of both files (start time as asctime of the local start time, the duration since).
void WriteReportHeader(std::ostream& result, std::ostream& detail, const MarginReportContext& context);
// One pass's header and progress section for the step, in both files.
void WriteProgressSection(std::ostream& result, std::ostream& detail, const MarginReportContext& context,
                          const MarginTable& table, std::uint32_t step);
// The final report: header, title lines and the rows of every point up to its limit.
void WriteFinalReport(std::ostream& result, std::ostream& detail, const MarginReportContext& context,
                      const MarginTable& table);

} // namespace hvx::memory
