// Tests of MSR, CPUID and port access on simulated machines, and CPUID against the real machine (read-only).
#include "access/PortIO.h"

#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using hvx::platform::CpuSet;
using hvx::platform::Platform;
using namespace hvx::platform::sim;

constexpr std::uint32_t kMsr = 0xC0010015;

class SimulatedMachineTest : public ::testing::Test {
protected:
    void TearDown() override { Platform::install(nullptr); }

    // Four CPUs (two cores of two threads), one MSR defined on all of them; modprobe is counted.
    std::shared_ptr<Machine> build(MachineBuilder& builder, bool nodesPresent = true, bool modprobeSucceeds = true)
    {
        CpuSpec spec;
        spec.layout.coresPerCcx = 2;
        spec.layout.threadsPerCore = 2;
        spec.offline = {3};
        builder.cpus(spec).msr(kMsr, 0x1122334455667788ull).msrDevice(nodesPresent, modprobeSucceeds);
        auto machine = builder.build();
        Platform::install(machine);
        return machine;
    }
    void countModprobe(MachineBuilder& builder, int exitStatus = 0)
    {
        builder.program("/sbin/modprobe", [this, exitStatus](const std::vector<std::string>& argv) {
            m_modprobeArgs = argv;
            ++m_modprobeRuns;
            return exitStatus;
        });
    }

    int m_modprobeRuns = 0;
    std::vector<std::string> m_modprobeArgs;
};

using MsrTest = SimulatedMachineTest;

TEST_F(MsrTest, ReadsAndWritesTheSelectedCpusRegister)
{
    MachineBuilder builder;
    countModprobe(builder);
    auto machine = build(builder);

    MSR_lin msr(2);
    std::uint32_t high = 0, low = 0;
    ASSERT_TRUE(msr.Read(kMsr, &high, &low, 0, 0, 0));
    EXPECT_EQ(high, 0x11223344u);
    EXPECT_EQ(low, 0x55667788u);
    ASSERT_TRUE(msr.Write(kMsr, 0xAABBCCDD, 0x01020304, 0, 0, 0));
    EXPECT_EQ(machine->msrs(2).peek(kMsr), 0xAABBCCDD01020304ull);
    EXPECT_EQ(machine->msrs(0).peek(kMsr), 0x1122334455667788ull);

    // An unimplemented register: the kernel's error on standard error, the values untouched.
    testing::internal::CaptureStderr();
    high = low = 0x5A5A5A5A;
    EXPECT_FALSE(msr.Read(0x1234, &high, &low, 0, 0, 0));
    EXPECT_EQ(high, 0x5A5A5A5Au);
    EXPECT_EQ(low, 0x5A5A5A5Au);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MSR_lin: Could not read msr device file: Input/output error\n");

    std::unique_ptr<MSR> clone(msr.Clone());
    ASSERT_TRUE(clone->Read(kMsr, &high, &low, 0, 0, 0));
    EXPECT_EQ(high, 0xAABBCCDDu);
    const std::int32_t cpu0 = 0;
    msr.SetCPU(&cpu0);
    ASSERT_TRUE(msr.Read(kMsr, &high, &low, 0, 0, 0));
    EXPECT_EQ(high, 0x11223344u);
    EXPECT_EQ(m_modprobeRuns, 0); // the device files were there
}

TEST_F(MsrTest, MissingNodeIsCreatedAfterOneModuleLoad)
{
    MachineBuilder builder;
    countModprobe(builder);
    auto machine = build(builder);
    ASSERT_EQ(machine->fileSystem().unlink("/dev/cpu/2/msr"), 0);
    ASSERT_FALSE(machine->msrNodePresent(2));

    MSR_lin msr(2);
    EXPECT_EQ(m_modprobeRuns, 1);
    EXPECT_EQ(m_modprobeArgs, (std::vector<std::string>{"/sbin/modprobe", "msr"}));
    EXPECT_TRUE(machine->msrNodePresent(2));
    hvx::platform::FileStatus status;
    ASSERT_EQ(machine->fileSystem().stat("/dev/cpu/2/msr", status), 0);
    EXPECT_TRUE(status.isCharDevice);
    EXPECT_EQ(status.deviceMajor, 202u);
    EXPECT_EQ(status.deviceMinor, 2u);
    std::uint32_t high = 0, low = 0;
    EXPECT_TRUE(msr.Read(kMsr, &high, &low, 0, 0, 0));

    MSR_lin again(2);
    EXPECT_EQ(m_modprobeRuns, 1);
}

TEST_F(MsrTest, FailuresThrowTheirTexts)
{
    {
        MachineBuilder builder;
        auto machine = build(builder, /*nodesPresent=*/false, /*modprobeSucceeds=*/false);
        try {
            MSR_lin msr(1);
            FAIL() << "no exception";
        } catch (const MSRException& e) {
            EXPECT_STREQ(e.what(), "Could not modprobe msr.\nPlease recompile your kernel with msr support");
        }
    }
    {
        MachineBuilder builder;
        countModprobe(builder);
        builder.file("/dev/cpu/0/msr", "not a device");
        auto machine = build(builder, /*nodesPresent=*/false);
        machine->faults().failOpen("/dev/cpu/0/msr", ENXIO);
        try {
            MSR_lin msr(0);
            FAIL() << "no exception";
        } catch (const MSRException& e) {
            EXPECT_STREQ(e.what(), "MSR_lin: /dev/cpu/0/msr is not a character device");
        }
        EXPECT_EQ(m_modprobeRuns, 1);
    }
    {
        MachineBuilder builder;
        m_modprobeRuns = 0;
        countModprobe(builder);
        auto machine = build(builder);
        machine->faults().failOpen("/dev/cpu/1/msr", EACCES);
        try {
            MSR_lin msr(1);
            FAIL() << "no exception";
        } catch (const MSRException& e) {
            EXPECT_STREQ(e.what(), "MSR_lin: Could not open MSR device file (/dev/cpu/1/msr): \n\tPermission denied\n");
        }
        EXPECT_EQ(m_modprobeRuns, 0); // only a missing file loads the module
    }
}

// The machine's files, except that a CPU's MSR device file answers short reads.
class ShortMsrReads : public hvx::platform::FileSystem {
public:
    explicit ShortMsrReads(hvx::platform::FileSystem& inner) : m_inner(inner) {}
    class ShortFile : public hvx::platform::File {
    public:
        ssize_t pread(void* buffer, std::size_t length, std::uint64_t) override
        {
            std::memset(buffer, 0xEE, length < 4 ? length : 4);
            return length < 4 ? static_cast<ssize_t>(length) : 4;
        }
        ssize_t pwrite(const void*, std::size_t length, std::uint64_t) override
        {
            return length < 4 ? static_cast<ssize_t>(length) : 4;
        }
        int flock(int) override { return 0; }
        std::int64_t size() override { return 0; }
    };
    int open(const std::string& path, int flags, std::unique_ptr<hvx::platform::File>& file, mode_t mode) override
    {
        if (path == "/dev/cpu/0/msr") {
            file = std::make_unique<ShortFile>();
            return 0;
        }
        return m_inner.open(path, flags, file, mode);
    }
    int listDirectory(const std::string& p, std::vector<std::string>& n) override
    {
        return m_inner.listDirectory(p, n);
    }
    int readText(const std::string& p, std::string& t) override { return m_inner.readText(p, t); }
    int writeText(const std::string& p, const std::string& t) override { return m_inner.writeText(p, t); }
    int stat(const std::string& p, hvx::platform::FileStatus& s) override { return m_inner.stat(p, s); }
    int lstat(const std::string& p, hvx::platform::FileStatus& s) override { return m_inner.lstat(p, s); }
    int mkdir(const std::string& p, mode_t m) override { return m_inner.mkdir(p, m); }
    int mknod(const std::string& p, mode_t m, unsigned a, unsigned b) override { return m_inner.mknod(p, m, a, b); }
    int unlink(const std::string& p) override { return m_inner.unlink(p); }
    int rename(const std::string& a, const std::string& b) override { return m_inner.rename(a, b); }

private:
    hvx::platform::FileSystem& m_inner;
};

class PlatformWithFiles : public Platform {
public:
    PlatformWithFiles(std::shared_ptr<Platform> inner) : m_inner(std::move(inner)), m_files(m_inner->fileSystem()) {}
    hvx::platform::FileSystem& fileSystem() override { return m_files; }
    int openPhysical(const std::string& p, int f, std::unique_ptr<hvx::platform::PhysicalDevice>& d) override
    {
        return m_inner->openPhysical(p, f, d);
    }
    hvx::platform::Ports& ports() override { return m_inner->ports(); }
    hvx::platform::Processor& processor() override { return m_inner->processor(); }
    hvx::platform::Programs& programs() override { return m_inner->programs(); }
    hvx::platform::Clock& clock() override { return m_inner->clock(); }
    bool simulated() const override { return true; }
    std::string description() const override { return "short MSR reads"; }

private:
    std::shared_ptr<Platform> m_inner;
    ShortMsrReads m_files;
};

TEST_F(MsrTest, ShortTransfersAreFailures)
{
    MachineBuilder builder;
    auto machine = build(builder);
    Platform::install(std::make_shared<PlatformWithFiles>(machine));
    MSR_lin msr(0);
    std::uint32_t high = 7, low = 7;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(msr.Read(kMsr, &high, &low, 0, 0, 0));
    EXPECT_FALSE(msr.Write(kMsr, 1, 2, 0, 0, 0));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(high, 7u);
    EXPECT_EQ(low, 7u);
    EXPECT_NE(errors.find("MSR_lin: Could not read msr device file: "), std::string::npos);
    EXPECT_NE(errors.find("MSR_lin: Could not write msr device file: "), std::string::npos);
}

using CpuidTest = SimulatedMachineTest;

TEST_F(CpuidTest, QueriesRunOnTheSelectedCpuAndRestoreAffinity)
{
    MachineBuilder builder;
    auto machine = build(builder);
    auto& processor = Platform::current().processor();
    CpuSet before;
    before.set(0);
    before.set(1);
    ASSERT_EQ(processor.setThreadAffinity(before), 0);

    CPUID_lin cpuid;
    for (std::int32_t cpu : {0, 1, 2}) {
        cpuid.SetCPU(&cpu);
        CPUIDRegs regs;
        EXPECT_TRUE(cpuid.Query(1, &regs, false));
        EXPECT_EQ(regs.EBX >> 24, machine->cpus().cpu(static_cast<unsigned>(cpu))->apicId) << cpu;
        CpuSet now;
        processor.getThreadAffinity(now);
        EXPECT_EQ(now, before);
    }
    // No pinning asked for: the thread's own CPU answers.
    std::int32_t cpu = 2;
    cpuid.SetCPU(&cpu);
    CPUIDRegs regs;
    EXPECT_TRUE(cpuid.Query(1, &regs, true));
    EXPECT_EQ(regs.EBX >> 24, machine->cpus().cpu(0)->apicId);

    // Offline CPU: false, nothing written; outside 0 to 1023: the range error, affinity untouched.
    cpu = 3;
    regs = CPUIDRegs();
    EXPECT_FALSE(cpuid.Query(1, &regs, false));
    EXPECT_EQ(regs.EBX, 0xFFFFFFFFu);
    cpu = 1024;
    EXPECT_THROW(cpuid.Query(1, &regs, false), std::out_of_range);
    cpu = -1;
    EXPECT_THROW(cpuid.Query(1, &regs, false), std::out_of_range);
    CpuSet now;
    processor.getThreadAffinity(now);
    EXPECT_EQ(now, before);
}

TEST_F(CpuidTest, LeafAboveTheRangeLeavesAllOnes)
{
    MachineBuilder builder;
    hvx::platform::CpuidRegisters top;
    top.eax = 0x80000004;
    builder.cpuidOverride(0x80000000, -1, top);
    build(builder);
    CPUID_lin cpuid;
    CPUIDRegs regs;
    EXPECT_TRUE(cpuid.Query(0x80000008, &regs, false));
    EXPECT_EQ(regs.EAX, 0xFFFFFFFFu);
    EXPECT_EQ(regs.ECX, 0xFFFFFFFFu);
    EXPECT_TRUE(cpuid.Query(0x80000004, &regs, false));
    EXPECT_NE(regs.EAX, 0xFFFFFFFFu);
}

using PortTest = SimulatedMachineTest;

TEST_F(PortTest, AccessesOfEveryWidthWithTheDelayWrite)
{
    MachineBuilder builder;
    builder.ioPorts().reg(0xCF8).value(0x80001234);
    auto machine = build(builder);
    machine->trace().enable();
    std::int32_t cpu = 1;
    IO_lin io(&cpu);

    std::uint8_t b = 0;
    std::uint16_t w = 0;
    std::uint32_t d = 0;
    EXPECT_TRUE(io.Read8(0xCF8, &b, false));
    EXPECT_TRUE(io.Read16(0xCF8, &w, true));
    EXPECT_TRUE(io.Read32(0xCF8, &d));
    EXPECT_EQ(b, 0x34);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0x80001234u);
    EXPECT_TRUE(io.Write32(0xCF8, 0x800000A5));
    EXPECT_EQ(machine->ioPorts().read32(0xCF8), 0x800000A5u);
    // Each access is followed by a one-byte write of its low byte to port 0x80.
    EXPECT_EQ(machine->trace().count(TraceFilter().kind(AccessKind::Io).at(0x80).writes()), 4u);
    EXPECT_TRUE(machine->trace().last(TraceFilter().kind(AccessKind::Io).at(0x80))->value == 0xA5);

    std::unique_ptr<IO> clone(io.Clone());
    EXPECT_TRUE(clone->Write8(0xCF8, 0x11, false));

    // Without I/O privilege nothing is read or written.
    machine->faults().failPrivilege(EPERM);
    b = 0x77;
    EXPECT_FALSE(io.Read8(0xCF8, &b, false));
    EXPECT_EQ(b, 0x77);
    EXPECT_FALSE(io.Write16(0xCF8, 0, false));
}

// The real machine, read-only: each CPU's initial APIC id as CPUID gives it pinned to that CPU equals
// the kernel's, and the kernel's thread siblings share everything above the SMT bits.
TEST(PortIORealMachine, ApicIdsMatchTheKernel)
{
    Platform::install(nullptr);
    std::ifstream cpuinfo("/proc/cpuinfo");
    if (!cpuinfo)
        GTEST_SKIP() << "no /proc/cpuinfo";
    std::map<int, std::uint32_t> initialApic;
    std::string line;
    int processor = -1;
    while (std::getline(cpuinfo, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        const std::string value = line.substr(colon + 1);
        if (key == "processor")
            processor = std::stoi(value);
        else if (key == "initial apicid" && processor >= 0)
            initialApic[processor] = static_cast<std::uint32_t>(std::stoul(value));
    }
    if (initialApic.empty())
        GTEST_SKIP() << "no APIC ids in /proc/cpuinfo";

    CPUID_lin cpuid;
    std::map<int, std::uint32_t> fromCpuid;
    for (const auto& [number, apic] : initialApic) {
        std::int32_t cpu = number;
        cpuid.SetCPU(&cpu);
        CPUIDRegs regs;
        if (!cpuid.Query(1, &regs, false))
            continue; // not allowed to run there (a restricted container)
        fromCpuid[number] = regs.EBX >> 24;
        EXPECT_EQ(regs.EBX >> 24, apic & 0xFF) << "CPU " << number;
    }
    ASSERT_FALSE(fromCpuid.empty());

    for (const auto& [number, apic] : fromCpuid) {
        std::ifstream siblings("/sys/devices/system/cpu/cpu" + std::to_string(number) +
                               "/topology/thread_siblings_list");
        std::string list;
        if (!std::getline(siblings, list))
            continue;
        std::vector<int> cpus;
        std::stringstream parts(list);
        std::string part;
        while (std::getline(parts, part, ',')) {
            const auto dash = part.find('-');
            const int first = std::stoi(part.substr(0, dash));
            const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
            for (int c = first; c <= last; ++c)
                cpus.push_back(c);
        }
        unsigned smtBits = 0;
        while ((1u << smtBits) < cpus.size())
            ++smtBits;
        for (int sibling : cpus)
            if (fromCpuid.count(sibling)) {
                EXPECT_EQ(fromCpuid[sibling] >> smtBits, apic >> smtBits) << number << " and " << sibling;
            }
    }
}

} // namespace
