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
    const std::set<int> readable = ReadableRails();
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
}

// Every getter answers its own rail id + 1 (never 0.0) and every setter records its id.
class EchoControl : public CVoltageControl {
public:
    int lastSet = -1;
#define ECHO(id, name)                                                                                                 \
    double Get##name() override                                                                                        \
    {                                                                                                                  \
        return id + 1;                                                                                                 \
    }                                                                                                                  \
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
    double GetVDDCMeasured() override
    {
        return 27;
    }
    double GetVDD_18_S5_Measured() override
    {
        return 94;
    }
    double GetVDDNB(int index) override
    {
        return index == 0 ? 6 : -1;
    }
    bool SetVDDNB(int index, double) override
    {
        lastSet = index == 1 ? 5 : -2;
        return true;
    }
    double SetVDD_085_HBM(double volts) override
    {
        return volts;
    }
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

// Every reader of the rail table answers 1000 + its rail id and every setter records its rail id, so the
// dispatch can be checked against the table over every id.
class FullEchoControl : public CVoltageControl {
public:
    std::vector<int> recorded;
    bool record(int id)
    {
        recorded.push_back(id);
        return true;
    }
    double GetVDDC() override { return 0 + 1000; }
    bool SetVDDC(double) override { return record(0); }
    double GetVDDCI() override { return 1 + 1000; }
    bool SetVDDCI(double) override { return record(1); }
    double GetMVDDC() override { return 2 + 1000; }
    bool SetMVDDC(double) override { return record(2); }
    double GetMVDDQ() override { return 3 + 1000; }
    bool SetMVDDQ(double) override { return record(3); }
    double GetVDDGfx() override { return 4 + 1000; }
    bool SetVDDGfx(double) override { return record(4); }
    double GetRail6() override { return 6 + 1000; }
    bool SetRail6(double) override { return record(6); }
    double GetVPP() override { return 7 + 1000; }
    bool SetVPP(double) override { return record(7); }
    double GetVDD1V8() override { return 8 + 1000; }
    bool SetVDD1V8(double) override { return record(8); }
    double GetVDD0V95() override { return 9 + 1000; }
    bool SetVDD0V95(double) override { return record(9); }
    double GetVDD0V8() override { return 10 + 1000; }
    bool SetVDD0V8(double) override { return record(10); }
    double GetBIF_VDDC() override { return 11 + 1000; }
    bool SetBIF_VDDC(double) override { return record(11); }
    double GetVDDCR_CPU() override { return 12 + 1000; }
    bool SetVDDCR_CPU(double) override { return record(12); }
    double GetVDDCR_SOC() override { return 13 + 1000; }
    bool SetVDDCR_SOC(double) override { return record(13); }
    double GetVDDCR_SOC_A() override { return 14 + 1000; }
    bool SetVDDCR_SOC_A(double) override { return record(14); }
    double GetVDDCR_SOC_C() override { return 15 + 1000; }
    bool SetVDDCR_SOC_C(double) override { return record(15); }
    double GetVDDCR_CVIP() override { return 16 + 1000; }
    bool SetVDDCR_CVIP(double) override { return record(16); }
    double GetVDDCI_MEM() override { return 17 + 1000; }
    bool SetVDDCI_MEM(double) override { return record(17); }
    double GetVDDIO_MEM() override { return 18 + 1000; }
    bool SetVDDIO_MEM(double) override { return record(18); }
    double GetVDDCR_HBM() override { return 19 + 1000; }
    bool SetVDDCR_HBM(double) override { return record(19); }
    double GetVDDCR_VDD() override { return 20 + 1000; }
    bool SetVDDCR_VDD(double) override { return record(20); }
    double GetVDDCR_SR() override { return 21 + 1000; }
    bool SetVDDCR_SR(double) override { return record(21); }
    double GetVDDCR_IO() override { return 22 + 1000; }
    bool SetVDDCR_IO(double) override { return record(22); }
    double GetVDDCR_USR() override { return 23 + 1000; }
    bool SetVDDCR_USR(double) override { return record(23); }
    double GetRail24() override { return 24 + 1000; }
    bool SetRail24(double) override { return record(24); }
    double GetRail25() override { return 25 + 1000; }
    bool SetRail25(double) override { return record(25); }
    double GetVDDCMeasured() override { return 26 + 1000; }
    double GetVDDCIMeasured() override { return 27 + 1000; }
    double GetVDDGfxMeasured() override { return 28 + 1000; }
    double GetVDDCR_CPU_Measured() override { return 29 + 1000; }
    double GetVDDCR_SOC_Measured() override { return 30 + 1000; }
    double GetVDDCR_SOC_A_Measured() override { return 31 + 1000; }
    double GetVDDCR_SOC_C_Measured() override { return 32 + 1000; }
    double GetVDDCR_VDD_Measured() override { return 33 + 1000; }
    double GetVDDCR_SR_Measured() override { return 34 + 1000; }
    double GetVDDCR_CVIP_Measured() override { return 35 + 1000; }
    double GetVDDCR_HBM_Measured() override { return 36 + 1000; }
    double GetVDDIO_MEM_Measured() override { return 37 + 1000; }
    double GetVDDCR_IO_Measured() override { return 40 + 1000; }
    double GetVDDCR_USR_Measured() override { return 41 + 1000; }
    double GetRail24Measured() override { return 42 + 1000; }
    double GetRail25Measured() override { return 43 + 1000; }
    double GetVDDCI_MEM_Measured() override { return 44 + 1000; }
    double GetVDD0V85() override { return 45 + 1000; }
    bool SetVDD0V85(double) override { return record(45); }
    double GetVDD0V75() override { return 46 + 1000; }
    bool SetVDD0V75(double) override { return record(46); }
    double GetRail47() override { return 47 + 1000; }
    bool SetRail47(double) override { return record(47); }
    double GetRail48() override { return 48 + 1000; }
    bool SetRail48(double) override { return record(48); }
    double GetRail49() override { return 49 + 1000; }
    bool SetRail49(double) override { return record(49); }
    double GetRail50() override { return 50 + 1000; }
    bool SetRail50(double) override { return record(50); }
    double GetRail51() override { return 51 + 1000; }
    bool SetRail51(double) override { return record(51); }
    double GetRail52() override { return 52 + 1000; }
    bool SetRail52(double) override { return record(52); }
    double GetRail53() override { return 53 + 1000; }
    bool SetRail53(double) override { return record(53); }
    double GetRail54() override { return 54 + 1000; }
    bool SetRail54(double) override { return record(54); }
    double GetVDDCR_VDD0() override { return 55 + 1000; }
    bool SetVDDCR_VDD0(double) override { return record(55); }
    double GetVDDCR_VDD1() override { return 56 + 1000; }
    bool SetVDDCR_VDD1(double) override { return record(56); }
    double GetVDDCR_VDD2() override { return 57 + 1000; }
    bool SetVDDCR_VDD2(double) override { return record(57); }
    double GetVDDCR_VDD3() override { return 58 + 1000; }
    bool SetVDDCR_VDD3(double) override { return record(58); }
    double GetVDDCR_SOCIO_A() override { return 59 + 1000; }
    bool SetVDDCR_SOCIO_A(double) override { return record(59); }
    double GetVDDCR_SOCIO_C() override { return 60 + 1000; }
    bool SetVDDCR_SOCIO_C(double) override { return record(60); }
    double GetVDDCR_SOCIO() override { return 61 + 1000; }
    bool SetVDDCR_SOCIO(double) override { return record(61); }
    double GetVDDIO_11_E32() override { return 62 + 1000; }
    bool SetVDDIO_11_E32(double) override { return record(62); }
    double GetVDD_075_USR() override { return 63 + 1000; }
    bool SetVDD_075_USR(double) override { return record(63); }
    double GetVDDCR_11_HBM_B() override { return 64 + 1000; }
    bool SetVDDCR_11_HBM_B(double) override { return record(64); }
    double GetVDDCR_11_HBM_D() override { return 65 + 1000; }
    bool SetVDDCR_11_HBM_D(double) override { return record(65); }
    double GetVDDIO_04_HBM_B() override { return 66 + 1000; }
    bool SetVDDIO_04_HBM_B(double) override { return record(66); }
    double GetVDDIO_04_HBM_D() override { return 67 + 1000; }
    bool SetVDDIO_04_HBM_D(double) override { return record(67); }
    double GetVDD_075_HBM_B() override { return 68 + 1000; }
    bool SetVDD_075_HBM_B(double) override { return record(68); }
    double GetVDD_075_HBM_D() override { return 69 + 1000; }
    bool SetVDD_075_HBM_D(double) override { return record(69); }
    double GetVDD_085_HBM() override { return 70 + 1000; }
    double GetVDD_085_HBM_Measured() override { return 71 + 1000; }
    double GetVDD_085_USR() override { return 72 + 1000; }
    bool SetVDD_085_USR(double) override { return record(72); }
    double GetVDD_085_USR_Measured() override { return 73 + 1000; }
    double GetVDD_33_S5() override { return 74 + 1000; }
    bool SetVDD_33_S5(double) override { return record(74); }
    double GetVDD_18() override { return 75 + 1000; }
    bool SetVDD_18(double) override { return record(75); }
    double GetVDD_18_S5() override { return 76 + 1000; }
    bool SetVDD_18_S5(double) override { return record(76); }
    double GetVDDCR_VDD0_Measured() override { return 77 + 1000; }
    double GetVDDCR_VDD1_Measured() override { return 78 + 1000; }
    double GetVDDCR_VDD2_Measured() override { return 79 + 1000; }
    double GetVDDCR_VDD3_Measured() override { return 80 + 1000; }
    double GetVDDCR_SOCIO_A_Measured() override { return 81 + 1000; }
    double GetVDDCR_SOCIO_C_Measured() override { return 82 + 1000; }
    double GetVDDIO_11_E32_Measured() override { return 83 + 1000; }
    double GetVDD_075_USR_Measured() override { return 84 + 1000; }
    double GetVDDCR_11_HBM_B_Measured() override { return 85 + 1000; }
    double GetVDDCR_11_HBM_D_Measured() override { return 86 + 1000; }
    double GetVDDIO_04_HBM_B_Measured() override { return 87 + 1000; }
    double GetVDDIO_04_HBM_D_Measured() override { return 88 + 1000; }
    double GetVDD_075_HBM_B_Measured() override { return 89 + 1000; }
    double GetVDD_075_HBM_D_Measured() override { return 90 + 1000; }
    double GetVDD_33_S5_Measured() override { return 91 + 1000; }
    double GetVDD_18_Measured() override { return 92 + 1000; }
    double GetVDD_18_S5_Measured() override { return 93 + 1000; }
    double SetVDD_085_HBM(double) override
    {
        record(70);
        return 1.0;
    }
    double GetVDDNB(int index) override { return index == 0 ? 1005 : -1; }
    bool SetVDDNB(int index, double) override { return index == 1 && record(5); }
};

TEST(VoltageControlTest, EveryRailIdReachesItsOwnOperation)
{
    FullEchoControl control;
    const std::set<int> readable = ReadableRails(), settable = SettableRails();
    for (int rail = -1; rail <= 100; ++rail) {
        SCOPED_TRACE(rail);
        double v = -7.0;
        EXPECT_EQ(control.GetVoltage(rail, &v), readable.count(rail) == 1);
        EXPECT_EQ(v, readable.count(rail) ? 1000.0 + rail : -7.0);
        control.recorded.clear();
        EXPECT_EQ(control.SetVoltage(rail, 1.0), settable.count(rail) == 1);
        EXPECT_EQ(control.recorded, settable.count(rail) ? std::vector<int>{rail} : std::vector<int>{});
    }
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
