// The counter list on the demo machine: the Yennick host's TXCLK cores, the port-status group and both
// graphics cards' endpoint groups, counting between ticks of virtual time.
#include "api/ApiFixture.h"
#include "api/ELNDG_DeviceList.h"
#include "controls/i2c/NBDetect.h"
#include "perfcounters/ChipsetFlags.h"
#include "perfcounters/PCList.h"
#include "perfcounters/PerformanceCounters.h"
#include "perfcounters/VideoDecoder.h"
#include "platform/sim/MachineBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hvx::test {
namespace {

class PerfDemoTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        CNBDetect::Instance().Detect();
    }
    CPerformanceCounters* group(CPC_List& list, const std::string& name)
    {
        for (int i = 0; i < list.GetCount(); ++i) {
            CPerformanceCounters* g = nullptr;
            list.GetCounters(i, &g);
            if (g->GroupName == name)
                return g;
        }
        return nullptr;
    }
    // Starts counter i on event position e, then the deltas of two ticks a second apart.
    std::uint32_t deltaOverTicks(CPerformanceCounters& g, int i, int e)
    {
        g.SelectEvent(i, e);
        g.SetCounterEnabled(i, true);
        g.InitCounter(i);
        std::uint32_t low = 0, high = 0, delta = 0;
        for (int tick = 0; tick < 2; ++tick) {
            m_machine->virtualClock().advance(1000000000ull);
            g.ReadCounter(i, &low, &high);
        }
        g.GetDelta(&delta, i);
        return delta;
    }
};

TEST_F(PerfDemoTest, BuildListsTheDemoGroupsAndTheyCount)
{
    CELNDG_DeviceList devices;
    ASSERT_EQ(devices.GetCount(), 2u);
    std::vector<std::unique_ptr<CELNDG_ResourceAccess>> accesses;
    std::vector<CELNDG_ResourceAccess*> pointers;
    for (std::uint32_t k = 0; k < devices.GetCount(); ++k) {
        DeviceRecord* r = nullptr;
        ASSERT_TRUE(devices.GetDevice(k, &r));
        accesses.push_back(std::make_unique<CELNDG_ResourceAccess>(*r));
        pointers.push_back(accesses.back().get());
    }
    ChipsetFlags flags{};
    FillChipsetFlags(flags);
    EXPECT_TRUE(flags[0]);
    EXPECT_TRUE(flags[42]);
    CPC_List list;
    list.SetMode(false);
    list.SetChipsetFlags(&flags);
    list.SetDevices(pointers);
    list.Build();
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i) {
        CPerformanceCounters* g = nullptr;
        list.GetCounters(i, &g);
        names.push_back(g->GroupName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PCIE_TXCLK_YENNICK_PERF_COUNTERS(0:0:0)", "NB_PORT_STATUS_COUNTERS",
                                               "PCIEEP_TARSA2X_PERF_COUNTERS(3:0)",
                                               "PCIEEP_TARSA2X_PERF_COUNTERS(4:0)"}));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()); // every name distinct

    CPerformanceCounters* yennick = group(list, "PCIE_TXCLK_YENNICK_PERF_COUNTERS(0:0:0)");
    ASSERT_NE(yennick, nullptr);
    EXPECT_EQ(deltaOverTicks(*yennick, 1, 1), 2000u);
    EXPECT_EQ(deltaOverTicks(*yennick, 18, 0), 5u); // the second core's NAKs received
    CPerformanceCounters* gpu = group(list, "PCIEEP_TARSA2X_PERF_COUNTERS(3:0)");
    ASSERT_NE(gpu, nullptr);
    EXPECT_GT(deltaOverTicks(*gpu, 2, 1), 0u);
    EXPECT_EQ(deltaOverTicks(*gpu, 0, 0), 2u);
}

// The video-decoder groups find their device through a family lookup; the detection table names no
// SoC family, so on the demo they are dropped unless the lookup answers one.
TEST_F(PerfDemoTest, VideoDecoderGroupsScanForTheirDevice)
{
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    CPC_JOQ_FERRITH none(0, 0);
    EXPECT_FALSE(none.Found());
    EXPECT_FALSE(none.IsSupported());
    auto secondCard = [](std::uint16_t, std::uint16_t device) { return device == 0x73E3 ? 53u : 149u; };
    CPC_JOQ_FERRITH g(0, 0, secondCard);
    ASSERT_TRUE(g.Found());
    hvx::platform::sim::RegisterSpace& regs = *m_machine->space("gpu2-registers");
    regs.reg(0x011C).value(1u << 14);
    EXPECT_TRUE(g.IsSupported());
    regs.reg(0xF5A8).value(0x1);
    ASSERT_TRUE(g.SelectEvent(0, 9)); // code 16 into bits 12:8, still running
    EXPECT_EQ(regs.peek(0xF5A8), 0x1001u);
    std::uint32_t pos = 0;
    ASSERT_TRUE(g.GetSelectedEvent(0, &pos));
    EXPECT_EQ(pos, 9u);
    regs.poke(0xF5A8, 12u << 8);
    pos = 77;
    EXPECT_FALSE(g.GetSelectedEvent(0, &pos));
    EXPECT_EQ(pos, 77u);
    regs.reg(0xF670).value(0x12345678);
    std::uint32_t low = 0, high = 9;
    g.ReadCounter(7, &low, &high);
    EXPECT_EQ(low, 0x278u);
    EXPECT_EQ(high, 0u);
    regs.reg(0xF5AC).value(5);
    regs.reg(0xF5B0).value(0xABCD1234);
    g.ReadCounter(0, &low, &high);
    EXPECT_EQ(high, 0x1234u);
    char t[kPerfTextSize];
    ASSERT_TRUE(g.GetEventName(7, 0, t));
    EXPECT_STREQ(t, "0. Maiximum Latency");
    EXPECT_FALSE(g.GetEventName(9, 0, t));
    m_machine->trace().enable();
    g.InitCounter(3);
    g.StopCounter(3);
    EXPECT_EQ(m_machine->trace().count(hvx::platform::sim::TraceFilter().writes()), 0u);
    CPC_JOQ_ORVANTA o(0, 0, secondCard);
    EXPECT_EQ(o.GroupName, "JOQ_Orvanta_PERF_COUNTERS");
    EXPECT_FALSE(o.IsSupported()); // bit 8 of the host's 0xBC clear
    VESTREL_DeInitialize();
}

} // namespace
} // namespace hvx::test
