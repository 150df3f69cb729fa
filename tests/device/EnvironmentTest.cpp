// The Linux environments and the factory's choice between them, on simulated machines with and without the
// open-source driver's entries in sysfs.
#include "device/Environment.h"
#include "access/HWService.h"
#include "access/ToolLog.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CToolLog::ResetForTests();
        CTool::ResetForTests();
        vestrel::CPCIDeviceManager::ResetForTests();
        CToolLog::SetTargetPath(m_logDir.path() + "/");
        m_builder.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    }
    void TearDown() override
    {
        CTool::ResetForTests();
        vestrel::CPCIDeviceManager::ResetForTests();
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
        hvx::platform::Platform::install(nullptr);
    }
    // A function at 0000:bus:00.0 with its vendor and class, optionally bound to a driver and offering
    // the driver's "pp_table" entry.
    void addFunction(unsigned bus, std::uint16_t vendor, std::uint32_t classCode, bool bound, bool table)
    {
        m_builder.pci(0, bus, 0, 0).ids(vendor, 0x73AF).classCode(classCode, 0xC1);
        char dir[48];
        std::snprintf(dir, sizeof dir, "/sys/bus/pci/devices/0000:%02x:00.0", bus);
        if (bound)
            m_builder.file(std::string(dir) + "/driver/bind", "");
        if (table)
            m_builder.file(std::string(dir) + "/pp_table", std::string(8, '\0'));
    }
    void install()
    {
        m_machine = m_builder.build();
        hvx::platform::Platform::install(m_machine);
    }

    TempDir m_logDir;
    MachineBuilder m_builder;
    std::shared_ptr<Machine> m_machine;
};

TEST_F(EnvironmentTest, FactoryMakesTheOpenSourceEnvironmentOnlyForABoundMakerDisplayFunctionWithItsTable)
{
    struct Case {
        const char* what;
        std::uint16_t vendor;
        std::uint32_t classCode;
        bool bound;
        bool table;
        bool openSource;
    } cases[] = {
        {"bound display function with pp_table", 0x1002, 0x030000, true, true, true},
        {"other display subclass", 0x1002, 0x038000, true, true, true},
        {"no driver bound", 0x1002, 0x030000, false, true, false},
        {"driver without pp_table", 0x1002, 0x030000, true, false, false},
        {"another vendor's display function", 0x1234, 0x030000, true, true, false},
        {"maker's audio function", 0x1002, 0x040300, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_builder = MachineBuilder();
        m_builder.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        addFunction(3, c.vendor, c.classCode, c.bound, c.table);
        install();
        CTool::ResetForTests();
        CTool& tool = CTool::Instance();
        CEnvironment* environment = tool.GetEnvironment();
        ASSERT_NE(environment, nullptr);
        ASSERT_NE(tool.GetDriverInterface(), nullptr);
        const bool openSource = dynamic_cast<CEnvironmentLINUXOpenSourceDriver*>(environment) != nullptr;
        EXPECT_EQ(openSource, c.openSource);
        EXPECT_EQ(dynamic_cast<CEnvironmentLINUX*>(environment) != nullptr, !c.openSource);
        EXPECT_EQ(environment->GetDriverKind(), c.openSource ? 1u : 2u);
    }
}

TEST_F(EnvironmentTest, LinuxEnvironmentKeepsItsDriverKindAndAnswersNoToDriverQueries)
{
    install();
    // Without the proprietary driver's configuration database the Linux environment reports kind 2.
    CEnvironmentLINUX linux;
    EXPECT_EQ(linux.GetDriverKind(), 2u);
    EXPECT_EQ(linux.GetDriverType(), 2u);
    CEnvironmentLINUXOpenSourceDriver openSource;
    EXPECT_EQ(openSource.GetDriverKind(), 1u);
    for (CEnvironment* environment : {static_cast<CEnvironment*>(&linux), static_cast<CEnvironment*>(&openSource)}) {
        std::uint32_t value = 77;
        std::string path = "keep";
        EXPECT_FALSE(environment->ReadDriverSetting(nullptr, "PP_PhmUseDummyBackEnd", value));
        EXPECT_FALSE(environment->GetDeviceRegistryValue(nullptr, "key", value));
        EXPECT_FALSE(environment->QueryRegistryEntry(nullptr, "key", value));
        EXPECT_FALSE(environment->WriteRegistryEntry(nullptr, "key", 1));
        EXPECT_FALSE(environment->QueryRegistryPath(nullptr, path));
        EXPECT_EQ(value, 77u);
        EXPECT_EQ(path, "keep");
        EXPECT_FALSE(environment->IsULPSEnabled(nullptr));
        EXPECT_EQ(environment->EnterMcAccess(), 0);
        EXPECT_EQ(environment->LeaveMcAccess(), 0);
        environment->Initialize();
        environment->Deinitialize();
    }
    EXPECT_FALSE(linux.isDriverGavrelControlSupported(nullptr));
}

TEST_F(EnvironmentTest, OpenSourceDriverControlFollowsTheDevicesTableOrTheOverride)
{
    addFunction(3, 0x1002, 0x030000, true, true);
    addFunction(4, 0x1002, 0x030000, true, false);
    install();
    vestrel::CPCIDevice* functions[2] = {nullptr, nullptr};
    for (vestrel::CPCIDevice* function : vestrel::CPCIDeviceManager::Instance().GetDeviceList())
        if (function->m_nBus == 3 || function->m_nBus == 4)
            functions[function->m_nBus - 3] = function;
    ASSERT_NE(functions[0], nullptr);
    ASSERT_NE(functions[1], nullptr);
    CGraphicsDevice withTable(functions[0], 0, 0, 0), without(functions[1], 0, 0, 0), detached(0, 0, nullptr);
    CEnvironmentLINUXOpenSourceDriver environment;
    EXPECT_TRUE(environment.isDriverGavrelControlSupported(&withTable));
    EXPECT_FALSE(environment.isDriverGavrelControlSupported(&without));
    // A device without a PCI function has no sysfs directory to ask.
    EXPECT_FALSE(environment.isDriverGavrelControlSupported(&detached));
    EXPECT_FALSE(environment.isDriverGavrelControlSupported(nullptr));
    environment.SetGavrelControlOverride(true);
    EXPECT_TRUE(environment.isDriverGavrelControlSupported(&without));
}

TEST_F(EnvironmentTest, BarQueryReadsTheResourceLineOfEachKind)
{
    auto& fn = m_builder.pci(0, 3, 0, 0);
    fn.ids(0x1002, 0x73AF).classCode(0x030000, 0xC1);
    fn.bar(0, 0x800000000ull, 0x10000000, BarKind::Mem64Prefetch);
    fn.bar(2, 0x900000000ull, 0x200000, BarKind::Mem64);
    fn.bar(4, 0xE000, 0x100, BarKind::Io);
    fn.bar(5, 0xFCE00000, 0x80000, BarKind::Mem32);
    install();
    CEnvironmentLINUX environment;
    PCILocation location;
    location.deviceId = 0x73AF;
    location.bus = 3;
    struct Case {
        std::uint32_t kind;
        bool ok;
        std::uint64_t base, size;
    } cases[] = {
        {0, true, 0x800000000ull, 0x10000000},
        {1, true, 0xFCE00000, 0x80000},
        {2, true, 0xE000, 0x100},
        {3, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::uint64_t base = 1, size = 1;
        EXPECT_EQ(environment.GetPCIResource(location, c.kind, base, size), c.ok);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(size, c.size);
    }
    location.bus = 9; // no such function
    std::uint64_t base = 1, size = 1;
    EXPECT_FALSE(environment.GetPCIResource(location, 0, base, size));
}

TEST_F(EnvironmentTest, DelaysAndTickCountRunOnTheMachineClock)
{
    install();
    CEnvironmentLINUX environment;
    const std::uint64_t tick = environment.GetTickCount();
    const auto before = m_machine->virtualClock().now();
    environment.MicroSecondDelay(0);
    environment.MilliSecondDelay(0);
    EXPECT_EQ(m_machine->virtualClock().now(), before);
    environment.MicroSecondDelay(5000000);
    environment.MilliSecondDelay(3);
    EXPECT_EQ(m_machine->virtualClock().now() - before, 5003000000u);
    EXPECT_GE(environment.GetTickCount() - tick, 5003000u);
}

TEST_F(EnvironmentTest, SystemMemorySizeComesFromTheKernelCommandLine)
{
    struct Case {
        const char* cmdline;
        std::uint64_t bytes;
    } cases[] = {{"BOOT_IMAGE=/vmlinuz mem=8192 quiet\n", 8192ull << 20},
                 {"mem=8G\n", 8ull << 30},
                 {"ro mem=16g splash", 16ull << 30},
                 {"ro nomem=4G quiet", 0},
                 {"mem=abc", 0},
                 {"", 0}};
    for (const auto& c : cases) {
        MachineBuilder builder;
        builder.file("/proc/cmdline", c.cmdline);
        hvx::platform::Platform::install(builder.build());
        CEnvironmentLINUX environment;
        EXPECT_EQ(environment.DiagEnvSysMemSize(), c.bytes) << c.cmdline;
    }
    CEnvironment base;
    EXPECT_EQ(base.DiagEnvSysMemSize(), 0u);
}

TEST_F(EnvironmentTest, SystemMemorySizeAgreesWithThisMachinesCommandLine)
{
    hvx::platform::Platform::install(hvx::platform::linuxPlatform());
    const std::string cmdline = readFile("/proc/cmdline");
    std::uint64_t expected = 0;
    const auto at = cmdline.find("mem=");
    if (at != std::string::npos && (at == 0 || cmdline[at - 1] == ' ')) {
        const std::uint64_t number = std::strtoull(cmdline.c_str() + at + 4, nullptr, 10);
        const std::size_t suffix = cmdline.find_first_not_of("0123456789", at + 4);
        const bool gib = suffix != std::string::npos && (cmdline[suffix] == 'G' || cmdline[suffix] == 'g');
        expected = number << (gib ? 30 : 20);
    }
    CEnvironmentLINUX environment;
    EXPECT_EQ(environment.DiagEnvSysMemSize(), expected);
}

} // namespace
} // namespace hvx::test
