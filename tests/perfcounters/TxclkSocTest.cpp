// The core-table TXCLK members: core select values, straps and misc registers behind the port lists,
// 40-bit reads, and the Morvane cores as PCIe core registers over SMN.
#include "perfcounters/TxclkSoc.h"
#include "PerfTestFixture.h"
#include "platform/sim/models/ChipsetModels.h"

#include <gtest/gtest.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class TxclkSocTest : public PerfGroupTest {
protected:
    RegisterSpace* m_pcie = nullptr;
    RegisterSpace* m_misc = nullptr;
    void host(std::uint16_t device)
    {
        MachineBuilder b;
        m_pcie = &bridge(b, 0, 0x1022, device, &m_misc);
        install(b);
        seedIndex(0);
    }
    std::vector<std::string> ports(CPerformanceCounters& g, int i)
    {
        std::vector<std::string> r;
        char t[kPerfTextSize];
        for (int p = 0; p < 16 && g.GetPortName(i, p, t); ++p)
            r.push_back(t);
        return r;
    }
    using Names = std::vector<std::string>;
};

TEST_F(TxclkSocTest, GrelmontCoresStrapsAndReads)
{
    host(0x1422);
    m_pcie->reg(0x1410096).value(0xCAFE);
    m_pcie->reg(0x1410095).value(0x00560000);
    m_pcie->reg(0x1310080).value(3);
    m_pcie->reg(0x1300080).value(7); // no port on the first core
    for (std::uint32_t r = 0x30; r <= 0x37; ++r)
        m_misc->reg(r).value(8 * (r - 0x2F));
    m_misc->reg(0x33).value(0x21);
    CPC_PCIE_TXCLK_GRELMONT g;
    EXPECT_EQ(g.GetNoOfCounters(), 18);
    std::uint32_t low = 0, high = 0;
    g.ReadCounter(8, &low, &high);
    EXPECT_EQ(low, 0xCAFEu);
    EXPECT_EQ(high, 0x56u);
    EXPECT_EQ(ports(g, 7), (Names{"DN3FN0", "DN4FN1", "DN5FN0", "DN6FN0"}));
    EXPECT_EQ(ports(g, 0), Names{});
    EXPECT_EQ(ports(g, 12), (Names{"DN8FN0"}));
    char t[kPerfTextSize];
    g.GetCounterName(6, t);
    EXPECT_STREQ(t, "NB-PPD TXCLK");
    EXPECT_EQ(g.GetNumberOfEvents(0), 175);
    g.SetMode(true);
    EXPECT_EQ(g.GetNumberOfEvents(0), 5);
    EXPECT_TRUE(g.SelectEvent(0, 4));
    EXPECT_EQ(m_pcie->peek(0x1400081) & 0xFF, 136u);
    EXPECT_EQ(pairIndex(), 0x5A5Au); // straps and sequences put the index back
}

TEST_F(TxclkSocTest, SubclassesPortLists)
{
    host(0x1576);
    for (std::uint32_t r = 0x30; r <= 0x37; ++r)
        m_misc->reg(r).value(r - 0x30);
    m_pcie->reg(0x1510080).value(2);
    CPC_PCIE_TXCLK_LURVANE l;
    EXPECT_EQ(l.GetNoOfCounters(), 12);
    EXPECT_EQ(l.GetNumberOfEvents(0), 179);
    EXPECT_EQ(ports(l, 9), (Names{"DN0FN5", "DN0FN6", "DN0FN7"}));
    CPC_PCIE_TXCLK_MORREK m;
    EXPECT_EQ(m.GetNoOfCounters(), 6);
    EXPECT_EQ(m.GroupName, "PCIE_TXCLK_MORREK_PERF_COUNTERS");
    CPC_PCIE_TXCLK_HASKOR h;
    EXPECT_EQ(h.GetNoOfCounters(), 6);
    EXPECT_EQ(ports(h, 0).size(), 5u);
    char t[kPerfTextSize];
    EXPECT_FALSE(h.GetPortName(0, 5, t));
    m_misc->reg(0x30).value(0x13);
    CPC_PCIE_TXCLK_WISTMAR w;
    EXPECT_EQ(ports(w, 3), (Names{"DN2FN3"}));
    CPC_PCIE_TXCLK_GORRIN gorrin;
    gorrin.GetCounterName(0, t);
    EXPECT_STREQ(t, "NB-GPPSB TXCLK");
}

TEST_F(TxclkSocTest, MorvaneReachesItsCoresOverSmn)
{
    MachineBuilder b;
    PciFunction& h0 = b.pci(0, 0, 0, 0).ids(0x1022, 0x1450).classCode(0x060000).writable(0x40, 0xC0);
    PciFunction& h20 = b.pci(0, 0x20, 0, 0).ids(0x1022, 0x1450).classCode(0x060000).writable(0x40, 0xC0);
    auto m = install(b);
    HostBridgeSmn smn0(*m, h0), smn20(*m, h20, 1);
    RegisterSpace& die1 = m->smn(1);
    die1.reg(0x1128020C).value(0x777);
    die1.reg(0x11280254).value(0x12345678);
    die1.reg(0x4A3CC).value(8);
    for (std::uint32_t p = 0; p < 5; ++p)
        die1.reg(0x13B100E0 + 4 * p).value(0x10 + p);
    CPC_PCIE_TXCLK_MORVANE g(0x20, 0);
    EXPECT_EQ(g.GroupName, "PCIE_TXCLK_MORVANE_PERF_COUNTERS(20:0)");
    std::uint32_t low = 0, high = 0;
    g.ReadCounter(7, &low, &high);
    EXPECT_EQ(low, 0x777u);
    EXPECT_EQ(die1.peek(0x11280200), 3u);
    EXPECT_EQ(ports(g, 7), (std::vector<std::string>{"DN2FN0", "DN2FN1", "DN2FN2", "DN2FN3", "DN2FN4"}));
    EXPECT_EQ(die1.peek(0x4A3C8), 0xFFFE0084u);
    g.ReadCounter(9, &low, &high); // role 3: counter D and bits 31:24 of the second pair's select
    EXPECT_EQ(high, 0x12u);
    die1.reg(0x4A3CC).value(3);
    EXPECT_EQ(ports(g, 7), std::vector<std::string>{});
    char t[kPerfTextSize];
    g.GetCounterName(7, t);
    EXPECT_STREQ(t, "PCIE GPP Core1 TXCLK(BN:0x20)");
    CPC_PCIE_TXCLK_NESTRIAL n;
    n.GetCounterName(0, t);
    EXPECT_STREQ(t, "PCIE GPP Core0 TXCLK");
    EXPECT_EQ(n.GetNoOfCounters(), 6);
}

} // namespace
} // namespace hvx::test
