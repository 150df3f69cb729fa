// Logical CPUs of the simulated machine: layout, APIC ids, CPUID answers, /proc/cpuinfo and sysfs topology.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace hvx::platform::sim {

// Counts per level. APIC-id field widths default to the bits the counts need; a real part may reserve
// more (set them explicitly, -1 = derive).
struct CpuLayout {
    unsigned sockets = 1;
    unsigned diesPerSocket = 1;
    unsigned ccdsPerDie = 1;
    unsigned ccxsPerCcd = 1;
    unsigned coresPerCcx = 2;
    unsigned threadsPerCore = 1;
    int smtBits = -1, coreBits = -1, ccxBits = -1, ccdBits = -1, dieBits = -1;
};

struct CpuSpec {
    std::string vendor = "AuthenticKYV"; // 12 characters
    unsigned family = 0x19;
    unsigned model = 0x21;
    unsigned stepping = 0;
    unsigned packageType = 0; // leaf 0x80000001 EBX bits 31-28
    std::string brand = "Simulated Processor";
    CpuLayout layout;
    std::set<unsigned> offline; // logical CPU numbers that are offline
    unsigned frequencyMHz = 3400;
};

struct LogicalCpu {
    unsigned number = 0; // the operating system's CPU number
    bool online = true;
    std::uint32_t apicId = 0;
    unsigned socket = 0, die = 0, ccd = 0, ccx = 0, core = 0, thread = 0;
    unsigned coreInSocket = 0; // core index within the socket (sysfs core_id)
};

class CpuModel {
public:
    CpuModel() { configure(CpuSpec()); }
    void configure(const CpuSpec& spec);
    // A fixed answer for a leaf (all CPUs when cpu < 0; subleaf < 0 matches every subleaf).
    void overrideLeaf(std::uint32_t leaf, int subleaf, const CpuidRegisters& registers, int cpu = -1);

    const CpuSpec& spec() const { return m_spec; }
    const std::vector<LogicalCpu>& cpus() const { return m_cpus; }
    const LogicalCpu* cpu(unsigned number) const;
    CpuSet onlineSet() const;

    CpuidRegisters cpuid(unsigned cpu, std::uint32_t leaf, std::uint32_t subleaf) const;
    std::uint32_t signature() const; // leaf 1 EAX

    std::string procCpuinfo() const;
    // Files under /sys/devices/system/cpu/cpuN/topology, by name.
    std::map<std::string, std::string> topologyFiles(unsigned cpu) const;
    std::string cpuListText(bool onlineOnly) const; // "0-3\n"

    unsigned smtBits() const { return m_bits[0]; }

private:
    CpuSpec m_spec;
    std::vector<LogicalCpu> m_cpus;
    unsigned m_bits[5] = {}; // smt, core, ccx, ccd, die
    unsigned m_socketShift = 0;
    std::map<std::tuple<int, std::uint32_t, int>, CpuidRegisters> m_overrides; // (cpu, leaf, subleaf)
};

std::string formatCpuList(const std::vector<unsigned>& cpus); // "0-1,4\n"

} // namespace hvx::platform::sim
