// The six-counter TXCLK block engine and its chipset members.
#include "perfcounters/TxclkBlock.h"

#include "access/RegFunctions.h"
#include "access/ToolLog.h"

#include <cstdio>
#include <ostream>

namespace {

constexpr std::uint32_t kNakReceived = 0x0E;
constexpr std::uint32_t kNakGenerated = 0x0F;
constexpr std::uint32_t kNakPortSelect = 0x12;
constexpr std::uint32_t kControl = 0x80;
constexpr std::uint32_t kSelectAB = 0x81;
constexpr std::uint32_t kSelectCD = 0x95;
constexpr std::uint32_t kPortSelectAC = 0x93;
constexpr std::uint32_t kPortSelectBD = 0x94;
constexpr std::uint32_t kCount[4] = {0x82, 0x83, 0x96, 0x97};
// A port-select field is four bits wide.
constexpr int kMaxPortField = 15;

int lowestSetBit(std::uint32_t v)
{
    for (int b = 0; b < 32; ++b)
        if (v & (1u << b))
            return b;
    return 32;
}

// The GPP configuration lists (misc register 0x67 bits 4:0).
std::vector<std::string> gppList(std::uint32_t misc67)
{
    switch (misc67 & 0x1F) {
    case 1:
        return {"DEV4", "DEV9"};
    case 2:
        return {"DEV4", "DEV9", "DEV10"};
    case 4:
        return {"DEV4", "DEV6", "DEV7", "DEV9", "DEV10"};
    case 0x0A:
        return {"DEV4", "DEV6", "DEV9", "DEV10"};
    case 0x0C:
        return {"DEV4", "DEV6", "DEV9"};
    default:
        return {"DEV4", "DEV5", "DEV6", "DEV7", "DEV9", "DEV10"};
    }
}

} // namespace

// ---- Pair session.

CTxclkPairSession::CTxclkPairSession(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn)
    : m_segment(segment), m_bus(bus), m_devfn(devfn), m_node(hvx::access::SmnPairNode(bus)),
      m_locked(hvx::access::LockSmnPair(m_node))
{
    if (m_locked)
        PCI_readdword(m_segment, m_bus, m_devfn, 0xE0, &m_oldIndex);
}

CTxclkPairSession::~CTxclkPairSession()
{
    if (!m_locked)
        return;
    PCI_writedword(m_segment, m_bus, m_devfn, 0xE0, m_oldIndex);
    hvx::access::UnlockSmnPair(m_node);
}

std::uint32_t CTxclkPairSession::Read(std::uint32_t index)
{
    if (!m_locked)
        return 0;
    std::uint32_t v = 0;
    PCI_writedword(m_segment, m_bus, m_devfn, 0xE0, index);
    PCI_readdword(m_segment, m_bus, m_devfn, 0xE4, &v);
    return v;
}

void CTxclkPairSession::Write(std::uint32_t index, std::uint32_t value)
{
    if (!m_locked)
        return;
    PCI_writedword(m_segment, m_bus, m_devfn, 0xE0, index);
    PCI_writedword(m_segment, m_bus, m_devfn, 0xE4, value);
}

// ---- Engine.

CTxclkSixCounterGroup::CTxclkSixCounterGroup(const char* fullTable, const char* shortTable, bool fortyBit)
    : m_full(PerfEventTable(fullTable)), m_short(PerfEventTable(shortTable)), m_bFortyBit(fortyBit)
{
}

CTxclkSixCounterGroup::~CTxclkSixCounterGroup()
{
    DeleteStatisticsStructure();
}

const EventTable& CTxclkSixCounterGroup::Table() const
{
    return m_bMode ? m_short : m_full;
}

std::uint32_t CTxclkSixCounterGroup::EventSelectRegister(int index) const
{
    return (index % 6) < 2 ? kSelectAB : kSelectCD;
}

namespace {

// A block's registers behind the bridge's index pair: index = the block's core select | register.
class PairSequence : public CTxclkSixCounterGroup::Sequence {
public:
    PairSequence(const CTxclkSixCounterGroup& group, std::uint8_t bus, std::uint8_t devfn)
        : m_group(group), m_pair(0, bus, devfn)
    {
    }
    std::uint32_t Read(int block, std::uint32_t reg) override { return m_pair.Read(m_group.BlockIndex(block, reg)); }
    void Write(int block, std::uint32_t reg, std::uint32_t value) override
    {
        m_pair.Write(m_group.BlockIndex(block, reg), value);
    }

private:
    const CTxclkSixCounterGroup& m_group;
    CTxclkPairSession m_pair;
};

} // namespace

std::uint32_t CTxclkSixCounterGroup::BlockIndex(int block, std::uint32_t reg) const
{
    return CoreSelect(block) | reg;
}

std::unique_ptr<CTxclkSixCounterGroup::Sequence> CTxclkSixCounterGroup::Begin() const
{
    return std::make_unique<PairSequence>(*this, PairBus(), PairDevFn());
}

std::uint32_t CTxclkSixCounterGroup::ReadStrap(std::uint32_t strap)
{
    CTxclkPairSession pair(0, 0, 0);
    return pair.Read(strap);
}

int CTxclkSixCounterGroup::GetNumberOfEvents(int index)
{
    if (!IsValidCounter(index))
        return 0;
    const int role = index % 6;
    if (role >= 4)
        return 1;
    return static_cast<int>(Table().size());
}

bool CTxclkSixCounterGroup::GetEventName(int index, int event, char* text)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const int role = index % 6;
    const EventTable& t = role == 4   ? PerfEventTable("NAK_RECEIVED_EVENTS")
                          : role == 5 ? PerfEventTable("NAK_GENERATED_EVENTS")
                                      : Table();
    if (static_cast<std::size_t>(event) >= t.size())
        return false;
    PerfCopyText(text, PerfEventText(t[static_cast<std::size_t>(event)].Code, t[static_cast<std::size_t>(event)].Text));
    return true;
}

bool CTxclkSixCounterGroup::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    if (index % 6 >= 4)
        return true;
    const std::uint32_t code = static_cast<std::uint32_t>(Table()[static_cast<std::size_t>(event)].Code) & 0xFF;
    auto pair = Begin();
    const std::uint32_t reg = (EventSelectRegister(index));
    const std::uint32_t shift = (index & 1) ? 8 : 0;
    const std::uint32_t v = pair->Read(index / 6, reg);
    pair->Write(index / 6, reg, (v & ~(0xFFu << shift)) | (code << shift));
    return true;
}

bool CTxclkSixCounterGroup::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    if (index % 6 >= 4) {
        if (event)
            *event = 0;
        return true;
    }
    std::uint32_t v = 0;
    {
        auto pair = Begin();
        v = pair->Read(index / 6, EventSelectRegister(index));
    }
    const std::int32_t code = static_cast<std::int32_t>((index & 1) ? (v >> 8) & 0xFF : v & 0xFF);
    const int pos = PerfFindEventCode(Table(), code);
    if (pos < 0)
        return false;
    if (event)
        *event = static_cast<std::uint32_t>(pos);
    return true;
}

bool CTxclkSixCounterGroup::SelectPort(int index, int port)
{
    if (!IsValidCounter(index) || PortSelectRefused(index))
        return false;
    if (port < 0 || port > kMaxPortField)
        return false; // a position past the 4-bit field would spill into its neighbours
    const int role = index % 6;
    auto pair = Begin();
    if (role >= 4) {
        pair->Read(index / 6, kNakPortSelect);
        pair->Write(index / 6, kNakPortSelect, (1u << port) | 0x10000u);
        return true;
    }
    const std::uint32_t reg = ((role == 0 || role == 2) ? kPortSelectAC : kPortSelectBD);
    const std::uint32_t shift = role < 2 ? 0 : 24;
    const std::uint32_t v = pair->Read(index / 6, reg);
    pair->Write(index / 6, reg, (v & ~(0xFu << shift)) | (static_cast<std::uint32_t>(port) << shift));
    return true;
}

bool CTxclkSixCounterGroup::GetSelectedPort(int index, std::uint32_t* port)
{
    if (!IsValidCounter(index) || PortSelectRefused(index))
        return false;
    const int role = index % 6;
    auto pair = Begin();
    std::uint32_t p = 0;
    if (role >= 4) {
        p = static_cast<std::uint32_t>(lowestSetBit(pair->Read(index / 6, kNakPortSelect)));
    } else {
        const std::uint32_t reg = ((role == 0 || role == 2) ? kPortSelectAC : kPortSelectBD);
        p = (pair->Read(index / 6, reg) >> (role < 2 ? 0 : 24)) & 0xF;
    }
    if (port)
        *port = p;
    return true;
}

void CTxclkSixCounterGroup::ReadCounter(int index, std::uint32_t* low, std::uint32_t* high)
{
    if (!IsValidCounter(index))
        return;
    const int role = index % 6;
    std::uint32_t lo = 0, hi = 0;
    {
        auto pair = Begin();
        if (role >= 4) {
            lo = pair->Read(index / 6, role == 4 ? kNakReceived : kNakGenerated);
        } else {
            pair->Write(index / 6, kControl, 3);
            lo = pair->Read(index / 6, kCount[role]);
            if (m_bFortyBit) {
                const std::uint32_t sel = pair->Read(index / 6, EventSelectRegister(index));
                hi = (sel >> ((index & 1) ? 24 : 16)) & 0xFF;
            }
        }
    }
    if (low)
        *low = lo;
    if (m_bFortyBit) {
        if (high)
            *high = hi;
        StoreReading(index, lo, hi);
    } else {
        StoreReadingLow(index, lo);
    }
}

void CTxclkSixCounterGroup::StopCounter(int index)
{
    if (!IsValidCounter(index) || index % 6 >= 4)
        return;
    auto pair = Begin();
    pair->Write(index / 6, kControl, 0);
}

void CTxclkSixCounterGroup::InitCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    ResetStatistics(index);
    const int role = index % 6;
    auto pair = Begin();
    if (role >= 4) {
        const std::uint32_t v = pair->Read(index / 6, kNakPortSelect);
        pair->Write(index / 6, kNakPortSelect, v ^ 1u);
        pair->Write(index / 6, kNakPortSelect, v);
        // The NAK counts cannot be cleared: the count now is the baseline of the first delta.
        Stats(index).PreviousLow = pair->Read(index / 6, role == 4 ? kNakReceived : kNakGenerated);
        return;
    }
    for (std::uint32_t reg : {kSelectAB, kSelectCD}) {
        const std::uint32_t v = pair->Read(index / 6, reg);
        pair->Write(index / 6, reg, 0);
        pair->Write(index / 6, reg, v);
    }
    pair->Write(index / 6, kControl, 1);
}

int CTxclkSixCounterGroup::GetNumberOfPorts(int index)
{
    return HasPortChoice(index) ? 1 : 0;
}

bool CTxclkSixCounterGroup::GetPortName(int index, int port, char* text)
{
    if (!IsValidCounter(index) || !HasPortChoice(index) || port < 0)
        return false;
    const std::vector<std::string> list = PortList(index / 6);
    if (static_cast<std::size_t>(port) >= list.size())
        return false;
    PerfCopyText(text, list[static_cast<std::size_t>(port)]);
    return true;
}

void CTxclkSixCounterGroup::GetCounterName(int index, char* text)
{
    if (!IsValidCounter(index))
        return;
    PerfCopyText(text, BlockName(index / 6));
}

// ---- KT790.

CPC_PCIE_TXCLK_KT790::CPC_PCIE_TXCLK_KT790()
    : CTxclkSixCounterGroup("TXCLK_EVENTS_KT790", "TXCLK_EVENTS_KT790_SHORT", false)
{
    NoOfCounters = 24;
    CreateStatisticsStructure();
    GroupName = "PCIE_TXCLK_KT790_PERF_COUNTERS";
}

std::uint32_t CPC_PCIE_TXCLK_KT790::CoreSelect(int block) const
{
    static constexpr std::uint32_t kSelect[] = {0x50000, 0x40000, 0x60000, 0x70000};
    return kSelect[block & 3];
}

std::string CPC_PCIE_TXCLK_KT790::BlockName(int block) const
{
    static const char* const kNames[] = {"NB-SB TXCLK", "NB-GFX TXCLK", "NB-GFX2 TXCLK", "NB-GPPs TXCLK"};
    return kNames[block & 3];
}

std::vector<std::string> CPC_PCIE_TXCLK_KT790::PortList(int block) const
{
    switch (block) {
    case 1:
        return {"DEV2", "DEV3"};
    case 2:
        return {"DEV11", "DEV12"};
    case 3:
        return gppList(NB_ReadMiscReg(0, 0, 0, 0x67));
    default:
        return {};
    }
}

// ---- KP790: keeps the base's group name.

CPC_PCIE_TXCLK_KP790::CPC_PCIE_TXCLK_KP790()
    : CTxclkSixCounterGroup("TXCLK_EVENTS_KT790", "TXCLK_EVENTS_KT790_SHORT", false)
{
    NoOfCounters = 18;
    CreateStatisticsStructure();
}

std::uint32_t CPC_PCIE_TXCLK_KP790::CoreSelect(int block) const
{
    static constexpr std::uint32_t kSelect[] = {0x50000, 0x40000, 0x70000};
    return kSelect[block % 3];
}

std::string CPC_PCIE_TXCLK_KP790::BlockName(int block) const
{
    static const char* const kNames[] = {"NB-SB TXCLK", "NB-GFX TXCLK", "NB-GPPs TXCLK"};
    return kNames[block % 3];
}

std::vector<std::string> CPC_PCIE_TXCLK_KP790::PortList(int block) const
{
    if (block == 1)
        return {"DEV2", "DEV3"};
    if (block == 2)
        return gppList(NB_ReadMiscReg(0, 0, 0, 0x67));
    return {};
}

// ---- KW780: some events carry their port in the event code.

CPC_PCIE_TXCLK_KW780::CPC_PCIE_TXCLK_KW780()
    : CTxclkSixCounterGroup("TXCLK_EVENTS_KT790", "TXCLK_EVENTS_KT790_SHORT", true)
{
    NoOfCounters = 18;
    CreateStatisticsStructure();
    GroupName = "PCIE_TXCLK_KW780_PERF_COUNTERS";
    m_selectedPorts.assign(18, 0);
    PortIdList.Add(111, 117, 117, -1);
    PortIdList.Add(122, 128, 128, -1);
    PortIdList.Add(129, 135, 135, -1);
    PortIdList.Add(136, 142, 142, -1);
    PortIdList.Add(144, 150, 150, -1);
}

std::uint32_t CPC_PCIE_TXCLK_KW780::CoreSelect(int block) const
{
    static constexpr std::uint32_t kSelect[] = {0x10000, 0x00000, 0x20000};
    return kSelect[block % 3];
}

std::string CPC_PCIE_TXCLK_KW780::BlockName(int block) const
{
    static const char* const kNames[] = {"NB-GPPSB TXCLK", "NB-GFX TXCLK", "NB-GPPs TXCLK"};
    return kNames[block % 3];
}

std::vector<std::string> CPC_PCIE_TXCLK_KW780::PortList(int block) const
{
    if (block == 0) {
        switch ((NB_ReadMiscReg(0, 0, 0, 0x67) >> 4) & 0xF) {
        case 0:
            return {"DEV8"};
        case 1:
            return {"DEV8", "DEV4"};
        case 2:
            return {"DEV8", "DEV4", "DEV6"};
        case 3:
            return {"DEV8", "DEV4", "DEV6", "DEV7"};
        case 4:
            return {"DEV8", "DEV4", "DEV5", "DEV6", "DEV7"};
        default:
            return {};
        }
    }
    if (block == 1) {
        switch ((NB_ReadMiscReg(0, 0, 0, 0x08) >> 8) & 0xF) {
        case 0:
            return {"DEV2"};
        case 5:
            return {"DEV2", "DEV3"};
        default:
            return {};
        }
    }
    switch ((NB_ReadMiscReg(0, 0, 0, 0x2D) >> 7) & 0xF) {
    case 2:
        return {"DEV9"};
    case 3:
        return {"DEV9", "DEV10"};
    default:
        return {};
    }
}

bool CPC_PCIE_TXCLK_KW780::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    if (index % 6 >= 4)
        return true;
    std::uint32_t code = static_cast<std::uint32_t>(Table()[static_cast<std::size_t>(event)].Code) & 0xFF;
    std::uint32_t converted = 0;
    if (PortIdList.ContainsHWID(code) &&
        PortIdList.ConvertToHWID(code, m_selectedPorts[static_cast<std::size_t>(index)], &converted))
        code = converted & 0xFF;
    {
        auto pair = Begin();
        const std::uint32_t reg = (EventSelectRegister(index));
        const std::uint32_t shift = (index & 1) ? 8 : 0;
        const std::uint32_t v = pair->Read(index / 6, reg);
        pair->Write(index / 6, reg, (v & ~(0xFFu << shift)) | (code << shift));
    }
    SelectPort(index, m_selectedPorts[static_cast<std::size_t>(index)]);
    return true;
}

bool CPC_PCIE_TXCLK_KW780::SelectPort(int index, int port)
{
    if (!IsValidCounter(index))
        return false;
    if (port < 0 || port > kMaxPortField)
        return false;
    if (index % 6 >= 4) {
        CTxclkSixCounterGroup::SelectPort(index, port);
        m_selectedPorts[static_cast<std::size_t>(index)] = port;
        return true;
    }
    bool viaCode = false;
    {
        auto pair = Begin();
        const std::uint32_t reg = (EventSelectRegister(index));
        const std::uint32_t shift = (index & 1) ? 8 : 0;
        const std::uint32_t v = pair->Read(index / 6, reg);
        const std::uint32_t byte = (v >> shift) & 0xFF;
        if (PortIdList.ContainsHWID(byte)) {
            viaCode = true;
            std::int32_t base = 0, old = 0;
            std::uint32_t code = 0;
            if (PortIdList.ConvertFromHWID(byte, &base, &old) &&
                PortIdList.ConvertToHWID(static_cast<std::uint32_t>(base), port, &code))
                pair->Write(index / 6, reg, (v & ~(0xFFu << shift)) | ((code & 0xFF) << shift));
        }
    }
    if (!viaCode)
        CTxclkSixCounterGroup::SelectPort(index, port);
    m_selectedPorts[static_cast<std::size_t>(index)] = port;
    return true;
}

bool CPC_PCIE_TXCLK_KW780::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    if (index % 6 >= 4)
        return CTxclkSixCounterGroup::GetSelectedEvent(index, event);
    std::uint32_t v = 0;
    {
        auto pair = Begin();
        v = pair->Read(index / 6, EventSelectRegister(index));
    }
    std::uint32_t byte = (index & 1) ? (v >> 8) & 0xFF : v & 0xFF;
    if (PortIdList.ContainsHWID(byte)) {
        std::int32_t base = 0, port = 0;
        if (PortIdList.ConvertFromHWID(byte, &base, &port))
            byte = static_cast<std::uint32_t>(base);
    }
    const int pos = PerfFindEventCode(Table(), static_cast<std::int32_t>(byte));
    if (pos < 0)
        return false;
    if (event)
        *event = static_cast<std::uint32_t>(pos);
    return true;
}

bool CPC_PCIE_TXCLK_KW780::GetSelectedPort(int index, std::uint32_t* port)
{
    if (!IsValidCounter(index))
        return false;
    if (index % 6 >= 4)
        return CTxclkSixCounterGroup::GetSelectedPort(index, port);
    std::uint32_t byte = 0;
    {
        auto pair = Begin();
        const std::uint32_t v = pair->Read(index / 6, EventSelectRegister(index));
        byte = (index & 1) ? (v >> 8) & 0xFF : v & 0xFF;
    }
    if (!PortIdList.ContainsHWID(byte))
        return CTxclkSixCounterGroup::GetSelectedPort(index, port);
    std::int32_t base = 0, p = 0;
    if (!PortIdList.ConvertFromHWID(byte, &base, &p)) {
        CToolLog::Instance().Error << "CPC_PCIE_TXCLK_KW780::GetSelectedPort(), cannot translate event ID = 0x"
                                   << std::hex << byte << std::dec << " into port ID" << std::endl;
        return false;
    }
    CToolLog::Instance().Debug << "CPC_PCIE_TXCLK_KW780::GetSelectedPort() - evSel = " << byte << ", perf_id = " << base
                               << ", port_id = " << p << std::endl;
    if (port)
        *port = static_cast<std::uint32_t>(p);
    return true;
}

// ---- Ferrith and Yorvane.

CPC_PCIE_TXCLK_FERRITH::CPC_PCIE_TXCLK_FERRITH()
    : CTxclkSixCounterGroup("TXCLK_EVENTS_FERRITH", "TXCLK_EVENTS_SOC_SHORT", true)
{
    NoOfCounters = 12;
    CreateStatisticsStructure();
    GroupName = "PCIE_TXCLK_FERRITH_PERF_COUNTERS";
}

std::uint32_t CPC_PCIE_TXCLK_FERRITH::CoreSelect(int block) const
{
    return block == 0 ? 0x1010000 : 0x2010000;
}

std::string CPC_PCIE_TXCLK_FERRITH::BlockName(int block) const
{
    return block == 0 ? "NB-GPPSB TXCLK" : "NB-GFX TXCLK";
}

std::vector<std::string> CPC_PCIE_TXCLK_FERRITH::PortList(int block) const
{
    if (block == 1) {
        switch (ReadStrap(0x1310080)) {
        case 0:
            return {"DEV2"};
        case 5:
            return {"DEV2", "DEV3"};
        default:
            return {};
        }
    }
    const std::uint32_t strap = ReadStrap(0x1300080);
    const bool bit1 = (strap == 2 || strap == 3) && (NB_ReadMiscReg(0, 0, 0, 0x20) & 2) != 0;
    switch (strap) {
    case 0:
        return {"DEV8"};
    case 1:
        return {"DEV8", "DEV4"};
    case 2:
        return bit1 ? std::vector<std::string>{"DEV8", "DEV4", "DEV5"}
                    : std::vector<std::string>{"DEV8", "DEV4", "DEV6"};
    case 3:
        return bit1 ? std::vector<std::string>{"DEV8", "DEV4", "DEV5", "DEV6"}
                    : std::vector<std::string>{"DEV8", "DEV4", "DEV6", "DEV7"};
    case 4:
        return {"DEV8", "DEV4", "DEV5", "DEV6", "DEV7"};
    default:
        return {};
    }
}

CPC_PCIE_TXCLK_YORVANE::CPC_PCIE_TXCLK_YORVANE()
{
    NoOfCounters = 6;
    GroupName = "PCIE_TXCLK_YORVANE_PERF_COUNTERS";
}

// ---- KT890: one block per kind the bridge's hidden function reports.

CPC_PCIE_TXCLK_KT890::CPC_PCIE_TXCLK_KT890(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn)
    : CTxclkSixCounterGroup("TXCLK_EVENTS_KT890", "TXCLK_EVENTS_KT890_SHORT", false), Segment(segment), Bus(bus),
      DevFn(devfn)
{
    const std::uint32_t v = NB_ReadHiddenFuncReg(Segment, Bus, DevFn, 0xE0);
    BlockKinds.push_back(1);
    for (std::uint8_t kind = 2; kind <= 5; ++kind)
        if (!(v & (1u << (26 + kind))))
            BlockKinds.push_back(kind);
    NoOfCounters = 6 * static_cast<int>(BlockKinds.size());
    CreateStatisticsStructure();
    char name[64];
    std::snprintf(name, sizeof name, "PCIE_TXCLK_KT890_PERF_COUNTERS(%x:%x)", Bus, DevFn);
    GroupName = name;
}

std::uint32_t CPC_PCIE_TXCLK_KT890::CoreSelect(int block) const
{
    static constexpr std::uint32_t kSelect[] = {0, 0x50000, 0x40000, 0x60000, 0x70000, 0x30000};
    return kSelect[BlockKinds[static_cast<std::size_t>(block)]];
}

std::string CPC_PCIE_TXCLK_KT890::BlockName(int block) const
{
    static const char* const kNames[] = {"",
                                         "NB-SB TXCLK (BN:%d)",
                                         "NB-GPP1 TXCLK (BN:%d)",
                                         "NB-GPP2 TXCLK (BN:%d)",
                                         "NB-GPP3a TXCLK (BN:%d)",
                                         "NB-GPP3b TXCLK (BN:%d)"};
    char text[64];
    std::snprintf(text, sizeof text, kNames[BlockKinds[static_cast<std::size_t>(block)]], Bus);
    return text;
}

std::vector<std::string> CPC_PCIE_TXCLK_KT890::PortList(int block) const
{
    switch (BlockKinds[static_cast<std::size_t>(block)]) {
    case 2:
        return {"DEV2", "DEV3"};
    case 3:
        return {"DEV11", "DEV12"};
    case 4:
        return gppList(NB_ReadMiscReg(0, Bus, DevFn, 0x67));
    default:
        return {};
    }
}

bool CPC_PCIE_TXCLK_KT890::HasPortChoice(int index) const
{
    if (!IsValidCounter(index))
        return false;
    const std::uint8_t kind = BlockKinds[static_cast<std::size_t>(index / 6)];
    return kind != 1 && kind != 5;
}
