// Runtime power management through the simulated sysfs driver directories: the edge cases and the
// file-system faults as one table, and the environments' hooks.
#include "controls/PowerManagementLINUX.h"

#include "device/Environment.h"
#include "pci/PciSim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <system_error>

namespace hvx::test {
namespace {

using hvx::platform::sim::MachineBuilder;
using hvx::platform::sim::SysfsDriverModel;

const std::string kKyv = "/sys/bus/pci/drivers/kyvgpu";
const std::string kVfio = "/sys/bus/pci/drivers/vfio-pci";
const std::string kGpu = kKyv + "/0000:03:00.0";
const std::string kGpu2 = kKyv + "/0000:04:00.0";

class PowerManagementLINUXTest : public pci::PciSimTest {
protected:
    SysfsDriverModel& Drivers() { return m_machine->sysfsDrivers(); }
    bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }
};

TEST_F(PowerManagementLINUXTest, EdgeCasesAndFaults)
{
    struct Case {
        const char* name;
        std::function<void(MachineBuilder&)> build;
        std::function<void(SysfsDriverModel&)> beforeInit;
        std::function<void(SysfsDriverModel&)> beforeDeinit;
        std::map<std::string, std::string> saved;
        std::map<std::string, std::string> afterInit; // control file contents
        std::map<std::string, std::string> afterDeinit;
        const char* logged;
    };
    const auto none = [](SysfsDriverModel&) {};
    const Case cases[] = {
        {"no driver directory", [](MachineBuilder&) {}, none, none, {}, {}, {}, nullptr},
        {"auto is set on and restored",
         [](MachineBuilder& b) { b.pciDriver("kyvgpu", "0000:03:00.0", "auto"); },
         none,
         none,
         {{kGpu + "/power/control", "auto"}},
         {{kGpu + "/power/control", "on"}},
         {{kGpu + "/power/control", "auto"}},
         "CPowerManagementLINUX::Initialize() - updating file: \""
         "/sys/bus/pci/drivers/kyvgpu/0000:03:00.0/power/"
         "control\" to ON for runtime power management"},
        {"only the first existing directory is used",
         [](MachineBuilder& b) {
             b.pciDriver("kyvgpu", "0000:03:00.0", "auto");
             b.pciDriver("vfio-pci", "0000:05:00.0", "auto");
         },
         none,
         none,
         {{kGpu + "/power/control", "auto"}},
         {{kGpu + "/power/control", "on"}, {kVfio + "/0000:05:00.0/power/control", "auto\n"}},
         {},
         nullptr},
        {"the pass-through driver when the GPU driver is absent",
         [](MachineBuilder& b) { b.pciDriver("vfio-pci", "0000:05:00.0", "auto"); },
         none,
         none,
         {{kVfio + "/0000:05:00.0/power/control", "auto"}},
         {{kVfio + "/0000:05:00.0/power/control", "on"}},
         {},
         nullptr},
        {"an empty control file",
         [](MachineBuilder& b) { b.pciDriver("kyvgpu", "0000:03:00.0", ""); },
         none,
         none,
         {{kGpu + "/power/control", ""}},
         {{kGpu + "/power/control", "on"}},
         {{kGpu + "/power/control", ""}},
         nullptr},
        {"a failing write leaves the file and logs no update",
         [](MachineBuilder& b) { b.pciDriver("kyvgpu", "0000:03:00.0", "auto"); },
         [](SysfsDriverModel& d) { d.failWrites(kGpu + "/power/control", EIO); },
         none,
         {{kGpu + "/power/control", "auto"}},
         {{kGpu + "/power/control", "auto\n"}},
         {},
         nullptr},
        {"a file removed before the restore; the others are restored",
         [](MachineBuilder& b) {
             b.pciDriver("kyvgpu", "0000:03:00.0", "auto");
             b.pciDriver("kyvgpu", "0000:04:00.0", "on");
         },
         none,
         [](SysfsDriverModel& d) { d.remove(kGpu + "/power/control"); },
         {{kGpu + "/power/control", "auto"}, {kGpu2 + "/power/control", "on"}},
         {{kGpu2 + "/power/control", "on"}},
         {{kGpu2 + "/power/control", "on"}},
         "CPowerManagementLINUX::Deinitialize() - Restoring file: \"/sys/bus/pci/drivers/kyvgpu/0000:03:00.0/power/"
         "control\" with value auto"},
        {"permission denied on a path component during the restore is logged and skipped",
         [](MachineBuilder& b) {
             b.pciDriver("kyvgpu", "0000:03:00.0", "auto");
             b.pciDriver("kyvgpu", "0000:04:00.0", "auto");
         },
         none,
         [](SysfsDriverModel& d) { d.denyPath(kGpu + "/power", EACCES); },
         {{kGpu + "/power/control", "auto"}, {kGpu2 + "/power/control", "auto"}},
         {},
         {{kGpu2 + "/power/control", "auto"}},
         "CPowerManagementLINUX::Deinitialize() - cannot restore file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
        c.build(m_builder);
        Install();
        CPowerManagementLINUX pm;
        c.beforeInit(Drivers());
        pm.Initialize();
        EXPECT_EQ(pm.GetSavedFiles(), c.saved);
        for (const auto& [path, text] : c.afterInit)
            EXPECT_EQ(Drivers().content(path), text) << path;
        c.beforeDeinit(Drivers());
        pm.Deinitialize();
        for (const auto& [path, text] : c.afterDeinit)
            EXPECT_EQ(Drivers().content(path), text) << path;
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << Log();
        }
        EXPECT_TRUE(Logged("CPowerManagementLINUX() - Initialize"));
    }
}

TEST_F(PowerManagementLINUXTest, RuntimeStatusFollowsOnAndSecondInitializeKeepsTheFirstValue)
{
    m_builder.pciDriver("kyvgpu", "0000:03:00.0", "auto", "suspended");
    Install();
    EXPECT_EQ(Drivers().content(kGpu + "/power/runtime_status"), "suspended\n");
    CPowerManagementLINUX pm;
    pm.Deinitialize(); // nothing saved yet: nothing written or logged
    EXPECT_TRUE(Drivers().writes().empty());
    EXPECT_FALSE(Logged("Restoring file"));
    pm.Initialize();
    EXPECT_EQ(Drivers().content(kGpu + "/power/runtime_status"), "active\n");
    EXPECT_TRUE(Logged("sysfs power runtime_status file status: suspended"));
    pm.Initialize();
    EXPECT_EQ(pm.GetSavedFiles().at(kGpu + "/power/control"), "auto");
    pm.Deinitialize();
    pm.Deinitialize();
    EXPECT_EQ(Drivers().content(kGpu + "/power/control"), "auto");
    EXPECT_EQ(Drivers().writes().size(), 4u); // on, on, auto, auto
}

TEST_F(PowerManagementLINUXTest, DeniedComponentEndsInitializeButNotTheEnvironmentStart)
{
    m_builder.pciDriver("kyvgpu", "0000:03:00.0", "auto");
    Install();
    Drivers().denyPath(kGpu + "/power", EACCES);
    CPowerManagementLINUX pm;
    EXPECT_THROW(pm.Initialize(), std::system_error);
    for (int which = 0; which < 2; ++which) {
        std::unique_ptr<CEnvironment> environment;
        if (which == 0)
            environment = std::make_unique<CEnvironmentLINUX>();
        else
            environment = std::make_unique<CEnvironmentLINUXOpenSourceDriver>();
        EXPECT_NO_THROW(environment->Initialize());
        EXPECT_NO_THROW(environment->Deinitialize());
    }
    EXPECT_TRUE(Logged("CPowerManagementLINUX::Initialize() - "));
    EXPECT_EQ(Drivers().content(kGpu + "/power/control"), "auto\n");
}

TEST_F(PowerManagementLINUXTest, EnvironmentHooksSaveAndRestore)
{
    m_builder.pciDriver("kyvgpu", "0000:03:00.0", "auto");
    Install();
    CEnvironmentLINUXOpenSourceDriver environment;
    environment.Initialize();
    EXPECT_EQ(Drivers().content(kGpu + "/power/control"), "on");
    environment.Deinitialize();
    EXPECT_EQ(Drivers().content(kGpu + "/power/control"), "auto");
}

} // namespace
} // namespace hvx::test
