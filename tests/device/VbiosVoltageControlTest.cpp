// The video BIOS voltage control: information tables and voltage objects read over a test I2C control and a
// simulated GPIO register, voltages set through command table 67.
#include "access/ChipsetTestFixture.h"
#include "controls/I2CControl.h"
#include "device/BRANOXBIOSVoltageControl.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/sim/MachineBuilder.h"
#include "support/VbiosImageBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

constexpr std::uint64_t kFbBase = 0xC0000000;
constexpr std::uint64_t kRegBase = 0xE0000000;
constexpr std::uint64_t kRomBase = 0xD0000000;
constexpr std::uint16_t kDeviceId = 0x1A2B;
// Table 67 copies its first parameter dword here: type | form << 8 | millivolts or level << 16.
constexpr std::uint32_t kVoltReg = 0x120, kGpioReg = 0x130;

using A = VbiosAsm;

// An I2C control whose regulators answer one code byte per line; records what it is asked.
class RegulatorI2C : public CI2CControl {
public:
    explicit RegulatorI2C(CGraphicsDevice* device) : CI2CControl(device, 0, 0, &kLines, &kLines) {}
    void SetI2CClock(std::uint32_t) override {}
    std::uint32_t GetI2CClock() override { return 0; }
    bool FreeBus(std::uint32_t*) override { return true; }
    bool SetDDCLine(std::int32_t line) override
    {
        lines.push_back(line);
        return CI2CControl::SetDDCLine(line);
    }
    bool DC_I2C_Setdata(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t, std::uint32_t* status) override
    {
        written.assign(bytes, bytes + count);
        *status = 0;
        return true;
    }
    bool DC_I2C_Getdata(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t,
                        std::uint32_t* status) override
    {
        readAddress = address;
        return answer(count, buffer, status);
    }
    bool ReadLineData(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t* status) override
    {
        readAddress = address;
        return answer(count, buffer, status);
    }
    bool WriteLineData(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t* status) override
    {
        return DC_I2C_Setdata(count, bytes, 0, status);
    }

    std::map<std::int32_t, std::uint8_t> codes;
    std::vector<std::int32_t> lines;
    std::vector<std::uint8_t> written;
    std::uint8_t readAddress = 0;

private:
    bool answer(std::uint16_t count, std::uint8_t* buffer, std::uint32_t* status)
    {
        auto code = codes.find(GetCurrentLine());
        if (code == codes.end() || count != 1) {
            *status = 1;
            return false;
        }
        buffer[0] = code->second;
        *status = 0;
        return true;
    }
    static inline const std::vector<std::int32_t> kLines = {1, 2, 3, 4, 5, 6, 7, 8};
};

class RegulatorDevice : public CGraphicsDevice {
public:
    using CGraphicsDevice::CGraphicsDevice;
    CI2CControl* GetI2CControl() override { return i2c.get(); }
    std::unique_ptr<RegulatorI2C> i2c;
};

using Object = VbiosImageBuilder::VoltageObject;

// An image with table 67 storing its first parameter dword, the ROM header's content revision given.
VbiosImageBuilder voltageImage(std::uint8_t contentRevision)
{
    VbiosImageBuilder b(kDeviceId);
    b.romHeaderRevision(1, contentRevision);
    b.commandTable(67, 0, 24,
                   A().ins(A::MOVE, kReg, vbiosAttribute(kParam, 0), kVoltReg, A::src(kParam, 0)).end());
    return b;
}

// Information mode: an object table of length 0 and the VDDC information table of the worked example.
VbiosImageBuilder infoImage(std::uint8_t contentRevision)
{
    VbiosImageBuilder b = voltageImage(contentRevision);
    b.voltageInfo(25, 16, 1, 25, 0x95, 0x70, 0x21, {0x20, 0x21, 0x22, 0x23});
    b.dataTable(32, 1, 1, Bytes());
    b.raw(b.offsetOfDataTable(32), {0, 0});
    return b;
}

class VbiosVoltageTest : public ChipsetTest {
protected:
    void SetUp() override
    {
        resetAll();
        ChipsetTest::SetUp();
        m_builder.platformDevice();
        m_builder.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        m_function = &m_builder.pci(0, 3, 0, 0)
                          .ids(0x1D00, kDeviceId)
                          .classCode(0x030000)
                          .bar(0, kFbBase, 0x10000, BarKind::Mem64)
                          .bar(5, kRegBase, 0x10000, BarKind::Mem32);
        m_builder.ram(kFbBase, 0x10000, ~0ull, "fb");
        m_regs = &m_builder.mmio(kRegBase, 0x10000, "regs");
    }
    void TearDown() override
    {
        resetAll();
        ChipsetTest::TearDown();
    }
    void resetAll()
    {
        CTool::ResetForTests();
        CGraphicsDevice::ResetSwitchesForTests();
        vestrel::CPCIDeviceManager::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
        ChipsetTest::resetAll();
    }
    RegulatorDevice& install(const std::vector<std::uint8_t>& image, bool withI2C = true)
    {
        if (!image.empty()) {
            m_function->rom(kRomBase, 0x10000);
            std::memcpy(m_builder.rom(kRomBase, 0x10000, "option rom"), image.data(), image.size());
        }
        SimulatedPciTest::install(m_builder);
        vestrel::CPCIDevice* function = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 3, 0, 0);
        auto device = std::make_unique<RegulatorDevice>(function, kRegBase, kFbBase, 0);
        RegulatorDevice& added = *static_cast<RegulatorDevice*>(CTool::Instance().AddGraphicsDevice(std::move(device)));
        if (withI2C)
            added.i2c = std::make_unique<RegulatorI2C>(&added);
        return added;
    }
    CBRANOXBIOSVoltageControl& control(RegulatorDevice& device)
    {
        auto* made = dynamic_cast<CBRANOXBIOSVoltageControl*>(device.GetVoltageControl());
        EXPECT_NE(made, nullptr);
        return *made;
    }
    std::uint32_t reg(std::uint32_t index)
    {
        std::uint64_t value = 0;
        m_regs->read(index * 4ull, 4, value);
        return static_cast<std::uint32_t>(value);
    }
    std::size_t count(const std::string& text)
    {
        const std::string all = log();
        std::size_t n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    std::size_t tableRuns() { return count("tblIndex = 67, result"); }
    MachineBuilder m_builder;
    PciFunction* m_function = nullptr;
    RegisterSpace* m_regs = nullptr;
};

TEST_F(VbiosVoltageTest, GetterMakesTheControlOnceAndKeepsNullWithoutI2C)
{
    RegulatorDevice& device = install(infoImage(2).build(), false);
    EXPECT_EQ(device.GetVoltageControl(), nullptr);
    EXPECT_EQ(device.GetVoltageControl(), nullptr);
    EXPECT_EQ(count("(Debug) == Voltage Control =="), 1u);
    EXPECT_EQ(count("CBRANOXBIOSVoltageControl() - cannot locate CI2CControl"), 1u);
}

TEST_F(VbiosVoltageTest, WithoutImageNoRailIsSupported)
{
    RegulatorDevice& device = install({}, false);
    CBRANOXBIOSVoltageControl& volts = control(device);
    EXPECT_EQ(device.GetVoltageControl(), &volts);
    EXPECT_EQ(volts.GetVDDC(), 0.0);
    EXPECT_FALSE(volts.SetVDDC(0.9));
    EXPECT_FALSE(volts.IsRailSupported(0));
    EXPECT_EQ(count("UseBranoxVoltageObjectTable = 0"), 1u);
}

TEST(VbiosVoltageLines, LineCodesTranslate)
{
    CBRANOXBIOSVoltageControl volts(nullptr);
    const std::vector<std::pair<std::uint8_t, std::uint32_t>> rows = {
        {0x90, 1}, {0x91, 2}, {0x92, 3}, {0x93, 4}, {0x94, 5}, {0x95, 7}, {0x96, 8}, {0x97, 6}};
    for (const auto& [code, line] : rows) {
        std::uint32_t got = 0;
        EXPECT_TRUE(volts.TranslateDDCLine(code, &got)) << int(code);
        EXPECT_EQ(got, line) << int(code);
    }
    std::uint32_t untouched = 99;
    EXPECT_FALSE(volts.TranslateDDCLine(0x98, &untouched));
    EXPECT_FALSE(volts.TranslateDDCLine(0x8F, &untouched));
    EXPECT_EQ(untouched, 99u);
}

TEST_F(VbiosVoltageTest, InformationModeReadsAndSetsThroughTheTable)
{
    RegulatorDevice& device = install(infoImage(2).build());
    device.i2c->codes[7] = 0x03; // bit 5 is added before the match: entry 3
    CBRANOXBIOSVoltageControl& volts = control(device);
    EXPECT_FALSE(volts.UsesVoltageObjectTable());
    EXPECT_TRUE(volts.IsRailSupported(0));
    EXPECT_EQ(volts.GetPosition(0), 3);
    EXPECT_EQ(device.i2c->lines.front(), 7);

    device.i2c->codes[7] = 0x21;
    EXPECT_DOUBLE_EQ(volts.GetVDDC(), 0.825);
    EXPECT_EQ(volts.GetPosition(0), 1);
    EXPECT_EQ(device.i2c->written, (std::vector<std::uint8_t>{0x70, 0x21}));
    EXPECT_EQ(device.i2c->readAddress, 0x71);
    double viaRail = 0;
    EXPECT_TRUE(volts.GetVoltage(0, &viaRail));
    EXPECT_DOUBLE_EQ(viaRail, 0.825);

    // 0.85 <= 0.86 < 0.875: entry 2, table 67 with 860 mV.
    EXPECT_TRUE(volts.SetVDDC(0.86));
    EXPECT_EQ(volts.GetPosition(0), 2);
    EXPECT_EQ(reg(kVoltReg), 1u | 860u << 16);
    EXPECT_EQ(tableRuns(), 1u);
    // Already there: no run.
    EXPECT_TRUE(volts.SetVDDC(0.87));
    EXPECT_EQ(tableRuns(), 1u);
    // Above every entry: position 255, false, no run.
    EXPECT_FALSE(volts.SetVDDC(0.95));
    EXPECT_EQ(volts.GetPosition(0), 255);
    EXPECT_EQ(tableRuns(), 1u);
}

TEST_F(VbiosVoltageTest, ARailAtItsTopEntryStillMovesDown)
{
    RegulatorDevice& device = install(infoImage(2).build());
    device.i2c->codes[7] = 0x23;
    CBRANOXBIOSVoltageControl& volts = control(device);
    ASSERT_EQ(volts.GetPosition(0), 3);
    EXPECT_TRUE(volts.SetVDDC(0.81));
    EXPECT_EQ(volts.GetPosition(0), 0);
    EXPECT_EQ(reg(kVoltReg), 1u | 810u << 16);
    EXPECT_EQ(tableRuns(), 1u);
}

struct CommandFormRow {
    const char* name;
    std::uint8_t revision;
    bool failingTable;
    bool result;
    std::size_t runs;
    std::uint32_t value;
};

class VoltageCommandForm : public VbiosVoltageTest, public ::testing::WithParamInterface<CommandFormRow> {};

TEST_P(VoltageCommandForm, SetterResultFollowsTheCommandForm)
{
    const CommandFormRow& row = GetParam();
    VbiosImageBuilder image = infoImage(row.revision);
    if (row.failingTable)
        image.commandTable(67, 0, 24, A().op(100).end());
    RegulatorDevice& device = install(image.build());
    device.i2c->codes[7] = 0x20;
    CBRANOXBIOSVoltageControl& volts = control(device);
    EXPECT_EQ(volts.SetVDDC(0.86), row.result);
    EXPECT_EQ(tableRuns(), row.runs);
    EXPECT_EQ(reg(kVoltReg), row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VoltageCommandForm,
    ::testing::Values(CommandFormRow{"Millivolts", 2, false, true, 1, 1u | 860u << 16},
                      CommandFormRow{"EntryIndex", 1, false, true, 1, 1u | 6u << 8 | 2u << 16},
                      CommandFormRow{"NoCommandForRevision", 3, false, false, 0, 0},
                      CommandFormRow{"TableFails", 2, true, false, 1, 0}),
    [](const ::testing::TestParamInfo<CommandFormRow>& info) { return std::string(info.param.name); });

TEST_F(VbiosVoltageTest, VoltagesOutsideSixteenBitMillivoltsAreRefused)
{
    VbiosImageBuilder image = voltageImage(2);
    Object vddc;
    vddc.line = 0x90;
    image.voltageObjects(1, {vddc});
    RegulatorDevice& device = install(image.build());
    CBRANOXBIOSVoltageControl& volts = control(device);
    for (double v : {-0.001, 65.536, 100.0}) {
        EXPECT_FALSE(volts.SetVDDC(v)) << v;
    }
    EXPECT_EQ(tableRuns(), 0u);
    EXPECT_EQ(count("outside 0 to 65.535 V"), 3u);
    EXPECT_TRUE(volts.SetVDDC(65.5));
    EXPECT_EQ(reg(kVoltReg), 1u | 65500u << 16);
}

TEST_F(VbiosVoltageTest, ObjectModeReadsOverI2CAndGpio)
{
    VbiosImageBuilder image = voltageImage(2);
    Object vddc;
    vddc.line = 0x97;
    vddc.base = 800;
    vddc.step = 25;
    vddc.halfStep = 1;
    vddc.baseCode = 0x10;
    Object mvddc;
    mvddc.type = 2;
    mvddc.kind = 0x80;
    mvddc.gpioReg = kGpioReg;
    mvddc.bits = {3, 4};
    mvddc.base = 1000;
    mvddc.step = 10;
    Object vddci;
    vddci.type = 4;
    vddci.line = 0x98;
    Object mvddq;
    mvddq.type = 3;
    mvddq.line = 0x91;
    mvddq.base = 1200;
    mvddq.step = 50;
    mvddq.entries = {0x40, 0x41, 0x42};
    image.voltageObjects(1, {vddc, mvddc, vddci, mvddq});
    RegulatorDevice& device = install(image.build());
    device.i2c->codes[6] = 0x18;
    device.i2c->codes[2] = 0x42;
    m_regs->write(kGpioReg * 4ull, 4, 0x18);
    CBRANOXBIOSVoltageControl& volts = control(device);
    ASSERT_TRUE(volts.UsesVoltageObjectTable());

    // Half step: (8 x 12.5 + 800) mV.
    EXPECT_DOUBLE_EQ(volts.GetVDDC(), 0.9);
    EXPECT_EQ(device.i2c->readAddress, 0x61);
    // GPIO bits 3 and 4 of 0x18 give code 3: (3 x 10 + 1000) mV.
    EXPECT_DOUBLE_EQ(volts.GetMVDDC(), 1.03);
    double viaRail = 0;
    EXPECT_TRUE(volts.GetVoltage(2, &viaRail));
    EXPECT_DOUBLE_EQ(viaRail, 1.03);
    // Entry list: code 0x42 is entry 2.
    EXPECT_DOUBLE_EQ(volts.GetMVDDQ(), 1.3);
    EXPECT_EQ(volts.GetPosition(2), 2);
    // Line code 0x98 cannot be decoded: logged as a number, the rail unsupported and unread.
    EXPECT_EQ(count("ucVoltageControlI2cLine contains a value we cannot decode = 152"), 1u);
    EXPECT_FALSE(volts.IsRailSupported(1));
    EXPECT_TRUE(volts.IsRailSupported(0));
    EXPECT_TRUE(volts.IsRailSupported(3));
    EXPECT_EQ(volts.GetVDDCI(), 0.0);
    EXPECT_EQ(count("ucVoltageType = 4"), 1u);

    // Setting through the entry list: 1.25 V is entry 1; the same entry again runs nothing.
    EXPECT_TRUE(volts.SetMVDDQ(1.27));
    EXPECT_EQ(reg(kVoltReg), 3u | 1270u << 16);
    EXPECT_EQ(volts.GetPosition(2), 1);
    EXPECT_TRUE(volts.SetMVDDQ(1.26));
    EXPECT_EQ(tableRuns(), 1u);
    EXPECT_FALSE(volts.SetMVDDQ(1.4));
    EXPECT_EQ(volts.GetPosition(2), 255);
    EXPECT_EQ(tableRuns(), 1u);
}

struct MalformedRow {
    const char* name;
    std::uint8_t format;
    std::uint16_t length; // 0: the objects' own length
    const char* warning;
};

class MalformedObjectTable : public VbiosVoltageTest, public ::testing::WithParamInterface<MalformedRow> {};

TEST_P(MalformedObjectTable, DescribesNoRail)
{
    const MalformedRow& row = GetParam();
    VbiosImageBuilder image = voltageImage(2);
    Object vddc;
    image.voltageObjects(row.format, {vddc}, row.length);
    RegulatorDevice& device = install(image.build());
    device.i2c->codes[1] = 0x10;
    CBRANOXBIOSVoltageControl& volts = control(device);
    EXPECT_FALSE(volts.IsRailSupported(0));
    EXPECT_EQ(volts.GetVDDC(), 0.0);
    EXPECT_EQ(count(row.warning), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedObjectTable,
    ::testing::Values(MalformedRow{"NewerLayout", 4, 0, "format revision 4 is not supported"},
                      MalformedRow{"ObjectPastTableLength", 1, 4 + 20, "does not fit the table"}),
    [](const ::testing::TestParamInfo<MalformedRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace hvx::test
