// The I2C control base: line lists and selection, the base read path over the line transfers, defaults, logs.
#include "controls/I2CControl.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace hvx::test {
namespace {

// A chip control whose line transfers are recorded and answer with the status a test chooses.
class ScriptedI2CControl : public CI2CControl {
public:
    using CI2CControl::CI2CControl;

    void SetI2CClock(std::uint32_t setting) override { clock = setting; }
    std::uint32_t GetI2CClock() override { return clock; }
    bool FreeBus(std::uint32_t* status) override { return GetTransferStatus(status); }
    bool DC_I2C_Setdata(std::uint16_t, const std::uint8_t*, std::uint32_t, std::uint32_t* status) override
    {
        return RequireValidLine(status);
    }
    bool DC_I2C_Getdata(std::uint8_t, std::uint16_t, std::uint8_t*, std::uint32_t, std::uint32_t* status) override
    {
        return RequireValidLine(status);
    }
    bool ReadLineData(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t* status) override
    {
        readAddress = address;
        for (std::uint16_t i = 0; i < count; ++i)
            buffer[i] = static_cast<std::uint8_t>(0x40 + i);
        *status = readStatus;
        return readStatus == 0;
    }
    bool WriteLineData(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t* status) override
    {
        written.assign(bytes, bytes + count);
        *status = writeStatus;
        return writeStatus == 0;
    }
    bool SetDDCLineDebug(std::int32_t line) override
    {
        debugLine = line;
        return CI2CControl::SetDDCLineDebug(line);
    }

    std::uint32_t clock = 0;
    std::uint32_t readStatus = 0;
    std::uint32_t writeStatus = 0;
    int readAddress = -1;
    int debugLine = -1;
    std::vector<std::uint8_t> written;
};

class I2CControlTest : public ControlLogTest {
protected:
    std::map<std::uint32_t, std::uint32_t> m_regs;
    TestGraphicsDevice m_device{m_regs};
};

TEST_F(I2CControlTest, ConstructionFillsMissingListsAndLogsSizes)
{
    {
        ScriptedI2CControl control(&m_device, nullptr, nullptr);
        EXPECT_EQ(control.m_vI2CLines, (std::vector<std::int32_t>{1, 2, 3}));
        EXPECT_EQ(control.m_vAllI2CLines, (std::vector<std::int32_t>{1, 2, 3}));
        EXPECT_TRUE(control.m_vOEMI2CLines.empty());
        EXPECT_EQ(control.GetCurrentLine(), 3);
        EXPECT_TRUE(control.HasValidLine());
        EXPECT_EQ(control.m_ulMaxSMUI2CCommands, 8u);
        EXPECT_FALSE(control.m_bWriteAndReadSupported);
        EXPECT_EQ(control.m_ulEEPROMI2CLine, 8u);
        EXPECT_FALSE(control.IsLocked());
        EXPECT_EQ(control.GetDevice(), &m_device);
    }
    std::string text = log();
    EXPECT_EQ(text.find("pI2Clines size"), std::string::npos);
    EXPECT_NE(text.find("m_vI2CLines size = 3"), std::string::npos);
    EXPECT_NE(text.find("m_vAllI2CLines size = 3"), std::string::npos);

    const std::vector<std::int32_t> lines = {4, 5};
    const std::vector<std::int32_t> all = {1, 2, 4, 5, 6};
    ScriptedI2CControl control(&m_device, 7, 0x10, &lines, &all);
    EXPECT_EQ(control.m_vI2CLines, lines);
    EXPECT_EQ(control.m_vAllI2CLines, all);
    text = log();
    EXPECT_NE(text.find("(7,16)CI2CControl::CI2CControl(), pI2Clines size = 2"), std::string::npos);
    EXPECT_NE(text.find("(7,16)CI2CControl::CI2CControl(), pAllI2Clines size = 5"), std::string::npos);
    EXPECT_NE(text.find("m_vAllI2CLines size = 5"), std::string::npos);
}

TEST_F(I2CControlTest, DestructorLogsTheSixStatistics)
{
    {
        ScriptedI2CControl control(&m_device, nullptr, nullptr);
    }
    std::string text = log();
    for (const char* line :
         {"~CI2CControl() : Generic I2C transmit count    = 0", "~CI2CControl() : Generic I2C transmit timeouts = 0",
          "~CI2CControl() : Generic I2C transmit NAKs     = 0", "~CI2CControl() : Generic I2C receive count     = 0",
          "~CI2CControl() : Generic I2C receive timeouts  = 0", "~CI2CControl() : Generic I2C receive NAKs      = 0"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Reads through the base path count their two phases: (write status, read status) per read.
    struct Read {
        std::uint32_t write, read;
    };
    const Read reads[] = {{0, 0}, {0, 0}, {0, 0x4}, {0x2, 0}, {0x4, 0}, {0, 0x2}, {0, 0}};
    {
        ScriptedI2CControl control(&m_device, nullptr, nullptr);
        std::uint8_t buffer[2];
        std::uint32_t status = 0;
        for (const Read& r : reads) {
            control.writeStatus = r.write;
            control.readStatus = r.read;
            control.ReadI2CDataFromOffset(0x90, 1, buffer, 2, 0, &status);
        }
    }
    text = log();
    // Seven transmissions (one a time-out, one a NAK); five receptions after a good write (one each).
    for (const char* line : {"~CI2CControl() : Generic I2C transmit count    = 7\n",
                             "~CI2CControl() : Generic I2C transmit timeouts = 1\n",
                             "~CI2CControl() : Generic I2C transmit NAKs     = 1\n",
                             "~CI2CControl() : Generic I2C receive count     = 5\n",
                             "~CI2CControl() : Generic I2C receive timeouts  = 1\n",
                             "~CI2CControl() : Generic I2C receive NAKs      = 1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST_F(I2CControlTest, UnavailableLineKeepsThePreviousSelection)
{
    const std::vector<std::int32_t> lines = {2, 6};
    ScriptedI2CControl control(&m_device, &lines, nullptr);
    EXPECT_FALSE(control.HasValidLine()); // line 3 is not one of the device's lines
    EXPECT_TRUE(control.SetDDCLine(6));
    EXPECT_EQ(control.GetCurrentLine(), 6);
    EXPECT_FALSE(control.SetDDCLine(3));
    EXPECT_EQ(control.GetCurrentLine(), 6);
    EXPECT_TRUE(control.HasValidLine());
    EXPECT_TRUE(logHas("CI2CControl::SetDDCLine() - I2C line = 3 not available on the target device."));
}

TEST_F(I2CControlTest, ReadFromOffsetWritesAddressAndRegisterThenReadsAtTheReadAddress)
{
    ScriptedI2CControl control(&m_device, nullptr, nullptr);
    std::uint8_t buffer[3] = {};
    std::uint32_t status = 0x55;
    EXPECT_TRUE(control.ReadI2CDataFromOffset(0x90, 0x07, buffer, 3, 0, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(control.written, (std::vector<std::uint8_t>{0x90, 0x07}));
    EXPECT_EQ(control.readAddress, 0x91);
    EXPECT_EQ(buffer[2], 0x42);

    // A NAK on the write phase: its flags come back and nothing is read.
    control.readAddress = -1;
    control.writeStatus = 0x2;
    EXPECT_FALSE(control.ReadI2CDataFromOffset(0x90, 0x07, buffer, 3, 0, &status));
    EXPECT_EQ(status, 0x2u);
    EXPECT_EQ(control.readAddress, -1);
    control.writeStatus = 0;
    control.readStatus = 0x4;
    EXPECT_FALSE(control.ReadI2CDataFromOffset(0x90, 0x07, buffer, 3, 0, &status));
    EXPECT_EQ(status, 0x4u);
}

TEST_F(I2CControlTest, TransfersWithoutAValidLineAnswerStatus8)
{
    const std::vector<std::int32_t> lines = {5};
    ScriptedI2CControl control(&m_device, &lines, nullptr);
    std::uint8_t buffer[2] = {};
    std::uint32_t status = 0;
    EXPECT_FALSE(control.ReadI2CDataFromOffset(0x90, 0, buffer, 2, 0, &status));
    EXPECT_EQ(status, CI2CControl::I2C_STATUS_NO_VALID_LINE);
    EXPECT_TRUE(control.written.empty());

    status = 0;
    const std::uint8_t bytes[2] = {0x90, 1};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(control.SetData(2, bytes, 0, &status));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Valid I2C line not found"), std::string::npos);
    EXPECT_EQ(status, CI2CControl::I2C_STATUS_NO_VALID_LINE);
}

TEST_F(I2CControlTest, EEPROMLineGoesThroughTheDebugSelection)
{
    const std::vector<std::int32_t> lines = {1, 8};
    ScriptedI2CControl control(&m_device, &lines, nullptr);
    EXPECT_TRUE(control.SetDDCLineDebugForEEPROM());
    EXPECT_EQ(control.debugLine, 8);
    EXPECT_EQ(control.GetCurrentLine(), 8);
    EXPECT_TRUE(logHas("CI2CControl::SetDDCLineDebugForEEPROM() - using I2C line = 8"));
    EXPECT_EQ(control.GetEEPROMSlaveAddress(), 0xA0u);
}

TEST_F(I2CControlTest, UnsupportedTransfersLeaveTheStatusAlone)
{
    ScriptedI2CControl control(&m_device, nullptr, nullptr);
    std::uint8_t buffer[4] = {};
    std::uint32_t status = 0x55;
    EXPECT_FALSE(control.WriteI2CDataToOffset(0x90, 1, buffer, 4, 0, &status));
    EXPECT_FALSE(control.SetAndGetData(1, buffer, 1, buffer, 0, &status));
    EXPECT_FALSE(control.ReadI2CDataFromOffset_eeprom(0xA0, 0x100, buffer, 4, 0, &status));
    EXPECT_FALSE(control.DC_I2C_Setdata_NVROM(1, buffer, 0, &status));
    EXPECT_FALSE(control.DC_I2C_Getdata_NVROM(0xA1, 1, buffer, 0, &status));
    EXPECT_EQ(status, 0x55u);
    EXPECT_TRUE(control.CheckStatus(&status));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(control.RequestLock());
    EXPECT_TRUE(control.IsLocked());
    EXPECT_TRUE(control.ReleaseLock());
    EXPECT_FALSE(control.IsLocked());
}

TEST_F(I2CControlTest, OEMLinesMapToPublicIds)
{
    const std::uint32_t expected[] = {255, 0, 1, 2, 3, 5, 6, 7, 4, 8, 9, 255};
    for (std::int32_t line = 0; line <= 11; ++line)
        EXPECT_EQ(CI2CControl::PublicLineId(line), expected[line]) << line;
    EXPECT_EQ(CI2CControl::PublicLineId(-1), 255u);

    ScriptedI2CControl control(&m_device, nullptr, nullptr);
    control.m_vOEMI2CLines = {8, 4};
    EXPECT_EQ(control.GetNumOEMI2CLines(), 2u);
    EXPECT_EQ(control.GetOEMI2CLine(0), 4u);
    EXPECT_EQ(control.GetOEMI2CLine(1), 3u);
    EXPECT_EQ(control.GetOEMI2CLine(2), 255u);
}

} // namespace
} // namespace hvx::test
