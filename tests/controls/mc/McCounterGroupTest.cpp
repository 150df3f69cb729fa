// The fixed-function counter group against an in-memory register control.
#include "controls/mc/McCounterGroup.h"

#include <gtest/gtest.h>

#include "FakeUmcRegControl.h"

namespace hvx::test {
namespace {

constexpr std::uint32_t kRegs[6] = {0x143C2, 0x143C8, 0x143C0, 0x143E2, 0x14328, 0x14329};

class McCounterGroupTest : public ::testing::Test {
protected:
    void SetUp() override { group.Init(nullptr, &regs, kRegs, 8, 2, enabled); }
    FakeUmcRegControl regs;
    std::uint8_t enabled[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    CMcCounterGroup group;
};

TEST_F(McCounterGroupTest, StartStopAndRead)
{
    regs.at(6, 3, 0x14328) = 0x1237;
    ASSERT_TRUE(group.Start(3));
    EXPECT_EQ(regs.writes, (std::vector<UmcWrite>{{6, 3, 0x143C2, 0}, {6, 3, 0x143C3, 0}, {6, 3, 0x143C8, 0},
                                                  {6, 3, 0x143C9, 0x45}, {6, 3, 0x143C0, 0x3F}, {6, 3, 0x143C1, 0},
                                                  {6, 3, 0x143E2, 1}, {6, 3, 0x143E3, 0}, {6, 3, 0x14328, 0x9237}}));
    regs.at(6, 3, 0x14329) = 0xABCDE;
    std::uint32_t value = 0;
    ASSERT_TRUE(group.Read(3, &value));
    EXPECT_EQ(value, 0xBCDEu);
    EXPECT_EQ(regs.at(6, 3, 0x14329), 0xABCDEu);
    ASSERT_TRUE(group.Stop(3));
    EXPECT_EQ(regs.at(6, 3, 0x14328), 0x9230u);
    EXPECT_EQ(regs.at(6, 3, 0x14329), 0u);
    regs.refused.insert({6, 4});
    regs.writes.clear();
    EXPECT_FALSE(group.Start(4));
    EXPECT_FALSE(group.Read(4, &value));
    EXPECT_TRUE(regs.writes.empty());
}

TEST_F(McCounterGroupTest, ReadAllRearmAndStatus)
{
    std::uint32_t words[32];
    std::fill(std::begin(words), std::end(words), 0xEEu);
    regs.at(6, 1, 0x143C2) = 5;
    regs.at(6, 1, 0x143C3) = 6;
    ASSERT_TRUE(group.ReadAll(0, words));
    EXPECT_EQ(words[2], 0xEEu);
    ASSERT_TRUE(group.ReadAll(0x2, words));
    EXPECT_EQ(words[2], 5u);
    EXPECT_EQ(words[3], 6u);
    EXPECT_EQ(words[0], 0xEEu);
    regs.at(6, 2, 0x143C2) = 0x80000011;
    regs.at(6, 2, 0x143E2) = 0x10;
    ASSERT_TRUE(group.Rearm(2));
    EXPECT_EQ(regs.at(6, 2, 0x143C2), 0x11u);
    EXPECT_EQ(regs.at(6, 2, 0x143E2), 0x11u);
    EXPECT_EQ(regs.at(6, 2, 0x143C9), 0x45u);
    struct Case {
        std::uint32_t high, state;
    } cases[] = {{0x80004000, 1}, {0x80002000, 2}, {0x80006000, 3}, {0x80000000, 77}, {0x00006000, 0}};
    for (const Case& c : cases) {
        regs.at(6, 2, 0x143C3) = c.high;
        std::uint32_t state = 77;
        ASSERT_TRUE(group.ReadStatus(2, &state));
        EXPECT_EQ(state, c.state) << std::hex << c.high;
    }
}

} // namespace
} // namespace hvx::test
