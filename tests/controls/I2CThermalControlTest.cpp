// The I2C thermal and fan control against the simulated I2C bus: probing, temperatures with their retry
// budget, tachometer and duty, manual fan control and the transfer faults.
#include "controls/I2CThermalControl.h"

#include "ControlsTestSupport.h"
#include "support/SimI2CControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace hvx::test {
namespace {

using hvx::platform::sim::Emc2103Part;
using hvx::platform::sim::I2CBus;
using hvx::platform::sim::Lm6xPart;

class I2CDevice : public TestGraphicsDevice {
public:
    I2CDevice(std::map<std::uint32_t, std::uint32_t>& regs, I2CBus& bus)
        : TestGraphicsDevice(regs), i2c(this, bus, {1, 2})
    {
    }
    CI2CControl* GetI2CControl() override { return &i2c; }
    SimI2CControl i2c;
};

class I2CThermalControlTest : public ControlLogTest {
protected:
    std::unique_ptr<CI2CThermalControl> make() { return std::make_unique<CI2CThermalControl>(&m_device, true); }
    std::size_t transfersTo(std::uint8_t address)
    {
        std::size_t n = 0;
        for (const auto& t : m_bus.transfers())
            n += (t.address & 0xFE) == address;
        return n;
    }
    std::map<std::uint32_t, std::uint32_t> m_regs;
    I2CBus m_bus;
    I2CDevice m_device{m_regs, m_bus};
};

TEST_F(I2CThermalControlTest, FindsAnLm63OnTheSecondLineAndStopsThere)
{
    m_bus.attach(2, 0x98, std::make_unique<Lm6xPart>(30.0));
    auto control = make();
    EXPECT_TRUE(control->IsLM6xDetected());
    EXPECT_FALSE(control->IsLM64Detected());
    EXPECT_EQ(control->GetI2CLine(), 2u);
    EXPECT_EQ(control->GetI2CAddress(), 0x98);
    EXPECT_TRUE(logHas("Detecting LM63 on DDC line 1"));
    EXPECT_TRUE(logHas("Detecting LM63 on DDC line 2"));
    EXPECT_TRUE(logHas("Detected LM6x or compatible on DDC line  2"));
    EXPECT_FALSE(logHas("Detecting LM64"));
    for (std::uint8_t other : {0x30, 0x9C, 0x5C, 0x9A})
        EXPECT_EQ(transfersTo(other), 0u) << int(other);
    EXPECT_TRUE(control->IsThermalControlSupported());
    EXPECT_TRUE(control->IsFanControlSupported());
    double t = 0;
    EXPECT_TRUE(control->GetRemoteTemperature(&t));
    EXPECT_DOUBLE_EQ(t, 30.0);
}

TEST_F(I2CThermalControlTest, ProbeOrderAndDetectionFlags)
{
    struct Case {
        std::uint8_t address;
        bool lm64, lm6x, emc;
        const char* detected;
    };
    const Case cases[] = {{0x30, true, true, false, "Detected LM64 on DDC line  1"},
                          {0x9C, true, true, false, "Detected LM64 on DDC line  1"},
                          {0x5C, false, false, true, "Detected EMC2103 on DDC line  1"},
                          {0x9A, false, true, false, "Detected LM6x or compatible on DDC line  1"}};
    for (const Case& c : cases) {
        I2CBus bus;
        if (c.emc)
            bus.attach(1, c.address, std::make_unique<Emc2103Part>());
        else
            bus.attach(1, c.address, std::make_unique<Lm6xPart>());
        I2CDevice device(m_regs, bus);
        CI2CThermalControl control(&device, true);
        EXPECT_EQ(control.IsLM64Detected(), c.lm64) << int(c.address);
        EXPECT_EQ(control.IsLM6xDetected(), c.lm6x);
        EXPECT_EQ(control.IsEMC2103Detected(), c.emc);
        EXPECT_TRUE(control.IsThermalControlSupported());
        EXPECT_TRUE(logHas(c.detected));
    }
}

TEST_F(I2CThermalControlTest, NakedProbeIsNoDetection)
{
    // A stale byte from an earlier transfer must not fake an identification.
    auto& part = m_bus.attach(1, 0x98, std::make_unique<Lm6xPart>());
    part.nakNext(100);
    auto control = make();
    EXPECT_FALSE(control->IsLM6xDetected());
    EXPECT_FALSE(control->IsEMC2103Detected());
    EXPECT_EQ(control->GetRPMs(), 0);
    EXPECT_EQ(control->GetFanSpeedSetting(), 0u);
    double t = 5;
    EXPECT_TRUE(control->GetRemoteTemperature(&t));
    EXPECT_EQ(t, 0.0);
    EXPECT_FALSE(control->SetManualRPMControl(true));
    EXPECT_TRUE(logHas("I2C based manual fan control not available."));
}

TEST_F(I2CThermalControlTest, OpenDiodeLeavesTheControlWithoutTemperature)
{
    auto& part = m_bus.attach(1, 0x98, std::make_unique<Lm6xPart>());
    part.reg(0x02) = 0x04;
    auto control = make();
    EXPECT_TRUE(control->IsLM6xDetected());
    EXPECT_FALSE(control->IsThermalControlSupported());
    EXPECT_FALSE(control->IsFanControlSupported());
    EXPECT_TRUE(logHas("LM6x detected, but could be missing connections to TDIODE on ASIC."));
    EXPECT_EQ(transfersTo(0x98) % 2, 0u);
    for (const auto& t : m_bus.transfers())
        if (!t.read && !t.bytes.empty()) {
            EXPECT_NE(t.bytes[0], 0x46) << "fan checked";
        }
}

TEST_F(I2CThermalControlTest, TheNumbers)
{
    auto& lm = m_bus.attach(1, 0x98, std::make_unique<Lm6xPart>());
    auto control = make();
    ASSERT_TRUE(control->IsLM6xDetected());
    struct Temperature {
        std::uint8_t integer, fraction;
        double celsius;
    };
    for (const Temperature& c :
         {Temperature{0x19, 0x60, 25.375}, Temperature{0xFE, 0xE0, -1.125}, Temperature{0x80, 0x00, -128.0}}) {
        lm.reg(0x01) = c.integer;
        lm.reg(0x10) = c.fraction;
        double t = 0;
        ASSERT_TRUE(control->GetRemoteTemperature(&t));
        EXPECT_DOUBLE_EQ(t, c.celsius);
    }
    lm.followDuty(false);
    struct Tach {
        std::uint16_t count;
        std::int32_t rpm;
    };
    for (const Tach& c : {Tach{0, 0}, Tach{1800, 3000}, Tach{1, 5400000}}) {
        lm.reg(0x46) = static_cast<std::uint8_t>(c.count);
        lm.reg(0x47) = static_cast<std::uint8_t>(c.count >> 8);
        EXPECT_EQ(control->GetRPMs(), c.rpm) << c.count;
    }
    struct Duty {
        std::uint8_t p, duty;
        std::uint32_t percent;
    };
    for (const Duty& c : {Duty{0, 1, 50}, Duty{0x80, 1, 50}, Duty{0x80, 5, 100}, Duty{10, 5, 25}}) {
        lm.reg(0x4D) = c.p;
        lm.reg(0x4C) = c.duty;
        EXPECT_EQ(control->GetFanSpeedSetting(), c.percent) << int(c.p) << " " << int(c.duty);
    }
    lm.reg(0x4D) = 50; // full scale 100
    control->SetFanSpeedSetting(40);
    EXPECT_EQ(lm.reg(0x4C), 40);
    EXPECT_EQ(lm.reg(0x4A) & 0x08, 0);
}

TEST_F(I2CThermalControlTest, Emc2103Numbers)
{
    auto& emc = m_bus.attach(1, 0x5C, std::make_unique<Emc2103Part>(25.375, -1.125));
    auto control = make();
    ASSERT_TRUE(control->IsEMC2103Detected());
    double t = 0;
    ASSERT_TRUE(control->GetRemoteTemperature(&t));
    EXPECT_DOUBLE_EQ(t, 25.375);
    ASSERT_TRUE(control->GetSecondaryRemoteTemperature(&t));
    EXPECT_DOUBLE_EQ(t, -1.125);
    emc.followDuty(false);
    emc.reg(0x42) = 0x20;
    emc.reg(0x4E) = 0x0F;
    emc.reg(0x4F) = 0x00;
    EXPECT_EQ(control->GetRPMs(), 16384);
    emc.followDuty(true);
    control->SetFanSpeedSetting(100);
    EXPECT_EQ(emc.reg(0x40), 255);
    EXPECT_EQ(control->GetFanSpeedSetting(), 100u);
    EXPECT_GT(control->GetRPMs(), 0);
    // Above 100 % is refused: 101 % would wrap to a duty of 1.
    control->SetFanSpeedSetting(101);
    EXPECT_EQ(emc.reg(0x40), 255);
    EXPECT_TRUE(logHas("CI2CThermalControl::SetFanSpeedSetting() - speed above 100 % refused : 101"));
    EXPECT_TRUE(control->SetManualRPMControl(true));
    EXPECT_EQ(emc.reg(0x50) & 0x20, 0);
    EXPECT_EQ(emc.reg(0x42) & 0x80, 0);
    EXPECT_EQ(emc.reg(0x43) & 0x40, 0);
    EXPECT_TRUE(control->GetManualRPMControl());
}

TEST_F(I2CThermalControlTest, RetriesShareOneBudget)
{
    struct Case {
        unsigned fractionFF, integerFF;
        bool ok;
        const char* text;
    };
    const Case cases[] = {{10, 0, true, nullptr},
                          {11, 0, false, "GetRemoteTemperature() - timeout while attempting to read TEMP LSB."},
                          {6, 4, true, nullptr},
                          {6, 5, false, "GetRemoteTemperature() - timeout while attempting to read TEMP MSB."},
                          {0, 11, false, "GetRemoteTemperature() - timeout while attempting to read TEMP MSB."}};
    for (const Case& c : cases) {
        I2CBus bus;
        auto& lm = bus.attach(1, 0x98, std::make_unique<Lm6xPart>(12.5));
        I2CDevice device(m_regs, bus);
        CI2CThermalControl control(&device, true);
        lm.readFFTimes(0x10, c.fractionFF);
        lm.readFFTimes(0x01, c.integerFF);
        double t = 0;
        EXPECT_EQ(control.GetRemoteTemperature(&t), c.ok) << c.fractionFF << "/" << c.integerFF;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(t, 12.5);
        } else {
            EXPECT_TRUE(logHas(c.text));
        }
    }
    // An integer byte of 0xFF (between -1 and 0 degrees) is never accepted.
    I2CBus bus;
    auto& lm = bus.attach(1, 0x98, std::make_unique<Lm6xPart>(-0.5));
    I2CDevice device(m_regs, bus);
    CI2CThermalControl control(&device, true);
    double t = 0;
    EXPECT_FALSE(control.GetRemoteTemperature(&t));
    EXPECT_EQ(lm.reg(0x01), 0xFF);
}

TEST_F(I2CThermalControlTest, TransferFaultsGiveTheirErrorLines)
{
    struct Case {
        std::function<void(I2CDevice&, Lm6xPart&)> arm;
        const char* text;
    };
    const Case cases[] = {
        {[](I2CDevice& d, Lm6xPart&) { d.i2c.breakLine(1); },
         "CI2CThermalControl::GetRemoteTemperature() - failed to set DDC line to : 1"},
        {[](I2CDevice&, Lm6xPart& p) { p.nakNext(1); },
         "CI2CThermalControl::GetRemoteTemperature() - failed to perform I2C write."},
        {[](I2CDevice& d, Lm6xPart&) { d.i2c.setFreeStatus(2); },
         "CI2CThermalControl::GetRemoteTemperature() - failed to free I2C bus."},
    };
    for (const Case& c : cases) {
        I2CBus bus;
        auto& lm = bus.attach(1, 0x98, std::make_unique<Lm6xPart>());
        I2CDevice device(m_regs, bus);
        CI2CThermalControl control(&device, true);
        ASSERT_TRUE(control.IsLM6xDetected());
        c.arm(device, lm);
        double t = 7;
        EXPECT_FALSE(control.GetRemoteTemperature(&t));
        EXPECT_TRUE(logHas(c.text)) << c.text;
    }
}

TEST_F(I2CThermalControlTest, ManualControlAnswersFalseWhileARegisterMismatches)
{
    {
        I2CBus bus;
        auto& lm = bus.attach(1, 0x98, std::make_unique<Lm6xPart>());
        I2CDevice device(m_regs, bus);
        CI2CThermalControl control(&device, true);
        EXPECT_TRUE(control.SetManualRPMControl(true));
        EXPECT_TRUE(control.GetManualRPMControl());
        lm.refuseWrites(0x4A);
        EXPECT_FALSE(control.SetManualRPMControl(false));
        const std::string text = log();
        EXPECT_LT(text.rfind("LM6x manual fan control set successfully."), text.rfind("ManualRPMControl = 0"));
        EXPECT_TRUE(control.GetManualRPMControl());
    }
    struct Case {
        std::uint8_t reg;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {0x50, "new_lut_configuration write failed, read = 0x", "new_lut_configuration write failed again!!"},
        {0x42, "new_fan_configuration write failed, read = 0x", "new_fan_configuration write failed again!!"},
        {0x43, "new_fan_configuration_2 write failed, read = 0x", "new_fan_configuration_2 write failed again!!"}};
    for (const Case& c : cases) {
        I2CBus bus;
        auto& emc = bus.attach(1, 0x5C, std::make_unique<Emc2103Part>());
        I2CDevice device(m_regs, bus);
        CI2CThermalControl control(&device, true);
        emc.reg(0x50) = 0x20;
        emc.reg(0x43) = 0x40;
        emc.refuseWrites(c.reg);
        EXPECT_FALSE(control.SetManualRPMControl(true)) << int(c.reg);
        EXPECT_TRUE(logHas(c.first));
        EXPECT_TRUE(logHas(c.second));
    }
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// A control on a known part, without probing.
class PlacedThermalControl : public CI2CThermalControl {
public:
    PlacedThermalControl(CGraphicsDevice* device, std::uint32_t line, std::uint8_t address)
        : CI2CThermalControl(device, false)
    {
        m_I2CLine = line;
        I2CAddress = address;
        LM6xDetected = true;
    }
};

// Two users of one I2C control read parts at the same address on two lines: each transaction keeps its
// line, so neither ever reads the other's part.
TEST_F(I2CThermalControlTest, TransactionsOfTwoUsersDoNotInterleave)
{
    m_bus.attach(1, 0x98, std::make_unique<Lm6xPart>(25.0));
    m_bus.attach(2, 0x98, std::make_unique<Lm6xPart>(50.0));
    PlacedThermalControl first(&m_device, 1, 0x98);
    PlacedThermalControl second(&m_device, 2, 0x98);
    CToolLog::Instance().SetLevel(1); // keep the log small
    std::atomic<int> wrong{0};
    auto run = [&wrong](PlacedThermalControl& control, double expected) {
        for (int i = 0; i < 300; ++i) {
            double t = 0;
            if (!control.GetRemoteTemperature(&t) || t != expected)
                ++wrong;
        }
    };
    std::thread a(run, std::ref(first), 25.0);
    std::thread b(run, std::ref(second), 50.0);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    // Both bytes of a reading select the line (write transfers of the register pointer on each line).
    std::size_t line1 = 0, line2 = 0;
    for (const auto& t : m_bus.transfers())
        if (!t.read)
            (t.line == 1 ? line1 : line2)++;
    EXPECT_EQ(line1, 600u);
    EXPECT_EQ(line2, 600u);
}

} // namespace
} // namespace hvx::test
