// The hardware voltage control on voltage object tables of a video BIOS image, with fake regulator drivers
// registered per kind, and the current telemetry control over a voltage control.
#include "controls/HardwareVoltageControl.h"
#include "controls/CurrentControl.h"
#include "controls/I2CVoltageControl.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace hvx::test {
namespace {

// A video BIOS image whose data-table entry 32 holds the given voltage object table.
std::vector<std::uint8_t> ImageWithVoltageObjects(const std::vector<std::uint8_t>& table, std::size_t imageSize = 0x400)
{
    std::vector<std::uint8_t> image(imageSize, 0);
    image[0] = 0x55;
    image[1] = 0xAA;
    const std::uint16_t header = 0x100, master = 0x140, tableAt = 0x200;
    image[0x48] = header & 0xFF;
    image[0x49] = header >> 8;
    image[header + 2] = 1;
    image[header + 3] = 3;
    image[header + 0x20] = master & 0xFF;
    image[header + 0x21] = master >> 8;
    image[master + 4 + 2 * 32] = tableAt & 0xFF;
    image[master + 4 + 2 * 32 + 1] = tableAt >> 8;
    for (std::size_t i = 0; i < table.size() && tableAt + i < image.size(); ++i)
        image[tableAt + i] = table[i];
    return image;
}

// One voltage object: type, mode, size 8, kind, line code, address.
std::vector<std::uint8_t> Object(std::uint8_t type, std::uint8_t mode, std::uint8_t kind, std::uint8_t line,
                                 std::uint8_t address, std::uint16_t size = 8)
{
    return {type, mode, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8), kind, line, address, 0};
}

std::vector<std::uint8_t> Table(const std::vector<std::vector<std::uint8_t>>& objects, int sizeOverride = -1)
{
    std::vector<std::uint8_t> table = {0, 0, 3, 1};
    for (const auto& o : objects)
        table.insert(table.end(), o.begin(), o.end());
    const std::size_t size = sizeOverride >= 0 ? static_cast<std::size_t>(sizeOverride) : table.size();
    table[0] = static_cast<std::uint8_t>(size);
    table[1] = static_cast<std::uint8_t>(size >> 8);
    return table;
}

class ImageDevice : public TestGraphicsDevice {
public:
    ImageDevice(std::map<std::uint32_t, std::uint32_t>& regs, std::vector<std::uint8_t> image)
        : TestGraphicsDevice(regs), m_image(std::move(image))
    {
        m_nRomImageSize = static_cast<std::uint32_t>(m_image.size());
    }
    const std::uint8_t* GetVBIOSImage() override { return m_image.empty() ? nullptr : m_image.data(); }
    CVoltageControl* GetVoltageControl() override { return voltage; }
    CVoltageControl* voltage = nullptr;

private:
    std::vector<std::uint8_t> m_image;
};

struct Made {
    std::uint8_t kind;
    RegulatorSpec spec;
};

struct FakeState {
    std::vector<Made> made;
    int alive = 0;
    bool detect = true;
    std::vector<double> sets;
};

class FakeRegulator : public CI2CVoltageControl {
public:
    FakeRegulator(FakeState& state, double volts) : m_state(state), m_volts(volts) { ++m_state.alive; }
    ~FakeRegulator() override { --m_state.alive; }
    bool Detect() override { return m_state.detect; }
    bool GetVolt(double* volts) override
    {
        *volts = m_volts;
        return true;
    }
    bool SetVolt(double volts) override
    {
        m_state.sets.push_back(volts);
        m_volts = volts;
        return true;
    }
    bool GetVoltageList(std::int32_t* values, std::uint32_t capacity, std::int32_t* count) override
    {
        if (capacity < 3)
            return false;
        values[0] = 500;
        values[1] = 1000;
        values[2] = 1500;
        *count = 3;
        return true;
    }

private:
    FakeState& m_state;
    double m_volts;
};

class HardwareVoltageControlTest : public ControlLogTest {
protected:
    void SetUp() override
    {
        ControlLogTest::SetUp();
        for (std::uint8_t kind : {3, 5, 6, 7, 8, 11, 12, 13, 14, 15})
            hvx::controls::RegisterRegulatorKind(kind, [this, kind](const RegulatorSpec& spec) {
                m_state.made.push_back({kind, spec});
                return std::make_unique<FakeRegulator>(m_state, 0.9 + kind / 100.0);
            });
    }
    void TearDown() override
    {
        hvx::controls::ResetRegulatorKinds();
        ControlLogTest::TearDown();
    }
    FakeState m_state;
    std::map<std::uint32_t, std::uint32_t> m_regs;
};

TEST_F(HardwareVoltageControlTest, TwoIR3564OnLineSixWithTheirLoops)
{
    ImageDevice device(m_regs,
                       ImageWithVoltageObjects(Table({Object(1, 3, 14, 0x97, 0x40), Object(4, 3, 14, 0x97, 0x42)})));
    CHardwareVoltageControl control(&device);
    EXPECT_TRUE(control.Detect());
    ASSERT_EQ(m_state.made.size(), 2u);
    EXPECT_EQ(m_state.made[0].spec.line, 6u);
    EXPECT_EQ(m_state.made[0].spec.loop, 1u);
    EXPECT_EQ(m_state.made[0].spec.address, 0x40);
    EXPECT_EQ(m_state.made[1].spec.loop, 2u);
    std::uint8_t kind = 0;
    EXPECT_TRUE(control.GetVDDCRegulatorKind(&kind));
    EXPECT_EQ(kind, 14);
    EXPECT_TRUE(control.IsRailSupported(0));
    EXPECT_TRUE(control.IsRailSupported(1));
    EXPECT_FALSE(control.IsRailSupported(2));
    EXPECT_DOUBLE_EQ(control.GetVDDC(), 1.04);
    EXPECT_TRUE(logHas("CHardwareVoltageControl::Detect() = 1"));
}

TEST_F(HardwareVoltageControlTest, ObjectTables)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> table;
        std::size_t made;
        bool detected;
    };
    const Case cases[] = {
        {"mode 0 skipped", Table({Object(1, 0, 3, 0x90, 0x10)}), 0, false},
        {"all four kinds and lines",
         Table(
             {Object(1, 3, 3, 0x90, 1), Object(2, 3, 5, 0x95, 2), Object(3, 3, 7, 0x96, 3), Object(4, 3, 11, 0x94, 4)}),
         4, true},
        {"unknown kind", Table({Object(1, 3, 99, 0x90, 1)}), 0, false},
        {"undecodable line", Table({Object(1, 3, 3, 0x98, 1)}), 0, false},
        {"object of size 0 ends the walk", Table({Object(1, 3, 3, 0x90, 1, 0), Object(4, 3, 3, 0x90, 2)}), 1, true},
        {"empty table", Table({}, 0), 0, false},
        {"truncated object ends the walk", Table({Object(1, 3, 3, 0x90, 1)}, 9), 0, false},
        {"declared size past the image", Table({Object(1, 3, 3, 0x90, 1)}, 0xFFFF), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_state.made.clear();
        ImageDevice device(m_regs, ImageWithVoltageObjects(c.table, 0x200 + c.table.size()));
        CHardwareVoltageControl control(&device);
        EXPECT_EQ(control.Detect(), c.detected);
        EXPECT_EQ(m_state.made.size(), c.made);
    }
    EXPECT_TRUE(
        logHas("BRANOXBIOSVoltageControl::TranslateDDCLine() - cannot decode value of ucVoltageControlI2cLine"));
    // Lines in the table's order: 0x90 -> 1, 0x95 -> 7, 0x96 -> 8, 0x94 -> 5.
    const std::int32_t expected[8] = {1, 2, 3, 4, 5, 7, 8, 6};
    for (std::uint8_t code = 0x90; code <= 0x97; ++code)
        EXPECT_EQ(CHardwareVoltageControl::TranslateDDCLine(code), expected[code - 0x90]);
    EXPECT_EQ(CHardwareVoltageControl::TranslateDDCLine(0x98), -1);
}

TEST_F(HardwareVoltageControlTest, NoImageOrUndetectedPartsLeaveNoRegulator)
{
    ImageDevice none(m_regs, {});
    CHardwareVoltageControl withoutImage(&none);
    EXPECT_FALSE(withoutImage.Detect());
    m_state.detect = false;
    ImageDevice device(m_regs, ImageWithVoltageObjects(Table({Object(1, 3, 3, 0x90, 1)})));
    CHardwareVoltageControl control(&device);
    EXPECT_FALSE(control.Detect());
    EXPECT_EQ(m_state.alive, 0);
    EXPECT_EQ(control.GetVDDC(), 0.0);
    EXPECT_FALSE(control.SetVDDC(1.0));
    std::int32_t values[4], count = 0;
    EXPECT_FALSE(control.GetVoltagelist(values, 4, &count, 4));
}

TEST_F(HardwareVoltageControlTest, SettersRefuseBadVoltagesAndClonesShareDrivers)
{
    ImageDevice device(m_regs, ImageWithVoltageObjects(Table({Object(1, 3, 3, 0x90, 1), Object(2, 3, 3, 0x91, 2)})));
    auto control = std::make_unique<CHardwareVoltageControl>(&device);
    ASSERT_TRUE(control->Detect());
    for (double bad : {std::nan(""), -0.1, 0.4, 1.6}) {
        EXPECT_FALSE(control->SetVDDC(bad)) << bad;
        EXPECT_FALSE(control->SetMVDDC(bad)) << bad;
    }
    EXPECT_TRUE(m_state.sets.empty());
    EXPECT_TRUE(logHas("CHardwareVoltageControl::SetVDDC() - voltage out of range"));
    EXPECT_TRUE(control->SetVDDC(1.2));
    EXPECT_EQ(m_state.sets, std::vector<double>{1.2});
    std::int32_t values[2], count = 0;
    EXPECT_FALSE(control->GetVoltagelist(values, 2, &count, 0)); // longer than the capacity
    std::int32_t more[8];
    EXPECT_TRUE(control->GetVoltagelist(more, 8, &count, 0));
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(control->GetVoltagelist(more, 8, &count, 1)); // no VDDCI regulator
    std::unique_ptr<CHardwareVoltageControl> copy(control->Clone());
    EXPECT_TRUE(copy->IsRailSupported(0));
    EXPECT_TRUE(copy->IsRailSupported(2));
    EXPECT_DOUBLE_EQ(copy->GetVDDC(), 1.2);
    control.reset();
    EXPECT_EQ(m_state.alive, 2);
    EXPECT_DOUBLE_EQ(copy->GetMVDDC(), 0.93);
    copy.reset();
    EXPECT_EQ(m_state.alive, 0);
}

// A voltage control whose per-rail currents answer their rail's number and whose capability bits a test sets.
class CurrentSource : public CVoltageControl {
public:
    double GetVDDCCurrent() override { return 10; }
    double GetVDDCICurrent() override { return 11; }
    double GetVDDGfxCurrent() override { return 14; }
    double GetMVDDCCurrent() override { return 12; }
    double GetMVDDQCurrent() override { return 13; }
    std::uint32_t CheckRailDefault(std::int32_t rail) override { return caps.count(rail) ? caps[rail] : 0; }
    void Shared(bool on) { m_bMVDDShared = on; }
    void Svi2() { m_bSVI2 = true; }
    std::map<std::int32_t, std::uint32_t> caps;
};

TEST_F(HardwareVoltageControlTest, CurrentTypes)
{
    CurrentSource source;
    source.caps = {{0, 0x23}, {1, 0x20}, {2, 0x20}, {3, 0x03}, {4, 0x20}};
    source.Shared(true);
    source.Svi2();
    ImageDevice device(m_regs, {});
    device.voltage = &source;
    CSVI2CurrentControl current(&device);
    EXPECT_TRUE(current.IsCurrentControlPresent());
    EXPECT_TRUE(current.IsSVI2());
    EXPECT_FALSE(current.IsSVI3());
    struct Case {
        std::uint32_t type;
        double amperes;
        bool cap;
    };
    for (const Case& c : {Case{0, 10, true}, Case{1, 0, false}, Case{2, 11, true}, Case{3, 0, false}, Case{4, 14, true},
                          Case{5, 12, true}, Case{6, 13, false}, Case{7, 12, true}, Case{8, 0, false}}) {
        EXPECT_EQ(current.GetCurrent(c.type), c.amperes) << c.type;
        EXPECT_EQ(current.QueryCurrentCap(c.type), c.cap) << c.type;
    }
    source.Shared(false);
    EXPECT_FALSE(current.QueryCurrentCap(7));
    char text[14];
    std::memset(text, 'x', sizeof text);
    EXPECT_FALSE(current.GetFirmwareVersion(text, sizeof text));
    EXPECT_EQ(std::memcmp(text, "Unsupported !", 14), 0);
    char small[4] = "abc";
    current.GetFirmwareVersion(small, sizeof small);
    EXPECT_STREQ(small, "abc");

    ImageDevice without(m_regs, {});
    CSVI2CurrentControl none(&without);
    EXPECT_FALSE(none.IsCurrentControlPresent());
    EXPECT_EQ(none.GetCurrent(0), 0.0);
    EXPECT_FALSE(none.QueryCurrentCap(0));
}

} // namespace
} // namespace hvx::test
