// The Tarsa21 counter tools on the simulated memory controller: the event catalogue, UMCFunctions 0..18,
// the EDC counter layouts and the PMG latency table.
#include "Tarsa21McSim.h"
#include "controls/mc/McPerfMonitor.h"
#include "platform/sim/Machine.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::Gddr6McSpec;

class Tarsa21McCountersTest : public Tarsa21McTest {};

TEST_F(Tarsa21McCountersTest, EventCatalogue)
{
    build();
    std::uint32_t p[1] = {0};
    ASSERT_TRUE(m_control->GetPerfCounterInfo(2, p, nullptr));
    EXPECT_EQ(p[0], 38u);
    ASSERT_TRUE(m_control->GetPerfCounterInfo(1, p, nullptr));
    EXPECT_EQ(p[0], 5u);
    char text[256];
    p[0] = 35;
    ASSERT_TRUE(m_control->GetPerfCounterInfo(3, p, text));
    EXPECT_STREQ(text, "AUTO REFRESH CNT");
    p[0] = 5;
    ASSERT_TRUE(m_control->GetPerfCounterInfo(4, p, text));
    EXPECT_STREQ(text, "ARB PRECHARGE command sent (For a page conflict in DCQ)");
    p[0] = 38;
    EXPECT_FALSE(m_control->GetPerfCounterInfo(3, p, text));
    EXPECT_FALSE(m_control->GetPerfCounterInfo(5, p, text));
    ASSERT_TRUE(m_control->GetPerfCounterInfo(2, p, nullptr));
    EXPECT_EQ(p[0], 38u); // added once
}

TEST_F(Tarsa21McCountersTest, UmcFunctionsSwitch)
{
    Gddr6McSpec spec;
    spec.channelMask = 0xFFDF; // channel 5 disabled
    build(spec);
    m_control->AddEventCatalogue();
    std::uint32_t p[8] = {}, q[64] = {};
    ASSERT_TRUE(m_control->UMCFunctions(0, p, q));
    EXPECT_EQ(p[0], 13u);
    for (std::uint32_t id : {13u, 14u, 15u, 18u, 99u})
        EXPECT_FALSE(m_control->UMCFunctions(id, p, q)) << id;
    // Start and read the counter group of channels 4 and 6 (5 is disabled and skipped).
    p[0] = 0x70;
    ASSERT_TRUE(m_control->UMCFunctions(7, p, q));
    EXPECT_EQ(m_mc->reg(2, 0x143C9), 0x45u);
    EXPECT_EQ(m_mc->reg(3, 0x143C9), 0x45u);
    EXPECT_EQ(m_mc->reg(2, 0x143C9 + 0x400), 0u);
    m_mc->setReg(3, 0x14329, 0x12345);
    ASSERT_TRUE(m_control->UMCFunctions(3, p, q));
    EXPECT_EQ(q[6], 0x2345u);
    // Select event 37 (index 35) on counter 1 of every enabled channel, then read it back.
    p[0] = 1;
    q[0] = 35;
    q[1] = 0;
    // Channel 5 is skipped: no access reaches its window (SMN (0x14742 + 2 * 0x40000) * 4).
    auto& trace = dynamic_cast<hvx::platform::sim::Machine&>(hvx::platform::Platform::current()).trace();
    trace.enable();
    ASSERT_TRUE(m_control->UMCFunctions(8, p, q));
    trace.disable();
    EXPECT_EQ(trace.count(hvx::platform::sim::TraceFilter().space("gpu-smn3").range(0x251D00, 0x251D40)), 0u);
    EXPECT_GT(trace.count(hvx::platform::sim::TraceFilter().space("gpu-smn3").range(0x351D00, 0x351D40)), 0u);
    EXPECT_EQ(m_mc->reg(7, 0x14342 + 0x400) & 0x800003FF, 0x80000125u);
    std::uint32_t selected[2] = {};
    p[0] = 1;
    ASSERT_TRUE(m_control->UMCFunctions(1, p, selected));
    EXPECT_EQ(selected[0], 35u);
    EXPECT_EQ(selected[1], 1u);
    // Counters count on virtual time.
    p[0] = 6;
    ASSERT_TRUE(m_control->UMCFunctions(5, p, q));
    const std::uint32_t first = q[2];
    hvx::platform::Platform::current().clock().sleepMilliseconds(1);
    ASSERT_TRUE(m_control->UMCFunctions(5, p, q));
    EXPECT_GE(q[2] - first, 100000u);
    ASSERT_TRUE(m_control->UMCFunctions(4, p, q));
    EXPECT_GT(q[0] | q[1], 0u);
    // The bandwidth report measures the model's memory clock.
    p[0] = 1;
    ASSERT_TRUE(m_control->UMCFunctions(9, p, q));
    const std::string text = out();
    EXPECT_NE(text.find("Memory Clock(MHz)  Refresh Interval(ns)"), std::string::npos) << text;
    EXPECT_NE(text.find("\n0         1000               "), std::string::npos) << text;
    p[0] = 0;
    EXPECT_FALSE(m_control->UMCFunctions(17, p, q)); // a wait of 0 s is refused
    EXPECT_FALSE(m_control->UMCFunctions(3, nullptr, q));
}

TEST_F(Tarsa21McCountersTest, EdcCounterLayouts)
{
    build();
    m_control->AddEventCatalogue();
    struct Case {
        std::uint32_t layout;
        bool counter0, counter2;
    } cases[] = {{1, true, false}, {2, false, true}, {0, true, true}};
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 4; ++i)
            m_mc->setReg(1, 0x14341 + 0x400 + i, 0);
        m_control->SetupEdcCounters(c.layout);
        EXPECT_EQ(m_mc->reg(1, 0x14341 + 0x400), c.counter0 ? 0x80000126u : 0u) << c.layout;
        EXPECT_EQ(m_mc->reg(1, 0x14342 + 0x400), 0x80000127u) << c.layout;
        EXPECT_EQ(m_mc->reg(1, 0x14343 + 0x400), c.counter2 ? 0x80000226u : 0u) << c.layout;
        EXPECT_EQ(m_mc->reg(1, 0x14344 + 0x400), 0x80000227u) << c.layout;
    }
    m_control->ReportEdcCounters(5);
    const std::string five = out();
    EXPECT_EQ(five.rfind("Counter             UMC0-CH0  UMC0-CH1  ", 0), 0u) << five;
    EXPECT_NE(five.find("\nREDC: 0MHz          "), std::string::npos) << five;
    EXPECT_EQ(five.find("WEDC"), std::string::npos);
    m_control->ReportEdcCounters(7);
    const std::string seven = out();
    std::string heading(20, ' ');
    heading += "UMC0                UMC1";
    EXPECT_EQ(seven.rfind(heading, 0), 0u) << seven;
    EXPECT_NE(seven.find("\nCH1 WEDC            "), std::string::npos);
    EXPECT_EQ(seven.find("Counter"), std::string::npos);
    EXPECT_NE(seven.back(), '\n');
    m_control->ReportEdcCounters(0);
    EXPECT_EQ(out(), "");
}

TEST_F(Tarsa21McCountersTest, PmgMonitorTable)
{
    Gddr6McSpec spec;
    spec.umcCount = 2;
    build(spec, kTarsa24Id);
    m_mc->setReg(0, 0x17272, 10000); // 1000 MHz
    m_mc->setReg(1, 0x17272, 5);     // below 10: 0 MHz
    m_mc->setReg(0, 0x15048, 0x1F4);
    m_mc->setReg(1, 0x15048, 0x10);
    const std::uint32_t p[2] = {17, 100};
    m_control->MoniterPMGCounter(p);
    EXPECT_EQ(m_mc->reg(0, 0x15049) & 0x6000000F, 0x20000001u);
    auto pad = [](std::string s, std::size_t w) { return s + std::string(w - s.size(), ' '); };
    EXPECT_EQ(out(), pad("UCLK_Mhz:1000", 30) + pad("UMC0", 11) + pad("UMC1", 11) + "\n" + pad("Channel:", 30) +
                         pad("0", 11) + pad("0", 11) + "\n" + pad("UNKNOWN_in_ck:", 30) + pad("0x1f4", 11) +
                         pad("0x10", 11) + "\n" + pad("UNKNOWN_in_us:", 30) + pad("0.5", 11) + pad("n/a", 11) + "\n");
    EXPECT_NE(log().find("CTarsa21McControl::MoniterPMGCounter - for umc1 Readback from UMCCTRL_PMGMON_MAXLAT = 10"),
              std::string::npos);
    char name[19];
    CTarsa21McControl::GetPmgEventName(13, name);
    EXPECT_STREQ(name, "PGFSM_PWRUP");
}

} // namespace
} // namespace hvx::test
