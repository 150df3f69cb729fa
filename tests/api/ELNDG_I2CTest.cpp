// Sensor-chip register access on a recording bus double: the read shape under the bus lock, line ids
// without an engine line, chip decoding and the TMP102's clock setting around its reads.
#include "api/ELNDG_I2C.h"
#include "support/FakeSensorBus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

using Calls = std::vector<std::string>;

TEST(ELNDG_I2C, Lm63CompatibleReadShapeAndIdentification)
{
    FakeBus bus;
    bus.regs[0x98][0xFE] = {0x01};
    bus.regs[0x98][0xFD] = {0x20};
    CELNDG_I2C_LM63_compatible lm(&bus, 13, 0x98, 0x01);
    EXPECT_TRUE(lm.Detect());
    EXPECT_EQ(bus.calls, (Calls{"line 13", "lock", "write 2 w0", "read 1 w0", "unlock"}));
    CELNDG_I2C_LM63_compatible emc(&bus, 13, 0x98, 0x20);
    EXPECT_FALSE(emc.Detect());
    EXPECT_TRUE(emc.DetectAt(0xFD));
    // A failed pointer write skips the read and still releases the lock.
    bus.calls.clear();
    CELNDG_I2C_LM63_compatible absent(&bus, 13, 0x9A, 0x01);
    EXPECT_FALSE(absent.Detect());
    EXPECT_EQ(bus.calls, (Calls{"line 13", "lock", "write 2 w0", "unlock"}));
    // Writes take no lock.
    bus.calls.clear();
    EXPECT_TRUE(lm.WriteRegister(0x11, 0x40));
    EXPECT_EQ(bus.calls, (Calls{"line 13", "write 3 w0"}));
    EXPECT_EQ(bus.regs[0x98][0x11], std::vector<std::uint8_t>{0x40});
    EXPECT_FLOAT_EQ(CELNDG_I2C_LM63_compatible::GetFraction(0xA0), 0.625f);
}

TEST(ELNDG_I2C, LineIdsWithoutAnEngineLineTransferNothing)
{
    for (std::uint32_t id : {0u, 5u, 6u, 7u, 8u}) {
        FakeBus bus;
        bus.regs[0x98][0xFE] = {0x01};
        CELNDG_I2C_LM63_compatible lm(&bus, id, 0x98, 0x01);
        EXPECT_FALSE(lm.Detect()) << id;
        EXPECT_EQ(bus.calls, Calls{"line " + std::to_string(id)}) << id;
    }
    EXPECT_STREQ(CELNDG_I2C::GetLineName(13), "DDCVGA I2C");
    EXPECT_STREQ(CELNDG_I2C::GetLineName(5), "DDC1 SW I2C");
    EXPECT_STREQ(CELNDG_I2C::GetLineName(99), "DDC NONE");
}

TEST(ELNDG_I2C, Tmp102TemperaturesAndClock)
{
    struct Case {
        std::uint8_t b0, b1;
        double celsius;
    };
    for (auto c : {Case{0x19, 0x00, 25.0}, Case{0xFF, 0xF0, -0.0625}, Case{0xE7, 0x00, -25.0}}) {
        FakeBus bus;
        bus.regs[0x90][1] = {0x60, 0xA0};
        bus.regs[0x90][0] = {c.b0, c.b1};
        CELNDG_I2C_TMP102 tmp(&bus, 13, 0x90);
        ASSERT_TRUE(tmp.Detect());
        double t = 0;
        ASSERT_TRUE(tmp.ReadTemperature(t));
        EXPECT_DOUBLE_EQ(t, c.celsius);
        EXPECT_EQ(bus.clockAtRead, (std::vector<std::uint32_t>{1, 1}));
        EXPECT_EQ(bus.clock, 100u); // put back right after each read
        EXPECT_EQ(bus.calls[2], "write 2 w1");
        bus.failReads = 1;
        EXPECT_FALSE(tmp.ReadTemperature(t));
        EXPECT_EQ(t, 0.0);
    }
}

TEST(ELNDG_I2C, Tmp4xxModels)
{
    FakeBus bus;
    bus.regs[0x9A][0xFE] = {0x55};
    bus.regs[0x9A][0xFF] = {0x21};
    bus.regs[0x9A][0x01] = {0x19};
    bus.regs[0x9A][0x11] = {0x80};
    CELNDG_I2C_TMP4xx byChip(&bus, 13, 0x9A);
    EXPECT_EQ(byChip.GetModel(), 0x21);
    EXPECT_TRUE(byChip.Detect());
    byChip.SetModel(0x21);
    EXPECT_EQ(byChip.GetRegisters(), std::make_pair(std::uint8_t(0x01), std::uint8_t(0x11)));
    double t = 0;
    ASSERT_TRUE(byChip.ReadTemperature(t));
    EXPECT_DOUBLE_EQ(t, 25.5);
    bus.regs[0x9A][0x01] = {0xFF};
    ASSERT_TRUE(byChip.ReadTemperature(t));
    EXPECT_DOUBLE_EQ(t, 255.5); // the high byte is unsigned here

    CELNDG_I2C_TMP4xx outside(&bus, 13, 0x9A, 0x77);
    EXPECT_FALSE(outside.Detect());
    EXPECT_FALSE(outside.ReadTemperature(t));
    EXPECT_EQ(t, 0.0);
}

} // namespace
} // namespace hvx::test
