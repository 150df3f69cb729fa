// The fourteen-counter TXCLK cores.
#include "perfcounters/TxclkCore.h"

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"

#include <cstdio>

namespace {

constexpr std::uint32_t kNakReceived = 0x38;
constexpr std::uint32_t kNakGenerated = 0x3C;
constexpr std::uint32_t kNakPortSelect = 0x48;
constexpr std::uint32_t kControl = 0x200;
constexpr std::uint32_t kPortSelectLc = 0x24C;
constexpr std::uint32_t kPortSelectOther = 0x250;
// By role; 0 for the NAK roles.
constexpr std::uint32_t kSelect[14] = {0x204, 0x204, 0x210, 0x210, 0,     0,     0x21C,
                                       0x21C, 0x228, 0x228, 0x234, 0x234, 0x240, 0x240};
constexpr std::uint32_t kCount[14] = {0x208, 0x20C, 0x214, 0x218, 0,     0,     0x220,
                                      0x224, 0x22C, 0x230, 0x238, 0x23C, 0x244, 0x248};

int lowestSetBit(std::uint32_t v)
{
    for (int b = 0; b < 32; ++b)
        if (v & (1u << b))
            return b;
    return 32;
}

std::string format(const char* f, int a, unsigned b)
{
    char text[96];
    std::snprintf(text, sizeof text, f, a, b);
    return text;
}

} // namespace

CTxclkFourteenCounterGroup::CTxclkFourteenCounterGroup(const char* lc, const char* dl, const char* sclk)
    : m_lc(PerfEventTable(lc)), m_dl(PerfEventTable(dl)), m_sclk(PerfEventTable(sclk))
{
}

CTxclkFourteenCounterGroup::~CTxclkFourteenCounterGroup()
{
    DeleteStatisticsStructure();
}

void CTxclkFourteenCounterGroup::Setup(int cores)
{
    CoreCount = cores;
    NoOfCounters = cores * CountersPerCore;
    CreateStatisticsStructure();
}

const EventTable& CTxclkFourteenCounterGroup::TableOf(int index) const
{
    const int role = index % CountersPerCore;
    if (role == 4)
        return PerfEventTable("NAK_RECEIVED_EVENTS");
    if (role == 5)
        return PerfEventTable("NAK_GENERATED_EVENTS");
    if (role < 4)
        return m_bMode ? PerfEventTable("TXCLK_LC_EVENTS_SHORT") : m_lc;
    if (m_bMode)
        return PerfEventTable("RESET_ONLY_EVENTS");
    return role < 10 ? m_dl : m_sclk;
}

std::uint32_t CTxclkFourteenCounterGroup::Read(int index, std::uint32_t offset) const
{
    return PCIE_ReadCoreReg(CoreBus(), 0, offset, CoreSelector(index / CountersPerCore));
}

void CTxclkFourteenCounterGroup::Write(int index, std::uint32_t offset, std::uint32_t value) const
{
    PCIE_WriteCoreReg(CoreBus(), 0, offset, value, CoreSelector(index / CountersPerCore));
}

int CTxclkFourteenCounterGroup::GetNumberOfEvents(int index)
{
    return IsValidCounter(index) ? static_cast<int>(TableOf(index).size()) : 0;
}

bool CTxclkFourteenCounterGroup::GetEventName(int index, int event, char* text)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const TxclkEvent& e = TableOf(index)[static_cast<std::size_t>(event)];
    PerfCopyText(text, PerfEventText(e.Code, e.Text));
    return true;
}

bool CTxclkFourteenCounterGroup::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const int role = index % CountersPerCore;
    if (role == 4 || role == 5)
        return true;
    const std::uint32_t code = static_cast<std::uint32_t>(TableOf(index)[static_cast<std::size_t>(event)].Code) & 0xFF;
    const std::uint32_t shift = (role & 1) ? 8 : 0;
    const std::uint32_t v = Read(index, kSelect[role]);
    Write(index, kSelect[role], (v & ~(0xFFu << shift)) | (code << shift));
    return true;
}

bool CTxclkFourteenCounterGroup::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    const int role = index % CountersPerCore;
    if (role == 4 || role == 5) {
        if (event)
            *event = 0;
        return true;
    }
    const std::uint32_t v = Read(index, kSelect[role]);
    const int pos =
        PerfFindEventCode(TableOf(index), static_cast<std::int32_t>((role & 1) ? (v >> 8) & 0xFF : v & 0xFF));
    if (pos < 0)
        return false;
    if (event)
        *event = static_cast<std::uint32_t>(pos);
    return true;
}

bool CTxclkFourteenCounterGroup::SelectPort(int index, int port)
{
    if (!IsValidCounter(index) || port < 0 || port > 15)
        return false; // a 4-bit field: larger positions would spill into the neighbour's
    const int role = index % CountersPerCore;
    if (role == 4 || role == 5) {
        Read(index, kNakPortSelect);
        Write(index, kNakPortSelect, (1u << port) | 0x10000u);
        return true;
    }
    const std::uint32_t reg = role < 4 ? kPortSelectLc : kPortSelectOther;
    const std::uint32_t shift = 4u * static_cast<std::uint32_t>(role < 4 ? role : role - 6);
    const std::uint32_t v = Read(index, reg);
    Write(index, reg, (v & ~(0xFu << shift)) | (static_cast<std::uint32_t>(port) << shift));
    return true;
}

bool CTxclkFourteenCounterGroup::GetSelectedPort(int index, std::uint32_t* port)
{
    if (!IsValidCounter(index))
        return false;
    const int role = index % CountersPerCore;
    std::uint32_t p = 0;
    if (role == 4 || role == 5) {
        p = static_cast<std::uint32_t>(lowestSetBit(Read(index, kNakPortSelect)));
    } else {
        const std::uint32_t reg = role < 4 ? kPortSelectLc : kPortSelectOther;
        const std::uint32_t shift = 4u * static_cast<std::uint32_t>(role < 4 ? role : role - 6);
        p = (Read(index, reg) >> shift) & 0xF;
    }
    if (port)
        *port = p;
    return true;
}

void CTxclkFourteenCounterGroup::ReadCounter(int index, std::uint32_t* low, std::uint32_t* high)
{
    if (!IsValidCounter(index))
        return;
    const int role = index % CountersPerCore;
    std::uint32_t lo = 0, hi = 0;
    if (role == 4 || role == 5) {
        lo = Read(index, role == 4 ? kNakReceived : kNakGenerated);
    } else {
        Write(index, kControl, 3);
        lo = Read(index, kCount[role]);
        hi = (Read(index, kSelect[role]) >> ((role & 1) ? 24 : 16)) & 0xFF;
    }
    if (low)
        *low = lo;
    if (high)
        *high = hi;
    StoreReading(index, lo, hi);
}

void CTxclkFourteenCounterGroup::StopCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    const int role = index % CountersPerCore;
    if (role != 4 && role != 5)
        Write(index, kControl, 0);
}

void CTxclkFourteenCounterGroup::InitCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    ResetStatistics(index);
    const int role = index % CountersPerCore;
    if (role == 4 || role == 5) {
        const std::uint32_t v = Read(index, kNakPortSelect);
        Write(index, kNakPortSelect, v ^ 1u);
        Write(index, kNakPortSelect, v);
        // The NAK counts cannot be cleared: the count now is the baseline of the first delta.
        Stats(index).PreviousLow = Read(index, role == 4 ? kNakReceived : kNakGenerated);
        return;
    }
    const std::uint32_t v = Read(index, kSelect[role]);
    Write(index, kSelect[role], 0);
    Write(index, kSelect[role], v);
    Write(index, kControl, 1);
}

int CTxclkFourteenCounterGroup::GetNumberOfPorts(int index)
{
    return IsValidCounter(index) ? 1 : 0;
}

bool CTxclkFourteenCounterGroup::GetPortName(int index, int port, char* text)
{
    if (!IsValidCounter(index) || port < 0)
        return false;
    const std::vector<std::uint32_t> addresses = PortAddresses(index / CountersPerCore);
    if (static_cast<std::size_t>(port) >= addresses.size())
        return false;
    const std::uint32_t v = SMN_read(PortBus(), 0, addresses[static_cast<std::size_t>(port)]);
    char name[32];
    std::snprintf(name, sizeof name, "DN%dFN%d", static_cast<int>(v >> 3), static_cast<int>(v & 7));
    PerfCopyText(text, name);
    return true;
}

void CTxclkFourteenCounterGroup::GetCounterName(int index, char* text)
{
    if (!IsValidCounter(index))
        return;
    const int role = index % CountersPerCore;
    const int kind = role < 4 ? 0 : role < 6 ? 1 : role < 10 ? 2 : 3;
    PerfCopyText(text, CounterName(index / CountersPerCore, kind));
}

// ---- Yennick.

CPC_PCIE_TXCLK_YENNICK::CPC_PCIE_TXCLK_YENNICK(std::uint8_t bus, std::uint8_t device)
    : CTxclkFourteenCounterGroup("TXCLK_LC_EVENTS_YENNICK", "TXCLK_DL_EVENTS_YENNICK", "SCLK_EVENTS_YENNICK"), Bus(bus),
      Device(device), NbioIndex(PCIE_GetNbioIndex(bus))
{
    Setup(NbioIndex == 0 ? 3 : 2);
    char name[96];
    std::snprintf(name, sizeof name, "PCIE_TXCLK_YENNICK_PERF_COUNTERS(%x:%x:%x)", Bus, Device,
                  static_cast<unsigned>(static_cast<std::uint16_t>(NbioIndex)));
    GroupName = name;
}

std::uint8_t CPC_PCIE_TXCLK_YENNICK::CoreSelector(int core) const
{
    return static_cast<std::uint8_t>(NbioIndex + 4 * core + 1);
}

std::string CPC_PCIE_TXCLK_YENNICK::CounterName(int core, int kind) const
{
    static const char* const kFormats[] = {"PCIE%d TXCLK LC(BN:0x%x)", "PCIE%d NAK(BN:0x%x)",
                                           "PCIE%d TXCLK DL(BN:0x%x)", "PCIE%d SCLK(BN:0x%x)"};
    return format(kFormats[kind], core, Bus);
}

std::vector<std::uint32_t> CPC_PCIE_TXCLK_YENNICK::PortAddresses(int core) const
{
    static constexpr std::uint32_t kBase[] = {0x13B100B8, 0x13B100D8, 0x13B100F8};
    const std::uint32_t n = core == 2 ? 2 : 8;
    std::vector<std::uint32_t> r;
    for (std::uint32_t p = 0; p < n; ++p)
        r.push_back(kBase[core] + (static_cast<std::uint32_t>(NbioIndex) << 20) + 4 * p);
    return r;
}

// ---- Pallix.

CPC_PCIE_TXCLK_PALLIX::CPC_PCIE_TXCLK_PALLIX(std::uint8_t bus, std::uint8_t device)
    : CTxclkFourteenCounterGroup("TXCLK_LC_EVENTS_PALLIX", "TXCLK_DL_EVENTS_PALLIX", "SCLK_EVENTS_PALLIX"), Bus(bus),
      Device(device)
{
    Setup(2);
    GroupName = "PCIE_TXCLK_PALLIX_PERF_COUNTERS";
}

std::string CPC_PCIE_TXCLK_PALLIX::CounterName(int core, int kind) const
{
    static const char* const kFormats[] = {"PCIE%d TXCLK LC", "PCIE%d NAK", "PCIE%d TXCLK DL", "PCIE%d SCLK"};
    return format(kFormats[kind], core, 0);
}

std::vector<std::uint32_t> CPC_PCIE_TXCLK_PALLIX::PortAddresses(int core) const
{
    const std::uint32_t base = core == 0 ? 0x13B100B8 : 0x13B100C4;
    const std::uint32_t n = core == 0 ? 3 : 7;
    std::vector<std::uint32_t> r;
    for (std::uint32_t p = 0; p < n; ++p)
        r.push_back(base + 4 * p);
    return r;
}

// ---- Vendral.

CPC_PCIE_TXCLK_VENDRAL::CPC_PCIE_TXCLK_VENDRAL(CVendralPortAccess* portAccess)
    : CTxclkFourteenCounterGroup("TXCLK_LC_EVENTS_YENNICK", "TXCLK_DL_EVENTS_YENNICK", "SCLK_EVENTS_YENNICK"),
      PortAccess(portAccess)
{
    Setup(2);
    char name[64];
    std::snprintf(name, sizeof name, "VENDRAL_PERF_COUNTERS(Bn :%x:)",
                  static_cast<unsigned>(PortAccess ? PortAccess->GetBus() : 0));
    GroupName = name;
}

std::uint8_t CPC_PCIE_TXCLK_VENDRAL::CoreBus() const
{
    return static_cast<std::uint8_t>(PortAccess ? PortAccess->GetBusKey() : 0);
}

std::uint8_t CPC_PCIE_TXCLK_VENDRAL::PortBus() const
{
    return static_cast<std::uint8_t>(PortAccess ? PortAccess->GetBus() : 0);
}

std::string CPC_PCIE_TXCLK_VENDRAL::CounterName(int core, int kind) const
{
    static const char* const kFormats[] = {"Vendral%d TXCLK LC(BN:0x%x)", "Vendral%d TXCLK NAK(BN:0x%x)",
                                           "Vendral%d TXCLK DL(BN:0x%x)", "Vendral%d TXCLK SCLK(BN:0x%x)"};
    return format(kFormats[kind], core, CoreBus());
}

std::vector<std::uint32_t> CPC_PCIE_TXCLK_VENDRAL::PortAddresses(int core) const
{
    const std::uint32_t base = core == 0 ? 0x13E100B8 : 0x13E100D8;
    std::vector<std::uint32_t> r;
    for (std::uint32_t p = 0; p < 8; ++p)
        r.push_back(base + 4 * p);
    return r;
}
