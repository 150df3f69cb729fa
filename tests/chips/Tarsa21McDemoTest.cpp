// The demo machine's Tarsa21 memory controller through the flat entry points: its channels, its size and
// its mode registers answering the GDDR6 model.
#include "Tarsa21SimMachine.h"

#include "api/VestrelMC.h"
#include "chips/tarsa2x/mc/Tarsa21McControl.h"
#include "controls/mc/Gddr6.h"
#include "platform/sim/MachineBuilder.h"

namespace hvx::test {
namespace {

TEST_F(DeviceModelTest, DemoMachineMemoryControllerThroughTheEntryPoints)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    DeviceData* gpu = tool.GetGraphicsDevice(0)->GetVestrelHandle();
    char channels[40] = {};
    ASSERT_EQ(VESTREL_MC_GetChannel(gpu, channels), 0);
    EXPECT_STREQ(channels, "A0A1B0B1C0C1D0D1E0E1F0F1G0G1H0H1");
    std::uint32_t size = 0;
    ASSERT_EQ(VESTREL_MC_GetConfig(gpu, 2, &size), 0);
    EXPECT_EQ(size, 4096u);
    std::uint32_t type = 0;
    ASSERT_EQ(VESTREL_MC_GetMemoryType(gpu, &type), 0);
    EXPECT_EQ(type, 7u);
    char vendor[64] = {};
    ASSERT_EQ(VESTREL_MC_GetConfig(gpu, 29, vendor), 0);
    EXPECT_STREQ(vendor, "SK HYNIX");
    // A DRAM setting sent through the command protocol reaches the mode register of the current state.
    auto* control = dynamic_cast<CTarsa21McControl*>(tool.GetGraphicsDevice(0)->GetMcControl());
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->m_pGddr6->SetDramParameter(5, 0, 2, 2, 3));
    std::int32_t termination = 0;
    ASSERT_TRUE(control->m_pGddr6->GetSignedDramParameter(3, &termination, 3));
    EXPECT_EQ(termination, 2);
    std::uint32_t mr3 = 0;
    ASSERT_TRUE(control->m_pGddr6->ReadModeRegister(3, &mr3, 2));
    EXPECT_NE(mr3 & 0x3F, 0x12u); // another UMC keeps its own
}

} // namespace
} // namespace hvx::test
