// The fourteen-counter TXCLK cores: core selectors and SMN addresses per NBIO, port names from the
// port-mapping registers, names, short tables and counting on the counter-block model.
#include "perfcounters/TxclkCore.h"
#include "PerfTestFixture.h"
#include "access/PciePortAccess.h"
#include "platform/sim/models/ChipsetModels.h"

#include <gtest/gtest.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class TxclkCoreTest : public PerfGroupTest {
protected:
    // Hosts on bus 0 (and the given buses) whose SMN pairs reach die 0; signature family 0x17 with
    // the extended model (3: four NBIOs, 7: one).
    void machine(std::uint16_t hostId, unsigned extendedModel, std::vector<unsigned> buses = {})
    {
        MachineBuilder b;
        std::vector<PciFunction*> fs{&b.pci(0, 0, 0, 0).ids(0x1022, hostId).classCode(0x060000).writable(0x40, 0xC0)};
        for (unsigned bus : buses)
            fs.push_back(&b.pci(0, bus, 0, 0).ids(0x1022, hostId).classCode(0x060000).writable(0x40, 0xC0));
        auto m = install(b);
        for (auto* f : fs)
            m_pairs.push_back(std::make_unique<HostBridgeSmn>(*m, *f));
        smn().reg(0x5A86C).value((0x8u << 20) | (extendedModel << 16) | 0xF00);
    }
    RegisterSpace& smn() { return m_machine->smn(0); }
    std::string text(CPerformanceCounters& g, int i, int p = -1)
    {
        char t[kPerfTextSize] = "untouched";
        if (p < 0) {
            g.GetCounterName(i, t);
            return t;
        }
        return g.GetPortName(i, p, t) ? std::string(t) : std::string("<false>");
    }
    std::vector<std::unique_ptr<HostBridgeSmn>> m_pairs;
};

TEST_F(TxclkCoreTest, YennickOnTheFirstNbioHasThreeCores)
{
    machine(0x1480, 7);
    smn().reg(0x13B100F8).value(0x0A); // core 2, port 0: device 1, function 2
    smn().reg(0x13B100FC).value(0x19);
    CPC_PCIE_TXCLK_YENNICK g(0, 0);
    EXPECT_EQ(g.GetNbioIndex(), 0);
    EXPECT_EQ(g.GetNoOfCounters(), 42);
    EXPECT_EQ(g.GroupName, "PCIE_TXCLK_YENNICK_PERF_COUNTERS(0:0:0)");
    EXPECT_EQ(text(g, 30), "PCIE2 TXCLK LC(BN:0x0)");
    EXPECT_EQ(text(g, 30, 0), "DN1FN2");
    EXPECT_EQ(text(g, 30, 1), "DN3FN1");
    EXPECT_EQ(text(g, 30, 2), "<false>");
    EXPECT_EQ(text(g, 18), "PCIE1 NAK(BN:0x0)");
    EXPECT_EQ(text(g, 41), "PCIE2 SCLK(BN:0x0)");
    EXPECT_EQ(text(g, 42), "untouched");
    ASSERT_TRUE(g.SelectEvent(30, 3)); // core 2 (selector 9), role 2: bits 7:0 of 0x11980210
    EXPECT_EQ(smn().peek(0x11980210) & 0xFF, 3u);
    g.SetMode(true);
    EXPECT_EQ(g.GetNumberOfEvents(6), 1);
    char t[kPerfTextSize];
    ASSERT_TRUE(g.GetEventName(10, 0, t));
    EXPECT_STREQ(t, "0. hardwired - Reset counter");
    EXPECT_EQ(g.GetNumberOfEvents(0), 8);
}

TEST_F(TxclkCoreTest, YennickOnNbioOneAddressesItsOwnComplex)
{
    machine(0x1480, 3, {0x40});
    for (std::uint32_t k = 0; k < 4; ++k)
        smn().reg(0x13B10044 + (k << 20)).value(k * 0x40);
    smn().reg(0x1168020C).value(0x01234567);
    smn().reg(0x11680204).value(0x7F000000);
    smn().reg(0x13C100D8).value(0x20);
    CPC_PCIE_TXCLK_YENNICK g(0x40, 0);
    EXPECT_EQ(g.GetNbioIndex(), 1);
    EXPECT_EQ(g.GetNoOfCounters(), 28);
    EXPECT_EQ(g.GroupName, "PCIE_TXCLK_YENNICK_PERF_COUNTERS(40:0:1)");
    std::uint32_t low = 0, high = 0;
    g.ReadCounter(15, &low, &high);
    EXPECT_EQ(low, 0x01234567u);
    EXPECT_EQ(high, 0x7Fu);
    EXPECT_EQ(smn().peek(0x11680200), 3u);
    EXPECT_EQ(text(g, 15, 0), "DN4FN0");
    EXPECT_EQ(text(g, 15, 7), "DN0FN0");
    EXPECT_EQ(text(g, 15, 8), "<false>");
}

TEST_F(TxclkCoreTest, PallixPortsAndInitialisation)
{
    machine(0x1630, 7);
    smn().reg(0x11280250).value(0xABCDEF0F);
    smn().reg(0x11180228).value(0x00001234);
    CPC_PCIE_TXCLK_PALLIX g(0, 0);
    EXPECT_EQ(g.GroupName, "PCIE_TXCLK_PALLIX_PERF_COUNTERS");
    EXPECT_EQ(text(g, 20), "PCIE1 TXCLK DL");
    ASSERT_TRUE(g.SelectPort(20, 3));
    EXPECT_EQ(smn().peek(0x11280250), 0xABCDEF03u);
    std::uint32_t port = 0;
    ASSERT_TRUE(g.GetSelectedPort(20, &port));
    EXPECT_EQ(port, 3u);
    EXPECT_FALSE(g.SelectPort(20, 16)); // the field is four bits wide
    EXPECT_EQ(text(g, 0, 3), "<false>");
    EXPECT_NE(text(g, 14, 6), "<false>");
    EXPECT_EQ(text(g, 14, 7), "<false>");
    m_machine->trace().enable();
    g.InitCounter(9);
    const auto writes = m_machine->trace().filter(TraceFilter().kind(AccessKind::Smn).writes());
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].address, 0x11180228u);
    EXPECT_EQ(writes[0].value, 0u);
    EXPECT_EQ(writes[1].value, 0x1234u);
    EXPECT_EQ(writes[2].address, 0x11180200u);
    EXPECT_EQ(writes[2].value, 1u);
    EXPECT_EQ(g.GetNumberOfEvents(0), 50);
    EXPECT_FALSE(g.SelectEvent(0, 50));
    EXPECT_FALSE(g.SelectEvent(28, 0));
}

TEST_F(TxclkCoreTest, VendralNamesItsBuses)
{
    machine(0x1480, 7);
    CVendralPortAccess entry(0x40, 0x41, 0);
    CPC_PCIE_TXCLK_VENDRAL g(&entry);
    EXPECT_EQ(g.GroupName, "VENDRAL_PERF_COUNTERS(Bn :40:)");
    EXPECT_EQ(text(g, 0), "Vendral0 TXCLK LC(BN:0x41)");
    EXPECT_EQ(text(g, 19), "Vendral1 TXCLK NAK(BN:0x41)");
    EXPECT_EQ(g.GetNoOfCounters(), 28);
}

TEST_F(TxclkCoreTest, CountersMoveBetweenTicks)
{
    machine(0x1480, 7);
    auto block = PerfCounterBlock::attach(smn(), m_machine->virtualClock(), 0x11180000,
                                          PerfCounterBlockLayout::fourteenCounter());
    block->nakRates(4, 2);
    CPC_PCIE_TXCLK_YENNICK g(0, 0);
    ASSERT_TRUE(g.SelectEvent(1, 1));  // LC "# of clocks"
    ASSERT_TRUE(g.SelectEvent(13, 9)); // an SCLK event
    for (int i : {1, 4, 13})
        g.InitCounter(i);
    std::uint32_t low = 0, high = 0, d1 = 0, d4 = 0, d13 = 0;
    for (int tick = 0; tick < 3; ++tick) {
        advanceSeconds(1);
        for (int i : {1, 4, 13})
            g.ReadCounter(i, &low, &high);
    }
    g.GetDelta(&d1, 1);
    g.GetDelta(&d4, 4);
    g.GetDelta(&d13, 13);
    EXPECT_EQ(d1, 2000u);
    EXPECT_EQ(d4, 4u);
    EXPECT_EQ(d13, 10000u);
    EXPECT_EQ(block->nakPulses(), 2u);
}

} // namespace
} // namespace hvx::test
