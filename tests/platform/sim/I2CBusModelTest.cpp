// The I2C bus model: parts from the JSON form, the EEPROM's offset widths and write cycle, the fan
// controllers' tachometers following the duty, and the armed faults.
#include "platform/sim/models/I2CBusModel.h"

#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace hvx::test {
namespace {

using namespace hvx::platform::sim;

TEST(I2CBusModelTest, JsonFormPlacesPartsPerLineWithTheirFaults)
{
    std::uint64_t now = 0;
    const auto description = nlohmann::json::parse(R"({"parts": [
        {"line": 2, "address": "0x98", "kind": "LM63", "celsius": 25.375, "registers": {"0x4D": 10, "0x4C": 5},
         "faults": {"ffReads": {"0x10": 2}, "readOnly": ["0x4A"]}},
        {"line": 1, "address": "0x5C", "kind": "EMC2103", "faults": {"nak": 1}},
        {"line": 3, "address": "0xA0", "kind": "24C02", "size": 256, "content": [1, 2, 3]},
        {"line": 3, "address": "0xA2", "kind": "24C256", "size": 32768}
    ]})");
    auto bus = I2CBus::fromJson(description, [&now] { return now; });
    std::vector<std::uint8_t> bytes;
    // The LM63 answers on line 2 only.
    EXPECT_EQ(bus->write(1, 0x98, {0xFE}), kI2CNak);
    EXPECT_EQ(bus->write(2, 0x98, {0xFE}), kI2CAck);
    EXPECT_EQ(bus->read(2, 0x99, 1, bytes), kI2CAck);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{0x01});
    bus->write(2, 0x98, {0x10});
    for (std::uint8_t expected : {0xFF, 0xFF, 0x60}) {
        bus->read(2, 0x99, 1, bytes);
        EXPECT_EQ(bytes[0], expected);
    }
    bus->write(2, 0x98, {0x01});
    bus->read(2, 0x99, 1, bytes);
    EXPECT_EQ(bytes[0], 0x19);
    bus->write(2, 0x98, {0x4A, 0x20});
    bus->write(2, 0x98, {0x4A});
    bus->read(2, 0x99, 1, bytes);
    EXPECT_EQ(bytes[0], 0x00); // refuses writes
    // Duty 5 of full scale 20: a quarter of 6000 rpm, count 5400000 / 1500 = 3600.
    bus->write(2, 0x98, {0x46});
    bus->read(2, 0x99, 2, bytes);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 3600);
    // The EMC2103 NAKs once.
    EXPECT_EQ(bus->write(1, 0x5C, {0xFE}), kI2CNak);
    EXPECT_EQ(bus->write(1, 0x5C, {0xFE}), kI2CAck);
    bus->read(1, 0x5D, 1, bytes);
    EXPECT_EQ(bytes[0], 0x5D);
    // One- and two-byte offsets; a write keeps the part busy 5 ms per byte of virtual time.
    bus->write(3, 0xA0, {0x00});
    bus->read(3, 0xA1, 3, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(bus->write(3, 0xA2, {0x12, 0x34, 0xAB, 0xCD}), kI2CAck);
    EXPECT_EQ(bus->write(3, 0xA2, {0x12, 0x34}), kI2CNak);
    now += 2 * I2CEeprom::kWriteCycleNs - 1;
    EXPECT_EQ(bus->read(3, 0xA3, 1, bytes), kI2CNak);
    EXPECT_TRUE(bytes.empty());
    now += 1;
    EXPECT_EQ(bus->write(3, 0xA2, {0x12, 0x34}), kI2CAck);
    EXPECT_EQ(bus->read(3, 0xA3, 2, bytes), kI2CAck);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xAB, 0xCD}));
    const auto transfers = bus->transfers();
    EXPECT_EQ(transfers.front().line, 1u);
    EXPECT_EQ(transfers.front().status, kI2CNak);
    EXPECT_THROW(I2CBus::fromJson(nlohmann::json::parse(R"({"parts": [{"line": 1, "address": 1, "kind": "X"}]})")),
                 std::runtime_error);
}

TEST(I2CBusModelTest, Emc2103TachometerFollowsTheSetting)
{
    I2CBus bus;
    auto& emc = bus.attach(1, 0x5C, std::make_unique<Emc2103Part>(40.0, 35.0, 6000));
    std::vector<std::uint8_t> bytes;
    emc.reg(0x40) = 255;
    bus.write(1, 0x5C, {0x4E});
    bus.read(1, 0x5D, 2, bytes);
    const std::uint32_t count = ((bytes[0] << 8) | bytes[1]) >> 3;
    EXPECT_NEAR(2.0 * 3932160.0 / count, 6000.0, 20.0);
    emc.reg(0x40) = 0;
    bus.write(1, 0x5C, {0x4E});
    bus.read(1, 0x5D, 2, bytes);
    EXPECT_EQ(bytes[0] | bytes[1], 0);
}

TEST(I2CBusModelTest, Lm96163AndTmp102Registers)
{
    const auto description = nlohmann::json::parse(R"({"parts": [
        {"line": 10, "address": "0x98", "kind": "LM96163", "celsius": 25.375},
        {"line": 10, "address": "0x90", "kind": "TMP102", "celsius": -0.25, "faults": {"nak": 1}},
        {"line": 10, "address": "0xF8", "kind": "EMC1412", "celsius": 44.625}
    ]})");
    auto bus = I2CBus::fromJson(description);
    std::vector<std::uint8_t> bytes;
    auto readLm = [&](std::uint8_t reg) {
        bus->write(10, 0x98, {reg});
        bus->read(10, 0x99, 1, bytes);
        return bytes.at(0);
    };
    EXPECT_EQ(readLm(0xFE), 0x01);
    EXPECT_EQ(readLm(0x01), 0x19);
    EXPECT_EQ(readLm(0x10), 0x60);
    // The remote offset (-1.25: 0xFE, 0xC0) goes into the reading; a rate written at 0x0F reads at 0x04.
    bus->write(10, 0x98, {0x11, 0xFE});
    bus->write(10, 0x98, {0x12, 0xC0});
    EXPECT_EQ(readLm(0x01), 0x18);
    EXPECT_EQ(readLm(0x10), 0x20);
    bus->write(10, 0x98, {0x0F, 0x05});
    EXPECT_EQ(readLm(0x04), 0x05);
    bus->write(10, 0x98, {0x30, 0x02});
    EXPECT_EQ(readLm(0x30), 0x02);
    // The TMP102 NAKs once, then answers two-byte registers high byte first; its temperature is read-only.
    EXPECT_EQ(bus->write(10, 0x90, {0x01}), kI2CNak);
    EXPECT_EQ(bus->write(10, 0x90, {0x01}), kI2CAck);
    bus->read(10, 0x91, 2, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x60, 0xA0}));
    bus->write(10, 0x90, {0x00, 0x12, 0x34});
    bus->read(10, 0x91, 2, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0xC0}));
    bus->write(10, 0x90, {0x03, 0x55, 0x00});
    bus->read(10, 0x91, 2, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x55, 0x00}));
    // The EMC1412: its ids, then the remote diode as integer and eighths (44.625: 0x2C, 5 << 5).
    auto readEmc = [&](std::uint8_t reg) {
        bus->write(10, 0xF8, {reg});
        bus->read(10, 0xF9, 1, bytes);
        return bytes.at(0);
    };
    EXPECT_EQ(readEmc(0xFD), 0x20);
    EXPECT_EQ(readEmc(0xFE), 0x5D);
    EXPECT_EQ(readEmc(0x01), 0x2C);
    EXPECT_EQ(readEmc(0x10), 0xA0);
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

TEST(I2CBusModelTest, MachineDescriptionsPlaceBusesPerGpuOnTheVirtualClock)
{
    TempDir dir;
    const std::string path = dir.file("machine.json");
    writeFile(path, R"({"i2c": {"gpu3": {"parts": [{"line": 1, "address": "0xA0", "kind": "24C02", "size": 256}]}}})");
    hvx::platform::sim::MachineBuilder builder;
    hvx::platform::sim::loadDescription(path, builder);
    auto machine = builder.build();
    auto& bus = machine->i2cBus("gpu3");
    EXPECT_EQ(bus.write(1, 0xA0, {0x00, 0x42}), hvx::platform::sim::kI2CAck);
    EXPECT_EQ(bus.write(1, 0xA0, {0x00}), hvx::platform::sim::kI2CNak);
    machine->virtualClock().advance(hvx::platform::sim::I2CEeprom::kWriteCycleNs);
    EXPECT_EQ(bus.write(1, 0xA0, {0x00}), hvx::platform::sim::kI2CAck);
    EXPECT_EQ(machine->i2cBus("gpu4").part(1, 0xA0), nullptr);
}

} // namespace
} // namespace hvx::test
