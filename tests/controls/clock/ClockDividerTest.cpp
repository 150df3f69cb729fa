// Divider codes of every clock IP version: decoding, choosing a code, and their log lines.
#include "ClockTestSupport.h"

namespace hvx::test {
namespace {

using ClockDividerTest = ControlLogTest;

struct DecodeRow {
    std::uint32_t code;
    double ip11; // 0: invalid
    double later;
};

TEST_F(ClockDividerTest, DecodeDividerFollowsTheCodeTableOfEachVersion)
{
    const DecodeRow rows[] = {{0, 0, 0},          {3, 0, 0},           {4, 1.0, 0},      {5, 1.25, 1.25},
                              {63, 15.75, 15.75}, {64, 16.0, 16.0},    {95, 31.5, 31.5}, {96, 32.0, 32.0},
                              {126, 62.0, 62.0},  {127, 128.0, 128.0}, {128, 0, 0}};
    for (const DecodeRow& row : rows) {
        double d11 = -1, d12 = -1, d125 = -1, d13 = -1, d131 = -1;
        EXPECT_EQ(CClock11Control::DecodeDivider(row.code, d11), row.ip11 != 0) << row.code;
        EXPECT_EQ(CClock12Control::DecodeDivider(row.code, d12), row.later != 0) << row.code;
        EXPECT_EQ(CClock12_5_Control::DecodeDivider(row.code, d125), row.later != 0) << row.code;
        EXPECT_EQ(CClock13Control::DecodeDivider(row.code, d13), row.later != 0) << row.code;
        EXPECT_EQ(CLOCK_13_1::CClock13_1_Control::DecodeDivider(row.code, d131), row.later != 0) << row.code;
        if (row.ip11 != 0) {
            EXPECT_EQ(d11, row.ip11) << row.code;
        } else {
            EXPECT_EQ(d11, -1) << "divisor written on failure, code " << row.code;
        }
        if (row.later != 0) {
            EXPECT_EQ(d12, row.later);
            EXPECT_EQ(d131, row.later);
        }
    }
    EXPECT_TRUE(logHas("CClock11Control::DecodeDivider() - encoded divider value = 0x3 invalid"));
    EXPECT_TRUE(logHas("CClock11Control::DecodeDivider() - encoded divider value = 0x80 invalid"));
    EXPECT_TRUE(logHas("CClock12Control::DecodeDivider() - encoded divider value = 0x4 invalid"));
    EXPECT_TRUE(logHas("CClock13_1_Control::DecodeDivider() - encoded divider value = 0x7f, divisor = 128"));
}

struct FindRow {
    double divisor;
    bool round;
    int ip11; // -1: fails
    int later;
};

TEST_F(ClockDividerTest, FindDividerChoosesTheSmallestReachingCodeOrTheNearest)
{
    const FindRow rows[] = {
        {1.0, false, 4, 5},    {0.99, false, -1, -1}, {62.5, false, 127, 127}, {62.5, true, 126, 126},
        {200.0, true, -1, -1}, {1.1, false, 5, 5},    {1.1, true, 4, 5},       {1.125, true, 5, 5},
        {1.4, true, 6, 6},     {16.2, false, 65, 65}, {16.2, true, 64, 64},    {1.0, true, 4, 5},
    };
    for (const FindRow& row : rows) {
        std::uint32_t c11 = 999, c12 = 999, c131 = 999;
        EXPECT_EQ(CClock11Control::FindDivider(c11, row.round, row.divisor), row.ip11 >= 0) << row.divisor;
        EXPECT_EQ(CClock12Control::FindDivider(c12, row.round, row.divisor), row.later >= 0) << row.divisor;
        EXPECT_EQ(CLOCK_13_1::CClock13_1_Control::FindDivider(c131, row.round, row.divisor), row.later >= 0);
        if (row.ip11 >= 0) {
            EXPECT_EQ(c11, std::uint32_t(row.ip11)) << row.divisor << " round " << row.round;
        }
        if (row.later >= 0) {
            EXPECT_EQ(c12, std::uint32_t(row.later)) << row.divisor << " round " << row.round;
            EXPECT_EQ(c131, std::uint32_t(row.later)) << row.divisor << " round " << row.round;
        }
    }
    EXPECT_TRUE(logHas("CClock11Control::FindDivider() - requested divisor too small, must be > 1 - divisor = 0.99"));
    EXPECT_TRUE(logHas("CClock11Control::FindDivider(), round to nearest requested, current div = 0x0005, "
                       "current_divisor = 1.25, prev_divisor = 1, target_divisor = 1.1"));
    EXPECT_TRUE(logHas("CClock11Control::FindDivider(), round to nearest requested, current div = 0x0004, "
                       "current_divisor = 1.25"));
}

} // namespace
} // namespace hvx::test
