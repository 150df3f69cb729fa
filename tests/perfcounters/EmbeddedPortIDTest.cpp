// The embedded port-id map: both conversions, refusals and the log lines.
#include "perfcounters/EmbeddedPortID.h"
#include "access/PciTestFixture.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class EmbeddedPortIDTest : public SimulatedPciTest {};

TEST_F(EmbeddedPortIDTest, ConvertsBetweenIdsAndPorts)
{
    CPerfEmbeddedPortID map;
    ASSERT_TRUE(map.Add(111, 117, 117, -1));
    ASSERT_TRUE(map.Add(122, 128, 128, -1));
    ASSERT_TRUE(map.Add(100, 110, 100, 2));
    EXPECT_FALSE(map.Add(1, 2, 1, 0)); // no port numbering
    std::int32_t perf = -5, port = -5;
    ASSERT_TRUE(map.ConvertFromHWID(113, &perf, &port));
    EXPECT_EQ(perf, 117);
    EXPECT_EQ(port, 4);
    EXPECT_TRUE(logged("CPerfEmbeddedPortID::ConvertFromHWID() - m_vIDList size = 3\n"));
    EXPECT_TRUE(logged("CPerfEmbeddedPortIDEntry::ConvertFromHWID() - val = 4, m_UpperID = 117, m_LowerID = 111\n"));
    std::uint32_t hw = 0;
    ASSERT_TRUE(map.ConvertToHWID(117, 4, &hw));
    EXPECT_EQ(hw, 113u);
    hw = 9;
    EXPECT_FALSE(map.ConvertToHWID(117, 7, &hw)); // 110 lies outside the run
    EXPECT_EQ(hw, 9u);
    EXPECT_FALSE(map.ConvertToHWID(117, -1, &hw)); // 118 as well
    // Between two runs.
    EXPECT_FALSE(map.ContainsHWID(118));
    perf = port = -5;
    EXPECT_FALSE(map.ConvertFromHWID(118, &perf, &port));
    EXPECT_EQ(perf, -5);
    EXPECT_TRUE(logged("CPerfEmbeddedPortID::ConvertFromHWID() - conversion failed, hwid = 118\n"));
    // Positive step, truncating division; the first run holding 111..117 wins over the later one.
    ASSERT_TRUE(map.ConvertFromHWID(105, &perf, &port));
    EXPECT_EQ(perf, 100);
    EXPECT_EQ(port, 2);
    ASSERT_TRUE(map.ConvertFromHWID(111, &perf, &port));
    EXPECT_EQ(perf, 117);
    EXPECT_EQ(port, 6);
}

TEST_F(EmbeddedPortIDTest, EmptyMapStillLogsItsSize)
{
    CPerfEmbeddedPortID map;
    std::int32_t perf = 0, port = 0;
    EXPECT_FALSE(map.ConvertFromHWID(5, &perf, &port));
    EXPECT_TRUE(logged("CPerfEmbeddedPortID::ConvertFromHWID() - m_vIDList size = 0\n"));
    CPerfEmbeddedPortIDEntry e{10, 12, 9, 1}; // origin below the run: its top id gives a port past the run
    EXPECT_FALSE(e.ConvertFromHWID(12, &perf, &port));
    EXPECT_TRUE(e.ConvertFromHWID(10, &perf, &port));
    EXPECT_EQ(port, 1);
}

} // namespace
} // namespace hvx::test
