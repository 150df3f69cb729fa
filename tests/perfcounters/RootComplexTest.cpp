// The root-complex counter groups: tables by chipset, the shared select and control registers of a
// core, port lists and refused positions, and the tables re-derived from the KW600 one.
#include "perfcounters/RootComplex.h"
#include "PerfTestFixture.h"

#include <gtest/gtest.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class RootComplexTest : public PerfGroupTest {
protected:
    RegisterSpace* m_pcie = nullptr;
    void SetUp() override
    {
        PerfGroupTest::SetUp();
        MachineBuilder b;
        m_pcie = &bridge(b, 0, 0x1002, 0x7930);
        install(b);
    }
    static int position(CPerformanceCounters& g, const char* text)
    {
        char t[kPerfTextSize];
        for (int e = 0; e < g.GetNumberOfEvents(0); ++e)
            if (g.GetEventName(0, e, t) && std::string(t).find(text) != std::string::npos)
                return e;
        return -1;
    }
};

TEST_F(RootComplexTest, TablesAndCodesPerChipset)
{
    CPC_PCIERC_KF410 kf;
    CPC_PCIERC_KT580 kt;
    CPC_PCIERC_KW400 kw4;
    CPC_PCIERC_KW600 kw6;
    EXPECT_EQ(kf.GetNumberOfEvents(0), 156);
    EXPECT_EQ(kw4.GetNumberOfEvents(0), 155);
    EXPECT_EQ(kw6.GetNumberOfEvents(3), 189);
    struct Case {
        CPerformanceCounters* g;
        std::uint32_t code;
    };
    for (const Case& c : {Case{&kw4, 122}, Case{&kf, 123}, Case{&kt, 123}, Case{&kw6, 124}}) {
        ASSERT_TRUE(c.g->SelectEvent(0, position(*c.g, "Number of replays by TX")));
        EXPECT_EQ(m_pcie->peek(0x10081) & 0xFF, c.code) << c.g->GroupName;
    }
    m_pcie->poke(0x10081, 115);
    std::uint32_t pos = 0;
    EXPECT_FALSE(kf.GetSelectedEvent(0, &pos));
    ASSERT_TRUE(kw6.GetSelectedEvent(0, &pos));
    EXPECT_EQ(pos, 114u);
    kw6.SetMode(true);
    EXPECT_EQ(kw6.GetNumberOfEvents(0), 5);
    char t[kPerfTextSize];
    ASSERT_TRUE(kw6.GetEventName(0, 1, t));
    EXPECT_STREQ(t, "124. Number of replays by TX");
    EXPECT_FALSE(kw6.GetEventName(0, 5, t));
}

TEST_F(RootComplexTest, CoreSharesSelectAndControl)
{
    CPC_PCIERC_KF410 g;
    m_pcie->reg(0x10081).value(0xAB0000CD);
    ASSERT_TRUE(g.SelectEvent(1, 0)); // code 1 into bits 15:8
    EXPECT_EQ(m_pcie->peek(0x10081), 0xAB0001CDu);
    m_machine->trace().enable();
    g.InitCounter(1);
    std::vector<std::uint64_t> writes;
    for (const auto& a : m_machine->trace().filter(TraceFilter().space("pcie-index-0").writes()))
        writes.push_back(a.value);
    EXPECT_EQ(writes, (std::vector<std::uint64_t>{0, 0xAB0001CD, 1}));
    g.StopCounter(0);
    EXPECT_EQ(m_pcie->peek(0x10080), 0u);
    m_pcie->reg(0x83).value(77);
    std::uint32_t low = 0, high = 0xEE;
    g.ReadCounter(3, &low, &high);
    EXPECT_EQ(low, 77u);
    EXPECT_EQ(high, 0xEEu);
    EXPECT_EQ(m_pcie->peek(0x80), 3u);
    EXPECT_EQ(pairIndex(), 0x83u); // left as written
}

TEST_F(RootComplexTest, PortsByChipsetAndRefusedPositions)
{
    CPC_PCIERC_KT580 kt;
    char t[kPerfTextSize];
    EXPECT_EQ(kt.GetNoOfCounters(), 6);
    kt.GetCounterName(5, t);
    EXPECT_STREQ(t, "NB-GFX2");
    EXPECT_EQ(kt.GetNumberOfPorts(4), 0);
    EXPECT_FALSE(kt.GetPortName(4, 0, t));
    ASSERT_TRUE(kt.SelectEvent(4, 1));
    EXPECT_EQ(m_pcie->peek(0x60081) & 0xFF, 2u);
    EXPECT_FALSE(kt.SelectPort(4, 0)); // no ports on that core

    CPC_PCIERC_KW600 kw;
    ASSERT_TRUE(kw.GetPortName(0, 6, t));
    EXPECT_STREQ(t, "DEV10");
    EXPECT_FALSE(kw.GetPortName(0, 7, t));
    m_pcie->reg(0x10093).value(0xF0);
    ASSERT_TRUE(kw.SelectPort(0, 6));
    EXPECT_EQ(m_pcie->peek(0x10093), 0xF6u);
    m_machine->trace().enable();
    EXPECT_FALSE(kw.SelectPort(0, 7));  // past the list
    EXPECT_FALSE(kw.SelectPort(2, 2));  // the graphics core has two ports
    EXPECT_FALSE(kw.SelectPort(0, 17)); // would spill into bit 4
    EXPECT_FALSE(kw.SelectPort(4, 0));  // no such counter
    EXPECT_EQ(m_machine->trace().count(TraceFilter().writes()), 0u);
    std::uint32_t p = 0;
    ASSERT_TRUE(kw.GetSelectedPort(0, &p));
    EXPECT_EQ(p, 6u);
}

TEST_F(RootComplexTest, TablesReDerivedFromTheKw600Rows)
{
    const EventTable& kw600 = PerfEventTable("PCIERC_KW600_EVENTS");
    ASSERT_EQ(kw600.size(), 189u);
    for (std::size_t p = 0; p < kw600.size(); ++p)
        ASSERT_EQ(kw600[p].Code, static_cast<int>(p) + 1);
    auto text = [&](int code) { return std::string(kw600[static_cast<std::size_t>(code - 1)].Text); };
    std::vector<std::pair<int, std::string>> kf410;
    auto take = [&](int lo, int hi, int first) {
        for (int c = lo; c <= hi; ++c)
            kf410.push_back({first + (c - lo), text(c)});
    };
    take(1, 54, 1);
    kf410.emplace_back(55, "Number of max payload errors");
    take(55, 64, 56);
    take(66, 114, 66);
    take(124, 128, 123);
    take(135, 135, 133);
    take(142, 142, 139);
    take(149, 150, 145);
    take(157, 189, 152);
    std::vector<std::pair<int, std::string>> data;
    for (const TxclkEvent& e : PerfEventTable("PCIERC_KF410_EVENTS"))
        data.push_back({e.Code, e.Text});
    EXPECT_EQ(data, kf410);
    std::vector<std::pair<int, std::string>> kw400;
    for (const auto& [c, t] : kf410)
        if (c != 66)
            kw400.push_back({c > 66 ? c - 1 : c, t});
    data.clear();
    for (const TxclkEvent& e : PerfEventTable("PCIERC_KW400_EVENTS"))
        data.push_back({e.Code, e.Text});
    EXPECT_EQ(data, kw400);
    EXPECT_STREQ(kw600[158].Text, "Number of  no snoop data read from completion buffer"); // the double blank
}

} // namespace
} // namespace hvx::test
