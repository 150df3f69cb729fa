// The demo machine's Tarsa21: its C10 lanes, running engines, PACE table and I2C control.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"
#include "chips/tarsa2x/Tarsa21PaceControl.h"
#include "chips/tarsa2x/i2c/Tarsa21I2CControl.h"
#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h"
#include "platform/sim/MachineBuilder.h"

namespace hvx::test {
namespace {

class Tarsa21DemoFeatures : public DeviceModelTest {
protected:
    CTarsa21GraphicsDevice* demo()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        CTool& tool = enumerate();
        EXPECT_EQ(tool.GetGraphicsDeviceCount(), 2u);
        return dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    }
};

TEST_F(Tarsa21DemoFeatures, LanesEnginesPaceAndI2C)
{
    CTarsa21GraphicsDevice* gpu = demo();
    ASSERT_NE(gpu, nullptr);
    CTarsa21C10PHYControl phy(gpu);
    for (std::uint32_t index = 50; index <= 53; ++index)
        EXPECT_EQ(phy.PCIEGetStatus(24, nullptr, index), 1u) << index;
    const std::int32_t selection[] = {2, 50, 51};
    ASSERT_EQ(phy.PCIESetParameter(3, selection, nullptr), 1u);
    CToolLog::Instance().SetLevel(1);
    ASSERT_EQ(phy.PCIEGetStatus(27, nullptr, 2), 1u);
    EXPECT_EQ(phy.GetStartPhase(0), 15) << "opening 10..20 at bit 2";
    EXPECT_EQ(phy.GetStartPhase(1), 252 + 18) << "opening 6..30 at bit 15";
    CToolLog::Instance().SetLevel(4);

    auto* engines = dynamic_cast<CTarsa21MicroEngineControl*>(gpu->GetMicroEngineControl());
    ASSERT_NE(engines, nullptr);
    EXPECT_TRUE(engines->AreAllMicroEnginesRunning());
    EXPECT_TRUE(engines->IsMicroEngineRunning(CTarsa21MicroEngineControl::UCODE_JOQ0));

    auto* pace = dynamic_cast<CTarsa21PaceControl*>(gpu->GetPaceControl());
    ASSERT_NE(pace, nullptr);
    std::uint8_t table[64] = {};
    EXPECT_TRUE(pace->GetPaceData(64, table));

    auto* i2c = dynamic_cast<CTarsa21I2CControl*>(gpu->GetI2CControl());
    ASSERT_NE(i2c, nullptr);
    ASSERT_TRUE(i2c->SetDDCLine(9));
    std::uint8_t temperature[2] = {};
    std::uint32_t status = 1;
    EXPECT_TRUE(i2c->ReadI2CDataFromOffset(0x90, 0, temperature, 2, 1, &status));
    EXPECT_EQ(status, 0u);
}

} // namespace
} // namespace hvx::test
