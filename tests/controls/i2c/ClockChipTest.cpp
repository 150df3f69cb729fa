// Clock-generator drivers on a simulated part behind the chipset SMBus: decoding, the counter ramp on
// virtual time (one step per write, 5 ms apart, the enable bit at each), divider reduction, refused
// targets and restores that write nothing, failed writes, the north-bridge preparation and the search.
#include "access/ChipsetTestFixture.h"

#include "controls/i2c/ClockChipDrivers.h"
#include "controls/i2c/SMBUS.h"
#include "platform/sim/models/SmbusHostModel.h"

#include <cmath>
#include <stdexcept>

using namespace hvx::platform::sim;

namespace hvx::test {

class ClockChipTest : public ChipsetTest {
protected:
    void SetUp() override
    {
        ChipsetTest::SetUp();
        CSMBUSManager::ResetForTests();
    }
    void TearDown() override
    {
        CSMBUSManager::ResetForTests();
        ChipsetTest::TearDown();
    }
    // A 0x790B1022 SMBus with the part's image on `port` (no part: an empty image vector).
    std::shared_ptr<Machine> machine(std::vector<std::uint8_t> image, bool byteMode = false, unsigned port = 0)
    {
        MachineBuilder b;
        host(b).set32(0x4C, 0x5A0);
        b.pci(0, 0, 0, 1).ids(0x1022, 0x1101).writable(0x40, 0x10);
        m_host = SmbusHostModel::attach(b, SmbusHostSpec{});
        if (!image.empty()) {
            m_part = std::make_shared<ClockGeneratorImage>(std::move(image), byteMode);
            m_host->addDevice(port, kClockChipAddress, m_part);
        }
        return install(b);
    }
    CSMBUS* smbus(int index = 0) { return CSMBUSManager::Instance().GetSMBUS(index); }
    // Writes of the whole image: the last block of each (command `lastCommand`).
    std::vector<ClockGeneratorImage::Write> imageWrites(std::uint8_t lastCommand)
    {
        std::vector<ClockGeneratorImage::Write> out;
        for (const auto& w : m_part->writes())
            if (w.command == lastCommand)
                out.push_back(w);
        return out;
    }
    std::uint64_t now() { return m_machine->virtualClock().now(); }

    std::shared_ptr<SmbusHostModel> m_host;
    std::shared_ptr<ClockGeneratorImage> m_part;
};

// ---- ICS951461 / ICS951462.
std::vector<std::uint8_t> ics951461Image(int cpuN, int cpuM, std::uint8_t postCodes)
{
    std::vector<std::uint8_t> image(21, 0);
    image[0] = 0x02; // CPU select 200.0
    image[6] = 0x61;
    image[7] = 0x01;
    image[9] = 0x00; // PCIe select 100.0
    image[11] = static_cast<std::uint8_t>((cpuM & 0x3F) | ((cpuN >> 8) & 1) << 7 | ((cpuN >> 9) & 1) << 6);
    image[12] = static_cast<std::uint8_t>(cpuN);
    image[15] = 5;  // PCIe M
    image[16] = 90; // PCIe N: 98 x 14.318 / 14 = 100.23
    image[19] = postCodes;
    return image;
}

int cpuCounter(const std::vector<std::uint8_t>& image)
{
    return image[12] | ((image[11] >> 7) & 1) << 8 | ((image[11] >> 6) & 1) << 9;
}

TEST_F(ClockChipTest, Ics951461Decoding)
{
    machine(ics951461Image(392, 11, 0x40));
    CICS951461 chip(smbus());
    EXPECT_TRUE(chip.Detect());
    EXPECT_STREQ(chip.GetChipName(), "ICS951461");
    EXPECT_EQ(chip.GetClockCount(), 6);
    double f = 0;
    ASSERT_TRUE(chip.GetClock(0, &f));
    EXPECT_NEAR(f, 110.14, 0.005);
    ASSERT_TRUE(chip.GetClock(1, &f));
    EXPECT_NEAR(f, 440.55, 0.01);
    ASSERT_TRUE(chip.GetClock(3, &f));
    EXPECT_NEAR(f, 2505.65, 0.01); // 25 x 98 x 14.318 / 14
    f = 7;
    EXPECT_FALSE(chip.GetClock(6, &f));
    EXPECT_EQ(f, 0.0);
    const char* name = "x";
    EXPECT_FALSE(chip.GetClockName(-1, &name));
    EXPECT_EQ(name, nullptr);
    const char* expected[] = {"CPU Reference",      "CPU Interface",     "GFX PCIE Reference",
                              "GFX PCIE Interface", "SB PCIE Reference", "SB PCIE Interface"};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(chip.GetClockName(i, &name));
        EXPECT_STREQ(name, expected[i]);
    }
    EXPECT_EQ(chip.GetAuxClockMode(), 0);

    // Output 4 at 103: select code 3, bit 5 of byte 0 cleared.
    m_part->image()[0] |= 0x20;
    chip.SyncRegisters(false);
    ASSERT_TRUE(chip.SetClock(4, 103, false));
    EXPECT_EQ(m_part->image()[0] & 0x20, 0);
    EXPECT_EQ(m_part->image()[5] & 0x0F, 3);
    ASSERT_TRUE(chip.GetClock(4, &f));
    EXPECT_EQ(f, 103.0);
    ASSERT_TRUE(chip.GetClock(5, &f));
    EXPECT_EQ(f, 2575.0);

    CICS951462 other(smbus());
    EXPECT_FALSE(other.Detect());
    EXPECT_EQ(other.GetAuxClockMode(), 0);
}

TEST_F(ClockChipTest, RampStepsOneCounterPerWriteOnVirtualTime)
{
    machine(ics951461Image(392, 11, 0x40)); // 110.14 MHz
    CICS951461 chip(smbus());
    m_part->clearWrites();
    const std::uint64_t start = now();
    ASSERT_TRUE(chip.SetClock(0, 112, false)); // T = 112 x 400 / 110 - 8 = 399
    const auto writes = imageWrites(18);
    ASSERT_EQ(writes.size(), 7u);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(cpuCounter(writes[i].image), 393 + int(i));
        EXPECT_EQ(writes[i].image[10] & 0x80, 0x80) << "enable bit at step " << i;
        EXPECT_EQ(writes[i].image[11] & 0x3F, 11);
        if (i > 0) {
            EXPECT_EQ(writes[i].timeNs - writes[i - 1].timeNs, 5000000u);
        }
    }
    // 5 ms after the last step and 1 ms after the ramp (plus the north bridge's 1 ms waits before it).
    EXPECT_EQ(now() - writes.back().timeNs, 6000000u);
    EXPECT_GE(writes.front().timeNs, start);

    // At its present frequency: no write, true.
    m_part->clearWrites();
    chip.SyncRegisters(false);
    double f = 0;
    chip.GetClock(0, &f);
    ASSERT_TRUE(chip.SetClock(0, int(f), false));
    EXPECT_EQ(imageWrites(18).size(), 0u);

    // Output 1 (interface) at 800: the CPU PLL ramps toward 200 MHz.
    ASSERT_TRUE(chip.SetClock(1, 448, false)); // 112 MHz reference, integer quarter
    chip.GetClock(0, &f);
    EXPECT_NEAR(f, 112.0, 0.5);
}

TEST_F(ClockChipTest, DividerReductionKeepsTheFrequency)
{
    machine(ics951461Image(900, 5, 0x40));
    CICS951461 chip(smbus());
    m_part->clearWrites();
    // T = round((900 + 8) x 1.2 - 8) = 1082 > 1022 while M = 5: M 4, N = 908 x 6 / 7 - 8 = 770, one write.
    EXPECT_FALSE(chip.AdjustCPUClock(false, 20.0));
    const auto writes = imageWrites(18);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].image[11] & 0x3F, 4);
    EXPECT_EQ(cpuCounter(writes[0].image), 770);
    EXPECT_EQ(writes[0].image[10] & 0x80, 0); // the divider step leaves the enable bit alone
    // Percentage 0: true, nothing written.
    m_part->clearWrites();
    EXPECT_TRUE(chip.AdjustCPUClock(false, 0.0));
    EXPECT_TRUE(m_part->writes().empty());
}

TEST_F(ClockChipTest, RefusedTargetsAndRestoresWriteNothing)
{
    struct Case {
        const char* what;
        std::uint8_t deviceId;
        std::uint8_t cpuSelect;
        int output, target;
        bool restore;
    };
    for (const auto& c :
         {Case{"target above the maximum", 0x61, 2, 0, 600, false},
          Case{"target below the minimum", 0x61, 2, 2, 79, false},
          Case{"ICS951461 restore to 999.99", 0x61, 7, 0, 0, true},
          Case{"ICS951462 HT restore to 0.0", 0x62, 1, 0, 0, true}, Case{"output 6", 0x61, 2, 6, 100, false}}) {
        SCOPED_TRACE(c.what);
        auto image = ics951461Image(392, 11, 0x40);
        image[6] = c.deviceId;
        image[0] = c.cpuSelect;
        auto m = machine(image);
        std::unique_ptr<CICS951461> chip(c.deviceId == 0x61 ? new CICS951461(smbus()) : new CICS951462(smbus()));
        m_part->clearWrites();
        m->trace().enable();
        EXPECT_FALSE(chip->SetClock(c.output, c.target, c.restore));
        EXPECT_TRUE(m_part->writes().empty());
        EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Config).writes()), 0u) << "north bridge touched";
        CSMBUSManager::ResetForTests();
        resetAll();
        SetUp();
    }
}

TEST_F(ClockChipTest, FailedWriteStopsTheRamp)
{
    machine(ics951461Image(392, 11, 0x40));
    CICS951461 chip(smbus());
    m_part->clearWrites();
    m_part->failWritesFrom(7); // the third image write's first block
    EXPECT_FALSE(chip.SetClock(0, 112, false));
    EXPECT_EQ(imageWrites(18).size(), 2u);
    EXPECT_EQ(countLogged("ICS951461::CPU setter - the write of counter 395 failed"), 1u);
}

TEST_F(ClockChipTest, Ics951462WritesByteSixFirstAndHasNoNorthBridgeStep)
{
    auto image = ics951461Image(392, 11, 0x40);
    image[6] = 0x62;
    image[0] = 0x07; // HT 200.0
    auto m = machine(image);
    CICS951462 chip(smbus());
    EXPECT_TRUE(chip.Detect());
    const char* name = nullptr;
    chip.GetClockName(1, &name);
    EXPECT_STREQ(name, "HT Interface");
    double f0 = 0, f1 = 0;
    chip.GetClock(0, &f0);
    chip.GetClock(1, &f1);
    EXPECT_EQ(f0, f1);
    m_part->clearWrites();
    m->trace().enable();
    ASSERT_TRUE(chip.SetClock(1, 112, false));
    ASSERT_FALSE(m_part->writes().empty());
    EXPECT_EQ(m_part->writes().front().command, 6);
    EXPECT_EQ(m_part->writes().front().image[6], 0xE2);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Config).writes()), 0u);
}

TEST_F(ClockChipTest, NorthBridgePreparation)
{
    struct Case {
        std::uint32_t field44;             // register 0x44 of the hidden function
        std::vector<std::uint32_t> writes; // to 0x44, in order
    };
    for (const auto& c :
         {Case{0xC0000000u, {0xC000C000u, 0xC001C000u, 0xC001D000u, 0xC001E000u, 0xC001F000u}},
          Case{0xD0000000u, {0xD000D000u, 0xD001D000u, 0xD001E000u, 0xD001F000u}}, Case{0xC0010000u, {}}}) {
        auto m = machine({});
        m->pciFunction(0, 0, 0, 1)->set32(0x44, c.field44);
        m->trace().enable();
        CICS951461::PrepareNorthBridge(300);
        std::vector<std::uint32_t> writes;
        for (const auto& a : m->trace().filter(TraceFilter().at(cfg(0, 0, 1, 0x44)).writes()))
            writes.push_back(static_cast<std::uint32_t>(a.value));
        EXPECT_EQ(writes, c.writes) << std::hex << c.field44;
        EXPECT_EQ(m->pciFunction(0, 0, 0, 0)->raw32(0x4C), 0x5A0u); // hidden-function control put back
        // 300 MHz is above the threshold (200: functions 2.0 and 3.0 are absent): bit 21 cleared.
        const auto data = m->trace().last(TraceFilter().at(cfg(0, 0, 0, 0xCC)).writes());
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->value & 0x200000, 0u);
        CSMBUSManager::ResetForTests();
        resetAll();
        SetUp();
    }
}

// ---- ICS9LPRS47x.
TEST_F(ClockChipTest, Ics9lprs47xDecoding)
{
    std::vector<std::uint8_t> image(32, 0);
    image[7] = 0x71;
    image[8] = 0x41;
    image[3] = 0x0F;      // HT nominal 200.0, enable clear
    image[4] = 0x0F;      // SRC nominal 100.0, enable clear
    image[26] = 0xC0 | 5; // graphics: M 5, N bits 2..1 = 3
    image[27] = 3;        // N bits 10..3: N = 30
    image[28] = 0x00;     // PC code 0: divider 2
    machine(image);
    CICS9LPRS472 chip(smbus());
    EXPECT_STREQ(chip.GetChipName(), "ICS9LPR47X");
    ASSERT_TRUE(chip.Detect());
    EXPECT_STREQ(chip.GetChipName(), "ICS9LPRS471");
    double f = 0;
    chip.GetClock(0, &f);
    EXPECT_EQ(f, 200.0);
    EXPECT_NEAR(chip.SrcStage(), 33.33, 0.01);
    chip.GetClock(1, &f);
    EXPECT_NEAR(f, 100.0, 1e-9);

    // The SRC setter works from the counter fields, and its first step sets byte 12 bit 6.
    m_part->image()[21] = 0xC0 | 4; // M 4, N bits 2..1 = 3
    m_part->image()[22] = 8;        // N = 70
    m_part->image()[25] = 0x00;     // PB 4: 70 x 48 / 16 = 210 -> trunc 210
    chip.SyncRegisters(false);
    m_part->clearWrites();
    ASSERT_TRUE(chip.SetClock(2, 192, false)); // T = 192 x 70 / 210 = 64
    const auto writes = imageWrites(27);
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[0].image[12] & 0x40, 0x40);

    // A divider of 0 refuses the ramp.
    m_part->image()[16] = 0;
    m_part->image()[12] |= 0x80;
    chip.SyncRegisters(false);
    m_part->clearWrites();
    EXPECT_FALSE(chip.SetClock(0, 200, false));
    EXPECT_TRUE(m_part->writes().empty());
}

// ---- CY28KW680, IDTCV166, SLG8LP622.
TEST_F(ClockChipTest, Cy28kw680)
{
    std::vector<std::uint8_t> image(17, 0);
    image[3] = 0x02; // FS 2: 200 MHz, graphics divisor select 0 (360)
    image[6] = 0x12;
    image[7] = 0x08;
    image[12] = 46;
    image[13] = 45;
    image[14] = 150;
    image[8] = 191; // SRC counter 447: 100 MHz
    image[16] = 0x04 | 0x08 | 0x10;
    machine(image);
    CCY28KW680 chip(smbus());
    ASSERT_TRUE(chip.Detect());
    double f = 0;
    chip.GetClock(0, &f);
    EXPECT_NEAR(f, 204.44, 0.005);
    chip.GetClock(1, &f);
    EXPECT_EQ(f, 100.0);
    const char* name = nullptr;
    chip.GetClockName(1, &name);
    EXPECT_STREQ(name, "ELNG Reference");

    // Graphics restore: G back to 150 one step per one-transaction write.
    m_part->image()[14] = 146;
    chip.SyncRegisters(false);
    m_part->clearWrites();
    ASSERT_TRUE(chip.SetClock(1, 0, true));
    ASSERT_EQ(m_part->writes().size(), 4u);
    EXPECT_EQ(m_part->writes().back().image[14], 150);

    // SRC: round(99 x 64 / 14.31818) = 443, byte 8 = 187; a counter above 511 is refused.
    m_part->clearWrites();
    ASSERT_TRUE(chip.SetClock(2, 99, false));
    EXPECT_EQ(m_part->writes().size(), 4u);
    EXPECT_EQ(m_part->image()[8], 187);
    m_part->clearWrites();
    EXPECT_FALSE(chip.SetClock(2, 200, false));
    EXPECT_TRUE(m_part->writes().empty());

    // FS 7 has no base: refused, nothing written.
    m_part->image()[3] = 0x07;
    chip.SyncRegisters(false);
    EXPECT_FALSE(chip.SetClock(0, 200, false));
    EXPECT_TRUE(m_part->writes().empty());
}

TEST_F(ClockChipTest, Idtcv166)
{
    std::vector<std::uint8_t> image(26, 0);
    image[7] = 0x05;
    image[17] = 200; // HT 200
    image[18] = 196; // 98 MHz
    machine(image);
    CIDTCV166 chip(smbus());
    ASSERT_TRUE(chip.Detect());
    m_part->clearWrites();
    ASSERT_TRUE(chip.SetClock(2, 100, false));
    ASSERT_EQ(m_part->writes().size(), 5u); // write enable, then four steps
    EXPECT_EQ(m_part->writes()[0].command, 19);
    EXPECT_EQ(m_part->writes()[0].image[19] & 0x08, 0x08);
    EXPECT_EQ(m_part->writes()[4].command, 18);
    double f = 0;
    chip.GetClock(2, &f);
    EXPECT_EQ(f, 100.0);
    chip.GetClock(3, &f);
    EXPECT_EQ(f, 2500.0);
    ASSERT_TRUE(chip.SetClock(1, 220, false));
    double f0 = 0, f1 = 0;
    chip.GetClock(0, &f0);
    chip.GetClock(1, &f1);
    EXPECT_EQ(f0, 220.0);
    EXPECT_EQ(f1, 220.0);
    EXPECT_EQ(m_part->writes().back().command, 16);
    // 150 MHz needs 300 half-MHz units, more than 8 bits: refused with nothing written.
    m_part->clearWrites();
    EXPECT_FALSE(chip.SetClock(2, 150, false));
    EXPECT_TRUE(m_part->writes().empty());
}

TEST_F(ClockChipTest, Slg8lp622)
{
    std::vector<std::uint8_t> image(29, 0);
    image[3] = 0xA0 | 20; // 226.41, upper bits kept
    image[4] = 15;        // T2: 100.0
    image[6] = 7;         // T3: 99.99
    image[8] = 6;
    image[18] = 0x04; // graphics output on T3
    machine(image, true);
    CSLG8LP622 chip(smbus());
    ASSERT_TRUE(chip.Detect());
    double f = 0;
    chip.GetClock(1, &f);
    EXPECT_EQ(f, 99.99);
    chip.GetClock(2, &f);
    EXPECT_EQ(f, 100.0);
    m_part->clearWrites();
    ASSERT_TRUE(chip.SetClock(0, 200, false));
    EXPECT_EQ(m_part->image()[3], 0xA0 | 14); // 195.98: 200.01 is not below 200
    EXPECT_EQ(m_part->writes().size(), 29u);
    ASSERT_TRUE(chip.SetClock(0, 0, true));
    EXPECT_EQ(m_part->image()[3], 0xA0 | 20);
    m_part->clearWrites();
    EXPECT_FALSE(chip.SetClock(0, 160, false)); // nothing below 160
    EXPECT_TRUE(m_part->writes().empty());
    EXPECT_FALSE(chip.AdjustCPUClock(false, 5.0));
}

// ---- Search.
std::vector<std::uint8_t> idtImage()
{
    std::vector<std::uint8_t> image(26, 0);
    image[7] = 0x05;
    image[17] = 200;
    return image;
}

TEST_F(ClockChipTest, SearchFindsThePartOnEitherController)
{
    machine(idtImage(), false, 1);
    CClockChip search;
    CICSProgrammable* chip = nullptr;
    ASSERT_TRUE(search.GetClockChip(&chip));
    EXPECT_STREQ(chip->GetChipName(), "IDTCV166");
    // Later transfers use controller 1.
    m_part->clearWrites();
    ASSERT_TRUE(chip->SetClock(0, 201, false));
    EXPECT_FALSE(m_part->writes().empty());
}

TEST_F(ClockChipTest, SearchWithoutAPartOrWithAThrowingCandidate)
{
    machine({});
    {
        CClockChip search;
        CICSProgrammable* chip = reinterpret_cast<CICSProgrammable*>(1);
        EXPECT_FALSE(search.GetClockChip(&chip));
        EXPECT_EQ(chip, nullptr);
    }
    CSMBUSManager::ResetForTests();
    resetAll();
    SetUp();
    machine(idtImage(), false, 1);
    auto saved = CClockChip::Candidates()[2];
    CClockChip::Candidates()[2] = [](CSMBUS*) -> CICSProgrammable* { throw std::runtime_error("third"); };
    const unsigned before = m_host->transactions(1);
    CClockChip search;
    CClockChip::Candidates()[2] = saved;
    CICSProgrammable* chip = nullptr;
    EXPECT_FALSE(search.GetClockChip(&chip));
    EXPECT_EQ(m_host->transactions(1), before); // controller 1 never tried
}

TEST_F(ClockChipTest, ChipsetDescriptionWithAClockGenerator)
{
    MachineBuilder b;
    loadDescription(sourceDir() + "/sim/machines/chipset-clockgen.json", b);
    install(b);
    CClockChip search;
    CICSProgrammable* chip = nullptr;
    ASSERT_TRUE(search.GetClockChip(&chip));
    EXPECT_STREQ(chip->GetChipName(), "ICS951461");
    double f = 0;
    chip->SyncRegisters(false);
    ASSERT_TRUE(chip->GetClock(0, &f));
    EXPECT_NEAR(f, 200.0, 1.0);
}

} // namespace hvx::test

namespace hvx::test {

// The demo machine: SPD EEPROMs at 0xA0 and 0xA2 on port 0, no clock generator (the search finds nothing).
TEST_F(ClockChipTest, DemoMachineHasSpdEepromsAndNoClockGenerator)
{
    MachineBuilder b;
    loadDescription(sourceDir() + "/sim/machines/demo.json", b);
    install(b);
    std::uint8_t type = 0;
    for (std::uint8_t address : {0xA0, 0xA2}) {
        ASSERT_TRUE(smbus(0)->ByteDataRead(2, &type, address));
        EXPECT_EQ(type, 0x0C);
    }
    EXPECT_FALSE(smbus(0)->ByteDataRead(2, &type, 0xA4));
    CClockChip search;
    CICSProgrammable* chip = nullptr;
    EXPECT_FALSE(search.GetClockChip(&chip));
}

} // namespace hvx::test
