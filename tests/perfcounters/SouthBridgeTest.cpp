// The south-bridge PCIe counters: the AB ports and window as the I/O machine sees them, the AX and RC
// cores with the RC presence test, the Debug lines, NACK baselines and the refused AB window.
#include "perfcounters/SouthBridge.h"
#include "PerfTestFixture.h"
#include "access/SouthBridgeAB.h"
#include "perfcounters/ChipsetFlags.h"
#include "perfcounters/PCList.h"
#include "platform/sim/models/ChipsetModels.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class SouthBridgeTest : public PerfGroupTest {
protected:
    RegisterSpace* m_ab = nullptr;   // AB registers by number
    RegisterSpace* m_core = nullptr; // the AX (or JH400-family) core behind AB 0x30/0x34
    RegisterSpace* m_misc = nullptr;
    std::unique_ptr<SouthBridgePm> m_pm;
    // abBase 0: the JH400 family's fixed ports 0xCD8/0xCDC; else the JH800 window at that port.
    void machine(std::uint32_t abBar, bool rcPresent = true)
    {
        MachineBuilder b;
        bridge(b, 0, 0x1002, 0x9601, &m_misc);
        SpaceOptions o;
        o.addressing = Addressing::Indexed;
        o.name = "ab";
        m_ab = &b.space(o);
        o.name = "ax-core";
        m_core = &b.space(o);
        o.name = "pm";
        o.addressing = Addressing::Bytes;
        o.registerBytes = 4;
        RegisterSpace& pm = b.space(o);
        const std::uint16_t port = abBar == 0 || abBar == 0xFFFFFFFF ? 0xCD8 : static_cast<std::uint16_t>(abBar);
        b.window(b.ioPorts(), *m_ab, WindowSpec{port, std::uint64_t(port) + 4, 0xFFFFFFFF, 0, 0});
        b.window(*m_ab, *m_core, WindowSpec{0x30, 0x34, 0xFFFFFFFF, 0, 0});
        m_ab->reg(0xC00000C0).value(rcPresent ? 0x30 : 0x0F);
        auto m = install(b);
        m_pm = std::make_unique<SouthBridgePm>(m->ioPorts(), pm);
        pm.reg(0xE0).value(abBar);
    }
};

TEST_F(SouthBridgeTest, Jh400FamilyTablesAndCore)
{
    machine(0);
    m_core->reg(0x81).value(0x0000AA00);
    CPC_PCIE_JH600 jh600;
    ASSERT_TRUE(jh600.SelectEvent(1, 0));
    EXPECT_EQ(m_core->peek(0x81), 0x00000100u);
    std::uint32_t pos = 9;
    ASSERT_TRUE(jh600.GetSelectedEvent(1, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(jh600.GetNumberOfEvents(0), 189);
    CPC_PCIE_JH700 jh700;
    char t[kPerfTextSize];
    ASSERT_TRUE(jh700.GetEventName(0, 0, t));
    EXPECT_STREQ(t, "0. N/A");
    m_core->poke(0x81, 0);
    ASSERT_TRUE(jh700.GetSelectedEvent(0, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(jh700.GetNumberOfEvents(0), 183);
    CPC_PCIE_JH400 jh400;
    std::strcpy(t, "x");
    jh400.GetCounterName(2, t);
    EXPECT_STREQ(t, "");
    std::uint32_t low = 5, high = 6;
    jh400.ReadCounter(2, &low, &high);
    EXPECT_EQ(low, 5u);
    EXPECT_EQ(CPC_PCIE_JH450().GetNumberOfEvents(0), 156);
    // Stop clears bit 6 of the host's misc register 0 and puts the misc index back.
    m_misc->reg(0).value(0xFF);
    PCI_writedword(0, 0, 0, 0x60, 0x2D);
    m_core->reg(0x80).value(1);
    jh400.StopCounter(1);
    EXPECT_EQ(m_misc->peek(0), 0xBFu);
    EXPECT_EQ(m_core->peek(0x80), 0u);
    std::uint32_t index = 0;
    PCI_readdword(0, 0, 0, 0x60, &index);
    EXPECT_EQ(index & 0xFF, 0x2Du);
}

TEST_F(SouthBridgeTest, Jh800CoresPortsAndLog)
{
    machine(0xB00);
    CPC_PCIE_JH800 g;
    EXPECT_EQ(g.ABregBar, 0xB00u);
    EXPECT_TRUE(logged("CPC_PCIE_JH800() - ABregBar = 0x00000b00\n"));
    m_ab->reg(0x20000093).value(0x5);
    ASSERT_TRUE(g.SelectPort(8, 2));
    EXPECT_EQ(m_ab->peek(0x20000093), 0x02000005u);
    m_ab->reg(0x20000012).value(0xABCD00F0);
    ASSERT_TRUE(g.SelectPort(11, 2));
    EXPECT_EQ(m_ab->peek(0x20000012), 0xABCD0004u);
    std::uint32_t port = 0;
    ASSERT_TRUE(g.GetSelectedPort(11, &port));
    EXPECT_EQ(port, 2u);
    EXPECT_FALSE(g.SelectPort(8, 4)); // PortA to PortD
    EXPECT_TRUE(logged("CPC_PCIE_JH800() - RCINDregw32 index = 0x00000012, data = 0xabcd0004\n"));
    m_core->reg(0x0E).value(500);
    g.InitCounter(4);
    m_core->poke(0x0E, 530);
    std::uint32_t low = 0, high = 0, delta = 0;
    g.ReadCounter(4, &low, &high);
    g.GetDelta(&delta, 4);
    EXPECT_EQ(delta, 30u);
    EXPECT_TRUE(logged("CPC_PCIE_JH800() - AXINDCregr32 index = 0x0000000e, data = 0x00000212\n"));
    char t[kPerfTextSize];
    g.GetCounterName(7, t);
    EXPECT_STREQ(t, "JH800 RC TXCLK");
    EXPECT_EQ(g.GetNumberOfEvents(2), 218);
    ASSERT_TRUE(g.GetEventName(5, 0, t));
    EXPECT_STREQ(t, "0. PCIE Rx number of NACK generated");
    CPC_PCIE_JH900 j9;
    ASSERT_TRUE(j9.GetEventName(0, 1, t));
    EXPECT_STREQ(t, "1. N/A - hardwired");
}

TEST_F(SouthBridgeTest, AbsentRcCoreReadsZero)
{
    machine(0xB00, false);
    m_ab->reg(0x20000082).value(0x99);
    CPC_PCIE_JH800 g;
    std::uint32_t low = 7, high = 0, port = 0;
    g.ReadCounter(6, &low, &high);
    EXPECT_EQ(low, 0u);
    ASSERT_TRUE(g.GetSelectedPort(10, &port));
    EXPECT_EQ(port, 32u);
    EXPECT_TRUE(logged("CPC_PCIE_JH800() - RCINDregr32 index = 0x00000082\n"));
    EXPECT_FALSE(logged("CPC_PCIE_JH800() - RCINDregr32 index = 0x00000082, data"));
}

TEST_F(SouthBridgeTest, InvalidWindowLeavesTheRestOfTheList)
{
    machine(0xFFFFFFFF);
    EXPECT_THROW(CPC_PCIE_JH800 g, std::runtime_error);
    EXPECT_TRUE(logged("CPC_PCIE_JH800() - ABregBar = 0xffffffff\n"));
    ChipsetFlags flags{};
    flags[0] = flags[17] = true;
    CPC_List list;
    list.SetChipsetFlags(&flags);
    list.Build();
    CPerformanceCounters* last = nullptr;
    ASSERT_TRUE(list.GetCounters(list.GetCount() - 1, &last));
    EXPECT_EQ(last->GroupName, "NB_PORT_STATUS_COUNTERS");
    EXPECT_TRUE(logged("CPC_PCIE_JH800() - invalid ABRegBar detected\n"));
}

} // namespace
} // namespace hvx::test
