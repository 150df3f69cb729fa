// Error injection and the UMC self tests through the memory tool's commands 92 and 75 on the simulated
// memory controller: the BeqErrInj steps and their log lines, the BIST sequences, their completion and
// time-out on virtual time, and the register script "bist.cfg".
#include "Tarsa21McTuningSim.h"
#include "chips/tarsa2x/mc/Tarsa21McBist.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hvx::test {
namespace {

constexpr std::uint32_t kInj = 0x14338, kInj2 = kInj + 1, kInj3 = kInj + 2;
constexpr std::uint32_t kDone = 0x15014;

class Tarsa21McBistTest : public Tarsa21McWorkDirTest {
protected:
    bool command(std::uint32_t number, std::vector<std::uint32_t> p)
    {
        p.resize(5);
        return m_control->MiscFunctions(number, p.data(), nullptr);
    }
    std::uint64_t nowUs() { return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000; }
    void completeAll(std::uint32_t value)
    {
        for (unsigned u = 0; u < m_mc->spec().umcCount; ++u)
            m_mc->setReg(u, kDone, value);
    }
};

TEST_F(Tarsa21McBistTest, SingleShotInjectionRepeatsOverTheSelectedActiveChannels)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 2;
    build(spec);
    // Mode 1, mask 0x3 (UMC 0 both channels), 2 rounds, 5 ms after each round.
    m_mc->setReg(0, kInj + 0x400, 0x4);
    const std::uint64_t start = nowUs();
    EXPECT_TRUE(command(92, {0, 1, 0x3, 2, 5}));
    EXPECT_GE(nowUs() - start, 10'000u);
    const std::vector<std::string> round = {"UMC0 BeqErrInj2_ch0=0xf000", "UMC0 BeqErrInj_ch0=0x2",
                                            "UMC0 BeqErrInj_ch0=0x12",    "UMC0 BeqErrInj2_ch1=0xf000",
                                            "UMC0 BeqErrInj_ch1=0x2",     "UMC0 BeqErrInj_ch1=0x12"};
    std::vector<std::string> expected = {"Single shot error injection"};
    expected.insert(expected.end(), round.begin(), round.end());
    // The second round finds the mode bit set and the trigger bit still up.
    for (unsigned c : {0u, 1u}) {
        const std::string ch = std::to_string(c);
        expected.insert(expected.end(), {"UMC0 BeqErrInj2_ch" + ch + "=0xf000", "UMC0 BeqErrInj_ch" + ch + "=0x12",
                                         "UMC0 BeqErrInj_ch" + ch + "=0x12"});
    }
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(m_mc->reg(1, kInj), 0u);
    EXPECT_EQ(m_mc->reg(0, kInj + 0x400), 0x12u);
    // Mode 0 sets bits 19:16 and bit 2; a mode of 3 keeps the mode bits and still triggers; the UMC 2 bits
    // of the mask name no active UMC; no rounds write nothing.
    m_mc->setReg(1, kInj + 0x400, 0x2);
    EXPECT_TRUE(command(92, {0, 0, 0x38, 1, 0}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Single shot error injection", "UMC1 BeqErrInj2_ch1=0xf0000",
                                                 "UMC1 BeqErrInj_ch1=0x4", "UMC1 BeqErrInj_ch1=0x14"}));
    m_mc->setReg(1, kInj, 0x2);
    EXPECT_TRUE(command(92, {0, 3, 0x4, 1, 0}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Single shot error injection", "UMC1 BeqErrInj2_ch0=0x0",
                                                 "UMC1 BeqErrInj_ch0=0x2", "UMC1 BeqErrInj_ch0=0x12"}));
    EXPECT_TRUE(command(92, {0, 0, 0xFFFF, 0, 0}));
    EXPECT_EQ(lines(), std::vector<std::string>{"Single shot error injection"});
}

TEST_F(Tarsa21McBistTest, PeriodicInjectionSetsTheRateAndStaysOn)
{
    build();
    struct Case {
        std::uint32_t mode, period;
        std::uint32_t inj, inj2, inj3;          // before
        std::uint32_t wantInj, wantInj2, wantInj3; // after
    };
    const Case cases[] = {
        {2, 1, 0, 0, 0, 0x46, 0x11000, 0x7A127A12},
        {0, 1, 0x2, 0xFFFFFFFF, 0xFFFF, 0x44, 0xFFF1FFFF, 0x7A12FFFF},
        {1, 1000, 0x4, 0, 0x12340000, 0x42, 0x1000, 0x1234001F},
        {3, 1, 0x6, 0xABCDEF, 0, 0x46, 0xABCDEF, 0},
    };
    for (const Case& c : cases) {
        m_mc->setReg(4, kInj + 0x400, c.inj);
        m_mc->setReg(4, kInj2 + 0x400, c.inj2);
        m_mc->setReg(4, kInj3 + 0x400, c.inj3);
        EXPECT_TRUE(command(92, {1, c.mode, c.period, 1u << 9})) << c.mode;
        EXPECT_EQ(m_mc->reg(4, kInj + 0x400), c.wantInj) << c.mode;
        EXPECT_EQ(m_mc->reg(4, kInj2 + 0x400), c.wantInj2) << c.mode;
        EXPECT_EQ(m_mc->reg(4, kInj3 + 0x400), c.wantInj3) << c.mode;
        EXPECT_EQ(lines().size(), 5u) << c.mode;
    }
    m_mc->setReg(4, kInj + 0x400, 0);
    m_mc->setReg(4, kInj2 + 0x400, 0);
    m_mc->setReg(4, kInj3 + 0x400, 0);
    EXPECT_TRUE(command(92, {1, 2, 1, 1u << 9}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Periodic error injection", "UMC4 BeqErrInj2_ch1=0x11000",
                                                 "UMC4 BeqErrInj_ch1=0x6", "UMC4 BeqErrInj3_ch1=0x7a127a12",
                                                 "UMC4 BeqErrInj_ch1=0x46"}));
    // A period of 0, or one whose 32 steps wrap to 0, gives no rate: refused, nothing written.
    for (std::uint32_t period : {0u, 0x08000000u}) {
        m_mc->setReg(0, kInj3, 0x55);
        EXPECT_FALSE(command(92, {1, 0, period, 0xFFFF})) << period;
        EXPECT_EQ(m_mc->reg(0, kInj3), 0x55u);
        EXPECT_EQ(m_mc->reg(0, kInj), 0u);
        EXPECT_EQ(lines(), std::vector<std::string>{"Periodic error injection"});
    }
    EXPECT_FALSE(m_control->MiscFunctions(92, nullptr, nullptr));
}

TEST_F(Tarsa21McBistTest, BistSequencesCompleteAndCleanUp)
{
    build();
    struct Case {
        std::uint32_t selector, hadr;
        const char* label;
        std::uint32_t reg10, reg12, seed, reg340;
    };
    const Case cases[] = {
        {1, 0, "BistPrbsRetentionWithoutCompare test : ", 0x40080009, 0x0F3FFF3F, 0, 0},
        {2, 0, "BistPrbsRetentionWithoutCompare test : ", 0x4000000E, 0x0F3FFF3F, 0x80000123, 0x8200003F},
        {3, 0, "BistPrbsWrithReadWithoutCompare test : ", 0x4000100E, 0x0F3FFF3F, 0x80018000, 0},
        {5, 0x1234, "BistPrbsWrithReadWithoutCompare HADR_CFG test : ", 0x4000000E, 0x1234, 0x80000123, 0x8200003F},
        {6, 0, "BistPrbsWriteOnlyWithoutCompare test : ", 0x4000100E, 0x0F3FFF3F, 0x80018000, 0},
        {7, 0, "BistPrbsReadOnlyWithoutCompare test : ", 0x4000100E, 0x0F3FFF3F, 0x80018000, 0},
    };
    completeAll(1);
    for (const Case& c : cases) {
        for (unsigned u = 0; u < 8; ++u)
            for (std::uint32_t reg : {0x15010u, 0x15012u, 0x1502Cu, 0x14340u, 0x15020u})
                m_mc->setReg(u, reg, 0);
        EXPECT_TRUE(command(75, {c.selector, c.hadr})) << c.selector;
        EXPECT_EQ(lines(), std::vector<std::string>{std::string(c.label) + "Completed"}) << c.selector;
        for (unsigned u : {0u, 7u}) {
            EXPECT_EQ(m_mc->reg(u, 0x15000), 0u);
            EXPECT_EQ(m_mc->reg(u, 0x1500E), 0u);
            EXPECT_EQ(m_mc->reg(u, 0x1500F), 0u);
            EXPECT_EQ(m_mc->reg(u, 0x15009), 0x403u);
            EXPECT_EQ(m_mc->reg(u, 0x15010), c.reg10) << c.selector;
            EXPECT_EQ(m_mc->reg(u, 0x15012), c.reg12) << c.selector;
            EXPECT_EQ(m_mc->reg(u, 0x15020), 0x6B220000u);
            EXPECT_EQ(m_mc->reg(u, 0x1502C), c.seed) << c.selector;
            EXPECT_EQ(m_mc->reg(u, 0x14340), c.reg340) << c.selector;
        }
    }
    // The microcode's BIST function; selectors without a test run nothing and answer true.
    EXPECT_TRUE(command(75, {8}));
    EXPECT_EQ(lines(), std::vector<std::string>{"BIST from FW Function call 2: Completed"});
    EXPECT_EQ(m_mc->mailboxFunctions(0).back(), 2u);
    for (std::uint32_t selector : {0u, 9u, 0xFFFFFFFFu})
        EXPECT_TRUE(command(75, {selector})) << selector;
    EXPECT_TRUE(lines().empty());
}

TEST_F(Tarsa21McBistTest, BistGivesUpAfterSixtySecondsOfPlatformTime)
{
    build();
    completeAll(1);
    m_mc->setReg(3, kDone, 0); // one UMC never reports
    for (std::uint32_t selector : {1u, 3u}) {
        const std::uint64_t start = nowUs();
        EXPECT_FALSE(command(75, {selector})) << selector;
        const std::uint64_t waited = nowUs() - start;
        EXPECT_GE(waited, hvx::mc::kBistLimitUs);
        EXPECT_LT(waited, hvx::mc::kBistLimitUs + 1'000'000);
        const std::vector<std::string> logged = lines();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(" test : Timeout"), std::string::npos) << logged[0];
        EXPECT_EQ(m_mc->reg(3, 0x1500F), 0u);
        EXPECT_EQ(m_mc->reg(3, 0x15000), 0u);
    }
    // Completion read as exactly 1: another bit set keeps the wait going.
    completeAll(3);
    EXPECT_FALSE(command(75, {7}));
    EXPECT_EQ(lines(), std::vector<std::string>{"BistPrbsReadOnlyWithoutCompare test : Timeout"});
}

TEST_F(Tarsa21McBistTest, BistScriptWritesItsLinesInOrder)
{
    build();
    EXPECT_TRUE(command(75, {4}));
    EXPECT_EQ(out(), "Could not open bist.cfg file\n");
    EXPECT_TRUE(lines().empty());
    std::ofstream(m_dir.file("bist.cfg")) << "// register script of our own\n"
                                          << "# 0x5400C = 0x99\n"
                                          << "0x5400C = 0x12\n"
                                          << "0x54010,0x34 # trailing comment\n"
                                          << "0x54017: 7\r\n"
                                          << "\n"
                                          << "0x54028 = 010\n"
                                          << "0x54024 = 1\n"
                                          << "0x54024 = 2\n"
                                          << "justone\n"
                                          << "0x5402C = zz\n"
                                          << "0x54030 = 0x100000000\n";
    completeAll(1);
    EXPECT_TRUE(command(75, {4}));
    EXPECT_EQ(lines(), std::vector<std::string>{"Custom bist test : Completed"});
    struct Expect {
        std::uint32_t reg, value;
    };
    const Expect expects[] = {{0x15003, 0x12}, {0x15004, 0x34}, {0x15005, 7},    {0x1500A, 8},
                              {0x15009, 2},    {0x1500B, 0},    {0x1500C, 0}};
    for (unsigned u : {0u, 5u})
        for (const Expect& e : expects)
            EXPECT_EQ(m_mc->reg(u, e.reg), e.value) << "UMC" << u << " 0x" << std::hex << e.reg;
}

TEST_F(Tarsa21McBistTest, BistCompletionOnTheModel)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.bistDoneAfterPolls = 4;
    build(spec);
    // The model clears the completion at the start and reports it after a few polls of each UMC.
    completeAll(0xFF);
    const std::uint64_t start = nowUs();
    EXPECT_TRUE(command(75, {3}));
    EXPECT_LT(nowUs() - start, 1'000u);
    EXPECT_EQ(lines(), std::vector<std::string>{"BistPrbsWrithReadWithoutCompare test : Completed"});
    // A UMC whose test never completes: the wait gives up at its limit.
    m_mc->neverBistDone(6);
    EXPECT_FALSE(command(75, {7}));
    EXPECT_EQ(lines(), std::vector<std::string>{"BistPrbsReadOnlyWithoutCompare test : Timeout"});
    EXPECT_EQ(m_mc->reg(6, kDone), 0u);
}

TEST_F(Tarsa21McBistTest, InjectionAddsEdcErrorsToTheChannelsCounters)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 2;
    spec.injectedBurst = 16;
    // Wide eyes: the trained lanes count no errors of their own.
    spec.eyes.assign(4, hvx::platform::sim::Gddr6Eye{20, 20, 20, 20, 1});
    build(spec);
    // Counter 0 of each sub-channel of UMC 0 counts EDC errors (event 39) from 0.
    constexpr std::uint32_t kSelect = 0x14341, kCount = 0x1434A;
    for (std::uint32_t c : {0u, 1u}) {
        m_mc->setReg(0, kSelect + 0x400 * c, 0x80000000u | 39);
        m_control->UMCReg_Write_UMC(kCount + 0x400 * c, 0, 0);
        m_control->UMCReg_Write_UMC(kCount + 1 + 0x400 * c, 0, 0);
    }
    auto errors = [&](std::uint32_t c) { return m_control->UMCReg_Read_UMC(kCount + 0x400 * c, 0); };
    // One single shot on channel 1: one burst there, nothing on channel 0.
    EXPECT_TRUE(command(92, {0, 1, 0x2, 1, 0}));
    EXPECT_EQ(errors(1), 16u);
    EXPECT_EQ(errors(0), 0u);
    // Periodic injection every 31,250 us (period 1): a steady rate until it is switched off.
    m_mc->setReg(0, kInj + 0x400, 0);
    EXPECT_TRUE(command(92, {1, 2, 1, 0x2}));
    m_device->MicroSecondDelay(312'500);
    EXPECT_EQ(errors(1), 16u + 10u);
    m_control->UMCReg_Write_UMC(kInj + 0x400, 0, 0);
    m_device->MicroSecondDelay(312'500);
    EXPECT_EQ(errors(1), 26u);
    EXPECT_EQ(errors(0), 0u);
    EXPECT_EQ(m_mc->injectedErrors(0, 1), 26u);
}

} // namespace
} // namespace hvx::test
