// The demo machine's second card, a Tarsa23 behind its own root port: every clock, PLL and counter read
// through its clock and clock observation controls against the machine's clock blocks, its boot clocks and
// DPM levels from its video BIOS image and firmware, and the image file kept current.
#include "Tarsa21SimMachine.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/clock/Tarsa23ClockControls.h"
#include "platform/sim/models/ClockBlockModel.h"
#include "platform/sim/models/RomWindow.h"
#include "support/DemoVbiosImage.h"
#include "support/PowerTableBuilder.h"
#include "support/TestSupport.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::ClockBlockModel;

TEST(DemoVbios, Tarsa23ImageFileIsCurrent)
{
    const std::string path = sourceDir() + "/sim/machines/demo-tarsa23-vbios.bin";
    const std::vector<std::uint8_t> built = demoTarsa23VbiosImage();
    if (std::getenv("HALVEX_WRITE_DEMO_VBIOS")) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(built.data()), static_cast<std::streamsize>(built.size()));
    }
    std::vector<std::uint8_t> committed;
    try {
        committed = hvx::platform::sim::readRomImageFile(path);
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(committed == built) << path << " differs from the image the builder makes; rewrite it with: "
                                    << "HALVEX_WRITE_DEMO_VBIOS=1 build/test/tests/chips/test_chips "
                                       "--gtest_filter=DemoVbios.Tarsa23ImageFileIsCurrent";
}

// The Tarsa23 clock tree as the demo's blocks carry it: PLL id, block, and the (clock, instance) of each of
// its dividers in DFS order.
struct DemoPll {
    std::uint32_t id;
    const char* block;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> dividers;
};
const DemoPll kPlls[] = {
    {100, "CLKB_0", {{1, 0}}},
    {102, "CLKA_0", {{17, 0}, {19, 0}, {16, 0}, {23, 0}}},
    {103, "CLKA_1", {{10, 0}, {27, 0}, {11, 0}, {30, 0}}},
    {119, "CLKC2_0", {{26, 0}, {26, 1}}},
    {120, "CLKC2_1", {{26, 2}, {26, 3}}},
    {121, "CLKC2_2", {{22, 0}}},
    {122, "CLKC2_3", {{5, 0}, {6, 0}}},
    {125, "CLKC3_0", {{28, 0}, {18, 0}, {3, 0}}},
};

class DemoTarsa23 : public DeviceModelTest {
protected:
    // The demo machine enumerated; its Tarsa23 device.
    CTarsa21GraphicsDevice* demo()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        m_regs = m_builder.machine().space("gpu2-registers");
        install();
        CTool& tool = enumerate();
        EXPECT_EQ(tool.GetGraphicsDeviceCount(), 2u);
        for (std::uint32_t i = 0; i < tool.GetGraphicsDeviceCount(); ++i) {
            auto* device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(i));
            if (device != nullptr && dynamic_cast<CTarsa23ClockControl*>(device->GetClockControl()) != nullptr)
                return device;
        }
        return nullptr;
    }
    std::shared_ptr<ClockBlockModel> block(const char* name) { return ClockBlockModel::find(*m_regs, name); }

    hvx::platform::sim::RegisterSpace* m_regs = nullptr;
};

TEST_F(DemoTarsa23, EveryClockPllAndCounterReadsWhatTheBlocksRun)
{
    CTarsa21GraphicsDevice* device = demo();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(m_regs, nullptr);
    auto* clock = dynamic_cast<CTarsa23ClockControl*>(device->GetClockControl());
    ASSERT_NE(clock, nullptr);

    // PLLs and their dividers: names, counts, the divider map, and every output against its block.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expectedMhz; // (clock id << 8 | instance, MHz)
    std::size_t dividers = 0;
    for (const DemoPll& pll : kPlls) {
        SCOPED_TRACE(pll.block);
        auto model = block(pll.block);
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(clock->QueryPll(pll.id));
        char name[32] = {};
        ASSERT_TRUE(clock->GetPllName(pll.id, name, sizeof name));
        EXPECT_STREQ(name, pll.block);
        std::uint32_t f = 0;
        ASSERT_TRUE(clock->GetPllClk(pll.id, &f));
        EXPECT_EQ(f, model->vco());
        EXPECT_GT(f, 0u);
        ASSERT_TRUE(clock->GetPllRefClk(pll.id, &f));
        EXPECT_EQ(f, 10000u);
        std::uint32_t count = 0;
        ASSERT_TRUE(clock->GetPllDfsCount(pll.id, &count));
        ASSERT_EQ(count, pll.dividers.size());
        ASSERT_EQ(model->spec().slices.size(), pll.dividers.size());
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint32_t id = 0;
            std::uint8_t instance = 0xFF;
            ASSERT_TRUE(clock->GetPllDfsClock(pll.id, k, &id, &instance)) << k;
            EXPECT_EQ(id, pll.dividers[k].first) << k;
            EXPECT_EQ(instance, pll.dividers[k].second) << k;
            ASSERT_TRUE(clock->GetClk(id, &f, instance)) << id << "/" << int(instance);
            EXPECT_EQ(f, model->sliceOutput(k)) << id << "/" << int(instance);
            EXPECT_GT(f, 0u) << id << "/" << int(instance);
            expectedMhz.emplace_back(id << 8 | instance, model->sliceOutput(k) / 100);
            ++dividers;
        }
    }
    EXPECT_EQ(dividers, 19u);
    EXPECT_FALSE(clock->QueryPll(101));

    // The read-only memory clock runs from UCLK's first divider; the engine and memory clocks outside DFLL mode.
    std::uint32_t f = 0, engine = 0, memory = 0;
    ASSERT_TRUE(clock->GetClk(CClockControl::CLOCK_MCLK, &f));
    EXPECT_EQ(f, block("CLKC2_0")->sliceOutput(0));
    expectedMhz.emplace_back(CClockControl::CLOCK_MCLK << 8, f / 100);
    ASSERT_TRUE(clock->GetClocks(&engine, &memory, ClockReadFlags{}, false));
    EXPECT_EQ(engine, block("CLKB_0")->sliceOutput(0));
    EXPECT_EQ(memory, block("CLKC2_0")->sliceOutput(0));
    ASSERT_TRUE(clock->GetREFCLK(&f));
    EXPECT_EQ(f, kDemoReferenceClock);

    // Boot-up clocks from the card's own video BIOS image; DPM levels from its firmware's power table.
    ASSERT_TRUE(clock->GetDefaultClocks(&engine, &memory));
    EXPECT_EQ(engine, kDemoTarsa23BootEngineClock);
    EXPECT_EQ(memory, kDemoTarsa23BootMemoryClock);
    EXPECT_EQ(clock->GetNumGfxDPMStates(), demoTarsa23PowerTable().levels[0].size());

    // The observation counters: one per divider, clock ids ascending, each measuring its block (MHz, within
    // one count period's quantisation); counter 0 is the GFX clock through the GFX counters.
    CClockObservationControl* observation = device->GetClockObservationControl();
    ASSERT_NE(dynamic_cast<CTarsa23ClockObservationControl*>(observation), nullptr);
    ASSERT_EQ(observation->GetClockCounterCount(), expectedMhz.size());
    std::sort(expectedMhz.begin(), expectedMhz.end());
    for (std::uint32_t n = 0; n < observation->GetClockCounterCount(); ++n) {
        std::string counter;
        ASSERT_TRUE(observation->GetClockCounterName(n, counter)) << n;
        char divider[32] = {};
        const std::uint32_t id = expectedMhz[n].first >> 8;
        const auto instance = static_cast<std::uint8_t>(expectedMhz[n].first & 0xFF);
        if (id != CClockControl::CLOCK_MCLK) {
            ASSERT_TRUE(clock->GetClkName(id, instance, divider, sizeof divider)) << n;
            EXPECT_EQ(counter, divider) << n;
        }
        std::uint32_t measured = 0;
        ASSERT_TRUE(observation->GetClockMeasured(n, &measured)) << n << " " << counter;
        EXPECT_NEAR(double(measured), double(expectedMhz[n].second), 1.0) << n << " " << counter;
    }
    std::int32_t gfx = -1, lclk = -1;
    EXPECT_TRUE(observation->GetRealTimeClockInfo(&gfx, &lclk));
    EXPECT_NEAR(gfx, block("CLKB_0")->sliceOutput(0) / 100.0, 1.0);
    EXPECT_NEAR(lclk, block("CLKC3_0")->sliceOutput(2) / 100.0, 1.0);
}

// The two cards keep apart: each reads its own blocks (the demo authors different GFX clocks).
TEST_F(DemoTarsa23, TheTwoCardsReadTheirOwnBlocks)
{
    CTarsa21GraphicsDevice* tarsa23 = demo();
    ASSERT_NE(tarsa23, nullptr);
    CTool& tool = CTool::Instance();
    CGraphicsDevice* tarsa21 = tool.GetGraphicsDevice(0);
    ASSERT_NE(tarsa21, tarsa23);
    auto* first = m_machine->space("gpu-registers");
    ASSERT_NE(first, nullptr);
    std::uint32_t a = 0, b = 0, memory = 0;
    ASSERT_TRUE(tarsa21->GetClockControl()->GetClocks(&a, &memory, ClockReadFlags{}, false));
    ASSERT_TRUE(tarsa23->GetClockControl()->GetClocks(&b, &memory, ClockReadFlags{}, false));
    EXPECT_EQ(a, ClockBlockModel::find(*first, "CLKB_0")->sliceOutput(0));
    EXPECT_EQ(b, block("CLKB_0")->sliceOutput(0));
    EXPECT_NE(a, b);
}

} // namespace
} // namespace hvx::test
