// The demo machine's Tarsa21 as board P659: every rail, temperature, fan value and gating state the voltage,
// thermal and power-management controls read from sim/machines/demo.json.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/power/Tarsa21PowerManagementControl.h"
#include "chips/tarsa2x/power/Tarsa21ThermalControl.h"
#include "chips/tarsa2x/power/Tarsa2xHWVoltageControl.h"
#include "platform/sim/Machine.h"
#include "support/TestSupport.h"

namespace hvx::test {
namespace {

using Type = CThermalControl::THERMAL_SENSOR_TYPE;

class Tarsa2xDemoPower : public DeviceModelTest {
protected:
    CGraphicsDevice* demo()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        CTool& tool = enumerate();
        return tool.GetGraphicsDeviceCount() == 2 ? tool.GetGraphicsDevice(0) : nullptr;
    }
};

TEST_F(Tarsa2xDemoPower, RailsOfBoardP659)
{
    CGraphicsDevice* device = demo();
    ASSERT_NE(device, nullptr);
    auto* voltage = dynamic_cast<CTarsa21HWVoltageControl*>(device->GetVoltageControl());
    ASSERT_NE(voltage, nullptr);
    EXPECT_EQ(voltage->GetBoardId(), "P659");
    std::vector<std::int32_t> rails;
    for (const auto& [rail, on] : voltage->GetRailMap())
        if (on)
            rails.push_back(rail);
    // VDDGfx and VDDCI on SVI2; VDDC on the IR35217's loop 2, MVDDC on the NCP81022's loop 1.
    EXPECT_EQ(rails, (std::vector<std::int32_t>{0, 1, 4, 13, 18, 27, 28}));
    EXPECT_DOUBLE_EQ(voltage->GetVDDGfx(), 0.95);
    EXPECT_DOUBLE_EQ(voltage->GetVDDGfxMeasured(), 0.95);
    EXPECT_DOUBLE_EQ(voltage->GetVDDGfxCurrent(), 66.0); // code 64, gain 1, offset 2
    EXPECT_DOUBLE_EQ(voltage->GetVDDCI(), 0.85);
    EXPECT_DOUBLE_EQ(voltage->GetVDDCIMeasured(), 0.85);
    EXPECT_NEAR(voltage->GetVDDCICurrent(), 8.4, 1e-6); // code 32, gain 0.2, offset 2
    // VDDC is no SVI2 rail and is never read from its regulator.
    EXPECT_EQ(voltage->GetVDDC(), 0.0);
    // MVDDC: 0.675 V at the regulator times the MVDD ratio 2.0; MVDDQ is the same supply.
    EXPECT_DOUBLE_EQ(voltage->GetRailRatios().at(2), 2.0);
    EXPECT_NEAR(voltage->GetMVDDC(), 1.35, 1e-9);
    EXPECT_NEAR(voltage->GetMVDDQ(), 1.35, 1e-9);
    // With DPM running the firmware takes the forced VID (the demo firmware records it); the SVI2 path goes
    // through the VID command and shows in the VID in force.
    ASSERT_TRUE(voltage->SetVDDGfx(0.9));
    EXPECT_TRUE(logged("CTarsa21SVI2VoltageControl::SetSVIVoltageFirmwareMethod() - Force Voltage through SMU Success."));
    ASSERT_TRUE(voltage->SetVoltagePlane(CTarsa2xSVI2VoltageControl::SVI2_VDDGFX, 0.9));
    EXPECT_DOUBLE_EQ(voltage->GetVDDGfx(), 0.9);
    EXPECT_FALSE(voltage->SetVDDGfx(3.0));
}

TEST_F(Tarsa2xDemoPower, TemperaturesAndFan)
{
    CGraphicsDevice* device = demo();
    ASSERT_NE(device, nullptr);
    auto* thermal = dynamic_cast<CTarsa21ThermalControl*>(device->GetThermalControl());
    ASSERT_NE(thermal, nullptr);
    double v = 0;
    ASSERT_TRUE(thermal->GetThermalSensorReading(static_cast<Type>(35), &v));
    EXPECT_EQ(v, 74.0);
    ASSERT_TRUE(thermal->GetThermalSensorReading(static_cast<Type>(36), &v));
    EXPECT_EQ(v, 71.0);
    ASSERT_TRUE(thermal->GetThermalSensorReading(static_cast<Type>(38), &v));
    EXPECT_EQ(v, 40.0);
    for (std::int32_t type : {51, 82, 83, 114, 150}) {
        ASSERT_TRUE(thermal->GetThermalSensorReading(static_cast<Type>(type), &v)) << type;
        EXPECT_GE(v, 50.0) << type;
        EXPECT_LE(v, 52.0) << type;
    }
    ASSERT_TRUE(thermal->GetThermalSensorReading(static_cast<Type>(148), &v));
    EXPECT_LE(v, 2.0);
    ASSERT_TRUE(thermal->GetThermalSensorReading(static_cast<Type>(155), &v));
    EXPECT_EQ(v, 58.5);
    ASSERT_TRUE(thermal->GetThermalSensorReading(static_cast<Type>(156), &v));
    EXPECT_EQ(v, 57.25);
    // The calibrated on-die sensor: raw code 0x5A3 (1443) with the demo's fuses (gain 1024, curvature 16 about
    // 1400, offsets 400 and 100): (1443 * 1024 / 2048 - 16 * 43 * 43 / 65536 - 500) / 4.
    ASSERT_TRUE(thermal->GetExtSensorReading(static_cast<Type>(158), 0, &v));
    EXPECT_DOUBLE_EQ(v, 55.26214599609375);
    EXPECT_EQ(device->ReadSMNReg32(0x59C00), 0u) << "the SMN index is put back";
    // Board P659's thermal diode (LM96163 at 0x98), its EMC1412 at 0xF8 and its MAX31875 sensors at 0x90, 0x92,
    // 0x94 on line 10.
    ASSERT_TRUE(thermal->HasThermalDiode());
    ASSERT_TRUE(thermal->GetThermalSensorReading(static_cast<Type>(39), &v));
    EXPECT_EQ(v, 47.5);
    EXPECT_EQ(thermal->GetExternalSensorLabels(),
              (std::vector<std::string>{"EMC1412_F8", "MAX31875_90", "MAX31875_92", "MAX31875_94"}));
    const double board[4] = {44.625, 36.5, 38.0, 41.25};
    for (std::uint32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(thermal->GetExtSensorReading(static_cast<Type>(157), i, &v)) << i;
        EXPECT_NEAR(v, board[i], 0.5) << i; // the part's reading moves a little over time
    }
    EXPECT_TRUE(logged("CTarsa21ThermalControl::InitExternalThermalSensors() EMC1412 Detected at 0xF8"));
    EXPECT_TRUE(logged("CTarsa21ThermalControl::InitExternalThermalSensors() Board : P659"));
    EXPECT_TRUE(logged("CTarsa21ThermalControl::InitTdiodes() TDIODE LM96163 Detected at 0x98"));
    // The thermal-monitor variables of the board sensors read the sensor their label names.
    char error[256] = {};
    ASSERT_TRUE(thermal->ParseConfigFile(nullptr, error));
    ASSERT_EQ(thermal->GetVariableCount(), 72);
    float f = 0;
    ASSERT_TRUE(thermal->GetVariableValue(thermal->GetVariableIndex("MAX31875_94"), &f));
    EXPECT_NEAR(f, 41.25f, 0.5f);
    ASSERT_TRUE(thermal->GetVariableValue(thermal->GetVariableIndex("MAX31875_90"), &f));
    EXPECT_NEAR(f, 36.5f, 0.5f);
    ASSERT_TRUE(thermal->GetVariableValue(thermal->GetVariableIndex("EMC1412_F8"), &f));
    EXPECT_EQ(f, 44.625f);
    EXPECT_FALSE(thermal->GetVariableValue(thermal->GetVariableIndex("EMC1412_B8"), &f)) << "not on this board";
    ASSERT_TRUE(thermal->GetVariableValue(thermal->GetVariableIndex("LM96163"), &f));
    EXPECT_EQ(f, 47.5f);
    EXPECT_EQ(thermal->GetTempMin(), 35.0);
    EXPECT_EQ(thermal->GetTempMax(), 86.0);
    // The firmware drives the fan.
    EXPECT_TRUE(thermal->IsFanControlSupported());
    EXPECT_TRUE(thermal->IsFirmwareFanPath());
    EXPECT_EQ(thermal->GetRPMs(), 1500);
    EXPECT_EQ(thermal->GetFanSpeedSetting(), 51u);
    std::int32_t edges = 0;
    ASSERT_TRUE(thermal->GetFanEdgePerRevolution(&edges));
    EXPECT_EQ(edges, 2);
    EXPECT_TRUE(thermal->SetFanSpeedSetting(60));
    // The firmware mirrors the forced PWM (153 of 255) into the duty register ...
    EXPECT_EQ(thermal->GetFanSpeedSetting(), 60u);
    EXPECT_TRUE(thermal->SetFanSpeedSetting(100));
    EXPECT_EQ(thermal->GetFanSpeedSetting(), 100u);
    EXPECT_TRUE(thermal->SetManualRPMControl(true));
    // ... and gives its own duty back when the fan is no longer forced.
    EXPECT_TRUE(thermal->SetManualRPMControl(false));
    EXPECT_EQ(thermal->GetFanSpeedSetting(), 51u);
    EXPECT_FALSE(logged("setting speed via firmware fan control failed"));
}

TEST_F(Tarsa2xDemoPower, GatingStates)
{
    CGraphicsDevice* device = demo();
    ASSERT_NE(device, nullptr);
    auto* pm = dynamic_cast<CTarsa21PowerManagementControl*>(device->GetPowerManagementControl());
    ASSERT_NE(pm, nullptr);
    // The GFX block is on, through its SMN address and through the MMIO form above the direct aperture, which
    // MM_INDEX/MM_DATA reach (one register behind both addresses).
    EXPECT_TRUE(pm->IsPowerGatingStatusSupported(6));
    EXPECT_TRUE(pm->IsPowerGatingStateSupported(36));
    EXPECT_FALSE(pm->GetPowerGatingState(36));
    EXPECT_TRUE(pm->IsClockGatingStatusSupported(1));
    EXPECT_EQ(pm->GetPowerGatingPoweredOnTiles(8, nullptr, 0), 16);
    EXPECT_TRUE(pm->IsClockGatingStatusSupported(30));
    EXPECT_TRUE(pm->GetPowerGatingInstanceStatus(2, 0));
    // The GFX block powered down (through its SMN address): the MMIO form follows.
    device->WriteSMNReg32(0xEC43C0, 1);
    EXPECT_FALSE(pm->IsClockGatingStatusSupported(1));
    EXPECT_EQ(pm->GetPowerGatingPoweredOnTiles(8, nullptr, 0), 0);
    device->WriteSMNReg32(0xEC43C0, 2);
    EXPECT_TRUE(pm->IsClockGatingStatusSupported(1));
}

// The power numbers through their selector/data pair: selector 0xB2, 0xB4, 0xB0, 0xB6 by kind, the number in
// bits 31..16 of the data register (authored 250, 300, 220 and 330).
TEST_F(Tarsa2xDemoPower, PowerNumbers)
{
    CGraphicsDevice* device = demo();
    ASSERT_NE(device, nullptr);
    CPowerManagementControl* pm = device->GetPowerManagementControl();
    ASSERT_NE(pm, nullptr);
    const std::uint32_t expected[] = {250, 300, 220, 330};
    for (std::uint32_t kind = 0; kind < 4; ++kind) {
        std::uint32_t value = 0;
        ASSERT_TRUE(pm->GetPowerNumber(kind, &value)) << kind;
        EXPECT_EQ(value, expected[kind]) << kind;
    }
    std::uint32_t value = 7;
    EXPECT_FALSE(pm->GetPowerNumber(4, &value));
}

} // namespace
} // namespace hvx::test
