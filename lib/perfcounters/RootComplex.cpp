// The root-complex counter groups. Their sequences hold the pair's lock but leave the index as written.
#include "perfcounters/RootComplex.h"

#include "access/RegFunctions.h"

namespace {

constexpr std::uint32_t kControl = 0x80;
constexpr std::uint32_t kSelect = 0x81;
constexpr std::uint32_t kCount[2] = {0x82, 0x83};
constexpr std::uint32_t kPortSelect[2] = {0x93, 0x94};

// The host bridge's pair under its lock; the index stays as written.
class Pair {
public:
    Pair() : m_locked(hvx::access::LockSmnPair(0)) {}
    ~Pair()
    {
        if (m_locked)
            hvx::access::UnlockSmnPair(0);
    }
    std::uint32_t Read(std::uint32_t index)
    {
        std::uint32_t v = 0;
        if (m_locked) {
            PCI_writedword(0, 0, 0, 0xE0, index);
            PCI_readdword(0, 0, 0, 0xE4, &v);
        }
        return v;
    }
    void Write(std::uint32_t index, std::uint32_t value)
    {
        if (!m_locked)
            return;
        PCI_writedword(0, 0, 0, 0xE0, index);
        PCI_writedword(0, 0, 0, 0xE4, value);
    }

private:
    bool m_locked;
};

} // namespace

CPC_PCIERC_KF410::CPC_PCIERC_KF410()
    : CPC_PCIERC_KF410("PCIERC_KF410_EVENTS", "PCIERC_KF410_EVENTS_SHORT", "PCIERC_KF410_PERF_COUNTERS", 4)
{
}

CPC_PCIERC_KF410::CPC_PCIERC_KF410(const char* full, const char* reduced, const char* name, int counters)
    : m_full(PerfEventTable(full)), m_reduced(PerfEventTable(reduced))
{
    NoOfCounters = counters;
    CreateStatisticsStructure();
    GroupName = name;
}

CPC_PCIERC_KF410::~CPC_PCIERC_KF410()
{
    DeleteStatisticsStructure();
}

CPC_PCIERC_KT580::CPC_PCIERC_KT580()
    : CPC_PCIERC_KF410("PCIERC_KF410_EVENTS", "PCIERC_KF410_EVENTS_SHORT", "PCIERC_KT580_PERF_COUNTERS", 6)
{
}

CPC_PCIERC_KW400::CPC_PCIERC_KW400()
    : CPC_PCIERC_KF410("PCIERC_KW400_EVENTS", "PCIERC_KW400_EVENTS_SHORT", "PCIERC_KW400_PERF_COUNTERS", 4)
{
}

CPC_PCIERC_KW600::CPC_PCIERC_KW600()
    : CPC_PCIERC_KF410("PCIERC_KW600_EVENTS", "PCIERC_KW600_EVENTS_SHORT", "PCIERC_KW600_PERF_COUNTERS", 4)
{
}

std::uint32_t CPC_PCIERC_KF410::CoreSelect(int index) const
{
    return index < 2 ? 0x10000 : 0x00000;
}
std::uint32_t CPC_PCIERC_KT580::CoreSelect(int index) const
{
    return index < 2 ? 0x10000 : index < 4 ? 0x40000 : 0x60000;
}

std::vector<std::string> CPC_PCIERC_KF410::PortList(int index) const
{
    if (index < 2)
        return {"SB", "DEV4", "DEV5", "DEV6", "DEV7"};
    return {"DEV2", "DEV3"};
}
std::vector<std::string> CPC_PCIERC_KT580::PortList(int index) const
{
    if (index < 2)
        return CPC_PCIERC_KF410::PortList(index);
    return {};
}
std::vector<std::string> CPC_PCIERC_KW600::PortList(int index) const
{
    if (index < 2)
        return {"SB", "DEV4", "DEV5", "DEV6", "DEV7", "DEV9", "DEV10"};
    return {"DEV2", "DEV3"};
}

std::uint32_t CPC_PCIERC_KF410::Read(int index, std::uint32_t reg) const
{
    Pair pair;
    return pair.Read(CoreSelect(index) | reg);
}

void CPC_PCIERC_KF410::Write(int index, std::uint32_t reg, std::uint32_t value) const
{
    Pair pair;
    pair.Write(CoreSelect(index) | reg, value);
}

int CPC_PCIERC_KF410::GetNumberOfEvents(int)
{
    return static_cast<int>(Table().size());
}

bool CPC_PCIERC_KF410::GetEventName(int index, int event, char* text)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const TxclkEvent& e = Table()[static_cast<std::size_t>(event)];
    PerfCopyText(text, PerfEventText(e.Code, e.Text));
    return true;
}

bool CPC_PCIERC_KF410::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const std::uint32_t code = static_cast<std::uint32_t>(Table()[static_cast<std::size_t>(event)].Code) & 0xFF;
    const std::uint32_t shift = (index & 1) ? 8 : 0;
    Pair pair;
    const std::uint32_t reg = CoreSelect(index) | kSelect;
    const std::uint32_t v = pair.Read(reg);
    pair.Write(reg, (v & ~(0xFFu << shift)) | (code << shift));
    return true;
}

bool CPC_PCIERC_KF410::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    const std::uint32_t v = Read(index, kSelect);
    const int pos = PerfFindEventCode(Table(), static_cast<std::int32_t>((index & 1) ? (v >> 8) & 0xFF : v & 0xFF));
    if (pos < 0)
        return false;
    if (event)
        *event = static_cast<std::uint32_t>(pos);
    return true;
}

bool CPC_PCIERC_KF410::SelectPort(int index, int port)
{
    if (!IsValidCounter(index))
        return false;
    // Only the counter's own ports: a larger position would spill into the bits above the field.
    if (port < 0 || static_cast<std::size_t>(port) >= PortList(index).size())
        return false;
    Pair pair;
    const std::uint32_t reg = CoreSelect(index) | kPortSelect[index & 1];
    const std::uint32_t v = pair.Read(reg);
    pair.Write(reg, (v & ~0xFu) | static_cast<std::uint32_t>(port));
    return true;
}

bool CPC_PCIERC_KF410::GetSelectedPort(int index, std::uint32_t* port)
{
    if (!IsValidCounter(index))
        return false;
    const std::uint32_t v = Read(index, kPortSelect[index & 1]) & 0xF;
    if (port)
        *port = v;
    return true;
}

void CPC_PCIERC_KF410::ReadCounter(int index, std::uint32_t* low, std::uint32_t*)
{
    if (!IsValidCounter(index))
        return;
    std::uint32_t v = 0;
    {
        Pair pair;
        pair.Write(CoreSelect(index) | kControl, 3);
        v = pair.Read(CoreSelect(index) | kCount[index & 1]);
    }
    if (low)
        *low = v;
    StoreReadingLow(index, v);
}

void CPC_PCIERC_KF410::StopCounter(int index)
{
    if (IsValidCounter(index))
        Write(index, kControl, 0);
}

void CPC_PCIERC_KF410::InitCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    {
        Pair pair;
        const std::uint32_t reg = CoreSelect(index) | kSelect;
        const std::uint32_t v = pair.Read(reg);
        pair.Write(reg, 0);
        pair.Write(reg, v);
        pair.Write(CoreSelect(index) | kControl, 1);
    }
    ResetStatistics(index);
}

bool CPC_PCIERC_KF410::GetPortName(int index, int port, char* text)
{
    if (!IsValidCounter(index) || port < 0)
        return false;
    const std::vector<std::string> list = PortList(index);
    if (static_cast<std::size_t>(port) >= list.size())
        return false;
    PerfCopyText(text, list[static_cast<std::size_t>(port)]);
    return true;
}

int CPC_PCIERC_KF410::GetNumberOfPorts(int index)
{
    return IsValidCounter(index) ? 1 : 0;
}
int CPC_PCIERC_KT580::GetNumberOfPorts(int index)
{
    return index >= 0 && index < 2 ? 1 : 0;
}

void CPC_PCIERC_KF410::GetCounterName(int index, char* text)
{
    if (!IsValidCounter(index))
        return;
    PerfCopyText(text, index < 2 ? "NB-SB/GPPs" : "NB-GFX");
}

void CPC_PCIERC_KT580::GetCounterName(int index, char* text)
{
    if (!IsValidCounter(index))
        return;
    PerfCopyText(text, index < 2 ? "NB-SB/GPPs" : index < 4 ? "NB-GFX" : "NB-GFX2");
}
