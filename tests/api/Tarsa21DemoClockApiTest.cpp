// The flat clock and DPM entry points on the demo machine's Tarsa21: every PLL and divider slice of the
// demo clock blocks through the public ids, the clock tree, the measured clocks, and the firmware's DPM
// state as the demo firmware holds it.
#include "ApiFixture.h"

#include "platform/sim/models/ClockBlockModel.h"

#include <string>
#include <vector>

namespace hvx::test {
namespace {

using hvx::platform::sim::ClockBlockModel;

class Tarsa21DemoClockApi : public ApiTest {
protected:
    void startDemo()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_handles = enumerateAll();
        ASSERT_FALSE(m_handles.empty());
        // The Tarsa21 is the first graphics device (the demo's Tarsa23 follows it); find its handle among the
        // others.
        for (DeviceData* handle : m_handles) {
            std::uint32_t mq2 = 0;
            ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handle, &mq2), 0);
            if (dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(mq2))) {
                m_gpu = handle;
                m_mq2 = mq2;
                break;
            }
        }
        ASSERT_NE(m_gpu, nullptr);
    }
    std::shared_ptr<ClockBlockModel> block(const std::string& name)
    {
        return ClockBlockModel::find(*m_machine->space("gpu-registers"), name);
    }
    std::vector<DeviceData*> m_handles;
    DeviceData* m_gpu = nullptr;
    std::uint32_t m_mq2 = 0;
};

struct Slice {
    std::uint32_t id;       // public clock id of the divider's clock
    std::uint32_t instance; // and its instance
    const char* name;
};

struct DemoPll {
    std::uint32_t id; // public PLL id
    const char* block;
    std::vector<Slice> slices;
};

// The demo's eleven clock blocks by public PLL id, with the clocks their slices drive in slice order.
const std::vector<DemoPll>& demoPlls()
{
    static const std::vector<DemoPll> plls = {
        {99, "CLKB_0", {{0, 0, "GFXCLK"}}},
        {100, "CLKA_0", {{17, 0, "SMNCLK"}, {19, 0, "SOCCLK"}, {16, 0, "MP0CLK"}, {23, 0, "DCEFLK"}}},
        {101, "CLKA_1", {{9, 0, "DISPCLK"}, {27, 0, "DPPCLK"}, {10, 0, "DPREFCLK"}, {30, 0, "DTBCLK"}}},
        {102, "CLKA_2", {{4, 0, "DCLK0"}, {5, 0, "VCLK0"}, {4, 1, "DCLK1"}, {5, 1, "VCLK1"}}},
        {109, "CLKC2_0", {{26, 0, "UCLK_a"}, {26, 1, "UCLK_DIV_a"}}},
        {110, "CLKC2_1", {{26, 2, "UCLK_b"}, {26, 3, "UCLK_DIV_b"}}},
        {111, "CLKC2_2", {{22, 0, "FCLK"}}},
        {112, "CLKC2_3", {{21, 0, "PEMBCLK"}}},
        {113, "CLKC2_4", {{26, 4, "UCLK_c"}, {26, 5, "UCLK_DIV_c"}}},
        {114, "CLKC2_5", {{26, 6, "UCLK_d"}, {26, 7, "UCLK_DIV_d"}}},
        {115, "CLKC3_0", {{28, 0, "USBDFSCLK"}, {18, 0, "SMCCLK"}, {2, 0, "LCLK"}}},
    };
    return plls;
}

std::string text(const char* buffer)
{
    return buffer;
}

TEST_F(Tarsa21DemoClockApi, EverySliceAndPllReadsTheClockBlockThroughTheTree)
{
    startDemo();
    // The clock page reads the counters first, which starts each PLL's frequency counter.
    std::uint32_t counters = 0;
    ASSERT_EQ(MQ2_CLOCK_GetNoClockCounters(m_mq2, &counters), 0);
    for (std::uint16_t i = 0; i < counters; ++i) {
        std::uint32_t value = 0;
        ASSERT_EQ(MQ2_CLOCK_GetClockCounterCount(m_mq2, i, &value), 0) << i;
    }
    std::size_t slices = 0;
    for (const DemoPll& pll : demoPlls()) {
        SCOPED_TRACE(pll.block);
        auto model = block(pll.block);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->spec().slices.size(), pll.slices.size());
        char name[64] = {};
        ASSERT_EQ(MQ2_CLOCK_GetClockName(m_mq2, pll.id, name, sizeof name), 0);
        EXPECT_EQ(text(name), pll.block);
        std::uint32_t f = 0;
        ASSERT_EQ(MQ2_CLOCK_GetPLLClock(m_mq2, pll.id, &f, 0), 0);
        EXPECT_EQ(f, model->vco());
        EXPECT_GT(f, 0u);
        f = 0;
        ASSERT_EQ(VESTREL_CLOCK_GetPLLClock(m_gpu, pll.id, &f, 0), 0);
        EXPECT_EQ(f, model->vco());
        std::uint32_t count = 0;
        ASSERT_EQ(MQ2_CLOCK_GetClockChildCount(m_mq2, pll.id, &count), 0);
        ASSERT_EQ(count, pll.slices.size());
        for (std::uint32_t j = 0; j < count; ++j) {
            const Slice& s = pll.slices[j];
            SCOPED_TRACE(s.name);
            MQJ_CLOCK_ID child = 999;
            std::uint32_t instance = 999;
            ASSERT_EQ(MQ2_CLOCK_GetClockChild(m_mq2, pll.id, j, &child, &instance), 0);
            EXPECT_EQ(child, s.id);
            EXPECT_EQ(instance, s.instance);
            ASSERT_EQ(MQ2_CLOCK_GetClockInstanceName(m_mq2, s.id, s.instance, name, sizeof name), 0);
            EXPECT_EQ(text(name), s.name);
            f = 0;
            ASSERT_EQ(MQ2_CLOCK_GetClockInstance(m_mq2, s.id, s.instance, &f, 0), 0);
            EXPECT_EQ(f, model->sliceOutput(j));
            EXPECT_GT(f, 0u);
            // Every demo slice runs without bypass: status item 1 reads "running" (1).
            std::uint32_t running = 99;
            ASSERT_EQ(MQ2_CLOCK_GetClockInstanceStatus(m_mq2, s.id, s.instance, 1, &running), 0);
            EXPECT_EQ(running, 1u);
            // The instance counter reads the slice's measured clock in MHz.
            std::uint32_t mhz = 0;
            ASSERT_EQ(MQ2_CLOCK_GetClockInstanceCounter(m_mq2, s.id, s.instance, &mhz), 0);
            EXPECT_NEAR(double(mhz), model->sliceOutput(j) / 100.0, 1.0);
            if (s.instance == 0) {
                f = 0;
                ASSERT_EQ(VESTREL_CLOCK_GetClock(m_gpu, s.id, &f, 0), 0);
                EXPECT_EQ(f, model->sliceOutput(j));
            }
            ++slices;
        }
    }
    EXPECT_EQ(slices, 26u);
    // A divider past the last and a PLL the Tarsa21 does not have.
    MQJ_CLOCK_ID child = 0;
    std::uint32_t instance = 0;
    EXPECT_EQ(MQ2_CLOCK_GetClockChild(m_mq2, 115, 3, &child, &instance), 3);
    std::uint32_t count = 7;
    EXPECT_EQ(MQ2_CLOCK_GetClockChildCount(m_mq2, 137, &count), 3);
    EXPECT_EQ(count, 0u);
}

TEST_F(Tarsa21DemoClockApi, DomainsByIdInstancesAndReferences)
{
    startDemo();
    // The engine and memory pair against the GFX and first memory slices.
    std::uint32_t engine = 0, memory = 0;
    ASSERT_EQ(MQ2_CLOCK_GetClocks(m_mq2, &engine, &memory, 0), 0);
    EXPECT_EQ(engine, block("CLKB_0")->sliceOutput(0));
    EXPECT_EQ(memory, block("CLKC2_0")->sliceOutput(0));
    std::uint32_t f = 0;
    ASSERT_EQ(MQ2_CLOCK_GetClock(m_mq2, 1, &f, 0), 0);
    EXPECT_EQ(f, block("CLKC2_0")->sliceOutput(0));

    struct Query {
        MQJ_CLOCK_ID id;
        std::int32_t code;
        std::uint32_t capability; // checked when the code is 0
        std::uint32_t instances;
    } queries[] = {
        {0, 0, 0xC0000007, 1},  // GFX: read, set, through the DFLL
        {1, 0, 0x5, 1},         // memory: read only
        {2, 0, 0x7, 1},         // LCLK
        {3, 0, 0x0, 1},         // no NCLK on this chip
        {4, 0, 0x10000007, 2},  // DCLK, two instances
        {5, 0, 0x10000007, 2},  // VCLK
        {21, 0, 0x7, 1},        // PEMBCLK: one on the Tarsa21
        {26, 0, 0x10000005, 8}, // memory dividers: eight, read only
        {29, 0, 0x0, 1},        // not served
        {99, 0, 0x5, 1},        // GFX PLL
        {62, 3, 0, 1},          // outside every id range
        {130, 3, 0, 1},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.id);
        std::uint32_t capability = 0xDEAD;
        ASSERT_EQ(MQ2_CLOCK_QueryClock(m_mq2, q.id, &capability), q.code);
        std::uint32_t legacy = 0xDEAD;
        ASSERT_EQ(VESTREL_CLOCK_QueryClock(m_gpu, q.id, &legacy), q.code);
        if (q.code == 0) {
            EXPECT_EQ(capability, q.capability);
            EXPECT_EQ(legacy, q.capability);
        }
        std::uint32_t count = 0;
        ASSERT_EQ(MQ2_CLOCK_GetJIRInstCount(m_mq2, q.id, &count), 0);
        EXPECT_EQ(count, q.instances);
    }
    // An instance past the list is refused, not read.
    EXPECT_EQ(MQ2_CLOCK_GetClockInstance(m_mq2, 4, 2, &f, 0), 1);
    // The memory PLL's reference; the demo blocks run from the 100 MHz reference.
    ASSERT_EQ(MQ2_CLOCK_GetRefClock(m_mq2, 109, &f, 0), 0);
    EXPECT_EQ(f, 10000u);
    std::uint32_t status = 0;
    EXPECT_EQ(MQ2_CLOCK_GetPLLStatus(m_mq2, 99, &status), 0);
    EXPECT_EQ(MQ2_CLOCK_GetPLLStatus(m_mq2, 20, &status), 3);
}

TEST_F(Tarsa21DemoClockApi, MeasuredClockCounters)
{
    startDemo();
    std::uint32_t count = 0;
    ASSERT_EQ(MQ2_CLOCK_GetNoClockCounters(m_mq2, &count), 0);
    ASSERT_EQ(count, 27u);
    struct Counter {
        std::uint16_t index;
        const char* name;
    } counters[] = {{0, "GFXCLK"}, {1, "UCLK_a"}, {26, "DTBCLK"}};
    for (const Counter& c : counters) {
        SCOPED_TRACE(c.name);
        char name[32] = {};
        std::uint32_t value = 0;
        ASSERT_EQ(MQ2_CLOCK_GetClockCounter(m_mq2, name, sizeof name, c.index, &value), 0);
        EXPECT_EQ(text(name), c.name);
        EXPECT_GT(value, 0u);
        std::uint32_t valid = 99;
        ASSERT_EQ(MQ2_CLOCK_GetClockCounterInfo(m_mq2, c.index, name, sizeof name, &valid), 0);
        EXPECT_EQ(text(name), c.name);
        std::uint32_t again = 0;
        ASSERT_EQ(MQ2_CLOCK_GetClockCounterCount(m_mq2, c.index, &again), 0);
        EXPECT_GT(again, 0u);
    }
    // The memory counter measures the first memory slice, in MHz.
    char name[32] = {};
    std::uint32_t value = 0;
    ASSERT_EQ(MQ2_CLOCK_GetClockCounter(m_mq2, name, sizeof name, 1, &value), 0);
    EXPECT_NEAR(double(value), block("CLKC2_0")->sliceOutput(0) / 100.0, 1.0);
    // Index = count is past the list; a name cut at the caller's length.
    EXPECT_EQ(MQ2_CLOCK_GetClockCounter(m_mq2, name, sizeof name, 27, &value), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockCounterCount(m_mq2, 27, &value), 1);
    char shortName[4] = {};
    ASSERT_EQ(MQ2_CLOCK_GetClockCounter(m_mq2, shortName, sizeof shortName, 0, &value), 0);
    EXPECT_EQ(text(shortName), "GFX");
}

// The demo firmware's DPM state by public component: GFX, memory, SOC and FCLK run DPM, the video
// pair (JIR) is off; levels and current levels as the firmware's table holds them.
TEST_F(Tarsa21DemoClockApi, DpmStatusOfTheDemoFirmware)
{
    startDemo();
    struct Component {
        std::int32_t id;
        const char* name;
        std::uint32_t on, current, levels;
    } components[] = {
        {2, "GFX", 2, 2, 4}, {3, "MCLK", 2, 3, 4}, {10, "SOC", 2, 2, 4}, {14, "FCLK", 2, 2, 4}, {12, "JIR", 0, 0, 3},
    };
    for (const Component& c : components) {
        SCOPED_TRACE(c.name);
        std::uint32_t value = 99;
        ASSERT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, c.id, 1, &value), 0);
        EXPECT_EQ(value, c.on);
        ASSERT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, c.id, 2, &value), 0);
        EXPECT_EQ(value, c.current);
        ASSERT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, c.id, 5, &value), 0);
        EXPECT_EQ(value, c.levels);
        // 9: DPM running; 10: a level forced (none is).
        ASSERT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, c.id, 9, &value), 0);
        EXPECT_EQ(value, c.on ? 1u : 0u);
        ASSERT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, c.id, 10, &value), 0);
        EXPECT_EQ(value, 0u);
        std::uint8_t active = 99;
        ASSERT_EQ(MQ2_CLOCK_GetDPMStateStatus(m_mq2, c.id, 7, c.levels - 1, &active), 0);
        EXPECT_EQ(active, 1);
        ASSERT_EQ(MQ2_CLOCK_GetDPMStateStatus(m_mq2, c.id, 7, c.levels, &active), 0);
        EXPECT_EQ(active, 0);
    }
    // No LCLK DPM control on any device class; an unknown component and control id.
    std::uint32_t value = 0;
    EXPECT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, 1, 1, &value), 3);
    EXPECT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, 100, 1, &value), 1);
    const std::size_t before = countLogged("VESTREL_CLOCK_GetDPMStatus() : unsupported SCLK DPM control id = 3");
    EXPECT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, 2, 3, &value), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_GetDPMStatus() : unsupported SCLK DPM control id = 3") - before, 1u);
}

TEST_F(Tarsa21DemoClockApi, DpmLevelTextsAndSwitch)
{
    startDemo();
    struct Level {
        std::int32_t component;
        std::uint32_t level;
        const char* text;
    } levels[] = {{2, 0, "500.00"},   {2, 3, "2105.00"}, {3, 0, "97.00"},          {10, 3, "1200.00"},
                  {14, 2, "1400.00"}, {12, 1, "700.00 | 600.00"}};
    for (const Level& l : levels) {
        SCOPED_TRACE(l.text);
        char info[64] = {};
        std::uint32_t colour = 0;
        ASSERT_EQ(MQ2_CLOCK_GetDPMStateInfo(m_mq2, l.component, 6, l.level, info, sizeof info, &colour), 0);
        EXPECT_EQ(text(info), l.text);
    }
    char info[64] = {};
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(m_mq2, 2, 6, 4, info, sizeof info, nullptr), 1);
    // GFX DPM off and on again through the firmware.
    std::uint32_t value = 99;
    ASSERT_EQ(MQ2_CLOCK_SetDPMControl(m_mq2, 2, 1, 0), 0);
    ASSERT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, 2, 1, &value), 0);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, 2, 9, &value), 0);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(MQ2_CLOCK_SetDPMControl(m_mq2, 2, 1, 2), 0);
    ASSERT_EQ(MQ2_CLOCK_GetDPMStatus(m_mq2, 2, 1, &value), 0);
    EXPECT_EQ(value, 2u);
    // A component the firmware has no DPM switch for is refused, reported as a failure.
    EXPECT_EQ(MQ2_CLOCK_SetDPMControl(m_mq2, 5, 1, 2), 1);
}

} // namespace
} // namespace hvx::test
