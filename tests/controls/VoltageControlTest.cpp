// The voltage-control base: the rail dispatch against the rail table, the rail map and the legacy throws.
#include "controls/VoltageControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

namespace hvx::test {
namespace {

// Rail ids with a reading operation, and those with a setter.
std::set<int> ReadableRails()
{
    std::set<int> ids;
    for (int i = 0; i <= 93; ++i)
        if (i != 38 && i != 39)
            ids.insert(i);
    return ids;
}
std::set<int> SettableRails()
{
    std::set<int> ids;
    for (int i = 0; i <= 25; ++i)
        ids.insert(i);
    for (int i = 45; i <= 70; ++i)
        ids.insert(i);
    ids.insert(72);
    for (int i = 74; i <= 76; ++i)
        ids.insert(i);
    return ids;
}

class FlagControl : public CVoltageControl {
public:
    void SetVDDC() { m_bVDDCSupported = true; }
    void SetVDDCI() { m_bVDDCISupported = true; }
    void SetRail38() { m_bRail38MeasuredSupported = true; }
};

TEST(VoltageControlTest, FreshBaseSupportsNothingAndDispatchesByTheRailTable)
{
    CVoltageControl control;
    const std::set<int> readable = ReadableRails(), settable = SettableRails();
    for (int rail = -1; rail <= 100; ++rail) {
        SCOPED_TRACE(rail);
        EXPECT_FALSE(control.IsRailSupported(rail));
        EXPECT_EQ(control.CheckRailDefault(rail), 0u);
        if (rail == 5) {
            double v = 1.0;
            EXPECT_THROW(control.GetVoltage(5, &v), std::runtime_error);
            EXPECT_THROW(control.SetVoltage(5, 1.0), std::runtime_error);
            continue;
        }
        double v = 7.0;
        EXPECT_EQ(control.GetVoltage(rail, &v), readable.count(rail) == 1);
        EXPECT_EQ(v, readable.count(rail) ? 0.0 : 7.0);
        EXPECT_FALSE(control.SetVoltage(rail, 1.0));
    }
    EXPECT_EQ(control.SpareQueryB(), 2);
    EXPECT_FALSE(control.IsSVI2() || control.IsVT1105() || control.IsIR3567());
    (void)settable;
}

// Every getter answers its own rail id + 1 (never 0.0) and every setter records its id.
class EchoControl : public CVoltageControl {
public:
    int lastSet = -1;
#define ECHO(id, name)                                                                                                 \
    double Get##name() override { return id + 1; }                                                                     \
    bool Set##name(double) override                                                                                    \
    {                                                                                                                  \
        lastSet = id;                                                                                                  \
        return true;                                                                                                   \
    }
    ECHO(0, VDDC)
    ECHO(1, VDDCI)
    ECHO(2, MVDDC)
    ECHO(3, MVDDQ)
    ECHO(4, VDDGfx)
    ECHO(8, VDD1V8)
    ECHO(47, Rail47)
    ECHO(63, VDD_075_USR)
    ECHO(75, VDD_18)
#undef ECHO
    double GetVDDCMeasured() override { return 27; }
    double GetVDD_18_S5_Measured() override { return 94; }
    double GetVDDNB(int index) override { return index == 0 ? 6 : -1; }
    bool SetVDDNB(int index, double) override
    {
        lastSet = index == 1 ? 5 : -2;
        return true;
    }
    double SetVDD_085_HBM(double volts) override { return volts; }
};

TEST(VoltageControlTest, SubclassOperationsAreReachedThroughTheirRailIds)
{
    EchoControl control;
    for (int rail : {0, 1, 2, 3, 4, 8, 47, 63, 75}) {
        double v = 0;
        EXPECT_TRUE(control.GetVoltage(rail, &v));
        EXPECT_EQ(v, rail + 1) << rail;
        EXPECT_TRUE(control.SetVoltage(rail, 1.0));
        EXPECT_EQ(control.lastSet, rail);
    }
    double v = 0;
    EXPECT_TRUE(control.GetVoltage(26, &v));
    EXPECT_EQ(v, 27);
    EXPECT_TRUE(control.GetVoltage(93, &v));
    EXPECT_EQ(v, 94);
    EXPECT_TRUE(control.GetVoltage(5, &v));
    EXPECT_EQ(v, 6);
    EXPECT_TRUE(control.SetVoltage(5, 1.0));
    EXPECT_EQ(control.lastSet, 5);
    EXPECT_FALSE(control.SetVoltage(26, 1.0));
    EXPECT_TRUE(control.SetVoltage(70, 1.0));
    EXPECT_FALSE(control.SetVoltage(70, 0.0));
    EXPECT_TRUE(control.SetVoltage(70, std::nan("")));
}

TEST(VoltageControlTest, RailMapIsBuiltOnceFromTheFlags)
{
    FlagControl control;
    EXPECT_FALSE(control.IsRailSupported(0)); // nothing set: walked again next time
    control.SetVDDC();
    control.SetRail38();
    EXPECT_TRUE(control.IsRailSupported(0));
    EXPECT_FALSE(control.IsRailSupported(26));
    EXPECT_EQ(control.CheckRailDefault(0), 3u);
    EXPECT_TRUE(control.IsRailSupported(38));
    double v = 5.0;
    EXPECT_FALSE(control.GetVoltage(38, &v));
    EXPECT_EQ(v, 5.0);
    control.SetVDDCI();
    EXPECT_FALSE(control.IsRailSupported(1));
}

TEST(VoltageControlTest, LegacyTextsAndCapabilityCompression)
{
    CVoltageControl control;
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { control.GetVDDNB(0); }, "GetVDDNB() not available"},
        {[&] { control.SetVDDNB(1, 1.0); }, "SetVDDNB() not available"},
        {[&] { control.GetVDDNBMeasured(); }, "GetVDDNBMeasured() not available"},
        {[&] { control.GetVDD(); }, "GetVDD() not available"},
        {[&] { control.GetVDDMeasured(); }, "GetVDDMeasured() not available"},
    };
    for (const auto& [call, text] : cases) {
        try {
            call();
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
    for (std::uint32_t bits = 0; bits < 256; ++bits) {
        const std::uint32_t expected = (((bits >> 4) & 7) << 3) | (bits & 7);
        EXPECT_EQ(CVoltageControl::CompressCapabilityBits(bits), expected) << bits;
    }
}

} // namespace
} // namespace hvx::test
