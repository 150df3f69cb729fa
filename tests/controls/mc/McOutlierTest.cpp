// The outlier collector's base: the fold into per-lane histograms, the delay distance and the report file,
// through a collector that stores whatever sample a test composes.
#include "controls/mc/McOutlier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../ControlsTestSupport.h"
#include "support/TestSupport.h"

namespace hvx::test {
namespace {

// Appends the working sample as it stands; its fields open to the test.
class StoredOutlier : public CMcOutlier {
public:
    StoredOutlier(const std::string& file, bool raw, std::uint32_t channels) : CMcOutlier(nullptr, file.c_str(), raw)
    {
        channelCount = channels;
        sampleCounter = 0;
        level = 5;
        std::strncpy(fileName, file.c_str(), sizeof fileName - 1);
        rawRows = raw;
        edgeRows = true;
        fill(-1);
    }
    void CollectSample() override
    {
        samples.push_back(currentSample);
        ++sampleCounter;
    }
    std::int32_t ReservedQuery() override { return 0; }
    void ReservedAction() override {}

    void fill(std::int32_t code)
    {
        for (std::uint32_t i = 0; i < kLaneEntries; ++i) {
            currentSample.values[i] = code;
            currentSample.edges[i][0] = code;
            currentSample.edges[i][1] = code;
        }
    }
    std::int32_t count(std::uint32_t entry, std::uint32_t code) const { return histograms[entry][code]; }
    std::int32_t rowTotal(std::uint32_t entry) const
    {
        std::int32_t total = 0;
        for (std::int32_t n : histograms[entry])
            total += n;
        return total;
    }
    using CMcOutlier::channelCount;
    using CMcOutlier::currentSample;
    using CMcOutlier::edgeRows;
    using CMcOutlier::level;
    using CMcOutlier::m_bKeepSamplePairs;
    using CMcOutlier::m_bPeriodicReport;
    using CMcOutlier::m_nOutlierThreshold;
    using CMcOutlier::m_nSampleCount;
    using CMcOutlier::m_nUmcCount;
    using CMcOutlier::m_szLogFileName;
    using CMcOutlier::rawRows;
    using CMcOutlier::sampleCounter;
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// The 20 counts of a summary row (four lane groups of five buckets), blanks of a CK row skipped.
std::vector<int> counts(const std::string& row)
{
    std::vector<int> result;
    std::istringstream in(row.substr(8));
    for (int n; in >> n;)
        result.push_back(n);
    return result;
}

class McOutlierTest : public ControlLogTest {
protected:
    std::unique_ptr<StoredOutlier> make(bool raw, std::uint32_t channels)
    {
        return std::make_unique<StoredOutlier>(m_dir.file("outlier.txt"), raw, channels);
    }
    std::string report() { return readFile(m_dir.file("outlier.txt")); }

    TempDir m_dir;
};

// Two channels, three samples, raw and edge rows: the whole file against one written from the format.
// Sample s holds code (5 i + 11 s) mod 64 at lane entry i and the edge pair ((i + s) mod 64, (3 i + s) mod 64).
TEST_F(McOutlierTest, ReportOfTwoChannelsThreeSamplesMatchesFixture)
{
    auto outlier = make(true, 2);
    for (int s = 0; s < 3; ++s) {
        for (int i = 0; i < static_cast<int>(CMcOutlier::kLaneEntries); ++i) {
            outlier->currentSample.values[i] = (i * 5 + s * 11) % 64;
            outlier->currentSample.edges[i][0] = (i + s) % 64;
            outlier->currentSample.edges[i][1] = (i * 3 + s) % 64;
        }
        outlier->TakeSample();
    }
    EXPECT_EQ(outlier->sampleCounter, 3u);
    ASSERT_TRUE(outlier->WriteReport());
    std::string fixture = HALVEX_SOURCE_DIR;
    fixture += "/tests/fixtures/mc/outlier-report-2ch-3samples.txt";
    const std::string expected = readFile(fixture);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(report(), expected);
}

// One lane entry holds a code, every other entry an uncounted -1: the single count lands in the row,
// lane group and bucket the format gives it, and nowhere else in the channel's summary.
TEST_F(McOutlierTest, SummaryCountsEachCodeInItsRowAndBucket)
{
    struct Case {
        std::uint32_t channel, entry;
        std::int32_t code;
        const char* label;
        int group, bucket;
    };
    const Case cases[] = {
        {0, 13, 10, "Rx0DqB1H", 1, 2},       // Rx0 DQ lane 13: byte 1, lanes 12-15; exactly 10 is "A"
        {0, 13, 11, "Rx0DqB1H", 1, 3},       // 11 is under "B-F"
        {0, 0, 5, "Rx0DqB0L", 0, 0},         {0, 31, 9, "Rx0DqB3H", 3, 1},
        {0, 0, 63, "Rx0DqB0L", 0, 4},        {0, 15, 16, "Rx0DqB1H", 3, 4},
        {1, 352 + 32 + 7, 6, "Rx1DqB0H", 3, 1}, // channel 1's Rx1 DQ lane 7
        {1, 672 + 4 + 3, 0, "Rx1Edc  ", 3, 0},
        {0, 1072 + 5, 12, "Tx0AdrH ", 1, 3}, {0, 1056 + 1, 10, "Tx0Ck   ", 1, 2},
        {1, 1552 + 2 + 0, 40, "Tx1Ck   ", 0, 4}, {0, 1664 + 2, 7, "Tx1Cmd  ", 2, 1},
        {0, 1136 + 3, 1, "Tx0ACmd ", 3, 0},  {0, 960, 14, "Tx0Dbi  ", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " code " + std::to_string(c.code));
        auto outlier = make(false, 2);
        outlier->currentSample.values[c.entry] = c.code;
        outlier->CollectSample();
        ASSERT_TRUE(outlier->WriteReport());
        const std::vector<std::string> all = lines(report());
        ASSERT_EQ(all.size(), 2u * 54u);
        const std::size_t begin = c.channel * 54;
        int total = 0;
        for (std::size_t i = begin + 3; i < begin + 53; ++i) {
            ASSERT_EQ(all[i].size(), 128u) << all[i];
            const std::vector<int> row = counts(all[i]);
            for (int n : row)
                total += n;
            if (all[i].compare(0, 8, c.label) == 0) {
                ASSERT_EQ(row.size(), c.label[3] == 'C' && c.label[4] == 'k' ? 10u : 20u);
                EXPECT_EQ(row[c.group * 5 + c.bucket], 1);
            }
        }
        EXPECT_EQ(total, 1);
        EXPECT_EQ(outlier->count(c.entry, c.code), 1);
    }
}

// The Tx WCK and EDC tables are folded although the summary does not show them; codes outside 0..63
// are not counted; the fold counts the stored samples again each time and never resets.
TEST_F(McOutlierTest, FoldCountsEveryTableKeepsCountsAndSkipsCodesOutsideTheRing)
{
    auto outlier = make(false, 8);
    outlier->fill(3);
    outlier->currentSample.values[992 + 7 * 4 + 3] = 64; // Tx0 WCK of channel 7
    outlier->currentSample.values[1520] = -1;            // Tx1 EDC of channel 0
    outlier->currentSample.values[1024 + 4] = 1000;      // Tx0 EDC of channel 1
    outlier->CollectSample();
    outlier->AccumulateHistograms();
    EXPECT_EQ(outlier->count(992, 3), 1);
    EXPECT_EQ(outlier->count(1488 + 31, 3), 1);
    EXPECT_EQ(outlier->rowTotal(992 + 31), 0);
    EXPECT_EQ(outlier->rowTotal(1520), 0);
    EXPECT_EQ(outlier->rowTotal(1028), 0);
    outlier->AccumulateHistogram();
    EXPECT_EQ(outlier->count(992, 3), 2);
    EXPECT_EQ(outlier->count(1695, 3), 2);
}

// More than eight channels: the fold and the report stop at eight.
TEST_F(McOutlierTest, ChannelCountAboveEightIsCappedAtEight)
{
    auto outlier = make(true, 200);
    outlier->fill(20);
    outlier->CollectSample();
    ASSERT_TRUE(outlier->WriteReport());
    EXPECT_EQ(outlier->count(351, 20), 1);
    const std::vector<std::string> all = lines(report());
    // 8 summaries of 54 lines, 8 Rx and 8 Tx sections of banner, heading, three rows and an empty line.
    EXPECT_EQ(all.size(), 8u * 54u + 16u * 6u);
}

// Channels 6 and 7 carry an empty line in place of their banner, in the summary and both raw sections;
// with no samples each raw section is its banner, heading and empty line, and the counts are zero.
TEST_F(McOutlierTest, EightChannelsWithoutSamples)
{
    auto outlier = make(true, 8);
    ASSERT_TRUE(outlier->WriteReport());
    const std::vector<std::string> all = lines(report());
    ASSERT_EQ(all.size(), 8u * 54u + 16u * 3u);
    for (std::uint32_t c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        if (c < 6) {
            const std::string cell = "MCD" + std::to_string(c);
            EXPECT_EQ(all[c * 54].size(), 128u);
            EXPECT_EQ(all[c * 54].rfind("  " + cell + " -- " + cell, 0), 0u);
        } else {
            EXPECT_EQ(all[c * 54], "");
        }
        EXPECT_EQ(counts(all[c * 54 + 3]), std::vector<int>(20, 0));
        EXPECT_EQ(all[c * 54 + 53], "");
        const std::size_t rx = 8 * 54 + c * 3, tx = 8 * 54 + 24 + c * 3;
        EXPECT_EQ(all[rx], all[c * 54]);
        EXPECT_EQ(all[rx + 1].size(), 529u);
        EXPECT_EQ(all[rx + 2], "");
        EXPECT_EQ(all[tx], all[c * 54]);
        EXPECT_EQ(all[tx + 1].size(), 745u);
        EXPECT_EQ(all[tx + 2], "");
    }
}

// Past the first block of 10,001 samples a raw report appends; otherwise the file starts afresh.
// With no channels the file is opened the same way and gets no new lines.
TEST_F(McOutlierTest, ReportFileIsTruncatedOrAppended)
{
    struct Case {
        std::uint32_t counter;
        bool raw;
        std::uint32_t channels;
        bool kept;
    };
    const Case cases[] = {
        {10001, true, 1, false}, {10002, true, 1, true},  {10002, false, 1, false}, {0, true, 1, false},
        {10002, true, 0, true},  {10001, true, 0, false}, {50000, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.counter) + (c.raw ? " raw " : " ") + std::to_string(c.channels));
        {
            std::ofstream old(m_dir.file("outlier.txt"), std::ios::trunc);
            old << "earlier block\n";
        }
        auto outlier = make(c.raw, c.channels);
        outlier->sampleCounter = c.counter;
        ASSERT_TRUE(outlier->WriteReport());
        const std::string text = report();
        EXPECT_EQ(text.rfind("earlier block\n", 0) == 0, c.kept);
        if (c.channels == 0)
            EXPECT_EQ(text, c.kept ? "earlier block\n" : "");
        else
            EXPECT_EQ(lines(text).size(), (c.kept ? 1u : 0u) + 54u + (c.raw ? 6u : 0u));
    }
}

TEST_F(McOutlierTest, UnopenableReportFileAnswersFalseWithAnErrorLine)
{
    auto outlier = std::make_unique<StoredOutlier>(m_dir.file("missing/outlier.txt"), false, 1);
    EXPECT_FALSE(outlier->WriteReport());
    EXPECT_TRUE(logHas("CMcOutlier::WriteReport() - cannot open the report file " + m_dir.file("missing/outlier.txt")));
}

TEST_F(McOutlierTest, DelayDistanceOnTheRingOf64)
{
    struct Case {
        std::uint32_t a, b, c, d;
        std::int32_t distance;
    };
    const Case cases[] = {
        {0, 0, 1, 63, 2},  {5, 5, 5, 5, 0},    {0, 0, 32, 0, 32},          {0, 0, 0, 31, 31},
        {10, 3, 2, 60, 1}, {0, 0, 64, 128, 0}, {0xFFFFFFFFu, 0, 0, 0, 1}, {7, 9, 40, 9, 31},
    };
    auto outlier = make(false, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b) + "," + std::to_string(c.c) + "," +
                     std::to_string(c.d));
        EXPECT_EQ(outlier->DelayDistance(c.a, c.b, c.c, c.d), c.distance);
        EXPECT_EQ(outlier->PhaseDistance(c.a, c.b, c.c, c.d), c.distance);
    }
}

// The outlier subsystem's names reach the same operations and fields.
TEST_F(McOutlierTest, SubsystemNamesReachTheSameSlotsAndFields)
{
    auto outlier = make(true, 3);
    EXPECT_EQ(&outlier->m_nUmcCount, &outlier->channelCount);
    EXPECT_EQ(&outlier->m_nSampleCount, &outlier->sampleCounter);
    EXPECT_EQ(&outlier->m_nOutlierThreshold, &outlier->level);
    EXPECT_EQ(&outlier->m_bPeriodicReport, &outlier->rawRows);
    EXPECT_EQ(&outlier->m_bKeepSamplePairs, &outlier->edgeRows);
    EXPECT_EQ(std::string(outlier->m_szLogFileName), m_dir.file("outlier.txt"));
    outlier->TakeSample();
    outlier->TakeSample();
    EXPECT_EQ(outlier->m_nSampleCount, 2u);
    EXPECT_EQ(outlier->GetStatus(), 0);
    outlier->Reset();
    EXPECT_EQ(outlier->m_nUmcCount, 3u);
}

} // namespace
} // namespace hvx::test
