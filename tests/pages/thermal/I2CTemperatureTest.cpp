// I2C sensor-chip quantities on a recording bus: degrees from register bytes, detection rules, the
// mode-bit test under the bus lock, conversion rates, time-outs and labels.
#include "thermal/I2CTemperature.h"

#include "support/FakeSensorBus.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

// An LM96163 at 0x98 whose mode register takes writes.
FakeBus lm96163Bus(std::uint8_t high, std::uint8_t low)
{
    FakeBus bus;
    auto& r = bus.regs[0x98];
    r[0xFE] = {0x01};
    r[0x01] = {high};
    r[0x10] = {low};
    r[0x30] = {0x00};
    r[0x04] = {0x06};
    return bus;
}

TEST(I2CTemperatureTest, Lm96163)
{
    struct Case {
        std::uint8_t high, low;
        float celsius;
    };
    for (auto c : {Case{0x19, 0x60, 25.375f}, Case{0xE7, 0x00, -25.0f}}) {
        FakeBus bus = lm96163Bus(c.high, c.low);
        CTSLM96163RemoteTemperature q(nullptr, 0, &bus, 13, 0x98, 0x01);
        EXPECT_EQ(q.GetLabel(), "ASIC Temperature via LM96163 on DDCVGA I2C (C)");
        ASSERT_TRUE(q.Detect());
        EXPECT_EQ(bus.writesOutsideLock, 0) << "mode-bit test outside the bus lock";
        EXPECT_EQ(bus.regs[0x98][0x30], std::vector<std::uint8_t>{0x00}); // restored
        EXPECT_EQ(q.GetConversionRate(), 6);
        q.SetEnabled(true);
        q.Sample(nullptr);
        EXPECT_FLOAT_EQ(q.GetCurrent(), c.celsius);
        EXPECT_EQ(bus.lockDepth, 0);
    }
    // A remote diode that reads 0x7F 0x00 fails the valid-reading test.
    FakeBus absent = lm96163Bus(0x7F, 0x00);
    EXPECT_FALSE(CTSLM96163RemoteTemperature(nullptr, 0, &absent, 13, 0x98, 0x01).Detect());
}

TEST(I2CTemperatureTest, Lm96163ModeBitAndRate)
{
    // A mode register that ignores writes: not detected, and it keeps its old value.
    class StuckModeBus : public FakeBus {
    public:
        bool Write(std::uint16_t count, std::uint8_t* data, std::uint32_t width) override
        {
            if (count == 3 && data[1] == 0x30)
                return FakeBus::Write(2, data, width);
            return FakeBus::Write(count, data, width);
        }
    };
    StuckModeBus stuck;
    stuck.regs[0x98] = lm96163Bus(0x19, 0x60).regs[0x98];
    stuck.regs[0x98][0x30] = {0x05};
    CTSLM96163RemoteTemperature q(nullptr, 0, &stuck, 13, 0x98, 0x01);
    EXPECT_FALSE(q.Detect());
    EXPECT_EQ(stuck.regs[0x98][0x30], std::vector<std::uint8_t>{0x05});
    EXPECT_EQ(stuck.lockDepth, 0);

    FakeBus bus = lm96163Bus(0x19, 0x60);
    CTSLM96163RemoteTemperature lm(nullptr, 0, &bus, 13, 0x98, 0x01);
    EXPECT_TRUE(lm.SetRate(12));
    EXPECT_EQ(lm.GetConversionRate(), 9);
    EXPECT_EQ(bus.regs[0x98][0x04], std::vector<std::uint8_t>{9});
    EXPECT_EQ(bus.regs[0x98][0x0F], std::vector<std::uint8_t>{9});
    EXPECT_TRUE(lm.SetModeBit(true));
    EXPECT_TRUE(lm.IsModeBitSet());
    EXPECT_TRUE(lm.SetModeBit(false));
    EXPECT_FALSE(lm.IsModeBitSet());
}

TEST(I2CTemperatureTest, FailedReadsCountTimeoutsAndKeepTheValue)
{
    FakeBus bus = lm96163Bus(0x19, 0x60);
    CTSLM96163RemoteTemperature lm(nullptr, 0, &bus, 13, 0x98, 0x01);
    lm.SetEnabled(true);
    lm.Sample(nullptr);
    bus.failReads = 1;
    lm.Sample(nullptr);
    EXPECT_EQ(lm.GetTimeouts(), 1);
    EXPECT_FLOAT_EQ(lm.GetCurrent(), 25.375f);
    EXPECT_EQ(lm.GetSampleCount(), 2u); // the kept value is counted again
    // A refused lock counts nothing but still updates.
    bus.failLocks = 1;
    lm.Sample(nullptr);
    EXPECT_EQ(lm.GetTimeouts(), 1);
    EXPECT_EQ(lm.GetSampleCount(), 3u);
    // Disabled: no sample at all.
    lm.SetEnabled(false);
    lm.Sample(nullptr);
    EXPECT_EQ(lm.GetSampleCount(), 3u);
}

TEST(I2CTemperatureTest, Emc1414ChannelsAndStandby)
{
    struct Case {
        std::int32_t channel;
        std::uint8_t config;
        float celsius;
    };
    for (auto c : {Case{1, 0x00, 50.625f}, Case{0, 0x00, 30.25f}, Case{1, 0x40, 0.0f}}) {
        FakeBus bus;
        auto& r = bus.regs[0xD8];
        r[0xFD] = {0x20};
        r[0x03] = {c.config};
        r[0x01] = {0x32};
        r[0x10] = {0xA0};
        r[0x00] = {0x1E};
        r[0x29] = {0x40};
        CTSEMC1414RemoteTemperature q(nullptr, 0, &bus, 13, 0xD8, "External Temperature 0 via EMC 1412", c.channel,
                                      0x20);
        ASSERT_TRUE(q.Detect());
        q.SetEnabled(true);
        bus.calls.clear();
        q.Sample(nullptr);
        EXPECT_FLOAT_EQ(q.GetCurrent(), c.celsius) << c.channel;
        if (c.config & 0x40) {
            EXPECT_EQ(bus.calls.size(), 5u); // only the configuration read
        }
    }
    FakeBus silent;
    silent.regs[0xD8][0xFD] = {0x20};
    CTSEMC1414RemoteTemperature remote(nullptr, 0, &silent, 13, 0xD8, "x", 1, 0x20);
    EXPECT_FALSE(remote.Detect()); // remote channel reads 0 and 0
    CTSEMC1414RemoteTemperature internal(nullptr, 0, &silent, 13, 0xD8, 0x20);
    EXPECT_TRUE(internal.Detect());
    EXPECT_EQ(internal.GetLabel(), "ASIC Temperature via EMC1414 on DDCVGA I2C (C)");
}

TEST(I2CTemperatureTest, Tmp102AndTmp4xx)
{
    FakeBus bus;
    bus.regs[0x90][1] = {0x60, 0xA0};
    bus.regs[0x90][0] = {0x19, 0x00};
    bus.regs[0x9A][0xFE] = {0x55};
    bus.regs[0x9A][0xFF] = {0x31};
    bus.regs[0x9A][0x01] = {0x19};
    bus.regs[0x9A][0x10] = {0x80};
    {
        CTSTMP102RemoteTemperature tmp(nullptr, 0, nullptr, &bus, 13, 0x190, "Board Temperature via TMP102");
        ASSERT_TRUE(tmp.Detect());
        tmp.SetEnabled(true);
        tmp.Sample(nullptr);
        EXPECT_FLOAT_EQ(tmp.GetCurrent(), 25.0f);
    }
    CTSTMP4xxRemoteTemperature byModel(nullptr, 0, &bus, 13, 0x9A, 0x31);
    EXPECT_EQ(byModel.GetLabel(), "ASIC Temperature via TMP431 on DDCVGA I2C (C)");
    ASSERT_TRUE(byModel.Detect());
    byModel.SetEnabled(true);
    byModel.Sample(nullptr);
    EXPECT_FLOAT_EQ(byModel.GetCurrent(), 25.5f);
    CTSTMP4xxRemoteTemperature byChip(nullptr, 0, &bus, 13, 0x9A, 0);
    EXPECT_EQ(byChip.GetLabel(), "ASIC Temperature via TMP431 on DDCVGA I2C (C)");

    bus.regs[0x9A][0xFE] = {0x54};
    CTSTMP4xxRemoteTemperature absent(nullptr, 0, &bus, 13, 0x9A, 0);
    EXPECT_EQ(absent.GetLabel(), "ASIC Temperature via TMP4xx on DDCVGA I2C (C)");
    EXPECT_FALSE(absent.Detect());
}

} // namespace
} // namespace hvx::test
