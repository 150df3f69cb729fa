// The hardware service: construction on the simulated machine, its failure and retry, and the real
// machine's failure path (no physical-memory device here).
#include "access/HWService.h"
#include "access/MemoryAccess.h"
#include "access/PciAccess.h"
#include "access/PciMmio.h"
#include "access/PortIO.h"
#include "access/ResourceManager.h"

#include "PciTestFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <stdexcept>
#include <thread>

using hvx::platform::Platform;
using hvx::platform::sim::MachineBuilder;

namespace {

class HardwareService : public hvx::test::SimulatedPciTest {
protected:
    static void smallMachine(MachineBuilder& b, bool mcfg = true)
    {
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        b.pci(0, 3, 0, 0).ids(0x1002, 0x73BF).classCode(0x030000);
        if (mcfg)
            b.acpiMcfg(0, 0xF0000000, 0, 255);
    }
};

TEST_F(HardwareService, BuildsEveryObjectAndPrefersTheMappedConfigurationSpace)
{
    MachineBuilder b;
    smallMachine(b);
    install(b);
    CHWService& service = CHWService::GetInstance();
    EXPECT_EQ(&service, &CHWService::GetInstance());
    EXPECT_NE(service.m_pMemory, nullptr);
    EXPECT_NE(service.m_pMMIO, nullptr);
    EXPECT_NE(service.m_pIO, nullptr);
    EXPECT_NE(service.m_pMSR, nullptr);
    EXPECT_NE(service.m_pResourceManager, nullptr);
    EXPECT_EQ(service.m_pCPUTopology, nullptr);
    ASSERT_NE(dynamic_cast<pci_mmio*>(service.m_pPCI), nullptr);
    std::uint32_t id = 0;
    ASSERT_TRUE(service.m_pPCI->readDWordEx(0, 3, 0, 0, 0, &id));
    EXPECT_EQ(id, 0x73BF1002u);
    EXPECT_TRUE(service.m_pPCI->deviceExists(3, 0, 0));
    EXPECT_FALSE(service.m_pPCI->deviceExists(4, 0, 0));
}

TEST_F(HardwareService, WithoutMcfgKeepsSysfsAccess)
{
    MachineBuilder b;
    smallMachine(b, false);
    install(b);
    CHWService& service = CHWService::GetInstance();
    ASSERT_NE(dynamic_cast<PCI_lin*>(service.m_pPCI), nullptr);
    std::uint32_t id = 0;
    ASSERT_TRUE(service.m_pPCI->readConfig(3, 0, 0, 0, &id));
    EXPECT_EQ(id, 0x73BF1002u);
}

// A segment the system lists without an MCFG entry keeps sysfs access, for reads and writes on every bus,
// while the segment that has an entry uses its window; the service says so once.
TEST_F(HardwareService, ASegmentWithoutMcfgEntryKeepsSysfsAccess)
{
    MachineBuilder b;
    smallMachine(b); // segment 0, with its entry
    b.pci(1, 0, 0, 0).ids(0x1022, 0x14A4).classCode(0x060000);
    auto& far = b.pci(1, 1, 0, 0).ids(0x1002, 0x7410).classCode(0x038000);
    far.writable(0x40, 4);
    auto machine = install(b);
    CHWService& service = CHWService::GetInstance();
    auto* mapped = dynamic_cast<pci_mmio*>(service.m_pPCI);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->SysfsSegments(), (std::set<std::int32_t>{1}));

    std::uint32_t id = 0;
    ASSERT_TRUE(service.m_pPCI->readDWordEx(1, 0, 0, 0, 0, &id));
    EXPECT_EQ(id, 0x14A41022u);
    ASSERT_TRUE(service.m_pPCI->readDWordEx(1, 1, 0, 0, 0, &id));
    EXPECT_EQ(id, 0x74101002u);
    std::uint16_t vendor = 0;
    ASSERT_TRUE(service.m_pPCI->readWordEx(1, 1, 0, 0, 0, &vendor));
    EXPECT_EQ(vendor, 0x1002u);
    EXPECT_TRUE(service.m_pPCI->deviceExistsEx(1, 1, 0, 0));
    EXPECT_FALSE(service.m_pPCI->deviceExistsEx(1, 2, 0, 0));
    EXPECT_TRUE(service.m_pPCI->writeDWordEx(1, 1, 0, 0, 0x40, 0x12345678));
    EXPECT_EQ(far.raw32(0x40), 0x12345678u);
    // Segment 0 still goes through its window.
    ASSERT_TRUE(service.m_pPCI->readDWordEx(0, 3, 0, 0, 0, &id));
    EXPECT_EQ(id, 0x73BF1002u);
    const std::string text = log();
    const std::string line = "segment 1 has no MCFG entry, its configuration space is accessed through sysfs.";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line));
}

TEST_F(HardwareService, FailedConstructionIsRetriedByTheNextCall)
{
    MachineBuilder b;
    smallMachine(b);
    auto machine = install(b);
    machine->faults().failOpen("/dev/mem", EACCES);
    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::internal::CaptureStderr();
        try {
            CHWService::GetInstance();
            ADD_FAILURE() << "the service was built without /dev/mem";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Failed to open /dev/mem with O_SYNC flag. Are you a root?");
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Could not open /dev/mem: Permission denied. Are you a root?\n");
    }
    machine->faults().clear();
    CHWService& service = CHWService::GetInstance();
    EXPECT_NE(dynamic_cast<pci_mmio*>(service.m_pPCI), nullptr);
}

TEST_F(HardwareService, MsrObjectsPerCpuAreMadeOnceEvenUnderRace)
{
    MachineBuilder b;
    smallMachine(b);
    install(b);
    CHWService& service = CHWService::GetInstance();
    MSR* first = service.GetMSRAccess(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(service.GetMSRAccess(0), first);
    EXPECT_NE(first, service.m_pMSR); // CPU 0's service object stays its own

    std::vector<MSR*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = service.GetMSRAccess(1); });
    for (auto& t : threads)
        t.join();
    for (MSR* msr : seen)
        EXPECT_EQ(msr, seen[0]);

    // A CPU the machine lacks: the exception passes on, nothing is kept, a later request tries again.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_ANY_THROW(service.GetMSRAccess(1000));
}

TEST_F(HardwareService, FixedAnswersOfTheBase)
{
    MachineBuilder b;
    smallMachine(b);
    install(b);
    CHWService& service = CHWService::GetInstance();
    try {
        service.GetMemoryAccessKVA(0, 0);
        ADD_FAILURE() << "GetMemoryAccessKVA answered";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "GetMemoryAccessKVA() not Available.");
    }
    EXPECT_FALSE(service.SkipHostBridgeFixup());
    std::int32_t count = 0;
    EXPECT_FALSE(service.GetSegmentCount(count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CHWService::SetDriverAccessMode(&service, 3), 0);
    EXPECT_EQ(CHWService::SetDriverPath("/opt/halvex"), 1);
    EXPECT_EQ(CHWService::m_sCurrentWorkingDirectory, "/opt/halvex");
    CHWService::SetVFEnumerationEnabled(true);
    EXPECT_TRUE(CHWService::IsVFEnumerationEnabled());
}

TEST_F(HardwareService, SegmentAndDeviceScan)
{
    MachineBuilder b;
    smallMachine(b);
    b.pci(1, 0x40, 2, 0).ids(0x1022, 0x1483).classCode(0x060400);
    b.pci(0, 3, 0, 1).ids(0x1002, 0xAB28).classCode(0x040300);
    auto machine = install(b);
    CPCIESegments scanner(nullptr);
    std::set<std::int32_t> segments;
    std::set<std::uint32_t> devices;
    scanner.GetSegments(segments);
    scanner.GetDevices(devices);
    EXPECT_EQ(segments, (std::set<std::int32_t>{0, 1}));
    // Functions of one device give one key.
    EXPECT_EQ(devices, (std::set<std::uint32_t>{0x000000, 0x000300, 0x014002}));

    CHWService& service = CHWService::GetInstance();
    machine->removePath("/sys/class/pci_bus");
    machine->removePath("/sys/bus/pci/devices");
    segments.clear();
    devices.clear();
    CPCIESegments fallback(&service);
    fallback.GetSegments(segments);
    fallback.GetDevices(devices);
    EXPECT_EQ(segments, (std::set<std::int32_t>{0}));
    EXPECT_EQ(devices.size(), 2u * 256 * 32);
    EXPECT_TRUE(logged("CPCIESegments::PopulateDefaultDevices - failed. Cannot read no of segments successfully."));
}

// The real machine of this test run has no physical-memory device: the service cannot be built, says why,
// and the next call tries again.
TEST(HardwareServiceRealMachine, WithoutPhysicalMemoryFailsAndRetries)
{
    Platform::install(hvx::platform::linuxPlatform());
    CHWService::ResetForTests();
    hvx::platform::FileStatus status;
    auto& fs = Platform::current().fileSystem();
    if ((fs.stat("/dev/mem", status) == 0 && status.exists) ||
        (fs.stat("/dev/kyv-platsw", status) == 0 && status.exists)) {
        Platform::install(nullptr);
        GTEST_SKIP() << "this machine has a physical-memory device";
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::internal::CaptureStderr();
        try {
            CHWService::GetInstance();
            ADD_FAILURE() << "built without /dev/mem";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Failed to open /dev/mem with O_SYNC flag. Are you a root?");
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Could not open /dev/mem: No such file or directory. Are you a root?\n");
    }
    CHWService::ResetForTests();
    Platform::install(nullptr);
}

} // namespace
