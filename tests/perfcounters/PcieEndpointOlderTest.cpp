// The older endpoint generations: register paths, the select byte of a pair, the mode's six counters,
// the Debug lines of the code lookup, the Torvik NAK counters and the tables re-derived by their rules.
#include "perfcounters/PcieEndpointOlder.h"
#include "PerfTestFixture.h"
#include "SimDeviceAccess.h"

#include <gtest/gtest.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class PcieEndpointOlderTest : public PerfGroupTest {
protected:
    void SetUp() override
    {
        PerfGroupTest::SetUp();
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
        install(b);
        m_access = std::make_unique<SimDeviceAccess>(deviceRecord(3, 0, 0x1234, 0), m_machine->smn(1));
    }
    std::unique_ptr<SimDeviceAccess> m_access;
};

TEST_F(PcieEndpointOlderTest, UlrowSelectsReadsAndMode)
{
    CPC_PCIEEP_ULROW g(m_access.get());
    EXPECT_EQ(g.GroupName, "PCIEEP_ULROW_PERF_COUNTERS(3:0)");
    m_access->pcie[0x81] = 0x00AB1234;
    EXPECT_FALSE(g.SelectEvent(3, 0x56)); // false after writing
    EXPECT_EQ(m_access->pcie[0x81], 0x00AB5634u);
    std::uint32_t pos = 0;
    ASSERT_TRUE(g.GetSelectedEvent(3, &pos));
    EXPECT_EQ(pos, 0x56u);
    EXPECT_EQ(g.GetNumberOfEvents(2), 185);
    EXPECT_EQ(g.GetNumberOfEvents(6), 85);
    EXPECT_EQ(g.GetNumberOfEvents(8), 57);
    char t[kPerfTextSize];
    g.GetCounterName(7, t);
    EXPECT_STREQ(t, "GFX MST_R_CLK (03:00.0)");
    ASSERT_TRUE(g.GetEventName(1, 0, t));
    EXPECT_STREQ(t, "NAK_G");
    m_access->pcie[0x0E] = 500;
    g.InitCounter(0);
    m_access->pcie[0x0E] = 530;
    std::uint32_t low = 0, high = 0, delta = 0;
    g.ReadCounter(0, &low, &high);
    g.GetDelta(&delta, 0);
    EXPECT_EQ(delta, 30u);
    g.SetMode(true);
    EXPECT_EQ(g.GetNoOfCounters(), 6);
    EXPECT_EQ(g.GetNumberOfEvents(2), 5);
    EXPECT_FALSE(g.SelectEvent(6, 0));
    EXPECT_EQ(g.EventIDToNameIndex(2, 0x9999), -1);
    EXPECT_TRUE(logged("CPC_PCIEEP_ULROW::EventIDToNameIndex(), index = 2, event_id = 39321\n"));
    EXPECT_TRUE(logged("CPC_PCIEEP_ULROW::EventIDToNameIndex(), translation successful, id = -1\n"));
    EXPECT_EQ(g.EventIDToNameIndex(0, 5), 0);
}

TEST_F(PcieEndpointOlderTest, CostmarSlvTableAndPelm10Path)
{
    CPC_PCIEEP_COSTMAR c(m_access.get());
    EXPECT_EQ(c.GetNumberOfEvents(8), 58);
    c.SelectEvent(9, 57);
    EXPECT_EQ((m_access->pcie[0x140008A] >> 8) & 0xFF, 57u);
    std::uint32_t pos = 0;
    ASSERT_TRUE(c.GetSelectedEvent(9, &pos));
    EXPECT_EQ(pos, 57u);
    CPC_PCIEEP_MARROWIN m(m_access.get());
    EXPECT_EQ(m.GetNumberOfEvents(8), 56);
    EXPECT_FALSE(m.SelectEvent(8, 56) || m_access->pcie.count(0x8A));
    m_access->pcie[0x81] = 99;
    EXPECT_FALSE(m.GetSelectedEvent(2, &pos));
    CPC_PCIEEP_AOSTMAR a(m_access.get());
    m_access->pcie[0x1400081] = 99;
    ASSERT_TRUE(a.GetSelectedEvent(2, &pos));
    EXPECT_EQ(pos, 99u);

    CPC_PCIEEP_PELM10 p(m_access.get());
    RegisterSpace& smn = m_machine->smn(1);
    smn.reg(0x1118025C).value(0x44);
    smn.reg(0x11180254).value(0x7F000000);
    std::uint32_t low = 0, high = 0;
    p.ReadCounter(5, &low, &high);
    EXPECT_EQ(low, 0x44u);
    EXPECT_EQ(high, 0x7Fu);
    EXPECT_EQ(smn.peek(0x11180200), 3u);
}

TEST_F(PcieEndpointOlderTest, TorvikGroups)
{
    CPC_PCIEEP_TORVIK1 g(m_access.get());
    EXPECT_EQ(g.GetNoOfCounters(), 4);
    EXPECT_EQ(g.GetNumberOfEvents(0), 80);
    EXPECT_EQ(g.GetNumberOfEvents(7), 1);
    m_access->port[0x71] = 40;
    g.StopCounter(2);
    EXPECT_TRUE(m_access->writes.empty());
    g.InitCounter(2);
    EXPECT_TRUE(m_access->writes.empty());
    EXPECT_EQ(g.Stats(2).PreviousLow, 40u);
    g.InitCounter(1);
    EXPECT_EQ(m_access->writes.back(), (std::pair<std::uint32_t, std::uint32_t>{0xD0, 1}));
    char t[kPerfTextSize];
    ASSERT_TRUE(g.GetEventName(2, 0, t));
    EXPECT_STREQ(t, "NAK_R");
    EXPECT_EQ(g.EventIDToNameIndex(3, 1), 0);
    CPC_PCIEEP_TORVIK3 g3(m_access.get());
    ASSERT_TRUE(g3.GetEventName(0, 0, t));
    EXPECT_STREQ(t, "182. LC_PERF_Detect");
    ASSERT_TRUE(g3.GetEventName(0, 181, t));
    EXPECT_STREQ(t, "0. hardwired - Reset counter");
    EXPECT_EQ(PerfFindEventCode(PerfEventTable("TORVIK3_EVENTS"), 1), -1);
    g3.GetCounterName(1, t);
    EXPECT_STREQ(t, "GFX TXCLK (03:00.0)");
}

TEST_F(PcieEndpointOlderTest, TablesFollowTheirRules)
{
    auto rows = [](const char* name) {
        std::vector<std::pair<int, std::string>> r;
        for (const TxclkEvent& e : PerfEventTable(name))
            r.push_back({e.Code, e.Text});
        return r;
    };
    const auto ulrow = rows("ULROW_TXCLK_EVENTS");
    ASSERT_EQ(ulrow.size(), 185u);
    auto hallon = ulrow;
    hallon.erase(hallon.begin() + 56);
    for (int k = 56; k < 60; ++k)
        hallon[static_cast<std::size_t>(k)].first = k;
    hallon.emplace(hallon.begin() + 60, 60, "Number of RX TLPs with malformed LEN"); // then Ulrow 61 on
    hallon.emplace_back(218, "LC_PERF_SpdChg");
    hallon.emplace_back(219, "LC_PERF_SpdChg_2P5");
    hallon.emplace_back(220, "LC_PERF_SpdChg_5P0");
    EXPECT_EQ(rows("HALLON_TXCLK_EVENTS"), hallon);
    EXPECT_EQ(ulrow[56].second, "Number of RX TLPs that cause overflow");
    EXPECT_EQ(hallon[56].second, "Number of RX TLPs with malformed type");
    for (auto [code, row] : std::vector<std::pair<int, int>>{{175, 142}, {177, 144}, {178, 145}, {182, 149}})
        EXPECT_EQ(PerfFindEventCode(PerfEventTable("ULROW_TXCLK_EVENTS"), code), row);

    const auto mar = rows("MARROWIN_TXCLK_EVENTS");
    ASSERT_EQ(mar.size(), 175u);
    for (int c : {98, 99, 100})
        EXPECT_EQ(PerfFindEventCode(PerfEventTable("MARROWIN_TXCLK_EVENTS"), c), -1);
    auto vost = mar;
    vost.emplace_back(178, "TX_PERF_TXCLK_obff_idle_event");
    vost.emplace_back(179, "TX_PERF_TXCLK_obff_obff_event");
    vost.emplace_back(180, "TX_PERF_TXCLK_obff_cpuactive_event");
    EXPECT_EQ(rows("VOSTMAR_TXCLK_EVENTS"), vost);
    std::vector<std::pair<int, std::string>> pelm10(mar.begin(), mar.begin() + 167);
    pelm10.emplace_back(170, "LC_PERF_Idle_to_Rlock");
    for (std::size_t k = 167; k < 175; ++k)
        pelm10.push_back({mar[k].first + 1, mar[k].second});
    EXPECT_EQ(rows("PELM10_TXCLK_EVENTS"), pelm10);
    std::vector<std::string> aost;
    for (std::size_t k = 0; k < 98; ++k)
        aost.push_back(mar[k].second);
    for (const char* t :
         {"SB_PERF_non_post_rd_from_FE_$i$", "SB_PERF_non_post_wr_from_FE_$i$", "SB_PERF_post_req_from_FE_$i$"})
        aost.push_back(t);
    for (std::size_t k = 98; k < 167; ++k)
        aost.push_back(mar[k].second);
    aost.push_back("LC_PERF_Idle_to_Rlock");
    for (std::size_t k = 167; k < 175; ++k)
        aost.push_back(mar[k].second);
    for (std::size_t k = 175; k < 178; ++k)
        aost.push_back(vost[k].second);
    std::vector<std::pair<int, std::string>> aostRows;
    for (std::size_t k = 0; k < aost.size(); ++k)
        aostRows.push_back({static_cast<int>(k), aost[k]});
    EXPECT_EQ(rows("AOSTMAR_TXCLK_EVENTS"), aostRows);
    const auto mst = rows("MARROWIN_MST_R_CLK_EVENTS");
    const auto ulrowMst = rows("ULROW_MST_R_CLK_EVENTS");
    ASSERT_EQ(ulrowMst.size(), 85u);
    for (std::size_t k = 0; k < 11; ++k)
        EXPECT_EQ(ulrowMst[k].second, mst[k].second);
    for (std::size_t k = 11; k < 62; ++k)
        EXPECT_EQ(ulrowMst[k + 19].second, mst[k].second);
    EXPECT_EQ(ulrowMst[81].second, "CI_PERF_mst_r_rtr_drop_error");
    EXPECT_EQ(ulrowMst[84].second, mst[64].second);
}

} // namespace
} // namespace hvx::test
