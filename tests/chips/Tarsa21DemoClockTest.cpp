// The demo machine's clock blocks read through the IP 11 clock objects on the Tarsa21 device, with the
// register sets the Tarsa21 clock control uses.
#include "Tarsa21SimMachine.h"

#include "controls/ClockControl.h"
#include "controls/ClockObservationControl.h"
#include "controls/clock/Clock11.h"
#include "platform/sim/models/ClockBlockModel.h"

namespace hvx::test {
namespace {

struct DemoPll {
    const char* name;
    std::array<std::uint32_t, 14> regs;
    std::vector<ClockSliceRegisters> slices;
};

const DemoPll kPlls[] = {
    {"CLKA_0",
     {0x16C86, 0x16C0F, 0x16C1F, 0x16C23, 0x16C24, 0x16C25, 0, 0x16C2A, 0x16C6F, 0x16C0E, 0x16C0A, 0x16C7E, 0x16C6A,
      0x16C6C},
     {{0x16C41, 0x16C88}, {0x16C4B, 0x16C89}, {0x16C55, 0x16C8A}, {0x16C5F, 0x16C8B}}},
    {"CLKA_1",
     {0x16E86, 0x16E0F, 0x16E1F, 0x16E23, 0x16E24, 0x16E25, 0, 0x16E2A, 0x16E6F, 0x16E0E, 0x16E0A, 0x16E7E, 0x16E6A,
      0x16E6C},
     {{0x16E41, 0x16E88}, {0x16E4B, 0x16E89}, {0x16E55, 0x16E8A}, {0x16E5F, 0x16E8B}}},
    {"CLKA_2",
     {0x17086, 0x1700F, 0x1701F, 0x17023, 0x17024, 0x17025, 0, 0x1702A, 0x1706F, 0x1700E, 0x1700A, 0x1707E, 0x1706A,
      0x1706C},
     {{0x17041, 0x17088}, {0x1704B, 0x17089}, {0x17055, 0x1708A}, {0x1705F, 0x1708B}}},
    {"CLKC2_0",
     {0x17270, 0x1720D, 0x1721D, 0x17221, 0x17222, 0x17223, 0, 0x17228, 0x17259, 0x1720C, 0x17208, 0x17268, 0x17254,
      0x17256},
     {{0x1723F, 0x17272}, {0x17249, 0x17273}}},
    {"CLKC2_1",
     {0x1B070, 0x1B00D, 0x1B01D, 0x1B021, 0x1B022, 0x1B023, 0, 0x1B028, 0x1B059, 0x1B00C, 0x1B008, 0x1B068, 0x1B054,
      0x1B056},
     {{0x1B03F, 0x1B072}, {0x1B049, 0x1B073}}},
    {"CLKC2_2",
     {0x1B270, 0x1B20D, 0x1B21D, 0x1B221, 0x1B222, 0x1B223, 0, 0x1B228, 0x1B259, 0x1B20C, 0x1B208, 0x1B268, 0x1B254,
      0x1B256},
     {{0x1B23F, 0x1B272}}},
    {"CLKC2_3",
     {0x1B470, 0x1B40D, 0x1B41D, 0x1B421, 0x1B422, 0x1B423, 0, 0x1B428, 0x1B459, 0x1B40C, 0x1B408, 0x1B468, 0x1B454,
      0x1B456},
     {{0x1B43F, 0x1B472}}},
    {"CLKC2_4",
     {0x1B670, 0x1B60D, 0x1B61D, 0x1B621, 0x1B622, 0x1B623, 0, 0x1B628, 0x1B659, 0x1B60C, 0x1B608, 0x1B668, 0x1B654,
      0x1B656},
     {{0x1B63F, 0x1B672}, {0x1B649, 0x1B673}}},
    {"CLKC2_5",
     {0x1BC70, 0x1BC0D, 0x1BC1D, 0x1BC21, 0x1BC22, 0x1BC23, 0, 0x1BC28, 0x1BC59, 0x1BC0C, 0x1BC08, 0x1BC68, 0x1BC54,
      0x1BC56},
     {{0x1BC3F, 0x1BC72}, {0x1BC49, 0x1BC73}}},
    {"CLKC3_0",
     {0x1BE7B, 0x1BE0E, 0x1BE1E, 0x1BE22, 0x1BE23, 0x1BE24, 0, 0x1BE29, 0x1BE64, 0x1BE0D, 0x1BE09, 0x1BE73, 0x1BE5F,
      0x1BE61},
     {{0x1BE40, 0x1BE7D}, {0x1BE4A, 0x1BE7E}, {0x1BE54, 0x1BE7F}}},
    {"CLKB_0",
     {0x17E70, 0x17E0D, 0x17E1D, 0x17E21, 0x17E22, 0x17E23, 0x17E26, 0x17E28, 0x17E59, 0x17E0C, 0x17E08, 0x17E68,
      0x17E54, 0x17E56},
     {{0x17E3F, 0x17E72}}},
};

TEST_F(DeviceModelTest, DemoMachineClockBlocksReadBackThroughTheIp11Objects)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    CGraphicsDevice* gpu = tool.GetGraphicsDevice(0);
    hvx::platform::sim::RegisterSpace* regs = m_machine->space("gpu-registers");
    ASSERT_NE(regs, nullptr);
    std::size_t seen = 0;
    for (const DemoPll& demo : kPlls) {
        auto model = hvx::platform::sim::ClockBlockModel::find(*regs, demo.name);
        ASSERT_NE(model, nullptr) << demo.name;
        Clock11Pll::Registers set{};
        std::copy(demo.regs.begin(), demo.regs.end(), set.begin());
        Clock11Pll pll(gpu, 100, set, 10000, false);
        std::vector<std::unique_ptr<CClock11Control>> slices;
        for (std::size_t i = 0; i < demo.slices.size(); ++i) {
            slices.push_back(std::make_unique<CClock11Control>(gpu, &pll, demo.slices[i], std::uint32_t(i), "", false));
            ASSERT_TRUE(pll.AddDFS(slices.back().get()));
        }
        ASSERT_EQ(model->spec().slices.size(), slices.size()) << demo.name;
        for (std::size_t i = 0; i < slices.size(); ++i) {
            std::uint32_t f = 0;
            ASSERT_TRUE(slices[i]->GetOutputClk(f)) << demo.name << "/" << i;
            EXPECT_EQ(f, model->sliceOutput(i)) << demo.name << "/" << i;
            EXPECT_GT(f, 0u) << demo.name << "/" << i;
            EXPECT_EQ(slices[i]->GetClockStatus() & 0x1F, 0x2u) << "running, no bypass";
            ++seen;
        }
    }
    EXPECT_EQ(seen, 26u);
}

TEST_F(DeviceModelTest, DemoMachineClocksReadThroughTheClockControl)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    CGraphicsDevice* gpu = tool.GetGraphicsDevice(0);
    hvx::platform::sim::RegisterSpace* regs = m_machine->space("gpu-registers");
    CClockControl* clock = gpu->GetClockControl();
    ASSERT_NE(clock, nullptr);
    std::uint32_t engine = 0, memory = 0;
    ASSERT_TRUE(clock->GetClocks(&engine, &memory, ClockReadFlags{}, false));
    EXPECT_EQ(engine, hvx::platform::sim::ClockBlockModel::find(*regs, "CLKB_0")->sliceOutput(0));
    EXPECT_EQ(memory, hvx::platform::sim::ClockBlockModel::find(*regs, "CLKC2_0")->sliceOutput(0));
    EXPECT_GT(engine, 0u);
    CClockObservationControl* observation = gpu->GetClockObservationControl();
    ASSERT_NE(observation, nullptr);
    EXPECT_EQ(observation->GetClockCounterCount(), 27u);
    std::string name;
    std::uint32_t measured = 0;
    ASSERT_TRUE(observation->GetClockCounterName(0, name));
    EXPECT_EQ(name, "GFXCLK");
    ASSERT_TRUE(observation->GetClockMeasured(0, &measured));
    EXPECT_GT(measured, 0u);
    // The on-die temperatures drift slowly around their base code (bits 12..23).
    const std::uint32_t before = (gpu->MMRegRead32(0x1660D) >> 12) & 0xFFF;
    gpu->MicroSecondDelay(500000);
    const std::uint32_t after = (gpu->MMRegRead32(0x1660D) >> 12) & 0xFFF;
    EXPECT_NE(before, after);
    for (std::uint32_t code : {before, after}) {
        EXPECT_GE(code, 792u); // 50 degrees
        EXPECT_LE(code, 808u);
    }
}

} // namespace
} // namespace hvx::test
