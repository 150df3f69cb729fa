// The first-generation SMBus entry points: status per call, no controller, bad indexes, the probe that
// writes nothing and the register protocol.
#include "access/ChipsetTestFixture.h"

#include "api/Vestrel.h"
#include "controls/i2c/SMBUS.h"
#include "platform/sim/models/SmbusHostModel.h"

#include <map>

using namespace hvx::platform::sim;

namespace hvx::test {

class SmbusApiTest : public ChipsetTest {
protected:
    void SetUp() override
    {
        ChipsetTest::SetUp();
        CSMBUSManager::ResetForTests();
    }
    void TearDown() override
    {
        CSMBUSManager::ResetForTests();
        ChipsetTest::TearDown();
    }
    std::shared_ptr<Machine> machine(bool withController)
    {
        MachineBuilder b;
        host(b);
        if (withController) {
            SmbusHostSpec spec;
            spec.identifier = 0x790B1022;
            auto model = SmbusHostModel::attach(b, spec);
            m_spd = std::make_shared<SpdEeprom>();
            m_spd->bytes()[2] = 0x0C;
            model->addDevice(0, 0xA0, m_spd);
            m_regs = std::make_shared<ClockGeneratorImage>(std::vector<std::uint8_t>(8, 0));
            model->addDevice(1, 0x5C, m_regs);
        }
        return install(b);
    }
    std::shared_ptr<SpdEeprom> m_spd;
    std::shared_ptr<ClockGeneratorImage> m_regs;
};

TEST_F(SmbusApiTest, StatusRows)
{
    machine(true);
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    std::uint8_t block[4] = {1, 2, 3, 4};
    struct Row {
        const char* call;
        int32_t status;
    };
    const Row rows[] = {
        {"ByteDataRead 0xA0", VESTREL_SMBUS_ByteDataRead(0, 0xA0, 2, &byte)},
        {"ByteDataRead absent slave", VESTREL_SMBUS_ByteDataRead(0, 0xA8, 2, &byte)},
        {"ByteDataRead controller 2", VESTREL_SMBUS_ByteDataRead(2, 0xA0, 2, &byte)},
        {"ByteDataWrite", VESTREL_SMBUS_ByteDataWrite(0, 0xA0, 0x50, 0x66)},
        {"WordDataRead", VESTREL_SMBUS_WordDataRead(0, 0xA0, 2, &word)},
        {"WordDataWrite (the EEPROM refuses words)", VESTREL_SMBUS_WordDataWrite(0, 0xA0, 2, 0x1234)},
        {"ByteWrite", VESTREL_SMBUS_ByteWrite(0, 0xA0, 2)},
        {"ByteRead", VESTREL_SMBUS_ByteRead(0, 0xA0, &byte)},
        {"BlockWrite on port 1", VESTREL_SMBUS_BlockWrite(1, 0x5C, 0, block, 4)},
        {"BlockRead on port 1", VESTREL_SMBUS_BlockRead(1, 0x5C, 0, block, 4)},
        {"Detect 0xA0", VESTREL_SMBUS_Detect(0xA0)},
        {"Detect 0x5C (controller 1)", VESTREL_SMBUS_Detect(0x5C)},
        {"Detect absent", VESTREL_SMBUS_Detect(0x30)},
    };
    const int32_t expected[] = {0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1};
    // Port 1's image slave answers blocks only: the receive byte of Detect NAKs there.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(rows[i].status, expected[i]) << rows[i].call;
    EXPECT_EQ(m_spd->bytes()[0x50], 0x66);
}

TEST_F(SmbusApiTest, NoControllerAnswersOne)
{
    machine(false);
    std::uint8_t byte = 0;
    EXPECT_EQ(VESTREL_SMBUS_ByteDataRead(0, 0xA0, 0, &byte), 1);
    EXPECT_EQ(VESTREL_SMBUS_Detect(0xA0), 1);
    std::uint32_t value = 0;
    EXPECT_EQ(VESTREL_SMBUS_MMRegRead32(0, 0xA0, 0, &value), 1);
}

TEST_F(SmbusApiTest, DetectWritesNothingIntoTheSlave)
{
    auto m = machine(true);
    m->trace().enable();
    EXPECT_EQ(VESTREL_SMBUS_Detect(0xA0), 0);
    EXPECT_EQ(m_spd->writes(), 0u);
    // Only the receive-byte code went to the control register.
    for (const auto& a : m->trace().filter(TraceFilter().kind(AccessKind::Io).at(0xB02).writes()))
        EXPECT_EQ(a.value & 0x1C, 0x04u);
}

TEST_F(SmbusApiTest, RegisterProtocol)
{
    // A slave of 32-bit registers: the number at command 1, a value to write at 2, the value read at 3.
    class RegisterSlave : public SmbusDevice {
    public:
        bool blockWrite(std::uint8_t command, const std::vector<std::uint8_t>& bytes) override
        {
            if (bytes.size() != 4)
                return false;
            const std::uint32_t v = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
            if (command == 1)
                selected = v;
            else if (command == 2)
                regs[selected] = v;
            else
                return false;
            return true;
        }
        bool blockRead(std::uint8_t command, std::uint8_t requested, std::vector<std::uint8_t>& out) override
        {
            if (command != 3 || requested != 4)
                return false;
            const std::uint32_t v = regs[selected];
            out = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
            return true;
        }
        std::uint32_t selected = 0;
        std::map<std::uint32_t, std::uint32_t> regs;
    };
    MachineBuilder b;
    host(b);
    auto model = SmbusHostModel::attach(b, SmbusHostSpec{});
    auto slave = std::make_shared<RegisterSlave>();
    model->addDevice(0, 0x5C, slave);
    install(b);
    EXPECT_EQ(VESTREL_SMBUS_MMRegWrite32(0, 0x5C, 0x11223344, 0xA1B2C3D4), 0);
    EXPECT_EQ(slave->regs[0x11223344], 0xA1B2C3D4u);
    std::uint32_t value = 0;
    EXPECT_EQ(VESTREL_SMBUS_MMRegRead32(0, 0x5C, 0x11223344, &value), 0);
    EXPECT_EQ(value, 0xA1B2C3D4u);
    EXPECT_EQ(VESTREL_SMBUS_MMRegRead32(0, 0x5E, 0x11223344, &value), 1);
}

} // namespace hvx::test
