// The outlier collector's base at the size of one report block: folding 10,001 samples of eight channels
// into the per-lane histograms, and writing the report of the folded counts.
#include "controls/mc/McOutlier.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Stores a sample of varying codes on every CollectSample.
class BlockOutlier : public CMcOutlier {
public:
    explicit BlockOutlier(const std::string& file) : CMcOutlier(nullptr, file.c_str(), false)
    {
        channelCount = kMaxChannels;
        std::strncpy(fileName, file.c_str(), sizeof fileName - 1);
        edgeRows = true;
    }
    void CollectSample() override
    {
        for (std::uint32_t i = 0; i < kLaneEntries; ++i) {
            currentSample.values[i] = static_cast<std::int32_t>((i * 7 + sampleCounter * 3) % kCodes);
            currentSample.edges[i][0] = currentSample.values[i];
            currentSample.edges[i][1] = currentSample.values[i];
        }
        samples.push_back(currentSample);
        ++sampleCounter;
    }
    std::int32_t ReservedQuery() override { return 0; }
    void ReservedAction() override {}
    void dropSamples() { samples.clear(); }
};

class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/hvx-outlierbench-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        path = dir ? dir : "/tmp";
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// One fold of a full block: 10,001 samples, eight channels, every lane entry.
void OutlierFoldOfABlock(benchmark::State& state)
{
    ScratchDir dir;
    auto outlier = std::make_unique<BlockOutlier>(dir.path + "/outlier.txt");
    for (std::uint32_t s = 0; s < CMcOutlier::kBlockSamples; ++s)
        outlier->CollectSample();
    for (auto _ : state)
        outlier->AccumulateHistograms();
    state.SetItemsProcessed(state.iterations() * CMcOutlier::kBlockSamples);
}
BENCHMARK(OutlierFoldOfABlock)->Unit(benchmark::kMillisecond);

// The report after the block was folded and its samples dropped: the eight channels' bucket summary.
void OutlierReportOfAFoldedBlock(benchmark::State& state)
{
    ScratchDir dir;
    auto outlier = std::make_unique<BlockOutlier>(dir.path + "/outlier.txt");
    for (std::uint32_t s = 0; s < CMcOutlier::kBlockSamples; ++s)
        outlier->CollectSample();
    outlier->AccumulateHistograms();
    outlier->dropSamples();
    for (auto _ : state) {
        if (!outlier->WriteReport())
            state.SkipWithError("report file not written");
    }
}
BENCHMARK(OutlierReportOfAFoldedBlock)->Unit(benchmark::kMillisecond);

} // namespace
