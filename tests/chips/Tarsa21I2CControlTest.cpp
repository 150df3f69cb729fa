// The Tarsa2x I2C control: engine choice per line, line selection, NVROM addresses per chip and
// transfers through the display engine on the simulated bus.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/i2c/Tarsa21I2CControl.h"
#include "controls/i2c/I2CEngine.h"
#include "platform/sim/models/I2CBusModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace hvx::test {
namespace {

// An engine that records what reaches it.
class RecordingEngine : public I2CControlInterface {
public:
    explicit RecordingEngine(std::string name) : name(std::move(name)) {}
    std::uint32_t SetI2CClock(std::uint32_t speed) override
    {
        clocks.push_back(speed);
        return 0;
    }
    std::uint32_t GetI2CClock() override { return clocks.empty() ? 0 : clocks.back(); }
    std::uint32_t WriteData(std::uint8_t address, const std::uint8_t*, std::uint32_t count, std::uint32_t,
                            std::uint32_t* done) override
    {
        writes.push_back({address, count});
        *done = count;
        return answer;
    }
    std::uint32_t ReadData(std::uint8_t address, std::uint8_t*, std::uint32_t count, std::uint32_t,
                           std::uint32_t* done) override
    {
        reads.push_back({address, count});
        *done = count;
        return answer;
    }
    std::uint32_t WriteAndReadData(std::uint8_t, const std::uint8_t*, std::uint32_t, std::uint32_t*, std::uint8_t*,
                                   std::uint32_t, std::uint32_t*, std::uint32_t) override
    {
        return 1;
    }
    bool IsEngineAvailable() override { return true; }
    bool ReadDataFromOffset(std::uint8_t, std::uint8_t, std::uint8_t*, std::uint16_t, std::uint32_t,
                            std::uint32_t* status) override
    {
        *status = 0;
        return true;
    }
    std::uint32_t ReadI2CDataFromOffset_Eeprom(std::uint8_t address, std::uint8_t*, std::uint32_t, std::uint32_t,
                                               std::uint32_t*, std::uint32_t, const std::uint32_t*) override
    {
        eepromAddresses.push_back(address);
        return answer;
    }
    bool IsAtomicOperationInProgress() override { return false; }
    bool AtomicOperationStart() override { return true; }
    bool AtomicOperationEnd() override { return true; }

    std::string name;
    std::vector<std::uint32_t> clocks;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> writes, reads;
    std::vector<std::uint8_t> eepromAddresses;
    std::uint32_t answer = 0;
};

std::vector<std::string> g_made;
RecordingEngine* g_line8 = nullptr;

class Tarsa21I2C : public DeviceModelTest {
protected:
    void SetUp() override
    {
        DeviceModelTest::SetUp();
        g_made.clear();
        g_line8 = nullptr;
        auto& makers = Tarsa2xI2CEngines();
        makers.makeSviEngine = [](CTarsa21GraphicsDevice*, std::uint32_t set) -> I2CControlInterface* {
            g_made.push_back("svi" + std::to_string(set));
            auto* e = new RecordingEngine(g_made.back());
            if (set == 0)
                g_line8 = e;
            return e;
        };
        makers.makeFirmwareEngine = [](CTarsa21GraphicsDevice*, std::uint32_t port) -> I2CControlInterface* {
            g_made.push_back("smu" + std::to_string(port));
            auto* e = new RecordingEngine(g_made.back());
            if (port == 0)
                g_line8 = e;
            return e;
        };
    }
    void TearDown() override
    {
        Tarsa2xI2CEngines() = Tarsa2xI2CEngineMakers{};
        DeviceModelTest::TearDown();
    }
    void build(std::uint16_t deviceId = kTarsa21Id, std::uint32_t fuses = 0)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, deviceId);
        m_gpu.smn->reg(0x038101C0).value(fuses);
        install();
        m_machine->loadI2CBus("0000:03:00.0", nlohmann::json::parse(R"({
            "engines": [{"kind": "display", "space": "gpu3", "referenceDividerValue": "0x0"}],
            "parts": [{"line": 9, "address": "0xA0", "kind": "24C02", "size": 256},
                      {"line": 9, "address": "0x90", "kind": "TMP102", "celsius": 38.25}]})"));
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_i2c = dynamic_cast<CTarsa21I2CControl*>(m_device->GetI2CControl());
        ASSERT_NE(m_i2c, nullptr);
    }
    std::uint32_t reg(std::uint32_t index) { return static_cast<std::uint32_t>(m_gpu.regs->peek(index * 4ull)); }

    SimTarsa21 m_gpu;
    CTarsa21GraphicsDevice* m_device = nullptr;
    CTarsa21I2CControl* m_i2c = nullptr;
};

TEST_F(Tarsa21I2C, EnginesFollowTheSecurityState)
{
    struct Row {
        std::uint32_t fuses;
        std::vector<std::string> made;
        bool firmware;
    } rows[] = {
        {0, {"svi1", "svi0"}, false},
        {0x00080000, {"smu0", "smu1"}, true},
    };
    for (const auto& row : rows) {
        restart();
        build(kTarsa21Id, row.fuses);
        EXPECT_EQ(g_made, row.made);
        EXPECT_EQ(m_i2c->UsesFirmwareEngines(), row.firmware);
        ASSERT_NE(g_line8, nullptr);
        EXPECT_EQ(g_line8->clocks, (std::vector<std::uint32_t>{50}));
        for (std::int32_t line : {8, 9, 10})
            EXPECT_TRUE(m_i2c->HasEngine(line)) << line;
        if (!row.firmware) {
            EXPECT_EQ(reg(0x16966) & 0x4000, 0x4000u);
            EXPECT_EQ(reg(0x16967) & 0x40, 0x40u);
            EXPECT_EQ(reg(0x1688E), 0x17u);
            EXPECT_EQ(reg(0x1684E), 0x17u);
        } else {
            EXPECT_EQ(reg(0x1688E), 0u) << "the firmware's engines leave the SVI blocks alone";
        }
        EXPECT_TRUE(m_i2c->m_vI2CLines.empty());
        EXPECT_TRUE(m_i2c->m_vAllI2CLines.empty());
        EXPECT_EQ(m_i2c->m_vOEMI2CLines, (std::vector<std::int32_t>{9}));
        EXPECT_EQ(m_i2c->m_ulMaxSMUI2CCommands, 24u);
    }
}

TEST_F(Tarsa21I2C, LinesSelectAndStatusEightWithoutOne)
{
    build();
    struct Row {
        std::int32_t line;
        bool selected;
    } rows[] = {{8, true}, {9, true}, {10, true}, {6, false}};
    for (const auto& row : rows) {
        EXPECT_EQ(m_i2c->SetDDCLine(row.line), row.selected) << row.line;
        EXPECT_EQ(m_i2c->GetTargetLine(), row.selected ? row.line : 255);
    }
    std::uint8_t buffer[4] = {};
    std::uint32_t status = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_i2c->DC_I2C_Getdata(0xA1, 4, buffer, 1, &status));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 8u);
    EXPECT_EQ(out, "Valid I2C line not found\n");
    status = 0;
    EXPECT_FALSE(m_i2c->ReadI2CDataFromOffset(0xA0, 0, buffer, 4, 1, &status));
    EXPECT_EQ(status, 8u);
    // Line 8's engine: the address byte goes apart from the bytes after it.
    ASSERT_TRUE(m_i2c->SetDDCLineDebug(8));
    const std::uint8_t bytes[3] = {0xA0, 0x10, 0x55};
    EXPECT_TRUE(m_i2c->DC_I2C_Setdata(3, bytes, 1, &status));
    EXPECT_EQ(g_line8->writes, (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{0xA0, 2}}));
    EXPECT_EQ(m_i2c->GetWriteTotal(), 2u);
    EXPECT_TRUE(m_i2c->ReadI2CDataFromOffset_eeprom(0x50, 0, buffer, 4, 1, &status));
    EXPECT_EQ(g_line8->eepromAddresses, (std::vector<std::uint8_t>{0xA0}));
    g_line8->answer = 4;
    EXPECT_FALSE(m_i2c->DC_I2C_Getdata(0xA1, 4, buffer, 1, &status));
    EXPECT_EQ(status, 4u);
    EXPECT_TRUE(logged("I2C SW TIMEOUT occurred on read operation, on line = 8, removing it from the list"));
    EXPECT_EQ(m_i2c->GetTargetLine(), 8) << "the line stays selectable";
    m_i2c->SetI2CClock(100);
    EXPECT_EQ(m_i2c->GetI2CClock(), 100u);
    EXPECT_EQ(g_line8->clocks.back(), 100u);
}

TEST_F(Tarsa21I2C, NvromAddressesPerChip)
{
    struct Row {
        std::uint16_t chip;
        bool allowed;
    } rows[] = {{kTarsa21Id, true}, {kTarsa22Id, false}, {kTarsa23Id, true}, {kTarsa24Id, false}};
    for (const auto& row : rows) {
        restart();
        build(row.chip);
        ASSERT_TRUE(m_i2c->SetDDCLine(8));
        std::uint8_t buffer[2] = {};
        std::uint32_t status = 77;
        EXPECT_EQ(m_i2c->DC_I2C_Getdata_NVROM(0xA1, 2, buffer, 1, &status), row.allowed) << row.chip;
        EXPECT_EQ(status, row.allowed ? 0u : 77u);
        const std::uint8_t bytes[2] = {0xA0, 0};
        status = 77;
        EXPECT_EQ(m_i2c->DC_I2C_Setdata_NVROM(2, bytes, 1, &status), row.allowed);
        const std::uint8_t other[2] = {0xA4, 0};
        EXPECT_FALSE(m_i2c->DC_I2C_Setdata_NVROM(2, other, 1, &status));
    }
}

TEST_F(Tarsa21I2C, DisplayLineReachesThePartsOnTheBus)
{
    build();
    ASSERT_TRUE(m_i2c->SetDDCLine(9));
    const std::uint8_t write[4] = {0xA0, 0x20, 0x5A, 0xA5};
    std::uint32_t status = 1;
    ASSERT_TRUE(m_i2c->DC_I2C_Setdata(4, write, I2C_MODE_COMPLETE, &status));
    EXPECT_EQ(status, 0u);
    hvx::platform::Platform::current().clock().sleepMilliseconds(10); // the part's write cycle
    std::uint8_t buffer[2] = {};
    ASSERT_TRUE(m_i2c->ReadI2CDataFromOffset(0xA0, 0x20, buffer, 2, I2C_MODE_COMPLETE, &status));
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(buffer[1], 0xA5);
    EXPECT_EQ(m_i2c->GetWriteTotal(), 3u);
    EXPECT_EQ(m_i2c->GetReadTotal(), 2u);
    // No part at this address: the engine's NAK.
    EXPECT_FALSE(m_i2c->DC_I2C_Getdata(0xB1, 1, buffer, I2C_MODE_COMPLETE, &status));
    EXPECT_NE(status, 0u);
}

} // namespace
} // namespace hvx::test
