// The memory-channel performance monitor of both UMC layouts against an in-memory register control:
// register writes of the selections, queries, and the reports' text.
#include "controls/mc/McPerfMonitor.h"

#include <gtest/gtest.h>

#include <iomanip>

#include "FakeUmcRegControl.h"
#include "controls/mc/McOutput.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"

namespace hvx::test {
namespace {

constexpr std::uint32_t k87Regs[5] = {0x14341, 0x1434A, 0x14340, 0x14348, 0x1404B};
constexpr std::uint32_t k810Regs[5] = {0x14344, 0x14345, 0x14340, 0x14341, 0x1404B};

class McPerfMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hvx::platform::sim::MachineBuilder builder;
        m_machine = builder.build();
        hvx::platform::Platform::install(m_machine);
        hvx::mc::SetOut(&m_out);
    }
    void TearDown() override
    {
        hvx::mc::SetOut(nullptr);
        hvx::platform::Platform::install(nullptr);
    }
    static void addEvents(CMcPerfMonitor& monitor)
    {
        monitor.AddEvent({"ACT CMD", "Activate commands", 1, 0x59});
        monitor.AddEvent({"AUTO REFRESH CNT", "Auto Refresh Request", 37, 0x59});
        monitor.AddEvent({"BIG", "an id above 255", 0x125, 0});
    }
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    std::ostringstream m_out;
    FakeUmcRegControl regs;
    std::uint8_t enabled[8] = {1, 1, 0, 1, 1, 1, 1, 1};
};

TEST_F(McPerfMonitorTest, SelectionsWriteTheVariantsRegisters)
{
    CMcPerfMonitorUMC87 m87(nullptr, &regs, k87Regs, 8, 2, enabled, 5);
    EXPECT_FALSE(m87.SelectEventById(3, 0, 37, 1)); // empty table
    std::uint32_t result[2] = {9, 9};
    EXPECT_FALSE(m87.GetSelectedEvent(0, result));
    regs.at(6, 3, 0x14341 + 2) = 0x7FFF0300;
    // Index -1 keeps the event, sets the enable and the qualifier of mode 0, clears the count.
    ASSERT_TRUE(m87.SelectEventByIndex(3, 2, -1, 0));
    EXPECT_EQ(regs.at(6, 3, 0x14343), 0xFFFF0100u);
    EXPECT_EQ(regs.written(0x14340), std::vector<std::uint32_t>{0x8200003F});
    EXPECT_EQ(regs.written(0x1434A + 4), std::vector<std::uint32_t>{0});
    EXPECT_EQ(regs.written(0x1434A + 5), std::vector<std::uint32_t>{0});
    ASSERT_TRUE(m87.SelectEventByIndex(3, 2, -1, 7)); // mode 7 keeps bits 9:8
    EXPECT_EQ(regs.at(6, 3, 0x14343) & 0x300, 0x100u);
    addEvents(m87);
    EXPECT_FALSE(m87.SelectEventByIndex(3, 2, 3, 0));
    struct Case {
        std::uint32_t mode, qualifier, counterMode;
    } cases87[] = {{0, 1, 0}, {1, 2, 1}, {2, 0, 2}, {5, 0, 2}};
    for (const Case& c : cases87) {
        ASSERT_TRUE(m87.SelectEventById(5, 1, 37, c.mode));
        EXPECT_EQ(regs.at(6, 5, 0x14342), 0x80000025u | c.qualifier << 8) << c.mode;
        EXPECT_EQ(m87.GetCounterMode(5, 1), c.counterMode) << c.mode;
        EXPECT_EQ(m87.GetSelectedEventName(5, 1), "AUTO REFRESH CNT");
    }
    EXPECT_FALSE(m87.SelectEventById(5, 1, 0x25 + 0x200, 0)); // all 32 bits compared
    regs.at(6, 255, 0x14341 + 4) = 0x80000201;
    ASSERT_TRUE(m87.GetSelectedEvent(4, result));
    EXPECT_EQ(result[0], 0u);
    EXPECT_EQ(result[1], 2u);
    regs.at(6, 255, 0x14341 + 4) = 0x80000301;
    result[1] = 9;
    ASSERT_TRUE(m87.GetSelectedEvent(4, result));
    EXPECT_EQ(result[1], 9u); // qualifier 3 leaves it

    // UMC 8.10: stride 3, its own control word and mode table; disabled UMCs read 0.
    regs.writes.clear();
    CMcPerfMonitor m810(nullptr, &regs, k810Regs, 8, 2, enabled, 4);
    addEvents(m810);
    ASSERT_TRUE(m810.SelectEventById(6, 2, 1, 2));
    EXPECT_EQ(regs.at(6, 6, 0x14344 + 6), 0x80000201u);
    EXPECT_EQ(regs.written(0x14340), std::vector<std::uint32_t>{0x82001FFF});
    EXPECT_EQ(m810.GetCounterMode(6, 2), 2u);
    EXPECT_EQ(m810.GetCounterMode(4, 2), 1u); // UMC 2 disabled
    regs.at(6, 4, 0x14345) = 7;
    EXPECT_EQ(m810.ReadCounter(4, 0), 0u);
    regs.at(6, 6, 0x14345 + 3) = 0x10;
    regs.at(6, 6, 0x14345 + 4) = 0x2;
    EXPECT_EQ(m810.ReadCounter(6, 1), 0x200000010ull);
    const std::uint32_t start[5] = {0xF0, 0x11, 0x22, 0x33, 0x44}; // UMC 2's channels skipped
    regs.writes.clear();
    ASSERT_TRUE(m810.StartCounters(start));
    EXPECT_EQ(regs.written(0x14344), (std::vector<std::uint32_t>{0x80000011, 0x80000011}));
}

TEST_F(McPerfMonitorTest, EdcAndClockCounterReports)
{
    CMcPerfMonitorUMC87 m87(nullptr, &regs, k87Regs, 8, 2, enabled, 5);
    auto counts = [&](std::uint32_t c, std::uint64_t read, std::uint64_t redc, std::uint64_t write, std::uint64_t wedc) {
        const std::uint64_t v[4] = {read, redc, write, wedc};
        for (std::uint32_t i = 0; i < 4; ++i) {
            regs.at(6, c, 0x1434A + 2 * i) = static_cast<std::uint32_t>(v[i]);
            regs.at(6, c, 0x1434A + 2 * i + 1) = static_cast<std::uint32_t>(v[i] >> 32);
        }
    };
    counts(1, 1000000, 12, 0x100000000ull, 0);
    counts(3, 80, 1, 0, 0);
    ASSERT_TRUE(m87.ReportEdc(0x2A)); // channels 1, 3, 5 (UMC 2 disabled: 5 not shown)
    auto pad = [](std::string s, std::size_t w) { return s + std::string(w - s.size(), ' '); };
    // 0 of 0 is not a number: printed as the stream prints it, zero-filled.
    std::ostringstream nan;
    nan << std::setw(16) << std::setfill('0') << std::right << (0.0f * 1000000) / 0.0f;
    const std::string nanText = nan.str();
    std::string expected = pad("Channel", 10) + pad("READ", 19) + pad("REDC", 19) + pad("REDC PPM", 19) +
                           pad("WRITE", 19) + pad("WEDC", 19) + pad("WEDC PPM", 19) + "\n";
    expected += pad("1", 10) + pad("0x00000000000f4240", 19) + pad("0x000000000000000c", 19) +
                pad("0000000000000012", 19) + pad("0x0000000100000000", 19) + pad("0x0000000000000000", 19) +
                pad("0000000000000000", 19) + "\n";
    expected += pad("3", 10) + pad("0x0000000000000050", 19) + pad("0x0000000000000001", 19) +
                pad("0000000000012500", 19) + pad("0x0000000000000000", 19) + pad("0x0000000000000000", 19) +
                pad(nanText, 19) + "\n";
    expected += "\n";
    EXPECT_EQ(m_out.str(), expected);
    m_out.str({});
    regs.at(6, 0, 0x14348) = 0x1234;
    regs.at(6, 0, 0x14349) = 0x10005;
    ASSERT_TRUE(m87.ReportClockCounters(0x1));
    const std::string text = m_out.str();
    EXPECT_NE(text.find(pad("Counter5", 19) + pad("Clock Counter", 19) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(pad("0x00000500001234(O)", 19) + "\n"), std::string::npos) << text;
}

TEST_F(McPerfMonitorTest, TimedReportsRefuseBadWaitsAndTooManyChannels)
{
    CMcPerfMonitorUMC87 m87(nullptr, &regs, k87Regs, 8, 2, enabled, 5);
    EXPECT_FALSE(m87.ReportBandwidth(0, 37));
    EXPECT_FALSE(m87.ReportPowerDown(4295));
    EXPECT_EQ(m_out.str(), "");
    std::uint8_t nine[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    CMcPerfMonitorUMC87 tooMany(nullptr, &regs, k87Regs, 9, 2, nine, 5);
    EXPECT_FALSE(tooMany.ReportBandwidth(1, 37));
    EXPECT_FALSE(tooMany.ReportEdc(0xFFFFFFFF));
    EXPECT_EQ(m_out.str(), "");
    // Counters that do not move: "Failed!" in both columns of the bandwidth report, 0 in the power-down one.
    regs.at(6, 0, 0x14341 + 1) = 0x80000025; // counter 1 counts refreshes
    const auto before = m_machine->virtualClock().now();
    ASSERT_TRUE(m87.ReportBandwidth(2, 37));
    EXPECT_GE(m_machine->virtualClock().now() - before, 2000000000ull);
    const std::string text = m_out.str();
    EXPECT_EQ(text.rfind("Waiting for 2 seconds, accumulating counters...\n", 0), 0u);
    EXPECT_NE(text.find("Refresh Interval(ns)"), std::string::npos);
    EXPECT_NE(text.find("0         Failed!            Failed!            \n"), std::string::npos) << text;
    m_out.str({});
    ASSERT_TRUE(m87.ReportPowerDown(1));
    EXPECT_NE(m_out.str().find("0         Failed!            0                  \n"), std::string::npos) << m_out.str();
}

} // namespace
} // namespace hvx::test
