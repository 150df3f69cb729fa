// The GDDR6 device models against an in-memory register control: command words, ready protocol,
// mode-register copies per DPM state, decodes, flags and pin addresses.
#include "controls/mc/Gddr6.h"

#include <gtest/gtest.h>

#include "FakeUmcRegControl.h"
#include "support/TestSupport.h"

namespace hvx::test {
namespace {

constexpr std::uint32_t kTarsa21Regs[16] = {0x14323, 0x1505F, 0x15050, 0x1505E, 0x15060, 0x15051, 0x15052, 0x15061,
                                            0x15053, 0x15000, 0x1505B, 0x1507B, 0x143B6, 0x143B7, 0x143B8, 0x143B9};
constexpr std::uint32_t k810Regs[16] = {0x14323, 0x153C0, 0x153C1, 0x153C2, 0x153C3, 0x153C4, 0x153C5, 0x153C6,
                                        0x153C7, 0x15000, 0x1505B, 0x1507B, 0x143B6, 0x143B7, 0x143B8, 0x143B9};
constexpr std::uint32_t kCommand = 0x1505B;
constexpr std::uint32_t kCommandMode = 0x15000;
constexpr std::uint32_t kCommandState = 0x1507B;

class Gddr6Test : public ::testing::Test {
protected:
    void TearDown() override { GDDR6::ResetCommandLogForTests(); }
    FakeUmcRegControl regs;
    GDDR6_UMC87 model{nullptr, &regs, kTarsa21Regs, 8};
};

TEST_F(Gddr6Test, CommandSequenceMarksTheLastWordAndRestoresTheCommandMode)
{
    regs.at(5, 2, kCommandMode) = 0x1234;
    const std::uint32_t words[3] = {0x160001, 0x160002, 0x160003};
    ASSERT_TRUE(model.SendUmcCommands(3, words, 2));
    EXPECT_EQ(regs.written(kCommand), (std::vector<std::uint32_t>{0x160001, 0x160002, 0x1160003}));
    EXPECT_EQ(regs.written(kCommandMode), (std::vector<std::uint32_t>{0x80003, 0x1234}));
    const std::uint32_t one = 0x170000;
    regs.writes.clear();
    ASSERT_TRUE(model.SendUmcCommands(1, &one, 2));
    EXPECT_EQ(regs.written(kCommand), (std::vector<std::uint32_t>{0x1170000}));
    // No words: the mode is still switched, waited for and restored.
    regs.writes.clear();
    ASSERT_TRUE(model.SendUmcCommands(0, nullptr, 2));
    EXPECT_TRUE(regs.written(kCommand).empty());
    EXPECT_EQ(regs.written(kCommandMode), (std::vector<std::uint32_t>{0x80003, 0x1234}));
}

TEST_F(Gddr6Test, ReadyOnTheLastPollSucceedsAndNeverReadyRestoresAndSendsNothing)
{
    const std::uint32_t word = 0x160005;
    regs.readyOnPoll = 200;
    EXPECT_TRUE(model.SendUmcCommands(1, &word, 0));
    EXPECT_EQ(regs.polls, 200u);
    regs.writes.clear();
    regs.readyOnPoll = 201;
    regs.at(5, 0, kCommandMode) = 0x74;
    EXPECT_FALSE(model.SendUmcCommands(1, &word, 0));
    EXPECT_EQ(regs.polls, 200u);
    EXPECT_TRUE(regs.written(kCommand).empty());
    EXPECT_EQ(regs.written(kCommandMode), (std::vector<std::uint32_t>{0x80003, 0x74}));
    // A busy command state skips the polling altogether.
    regs.writes.clear();
    regs.at(5, 0, kCommandState) = 0x1;
    EXPECT_TRUE(model.SendUmcCommands(1, &word, 0));
    EXPECT_EQ(regs.polls, 0u);
    EXPECT_EQ(regs.written(kCommand).size(), 1u);
    // Without the window nothing is written.
    regs.writes.clear();
    regs.refused.insert({5, 3});
    EXPECT_FALSE(model.SendUmcCommands(1, &word, 3));
    EXPECT_TRUE(regs.writes.empty());
}

TEST_F(Gddr6Test, PerPinCommandsOfBothChannels)
{
    ASSERT_TRUE(model.SetDramParameter(0, 18, 2, 0x25, 1));
    const std::uint32_t base = 0x160025;
    EXPECT_EQ(regs.written(kCommand),
              (std::vector<std::uint32_t>{base | 0x0F << 7 | 2u << 28, base | 0x1F << 7 | 2u << 28,
                                          base | 0x0F << 7 | 1u << 28, base | 0x1F << 7 | 1u << 28 | 1u << 24}));
    for (const UmcWrite& w : regs.writes)
        EXPECT_EQ(w.instance, 1u);
    // All UMCs: the pins of UMC 0, sent once through the broadcast window.
    regs.writes.clear();
    ASSERT_TRUE(model.SetDramParameter(2, 12, 1, 0xA, 255));
    EXPECT_EQ(regs.written(kCommand), (std::vector<std::uint32_t>{0x19000A | 0x13 << 7 | 1u << 28 | 1u << 24}));
    EXPECT_EQ(regs.writes.front().instance, 255u);
    // EDC pins of channel A.
    regs.writes.clear();
    ASSERT_TRUE(model.SetDramParameter(1, 3, 0, 0x10, 0));
    EXPECT_EQ(regs.written(kCommand), (std::vector<std::uint32_t>{0x160010 | 0x0A << 7 | 2u << 28 | 1u << 24}));
}

TEST_F(Gddr6Test, ValuesWiderThanTheirFieldAreRefused)
{
    struct Case {
        std::uint32_t kind, value;
    } cases[] = {{0, 128}, {1, 0xFFFFFFFF}, {2, 16}};
    for (const Case& c : cases) {
        regs.writes.clear();
        EXPECT_FALSE(model.SetDramParameter(c.kind, 0, 2, c.value, 0)) << c.kind;
        EXPECT_TRUE(regs.writes.empty()) << c.kind;
    }
    EXPECT_TRUE(model.SetDramParameter(0, 0, 0, 127, 0));
    EXPECT_FALSE(model.SetDramParameter(11, 0, 0, 1, 0));
    EXPECT_FALSE(model.SetDramParameter(0, 19, 0, 1, 0)); // a lane past the channel: no pin
}

TEST_F(Gddr6Test, FieldSettingsMergeIntoTheCurrentModeRegister)
{
    regs.at(5, 0, 0x14323) = 2; // DPM state 2
    regs.at(5, 0, 0x1505E + 128) = 0xABFF; // MR3 of state 2
    regs.at(5, 0, 0x15050) = 0x0FFF0000;   // MR2 in the high half
    struct Case {
        std::uint32_t kind, channel, value, word;
    } cases[] = {
        {5, 2, 2, (0xABFF & 0xFFC0) | 0x12 | 3 << 16 | 1 << 20},
        {3, 0, 0xF, (0xABFF & 0xFFF8) | 7 | 3 << 16 | 1 << 20 | 2u << 28},
        {4, 1, 1, (0xABFF & 0xFFC7) | 1 << 3 | 3 << 16 | 1 << 20 | 1u << 28},
        {6, 2, 5, (0x0FFF & 0xFFC7) | 5 << 3 | 2 << 16 | 1 << 20},
        {8, 2, 1, (0x0FFF & 0xFFC0) | 9 | 2 << 16 | 1 << 20},
    };
    for (const Case& c : cases) {
        regs.writes.clear();
        ASSERT_TRUE(model.SetDramParameter(c.kind, 7, c.channel, c.value, 0)) << c.kind;
        EXPECT_EQ(regs.written(kCommand), (std::vector<std::uint32_t>{c.word | 1u << 24})) << c.kind;
    }
    // A failed read-back sends nothing.
    regs.failingReads.insert(0x1505E + 128);
    regs.writes.clear();
    EXPECT_FALSE(model.SetDramParameter(5, 0, 2, 2, 0));
    EXPECT_TRUE(regs.writes.empty());
    std::uint32_t value = 99;
    EXPECT_FALSE(model.GetDramParameter(3, &value, 0));
    bool flag = true;
    EXPECT_FALSE(model.GetModeFlag(0, &flag, 0));
    EXPECT_FALSE(flag);
}

TEST_F(Gddr6Test, ModeRegistersPerDpmState)
{
    // UMC 8.7: MR0, MR3, MR4, MR8 at register + 64 * state; the others from one register.
    struct Case {
        std::uint32_t mr, state, reg;
        bool high;
    } cases87[] = {{0, 0, 0x1505F, false},      {0, 3, 0x1505F + 192, false}, {1, 3, 0x15050, false},
                   {2, 1, 0x15050, true},       {3, 1, 0x1505E + 64, false},  {4, 2, 0x15060 + 128, false},
                   {5, 2, 0x15051, false},      {6, 2, 0x15051, true},        {7, 2, 0x15052, false},
                   {8, 1, 0x15061 + 64, false}, {9, 1, 0x15052, true},        {10, 1, 0x15053, false},
                   {11, 1, 0x15053, true}};
    for (const Case& c : cases87) {
        regs.regs.clear();
        regs.at(5, 4, 0x14323) = 0xF8 | c.state;
        regs.at(5, 4, c.reg) = c.high ? 0xBEEF0000 : 0x0000BEEF;
        std::uint32_t value = 0;
        ASSERT_TRUE(model.ReadModeRegister(c.mr, &value, 4)) << c.mr;
        EXPECT_EQ(value, 0xBEEFu) << c.mr << " state " << c.state;
    }
    // UMC 8.10: block 1 + MR/2 at block + 8 * state, even MR low, odd high (MR8 and MR9 share one).
    GDDR6_UMC810 umc810(nullptr, &regs, k810Regs, 4);
    Case cases810[] = {{0, 0, 0x153C0, false}, {1, 1, 0x153C0 + 8, true},  {8, 0, 0x153C4, false},
                       {9, 0, 0x153C4, true},  {8, 3, 0x153C4 + 24, false}, {11, 2, 0x153C5 + 16, true}};
    for (const Case& c : cases810) {
        regs.regs.clear();
        regs.at(5, 1, 0x14323) = c.state;
        regs.at(5, 1, c.reg) = c.high ? 0x12340000 : 0x1234;
        std::uint32_t value = 0;
        ASSERT_TRUE(umc810.ReadModeRegister(c.mr, &value, 1)) << c.mr;
        EXPECT_EQ(value, 0x1234u) << c.mr << " state " << c.state;
    }
    std::uint32_t value = 0;
    EXPECT_FALSE(model.ReadModeRegister(12, &value, 0));
    EXPECT_FALSE(umc810.ReadModeRegister(12, &value, 0));
    regs.refused.insert({5, 6});
    EXPECT_FALSE(model.ReadModeRegister(1, &value, 6));
}

TEST_F(Gddr6Test, SignedAndUnsignedDecodes)
{
    struct Case {
        std::uint32_t kind;
        std::uint32_t reg, raw;
        std::int32_t expected;
    } cases[] = {
        {7, 0x15050, 5u << 16, -3},  {7, 0x15050, 3u << 16, 3},  {6, 0x15050, (4u << 3) << 16, -4},
        {3, 0x1505E, 6, -2},         {4, 0x1505E, 7 << 3, -1},   {10, 0x15053, 8, 0},
        {10, 0x15053, 9, -7},        {10, 0x15053, 7, 7},        {10, 0x15053, 0xF, -1},
    };
    for (const Case& c : cases) {
        regs.regs.clear();
        regs.at(5, 0, c.reg) = c.raw;
        std::int32_t value = 100;
        ASSERT_TRUE(model.GetSignedDramParameter(c.kind, &value, 0)) << c.kind;
        EXPECT_EQ(value, c.expected) << c.kind << " raw " << c.raw;
    }
    std::int32_t value = 0;
    EXPECT_FALSE(model.GetSignedDramParameter(5, &value, 0));

    regs.regs.clear();
    regs.at(5, 0, 0x15051) = 0x00550000; // MR6 = 0x55
    regs.at(5, 0, 0x15052) = 0x0009'0C00; // MR7 bits 11:10 = 3, MR9 = 9
    regs.at(5, 0, 0x15053) = 0x00B0;      // MR10: bits 5:4 = 3, 7:6 = 2
    struct Unsigned {
        std::uint32_t kind, expected;
    } unsignedCases[] = {{0, 0x55}, {1, 1}, {2, 9}, {9, 3}, {11, 3}, {12, 2}};
    for (const Unsigned& c : unsignedCases) {
        std::uint32_t v = 0;
        ASSERT_TRUE(model.GetDramParameter(c.kind, &v, 0)) << c.kind;
        EXPECT_EQ(v, c.expected) << c.kind;
    }
    std::uint32_t v = 0;
    EXPECT_FALSE(model.GetDramParameter(5, &v, 0));
}

TEST_F(Gddr6Test, OptionFlagsAndSmallSettings)
{
    // Every flag on its register bit, inverted ones set by a clear bit.
    struct Flag {
        std::uint32_t flag, reg, bit;
        bool high, inverted;
    } flags[] = {{0, 0x1505E, 11, false, false}, {2, 0x15050, 10, false, true}, {4, 0x15050, 8, false, true},
                 {6, 0x15050, 9, true, false},   {9, 0x15060, 10, false, true}, {11, 0x15061, 4, false, false},
                 {12, 0x15053, 9, false, false}, {15, 0x15051, 1, false, false}, {20, 0x1505F, 7, false, false},
                 {25, 0x15050, 6, false, true},  {26, 0x15061, 6, false, false}};
    for (const Flag& f : flags) {
        regs.regs.clear();
        regs.at(5, 0, f.reg) = (1u << f.bit) << (f.high ? 16 : 0);
        bool set = false;
        ASSERT_TRUE(model.GetModeFlag(f.flag, &set, 0)) << f.flag;
        EXPECT_EQ(set, !f.inverted) << f.flag;
        regs.at(5, 0, f.reg) = 0;
        ASSERT_TRUE(model.GetModeFlag(f.flag, &set, 0)) << f.flag;
        EXPECT_EQ(set, f.inverted) << f.flag;
    }
    bool set = true;
    EXPECT_FALSE(model.GetModeFlag(27, &set, 0));
    EXPECT_FALSE(set);
    EXPECT_STREQ(GDDR6::ModeFlagLabel(26), "CK Auto Calibration : ");
    EXPECT_STREQ(GDDR6::ModeFlagLabel(27), "");

    regs.regs.clear();
    regs.at(5, 0, 0x15050) = 0x01C0'0002; // MR1 drive 2, MR2 bits 7:6 = 3, bits 9:8 = 1
    regs.at(5, 0, 0x15060) = 0x0B;        // MR4
    regs.at(5, 0, 0x15052) = 0x0100;      // MR7 bits 9:8 = 1
    std::int32_t period = 0;
    std::uint32_t drive = 0;
    std::uint8_t pattern = 0;
    float vdd = 0;
    ASSERT_TRUE(model.GetSelfRefreshPeriod(&period, 0));
    EXPECT_EQ(period, -1);
    ASSERT_TRUE(model.GetDriveStrength(&drive, 0));
    EXPECT_EQ(drive, 2u);
    ASSERT_TRUE(model.GetEdcHoldPattern(&pattern, 0));
    EXPECT_EQ(pattern, 0xB);
    ASSERT_TRUE(model.GetVddRange(&vdd, 0));
    EXPECT_FLOAT_EQ(vdd, 1.25f);
    regs.at(5, 0, 0x15052) = 0;
    ASSERT_TRUE(model.GetVddRange(&vdd, 0));
    EXPECT_FLOAT_EQ(vdd, 1.35f);
    EXPECT_FALSE(model.ReservedQuery());
}

TEST_F(Gddr6Test, PinAddressesDirectAndRemapped)
{
    struct Case {
        std::uint32_t kind, lane;
        std::vector<std::uint8_t> direct;
    } cases[] = {{0, 0, {0x00}},        {0, 8, {0x08}},  {0, 9, {0x10}},         {0, 17, {0x18}},
                 {0, 18, {0x0F, 0x1F}}, {2, 19, {}},     {1, 8, {0x0A}},         {1, 9, {0x1A}},
                 {1, 18, {0x0A, 0x1A}}, {1, 40, {0x0A, 0x1A}}};
    for (const Case& c : cases) {
        std::uint32_t count = 9;
        std::uint8_t addresses[2] = {0xEE, 0xEE};
        EXPECT_EQ(model.GetDramPinAddresses(c.kind, c.lane, 3, &count, addresses), !c.direct.empty()) << c.lane;
        EXPECT_EQ(std::vector<std::uint8_t>(addresses, addresses + count), c.direct) << c.kind << "/" << c.lane;
    }
    // The base model follows the channel's byte and bit remapping.
    GDDR6 remapped(nullptr, &regs, kTarsa21Regs, 8);
    regs.at(6, 3, 0x143B6) = 0x01;       // GPU byte 0 -> DRAM byte 1, GPU byte 1 -> DRAM byte 0
    regs.at(6, 3, 0x143B7) = 0x76543210 ^ 0x00000007; // bit 0 -> DRAM bit 7
    regs.at(6, 3, 0x143B8) = 0x01234567; // byte 1 reversed
    struct Remap {
        std::uint32_t kind, lane;
        std::vector<std::uint8_t> addresses;
    } remaps[] = {{0, 0, {0x17}}, {0, 1, {0x11}}, {0, 8, {0x18}}, {0, 9, {0x07}}, {0, 16, {0x00}},
                  {0, 17, {0x08}}, {1, 3, {0x1A}}, {0, 18, {0x1F, 0x0F}}, {1, 18, {0x1A, 0x0A}}};
    for (const Remap& c : remaps) {
        std::uint32_t count = 0;
        std::uint8_t addresses[2] = {};
        ASSERT_TRUE(remapped.GetDramPinAddresses(c.kind, c.lane, 3, &count, addresses)) << c.lane;
        EXPECT_EQ(std::vector<std::uint8_t>(addresses, addresses + count), c.addresses) << c.kind << "/" << c.lane;
    }
    regs.refused.insert({6, 5});
    std::uint32_t count = 0;
    std::uint8_t addresses[2] = {};
    EXPECT_FALSE(model.GetDramPinAddresses(0, 0, 5, &count, addresses));
}

TEST_F(Gddr6Test, CommandLogLinesOfBothVersions)
{
    TempDir dir;
    const std::uint32_t word = 0x160001;
    ASSERT_TRUE(model.SendUmcCommands(1, &word, 0)); // not open yet: dropped
    ASSERT_TRUE(model.OpenCommandLog(dir.file("cmd.log")));
    ASSERT_TRUE(model.SendUmcCommands(1, &word, 255));
    ASSERT_TRUE(model.SendUmcCommands(1, &word, 3));
    // Opening it again fails and marks the log failed: later lines are dropped.
    EXPECT_FALSE(model.OpenCommandLog(dir.file("other.log")));
    ASSERT_TRUE(model.SendUmcCommands(1, &word, 4));
    GDDR6::ResetCommandLogForTests();
    EXPECT_EQ(readFile(dir.file("cmd.log")), "UMCCTRL_CMD (ALL UMC) : 0x1160001\nUMCCTRL_CMD (UMC3) : 0x1160001\n");

    GDDR6_UMC810 umc810(nullptr, &regs, k810Regs, 4);
    regs.readyValue = 0x300; // bits 9:8 = 3
    ASSERT_TRUE(umc810.OpenCommandLog(dir.file("cmd810.log")));
    regs.writes.clear();
    ASSERT_TRUE(umc810.SetDramParameter(0, 18, 2, 0x20, 0));
    const std::uint32_t base = 0x160020;
    EXPECT_EQ(regs.written(kCommand),
              (std::vector<std::uint32_t>{base | 0x0F << 7 | 2u << 24, base | 0x1F << 7 | 2u << 24,
                                          base | 0x0F << 7 | 1u << 24, base | 0x1F << 7 | 1u << 24 | 1u << 23}));
    EXPECT_EQ(regs.written(kCommandMode).front(), 0x8000003u);
    GDDR6::ResetCommandLogForTests();
    EXPECT_EQ(readFile(dir.file("cmd810.log")),
              "channel0, byteCount: 0umcctrl_cmd: 0x160020\nMR_COMMAND[0] : 0x21607a0\n"
              "channel0, byteCount: 1umcctrl_cmd: 0x160020\nMR_COMMAND[1] : 0x2160fa0\n"
              "channel1, byteCount: 0umcctrl_cmd: 0x160020\nMR_COMMAND[2] : 0x11607a0\n"
              "channel1, byteCount: 1umcctrl_cmd: 0x160020\nMR_COMMAND[3] : 0x1160fa0\n"
              "UMCCTRL_CMD (UMC0) : 0x21607a0\nUMCCTRL_CMD (UMC0) : 0x2160fa0\n"
              "UMCCTRL_CMD (UMC0) : 0x11607a0\nUMCCTRL_CMD (UMC0) : 0x1960fa0\n");
}

} // namespace
} // namespace hvx::test
