// The core-table TXCLK members.
#include "perfcounters/TxclkSoc.h"

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"

#include <cstdio>

namespace {

constexpr TxclkCoreDescriptor kGrelmont[] = {
    {0x1400000, 0x1300080, "PGD"}, {0x1410000, 0x1310080, "PPD"}, {0x1420000, 0x1320080, "PSD"}};
constexpr TxclkCoreDescriptor kGppSb[] = {{0x1400000, 0x1300080, "GPPSB"}};
constexpr TxclkCoreDescriptor kGorrin[] = {{0x1400000, 0x1500080, "GPPSB"}};
constexpr TxclkCoreDescriptor kLurvane[] = {{0x1400000, 0x1500080, "PSX80"}, {0x1410000, 0x1510080, "PSX81"}};
constexpr TxclkCoreDescriptor kMorvane[] = {{0, 0x4A348, "Core0"}, {0, 0x4A3C8, "Core1"}};
constexpr TxclkCoreDescriptor kNestrial[] = {{0, 0x4A34C, "Core0"}};

std::vector<std::string> miscRange(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::string> r;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t v = NB_ReadMiscReg(0, 0, 0, first + k);
        char name[32];
        std::snprintf(name, sizeof name, "DN%dFN%d", static_cast<int>(v >> 3), static_cast<int>(v & 7));
        r.push_back(name);
    }
    return r;
}

// The strap of a core, read through the host bridge's pair (old index put back).
std::uint32_t strap(std::uint32_t index)
{
    CTxclkPairSession pair(0, 0, 0);
    return pair.Read(index);
}

} // namespace

// ---- Grelmont and its kin.

CPC_PCIE_TXCLK_GRELMONT::CPC_PCIE_TXCLK_GRELMONT()
    : CPC_PCIE_TXCLK_GRELMONT(kGrelmont, 3, "TXCLK_EVENTS_GRELMONT", "PCIE_TXCLK_GRELMONT_PERF_COUNTERS")
{
}

CPC_PCIE_TXCLK_GRELMONT::CPC_PCIE_TXCLK_GRELMONT(const TxclkCoreDescriptor* cores, int count, const char* fullTable,
                                                 const char* name)
    : CTxclkSixCounterGroup(fullTable, "TXCLK_EVENTS_SOC_SHORT", true), CoreTable(cores), CoreCount(count)
{
    NoOfCounters = CountersPerCore * count;
    CreateStatisticsStructure();
    GroupName = name;
}

std::string CPC_PCIE_TXCLK_GRELMONT::MiscPortName(std::uint32_t reg)
{
    return miscRange(reg, 1).front();
}

std::string CPC_PCIE_TXCLK_GRELMONT::BlockName(int block) const
{
    std::string s = "NB-";
    s += CoreTable[block % CoreCount].Name;
    s += " TXCLK";
    return s;
}

std::vector<std::string> CPC_PCIE_TXCLK_GRELMONT::PortList(int block) const
{
    if (block == 0) {
        const std::uint32_t s = strap(CoreTable[0].StrapIndex);
        return s == 0 ? miscRange(0x30, 1) : s == 5 ? miscRange(0x30, 2) : std::vector<std::string>{};
    }
    if (block == 1) {
        const std::uint32_t s = strap(CoreTable[1].StrapIndex);
        return s >= 1 && s <= 4 ? miscRange(0x32, s + 1) : std::vector<std::string>{};
    }
    return miscRange(0x37, 1);
}

CPC_PCIE_TXCLK_HASKOR::CPC_PCIE_TXCLK_HASKOR()
    : CPC_PCIE_TXCLK_GRELMONT(kGppSb, 1, "TXCLK_EVENTS_GRELMONT", "PCIE_TXCLK_HASKOR_PERF_COUNTERS")
{
}
std::vector<std::string> CPC_PCIE_TXCLK_HASKOR::PortList(int) const
{
    return miscRange(0x30, 5);
}

CPC_PCIE_TXCLK_WISTMAR::CPC_PCIE_TXCLK_WISTMAR()
    : CPC_PCIE_TXCLK_GRELMONT(kGppSb, 1, "TXCLK_EVENTS_GRELMONT", "PCIE_TXCLK_WISTMAR_PERF_COUNTERS")
{
}
std::vector<std::string> CPC_PCIE_TXCLK_WISTMAR::PortList(int) const
{
    char name[32];
    std::snprintf(name, sizeof name, "DN2FN%d", static_cast<int>(NB_ReadMiscReg(0, 0, 0, 0x30) & 7));
    return {name};
}

CPC_PCIE_TXCLK_GORRIN::CPC_PCIE_TXCLK_GORRIN()
    : CPC_PCIE_TXCLK_GRELMONT(kGorrin, 1, "TXCLK_EVENTS_GRELMONT", "PCIE_TXCLK_GORRIN_PERF_COUNTERS")
{
}
std::vector<std::string> CPC_PCIE_TXCLK_GORRIN::PortList(int) const
{
    return miscRange(0x30, 5);
}

CPC_PCIE_TXCLK_LURVANE::CPC_PCIE_TXCLK_LURVANE()
    : CPC_PCIE_TXCLK_LURVANE(kLurvane, 2, "PCIE_TXCLK_LURVANE_PERF_COUNTERS")
{
}
CPC_PCIE_TXCLK_LURVANE::CPC_PCIE_TXCLK_LURVANE(const TxclkCoreDescriptor* cores, int count, const char* name)
    : CPC_PCIE_TXCLK_GRELMONT(cores, count, "TXCLK_EVENTS_LURVANE", name)
{
}
std::vector<std::string> CPC_PCIE_TXCLK_LURVANE::PortList(int block) const
{
    const std::uint32_t s = strap(CoreTable[block % CoreCount].StrapIndex);
    if (s > 4)
        return {};
    return miscRange(block == 0 ? 0x30 : 0x35, s + 1);
}

CPC_PCIE_TXCLK_MORREK::CPC_PCIE_TXCLK_MORREK() : CPC_PCIE_TXCLK_LURVANE(kLurvane, 1, "PCIE_TXCLK_MORREK_PERF_COUNTERS")
{
}

// ---- Morvane and Nestrial: no index, so nothing to put back; SMN_read takes its own lock.

namespace {

class CoreRegisterSequence : public CTxclkSixCounterGroup::Sequence {
public:
    CoreRegisterSequence(std::uint8_t bus, int cores) : m_bus(bus), m_cores(cores) {}
    std::uint32_t Read(int block, std::uint32_t reg) override
    {
        return PCIE_ReadCoreRegDual(m_bus, 0, 4 * reg, static_cast<std::uint8_t>(block % m_cores));
    }
    void Write(int block, std::uint32_t reg, std::uint32_t value) override
    {
        PCIE_WriteCoreRegDual(m_bus, 0, 4 * reg, value, static_cast<std::uint8_t>(block % m_cores));
    }

private:
    std::uint8_t m_bus;
    int m_cores;
};

} // namespace

CPC_PCIE_TXCLK_MORVANE::CPC_PCIE_TXCLK_MORVANE(std::uint8_t bus, std::uint8_t device)
    : CPC_PCIE_TXCLK_MORVANE(bus, kMorvane, 2)
{
    Device = device;
    char name[64];
    std::snprintf(name, sizeof name, "PCIE_TXCLK_MORVANE_PERF_COUNTERS(%x:%x)", Bus, Device);
    GroupName = name;
}

CPC_PCIE_TXCLK_MORVANE::CPC_PCIE_TXCLK_MORVANE(std::uint8_t bus, const TxclkCoreDescriptor* cores, int count)
    : CTxclkSixCounterGroup("TXCLK_EVENTS_MORVANE", "TXCLK_EVENTS_SOC_SHORT", true), Bus(bus), CoreTable(cores),
      CoreCount(count)
{
    NoOfCounters = 6 * count;
    CreateStatisticsStructure();
}

std::unique_ptr<CTxclkSixCounterGroup::Sequence> CPC_PCIE_TXCLK_MORVANE::Begin() const
{
    return std::make_unique<CoreRegisterSequence>(Bus, CoreCount);
}

std::string CPC_PCIE_TXCLK_MORVANE::BlockName(int block) const
{
    char name[64];
    std::snprintf(name, sizeof name, "PCIE GPP %s TXCLK(BN:0x%x)", CoreTable[block % CoreCount].Name, Bus);
    return name;
}

std::vector<std::string> CPC_PCIE_TXCLK_MORVANE::PortList(int block) const
{
    const std::uint32_t index = CoreTable[block % CoreCount].StrapIndex;
    SMN_write(Bus, 0, index, 0xFFFE0084);
    const std::uint32_t c = SMN_read(Bus, 0, index + 4);
    int n = 0;
    if (c == 0)
        n = 1;
    else if (c == 5)
        n = 2;
    else if (c == 6)
        n = 3;
    else if (c == 7 || c == 15)
        n = 4;
    else if (c == 8 || c == 10 || c == 16)
        n = 5;
    else if (c == 9 || c == 11 || c == 17 || c == 19)
        n = 6;
    else if (c == 12 || c == 18 || c == 20 || c == 24)
        n = 7;
    else if (c == 13 || c == 14 || (c >= 21 && c <= 23) || (c >= 25 && c <= 39))
        n = 8;
    const std::uint32_t base = (block % 2 == 0 || CoreCount == 1) ? 0x13B100C0 : 0x13B100E0;
    std::vector<std::string> r;
    for (int p = 0; p < n; ++p) {
        const std::uint32_t v = SMN_read(Bus, 0, base + 4 * static_cast<std::uint32_t>(p));
        char name[32];
        std::snprintf(name, sizeof name, "DN%dFN%d", static_cast<int>(v >> 3), static_cast<int>(v & 7));
        r.push_back(name);
    }
    return r;
}

CPC_PCIE_TXCLK_NESTRIAL::CPC_PCIE_TXCLK_NESTRIAL() : CPC_PCIE_TXCLK_MORVANE(0, kNestrial, 1)
{
    GroupName = "PCIE_TXCLK_NESTRIAL_PERF_COUNTERS";
}

std::string CPC_PCIE_TXCLK_NESTRIAL::BlockName(int) const
{
    return "PCIE GPP Core0 TXCLK";
}
