// The demo Tarsa21 reached by the I2C engines through its own device port: the SMC control's bus grant,
// the Gavrel mode pair, and the SVI controller of line 8 reading the IR35217 regulator there, directly
// and through the device's I2C control.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/GavrelTable.h"
#include "controls/I2CControl.h"
#include "controls/i2c/IR35217.h"
#include "controls/i2c/SVII2CControl.h"
#include "platform/sim/Machine.h"
#include "support/TestSupport.h"

namespace hvx::test {
namespace {

class Tarsa21I2CEngine : public DeviceModelTest {
protected:
    CGraphicsDevice* demoDevice()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        CTool& tool = enumerate();
        return tool.GetGraphicsDeviceCount() == 2 ? tool.GetGraphicsDevice(0) : nullptr;
    }
};

TEST_F(Tarsa21I2CEngine, PortServicesAndTheLineEightRegulator)
{
    CGraphicsDevice* device = demoDevice();
    ASSERT_NE(device, nullptr);
    hvx::access::GpuDevicePort* port = device;
    EXPECT_TRUE(port->HasSmcControl());
    EXPECT_TRUE(port->ObtainI2CBusControl());
    EXPECT_TRUE(port->ReleaseI2CBusControl());
    std::uint32_t value = 99;
    ASSERT_TRUE(port->GetGavrelModeValue(&value));
    ASSERT_NE(device->GetGavrelTable(), nullptr);
    EXPECT_EQ(value, device->GetGavrelTable()->GetModeValue());

    CSVII2CControl engine(port, SVII2CStandardAt(0x16840, 0x168CC), SVII2CTransferAt(0x16840));
    std::uint8_t id = 0;
    std::uint32_t status = 7;
    ASSERT_TRUE(engine.ReadDataFromOffset(0x60, 0xFB, &id, 1, 1, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(id, 0x4D);
    std::uint8_t vid = 0;
    ASSERT_TRUE(engine.ReadDataFromOffset(0x60, 0xB0, &vid, 1, 1, &status));
    EXPECT_EQ(vid, 0x58); // 1.0 V
    // The device's own I2C control builds the SVI engines of lines 8 and 10; the regulator driver reads
    // the rail through it.
    CI2CControl* i2c = device->GetI2CControl();
    ASSERT_NE(i2c, nullptr);
    CI2CVoltageControlIR35217 regulator(i2c, 8, 0x60, 1, 0, 500);
    ASSERT_TRUE(regulator.Detect());
    double volts = 0;
    ASSERT_TRUE(regulator.GetVolt(&volts));
    EXPECT_DOUBLE_EQ(volts, 1.0);
    CI2CVoltageControlIR35217 lineTen(i2c, 10, 0x60, 1, 0, 500);
    EXPECT_FALSE(lineTen.Detect()); // nothing answers there
    auto* machine = dynamic_cast<hvx::platform::sim::Machine*>(&hvx::platform::Platform::current());
    ASSERT_NE(machine, nullptr);
    auto& bus = machine->i2cBus("0000:03:00.0");
    EXPECT_FALSE(bus.isOpen(8));
    EXPECT_TRUE(bus.anomalies().empty()) << bus.anomalies().front();
}

} // namespace
} // namespace hvx::test
