// The I2C debugger's entry points: the debug line selection by public id, and the read from a register
// offset, on a Tarsa21 whose DDCVGA line carries a temperature controller at 0x98.
#include "ApiFixture.h"

#include "api/VestrelI2C.h"
#include "platform/sim/Machine.h"

#include <nlohmann/json.hpp>

namespace hvx::test {
namespace {

class I2CDebugApiTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        addTarsa21(m_builder, 3, 0xF0000000);
        install();
        m_machine->loadI2CBus("0000:03:00.0", nlohmann::json::parse(R"({
            "engines": [{"kind": "display", "space": "gpu3", "referenceDividerValue": "0x0"}],
            "parts": [{"line": 9, "address": "0x98", "kind": "LM96163", "celsius": 45.5}]})"));
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        const auto handles = enumerateAll();
        ASSERT_EQ(handles.size(), 1u);
        m_device = handles[0];
    }
    DeviceData* m_device = nullptr;
};

TEST_F(I2CDebugApiTest, LineIdsMapToTheBoardsLines)
{
    // Ids 4, 8 and 9 are the board's lines 8, 9 and 10; ids 0 (line 1) and 12 (line 255) are refused.
    const std::pair<std::uint32_t, std::int32_t> rows[] = {{4, 0}, {8, 0}, {9, 0}, {0, 1}, {12, 1}};
    for (const auto& [id, result] : rows)
        EXPECT_EQ(VESTREL_I2C_SetLine_Debug(m_device, id), result) << id;
    EXPECT_EQ(VESTREL_I2C_SetLine_Debug(reinterpret_cast<DeviceData*>(0x10), 8), 3);
}

TEST_F(I2CDebugApiTest, ReadFromOffsetReadsTheSlavesRegister)
{
    ASSERT_EQ(VESTREL_I2C_SetLine_Debug(m_device, 8), 0);
    std::uint8_t byte = 0;
    std::uint32_t status = 77;
    EXPECT_EQ(VESTREL_I2C_ReadDataFromOffset(m_device, 0x99, 0xFE, 1, &byte, 0, &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(byte, 0x01); // the manufacturer id
    // A slave that does not answer fails the call and leaves the status alone.
    status = 77;
    EXPECT_EQ(VESTREL_I2C_ReadDataFromOffset(m_device, 0xA1, 0x00, 1, &byte, 0, &status), 1);
    EXPECT_EQ(status, 77u);
    // A width outside 0..2 stores status 1; bad counts and buffers are refused before any transfer.
    EXPECT_EQ(VESTREL_I2C_ReadDataFromOffset(m_device, 0x99, 0xFE, 1, &byte, 3, &status), 1);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(VESTREL_I2C_ReadDataFromOffset(m_device, 0x99, 0xFE, -1, &byte, 0, &status), 1);
    EXPECT_EQ(VESTREL_I2C_ReadDataFromOffset(m_device, 0x99, 0xFE, 1, nullptr, 0, &status), 1);
    EXPECT_EQ(VESTREL_I2C_ReadDataFromOffset(reinterpret_cast<DeviceData*>(0x10), 0x99, 0xFE, 1, &byte, 0, &status), 3);
}

} // namespace
} // namespace hvx::test
