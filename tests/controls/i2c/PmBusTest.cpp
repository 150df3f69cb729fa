// PMBus command access and the PMBus drivers against simulated PMBus parts: pages, blocks, the voltage
// mode byte, the VID step, word byte order, each driver's identity and mode set-up, and the refused sets.
#include "RegulatorTestSupport.h"

#include "controls/i2c/PmBusControl.h"
#include "controls/i2c/PmBusRegulators.h"

#include <gtest/gtest.h>

#include <cstring>

namespace hvx::test {
namespace {

using hvx::platform::sim::PmBusPart;

class PmBusTest : public RegulatorTest {
protected:
    void SetUp() override
    {
        RegulatorTest::SetUp();
        m_line = Use(EngineKind::Direct);
    }
    PmBusPart& Part(const char* kind, std::uint8_t address)
    {
        return m_bus->attach(static_cast<std::uint32_t>(m_line), address, PmBusPart::preset(kind));
    }
    // The commands written, with the page each went to.
    static std::vector<std::pair<std::uint8_t, std::uint8_t>> Commands(const PmBusPart& part)
    {
        std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
        for (const auto& w : part.writesSeen())
            out.emplace_back(w.command, w.command == 0 ? w.data[0] : w.page);
        return out;
    }
    std::int32_t m_line = 8;
};

TEST_F(PmBusTest, PagesBlocksModesAndByteOrder)
{
    auto& part = Part("ISL68301", 0xD4);
    CPmBusControl pmbus(m_i2c.get(), m_line, 0xD4);
    std::uint16_t value = 0;
    ASSERT_TRUE(pmbus.ReadVout(0xFF, &value));
    EXPECT_TRUE(part.writesSeen().empty()); // page 0xFF: no PAGE write
    ASSERT_TRUE(pmbus.ReadVout(0, &value));
    ASSERT_EQ(part.writesSeen().size(), 1u);
    EXPECT_EQ(part.writesSeen()[0].command, 0x00);
    EXPECT_EQ(value, 6554);

    ASSERT_TRUE(pmbus.WriteVoutCommand(1, 0x1234));
    EXPECT_EQ(part.writesSeen().back().data, (std::vector<std::uint8_t>{0x34, 0x12}));
    EXPECT_EQ(part.writesSeen().back().page, 1);

    struct Mode {
        std::uint8_t byte, mode;
        std::int8_t exponent;
    };
    for (const Mode& m : {Mode{0x17, 0, -9}, Mode{0x3F, 1, -1}, Mode{0x40, 2, 0}}) {
        part.set(0x20, {m.byte});
        std::uint8_t mode = 9;
        std::int8_t exponent = 9;
        ASSERT_TRUE(pmbus.ReadVoutMode(&mode, &exponent));
        EXPECT_EQ(mode, m.mode);
        EXPECT_EQ(exponent, m.exponent);
    }
    struct Step {
        std::uint8_t b0, b1, step;
    };
    for (const Step& s : {Step{0x00, 0x40, 1}, Step{0xFF, 0xC0, 3}}) {
        part.set(0xC1, {s.b0, s.b1});
        std::uint8_t step = 9;
        ASSERT_TRUE(pmbus.ReadVidStep(&step));
        EXPECT_EQ(step, s.step);
    }

    // Blocks: count 0 fails, a long block copies what fits, a short one fills the end.
    std::uint8_t buffer[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    part.setBlock(0x9A, {});
    EXPECT_FALSE(pmbus.ReadCommandBlock(0x9A, 4, buffer));
    EXPECT_EQ(buffer[0], 0xA1);
    part.setBlock(0x9A, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(pmbus.ReadCommandBlock(0x9A, 4, buffer));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 4), (std::vector<std::uint8_t>{4, 3, 2, 1}));
    std::uint8_t partial[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    part.setBlock(0x9A, {7, 8});
    ASSERT_TRUE(pmbus.ReadCommandBlock(0x9A, 4, partial));
    EXPECT_EQ(std::vector<std::uint8_t>(partial, partial + 4), (std::vector<std::uint8_t>{0xA1, 0xA2, 8, 7}));

    // A refused PAGE write ends the operation: nothing reaches another rail.
    part.nakPage(true);
    const std::size_t before = part.writesSeen().size();
    EXPECT_FALSE(pmbus.WriteVoutCommand(1, 0x100));
    EXPECT_EQ(part.writesSeen().size(), before + 1); // the PAGE write alone
    EXPECT_EQ(part.writesSeen().back().command, 0x00);
    EXPECT_FALSE(pmbus.SetControlBits(0xF0, 1, true));
    EXPECT_FALSE(m_bus->isOpen(static_cast<std::uint32_t>(m_line)));

    // An absent part: the read fails with its Error line, the value is untouched.
    CPmBusControl absent(m_i2c.get(), m_line, 0xE0);
    value = 77;
    EXPECT_FALSE(absent.ReadVout(0xFF, &value));
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(logHas("Couldn't read PMBus Vout for device: e0 Line: 8"));
}

TEST_F(PmBusTest, LinearExponentSetsTheScale)
{
    Part("ISL68301", 0xD4);
    CI2CVoltageControlISL68301 isl(m_i2c.get(), m_line, 0xD4);
    ASSERT_TRUE(isl.Detect());
    EXPECT_EQ(isl.GetLSB(), 1.0 / 8192);
    double volts = 0;
    ASSERT_TRUE(isl.GetVolt(&volts));
    EXPECT_NEAR(volts, 0.8, 1e-4);
    auto& part = *static_cast<PmBusPart*>(m_bus->part(static_cast<std::uint32_t>(m_line), 0xD4));
    ASSERT_TRUE(isl.SetVolt(0.8));
    EXPECT_EQ(part.writesSeen().back().data, (std::vector<std::uint8_t>{6553 & 0xFF, 6553 >> 8}));
    EXPECT_TRUE(logHas("CI2CVoltageControlISL68301::SetVolt() not supported."));

    // A chip in VID mode is still detected and keeps its default scale.
    auto& vid = Part("XDPE132G5A", 0x60);
    vid.set(0x20, {0x20});
    CI2CVoltageControlXDPE132G5A xdpe(m_i2c.get(), m_line, 0x60, 1, 1);
    EXPECT_TRUE(xdpe.Detect());
    EXPECT_EQ(xdpe.GetLSB(), 1.0 / 256);
    EXPECT_TRUE(logHas("CI2CVoltageControlXDPE132G5A VID VOUT Mode is not supported"));
    vid.set(0x20, {0x40});
    CI2CVoltageControlXDPE132G5A direct(m_i2c.get(), m_line, 0x60, 1, 1);
    EXPECT_TRUE(direct.Detect());
    EXPECT_TRUE(logHas("CI2CVoltageControlXDPE132G5A Direct VOUT Mode is not supported"));
    // Control mode other than 1: no access.
    CI2CVoltageControlXDPE132G5A passive(m_i2c.get(), m_line, 0x60, 1, 0);
    ASSERT_TRUE(passive.Detect());
    EXPECT_FALSE(passive.GetVolt(&volts));
    EXPECT_FALSE(passive.SetVolt(0.9));
}

TEST_F(PmBusTest, Mp2852ScalesAndItsRefusedSet)
{
    auto& part = Part("MP2852", 0x2C);
    part.setBlock(0x9A, {'M', 'P', 'S', '2', '8', '5', '5'});
    part.set(0x20, {0x00}); // linear
    part.set(0x29, {0x20});
    CI2CVoltageControlMP2852 mp(m_i2c.get(), m_line, 0x2C, 1, 1);
    ASSERT_TRUE(mp.Detect()); // MPS2855 is an MP2852
    EXPECT_DOUBLE_EQ(mp.GetLSB(), 0.002);
    EXPECT_DOUBLE_EQ(mp.GetWriteStep(), 0.005);
    double volts = 0;
    ASSERT_TRUE(mp.GetVolt(&volts));
    EXPECT_DOUBLE_EQ(volts, 200 * 0.002);
    const std::size_t before = part.writesSeen().size();
    EXPECT_FALSE(mp.SetVolt(0.9)); // the set would read back on another scale
    EXPECT_EQ(part.writesSeen().size(), before);
    part.setBlock(0x9A, {'M', 'P', 'S', '2', '8', '5', '3'});
    CI2CVoltageControlMP2852 other(m_i2c.get(), m_line, 0x2C, 1, 1);
    EXPECT_FALSE(other.Detect());
}

TEST_F(PmBusTest, RaaPagesAndControlBits)
{
    auto& flat = Part("RAA229200", 0x84);
    CI2CVoltageControlRAA229200 rail0(m_i2c.get(), m_line, 0x84, 0, 1);
    ASSERT_TRUE(rail0.Detect());
    double volts = 0;
    ASSERT_TRUE(rail0.GetVolt(&volts));
    ASSERT_TRUE(rail0.SetVolt(0.75));
    for (const auto& w : flat.writesSeen())
        EXPECT_NE(w.command, 0x00); // no PAGE writes at all
    EXPECT_EQ(flat.get(0xF0, 0)[0] & 0x30, 0); // control bits cleared after each access

    auto& paged = Part("RAA229200", 0xC6);
    CI2CVoltageControlRAA229200 rail2(m_i2c.get(), m_line, 0xC6, 2, 1);
    ASSERT_TRUE(rail2.Detect());
    ASSERT_TRUE(rail2.SetVolt(0.75));
    std::vector<std::pair<std::uint8_t, std::uint8_t>> expected = {
        {0x00, 1}, {0xF0, 1}, {0x00, 1}, {0x21, 1}, {0x00, 1}, {0xF0, 1}};
    EXPECT_EQ(Commands(paged), expected);
    std::int32_t list[255] = {};
    std::int32_t count = 99;
    EXPECT_TRUE(rail2.GetVoltagelist(list, &count));
    EXPECT_EQ(count, 0);
}

TEST_F(PmBusTest, MembersOwnIdentitiesAndScales)
{
    auto& xdpe = Part("XDPE14286", 0xA2);
    xdpe.set(0x8B, {0x20});
    CI2CVoltageControlXDPE14286 x(m_i2c.get(), m_line, 0xA2, 1, 1);
    ASSERT_TRUE(x.Detect());
    double volts = 0;
    ASSERT_TRUE(x.GetVolt(&volts));
    EXPECT_DOUBLE_EQ(volts, 1.35);
    EXPECT_FALSE(x.SetVolt(1.35)); // would read back as 0.2 V
    xdpe.setBlock(0x9A, {0xFF, 0xFF, 0xFF, 0xFF});
    CI2CVoltageControlXDPE14286 idle(m_i2c.get(), m_line, 0xA2, 1, 1);
    EXPECT_FALSE(idle.Detect());

    auto& mp2825 = Part("MP2825", 0x44);
    CI2CVoltageControlMP2825 m(m_i2c.get(), m_line, 0x44, 1, 1);
    ASSERT_TRUE(m.Detect());
    EXPECT_EQ(mp2825.page(), 1); // left on page 1
    EXPECT_TRUE(logHas("CI2CVoltageControlMP2825 GetModeDetails"));

    Part("MP2856G", 0x22);
    CI2CVoltageControlMP2856G g(m_i2c.get(), m_line, 0x22, 1, 1);
    ASSERT_TRUE(g.Detect());
    std::int32_t list[255] = {};
    std::int32_t count = 0;
    ASSERT_TRUE(g.GetVoltagelist(list, &count));
    EXPECT_EQ(count, 128);
    EXPECT_EQ(list[1], 1000);
    EXPECT_EQ(list[127], 127000);
    auto& linear = Part("MP2856G", 0x26);
    linear.setBlock(0x5E, {0x08, 0x00});
    CI2CVoltageControlMP2856G refused(m_i2c.get(), m_line, 0x26, 1, 1);
    EXPECT_TRUE(refused.Detect());
    EXPECT_TRUE(logHas("CI2CVoltageControlMP2856G Linear VOUT Mode is not supported"));
    linear.setBlock(0x5E, {0x10, 0x00});
    CI2CVoltageControlMP2856G invalid(m_i2c.get(), m_line, 0x26, 1, 1);
    EXPECT_TRUE(invalid.Detect());
    EXPECT_TRUE(logHas("CI2CVoltageControlMP2856G Inavlid VOUT Mode detected"));

    Part("MP2868", 0x24);
    CI2CVoltageControlMP2868 m68(m_i2c.get(), m_line, 0x24, 1, 1);
    ASSERT_TRUE(m68.Detect());
    EXPECT_EQ(m68.GetLSB(), 1.0 / 256);

    Part("XDPE132G5D", 0x64);
    CI2CVoltageControlXDPE132G5D d(m_i2c.get(), m_line, 0x64, 2, 1);
    ASSERT_TRUE(d.Detect());
    ASSERT_TRUE(d.GetVoltagelist(list, &count));
    EXPECT_EQ(list[3], 618);
    EXPECT_EQ(list[4], 625);
    EXPECT_EQ(list[127], 1393);

    Part("ISL69147", 0xC2);
    CI2CVoltageControlISL69147 isl(m_i2c.get(), m_line, 0xC2, 3);
    ASSERT_TRUE(isl.Detect());
    EXPECT_FALSE(isl.GetVolt(&volts)); // rail 3 has no page
    CI2CVoltageControlISL69147 absent(m_i2c.get(), m_line, 0xCE, 1);
    EXPECT_FALSE(absent.Detect());
    EXPECT_TRUE(logHas("CI2CVoltageControlISL69147::Detect() - Failed to read DEVICE_ID."));
}

} // namespace
} // namespace hvx::test
