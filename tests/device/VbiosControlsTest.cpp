// The graphics device base and the video BIOS: default getters, posting through tables 0 and 57, and the
// video BIOS clock control over its options, hooks and texts.
#include "access/ChipsetTestFixture.h"
#include "device/BRANOXBIOSClockControl.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/sim/MachineBuilder.h"
#include "support/VbiosImageBuilder.h"
#include "vbios/BranoxCmdDataControl.h"
#include "vbios/VbiosServices.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sstream>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

constexpr std::uint64_t kFbBase = 0xC0000000;
constexpr std::uint64_t kRegBase = 0xE0000000;
constexpr std::uint64_t kRomBase = 0xD0000000;
constexpr std::uint16_t kDeviceId = 0x1A2B;
constexpr std::uint32_t kEngineReg = 0x100, kMemoryReg = 0x101, kPostReg = 0x102;

using A = VbiosAsm;

// A base graphics device whose memory-clock hooks count their calls.
class HookDevice : public CGraphicsDevice {
public:
    using CGraphicsDevice::CGraphicsDevice;
    bool PreMemoryClockChange() override
    {
        calls += "pre,";
        return preResult;
    }
    bool PostMemoryClockChange() override
    {
        calls += "post,";
        return true;
    }
    void BeforeMemoryClockChange() override { calls += "before,"; }
    void AfterMemoryClockChange() override { calls += "after,"; }
    bool IsGavrelDisabled() override { return gavrelDisabled; }
    std::string calls;
    bool preResult = true;
    bool gavrelDisabled = true;
};

// Firmware information of the clock control's layout, clock tables over two registers, posting tables.
VbiosImageBuilder clockImage(bool memoryReadFails = false, std::uint8_t table11Format = 1)
{
    VbiosImageBuilder b(kDeviceId);
    b.firmwareInfoClockControl(3, 1, 50000, 100005, 0x1234, 200000, 30000, 40000, 10000);
    auto store = [](std::uint32_t reg) {
        return A().ins(A::MOVE, kReg, vbiosAttribute(kParam, 0), static_cast<std::uint16_t>(reg), A::src(kParam, 0))
            .end();
    };
    auto load = [](std::uint32_t reg) {
        return A().ins(A::MOVE, kParam, vbiosAttribute(kReg, 0), 0, A::src(kReg, static_cast<std::uint16_t>(reg))).end();
    };
    b.commandTable(10, 0, 64, store(kEngineReg));
    b.commandTable(11, 0, 40, store(kMemoryReg), table11Format, table11Format);
    b.commandTable(48, 0, 16, load(kEngineReg));
    b.commandTable(47, 0, 16, memoryReadFails ? A().op(99).end() : load(kMemoryReg));
    A post;
    post.ins(A::MOVE, kReg, vbiosAttribute(kParam, 0), kPostReg, A::src(kParam, 0));
    post.ins(A::MOVE, kReg, vbiosAttribute(kParam, 0), kPostReg + 1, A::src(kParam, 1)).end();
    b.commandTable(0, 0, 72, post);
    b.commandTable(57, 0, 24, A().end());
    return b;
}

class VbiosControlsTest : public ChipsetTest {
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
    // The machine with the image in the expansion ROM (none when empty) and the device in the registry.
    HookDevice& install(const std::vector<std::uint8_t>& image)
    {
        if (!image.empty()) {
            m_function->rom(kRomBase, 0x10000);
            std::memcpy(m_builder.rom(kRomBase, 0x10000, "option rom"), image.data(), image.size());
        }
        SimulatedPciTest::install(m_builder);
        vestrel::CPCIDevice* function = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 3, 0, 0);
        auto device = std::make_unique<HookDevice>(function, kRegBase, kFbBase, 0);
        return *static_cast<HookDevice*>(CTool::Instance().AddGraphicsDevice(std::move(device)));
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
    MachineBuilder m_builder;
    PciFunction* m_function = nullptr;
    RegisterSpace* m_regs = nullptr;
};

TEST_F(VbiosControlsTest, DefaultGettersMakeTheVideoBiosControls)
{
    HookDevice& device = install(clockImage().build());
    CClockControl* clock = device.GetClockControl();
    EXPECT_NE(dynamic_cast<CBRANOXBIOSClockControl*>(clock), nullptr);
    EXPECT_EQ(device.GetClockControl(), clock);
    CBranoxCmdDataControl* vbios = device.GetBranoxCmdDataControl();
    ASSERT_NE(vbios, nullptr);
    EXPECT_EQ(device.GetBranoxCmdDataControl(), vbios);
    // No I2C control to reach the regulators: the voltage control stays null.
    EXPECT_EQ(device.GetVoltageControl(), nullptr);
    device.GetVoltageControl();
    EXPECT_EQ(count("== Clock Control =="), 1u);
    EXPECT_EQ(count("== Branox CMD Data Control =="), 1u);
    EXPECT_EQ(count("(Debug) == Voltage Control =="), 1u);
    EXPECT_EQ(count("CBranoxCmdDataControl::AddCommand() - adding command Index = "), 8u);
}

TEST_F(VbiosControlsTest, NoClockControlWithoutImage)
{
    HookDevice& device = install({});
    EXPECT_EQ(device.GetClockControl(), nullptr);
    EXPECT_EQ(count("== Clock Control =="), 1u);
}

TEST_F(VbiosControlsTest, BasePostRunsAsicInitWithDefaultsThenFanControl)
{
    HookDevice& device = install(clockImage().build());
    EXPECT_TRUE(device.PostVBIOS(false, false));
    EXPECT_EQ(reg(kPostReg), 50000u);
    EXPECT_EQ(reg(kPostReg + 1), 100005u);
    EXPECT_EQ(count("BRANOXBIOS_ExecCMD(), tblIndex = 0, result = 0x0"), 1u);
    EXPECT_EQ(count("BRANOXBIOS_ExecCMD(), tblIndex = 57, result = 0x0"), 1u);
}

TEST_F(VbiosControlsTest, BasePostReportsAFailingFanTable)
{
    VbiosImageBuilder failing = clockImage();
    failing.commandTable(57, 0, 0, A().op(100).end());
    HookDevice& device = install(failing.build());
    EXPECT_FALSE(device.PostVBIOS(false, false));
    EXPECT_EQ(count("BRANOXBIOS_SpeedFanControlTable() failed."), 1u);
    EXPECT_EQ(count("BRANOXBIOS_ASIC_Init() failed."), 0u);
}

TEST_F(VbiosControlsTest, DeletedDeviceTakesItsServiceAlong)
{
    HookDevice& device = install(clockImage().build());
    const void* key = static_cast<hvx::access::VbiosDevicePort*>(&device);
    std::uint32_t engine = 0;
    CBRANOXBIOSClockControl control(&device);
    EXPECT_TRUE(control.GetClocks(&engine, &engine, ClockReadFlags{}, false));
    EXPECT_TRUE(CBranoxVbiosServFactory::Instance().Has(key));
    CTool::ResetForTests();
    EXPECT_FALSE(CBranoxVbiosServFactory::Instance().Has(key));
}

TEST_F(VbiosControlsTest, SetClocksOverOptionsAndHooks)
{
    HookDevice& device = install(clockImage().build());
    CBRANOXBIOSClockControl control(&device);
    std::uint32_t e = 1, m = 1;

    // Nothing requested: no set table, both read back.
    m_regs->write(kEngineReg * 4, 4, 111);
    m_regs->write(kMemoryReg * 4, 4, 222);
    EXPECT_TRUE(control.SetClocks(0, &e, 0, &m, 0, ClockOptions{}));
    EXPECT_EQ(e, 111u);
    EXPECT_EQ(m, 222u);
    EXPECT_EQ(count("tblIndex = 10,"), 0u);
    EXPECT_TRUE(device.calls.empty());

    // Memory clock with flags: hooks in order, flags logged.
    ClockOptions flags;
    flags.MemoryClockFlag04 = 1;
    EXPECT_TRUE(control.SetClocks(60000, &e, 0x01000000 | 50000, &m, 0, flags));
    EXPECT_EQ(e, 60000u);
    EXPECT_EQ(m, 0x05000000u | 50000);
    EXPECT_EQ(count("CBRANOXBIOSClockControl::SetClocks() - Setting Memory clock to 50000"), 1u);
    EXPECT_EQ(count("CBRANOXBIOSClockControl::SetClocks() - Memory clock change flags = 0x5000000"), 1u);
    EXPECT_EQ(device.calls, "pre,before,after,post,");

    // Skipped hooks; a failing pre-change routine fails the set but the table still runs.
    device.calls.clear();
    device.preResult = false;
    ClockOptions skip;
    skip.SkipMemoryClockHooks = 1;
    EXPECT_FALSE(control.SetClocks(0, &e, 70000, &m, 0, skip));
    EXPECT_EQ(m, 70000u);
    EXPECT_EQ(device.calls, "pre,post,");
    EXPECT_EQ(count("failed to perform pre-memory clock change routine"), 1u);
    device.preResult = true;

    // Restore: the firmware defaults replace the request.
    ClockOptions restore;
    restore.RestoreClocks = 1;
    EXPECT_TRUE(control.SetClocks(1, &e, 1, &m, 0, restore));
    EXPECT_EQ(e, 50000u);
    EXPECT_EQ(m, 100005u);

    // The Gavrel microcode refuses: table 11 does not run.
    device.gavrelDisabled = false;
    EXPECT_FALSE(control.SetClocks(0, &e, 80000, &m, 0, ClockOptions{}));
    EXPECT_EQ(m, 100005u);
    EXPECT_EQ(count("CBRANOXBIOSClockControl::SetClocks() - failed to load PPLIB MC ucode"), 1u);
    CGraphicsDevice::m_bSkipMCUcodeLoading = true;
    EXPECT_TRUE(control.SetClocks(0, &e, 80000, &m, 0, ClockOptions{}));
    EXPECT_EQ(m, 80000u);
    EXPECT_EQ(count("skipping MC ucode loading and checks."), 1u);
}

TEST_F(VbiosControlsTest, SetClocksRefusedForMemoryTableRevisionZero)
{
    HookDevice& device = install(clockImage(false, 0).build());
    CBRANOXBIOSClockControl control(&device);
    std::uint32_t e = 7, m = 7;
    EXPECT_FALSE(control.SetClocks(0, &e, 0, &m, 0, ClockOptions{}));
    EXPECT_EQ(e, 7u);
    EXPECT_EQ(count("BRANOXBIOS_ExecCMD()"), 0u);
}

TEST_F(VbiosControlsTest, GetClocksWithTheMemoryReadFailing)
{
    HookDevice& device = install(clockImage(true).build());
    m_regs->write(kEngineReg * 4, 4, 12345);
    CBRANOXBIOSClockControl control(&device);
    std::uint32_t e = 0, m = 99;
    EXPECT_FALSE(control.GetClocks(&e, &m, ClockReadFlags{}, false));
    EXPECT_EQ(e, 12345u);
    EXPECT_EQ(m, 99u);
    EXPECT_EQ(count("CBRANOXBIOSClockControl::GetClocks() - failed to retrieve current memory clock"), 1u);
}

TEST_F(VbiosControlsTest, ClockAndAdapterTexts)
{
    HookDevice& device = install(clockImage().build());
    m_regs->write(kEngineReg * 4, 4, 60000);
    m_regs->write(kMemoryReg * 4, 4, 50000);
    CBRANOXBIOSClockControl control(&device);
    const std::string info = control.GetClockInfo();
    EXPECT_NE(info.find("General Clock info :\n\tMemory Clock Setting\t:  1000.05 MHz\t\tCurrently set to :   500.00 "
                        "MHz\t\n\tEngine Clock Setting\t:  500.00 MHz \n\t\tCurrently set to :   600.00 MHz\t\n\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("\tReference frequency\t:  100.00 MHz\n\tReference divider\t\t:  0001\n"), std::string::npos);
    EXPECT_NE(info.find("\tMaximum frequency \t:  2000.00 MHz\n\tMinimum frequency\t\t:  400.00 MHz\n"),
              std::string::npos);
    EXPECT_NE(info.find("\tMinimum frequency\t\t:  300.00 MHz\n"), std::string::npos);
    const std::string adapter = control.GetAdapterInfo();
    EXPECT_EQ(adapter.rfind("ASIC DeviceID\t= 0x1A2B\nMemory Aperture\t= 0xC0000000\nRegister Aperture\t= 0xE0000000\n", 0),
              0u)
        << adapter;
    std::uint32_t pll = 0;
    EXPECT_TRUE(control.GetGPUPLLFreq(&pll));
    EXPECT_EQ(pll, 0x1234u);
}

TEST(ClockOptionsText, TwentyOneBytesAndTheTextForm)
{
    ClockOptions options;
    EXPECT_EQ(sizeof options, 21u);
    EXPECT_EQ(offsetof(ClockOptions, KeepPCIEGen), 3u);
    EXPECT_EQ(offsetof(ClockOptions, UseVBIOS), 4u);
    EXPECT_EQ(offsetof(ClockOptions, SkipMemoryClockHooks), 7u);
    EXPECT_EQ(offsetof(ClockOptions, OverrideViaGavrelTable), 8u);
    EXPECT_EQ(offsetof(ClockOptions, ZeroDivider), 9u);
    EXPECT_EQ(offsetof(ClockOptions, AllInstances), 15u);
    EXPECT_EQ(offsetof(ClockOptions, UseDFLL), 17u);
    options.RestoreClocks = 1;
    std::ostringstream out;
    out << options;
    EXPECT_EQ(out.str(), "RestoreClocks = 1, UseNearest = 0");
}

} // namespace
} // namespace hvx::test
