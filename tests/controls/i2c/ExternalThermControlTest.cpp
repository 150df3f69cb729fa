// Board temperature sensors against a register-map double of the I2C control: register bytes to degrees,
// detection, retries, the remote offset bytes and the clock setting around each two-byte read.
#include "controls/ControlsTestSupport.h"

#include "controls/I2CControl.h"
#include "controls/i2c/ExternalThermControl.h"

#include <deque>
#include <map>
#include <memory>

namespace hvx::test {

// Slaves of byte-addressed registers on lines 9 and 10: a write of [address, register] sets the pointer,
// a longer write stores the bytes after it; a read returns the register's bytes. Faults per register.
class RegisterMapI2C : public CI2CControl {
public:
    RegisterMapI2C() : CI2CControl(static_cast<CGraphicsDevice*>(nullptr), 0, 0, &kLines, &kLines) {}
    void SetI2CClock(std::uint32_t setting) override { clock = setting; }
    std::uint32_t GetI2CClock() override { return clock; }
    bool FreeBus(std::uint32_t*) override { return true; }
    bool DC_I2C_Setdata(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t mode,
                        std::uint32_t* status) override
    {
        modes.push_back(mode);
        return WriteLineData(count, bytes, status);
    }
    bool DC_I2C_Getdata(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t mode,
                        std::uint32_t* status) override
    {
        modes.push_back(mode);
        return ReadLineData(address, count, buffer, status);
    }
    bool WriteLineData(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t* status) override
    {
        auto slave = slaves.find(bytes[0] & 0xFE);
        if (slave == slaves.end() || count < 2)
            return nak(status);
        pointer[bytes[0] & 0xFE] = bytes[1];
        for (std::uint16_t i = 2; i < count; ++i) {
            slave->second[bytes[1]] = {bytes[i]};
            written.push_back({bytes[1], bytes[i]});
        }
        *status = I2C_STATUS_OK;
        return true;
    }
    bool ReadLineData(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t* status) override
    {
        auto slave = slaves.find(address & 0xFE);
        if (slave == slaves.end())
            return nak(status);
        const std::uint8_t reg = pointer[address & 0xFE];
        clockDuringRead.push_back(clock);
        auto& fails = failReads[reg];
        if (!fails.empty()) {
            const bool fail = fails.front();
            fails.pop_front();
            if (fail)
                return nak(status);
        }
        if (ffReads[reg] > 0) {
            --ffReads[reg];
            for (std::uint16_t i = 0; i < count; ++i)
                buffer[i] = 0xFF;
        } else {
            const auto& bytes = slave->second[reg];
            for (std::uint16_t i = 0; i < count; ++i)
                buffer[i] = i < bytes.size() ? bytes[i] : 0;
        }
        ++reads[reg];
        *status = I2C_STATUS_OK;
        return true;
    }
    bool nak(std::uint32_t* status)
    {
        *status = I2C_STATUS_SW_TIMEOUT;
        return false;
    }
    std::map<std::uint8_t, std::vector<std::uint8_t>>& slave(std::uint8_t address) { return slaves[address]; }

    static inline const std::vector<std::int32_t> kLines = {9, 10};
    std::uint32_t clock = 0;
    std::map<std::uint8_t, std::map<std::uint8_t, std::vector<std::uint8_t>>> slaves;
    std::map<std::uint8_t, std::uint8_t> pointer;
    std::map<std::uint8_t, unsigned> ffReads, reads;
    std::map<std::uint8_t, std::deque<bool>> failReads;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> written;
    std::vector<std::uint32_t> clockDuringRead, modes;
};

// A graphics device whose I2C control is the register-map double (or none).
class SensorDevice : public TestGraphicsDevice {
public:
    using TestGraphicsDevice::TestGraphicsDevice;
    CI2CControl* GetI2CControl() override { return i2c; }
    CI2CControl* i2c = nullptr;
};

class ExternalThermTest : public ControlLogTest {
protected:
    void SetUp() override
    {
        ControlLogTest::SetUp();
        m_i2c = std::make_unique<RegisterMapI2C>();
        m_device.i2c = m_i2c.get();
    }
    void TearDown() override
    {
        m_device.i2c = nullptr;
        m_i2c.reset();
        ControlLogTest::TearDown();
    }
    std::unique_ptr<RegisterMapI2C> m_i2c;
    std::map<std::uint32_t, std::uint32_t> m_regs;
    SensorDevice m_device{m_regs};
};

TEST_F(ExternalThermTest, Lm96163)
{
    auto& regs = m_i2c->slave(0x98);
    regs[0xFE] = {0x01};
    regs[0x01] = {0x7F};
    CThermalLM96163Control absent(&m_device, 10, 0x98);
    double t = 0;
    EXPECT_FALSE(absent.Detect()); // remote diode absent
    EXPECT_FALSE(absent.GetTemperature(t));

    regs[0x01] = {0xE7};
    regs[0x10] = {0xA0};
    CThermalLM96163Control lm(&m_device, 10, 0x98);
    ASSERT_TRUE(lm.Detect());
    ASSERT_TRUE(lm.GetTemperature(t));
    EXPECT_DOUBLE_EQ(t, -24.375);
    EXPECT_TRUE(logHas("CThermalLM96163Control::Detect() PASS. byte1 = "));

    // 0xFF answers are retried with one counter for both registers.
    m_i2c->ffReads[0x10] = 3;
    m_i2c->ffReads[0x01] = 2;
    m_i2c->reads.clear();
    ASSERT_TRUE(lm.GetTemperature(t));
    EXPECT_DOUBLE_EQ(t, -24.375);
    EXPECT_EQ(m_i2c->reads[0x10], 4u);
    EXPECT_EQ(m_i2c->reads[0x01], 3u);
    // 0xFF on every try: false after the retries (a remote -1 °C cannot be read).
    m_i2c->ffReads[0x10] = 100;
    m_i2c->ffReads[0x01] = 100;
    m_i2c->reads.clear();
    EXPECT_FALSE(lm.GetTemperature(t));
    EXPECT_EQ(m_i2c->reads[0x10] + m_i2c->reads[0x01], 12u);

    CThermalLM96163Control wrongId(&m_device, 10, 0x98);
    regs[0xFE] = {0x02};
    EXPECT_FALSE(wrongId.Detect());
}

TEST_F(ExternalThermTest, Lm96163RemoteOffsetBytes)
{
    m_i2c->slave(0x98);
    CThermalLM96163Control lm(&m_device, 10, 0x98);
    struct Case {
        double offset;
        std::uint8_t high, low;
    };
    for (auto c : {Case{1.3, 0x01, 0x40}, Case{-1.25, 0xFE, 0xC0}, Case{-1.0, 0xFF, 0x00}}) {
        m_i2c->written.clear();
        m_i2c->modes.clear();
        ASSERT_TRUE(lm.SetRemoteOffset(c.offset));
        using W = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
        EXPECT_EQ(m_i2c->written, (W{{0x11, c.high}, {0x12, c.low}})) << c.offset;
        EXPECT_EQ(m_i2c->modes, (std::vector<std::uint32_t>{1, 1}));
    }
    CThermalLM96163Control nobody(&m_device, 10, 0x9A);
    EXPECT_FALSE(nobody.SetRemoteOffset(1.0));
}

TEST_F(ExternalThermTest, Emc1414)
{
    auto& regs = m_i2c->slave(0x98);
    regs[0xFD] = {0x20};
    regs[0x01] = {0x00};
    CTHermalEMC1414Control zero(&m_device, 10, 0x98, "External Temperature 0 via EMC 1412");
    EXPECT_FALSE(zero.Detect());
    std::string name;
    EXPECT_FALSE(zero.GetSensorName(name));

    regs[0x01] = {0xC8};
    regs[0x10] = {0x60};
    CTHermalEMC1414Control emc(&m_device, 10, 0x98, "External Temperature 0 via EMC 1412");
    ASSERT_TRUE(emc.Detect());
    double t = 0;
    ASSERT_TRUE(emc.GetTemperature(t));
    EXPECT_DOUBLE_EQ(t, 200.375); // the high byte is unsigned
    ASSERT_TRUE(emc.GetSensorName(name));
    EXPECT_EQ(name, "External Temperature 0 via EMC 1412");
    m_i2c->failReads[0x10] = {true};
    EXPECT_FALSE(emc.GetTemperature(t));
    CTHermalEMC1414Control wrongLine(&m_device, 3, 0x98, "None");
    EXPECT_FALSE(wrongLine.GetTemperature(t)); // not detected, and line 3 does not exist
}

TEST_F(ExternalThermTest, TwoByteSensorsAndTheClockSetting)
{
    struct Case {
        bool tmp102;
        std::uint8_t b0, b1;
        double celsius;
    };
    for (auto c : {Case{true, 0x19, 0x00, 25.0}, Case{true, 0xFF, 0xC0, -0.25}, Case{false, 0x19, 0x80, 25.5},
                   Case{false, 0xFF, 0x80, -0.5}}) {
        auto& regs = m_i2c->slave(0x90);
        regs[0x01] = {0x60, 0xA0};
        regs[0x02] = {0x4B, 0x00};
        regs[0x00] = {c.b0, c.b1};
        m_i2c->clock = 3;
        m_i2c->clockDuringRead.clear();
        std::unique_ptr<CExternalThermControl> sensor;
        if (c.tmp102)
            sensor = std::make_unique<CTHermalTMP102Control>(&m_device, 10, 0x90);
        else
            sensor = std::make_unique<CTHermalMAX31875Control>(&m_device, 10, 0x90);
        ASSERT_TRUE(sensor->Detect());
        double t = 99;
        ASSERT_TRUE(sensor->GetTemperature(t));
        EXPECT_DOUBLE_EQ(t, c.celsius);
        // Setting 1 during each read, the previous setting right after it.
        EXPECT_EQ(m_i2c->clockDuringRead, (std::vector<std::uint32_t>{1, 1}));
        EXPECT_EQ(m_i2c->clock, 3u);
        m_i2c->failReads[0x00] = {true};
        EXPECT_FALSE(sensor->GetTemperature(t));
        EXPECT_EQ(t, 0.0);
        EXPECT_EQ(m_i2c->clock, 3u);
    }
    CTHermalTMP102Control other(&m_device, 10, 0x92);
    EXPECT_FALSE(other.Detect());
}

TEST_F(ExternalThermTest, Tmp4xx)
{
    auto& regs = m_i2c->slave(0x9A);
    regs[0xFE] = {0x55};
    regs[0xFF] = {0x31};
    regs[0x01] = {0xFF};
    regs[0x10] = {0xC0};
    CTHermalTMP4XXControl tmp(&m_device, 10, 0x9A, 0x31);
    ASSERT_TRUE(tmp.Detect());
    double t = 0;
    ASSERT_TRUE(tmp.GetTemperature(t));
    EXPECT_DOUBLE_EQ(t, -0.25);
    EXPECT_EQ(m_i2c->modes[0], 2u); // the register pointer begins the transaction
    EXPECT_EQ(m_i2c->modes[1], 1u);
    // One of the two reads failing: false and 0.
    m_i2c->failReads[0x10] = {true};
    EXPECT_FALSE(tmp.GetTemperature(t));
    EXPECT_EQ(t, 0.0);

    // Built with id 0: the chip's id chooses the registers.
    CTHermalTMP4XXControl byChip(&m_device, 10, 0x9A, 0);
    EXPECT_EQ(byChip.GetDeviceId(), 0x31);
    ASSERT_TRUE(byChip.Detect());
    ASSERT_TRUE(byChip.GetTemperature(t));
    EXPECT_DOUBLE_EQ(t, -0.25);

    // An id outside the table is never detected, even when the chip answers 0x55.
    CTHermalTMP4XXControl unknown(&m_device, 10, 0x9A, 0x77);
    EXPECT_FALSE(unknown.Detect());
    regs[0xFF] = {0x99};
    CTHermalTMP4XXControl unknownByChip(&m_device, 10, 0x9A, 0);
    EXPECT_FALSE(unknownByChip.Detect());
    EXPECT_FALSE(unknownByChip.GetTemperature(t));
}

TEST_F(ExternalThermTest, NoI2CControlFailsEveryStep)
{
    // A device without an I2C control, and no device at all.
    m_device.i2c = nullptr;
    CThermalLM96163Control lm(&m_device, 10, 0x98);
    CTHermalTMP102Control tmp(&m_device, 10, 0x90);
    CTHermalTMP4XXControl tmp4(nullptr, 10, 0x9A, 0x31);
    double t = 5;
    EXPECT_FALSE(lm.Detect());
    EXPECT_FALSE(tmp.GetTemperature(t));
    EXPECT_EQ(t, 0.0);
    EXPECT_FALSE(tmp4.Detect());
}

} // namespace hvx::test
