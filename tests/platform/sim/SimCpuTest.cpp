// Simulated CPUs: CPUID by thread pinning, topology views, MSR device files and the module-load model.
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace hvx::platform;
using namespace hvx::platform::sim;

namespace {

CpuSpec twoCoreSpec()
{
    CpuSpec spec;
    spec.family = 0x19;
    spec.model = 0x21;
    spec.stepping = 2;
    spec.brand = "Simulated 2-Core Processor";
    spec.layout.coresPerCcx = 2;
    spec.layout.threadsPerCore = 2;
    spec.layout.coreBits = 3; // the part reserves room for 8 cores
    spec.offline = {3};
    return spec;
}

class SimCpu : public ::testing::Test {
protected:
    void TearDown() override { Platform::install(nullptr); }
};

TEST_F(SimCpu, CpuidAnswersForTheLowestCpuOfTheThreadsAffinity)
{
    MachineBuilder b;
    b.cpus(twoCoreSpec());
    b.cpuidOverride(0x80000026, -1, CpuidRegisters{1, 2, 3, 4}, 2);
    auto machine = b.build();
    Platform::install(machine);
    Processor& cpu = Platform::current().processor();
    CpuidRegisters r;

    ASSERT_TRUE(cpu.cpuid(0, 0, r));
    char vendor[13] = {};
    std::memcpy(vendor, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    EXPECT_STREQ(vendor, "AuthenticKYV");
    ASSERT_TRUE(cpu.cpuid(1, 0, r));
    EXPECT_EQ(r.eax, 0x00A20F12u) << "family 0x19 = 0xF + extended 0xA; model 0x21 split";
    EXPECT_EQ(r.ebx >> 24, 0u);
    std::string brand;
    for (std::uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
        ASSERT_TRUE(cpu.cpuid(leaf, 0, r));
        for (std::uint32_t reg : {r.eax, r.ebx, r.ecx, r.edx})
            for (int i = 0; i < 4; ++i)
                if (char c = char(reg >> (8 * i)))
                    brand += c;
    }
    EXPECT_EQ(brand, "Simulated 2-Core Processor");

    // CPU numbering: first threads of both cores, then the second threads. APIC id = core << 1 | thread.
    struct Case {
        unsigned cpu;
        std::uint32_t apic, coreId;
    } cases[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 0}};
    for (const Case& c : cases) {
        CpuSet only;
        only.set(c.cpu);
        ASSERT_EQ(cpu.setThreadAffinity(only), 0);
        EXPECT_EQ(cpu.currentCpu(), int(c.cpu));
        ASSERT_TRUE(cpu.cpuid(0xB, 0, r));
        EXPECT_EQ(r.edx, c.apic) << "cpu " << c.cpu;
        EXPECT_EQ(r.eax, 1u);
        EXPECT_EQ(r.ebx, 2u);
        EXPECT_EQ((r.ecx >> 8) & 0xFF, 1u);
        ASSERT_TRUE(cpu.cpuid(0xB, 1, r));
        EXPECT_EQ(r.eax, 4u) << "SMT + core bits";
        EXPECT_EQ(r.ebx, 4u);
        ASSERT_TRUE(cpu.cpuid(0x8000001E, 0, r));
        EXPECT_EQ(r.eax, c.apic);
        EXPECT_EQ(r.ebx, c.coreId | 1u << 8) << "one extra thread per core";
        EXPECT_EQ(r.ecx, 0u) << "node 0, one node per package";
        ASSERT_TRUE(cpu.cpuid(1, 0, r));
        EXPECT_EQ(r.ebx >> 24, c.apic);
    }
    ASSERT_TRUE(cpu.cpuid(0x80000026, 0, r));
    EXPECT_EQ(r.eax, 1u) << "the override for CPU 2";
    CpuSet two;
    two.set(2);
    two.set(1);
    ASSERT_EQ(cpu.setThreadAffinity(two), 0);
    EXPECT_EQ(cpu.currentCpu(), 1);
    ASSERT_TRUE(cpu.cpuid(0x80000026, 0, r));
    EXPECT_EQ(r.eax, 0u) << "CPU 1 answers: above its highest extended leaf";

    CpuSet offline;
    offline.set(3);
    EXPECT_EQ(cpu.setThreadAffinity(offline), EINVAL) << "an offline CPU cannot be pinned to";
    EXPECT_EQ(cpu.currentCpu(), 1) << "a failed pin leaves the set";

    // Affinity is per thread.
    std::thread other([&cpu] {
        CpuSet set;
        ASSERT_EQ(cpu.getThreadAffinity(set), 0);
        EXPECT_EQ(set.count(), 3u) << "a new thread may run on every online CPU";
        EXPECT_EQ(cpu.currentCpu(), 0);
    });
    other.join();
}

TEST_F(SimCpu, CpuinfoAndSysfsTopologyDescribeOnlineCpus)
{
    MachineBuilder b;
    b.cpus(twoCoreSpec());
    auto machine = b.build();
    Platform::install(machine);
    FileSystem& fs = Platform::current().fileSystem();
    std::string text;
    ASSERT_EQ(fs.readText("/proc/cpuinfo", text), 0);
    std::size_t processors = 0;
    for (std::size_t at = 0; (at = text.find("processor\t: ", at)) != std::string::npos; ++at)
        ++processors;
    EXPECT_EQ(processors, 3u);
    EXPECT_NE(text.find("vendor_id\t: AuthenticKYV\n"), std::string::npos);
    EXPECT_NE(text.find("cpu family\t: 25\nmodel\t\t: 33\nmodel name\t: Simulated 2-Core Processor\nstepping\t: 2\n"),
              std::string::npos);
    EXPECT_NE(text.find("processor\t: 2\n"), std::string::npos);
    EXPECT_EQ(text.find("processor\t: 3\n"), std::string::npos);
    EXPECT_NE(text.find("apicid\t\t: 1\ninitial apicid\t: 1\n"), std::string::npos);

    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {"/sys/devices/system/cpu/online", "0-2\n"},
        {"/sys/devices/system/cpu/present", "0-3\n"},
        {"/sys/devices/system/cpu/cpu3/online", "0\n"},
        {"/sys/devices/system/cpu/cpu2/topology/core_id", "0\n"},
        {"/sys/devices/system/cpu/cpu2/topology/thread_siblings_list", "0,2\n"},
        {"/sys/devices/system/cpu/cpu1/topology/thread_siblings_list", "1\n"},
        {"/sys/devices/system/cpu/cpu0/topology/core_siblings_list", "0-2\n"},
        {"/sys/devices/system/cpu/cpu0/topology/thread_siblings", "00000005\n"},
        {"/sys/devices/system/cpu/cpu1/topology/physical_package_id", "0\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(fs.readText(c.path, text), 0) << c.path;
        EXPECT_EQ(text, c.text) << c.path;
    }
    FileStatus status;
    EXPECT_EQ(fs.stat("/sys/devices/system/cpu/cpu3/topology", status), ENOENT);
}

TEST_F(SimCpu, MsrFilesReadDefinedRegistersAndFailOthersWithEio)
{
    MachineBuilder b;
    b.cpus(twoCoreSpec());
    b.msr(0xC0010015, 0x9000011);
    auto machine = b.build();
    machine->msrs(1).reg(0xC0010064).value(0x8000000049080C88ull);
    Platform::install(machine);
    FileSystem& fs = Platform::current().fileSystem();

    std::unique_ptr<File> msr;
    ASSERT_EQ(fs.open("/dev/cpu/1/msr", O_RDWR, msr), 0);
    std::uint64_t value = 0;
    ASSERT_EQ(msr->pread(&value, 8, 0xC0010064), 8);
    EXPECT_EQ(value, 0x8000000049080C88ull);
    ASSERT_EQ(msr->pread(&value, 8, 0xC0010015), 8);
    EXPECT_EQ(value, 0x9000011u);
    value = 0x123;
    EXPECT_EQ(msr->pread(&value, 8, 0xC0011234), -EIO);
    EXPECT_EQ(value, 0x123u);
    EXPECT_EQ(msr->pwrite(&value, 8, 0xC0011234), -EIO);
    value = 0x9000001;
    ASSERT_EQ(msr->pwrite(&value, 8, 0xC0010015), 8);
    EXPECT_EQ(machine->msrs(1).peek(0xC0010015), 0x9000001u);
    EXPECT_EQ(machine->msrs(0).peek(0xC0010015), 0x9000011u) << "each CPU has its own registers";
    EXPECT_EQ(msr->pread(&value, 4, 0xC0010015), -EINVAL);

    FileStatus status;
    ASSERT_EQ(fs.stat("/dev/cpu/1/msr", status), 0);
    EXPECT_TRUE(status.isCharDevice);
    EXPECT_EQ(status.deviceMajor, 202u);
    EXPECT_EQ(status.deviceMinor, 1u);
    EXPECT_EQ(fs.open("/dev/cpu/3/msr", O_RDWR, msr), ENOENT) << "no node for an offline CPU";
}

TEST_F(SimCpu, ModprobeModelCreatesMsrNodesAndMknodMakesThemUsable)
{
    MachineBuilder b;
    b.cpus(twoCoreSpec());
    b.msrDevice(false, true);
    auto machine = b.build();
    Platform::install(machine);
    Platform& p = Platform::current();
    FileSystem& fs = p.fileSystem();
    std::unique_ptr<File> msr;
    EXPECT_EQ(fs.open("/dev/cpu/0/msr", O_RDWR, msr), ENOENT);

    // A hand-made node is there but unusable while the driver is not loaded.
    FileStatus status;
    EXPECT_EQ(fs.stat("/dev/cpu", status), ENOENT);
    ASSERT_EQ(fs.mkdir("/dev/cpu", 0), 0);
    ASSERT_EQ(fs.mkdir("/dev/cpu/1", 0), 0);
    EXPECT_EQ(fs.mkdir("/dev/cpu/1", 0), EEXIST);
    EXPECT_EQ(fs.mknod("/dev/cpu/1/msr", S_IFCHR, 202, 0), EPERM) << "wrong minor";
    ASSERT_EQ(fs.mknod("/dev/cpu/1/msr", S_IFCHR, 202, 1), 0);
    ASSERT_EQ(fs.stat("/dev/cpu/1/msr", status), 0);
    EXPECT_TRUE(status.isCharDevice);
    EXPECT_EQ(fs.open("/dev/cpu/1/msr", O_RDWR, msr), ENXIO);

    int exitStatus = -1;
    EXPECT_EQ(p.programs().run("/sbin/modprobe", {"modprobe", "nosuch"}, exitStatus), 0);
    EXPECT_EQ(exitStatus, 1);
    ASSERT_EQ(p.programs().run("/sbin/modprobe", {"modprobe", "msr"}, exitStatus), 0);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(fs.open("/dev/cpu/1/msr", O_RDWR, msr), 0);
    EXPECT_EQ(fs.open("/dev/cpu/0/msr", O_RDWR, msr), 0) << "the driver made the other nodes";
    std::vector<std::string> names;
    ASSERT_EQ(fs.listDirectory("/dev/cpu", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(p.programs().run("/usr/bin/true", {"true"}, exitStatus), ENOENT) << "no host programs";

    MachineBuilder broken;
    broken.cpus(twoCoreSpec()).msrDevice(false, false);
    auto machine2 = broken.build();
    ASSERT_EQ(machine2->programs().run("/sbin/modprobe", {"modprobe", "msr"}, exitStatus), 0);
    EXPECT_EQ(exitStatus, 1);
    EXPECT_FALSE(machine2->msrNodePresent(0));
}

TEST_F(SimCpu, HostFilesPassThrough)
{
    MachineBuilder b;
    b.file("/proc/iomem", "00000000-00000fff : Reserved\n");
    auto machine = b.build();
    Platform::install(machine);
    FileSystem& fs = Platform::current().fileSystem();
    hvx::test::TempDir dir;
    ASSERT_EQ(fs.writeText(dir.file("settings.ini"), "a=1\n"), 0);
    std::string text;
    ASSERT_EQ(fs.readText(dir.file("settings.ini"), text), 0);
    EXPECT_EQ(text, "a=1\n");
    EXPECT_EQ(hvx::test::readFile(dir.file("settings.ini")), "a=1\n");
    ASSERT_EQ(fs.readText("/proc/iomem", text), 0);
    EXPECT_EQ(text, "00000000-00000fff : Reserved\n");
    FileStatus status;
    EXPECT_EQ(fs.stat("/proc/self", status), ENOENT) << "the machine's /proc, not the host's";
    EXPECT_EQ(fs.stat(dir.path(), status), 0);
    EXPECT_TRUE(status.isDirectory);
}

} // namespace
