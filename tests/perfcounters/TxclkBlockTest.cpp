// The TXCLK groups of the north-bridge chipsets: block roles, registers written per operation, port
// lists by configuration, the port-carrying event codes, NAK baselines and counting on virtual time.
#include "perfcounters/TxclkBlock.h"
#include "PerfTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/Platform.h"

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class TxclkBlockTest : public PerfGroupTest {
protected:
    RegisterSpace* m_pcie = nullptr;
    RegisterSpace* m_misc = nullptr;
    void host(std::uint16_t vendor, std::uint16_t device)
    {
        MachineBuilder b;
        m_pcie = &bridge(b, 0, vendor, device, &m_misc);
        install(b);
        seedIndex(0);
    }
    std::string portName(CPerformanceCounters& g, int i, int p)
    {
        char text[kPerfTextSize] = "unchanged";
        return g.GetPortName(i, p, text) ? std::string(text) : std::string("<false>");
    }
};

TEST_F(TxclkBlockTest, KT790PortsEventsAndNames)
{
    host(0x1002, 0x5956);
    m_misc->reg(0x67).value(0x0C);
    m_pcie->reg(0x40081).value(0xAB00CD);
    CPC_PCIE_TXCLK_KT790 g;
    EXPECT_EQ(g.GroupName, "PCIE_TXCLK_KT790_PERF_COUNTERS");
    EXPECT_EQ(g.GetNoOfCounters(), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(g.GetNumberOfPorts(i), i < 6 ? 0 : 1) << i;
    m_machine->trace().enable();
    EXPECT_FALSE(g.SelectPort(3, 0));
    EXPECT_EQ(m_machine->trace().count(TraceFilter().kind(AccessKind::Config)), 0u);
    // Counter 19: block 3 by the GPP configuration 0x0C.
    EXPECT_EQ(portName(g, 19, 0), "DEV4");
    EXPECT_EQ(portName(g, 19, 1), "DEV6");
    EXPECT_EQ(portName(g, 19, 2), "DEV9");
    EXPECT_EQ(portName(g, 19, 3), "<false>");
    EXPECT_EQ(portName(g, 2, 0), "<false>");
    EXPECT_EQ(portName(g, 24, 0), "<false>");
    // Short table position 5 on counter 7 (block 1, role 1): code 182 into bits 15:8 of 0x40081.
    g.SetMode(true);
    EXPECT_EQ(g.GetNumberOfEvents(7), 6);
    EXPECT_EQ(g.GetNumberOfEvents(10), 1);
    ASSERT_TRUE(g.SelectEvent(7, 5));
    EXPECT_EQ(m_pcie->peek(0x40081), 0xABB6CDu);
    std::uint32_t pos = 0;
    ASSERT_TRUE(g.GetSelectedEvent(7, &pos));
    EXPECT_EQ(pos, 5u);
    g.SetMode(false);
    ASSERT_TRUE(g.GetSelectedEvent(7, &pos));
    EXPECT_EQ(pos, 149u); // code 182 in the full table (rows 117 on are codes 150 on)
    EXPECT_FALSE(g.SelectEvent(7, 187));
    EXPECT_FALSE(g.SelectEvent(-1, 0));
    char text[kPerfTextSize];
    g.GetCounterName(13, text);
    EXPECT_STREQ(text, "NB-GFX2 TXCLK");
    ASSERT_TRUE(g.GetEventName(4, 0, text));
    EXPECT_STREQ(text, "0. PCIE Rx number of NACK received");
    EXPECT_EQ(pairIndex(), 0x5A5Au); // every sequence put the index back

    CPC_PCIE_TXCLK_KP790 kp;
    EXPECT_EQ(kp.GroupName, "GENERIC_PERF_COUNTER");
    EXPECT_EQ(kp.GetNoOfCounters(), 18);
    EXPECT_EQ(portName(kp, 12, 2), "DEV9");
}

TEST_F(TxclkBlockTest, KW780PortsAndPortCarryingCodes)
{
    host(0x1002, 0x9600);
    CPC_PCIE_TXCLK_KW780 g;
    ASSERT_TRUE(g.SelectPort(4, 3));
    EXPECT_EQ(m_pcie->peek(0x10012), 0x10008u);
    std::uint32_t port = 0;
    ASSERT_TRUE(g.GetSelectedPort(4, &port));
    EXPECT_EQ(port, 3u);
    m_pcie->poke(0x10012, 0);
    ASSERT_TRUE(g.GetSelectedPort(4, &port));
    EXPECT_EQ(port, 32u);
    EXPECT_FALSE(g.SelectPort(4, 40)); // no shift past the mask

    // "Number of replays by TX" (117) on port 2 is written as 115.
    const int replays = PerfFindEventCode(PerfEventTable("TXCLK_EVENTS_KT790"), 117);
    ASSERT_EQ(replays, 108);
    ASSERT_TRUE(g.SelectPort(0, 2));
    ASSERT_TRUE(g.SelectEvent(0, replays));
    EXPECT_EQ(m_pcie->peek(0x10081) & 0xFF, 115u);
    ASSERT_TRUE(g.GetSelectedPort(0, &port));
    EXPECT_EQ(port, 2u);
    EXPECT_TRUE(logged("CPC_PCIE_TXCLK_KW780::GetSelectedPort() - evSel = 115, perf_id = 117, port_id = 2\n"));
    std::uint32_t ev = 0;
    ASSERT_TRUE(g.GetSelectedEvent(0, &ev));
    EXPECT_EQ(ev, 108u);
    // Another port moves the code, not the port-select field.
    ASSERT_TRUE(g.SelectPort(0, 5));
    EXPECT_EQ(m_pcie->peek(0x10081) & 0xFF, 112u);
    EXPECT_EQ(m_pcie->peek(0x10093) & 0xF, 2u); // as the first SelectPort left it
    // An ordinary event takes the port through the field.
    ASSERT_TRUE(g.SelectEvent(1, 20));
    ASSERT_TRUE(g.SelectPort(1, 4));
    EXPECT_EQ(m_pcie->peek(0x10094) & 0xF, 4u);

    m_misc->reg(0x67).value(0x90);
    char text[kPerfTextSize];
    EXPECT_FALSE(g.GetPortName(0, 0, text));
    m_misc->reg(0x67).value(0x20);
    ASSERT_TRUE(g.GetPortName(0, 2, text));
    EXPECT_STREQ(text, "DEV6");
    EXPECT_EQ(pairIndex(), 0x5A5Au);
}

TEST_F(TxclkBlockTest, NakBaselineAndFortyBitReadings)
{
    host(0x1022, 0x1705);
    CPC_PCIE_TXCLK_FERRITH g;
    m_pcie->reg(0x2010081).value(0x12345678);
    m_pcie->reg(0x2010083).value(0x9ABCDEF0);
    std::uint32_t low = 0, high = 0;
    g.ReadCounter(7, &low, &high);
    EXPECT_EQ(low, 0x9ABCDEF0u);
    EXPECT_EQ(high, 0x12u);
    EXPECT_EQ(m_pcie->peek(0x2010080), 3u);
    EXPECT_EQ(g.Stats(7).CurrentHigh, 0x12u);

    m_pcie->reg(0x101000E).value(500);
    m_pcie->reg(0x1010012).value(0x10004);
    m_machine->trace().enable();
    g.InitCounter(4);
    EXPECT_EQ(g.Stats(4).PreviousLow, 500u);
    EXPECT_EQ(m_pcie->peek(0x1010012), 0x10004u); // bit 0 pulsed and restored
    m_pcie->poke(0x101000E, 530);
    g.ReadCounter(4, &low, &high);
    std::uint32_t delta = 0;
    g.GetDelta(&delta, 4);
    EXPECT_EQ(delta, 30u);
    EXPECT_EQ(high, 0u);

    CPC_PCIE_TXCLK_YORVANE y;
    EXPECT_EQ(y.GetNoOfCounters(), 6);
    EXPECT_EQ(y.GroupName, "PCIE_TXCLK_YORVANE_PERF_COUNTERS");
    EXPECT_EQ(y.GetNumberOfEvents(6), 0); // past the single block
}

TEST_F(TxclkBlockTest, KT890FindsItsBlocksOnItsOwnBridge)
{
    MachineBuilder b;
    bridge(b, 0, 0x1002, 0x5A10);
    RegisterSpace& own = bridge(b, 0x40, 0x1002, 0x5A10);
    b.pci(0, 0x40, 0, 1).ids(0x1002, 0x5A11).set32(0xE0, 0xA0000000);
    install(b);
    seedIndex(0x40);
    CPC_PCIE_TXCLK_KT890 g(0, 0x40, 0);
    EXPECT_EQ(g.GetBlockKinds(), (std::vector<std::uint8_t>{1, 2, 4}));
    EXPECT_EQ(g.GetNoOfCounters(), 18);
    EXPECT_EQ(g.GroupName, "PCIE_TXCLK_KT890_PERF_COUNTERS(40:0)");
    char text[kPerfTextSize];
    g.GetCounterName(12, text);
    EXPECT_STREQ(text, "NB-GPP3a TXCLK (BN:64)");
    EXPECT_EQ(g.GetNumberOfPorts(0), 0);
    EXPECT_EQ(g.GetNumberOfPorts(6), 1);
    ASSERT_TRUE(g.SelectPort(14, 3)); // block kind 4, role 2: bits 27:24 of 0x70093
    EXPECT_EQ(own.peek(0x70093), 0x3000000u);
    g.SetMode(true);
    EXPECT_EQ(g.GetNumberOfEvents(0), 5);
    ASSERT_TRUE(g.GetEventName(0, 2, text));
    EXPECT_STREQ(text, "167. Number of times the link controller went to Recovery state");
    EXPECT_EQ(pairIndex(0x40), 0x5A5Au);
}

TEST_F(TxclkBlockTest, CountsMoveOnVirtualTime)
{
    MachineBuilder b;
    RegisterSpace& pcie = bridge(b, 0, 0x1002, 0x5956);
    install(b);
    auto block =
        PerfCounterBlock::attach(pcie, m_machine->virtualClock(), 0x40000, PerfCounterBlockLayout::sixCounter());
    block->nakRates(10, 1);
    CPC_PCIE_TXCLK_KT790 g;
    ASSERT_TRUE(g.SelectEvent(6, 1)); // "# of clocks": 2000 a second in the model
    advanceSeconds(50);
    g.InitCounter(6);
    g.InitCounter(10);
    EXPECT_EQ(g.Stats(10).PreviousLow, 500u);
    std::uint32_t low = 0, high = 0, delta = 0;
    advanceSeconds(1);
    g.ReadCounter(6, &low, &high);
    g.ReadCounter(10, &low, &high);
    advanceSeconds(1);
    g.ReadCounter(6, &low, &high);
    EXPECT_EQ(low, 4000u);
    g.GetDelta(&delta, 6);
    EXPECT_EQ(delta, 2000u);
    g.GetDelta(&delta, 10);
    EXPECT_EQ(delta, 10u);
    g.StopCounter(6);
    advanceSeconds(1);
    g.ReadCounter(6, &low, &high);
    EXPECT_EQ(low, 4000u);
}

// The groups' index sequences hold the pair's lock: another user of the pair (an SMN read on another
// thread) never gets between an index write and the data access that uses it.
TEST_F(TxclkBlockTest, SequencesHoldThePairAgainstAnotherUser)
{
    host(0x1002, 0x5956);
    m_machine->trace().enable();
    hvx::platform::Threads& threads = hvx::platform::Platform::current().threads();
    hvx::platform::Thread groupThread = threads.start([] {
        CPC_PCIE_TXCLK_KT790 g;
        std::uint32_t low = 0, high = 0;
        for (int i = 0; i < 1000; ++i) {
            g.ReadCounter(i % 24, &low, &high);
            g.SelectEvent(6 + i % 18, 1);
        }
    });
    hvx::platform::Thread smnThread = threads.start([] {
        for (int i = 0; i < 2000; ++i)
            SMN_read(0, 0, 0x100);
    });
    groupThread.join();
    smnThread.join();
    const auto accesses =
        m_machine->trace().filter(TraceFilter().kind(AccessKind::Config).range(cfg(0, 0, 0, 0xDC), cfg(0, 0, 0, 0xE7)));
    std::size_t lastIndexWrite = accesses.size();
    int interleaved = 0;
    for (std::size_t i = 0; i < accesses.size(); ++i) {
        const auto& a = accesses[i];
        if (a.address == cfg(0, 0, 0, 0xE0) && a.write)
            lastIndexWrite = i;
        if (a.address < cfg(0, 0, 0, 0xE4) || lastIndexWrite == accesses.size())
            continue;
        for (std::size_t j = lastIndexWrite; j < i; ++j)
            if (accesses[j].thread != a.thread) {
                ++interleaved;
                break;
            }
    }
    EXPECT_GT(accesses.size(), 1000u);
    EXPECT_EQ(interleaved, 0);
    EXPECT_EQ(pairIndex(), 0x5A5Au);
}

} // namespace
} // namespace hvx::test
