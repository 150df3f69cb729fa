// The clock-control bases: defaults of the data interface, read options, and the fixed-point decoder.
#include "controls/ClockControl.h"

#include "BaseDefaultsTable.h"
#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace hvx::test {
namespace {

class ClockControlTest : public ControlLogTest {};

TEST_F(ClockControlTest, DecodeFixedPointQ)
{
    struct Case {
        std::uint32_t value, m, n;
        bool ok;
        double expected;
    };
    const Case cases[] = {
        {0x180, 8, 8, true, 1.5},      // 1.5 in Q8.8
        {0xFFFF0180, 8, 8, true, 1.5}, // bits above m + n are ignored
        {0xFFFFFFFF, 16, 16, true, 65535.0 + 65535.0 / 65536.0},
        {0x3, 0, 2, true, 0.75},
        {0x5, 3, 0, true, 5.0},
        {0x5, 20, 13, false, 0.0},        // 33 bits
        {0x5, 0xFFFFFFFF, 1, false, 0.0}, // the sum wraps to 0: still refused
    };
    for (const auto& c : cases) {
        double result = -1.0;
        EXPECT_EQ(DecodeFixedPointQ(c.value, c.m, c.n, &result), c.ok) << c.value << " " << c.m << " " << c.n;
        EXPECT_DOUBLE_EQ(result, c.ok ? c.expected : -1.0) << c.value << " " << c.m << " " << c.n;
    }
    EXPECT_TRUE(logHas("DecodeFixedPointQ: value = 0x180, m = 8, n = 8, decoded = 1.5"));
}

TEST_F(ClockControlTest, DataInterfaceDefaults)
{
    CClockControl control;
    checkDefaults({
        {"GetVariableValueString", [&](Outputs& o) { return control.GetVariableValueString(0, o.text); }, false},
        {"GetVariableValue", [&](Outputs& o) { return control.GetVariableValue(0, &o.f); }, false},
        {"IsDataInterfaceSupported", [&](Outputs&) { return control.IsDataInterfaceSupported(); }, false},
        {"AllowsExternalParameters", [&](Outputs&) { return control.AllowsExternalParameters(); }, false},
        {"GetConfigStructure", [&](Outputs& o) { return control.GetConfigStructure(o.text); }, false},
        {"GetConfigLayout", [&](Outputs&) { return control.GetConfigLayout() != nullptr; }, false},
        // The text form always leaves a text behind.
        {"GetVariableValueText", [&](Outputs& o) { return control.GetVariableValueText(0, o.text, sizeof o.text); },
         false, [](Outputs& o) { std::strcpy(o.text, "unknown"); }},
    });
    // A short buffer still gets its terminating NUL; a null buffer is left alone.
    char shortBuffer[4] = {'x', 'x', 'x', 'x'};
    control.GetVariableValueText(0, shortBuffer, sizeof shortBuffer);
    EXPECT_STREQ(shortBuffer, "unk");
    control.GetVariableValueText(0, nullptr, 16);
}

TEST_F(ClockControlTest, ClockDefaultsAndReadOptions)
{
    CClockControl control;
    std::uint32_t frequency = 77;
    EXPECT_EQ(control.GetSocClock(frequency) & 0xFF, 0u);
    EXPECT_FALSE(control.GetClk(CClockControl::CLOCK_SOCCLK, &frequency));
    EXPECT_FALSE(control.GetSOCCLK(&frequency));
    EXPECT_EQ(control.GetClockInstanceCount(CClockControl::CLOCK_UCLK_ALL), 0u);
    EXPECT_EQ(frequency, 77u);
    EXPECT_EQ(control.QueryClock(CClockControl::DOMAIN_SCLK), 0u);
    EXPECT_TRUE(control.IsSetValueAllowed(CClockControl::DOMAIN_SCLK, 1000));

    ClockReadFlags flags;
    EXPECT_EQ(flags.flags[0], 1);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(flags.flags[i], 0);
    EXPECT_EQ(flags.refresh, 0);
    flags.flags[3] = 1;
    EXPECT_TRUE(control.SetClkReadOptions(flags));
    EXPECT_EQ(control.GetReadOptions().flags[3], 0); // the base stores nothing
    std::ostringstream out;
    out << flags;
    EXPECT_EQ(out.str(), "Nothing here..");
}

TEST_F(ClockControlTest, GraphicsClockControlKeepsItsDevice)
{
    std::map<std::uint32_t, std::uint32_t> regs;
    TestGraphicsDevice device(regs);
    CGraphicsClockControl control(&device);
    EXPECT_EQ(control.GetGraphicsDevice(), &device);
    EXPECT_EQ(control.GetDevice(), static_cast<CDevice*>(&device));
}

} // namespace
} // namespace hvx::test
