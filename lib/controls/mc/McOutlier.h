// The memory-training outlier collector's base: the stored samples of every channel's trained delay codes,
// per-lane histograms of those codes, and the text report that shows how the codes spread over the
// samples. Each memory-controller family supplies the sampling in a subclass.
#pragma once

#include <cstdint>
#include <vector>

class CDevice;

// One sample of all channels: a delay code (0..63) and an edge pair per lane entry.
struct OutlierSample {
    static constexpr std::uint32_t kLaneEntries = 1696;
    std::int32_t values[kLaneEntries];
    std::int32_t edges[kLaneEntries][2];
};

class CMcOutlier {
public:
    static constexpr std::uint32_t kLaneEntries = OutlierSample::kLaneEntries;
    static constexpr std::uint32_t kCodes = 64;
    static constexpr std::uint32_t kMaxChannels = 8;
    // Samples per report block: past the first block a raw report appends to its file.
    static constexpr std::uint32_t kBlockSamples = 10001;

    // Keeps the device; the file name and raw-rows flag are the subclass's to store.
    CMcOutlier(CDevice* device, const char* fileName, bool rawRows);
    virtual ~CMcOutlier();
    CMcOutlier(const CMcOutlier&) = delete;
    CMcOutlier& operator=(const CMcOutlier&) = delete;

    // Takes one sample of all channels and appends it to `samples`.
    virtual void CollectSample() = 0;
    virtual std::int32_t ReservedQuery() = 0;
    virtual void ReservedAction() = 0;
    // Folds the samples, then writes the bucket summary (and with rawRows every sample) to fileName.
    // False with an Error line when the file cannot be opened.
    virtual bool WriteReport();
    // Adds every stored sample's codes to `histograms`; codes outside 0..63 are not counted.
    virtual void AccumulateHistograms();
    // Distance on the 64-code ring between the differences (c - a) and (d - b): 0..32.
    virtual std::int32_t DelayDistance(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

    // The names the outlier subsystem calls these operations by.
    void TakeSample() { CollectSample(); }
    std::int32_t GetStatus() { return ReservedQuery(); }
    void Reset() { ReservedAction(); }
    void AccumulateHistogram() { AccumulateHistograms(); }
    std::int32_t PhaseDistance(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
    {
        return DelayDistance(a, b, c, d);
    }

protected:
    // Channels the fold and the report walk: channelCount, at most eight.
    std::uint32_t reportedChannels() const { return channelCount < kMaxChannels ? channelCount : kMaxChannels; }

    CDevice* device = nullptr;
    std::uint32_t channelCount = 0;
    std::vector<OutlierSample> samples;
    std::int32_t histograms[kLaneEntries][kCodes];
    OutlierSample currentSample;
    std::uint32_t sampleCounter = 0;
    std::int32_t level = 0;
    bool rawRows = false;
    bool edgeRows = false;
    char fileName[1024] = {};

    // The same fields by the names the outlier subsystem's collector uses.
    CDevice*& m_pDevice = device;
    std::uint32_t& m_nUmcCount = channelCount;
    std::uint32_t& m_nSampleCount = sampleCounter;
    std::int32_t& m_nOutlierThreshold = level;
    bool& m_bPeriodicReport = rawRows;
    bool& m_bKeepSamplePairs = edgeRows;
    char (&m_szLogFileName)[1024] = fileName;
};
