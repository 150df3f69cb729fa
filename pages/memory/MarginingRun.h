// The memory margining run: prepares the selected GDDR6 device's memory controller, walks the offset step
// from 1 to 16 over the eight margin points (RX phase, GPU Vref, TX phase, DRAM Vref, each both ways),
// counts every channel's bursts and EDC errors and writes the two report files. Qt-free: the page drives
// it, tests run it without widgets.
#pragma once

#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

#include "memory/MarginingReport.h"

struct DeviceData;

namespace hvx::memory {

// What the run reads of the page.
struct MarginSetup {
    DeviceData* device = nullptr;
    std::uint32_t channels = 0;
    bool rxOnly = false, txOnly = false, runToMax = false;
};

class MarginingRun {
public:
    // directory: where the report files go (empty: the working directory). output: the standard-output
    // lines of the run.
    MarginingRun(std::string directory, std::function<void(const std::string&)> output);
    ~MarginingRun();

    // RunMarginTest: 1 when the counters could not be set up, 0 after a complete run.
    int Run(const MarginSetup& setup, std::int32_t phaseLimit, std::int32_t gpuVrefLimit, std::int32_t dramVrefLimit,
            std::int32_t threshold);

    const MarginTable& Table() const { return m_table; }
    std::time_t StartTime() const { return m_start; }
    std::string ResultPath() const;
    std::string DetailPath() const;

    // The channel number the k-th two-character name stands for ('A' + controller, '0' + sub-channel:
    // 2 x controller + sub-channel); k itself when the name is not of that form.
    static std::uint32_t ChannelNumber(const std::string& names, std::uint32_t k);

private:
    void Pass(std::uint32_t step);
    void Block(std::uint32_t step, std::uint32_t firstPoint, std::uint32_t function, std::uint32_t mode,
               const char* finished);
    void Measure(std::uint32_t point, std::uint32_t step, std::uint32_t function, std::uint32_t mode,
                 std::int32_t offset);
    void Apply(std::uint32_t function, std::uint32_t mode, std::int32_t offset);
    void ClearPerfCounter();
    bool CollectPoint(std::uint32_t point, std::uint32_t step);
    void CollectChannelData(std::uint32_t point, std::uint32_t step, bool& failed);
    MarginReportContext Context();
    std::time_t Now();
    void RemoveFiles();

    std::string m_directory;
    std::function<void(const std::string&)> m_output;
    MarginSetup m_setup;
    MarginTable m_table;
    bool m_failed[kMarginPoints + 1] = {};
    std::int32_t m_phaseLimit = 0, m_gpuVrefLimit = 0, m_dramVrefLimit = 0, m_threshold = 0;
    std::uint32_t m_counterWords = 8;
    std::string m_channelNames;
    std::time_t m_start = 0;
    std::ofstream m_result, m_detail;
};

} // namespace hvx::memory
