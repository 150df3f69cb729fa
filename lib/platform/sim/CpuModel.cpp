// CPUID answers, /proc/cpuinfo text and sysfs topology of the simulated logical CPUs.
#include "platform/sim/CpuModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hvx::platform::sim {

namespace {

unsigned bitLength(unsigned count) // bits needed to number `count` items
{
    unsigned bits = 0;
    while ((1u << bits) < count)
        ++bits;
    return bits;
}

std::uint32_t pack(const char* text)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(text[i])) << (8 * i);
    return value;
}

} // namespace

std::string formatCpuList(const std::vector<unsigned>& cpus)
{
    std::string text;
    for (std::size_t i = 0; i < cpus.size();) {
        std::size_t j = i;
        while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1)
            ++j;
        if (!text.empty())
            text.push_back(',');
        text.append(std::to_string(cpus[i]));
        if (j > i) {
            text.push_back('-');
            text.append(std::to_string(cpus[j]));
        }
        i = j + 1;
    }
    text.push_back('\n');
    return text;
}

void CpuModel::configure(const CpuSpec& spec)
{
    m_spec = spec;
    const CpuLayout& l = spec.layout;
    auto pick = [](int given, unsigned count) { return given >= 0 ? unsigned(given) : bitLength(count); };
    m_bits[0] = pick(l.smtBits, l.threadsPerCore);
    m_bits[1] = pick(l.coreBits, l.coresPerCcx);
    m_bits[2] = pick(l.ccxBits, l.ccxsPerCcd);
    m_bits[3] = pick(l.ccdBits, l.ccdsPerDie);
    m_bits[4] = pick(l.dieBits, l.diesPerSocket);
    m_socketShift = m_bits[0] + m_bits[1] + m_bits[2] + m_bits[3] + m_bits[4];
    m_cpus.clear();
    unsigned coresPerSocket = l.diesPerSocket * l.ccdsPerDie * l.ccxsPerCcd * l.coresPerCcx;
    // Linux numbers the first thread of every core, then the second threads, and so on.
    unsigned number = 0;
    for (unsigned thread = 0; thread < l.threadsPerCore; ++thread)
        for (unsigned socket = 0; socket < l.sockets; ++socket)
            for (unsigned die = 0; die < l.diesPerSocket; ++die)
                for (unsigned ccd = 0; ccd < l.ccdsPerDie; ++ccd)
                    for (unsigned ccx = 0; ccx < l.ccxsPerCcd; ++ccx)
                        for (unsigned core = 0; core < l.coresPerCcx; ++core) {
                            LogicalCpu cpu;
                            cpu.number = number++;
                            cpu.socket = socket;
                            cpu.die = die;
                            cpu.ccd = ccd;
                            cpu.ccx = ccx;
                            cpu.core = core;
                            cpu.thread = thread;
                            cpu.coreInSocket = ((die * l.ccdsPerDie + ccd) * l.ccxsPerCcd + ccx) * l.coresPerCcx + core;
                            // Fields wider than the id (a layout the builder refuses) shift out, never past
                            // the width of the type.
                            auto field = [](std::uint64_t id, unsigned bits, unsigned value) {
                                return (bits >= 64 ? 0 : id << bits) | value;
                            };
                            std::uint64_t apic = socket;
                            apic = field(apic, m_bits[4], die);
                            apic = field(apic, m_bits[3], ccd);
                            apic = field(apic, m_bits[2], ccx);
                            apic = field(apic, m_bits[1], core);
                            apic = field(apic, m_bits[0], thread);
                            cpu.apicId = static_cast<std::uint32_t>(apic);
                            cpu.online = spec.offline.count(cpu.number) == 0;
                            m_cpus.push_back(cpu);
                        }
    (void)coresPerSocket;
}

void CpuModel::overrideLeaf(std::uint32_t leaf, int subleaf, const CpuidRegisters& registers, int cpu)
{
    m_overrides[{cpu, leaf, subleaf}] = registers;
}

const LogicalCpu* CpuModel::cpu(unsigned number) const
{
    return number < m_cpus.size() ? &m_cpus[number] : nullptr;
}

CpuSet CpuModel::onlineSet() const
{
    CpuSet set;
    for (const LogicalCpu& cpu : m_cpus)
        if (cpu.online && cpu.number < kMaxCpus)
            set.set(cpu.number);
    return set;
}

std::uint32_t CpuModel::signature() const
{
    unsigned family = m_spec.family, model = m_spec.model;
    std::uint32_t baseFamily = family >= 0xF ? 0xF : family;
    std::uint32_t extFamily = family >= 0xF ? family - 0xF : 0;
    std::uint32_t extModel = (family >= 0xF || family == 6) ? (model >> 4) & 0xF : 0;
    return (m_spec.stepping & 0xF) | (model & 0xF) << 4 | baseFamily << 8 | extModel << 16 | (extFamily & 0xFF) << 20;
}

CpuidRegisters CpuModel::cpuid(unsigned number, std::uint32_t leaf, std::uint32_t subleaf) const
{
    for (int cpuKey : {int(number), -1})
        for (int subKey : {int(subleaf), -1}) {
            auto it = m_overrides.find({cpuKey, leaf, subKey});
            if (it != m_overrides.end())
                return it->second;
        }
    CpuidRegisters r;
    const LogicalCpu* cpu = this->cpu(number);
    if (cpu == nullptr)
        return r;
    const CpuLayout& l = m_spec.layout;
    unsigned threadsPerSocket = l.diesPerSocket * l.ccdsPerDie * l.ccxsPerCcd * l.coresPerCcx * l.threadsPerCore;
    char vendor[13] = {};
    std::strncpy(vendor, m_spec.vendor.c_str(), 12);
    const std::uint32_t maxBasic = 0x10, maxExtended = 0x80000021;
    if (leaf < 0x80000000 && leaf > maxBasic)
        return r;
    if (leaf >= 0x80000000 && leaf > maxExtended)
        return r;
    switch (leaf) {
    case 0:
    case 0x80000000:
        r.eax = leaf == 0 ? maxBasic : maxExtended;
        r.ebx = pack(vendor);
        r.edx = pack(vendor + 4);
        r.ecx = pack(vendor + 8);
        break;
    case 1:
        r.eax = signature();
        r.ebx = (cpu->apicId & 0xFF) << 24 | std::min(threadsPerSocket, 255u) << 16 | 8 << 8;
        r.ecx = 1u << 0 | 1u << 9 | 1u << 13 | 1u << 19 | 1u << 20 | 1u << 21 | 1u << 23;
        r.edx = 1u << 0 | 1u << 4 | 1u << 5 | 1u << 9 | 1u << 15 | 1u << 19 | 1u << 23 | 1u << 24 | 1u << 25 |
                1u << 26 | (threadsPerSocket > 1 ? 1u << 28 : 0);
        break;
    case 0xB:
        r.edx = cpu->apicId;
        r.ecx = subleaf & 0xFF;
        if (subleaf == 0) {
            r.eax = m_bits[0];
            r.ebx = l.threadsPerCore;
            r.ecx |= 1 << 8;
        } else if (subleaf == 1) {
            r.eax = m_socketShift;
            r.ebx = threadsPerSocket;
            r.ecx |= 2 << 8;
        }
        break;
    case 0x80000001:
        r.eax = signature();
        r.ebx = (m_spec.packageType & 0xF) << 28;
        r.ecx = (threadsPerSocket > 1 ? 1u << 1 : 0) | 1u << 22;
        r.edx = 1u << 11 | 1u << 20 | 1u << 29;
        break;
    case 0x80000002:
    case 0x80000003:
    case 0x80000004: {
        char brand[48] = {};
        std::strncpy(brand, m_spec.brand.c_str(), 47);
        const char* part = brand + (leaf - 0x80000002) * 16;
        r.eax = pack(part);
        r.ebx = pack(part + 4);
        r.ecx = pack(part + 8);
        r.edx = pack(part + 12);
        break;
    }
    case 0x80000008:
        r.eax = 0x3030;
        r.ecx = (threadsPerSocket - 1) & 0xFF;
        r.ecx |= (m_socketShift & 0xF) << 12;
        break;
    case 0x8000001E:
        r.eax = cpu->apicId;
        r.ebx = ((cpu->apicId >> m_bits[0]) & 0xFF) | ((l.threadsPerCore - 1) & 0xFF) << 8;
        r.ecx = ((cpu->socket * l.diesPerSocket + cpu->die) & 0xFF) | ((l.diesPerSocket - 1) & 7) << 8;
        break;
    default:
        break;
    }
    return r;
}

std::string CpuModel::procCpuinfo() const
{
    const CpuLayout& l = m_spec.layout;
    unsigned threadsPerSocket = l.diesPerSocket * l.ccdsPerDie * l.ccxsPerCcd * l.coresPerCcx * l.threadsPerCore;
    unsigned coresPerSocket = threadsPerSocket / l.threadsPerCore;
    std::string text;
    char block[2048];
    for (const LogicalCpu& cpu : m_cpus) {
        if (!cpu.online)
            continue;
        std::snprintf(
            block, sizeof block,
            "processor\t: %u\n"
            "vendor_id\t: %s\n"
            "cpu family\t: %u\n"
            "model\t\t: %u\n"
            "model name\t: %s\n"
            "stepping\t: %u\n"
            "microcode\t: 0x1000000\n"
            "cpu MHz\t\t: %u.000\n"
            "cache size\t: 512 KB\n"
            "physical id\t: %u\n"
            "siblings\t: %u\n"
            "core id\t\t: %u\n"
            "cpu cores\t: %u\n"
            "apicid\t\t: %u\n"
            "initial apicid\t: %u\n"
            "fpu\t\t: yes\n"
            "fpu_exception\t: yes\n"
            "cpuid level\t: 16\n"
            "wp\t\t: yes\n"
            "flags\t\t: fpu tsc msr apic cmov clflush mmx fxsr sse sse2 ht syscall nx lm sse3 ssse3 cx16 sse4_1 "
            "sse4_2 x2apic popcnt topoext\n"
            "bogomips\t: %u.00\n"
            "clflush size\t: 64\n"
            "cache_alignment\t: 64\n"
            "address sizes\t: 48 bits physical, 48 bits virtual\n"
            "power management:\n\n",
            cpu.number, m_spec.vendor.c_str(), m_spec.family, m_spec.model, m_spec.brand.c_str(), m_spec.stepping,
            m_spec.frequencyMHz, cpu.socket, threadsPerSocket, cpu.coreInSocket, coresPerSocket, cpu.apicId, cpu.apicId,
            m_spec.frequencyMHz * 2);
        text += block;
    }
    return text;
}

std::map<std::string, std::string> CpuModel::topologyFiles(unsigned number) const
{
    std::map<std::string, std::string> files;
    const LogicalCpu* cpu = this->cpu(number);
    if (cpu == nullptr)
        return files;
    std::vector<unsigned> threads, package, die;
    for (const LogicalCpu& other : m_cpus) {
        if (!other.online)
            continue;
        if (other.socket == cpu->socket) {
            package.push_back(other.number);
            if (other.die == cpu->die) {
                die.push_back(other.number);
                if (other.ccd == cpu->ccd && other.ccx == cpu->ccx && other.core == cpu->core)
                    threads.push_back(other.number);
            }
        }
    }
    std::sort(threads.begin(), threads.end());
    std::sort(package.begin(), package.end());
    std::sort(die.begin(), die.end());
    auto mask = [this](const std::vector<unsigned>& cpus) {
        unsigned words = static_cast<unsigned>((m_cpus.size() + 31) / 32);
        std::vector<std::uint32_t> bits(words ? words : 1, 0);
        for (unsigned n : cpus)
            bits[n / 32] |= 1u << (n % 32);
        std::string text;
        char word[16];
        for (std::size_t i = bits.size(); i-- > 0;) {
            std::snprintf(word, sizeof word, "%08x", bits[i]);
            text += word;
            if (i != 0)
                text += ",";
        }
        return text + "\n";
    };
    files["physical_package_id"] = std::to_string(cpu->socket) + "\n";
    files["die_id"] = std::to_string(cpu->die) + "\n";
    files["core_id"] = std::to_string(cpu->coreInSocket) + "\n";
    files["thread_siblings_list"] = formatCpuList(threads);
    files["core_cpus_list"] = formatCpuList(threads);
    files["core_siblings_list"] = formatCpuList(package);
    files["package_cpus_list"] = formatCpuList(package);
    files["die_cpus_list"] = formatCpuList(die);
    files["thread_siblings"] = mask(threads);
    files["core_cpus"] = mask(threads);
    files["core_siblings"] = mask(package);
    files["package_cpus"] = mask(package);
    return files;
}

std::string CpuModel::cpuListText(bool onlineOnly) const
{
    std::vector<unsigned> list;
    for (const LogicalCpu& cpu : m_cpus)
        if (!onlineOnly || cpu.online)
            list.push_back(cpu.number);
    return formatCpuList(list);
}

} // namespace hvx::platform::sim
