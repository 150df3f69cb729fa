// The counter list on the demo machine: the Yennick host's TXCLK cores, the port-status group and both
// graphics cards' endpoint groups, counting between ticks of virtual time.
#include "api/ApiFixture.h"
#include "api/ELNDG_DeviceList.h"
#include "controls/i2c/NBDetect.h"
#include "perfcounters/ChipsetFlags.h"
#include "perfcounters/PCList.h"
#include "perfcounters/PerformanceCounters.h"
#include "perfcounters/Stutter.h"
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
    EXPECT_EQ(names,
              (std::vector<std::string>{"PCIE_TXCLK_YENNICK_PERF_COUNTERS(0:0:0)", "NB_PORT_STATUS_COUNTERS",
                                        "PCIEEP_TARSA2X_PERF_COUNTERS(3:0)", "PCIEEP_TARSA2X_PERF_COUNTERS(4:0)"}));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()); // every name distinct

    CPerformanceCounters* yennick = group(list, "PCIE_TXCLK_YENNICK_PERF_COUNTERS(0:0:0)");
    ASSERT_NE(yennick, nullptr);
    EXPECT_EQ(deltaOverTicks(*yennick, 1, 1), 2000u);
    EXPECT_EQ(deltaOverTicks(*yennick, 18, 0), 5u); // the second core's NAKs received
    // The Tarsa23's block counts; the Tarsa21's counter block serves its PHY eye model on the demo.
    CPerformanceCounters* gpu = group(list, "PCIEEP_TARSA2X_PERF_COUNTERS(4:0)");
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(deltaOverTicks(*gpu, 2, 1), 2000u);
    EXPECT_EQ(deltaOverTicks(*gpu, 13, 9), 10000u); // an SCLK counter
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

TEST_F(PerfDemoTest, StutterWindowsAndEvents)
{
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    auto secondCard = [](std::uint32_t type) {
        return [type](std::uint16_t, std::uint16_t device) { return device == 0x73E3 ? type : 149u; };
    };
    EXPECT_FALSE(CPC_Stutter_HASKOR().IsSupported()); // the detection table names no SoC family
    hvx::platform::sim::RegisterSpace& regs = *m_machine->space("gpu2-registers");
    CPC_Stutter_LURVANE lurvane(secondCard(93));
    ASSERT_TRUE(lurvane.IsSupported());
    EXPECT_EQ(lurvane.GroupName, "STUTTER_LURVANE_PERF_COUNTERS");
    regs.reg(0x3528).value(0x11);
    regs.reg(0x352C).value(0x4C040981);
    regs.reg(0x3530).value(0xFE000000);
    regs.reg(0x3534).value(0x7F000000);
    m_machine->trace().enable();
    EXPECT_FLOAT_EQ(lurvane.GetPercentage(), 0.0f); // equal is not past the window
    EXPECT_EQ(m_machine->trace().count(hvx::platform::sim::TraceFilter().writes()), 0u);
    regs.poke(0x3530, 0xFE000001);
    const float expected = static_cast<float>(0x7F000000 / static_cast<double>(0xFE000001u)) * 100.0f;
    EXPECT_FLOAT_EQ(lurvane.GetPercentage(), expected);
    EXPECT_EQ(regs.peek(0x3528), 0x11u); // written 0 and then back
    EXPECT_EQ(m_machine->trace().count(hvx::platform::sim::TraceFilter().writes()), 4u);
    std::uint32_t pos = 0;
    ASSERT_TRUE(lurvane.GetSelectedEvent(0, &pos));
    EXPECT_EQ(pos, 4u);
    ASSERT_TRUE(lurvane.SelectEvent(0, 2));
    EXPECT_EQ(regs.peek(0x352C), 0x260404C1u);
    EXPECT_EQ(regs.peek(0x3528), 0x01CFF000u);
    EXPECT_FLOAT_EQ(lurvane.GetStoredPercentage(), 0.0f);
    EXPECT_FALSE(lurvane.SelectEvent(1, 0));
    std::uint32_t delta = 5;
    EXPECT_FALSE(lurvane.GetDelta(&delta, 0));
    EXPECT_EQ(delta, 0u);

    CPC_Stutter_MORREK morrek(secondCard(111));
    regs.poke(0x352C, 0x4C040981);
    ASSERT_TRUE(morrek.GetSelectedEvent(0, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(morrek.GetNumberOfEvents(0), 5);
    CPC_Stutter_HASKOR haskor(secondCard(79));
    regs.poke(0x352C, 0xD2040481);
    ASSERT_TRUE(haskor.GetSelectedEvent(0, &pos));
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(CPC_Stutter_JELTRA(secondCard(87)).GetNumberOfEvents(0), 5);
    EXPECT_EQ(CPC_Stutter_GRELMONT(secondCard(75)).GetNumberOfEvents(0), 8);

    // A discrete GPU's group: no window and no stored value; a second count of 0 shows 0.0.
    CELNDG_DeviceList devices;
    DeviceRecord* record = nullptr;
    ASSERT_TRUE(devices.GetDevice(1, &record));
    CELNDG_ResourceAccess access(*record);
    CPC_Stutter_QUORLIN quorlin(&access);
    regs.poke(0x3530, 50);
    regs.poke(0x3534, 200);
    EXPECT_FLOAT_EQ(quorlin.GetPercentage(), 25.0f);
    regs.poke(0x3534, 0);
    EXPECT_FLOAT_EQ(quorlin.GetPercentage(), 0.0f);
    ASSERT_TRUE(quorlin.SelectEvent(0, 4));
    EXPECT_EQ(regs.peek(0x352C), 0x02C01C01u);
    EXPECT_EQ(regs.peek(0x3528), 0x00CFF000u);
    char t[kPerfTextSize];
    ASSERT_TRUE(quorlin.GetEventName(0, 8, t));
    EXPECT_STREQ(t, "8. Ch7 Commit");
    EXPECT_EQ(PC_Stutter_Factory().Create(nullptr), nullptr);
    EXPECT_EQ(PC_Stutter_Factory().Create(&access), nullptr); // a Tarsa2x card has no stutter block
    VESTREL_DeInitialize();
}

} // namespace
} // namespace hvx::test
