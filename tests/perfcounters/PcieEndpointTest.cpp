// The fourteen-counter PCIe endpoint groups and the endpoint factory.
#include "perfcounters/PcieEndpoint.h"
#include "PerfTestFixture.h"
#include "SimDeviceAccess.h"
#include "access/ASICDetect.h"

#include <gtest/gtest.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class PcieEndpointTest : public PerfGroupTest {
protected:
    void SetUp() override
    {
        PerfGroupTest::SetUp();
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
        install(b);
    }
    RegisterSpace& gpuSmn() { return m_machine->smn(1); }
};

TEST_F(PcieEndpointTest, FactoryPicksTheClassOfTheGeneration)
{
    struct Case {
        std::uint16_t deviceId, revision;
        std::uint8_t selector;
        const char* expected;
    };
    const Case cases[] = {
        {0x73A0, 0x00, 0, "CPC_PCIEEP_TARSA2X"},
        {0x73A0, 0x00, 1, ""},
        {0x7400, 0x00, 0, "CPC_PCIEEP_KZ200"},
        {0x7440, 0x00, 0, "CPC_PCIEEP_TARSA3X"},
        {0x692C, 0x00, 0, ""},
        {0x692C, 0x00, 1, ""},
        {0x1234, 0x00, 0, "CPC_PCIEEP_TORVIK1"},
        {0x73F0, 0x00, 0, "CPC_PCIEEP_TARSA3X"},
    };
    for (const Case& c : cases) {
        SimDeviceAccess access(deviceRecord(3, 0, c.deviceId, c.revision), gpuSmn());
        EXPECT_EQ(PC_PCIEEP_factory::ClassFor(&access, c.selector), c.expected) << std::hex << c.deviceId;
    }
    EXPECT_EQ(PC_PCIEEP_factory::ClassFor(nullptr, 0), "");
    // Through the creation table: the Tarsa2x group, or none where no class is registered yet.
    SimDeviceAccess tarsa(deviceRecord(3, 0, 0x73A0, 0), gpuSmn());
    PC_PCIEEP_factory factory;
    auto g = factory.Create(&tarsa, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GroupName, "PCIEEP_TARSA2X_PERF_COUNTERS(3:0)");
    EXPECT_EQ(factory.Create(&tarsa, 1), nullptr);
    EXPECT_TRUE(IsTarsa31CounterDevice(0x73BF, 0xD4));
    EXPECT_FALSE(IsTarsa31CounterDevice(0x73BF, 0xD3));
    EXPECT_TRUE(IsTarsa32CounterDevice(0x73DF, 0xBF));
    EXPECT_TRUE(IsTarsa33CounterDevice(0x748F, 0));
}

TEST_F(PcieEndpointTest, Tarsa2xNamesSelectsAndFortyBitReads)
{
    SimDeviceAccess access(deviceRecord(0x1A, 0x01, 0x73A0, 0), gpuSmn());
    CPC_PCIEEP_TARSA2X g(&access);
    EXPECT_EQ(g.GroupName, "PCIEEP_TARSA2X_PERF_COUNTERS(1a:1)");
    char t[kPerfTextSize];
    g.GetCounterName(2, t);
    EXPECT_STREQ(t, "GFX TXCLK LC (1a:00.1)");
    g.GetCounterName(0, t);
    EXPECT_STREQ(t, "GFX NAK (1a:00.1)");
    ASSERT_TRUE(g.GetEventName(1, 0, t));
    EXPECT_STREQ(t, "NAK_G");
    EXPECT_EQ(g.GetNumberOfEvents(2), 55);
    EXPECT_EQ(g.GetNumberOfEvents(6), 172);
    EXPECT_EQ(g.GetNumberOfEvents(10), 137);

    // Counter 7 (TXCLK DL, odd): code 0x56 into bits 15:8, the rest kept.
    gpuSmn().reg(0x1118021C).value(0x00AB1234);
    EXPECT_FALSE(g.SelectEvent(7, 0x56)); // answers false after writing
    EXPECT_EQ(gpuSmn().peek(0x1118021C), 0x00AB5634u);
    std::uint32_t pos = 0;
    ASSERT_TRUE(g.GetSelectedEvent(7, &pos));
    EXPECT_EQ(pos, 0x56u);

    gpuSmn().reg(0x1118020C).value(0x89ABCDEF);
    gpuSmn().reg(0x11180204).value(0x12000000);
    std::uint32_t low = 0, high = 9;
    g.ReadCounter(3, &low, &high);
    EXPECT_EQ(low, 0x89ABCDEFu);
    EXPECT_EQ(high, 0x12u);
    g.ReadCounter(2, &low, &high);
    EXPECT_EQ(high, 0u);

    // The mode: six counters and the reduced table with texts of its own.
    g.SetMode(true);
    EXPECT_EQ(g.GetNoOfCounters(), 6);
    EXPECT_FALSE(g.SelectEvent(6, 0));
    EXPECT_EQ(g.GetNumberOfEvents(6), 0);
    ASSERT_TRUE(g.GetEventName(2, 0, t));
    EXPECT_STREQ(t, "0. disabled");
    EXPECT_EQ(g.EventIDToNameIndex(2, 5), 5); // the full table whatever the mode, over its first 8 rows
    EXPECT_EQ(g.EventIDToNameIndex(2, 24), -1);
    g.SetMode(false);
    EXPECT_EQ(g.GetNoOfCounters(), 14);
    EXPECT_EQ(g.EventIDToNameIndex(2, 250), -1);
    EXPECT_TRUE(logged("CPC_PCIEEP_TARSA2X::EventIDToNameIndex(), index = 2, event_id = 250\n"));
    EXPECT_TRUE(logged("CPC_PCIEEP_TARSA2X::EventIDToNameIndex(), translation successful, id = -1\n"));
    EXPECT_EQ(g.EventIDToNameIndex(0, 5), 0);
}

TEST_F(PcieEndpointTest, Pelm20DuplicateCodeAndNakBaseline)
{
    SimDeviceAccess access(deviceRecord(3, 0, 0x1234, 0), gpuSmn());
    CPC_PCIEEP_PELM20 g(&access);
    ASSERT_FALSE(g.SelectEvent(6, 106));
    EXPECT_EQ(gpuSmn().peek(0x1118021C) & 0xFF, 105u);
    std::uint32_t pos = 0;
    ASSERT_TRUE(g.GetSelectedEvent(6, &pos));
    EXPECT_EQ(pos, 105u);
    gpuSmn().reg(0x11180038).value(500);
    g.InitCounter(0);
    EXPECT_EQ(g.Stats(0).PreviousLow, 500u);
    gpuSmn().poke(0x11180038, 530);
    std::uint32_t low = 0, high = 0, delta = 0;
    g.ReadCounter(0, &low, &high);
    g.GetDelta(&delta, 0);
    EXPECT_EQ(delta, 30u);
    m_machine->trace().enable();
    g.StopCounter(0);
    g.StopCounter(14);
    EXPECT_EQ(m_machine->trace().count(TraceFilter().writes()), 0u);
    g.StopCounter(5);
    EXPECT_EQ(gpuSmn().peek(0x11180200), 0u);
}

} // namespace
} // namespace hvx::test
