// The north bridge's retry counter and ORB block: names by bus and devfn, the 0x94/0x98 indirect
// registers, the ORB bytes and 40-bit reads, and the tables' duplicate codes.
#include "perfcounters/NorthBridge.h"
#include "PerfTestFixture.h"

#include <gtest/gtest.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class NorthBridgeTest : public PerfGroupTest {
protected:
    RegisterSpace* m_ind = nullptr;
    PciFunction* m_nb = nullptr;
    void machine(unsigned bus, unsigned dev)
    {
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1705).classCode(0x060000);
        m_nb = &b.pci(0, bus, dev, 0).ids(0x1022, 0x1705).classCode(0x060000).writable(0x40, 0xC0);
        SpaceOptions o;
        o.name = "nb-94";
        o.addressing = Addressing::Indexed;
        m_ind = &b.space(o);
        b.window(*m_nb, *m_ind, WindowSpec{0x94, 0x98, 0xFF, 0, 0});
        install(b);
        PCI_writedword(0, static_cast<std::uint8_t>(bus), static_cast<std::uint8_t>(dev * 8), 0x94, 0x77);
    }
};

TEST_F(NorthBridgeTest, RetryCounterNamesAndWrap)
{
    machine(0x40, 3);
    m_nb->set32(0x48, 0xFFFF).set32(0x44, 0x1);
    CPC_NB_RetryCounters g(0, 0x40, 0x18);
    EXPECT_EQ(g.GroupName, "NB_RETRY_COUNTERS(40:18)");
    char t[kPerfTextSize];
    g.GetCounterName(0, t);
    EXPECT_STREQ(t, "NB HT (BN:64)");
    g.InitCounter(0);
    std::uint32_t v = 0;
    PCI_readdword(0, 0x40, 0x18, 0x44, &v);
    EXPECT_EQ(v, 0x201u);
    PCI_readdword(0, 0x40, 0x18, 0x48, &v);
    EXPECT_EQ(v & 0xFFFF, 0u);
    m_nb->set32(0x48, 0xABCDFFFF);
    std::uint32_t low = 0, high = 7, delta = 0, max = 0;
    g.ReadCounter(0, &low, &high);
    EXPECT_EQ(low, 0xFFFFu);
    m_nb->set32(0x48, 2);
    g.ReadCounter(0, &low, &high);
    g.GetDelta(&delta, 0);
    g.GetMaxDelta(&max, 0);
    EXPECT_EQ(delta, 2u);
    EXPECT_EQ(max, 2u);
    EXPECT_EQ(high, 7u);
    ASSERT_TRUE(g.GetEventName(0, 0, t));
    EXPECT_STREQ(t, "HT Retry Counter");
    EXPECT_FALSE(g.SelectEvent(1, 0));
}

TEST_F(NorthBridgeTest, OrbBlocksBytesAndFortyBitReads)
{
    machine(0, 0);
    CPC_ORB_FERRITH g(0, 0, 0);
    EXPECT_EQ(g.GroupName, "ORB_FERRITH_PERF_COUNTERS(0:0)");
    EXPECT_EQ(g.GetNumberOfEvents(0), 171);
    EXPECT_EQ(g.GetNumberOfEvents(9), 107);
    char t[kPerfTextSize];
    EXPECT_FALSE(g.GetEventName(9, 0, t));
    m_ind->reg(0x3D).value(0xAABBCCDD);
    ASSERT_TRUE(g.SelectEvent(1, 2));
    EXPECT_EQ(m_ind->peek(0x3D), 0xAABB02DDu);
    ASSERT_TRUE(g.SelectEvent(6, 8));
    EXPECT_EQ((m_ind->peek(0x43) >> 16) & 0xFF, 8u);
    ASSERT_TRUE(g.SelectEvent(2, 8));
    EXPECT_EQ((m_ind->peek(0x3D) >> 16) & 0xFF, 17u);
    std::uint32_t pos = 0;
    m_ind->poke(0x43, 8u << 8);
    ASSERT_TRUE(g.GetSelectedEvent(5, &pos));
    EXPECT_EQ(pos, 8u); // the first of the two rows with code 8
    m_ind->reg(0x46).value(0x10);
    m_ind->reg(0x44).value(0x0200);
    std::uint32_t low = 0, high = 0;
    g.ReadCounter(5, &low, &high);
    EXPECT_EQ(low, 0x10u);
    EXPECT_EQ(high, 2u);
    EXPECT_EQ(g.Stats(5).CurrentHigh, 2u);
    std::uint32_t control = 0;
    PCI_readdword(0, 0, 0, 0xF4, &control);
    EXPECT_EQ(control & 3, 3u);
    g.InitCounter(0);
    PCI_readdword(0, 0, 0, 0xF4, &control);
    EXPECT_EQ(control & 3, 1u);
    g.StopCounter(7);
    PCI_readdword(0, 0, 0, 0xF4, &control);
    EXPECT_EQ(control & 3, 0u);
    std::uint32_t index = 0;
    PCI_readdword(0, 0, 0, 0x94, &index);
    EXPECT_EQ(index, 0x77u); // the indirect functions put the index back
    ASSERT_TRUE(g.GetEventName(0, 9, t));
    EXPECT_STREQ(t, "18. TX request/data FIFO is full (actual \"fifo full\")");
    EXPECT_EQ(PerfFindEventCode(PerfEventTable("ORB_FERRITH_BLOCK1_EVENTS"), 90), 69);
}

} // namespace
} // namespace hvx::test
