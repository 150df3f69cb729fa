// The GPU clock page's console options: usage text and the parser's matching rules, argv to request.
#include "ClockPageFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace hvx::test {
namespace {

class GPUClockOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
};

struct OptionCase {
    std::vector<const char*> arguments;
    bool parsed;                       // Parse's result
    std::vector<bool> claimed;         // per argument after the program name
    bool console;                      // the page stays in console mode
    std::function<void(const CGPUClockWidget&)> check;
};

TEST_F(GPUClockOptionsTest, ArgumentsFillTheRequest)
{
    const std::vector<OptionCase> cases = {
        {{"-eng=850"}, true, {true}, true, [](const CGPUClockWidget& p) {
             EXPECT_EQ(p.ConsoleRequest().m_nEngineMemoryOps, 0x1u);
             EXPECT_TRUE(p.ConsoleRequest().m_bSetEngineMemory);
             EXPECT_DOUBLE_EQ(p.ConsoleRequest().m_dEngineMHz, 850.0);
         }},
        {{"-eng=1.5"}, true, {true}, true,
         [](const CGPUClockWidget& p) { EXPECT_DOUBLE_EQ(p.ConsoleRequest().m_dEngineMHz, 1.5); }},
        {{"-eng=100", "-eng=200"}, true, {true, true}, true, [](const CGPUClockWidget& p) {
             EXPECT_EQ(p.ConsoleRequest().m_nEngineMemoryOps, 0x1u);
             EXPECT_DOUBLE_EQ(p.ConsoleRequest().m_dEngineMHz, 200.0);
         }},
        {{"-eng=abc"}, true, {true}, true, [](const CGPUClockWidget& p) {
             EXPECT_EQ(p.ConsoleRequest().m_nEngineMemoryOps, 0x1u);
             EXPECT_DOUBLE_EQ(p.ConsoleRequest().m_dEngineMHz, 0.0);
         }},
        {{"-mem=abc", "-mem"}, true, {true, true}, true, [](const CGPUClockWidget& p) {
             EXPECT_EQ(p.ConsoleRequest().m_nEngineMemoryOps, 0x2u);
             EXPECT_TRUE(p.ConsoleRequest().m_bGetEngineMemory);
             EXPECT_TRUE(p.ConsoleRequest().m_bGetMemory);
             EXPECT_FALSE(p.ConsoleRequest().m_bGetEngine);
         }},
        {{"-clkrestore", "-incclk=20", "-decmclk=7", "-incsclk=x"}, true, {true, true, true, true}, true,
         [](const CGPUClockWidget& p) {
             EXPECT_EQ(p.ConsoleRequest().m_nEngineMemoryOps, 0x4u | 0x80u | 0x40u | 0x8u);
             EXPECT_DOUBLE_EQ(p.ConsoleRequest().m_dMemoryMHz, 7.0);
             EXPECT_DOUBLE_EQ(p.ConsoleRequest().m_dEngineMHz, 0.0);
         }},
        {{"-ENABLE_CKS", "-Use_Afll", "-F"}, true, {true, true, true}, false, [](const CGPUClockWidget& p) {
             EXPECT_TRUE(p.ConsoleRequest().m_bEnableCks);
             EXPECT_TRUE(p.ConsoleRequest().m_bUseAfll);
             EXPECT_TRUE(p.ConsoleRequest().m_bForce);
         }},
        {{"-CLKLOG", "-Eng"}, false, {false, false}, false,
         [](const CGPUClockWidget& p) { EXPECT_FALSE(p.ConsoleRequest().m_bClockLog); }},
        {{"x-socclk=5"}, true, {true}, true, [](const CGPUClockWidget& p) {
             EXPECT_TRUE(p.ConsoleRequest().m_Clocks[7].bSet);
             EXPECT_EQ(p.ConsoleRequest().m_Clocks[7].nValueMHz, 5);
         }},
        {{"-socclk", "-fclk=12", "-dppclk"}, true, {true, true, true}, true, [](const CGPUClockWidget& p) {
             EXPECT_TRUE(p.ConsoleRequest().m_Clocks[7].bGet);
             EXPECT_FALSE(p.ConsoleRequest().m_Clocks[7].bSet);
             EXPECT_EQ(p.ConsoleRequest().m_Clocks[12].nValueMHz, 12);
             EXPECT_TRUE(p.ConsoleRequest().m_Clocks[14].bGet);
         }},
        {{"-vclk=400", "-dclk=300", "-ecclk"}, true, {true, true, true}, true, [](const CGPUClockWidget& p) {
             const auto& r = p.ConsoleRequest();
             EXPECT_TRUE(r.m_bSetJoq && r.m_bJoqVclkGiven && r.m_bJoqDclkGiven);
             EXPECT_EQ(r.m_nVclkMHz, 400);
             EXPECT_EQ(r.m_nDclkMHz, 300);
             EXPECT_TRUE(r.m_bGetJez);
         }},
        {{"-lc_log=my.log"}, true, {true}, false, [](const CGPUClockWidget& p) {
             EXPECT_TRUE(p.ConsoleRequest().m_bLcLog);
             EXPECT_EQ(p.LatencyLogFile(), "my.log");
         }},
        {{"-lc_log=my.log", "-lc_reset"}, true, {true, true}, true,
         [](const CGPUClockWidget& p) { EXPECT_TRUE(p.ConsoleRequest().m_bLcReset); }},
        {{"-lc_status"}, true, {true}, true, [](const CGPUClockWidget& p) {
             EXPECT_TRUE(p.ConsoleRequest().m_bLcStatus);
             EXPECT_TRUE(p.ConsoleRequest().m_bLcLog);
             EXPECT_EQ(p.LatencyLogFile(), "latency.log");
         }},
        {{"-lc_status", "-lc_log=after.log"}, true, {true, true}, true,
         [](const CGPUClockWidget& p) { EXPECT_EQ(p.LatencyLogFile(), "after.log"); }},
        {{"-lc_log=\xc3\xa9t\xc3\xa9.log"}, true, {true}, false,
         [](const CGPUClockWidget& p) { EXPECT_EQ(p.LatencyLogFile(), "\xc3\xa9t\xc3\xa9.log"); }},
        {{"-adjpll", "-lc_enable", "-lc_urgentonly"}, true, {true, true, true}, false, [](const CGPUClockWidget& p) {
             EXPECT_TRUE(p.ConsoleRequest().m_bAdjustPll);
             EXPECT_TRUE(p.ConsoleRequest().m_bLcEnable);
             EXPECT_TRUE(p.ConsoleRequest().m_bLcUrgentOnly);
         }},
        {{"-clkstat", "-bogus"}, true, {true, false}, true,
         [](const CGPUClockWidget& p) { EXPECT_TRUE(p.ConsoleRequest().m_bClockStatus); }},
        {{}, false, {}, false, [](const CGPUClockWidget&) {}},
    };
    for (const OptionCase& c : cases) {
        QStringList arguments{QStringLiteral("halvex")};
        std::string trace;
        for (const char* argument : c.arguments) {
            arguments << QString::fromUtf8(argument);
            trace += std::string(argument) + " ";
        }
        SCOPED_TRACE(trace);
        CGPUClockWidget page;
        EXPECT_EQ(page.Parse(arguments), c.parsed);
        EXPECT_TRUE(page.RecordsValid());
        ASSERT_EQ(page.Records().size(), static_cast<std::size_t>(arguments.size()));
        for (std::size_t a = 0; a < c.claimed.size(); ++a)
            EXPECT_EQ(page.Records()[a + 1].consumed, c.claimed[a]) << "argument " << a + 1;
        EXPECT_EQ(page.StaysInConsole(), c.console);
        c.check(page);
    }
}

TEST_F(GPUClockOptionsTest, UsageListsTheHeadAndTheFortyFourOptionLines)
{
    CGPUClockWidget page;
    QStringList lines;
    ASSERT_TRUE(page.GetUsage(lines));
    ASSERT_EQ(lines.size(), 47);
    EXPECT_EQ(lines[0], QStringLiteral("GPU clock controls"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("<options>"));
    EXPECT_EQ(lines[3], QStringLiteral("  -eng=<#>      Set eng clock to new value # (MHz)"));
    EXPECT_EQ(lines[32], QStringLiteral("  -i=<#>        Specify graphics board instance to use (* = all devices)"));
    EXPECT_EQ(lines[46], QStringLiteral("  -lc_reset             Reset latency/underflow status"));
}

} // namespace
} // namespace hvx::test
