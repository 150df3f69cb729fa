// The generic I2C flash control against an EEPROM on the simulated I2C bus: file to part to file, the
// bytes on the wire, the write pause in virtual time, refused ranges and lines, and the GPIO toggle.
#include "controls/GenericI2CFlashControl.h"

#include "ControlsTestSupport.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/SimI2CControl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace hvx::test {
namespace {

using hvx::platform::sim::I2CBus;
using hvx::platform::sim::I2CEeprom;

class FlashDevice : public TestGraphicsDevice {
public:
    FlashDevice(std::map<std::uint32_t, std::uint32_t>& regs, I2CBus& bus)
        : TestGraphicsDevice(regs), i2c(this, bus, {1, 2, 3, 4, 5, 6, 7, 8})
    {
    }
    CI2CControl* GetI2CControl() override { return &i2c; }
    SimI2CControl i2c;
};

class GenericI2CFlashControlTest : public ControlLogTest {
protected:
    void SetUp() override
    {
        ControlLogTest::SetUp();
        hvx::platform::sim::MachineBuilder builder;
        m_machine = builder.build();
        hvx::platform::Platform::install(m_machine);
        m_bus = std::make_unique<I2CBus>([machine = m_machine] { return machine->virtualClock().now(); });
        m_device = std::make_unique<FlashDevice>(m_regs, *m_bus);
        m_flash = std::make_unique<CGenericI2CFlashControl>(m_device.get());
    }
    void TearDown() override
    {
        m_flash.reset();
        m_device.reset();
        hvx::platform::Platform::install(nullptr);
        ControlLogTest::TearDown();
    }
    std::uint64_t now() { return m_machine->virtualClock().now(); }

    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    std::map<std::uint32_t, std::uint32_t> m_regs;
    std::unique_ptr<I2CBus> m_bus;
    std::unique_ptr<FlashDevice> m_device;
    std::unique_ptr<CGenericI2CFlashControl> m_flash;
    TempDir m_dir;
};

TEST_F(GenericI2CFlashControlTest, FileToPartToFileForBothOffsetWidths)
{
    struct Case {
        std::size_t size;
        unsigned width;
        std::uint32_t flags, start;
    };
    for (const Case& c : {Case{256, 1, 0, 0x10}, Case{32768, 2, 1, 0x1F0}}) {
        auto& eeprom = m_bus->attach(3, 0xA0, std::make_unique<I2CEeprom>(c.size, c.width));
        std::string image;
        for (int i = 0; i < 40; ++i)
            image += static_cast<char>(i * 7 + 1);
        writeFile(m_dir.file("in.bin"), image);
        const std::uint64_t before = now();
        ASSERT_TRUE(m_flash->GenericI2CFlash(3, 0xA0, c.start, m_dir.file("in.bin"), c.flags));
        EXPECT_GE(now() - before, 40 * 5000000ull);
        for (std::size_t i = 0; i < image.size(); ++i)
            EXPECT_EQ(eeprom.content()[c.start + i], static_cast<std::uint8_t>(image[i]));
        ASSERT_TRUE(m_flash->GenericI2CRead(3, 0xA0, c.start, m_dir.file("out.bin"), 40, c.flags));
        EXPECT_EQ(readFile(m_dir.file("out.bin")), image);
        ASSERT_TRUE(m_flash->GenericI2CErase(3, 0xA0, c.start, 40, c.flags));
        for (std::size_t i = 0; i < image.size(); ++i)
            EXPECT_EQ(eeprom.content()[c.start + i], 0xFF);
    }
}

TEST_F(GenericI2CFlashControlTest, BytesOnTheWire)
{
    m_bus->attach(1, 0xA0, std::make_unique<I2CEeprom>(256, 1));
    m_bus->attach(2, 0xA0, std::make_unique<I2CEeprom>(4096, 2));
    writeFile(m_dir.file("three.bin"), std::string("\x01\x02\x03", 3));
    ASSERT_TRUE(m_flash->GenericI2CFlash(1, 0xA0, 0x10, m_dir.file("three.bin"), 0));
    ASSERT_TRUE(m_flash->GenericI2CErase(2, 0xA0, 0x1FF, 2, 1));
    ASSERT_TRUE(m_flash->GenericI2CRead(1, 0xA0, 0x10, m_dir.file("r.bin"), 1, 0));
    const auto transfers = m_bus->transfers();
    ASSERT_EQ(transfers.size(), 7u);
    const std::vector<std::vector<std::uint8_t>> sent = {{0x10, 0x01},       {0x11, 0x02},       {0x12, 0x03},
                                                         {0x01, 0xFF, 0xFF}, {0x02, 0x00, 0xFF}, {0x10}};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(transfers[i].bytes, sent[i]) << i;
        EXPECT_EQ(transfers[i].address, 0xA0);
    }
    EXPECT_EQ(transfers[6].address, 0xA1);
    EXPECT_TRUE(transfers[6].read);
}

TEST_F(GenericI2CFlashControlTest, RefusesRangesPastThePartAndLinesThatCannotBeSelected)
{
    auto& eeprom = m_bus->attach(1, 0xA0, std::make_unique<I2CEeprom>(256, 1));
    EXPECT_FALSE(m_flash->GenericI2CErase(1, 0xA0, 0xFF, 2, 0));
    EXPECT_FALSE(m_flash->GenericI2CErase(1, 0xA0, 0xFFFF, 2, 1));
    EXPECT_TRUE(m_bus->transfers().empty());
    EXPECT_TRUE(logHas("GenericI2CErase() - range past the end of the part"));
    EXPECT_TRUE(m_flash->GenericI2CErase(1, 0xA0, 0xFF, 1, 0));
    writeFile(m_dir.file("kept.bin"), "kept");
    EXPECT_FALSE(m_flash->GenericI2CRead(1, 0xA0, 0xF0, m_dir.file("kept.bin"), 0x20, 0));
    EXPECT_EQ(readFile(m_dir.file("kept.bin")), "kept");
    // Line 2 cannot be selected: nothing goes to line 1, which was selected before.
    eeprom.content()[0] = 0x42;
    m_device->i2c.breakLine(2);
    m_bus->clearTransfers();
    EXPECT_FALSE(m_flash->GenericI2CErase(2, 0xA0, 0, 1, 0));
    EXPECT_TRUE(m_bus->transfers().empty());
    EXPECT_EQ(eeprom.content()[0], 0x42);
    // A NAK stops the operation; a missing input file touches nothing.
    m_bus->attach(4, 0xA0, std::make_unique<I2CEeprom>(256, 1)).nakNext(1);
    EXPECT_FALSE(m_flash->GenericI2CErase(4, 0xA0, 0, 4, 0));
    EXPECT_FALSE(m_flash->GenericI2CFlash(1, 0xA0, 0, m_dir.file("missing.bin"), 0));
    EXPECT_TRUE(logHas("Error opening ROM file!"));
}

TEST_F(GenericI2CFlashControlTest, WithoutAnI2CControlNothingIsTouched)
{
    TestGraphicsDevice plain(m_regs);
    CGenericI2CFlashControl flash(&plain);
    EXPECT_FALSE(flash.GenericI2CRead(1, 0xA0, 0, m_dir.file("never.bin"), 1, 0));
    EXPECT_FALSE(flash.GenericI2CErase(1, 0xA0, 0, 1, 0));
    EXPECT_TRUE(readFile(m_dir.file("never.bin")).empty());
}

TEST_F(GenericI2CFlashControlTest, ToggleGPIO)
{
    m_regs[CGenericI2CFlashControl::GPIOPAD_Y * 4] = 0x8;
    m_regs[CGenericI2CFlashControl::GPIOPAD_A * 4] = 0xF;
    m_regs[CGenericI2CFlashControl::GPIOPAD_MASK * 4] = 0x1;
    m_regs[CGenericI2CFlashControl::GPIO_EN * 4] = 0x0;
    EXPECT_TRUE(m_flash->ToggleGPIO(3, 0));
    EXPECT_EQ(m_regs[CGenericI2CFlashControl::GPIOPAD_A * 4], 0x7u);
    EXPECT_EQ(m_regs[CGenericI2CFlashControl::GPIOPAD_MASK * 4], 0x9u);
    EXPECT_EQ(m_regs[CGenericI2CFlashControl::GPIO_EN * 4], 0x8u);
    EXPECT_TRUE(logHas("Toggle GPIO 3 from 1 to 0"));
}

} // namespace
} // namespace hvx::test
