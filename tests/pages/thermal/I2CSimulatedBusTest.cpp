// The I2C sensor quantities and the board temperature sensors end to end on the demo machine: through
// the first-generation I2C entry points (or the device's I2C control) to the LM96163 and TMP102 that sit
// on the Tarsa21's DDCVGA line of the simulated I2C bus.
#include "api/ApiFixture.h"
#include "api/ELNDG_I2C.h"
#include "controls/i2c/ExternalThermControl.h"
#include "platform/sim/MachineBuilder.h"
#include "support/SimI2CControl.h"
#include "support/TestSupport.h"
#include "thermal/I2CTemperature.h"

#include <gtest/gtest.h>

#include <memory>

namespace hvx::test {
namespace {

using hvx::platform::sim::I2CBus;

// The bus the test device's I2C control carries its transfers to.
I2CBus* g_bus = nullptr;

// A Tarsa21 whose I2C control is the test control over the simulated bus, on engine lines 1..10.
class SimBusTarsa21 : public CTarsa21GraphicsDevice {
public:
    using CTarsa21GraphicsDevice::CTarsa21GraphicsDevice;
    CI2CControl* GetI2CControl() override
    {
        static const std::vector<std::int32_t> kLines = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        if (!m_i2c && g_bus)
            m_i2c = std::make_unique<SimI2CControl>(this, *g_bus, kLines);
        return m_i2c.get();
    }
    SimI2CControl* sim() { return m_i2c.get(); }

private:
    std::unique_ptr<SimI2CControl> m_i2c;
};

std::unique_ptr<CGraphicsDevice> makeSimBusTarsa21(vestrel::CPCIDevice* function, std::uint64_t registers,
                                                   std::uint64_t memory, std::uint16_t io)
{
    return std::make_unique<SimBusTarsa21>(function, registers, memory, io);
}

constexpr std::uint32_t kDdcVga = 13; // the sensor-chip line id of the DDCVGA line: flat line 8, engine line 9
constexpr std::int32_t kEngineLine = 9;

class I2CSimulatedBusTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        g_bus = &m_machine->i2cBus("0000:03:00.0");
        RegisterChipDeviceClasses();
        CTool::RegisterDeviceClass(DeviceFamily::Tarsa2x, makeSimBusTarsa21);
        // Enumerated before the interface starts, which then keeps the devices it finds.
        CTool& tool = CTool::Instance();
        tool.EnumerateDevices();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
        m_gpu = dynamic_cast<SimBusTarsa21*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_gpu, nullptr);
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        const auto handles = enumerateAll();
        ASSERT_EQ(handles.size(), 2u);
        m_handle = handles[0];
    }
    void TearDown() override
    {
        RegisterChipDeviceClasses();
        ApiTest::TearDown();
        g_bus = nullptr;
    }
    // The transfers to one chip address (either direction).
    std::size_t transfersTo(std::uint8_t address) const
    {
        std::size_t n = 0;
        for (const auto& t : g_bus->transfers())
            n += (t.address & 0xFE) == address && t.line == static_cast<std::uint32_t>(kEngineLine);
        return n;
    }

    SimBusTarsa21* m_gpu = nullptr;
    DeviceData* m_handle = nullptr;
};

TEST_F(I2CSimulatedBusTest, QuantitiesReadTheDemoSensorsThroughTheFlatInterface)
{
    CELNDG_I2C bus(m_handle);
    CTSLM96163RemoteTemperature lm(nullptr, 0, &bus, kDdcVga, 0x98, 0x01);
    ASSERT_TRUE(lm.Detect());
    EXPECT_EQ(m_gpu->sim()->GetCurrentLine(), kEngineLine);
    EXPECT_EQ(lm.GetConversionRate(), 8);
    // The mode-bit test leaves the chip's mode register as it found it.
    auto* part = dynamic_cast<hvx::platform::sim::Lm96163Part*>(g_bus->part(kEngineLine, 0x98));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->reg(0x30), 0x00);
    lm.SetEnabled(true);
    lm.Sample(nullptr);
    EXPECT_FLOAT_EQ(lm.GetCurrent(), 45.5f);
    EXPECT_EQ(lm.GetTimeouts(), 0);
    // A new rate reaches the chip; a cooler diode shows in the next sample.
    EXPECT_TRUE(lm.SetRate(12));
    EXPECT_EQ(part->reg(0x04), 9);
    part->setTemperature(-24.375);
    lm.Sample(nullptr);
    EXPECT_FLOAT_EQ(lm.GetCurrent(), -24.375f);

    const std::uint32_t clockBefore = m_gpu->sim()->GetI2CClock();
    CTSTMP102RemoteTemperature tmp(nullptr, 1, m_handle, &bus, kDdcVga, 0x90, "Board Temperature via TMP102");
    ASSERT_TRUE(tmp.Detect());
    tmp.SetEnabled(true);
    tmp.Sample(nullptr);
    EXPECT_FLOAT_EQ(tmp.GetCurrent(), 38.25f);
    EXPECT_EQ(m_gpu->sim()->GetI2CClock(), clockBefore);
    EXPECT_GT(transfersTo(0x90), 0u);
    EXPECT_FALSE(m_gpu->sim()->IsLocked());

    // Nothing answers at 0x92: not detected, and the bus lock is released again.
    CTSTMP102RemoteTemperature none(nullptr, 2, m_handle, &bus, kDdcVga, 0x92, "Board Temperature via TMP102");
    EXPECT_FALSE(none.Detect());
    EXPECT_FALSE(m_gpu->sim()->IsLocked());
}

TEST_F(I2CSimulatedBusTest, BoardSensorsReachTheDeviceI2CControl)
{
    CThermalLM96163Control lm(m_gpu, kEngineLine, 0x98);
    ASSERT_TRUE(lm.Detect());
    double t = 0;
    ASSERT_TRUE(lm.GetTemperature(t));
    EXPECT_DOUBLE_EQ(t, 45.5);
    // The offset bytes reach the chip, which adds them to its reading.
    ASSERT_TRUE(lm.SetRemoteOffset(-1.25));
    ASSERT_TRUE(lm.GetTemperature(t));
    EXPECT_DOUBLE_EQ(t, 44.25);

    m_gpu->sim()->SetI2CClock(7);
    {
        CTHermalTMP102Control tmp(m_gpu, kEngineLine, 0x90);
        ASSERT_TRUE(tmp.Detect());
        ASSERT_TRUE(tmp.GetTemperature(t));
        EXPECT_DOUBLE_EQ(t, 38.25);
        EXPECT_EQ(m_gpu->sim()->GetI2CClock(), 7u);
    }
    // A sensor at an address without a part reads nothing (line 10 carries the board's own sensors).
    CTHermalTMP102Control elsewhere(m_gpu, 10, 0x96);
    EXPECT_FALSE(elsewhere.Detect());
}

} // namespace
} // namespace hvx::test
