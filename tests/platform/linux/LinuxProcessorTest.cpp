// The Linux backend's processor and ports on this machine: CPUID against /proc/cpuinfo, affinity.
#include "platform/Platform.h"

#include <cerrno>
#include <map>
#include <sstream>

namespace hvx::platform {
namespace {

// One "processor" block of /proc/cpuinfo: field name -> value, both trimmed.
using CpuInfo = std::map<std::string, std::string>;

std::map<int, CpuInfo> readCpuInfo()
{
    std::map<int, CpuInfo> cpus;
    std::string text;
    if (linuxPlatform()->fileSystem().readText("/proc/cpuinfo", text) != 0)
        return cpus;
    std::istringstream in(text);
    std::string line;
    CpuInfo* current = nullptr;
    auto trim = [](std::string s) {
        const auto first = s.find_first_not_of(" \t");
        const auto last = s.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    };
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (key == "processor")
            current = &cpus[std::stoi(value)];
        else if (current != nullptr)
            (*current)[key] = value;
    }
    return cpus;
}

// Restores the calling thread's affinity when a test ends, however it ends.
class AffinityGuard {
public:
    explicit AffinityGuard(Processor& processor) : m_processor(processor)
    {
        m_saved = m_processor.getThreadAffinity(m_cpus) == 0;
    }
    ~AffinityGuard()
    {
        if (m_saved)
            m_processor.setThreadAffinity(m_cpus);
    }
    const CpuSet& cpus() const { return m_cpus; }

private:
    Processor& m_processor;
    CpuSet m_cpus;
    bool m_saved;
};

CpuSet only(std::size_t cpu)
{
    CpuSet set;
    set.set(cpu);
    return set;
}

TEST(LinuxProcessorTest, CpuidIdentityAndApicIdMatchCpuinfoOnEveryAllowedCpu)
{
    Processor& processor = linuxPlatform()->processor();
    const auto cpuInfo = readCpuInfo();
    const char* apicField = "initial apicid";
    if (!cpuInfo.empty() && !cpuInfo.begin()->second.count(apicField))
        apicField = "apicid";
    if (cpuInfo.empty() || !cpuInfo.begin()->second.count("cpu family") || !cpuInfo.begin()->second.count(apicField))
        GTEST_SKIP() << "/proc/cpuinfo has no family or APIC id fields";
    CpuidRegisters probe;
    if (!processor.cpuid(0, 0, probe))
        GTEST_SKIP() << "no CPUID instruction";

    AffinityGuard guard(processor);
    int compared = 0;
    for (const auto& [cpu, fields] : cpuInfo) {
        if (cpu < 0 || static_cast<std::size_t>(cpu) >= kMaxCpus || !guard.cpus().test(static_cast<std::size_t>(cpu)))
            continue;
        SCOPED_TRACE("cpu " + std::to_string(cpu));
        ASSERT_EQ(processor.setThreadAffinity(only(static_cast<std::size_t>(cpu))), 0);
        ASSERT_EQ(processor.currentCpu(), cpu);

        CpuidRegisters leaf1;
        ASSERT_TRUE(processor.cpuid(1, 0, leaf1));
        // The kernel's rules: the extended family adds to family 15; the extended model counts from family 6.
        unsigned family = (leaf1.eax >> 8) & 0xF;
        if (family == 0xF)
            family += (leaf1.eax >> 20) & 0xFF;
        unsigned model = (leaf1.eax >> 4) & 0xF;
        if (family >= 6)
            model |= ((leaf1.eax >> 16) & 0xF) << 4;
        EXPECT_EQ(std::to_string(family), fields.at("cpu family"));
        EXPECT_EQ(std::to_string(model), fields.at("model"));
        if (fields.count("stepping") && fields.at("stepping") != "unknown") {
            EXPECT_EQ(std::to_string(leaf1.eax & 0xF), fields.at("stepping"));
        }

        // The initial APIC id: 8 bits in leaf 1, the full x2APIC id in leaf 0Bh where it exists.
        const unsigned apicId = std::stoul(fields.at(apicField));
        CpuidRegisters leaf0, leafB;
        processor.cpuid(0, 0, leaf0);
        unsigned expected = leaf1.ebx >> 24;
        if (leaf0.eax >= 0xB && processor.cpuid(0xB, 0, leafB) && leafB.ebx != 0)
            expected = leafB.edx;
        EXPECT_EQ(apicId, expected);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(LinuxProcessorTest, SubleafReachesTheInstruction)
{
    Processor& processor = linuxPlatform()->processor();
    CpuidRegisters leaf0;
    if (!processor.cpuid(0, 0, leaf0) || leaf0.eax < 0xB)
        GTEST_SKIP() << "no topology leaf";
    // Sub-leaves of leaf 0Bh name their own level in ECX bits 7-0.
    for (std::uint32_t subleaf : {0u, 1u}) {
        CpuidRegisters regs;
        ASSERT_TRUE(processor.cpuid(0xB, subleaf, regs));
        if (regs.ebx != 0) {
            EXPECT_EQ(regs.ecx & 0xFF, subleaf);
        }
    }
}

TEST(LinuxProcessorTest, ThreadAffinityRoundTrip)
{
    Processor& processor = linuxPlatform()->processor();
    AffinityGuard guard(processor);
    const CpuSet original = guard.cpus();
    ASSERT_TRUE(original.any());

    std::size_t last = 0;
    for (std::size_t cpu = 0; cpu < kMaxCpus; ++cpu)
        if (original.test(cpu))
            last = cpu;
    ASSERT_EQ(processor.setThreadAffinity(only(last)), 0);
    EXPECT_EQ(processor.currentCpu(), static_cast<int>(last));
    CpuSet now;
    ASSERT_EQ(processor.getThreadAffinity(now), 0);
    EXPECT_EQ(now, only(last));

    // The thread keeps its set when a change is refused.
    EXPECT_EQ(processor.setThreadAffinity(CpuSet{}), EINVAL);
    ASSERT_EQ(processor.getThreadAffinity(now), 0);
    EXPECT_EQ(now, only(last));

    ASSERT_EQ(processor.setThreadAffinity(original), 0);
    ASSERT_EQ(processor.getThreadAffinity(now), 0);
    EXPECT_EQ(now, original);
}

TEST(LinuxProcessorTest, ProcessAffinityOfThisAndOfAMissingProcess)
{
    Processor& processor = linuxPlatform()->processor();
    AffinityGuard guard(processor);
    CpuSet cpus;
    ASSERT_EQ(processor.getProcessAffinity(::getpid(), cpus), 0);
    EXPECT_TRUE(cpus.any());
    EXPECT_EQ(processor.setProcessAffinity(0, guard.cpus()), 0);
    EXPECT_EQ(processor.getProcessAffinity(0, cpus), 0);
    EXPECT_EQ(cpus, guard.cpus());
    // Process ids above the kernel's limit never exist.
    EXPECT_EQ(processor.getProcessAffinity(0x7FFFFFFF, cpus), ESRCH);
    EXPECT_EQ(processor.setProcessAffinity(0x7FFFFFFF, guard.cpus()), ESRCH);
}

TEST(LinuxProcessorTest, PageSizeIsAPowerOfTwo)
{
    const long size = linuxPlatform()->processor().pageSize();
    ASSERT_GE(size, 4096);
    EXPECT_EQ(size & (size - 1), 0);
}

TEST(LinuxPortsTest, PrivilegeLevelAboveThreeIsRefused)
{
    Ports& ports = linuxPlatform()->ports();
#if defined(__x86_64__) || defined(__i386__)
    // Dropping to level 0 is always allowed where the kernel offers the call at all.
    const int error = ports.setPrivilegeLevel(0);
    if (error == ENOSYS)
        GTEST_SKIP() << "this kernel has no I/O privilege call";
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ports.setPrivilegeLevel(4), EINVAL);
#else
    EXPECT_EQ(ports.setPrivilegeLevel(3), ENOSYS);
    EXPECT_EQ(ports.in32(0xCF8), 0xFFFFFFFFu);
#endif
}

} // namespace
} // namespace hvx::platform
