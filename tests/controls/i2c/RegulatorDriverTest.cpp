// The register-based regulator drivers, the potentiometer driver and its networks against simulated
// parts: volts to register writes and register bytes to volts at the edges the parts define, detection,
// refused sets that send nothing, loops and the lookup file.
#include "RegulatorTestSupport.h"

#include "controls/i2c/AD5272.h"
#include "controls/i2c/IR35217.h"
#include "controls/i2c/POTConfig.h"
#include "controls/i2c/TableRegulators.h"
#include "controls/i2c/VIDRegulators.h"
#include "controls/i2c/VoltageLookupFile.h"
#include "controls/I2CVoltageControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace hvx::test {
namespace {

using hvx::platform::sim::Ad5272Part;
using hvx::platform::sim::ByteRegulatorPart;
using Writes = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

class RegulatorDriverTest : public RegulatorTest {
protected:
    void SetUp() override
    {
        RegulatorTest::SetUp();
        m_line = Use(EngineKind::Direct);
    }
    ByteRegulatorPart& Part(const char* kind, std::uint8_t address)
    {
        return m_bus->attach(static_cast<std::uint32_t>(m_line), address, ByteRegulatorPart::preset(kind));
    }
    // The register writes a part received after the detection.
    static Writes After(const ByteRegulatorPart& part, std::size_t from)
    {
        return Writes(part.writes().begin() + static_cast<std::ptrdiff_t>(from), part.writes().end());
    }
    std::int32_t m_line = 8;
};

TEST_F(RegulatorDriverTest, VidCodesAtTheEdgesOfEachPart)
{
    auto& up = Part("uP6266", 0x40);
    CI2CVoltageControluP6266 uP6266(m_i2c.get(), m_line, 0x40);
    ASSERT_TRUE(uP6266.Detect());
    struct Case {
        double volts;
        bool ok;
        std::uint8_t code;
    };
    for (const Case& c : {Case{0.6, true, 0x00}, Case{1.875, true, 0xFF}, Case{0.599, false, 0},
                          Case{1.876, false, 0}, Case{std::nan(""), false, 0}}) {
        const std::size_t before = up.writes().size();
        EXPECT_EQ(uP6266.SetVolt(c.volts), c.ok) << c.volts;
        if (c.ok)
            EXPECT_EQ(After(up, before), (Writes{{0xD2, c.code}, {0xD3, 0x80}})) << c.volts;
        else
            EXPECT_EQ(up.writes().size(), before) << c.volts;
    }

    auto& chil14 = Part("CHIL8214", 0x42);
    CI2CVoltageControlCHIL8214 chil8214(m_i2c.get(), m_line, 0x42);
    ASSERT_TRUE(chil8214.Detect());
    EXPECT_TRUE(chil8214.SetVolt(0.3125));
    EXPECT_TRUE(chil8214.SetVolt(1.9));
    EXPECT_EQ(chil14.writes(), (Writes{{0x62, 1}, {0x60, 0x02}, {0x62, 255}, {0x60, 0x02}}));

    auto& chil28 = Part("CHIL8228", 0x44);
    CI2CVoltageControlCHIL8228 chil8228(m_i2c.get(), m_line, 0x44, 2);
    ASSERT_TRUE(chil8228.Detect());
    EXPECT_TRUE(chil8228.SetVolt(0.3125));
    EXPECT_EQ(chil28.writes(), (Writes{{0xCA, 1}, {0xCB, 1}, {0xCC, 1}, {0xCD, 1}}));

    auto& ir67 = Part("IR3567", 0x4A);
    CI2CVoltageControlIR3567 ir3567(m_i2c.get(), m_line, 0x4A, 1);
    ASSERT_TRUE(ir3567.Detect());
    EXPECT_TRUE(ir3567.SetVolt(1.0));
    EXPECT_EQ(ir67.writes(), (Writes{{0x42, 0x58}, {0x43, 0x58}, {0x44, 0x58}, {0x45, 0x58}}));
    double volts = 0;
    ASSERT_TRUE(ir3567.GetVolt(&volts));
    EXPECT_DOUBLE_EQ(volts, 1.0);
    // 2.0 V would wrap to 0xB8 and read back as 0.4 V: refused, nothing sent.
    const std::size_t before = ir67.writes().size();
    EXPECT_FALSE(ir3567.SetVolt(2.0));
    EXPECT_EQ(ir67.writes().size(), before);
    EXPECT_TRUE(logHas("CI2CVoltageControlIR3567M::SetVolt() - voltage 2 does not fit the VID registers"));
    ASSERT_TRUE(ir3567.GetVoltageMeasured(&volts));
    EXPECT_DOUBLE_EQ(volts, 1.0);
}

TEST_F(RegulatorDriverTest, Ir3564ModesAndBaseVoltage)
{
    auto& part = Part("IR3564", 0x48);
    // The video BIOS path: mode 0 without a base register gets 1.0 V without a transfer.
    CI2CVoltageControlIR3564 vbios(m_i2c.get(), m_line, 0x48, 1, 0, 255);
    m_bus->clearTransfers();
    ASSERT_TRUE(vbios.Detect());
    EXPECT_EQ(m_bus->transfers().size(), 2u); // the id register's offset write and read
    EXPECT_DOUBLE_EQ(vbios.GetBaseVoltage(), 1.0);
    EXPECT_TRUE(vbios.SetVolt(1.0));
    EXPECT_EQ(part.writes().front(), (std::pair<std::uint8_t, std::uint8_t>{0x42, 0x58}));
    // Mode 1 with a base of 0.9 V (code 41 in the base register).
    part.reg(0x30) = 41;
    CI2CVoltageControlIR3564 offset(m_i2c.get(), m_line, 0x48, 2, 1, 0x30);
    ASSERT_TRUE(offset.Detect());
    EXPECT_NEAR(offset.GetBaseVoltage(), 0.9, 1e-12);
    const std::size_t before = part.writes().size();
    EXPECT_TRUE(offset.SetVolt(0.95));
    EXPECT_TRUE(offset.SetVolt(0.85));
    EXPECT_EQ(After(part, before), (Writes{{0x8E, 5}, {0x8E, 0xFB}}));
    // An unreadable base register fails the detection's last step.
    part.nakRegister(0x31);
    CI2CVoltageControlIR3564 broken(m_i2c.get(), m_line, 0x48, 1, 1, 0x31);
    EXPECT_FALSE(broken.Detect());
    EXPECT_TRUE(logHas("CI2CVoltageControlIR3564M::GetVolt() - Failed to enable VErr."));
}

TEST_F(RegulatorDriverTest, DetectionAcceptsOnlyThePartsIds)
{
    struct Case {
        const char* kind;
        std::uint8_t reg;
        std::uint8_t id;
        bool accepted;
    };
    const Case cases[] = {
        {"IR3567", 0xCD, 0x45, true},   {"IR3567", 0xCD, 0x25, false}, {"IR3564", 0xCD, 0x25, true},
        {"IR3564", 0xCD, 0x46, false},  {"uP6266", 0xD0, 0x13, false}, {"CHIL8228", 0x8C, 0x03, true},
        {"CHIL8228", 0x8C, 0x00, false}, {"NCP81022", 0xD2, 0xFF, false}, {"STL6788A", 0xD0, 0x11, true},
        {"STL6788A", 0xD0, 0x12, false}, {"IR35217", 0xFB, 0x5F, true}, {"IR35217", 0xFB, 0x52, false},
        {"VT1165", 0x1A, 0x0B, false},  {"VT1556M", 0x1A, 0x02, true},
    };
    for (const Case& c : cases) {
        auto& part = Part(c.kind, 0x60);
        part.reg(c.reg) = c.id;
        std::unique_ptr<CI2CVoltageControl> driver;
        const std::string kind = c.kind;
        if (kind == "IR3567")
            driver = std::make_unique<CI2CVoltageControlIR3567>(m_i2c.get(), m_line, 0x60, 1);
        else if (kind == "IR3564")
            driver = std::make_unique<CI2CVoltageControlIR3564>(m_i2c.get(), m_line, 0x60, 1, 0, 255);
        else if (kind == "uP6266")
            driver = std::make_unique<CI2CVoltageControluP6266>(m_i2c.get(), m_line, 0x60);
        else if (kind == "CHIL8228")
            driver = std::make_unique<CI2CVoltageControlCHIL8228>(m_i2c.get(), m_line, 0x60);
        else if (kind == "NCP81022")
            driver = std::make_unique<CI2CVoltageControlNCP81022>(m_i2c.get(), m_line, 0x60, 1);
        else if (kind == "STL6788A")
            driver = std::make_unique<CI2CVoltageControlSTL6788A>(nullptr, m_i2c.get(), m_line, 0x60);
        else if (kind == "IR35217")
            driver = std::make_unique<CI2CVoltageControlIR35217>(m_i2c.get(), m_line, 0x60, 1, 0, 500);
        else if (kind == "VT1165")
            driver = std::make_unique<CI2CVoltageControlVT1165>(m_i2c.get(), m_line, 0x60);
        else
            driver = std::make_unique<CI2CVoltageControlVT1556M>(m_i2c.get(), m_line, 0x60);
        EXPECT_EQ(driver->Detect(), c.accepted) << c.kind << " id " << int(c.id);
        // No part at all: a failed read is no detection.
        m_bus->attach(static_cast<std::uint32_t>(m_line), 0x60, std::make_unique<ByteRegulatorPart>());
    }
    CI2CVoltageControlIR3567 absent(m_i2c.get(), m_line, 0x70, 1);
    EXPECT_FALSE(absent.Detect());
    EXPECT_TRUE(logHas("CI2CVoltageControlIR3567M::Detect() - Failed to read DEVICE_ID."));
    CI2CVoltageControlCHIL8228 absent8228(m_i2c.get(), m_line, 0x70);
    EXPECT_FALSE(absent8228.Detect());
}

TEST_F(RegulatorDriverTest, Chil8228LinearFormatAndNcpRailSelection)
{
    auto& part = Part("CHIL8228", 0x44);
    CI2CVoltageControlCHIL8228 chil(m_i2c.get(), m_line, 0x44);
    ASSERT_TRUE(chil.Detect());
    part.reg(0xCE) = 0; // linear format
    part.reg(0x5C) = 0xD0;
    part.reg(0x5B) = 0x00;
    double volts = -1;
    ASSERT_TRUE(chil.GetVolt(&volts));
    EXPECT_EQ(volts, 0.0);
    part.reg(0x5C) = 0xD2;
    ASSERT_TRUE(chil.GetVoltLinear(&volts));
    EXPECT_EQ(volts, 8.0);
    part.nakRegister(0xCE); // format unreadable: the linear read
    ASSERT_TRUE(chil.GetVolt(&volts));
    EXPECT_EQ(volts, 8.0);

    auto& ncp = Part("NCP81022", 0x46);
    for (std::uint8_t loop : {1, 2}) {
        ncp.reg(0xD2) = 0xF0 | (loop == 1 ? 4 : 0);
        CI2CVoltageControlNCP81022 driver(m_i2c.get(), m_line, 0x46, loop);
        ASSERT_TRUE(driver.Detect());
        const std::size_t before = ncp.writes().size();
        ASSERT_TRUE(driver.GetVolt(&volts));
        ASSERT_EQ(ncp.writes().size(), before + 1);
        const std::uint8_t selected = ncp.writes().back().second;
        EXPECT_EQ(selected & 1, 1);
        EXPECT_EQ((selected >> 2) & 1, loop == 2 ? 1 : 0);
        EXPECT_EQ(selected & 0xF0, 0xF0);
    }
    CI2CVoltageControlNCP81022 badLoop(m_i2c.get(), m_line, 0x46, 3);
    ASSERT_TRUE(badLoop.Detect());
    const std::size_t before = ncp.writes().size();
    EXPECT_FALSE(badLoop.SetVolt(1.0));
    EXPECT_FALSE(badLoop.GetVolt(&volts));
    EXPECT_EQ(ncp.writes().size(), before);
}

TEST_F(RegulatorDriverTest, Ir35217ModesLoopsAndSteps)
{
    auto& part = Part("IR35217", 0x60);
    CI2CVoltageControlIR35217 svi2(m_i2c.get(), m_line, 0x60, 1, 0, 500);
    ASSERT_TRUE(svi2.Detect());
    double volts = 0;
    ASSERT_TRUE(svi2.GetVolt(&volts));
    EXPECT_DOUBLE_EQ(volts, 1.0);
    EXPECT_FALSE(svi2.SetVolt(1.0));
    EXPECT_TRUE(part.writes().empty());
    EXPECT_TRUE(logHas("CI2CVoltageControlIR35217::SetVolt() not supported."));

    CI2CVoltageControlIR35217 manual(m_i2c.get(), m_line, 0x60, 1, 1, 500);
    ASSERT_TRUE(manual.Detect());
    part.reg(0xE5) = 0x41;
    ASSERT_TRUE(manual.SetVolt(1.0));
    EXPECT_EQ(part.reg(0xE5), 0xC1);
    EXPECT_EQ(part.reg(0xE3), 0x63);
    ASSERT_TRUE(manual.GetVolt(&volts));
    EXPECT_NEAR(volts, 1.0, 1e-12);
    part.reg(0xE3) = 0;
    part.reg(0xE5) = 0x41;
    EXPECT_FALSE(manual.GetVolt(&volts));
    CI2CVoltageControlIR35217 manual2(m_i2c.get(), m_line, 0x60, 2, 1, 500);
    ASSERT_TRUE(manual2.Detect());
    part.reg(0xE5) = 0x80;
    ASSERT_TRUE(manual2.SetVolt(1.0));
    EXPECT_EQ(part.reg(0xE5), 0xC0); // bit 6 only
    EXPECT_EQ(part.reg(0xE4), 0x63);

    part.reg(0xB0) = 0x59;
    CI2CVoltageControlIR35217 offset(m_i2c.get(), m_line, 0x60, 1, 2, 500);
    ASSERT_TRUE(offset.Detect());
    EXPECT_NEAR(offset.GetBaseVoltage(), 0.69, 1e-12);
    ASSERT_TRUE(offset.SetVolt(1.0));
    EXPECT_EQ(part.reg(0xE1), 62);
    ASSERT_TRUE(offset.SetVolt(0.5));
    EXPECT_EQ(part.reg(0xE1), 0xDB);
    // Past the signed offset register's range: refused, not wrapped.
    const std::size_t before = part.writes().size();
    EXPECT_FALSE(offset.SetVolt(2.0));
    EXPECT_EQ(part.writes().size(), before);
}

TEST_F(RegulatorDriverTest, TableSvidAndDacDrivers)
{
    auto& stl = Part("STL6788A", 0x4C);
    CI2CVoltageControlSTL6788A stl6788a(nullptr, m_i2c.get(), m_line, 0x4C);
    ASSERT_TRUE(stl6788a.Detect());
    for (double v : {1.3, 1.26, 0.5, 2.0})
        EXPECT_TRUE(stl6788a.SetVolt(v));
    EXPECT_EQ(stl.writes(), (Writes{{0xD3, 0x84}, {0xD3, 0x88}, {0xD3, 0x80 | 62}, {0xD3, 0x80}}));
    double volts = -1;
    stl.reg(0xD3) = 0xBF;
    EXPECT_FALSE(stl6788a.GetVolt(&volts));
    EXPECT_EQ(volts, 0.0);
    stl.reg(0xD3) = 0x87;
    ASSERT_TRUE(stl6788a.GetVolt(&volts));
    EXPECT_DOUBLE_EQ(volts, 1.265);

    auto& vt = Part("VT1165", 0x4E);
    {
        CI2CVoltageControlVT1165 svid(m_i2c.get(), m_line, 0x4E);
        EXPECT_EQ(svid.GetMode(), CI2CVoltageControlVT1165::kModeSvid);
        ASSERT_TRUE(svid.Detect());
        ASSERT_TRUE(svid.SetSVIDVolt(2, 1.0));
        EXPECT_EQ(vt.reg(0x17), 44);
    }
    vt.reg(0x04) = 0x04; // VID type 2: DAC mode
    vt.reg(0x02) = 0xE0; // offset code 7: no offset
    vt.reg(0x03) = 0x00;
    CI2CVoltageControlVT1165 dac(m_i2c.get(), m_line, 0x4E);
    EXPECT_EQ(dac.GetMode(), CI2CVoltageControlVT1165::kModeDac);
    ASSERT_TRUE(dac.Detect());
    const std::size_t before = vt.writes().size();
    ASSERT_TRUE(dac.SetVolt(1.0));
    EXPECT_EQ(After(vt, before), (Writes{{0x1D, 0x55}, {0x19, 0x01}, {0x18, 0xAC}}));

    auto& vt15 = Part("VT1556M", 0x50);
    CI2CVoltageControlVT1556M vt1556(m_i2c.get(), m_line, 0x50);
    ASSERT_TRUE(vt1556.Detect());
    ASSERT_TRUE(vt1556.SetDACVolt(1.0));
    ASSERT_TRUE(vt1556.SetDACVolt(1.005));
    EXPECT_EQ(vt15.writes(), (Writes{{0x20, 0x00}, {0x18, 75}, {0x20, 0x80}, {0x18, 75}}));
    // A set-point code with an offset of whole volts is refused for reads and sets.
    vt15.reg(0x02) = 0x06;
    const std::size_t writes = vt15.writes().size();
    EXPECT_FALSE(vt1556.SetVolt(1.0));
    EXPECT_FALSE(vt1556.GetVolt(&volts));
    vt15.reg(0x02) = 0x07;
    EXPECT_FALSE(vt1556.SetVolt(-0.1)); // below the set point
    EXPECT_EQ(vt15.writes().size(), writes + 1); // only GetVolt's VErr enable
}

TEST_F(RegulatorDriverTest, PotentiometerThroughNetworkAndLookupFile)
{
    auto& pot = m_bus->attach(static_cast<std::uint32_t>(m_line), 0x58, std::make_unique<Ad5272Part>(m_bus));
    CI2CVoltageControlAD5272 driver(nullptr, m_i2c.get(), m_line, 0x2C, nullptr, new CPOTConfigP655(1, 0.6), 2);
    ASSERT_TRUE(driver.Detect());
    EXPECT_TRUE(pot.locked());
    m_bus->clearTransfers();
    ASSERT_TRUE(driver.SetVolt(0.9));
    const auto transfers = m_bus->transfers();
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0].address, 0x58);
    EXPECT_EQ(transfers[0].bytes, (std::vector<std::uint8_t>{0x1C, 0x03}));
    EXPECT_EQ(transfers[1].bytes, (std::vector<std::uint8_t>{0x04, 0xFC}));
    EXPECT_FALSE(pot.locked()); // left unlocked after a set
    double volts = 0;
    ASSERT_TRUE(driver.GetVolt(&volts));
    EXPECT_NEAR(volts, 0.6 * (1 + 2490 / 4921.875), 1e-9);

    // 0.9 V needs about 40 kOhm in mode 2: a code above 255 is refused, nothing is sent.
    CI2CVoltageControlAD5272 wide(nullptr, m_i2c.get(), m_line, 0x2C, nullptr, new CPOTConfigP655(2, 0.6), 2);
    ASSERT_TRUE(wide.Detect());
    m_bus->clearTransfers();
    EXPECT_FALSE(wide.SetVolt(0.9));
    EXPECT_TRUE(m_bus->transfers().empty());
    EXPECT_TRUE(logHas(", outside 0..255; nothing written."));

    TempDir dir;
    const std::string path = dir.file("lookup.txt");
    std::ofstream(path) << "100: 0.80\n200 - 0.90\n300;1.00\n";
    CVoltageLookupFile file(path.c_str());
    CI2CVoltageControlAD5272 filed(nullptr, m_i2c.get(), m_line, 0x2C, &file, new CPOTConfigP655(1, 0.6), 1);
    ASSERT_TRUE(filed.Detect());
    ASSERT_TRUE(filed.SetVolt(0.86));
    EXPECT_EQ(pot.wiper(), 200);
    ASSERT_TRUE(filed.GetVolt(&volts));
    EXPECT_EQ(volts, 0.8999999761581421);
    ASSERT_TRUE(filed.SetVolt(0.75)); // outside the file: the network
    EXPECT_EQ(pot.wiper(), static_cast<std::uint16_t>(std::trunc(1024 * (0.6 * 2490 / static_cast<float>(0.15)) / 20000)));
    ASSERT_TRUE(filed.SetVolt(1.0));
    ASSERT_TRUE(filed.GetVolt(&volts));
    EXPECT_EQ(volts, 1.0);

    // A part that does not acknowledge.
    CI2CVoltageControlAD5272 absent(nullptr, m_i2c.get(), m_line, 0x2E, nullptr, nullptr, 2);
    EXPECT_FALSE(absent.Detect());
    EXPECT_FALSE(absent.GetVolt(&volts));
}

TEST_F(RegulatorDriverTest, AddressFormMismatchesAreFlagged)
{
    // The potentiometer at 7-bit address 0x2C answers at byte 0x58; a creator that passes 0x58 as the
    // 7-bit value sends 0xB0.
    m_bus->attach(static_cast<std::uint32_t>(m_line), 0x58, std::make_unique<Ad5272Part>(m_bus));
    CI2CVoltageControlAD5272 doubled(nullptr, m_i2c.get(), m_line, 0x58, nullptr, nullptr, 2);
    EXPECT_FALSE(doubled.Detect());
    ASSERT_EQ(m_bus->anomalies().size(), 1u);
    EXPECT_EQ(m_bus->anomalies()[0], "line 8: address byte 0xb0 finds no part; one answers at 0x58");
    m_bus->clearAnomalies();
    // A 7-bit value where the byte is meant: 0x2C for the part at 0x58.
    CI2CVoltageControlIR3567 halved(m_i2c.get(), m_line, 0x2C, 1);
    EXPECT_FALSE(halved.Detect());
    ASSERT_EQ(m_bus->anomalies().size(), 1u);
    EXPECT_EQ(m_bus->anomalies()[0], "line 8: address byte 0x2c finds no part; one answers at 0x58");
}

TEST_F(RegulatorDriverTest, NetworksConvertBothWays)
{
    struct Case {
        const char* name;
        std::function<CPOTConfig*()> make;
        double volts;
        bool toOhms;
        double ohms;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"P655 mode 1 at 0.9 V", [] { return new CPOTConfigP655(1, 0.6); }, 0.9, true, 4980.0},
        {"P655 mode 2 at 0.9 V", [] { return new CPOTConfigP655(2, 0.6); }, 0.9, true, 40000.0},
        {"P655 mode 0 uses 20 kOhm", [] { return new CPOTConfigP655(0, 0.6); }, 0.9, true, 40000.0},
        {"P678 reference argument ignored", [] { return new CPOTConfigP678(1, 1.0); }, 0.9, true, 4980.0},
        {"P655 at the reference", [] { return new CPOTConfigP655(1, 0.6); }, 0.6, false, nan},
        {"P612 mode 1", [] { return new CPOTConfigP612(1, 0.6); }, 1.0, true, 5000.0},
        {"P612 at the reference", [] { return new CPOTConfigP612(1, 0.6); }, 0.6, false, nan},
        {"P634 below the reference", [] { return new CPOTConfigP634(0.6); }, 0.5, false, nan},
        {"base Rconfig 0 series", [] { return new CPOTConfig(1.0, 10000, 1000, 0, 0); }, 0.5, true, 9000.0},
        {"base Rconfig 1 parallel", [] { return new CPOTConfig(0.6, 10000, 20000, 1, 1); }, 1.2, true, 20000.0},
        {"base Rconfig 2", [] { return new CPOTConfig(0.6, 10000, 20000, 2, 0); }, 1.2, false, nan},
        {"base Vout equal to Vref", [] { return new CPOTConfig(0.6, 10000, 20000, 0, 0); }, 0.6, false, nan},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CPOTConfig> network(c.make());
        double ohms = -123;
        EXPECT_EQ(network->GetVoltToResistance(c.volts, &ohms), c.toOhms) << c.name;
        if (!c.toOhms) {
            EXPECT_EQ(ohms, -123) << c.name;
            continue;
        }
        if (c.ohms > 0) {
            EXPECT_NEAR(ohms, c.ohms, 0.01) << c.name;
        }
        double back = 0;
        ASSERT_TRUE(network->GetResistanceToVolt(ohms, &back)) << c.name;
        EXPECT_NEAR(back, c.volts, 1e-6) << c.name;
    }
    CPOTConfigP655 p655(1, 0.6);
    double volts = 5;
    EXPECT_FALSE(p655.GetResistanceToVolt(0, &volts));
    EXPECT_EQ(volts, 5);
    CPOTConfig parallelOff(0.6, 10000, 20000, 0, 2);
    EXPECT_FALSE(parallelOff.GetResistanceToVolt(1000, &volts));
}

TEST_F(RegulatorDriverTest, CreationTableFollowsTheVideoBiosRule)
{
    hvx::controls::ResetRegulatorKinds();
    struct Case {
        std::uint8_t kind;
        bool made;
    };
    RegulatorSpec spec;
    spec.i2c = m_i2c.get();
    spec.line = 8;
    spec.address = 0x60;
    spec.loop = 2;
    for (const Case& c : {Case{3, true}, Case{5, true}, Case{12, true}, Case{6, true}, Case{13, true}, Case{7, true},
                          Case{8, true}, Case{11, true}, Case{14, true}, Case{15, true}, Case{4, false},
                          Case{9, false}, Case{0, false}})
        EXPECT_EQ(hvx::controls::CreateRegulator(c.kind, spec) != nullptr, c.made) << int(c.kind);
    // Kind 15 with loop 2 drives register 0x46.
    auto& part = Part("IR3567", 0x60);
    auto driver = hvx::controls::CreateRegulator(15, spec);
    ASSERT_TRUE(driver->Detect());
    ASSERT_TRUE(driver->SetVolt(1.0));
    EXPECT_EQ(part.writes(), (Writes{{0x46, 0x58}}));
    std::int32_t list[255] = {};
    std::int32_t count = 0;
    ASSERT_TRUE(driver->GetVoltageList(list, 255, &count));
    EXPECT_EQ(count, 128);
    EXPECT_EQ(list[127], static_cast<std::int32_t>(std::trunc(1000 * (0.6 + 127 * 0.00625))));
    EXPECT_FALSE(driver->GetVoltageList(list, 100, &count)); // more than the caller can hold
}

TEST_F(RegulatorDriverTest, VoltageListsOfTheDrivers)
{
    struct Case {
        std::unique_ptr<CI2CVoltageControl> driver;
        std::int32_t count;
        std::int32_t first;
        std::int32_t last;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<CI2CVoltageControluP6266>(m_i2c.get(), 8, 0x40), 255, 600, 1870});
    cases.push_back({std::make_unique<CI2CVoltageControlCHIL8214>(m_i2c.get(), 8, 0x40), 128, 312, 1106});
    cases.push_back({std::make_unique<CI2CVoltageControlNCP81022>(m_i2c.get(), 8, 0x40, 1), 144, 1550, 656});
    cases.push_back({std::make_unique<CI2CVoltageControlSTL6788A>(nullptr, m_i2c.get(), 8, 0x40), 63, 1350, 575});
    cases.push_back({std::make_unique<CI2CVoltageControlVT1556M>(m_i2c.get(), 8, 0x40), 128, 600, 1234});
    for (auto& c : cases) {
        std::int32_t list[255] = {};
        std::int32_t count = 0;
        ASSERT_TRUE(c.driver->GetVoltagelist(list, &count));
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(list[0], c.first);
        EXPECT_EQ(list[count - 1], c.last);
    }
    CI2CVoltageControlAD5272 pot(nullptr, m_i2c.get(), 8, 0x2C, nullptr, nullptr, 2);
    std::int32_t list[255] = {};
    std::int32_t count = 77;
    EXPECT_FALSE(pot.GetVoltagelist(list, &count));
    EXPECT_EQ(count, 77);
}

} // namespace
} // namespace hvx::test
