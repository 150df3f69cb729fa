// The counter-group base: statistics over successive readings, percentages, defaults and range checks.
#include "perfcounters/PerformanceCounters.h"
#include "access/PciTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace hvx::test {
namespace {

// A group of n counters whose readings the test supplies.
class FedGroup : public CPerformanceCounters {
public:
    explicit FedGroup(int n)
    {
        NoOfCounters = n;
        CreateStatisticsStructure();
    }
    ~FedGroup() override { DeleteStatisticsStructure(); }
    void feed(int index, std::uint64_t value)
    {
        StoreReading(index, static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32));
    }
};

class PerformanceCountersTest : public SimulatedPciTest {};

TEST_F(PerformanceCountersTest, DeltaAndMaximumFollowTheReadings)
{
    struct Case {
        std::vector<std::uint64_t> readings;
        std::vector<std::uint32_t> delta, maxDelta;
    };
    const Case cases[] = {
        {{100, 150, 40}, {100, 50, 40}, {100, 100, 40}}, // the drop restarts the maximum
        {{10, (1ull << 32) + 15}, {10, 5}, {10, 10}},    // only the low 32 bits of the difference
        {{0xFFFFFFFFull, 0x100000002ull}, {0xFFFFFFFFu, 3}, {0xFFFFFFFFu, 0xFFFFFFFFu}}, // carry into the high part
    };
    for (const Case& c : cases) {
        FedGroup g(1);
        for (std::size_t k = 0; k < c.readings.size(); ++k) {
            g.feed(0, c.readings[k]);
            std::uint32_t d = 0, m = 0;
            ASSERT_TRUE(g.GetDelta(&d, 0));
            ASSERT_TRUE(g.GetMaxDelta(&m, 0));
            EXPECT_EQ(d, c.delta[k]) << "reading " << k;
            EXPECT_EQ(m, c.maxDelta[k]) << "reading " << k;
        }
        EXPECT_EQ(g.GetSampleCount(0), c.readings.size());
    }
}

TEST_F(PerformanceCountersTest, ChangesPercentagesAndResetsKeepTheirRules)
{
    FedGroup g(2);
    g.feed(0, 7);
    EXPECT_TRUE(g.HasChanged(0)); // first non-zero reading
    g.feed(0, 7);
    g.feed(0, 7);
    EXPECT_FALSE(g.HasChanged(0));
    EXPECT_FLOAT_EQ(g.GetPercentage(), 0.0f); // no change of the reference count

    FedGroup p(1);
    p.feed(0, (10ull << 32) | 100);
    p.feed(0, (60ull << 32) | 300); // reference +200, event +50
    EXPECT_FLOAT_EQ(p.GetPercentage(), 25.0f);

    g.SetCounterEnabled(1, true);
    g.feed(1, 5);
    g.ResetStatistics(1);
    EXPECT_TRUE(g.IsCounterEnabled(1));
    EXPECT_EQ(g.GetSampleCount(1), 0u);
    EXPECT_EQ(g.Stats(1).PreviousLow, 0u);
}

TEST_F(PerformanceCountersTest, BaseDefaultsAndCountersOutOfRange)
{
    FedGroup g(2);
    EXPECT_EQ(g.GroupName, "GENERIC_PERF_COUNTER");
    std::uint32_t v = 1;
    EXPECT_FALSE(g.GetSelectedEvent(0, &v));
    EXPECT_EQ(v, 0xFFFFu);
    v = 1;
    EXPECT_FALSE(g.GetSelectedPort(0, &v));
    EXPECT_EQ(v, 0xFFFFu);
    char text[kPerfTextSize];
    std::strcpy(text, "x");
    EXPECT_FALSE(g.GetEventName(0, 0, text));
    EXPECT_STREQ(text, "");
    std::uint32_t low = 9, high = 9;
    g.ReadCounter(0, &low, &high);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 9u);
    EXPECT_EQ(g.EventIDToNameIndex(0, 3), -1);
    EXPECT_TRUE(g.IsSupported());
    EXPECT_FALSE(g.IsPercentageGroup());
    g.SetMode(true);
    EXPECT_TRUE(g.GetMode());

    for (int bad : {-1, 2, 1000}) {
        v = 77;
        EXPECT_FALSE(g.GetDelta(&v, bad));
        EXPECT_FALSE(g.GetMaxDelta(&v, bad));
        EXPECT_EQ(v, 77u);
        EXPECT_FALSE(g.HasChanged(bad));
        EXPECT_FALSE(g.IsCounterEnabled(bad));
        EXPECT_EQ(g.GetSampleCount(bad), 0u);
        g.SetCounterEnabled(bad, true);
        g.ResetStatistics(bad);
        g.UpdateStatistics(bad);
    }
}

TEST_F(PerformanceCountersTest, EmptyGroupLogsItsCount)
{
    FedGroup g(0);
    EXPECT_EQ(g.GetNoOfCounters(), 0);
    EXPECT_TRUE(logged("CPerformanceCounters::CreateStatisticsStructure() - NoOfCounters = 0\n"));
    std::uint32_t v = 0;
    EXPECT_FALSE(g.GetDelta(&v, 0));
    EXPECT_FLOAT_EQ(g.GetPercentage(), 0.0f);
}

} // namespace
} // namespace hvx::test
