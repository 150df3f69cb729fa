// The memory margining run.
#include "memory/MarginingRun.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

#include "access/ToolLog.h"
#include "api/Vestrel.h"
#include "api/VestrelMC.h"
#include "platform/Platform.h"

namespace hvx::memory {
namespace {

constexpr std::uint32_t kAllChannels = 0xFFFFFFFFu;
constexpr std::uint32_t kAllTiles = 0xFFFFFFFFu;

std::string channelText(DeviceData* device, bool& known)
{
    // Two characters per channel and the NUL; the controllers served write at most 32 channels.
    char text[72] = {};
    known = VESTREL_MC_GetChannel(device, text) == 0;
    text[sizeof text - 1] = '\0';
    return known ? std::string(text) : std::string();
}

} // namespace

MarginingRun::MarginingRun(std::string directory, std::function<void(const std::string&)> output)
    : m_directory(std::move(directory)), m_output(std::move(output))
{
}

MarginingRun::~MarginingRun() = default;

std::string MarginingRun::ResultPath() const
{
    return m_directory.empty() ? std::string("MarginResult.csv") : m_directory + "/MarginResult.csv";
}

std::string MarginingRun::DetailPath() const
{
    return m_directory.empty() ? std::string("MarginResultDetail.csv") : m_directory + "/MarginResultDetail.csv";
}

std::uint32_t MarginingRun::ChannelNumber(const std::string& names, std::uint32_t k)
{
    const std::size_t at = 2 * static_cast<std::size_t>(k);
    if (at + 2 > names.size())
        return k;
    const char controller = names[at];
    const char sub = names[at + 1];
    if (controller < 'A' || controller > 'Z' || sub < '0' || sub > '9')
        return k;
    return 2u * static_cast<std::uint32_t>(controller - 'A') + static_cast<std::uint32_t>(sub - '0');
}

std::time_t MarginingRun::Now()
{
    std::uint64_t seconds = 0, microseconds = 0;
    if (!platform::Platform::current().clock().timeOfDay(seconds, microseconds))
        return 0;
    return static_cast<std::time_t>(seconds);
}

void MarginingRun::RemoveFiles()
{
    std::remove(ResultPath().c_str());
    std::remove(DetailPath().c_str());
}

MarginReportContext MarginingRun::Context()
{
    MarginReportContext context;
    char name[256] = {};
    if (VESTREL_GetDeviceIDString(m_setup.device, name, 255) == 0)
        context.deviceName = name;
    context.channelNames = channelText(m_setup.device, context.namesKnown);
    context.channels = m_setup.channels;
    context.rxOnly = m_setup.rxOnly;
    context.txOnly = m_setup.txOnly;
    context.phaseLimit = m_phaseLimit;
    context.gpuVrefLimit = m_gpuVrefLimit;
    context.dramVrefLimit = m_dramVrefLimit;
    context.threshold = m_threshold;
    context.start = m_start;
    context.now = Now();
    return context;
}

int MarginingRun::Run(const MarginSetup& setup, std::int32_t phaseLimit, std::int32_t gpuVrefLimit,
                      std::int32_t dramVrefLimit, std::int32_t threshold)
{
    m_setup = setup;
    m_start = Now();
    m_threshold = threshold;
    RemoveFiles();
    m_table.Clear();

    VESTREL_MC_MiscFunctions(m_setup.device, 83, nullptr, nullptr);
    std::uint32_t zero = 0;
    if (VESTREL_MC_MiscFunctions(m_setup.device, 65, &zero, nullptr) != 0) {
        if (m_output)
            m_output("Could not setup counters! Aborting the test\n");
        return 1;
    }
    std::uint32_t mask = kAllChannels;
    VESTREL_MC_UMCFunctions(m_setup.device, 10, &mask, nullptr);

    if (m_setup.runToMax) {
        m_phaseLimit = m_gpuVrefLimit = m_dramVrefLimit = 16;
    } else {
        m_phaseLimit = phaseLimit;
        m_gpuVrefLimit = gpuVrefLimit;
        m_dramVrefLimit = dramVrefLimit;
    }
    for (bool& failed : m_failed)
        failed = false;

    // The counter buffer holds two words per counter the controller reports (at least the four the run
    // uses; sixteen counters when it does not say).
    std::uint32_t counters = 0;
    if (VESTREL_MC_GetPerfCounterInfo(m_setup.device, 1, &counters, nullptr) != 0)
        counters = 16;
    if (counters < 4)
        counters = 4;
    if (counters > 256)
        counters = 256;
    m_counterWords = 2 * counters;
    bool known = false;
    m_channelNames = channelText(m_setup.device, known);
    if (m_setup.channels > kMarginChannels)
        CToolLog::Instance().Warning << "Memory margining: the device reports " << m_setup.channels
                                     << " channels; the first " << kMarginChannels << " are measured" << std::endl;

    for (std::uint32_t step = 1; step <= kMarginSteps; ++step)
        Pass(step);

    RemoveFiles();
    m_result.open(ResultPath(), std::ios::out | std::ios::trunc);
    m_detail.open(DetailPath(), std::ios::out | std::ios::trunc);
    WriteFinalReport(m_result, m_detail, Context(), m_table);
    m_detail.close();
    m_result.close();
    return 0;
}

void MarginingRun::Pass(std::uint32_t step)
{
    m_result.open(ResultPath(), std::ios::out | std::ios::app);
    m_detail.open(DetailPath(), std::ios::out | std::ios::app);

    std::uint32_t value = 0;
    VESTREL_MC_MiscFunctions(m_setup.device, 82, &value, nullptr);
    std::uint32_t reg31 = 0, reg8 = 0, reg15 = 0;
    VESTREL_MC_IODEBUGIND_Read_Tile(m_setup.device, 31, &reg31, kAllTiles);
    VESTREL_MC_IODEBUGIND_Read_Tile(m_setup.device, 8, &reg8, kAllTiles);
    VESTREL_MC_IODEBUGIND_Read_Tile(m_setup.device, 15, &reg15, kAllTiles);
    VESTREL_MC_IODEBUGIND_Write_Tile(m_setup.device, 31, reg31 | 0x80000000u, kAllTiles);
    VESTREL_MC_IODEBUGIND_Write_Tile(m_setup.device, 8, reg8 | 0x20000000u, kAllTiles);
    const bool tsm = (reg15 & 0x100u) != 0;

    const auto within = [step](std::int32_t limit) { return static_cast<std::int64_t>(step) <= limit; };
    if (within(m_phaseLimit) && m_setup.rxOnly)
        Block(step, 1, 163, 1, "Finished RX");
    if (within(m_gpuVrefLimit) && m_setup.rxOnly)
        Block(step, 3, tsm ? 167 : 165, 0, "Finished GPUVref");
    if (within(m_phaseLimit) && m_setup.txOnly)
        Block(step, 5, 164, 1, "Finished TX");
    if (within(m_dramVrefLimit) && m_setup.txOnly)
        Block(step, 7, tsm ? 168 : 166, 0, "Finished Dram");

    value = 1;
    VESTREL_MC_MiscFunctions(m_setup.device, 82, &value, nullptr);
    VESTREL_MC_IODEBUGIND_Write_Tile(m_setup.device, 31, reg31, kAllTiles);
    VESTREL_MC_IODEBUGIND_Write_Tile(m_setup.device, 8, reg8, kAllTiles);
    CToolLog::Instance().Debug << "Finished Teardown" << '\n';

    WriteProgressSection(m_result, m_detail, Context(), m_table, step);
    m_detail.close();
    m_result.close();
}

void MarginingRun::Block(std::uint32_t step, std::uint32_t first, std::uint32_t function, std::uint32_t mode,
                         const char* finished)
{
    const std::int32_t offset = static_cast<std::int32_t>(step);
    bool firstMeasured = false, secondMeasured = false;
    if (!m_failed[first]) {
        Measure(first, step, function, mode, offset);
        firstMeasured = true;
    }
    if (!m_failed[first + 1]) {
        Measure(first + 1, step, function, mode, -offset);
        Apply(function, mode, 0);
        secondMeasured = true;
    }
    if (!m_failed[first] || !m_failed[first + 1] || (firstMeasured && !secondMeasured))
        Apply(function, mode, 0);
    CToolLog::Instance().Debug << finished << '\n';
}

void MarginingRun::Measure(std::uint32_t point, std::uint32_t step, std::uint32_t function, std::uint32_t mode,
                           std::int32_t offset)
{
    ClearPerfCounter();
    Apply(function, mode, offset);
    m_failed[point] = CollectPoint(point, step);
}

void MarginingRun::Apply(std::uint32_t function, std::uint32_t mode, std::int32_t offset)
{
    std::int32_t value = offset;
    VESTREL_MC_SetShmooParaFunctions(m_setup.device, function, mode, reinterpret_cast<std::uint32_t*>(&value));
}

void MarginingRun::ClearPerfCounter()
{
    std::uint32_t mask = kAllChannels;
    VESTREL_MC_UMCFunctions(m_setup.device, 10, &mask, nullptr);
    CToolLog::Instance().Debug << "Clear Perf Counter: " << std::endl;
}

bool MarginingRun::CollectPoint(std::uint32_t point, std::uint32_t step)
{
    CToolLog::Instance().Debug << "Starting collection for point: " << point << std::endl;
    bool failed = false;
    CollectChannelData(point, step, failed);
    return failed;
}

void MarginingRun::CollectChannelData(std::uint32_t point, std::uint32_t step, bool& failed)
{
    CToolLog::Instance().Debug << "Collecting per channel data: " << point << std::endl;
    failed = false;
    const std::uint32_t channels = m_setup.channels < kMarginChannels ? m_setup.channels : kMarginChannels;
    std::vector<std::uint32_t> words(m_counterWords);
    for (std::uint32_t k = 0; k < channels; ++k) {
        CToolLog::Instance().Debug << "Collecting per channel data: " << point << std::endl;
        std::fill(words.begin(), words.end(), 0u);
        std::uint32_t channel = ChannelNumber(m_channelNames, k);
        if (VESTREL_MC_UMCFunctions(m_setup.device, 5, &channel, words.data()) != 0)
            continue;
        CToolLog::Instance().Debug << "Counters collected" << std::endl;
        const std::uint32_t burstCounter = point <= 4 ? 0 : 2;
        const auto counter = [&](std::uint32_t index) {
            return static_cast<std::uint64_t>(words[2 * index]) | (static_cast<std::uint64_t>(words[2 * index + 1]) << 32);
        };
        MarginCell& cell = m_table.At(point, step, k);
        cell.bursts = counter(burstCounter);
        cell.errors = counter(burstCounter + 1);
        if (cell.errors > 0 && !CellPasses(cell, m_threshold))
            failed = true;
    }
}

} // namespace hvx::memory
