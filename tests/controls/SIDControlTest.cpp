// The serial-id control bases: the field table, range errors, the default decode and base 37.
#include "controls/SIDControl.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace hvx::test {
namespace {

class SerialDevice : public TestGraphicsDevice {
public:
    using TestGraphicsDevice::TestGraphicsDevice;
    void SetSerial(std::uint64_t value) { m_nStoredSerialID = value; }
};

TEST(SIDControlTest, FreshBaseAnswersItsTableAndDefaults)
{
    CSIDControl control;
    EXPECT_EQ(control.GetFieldCount(), 7u);
    EXPECT_EQ(control.GetDataSize(), 8u);
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(control.GetDataValue(i), 0);
    const char* names[] = {"FDRY", "FAB", "LOT", "WFR", "DIE", "YR", "WK"};
    for (std::uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(control.GetFieldName(i), names[i]);
        EXPECT_TRUE(control.GetFieldValue(i).empty());
    }
    EXPECT_THROW(control.GetFieldName(7), std::range_error);
    EXPECT_THROW(control.GetFieldValue(7), std::range_error);
    EXPECT_THROW(control.GetDataValue(8), std::range_error);
    EXPECT_FALSE(control.RefreshSerialID(false));
    EXPECT_FALSE(control.RefreshRawData());
    EXPECT_TRUE(control.IsFieldSupported());
    std::string slt = "stale";
    EXPECT_FALSE(control.GetSLTValue(slt));
    EXPECT_TRUE(slt.empty());
    EXPECT_EQ(control.GetStoredWord(), 0u);
    EXPECT_EQ(control.GetAIDCount() + control.GetGraphicsDieCount() + control.GetXCDCount() + control.GetCCDCount() +
                  control.GetMCDCount(),
              0u);
    for (const std::string& text :
         {control.GetAIDSerialNumber(0), control.GetGraphicsSerialNumber(0), control.GetXCDSerialNumber(0),
          control.GetCCDSerialNumber(0), control.GetMCDSerialNumber(0)})
        EXPECT_EQ(text, "Not supported");
}

TEST(SIDControlTest, GraphicsBaseDecodesTheStoredValueOnceUnlessForced)
{
    std::map<std::uint32_t, std::uint32_t> regs;
    SerialDevice device(regs);
    struct Case {
        std::uint64_t value;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {std::uint64_t{1} << 37, {"1", "00", "00000", "0000", "00", "0000", "00"}},
        // DIE 0x2A, WFR 7, LOT 0x1FFFF, FAB 0x3F, FDRY 5, YR 9, WK 52; bit 30 and 50..63 ignored.
        {(std::uint64_t{0x2A}) | (std::uint64_t{7} << 8) | (std::uint64_t{0x1FFFF} << 13) | (std::uint64_t{1} << 30) |
             (std::uint64_t{0x3F} << 31) | (std::uint64_t{5} << 37) | (std::uint64_t{9} << 40) |
             (std::uint64_t{52} << 44) | (std::uint64_t{0x3FFF} << 50),
         {"5", "63", "131071", "0007", "42", "0009", "52"}},
    };
    for (const Case& c : cases) {
        CGraphicsSIDControl control(&device);
        device.SetSerial(c.value);
        ASSERT_TRUE(control.RefreshSerialID(false));
        for (std::uint32_t i = 0; i < 7; ++i)
            EXPECT_EQ(control.GetFieldValue(i), c.fields[i]) << i;
        for (std::uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(control.GetDataValue(i), static_cast<std::uint8_t>(c.value >> (8 * i)));
        device.SetSerial(0);
        EXPECT_TRUE(control.RefreshSerialID(false));
        EXPECT_EQ(control.GetSerialIdValue(), c.value);
        EXPECT_TRUE(control.RefreshSerialID(true));
        EXPECT_EQ(control.GetSerialIdValue(), 0u);
        EXPECT_EQ(control.GetFieldValue(0), "0");
    }
}

TEST(SIDControlTest, Base37)
{
    const std::pair<std::uint32_t, std::string> cases[] = {{0, " "},  {1, "A"},   {26, "Z"},  {27, "0"},
                                                           {36, "9"}, {37, "A "}, {38, "AA"}, {37 * 37, "A  "}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CSIDControl::DecodeBase37(value), text) << value;
    EXPECT_EQ(CSIDControl::Base37DigitToChar(37), ':');
}

} // namespace
} // namespace hvx::test
