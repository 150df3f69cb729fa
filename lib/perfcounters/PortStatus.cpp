// The port-status group: the selected bridge's state monitor register, read raw.
#include "perfcounters/PortStatus.h"

#include "access/RegFunctions.h"

namespace {
struct PortRow {
    const char* name;
    std::uint8_t devfn;
};
constexpr PortRow kPorts[] = {{"SB", 0x40},   {"DEV2", 0x10}, {"DEV3", 0x18}, {"DEV4", 0x20}, {"DEV5", 0x28},
                              {"DEV6", 0x30}, {"DEV7", 0x38}, {"DEV9", 0x48}, {"DEV10", 0x50}};
constexpr int kPortCount = static_cast<int>(sizeof(kPorts) / sizeof(kPorts[0]));
} // namespace

CPC_PortStatus::CPC_PortStatus()
{
    NoOfCounters = 1;
    CreateStatisticsStructure();
    GroupName = "NB_PORT_STATUS_COUNTERS";
}

CPC_PortStatus::~CPC_PortStatus()
{
    DeleteStatisticsStructure();
}

bool CPC_PortStatus::SelectEvent(int index, int)
{
    return index == 0;
}

bool CPC_PortStatus::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (index != 0)
        return false;
    if (event)
        *event = 0;
    return true;
}

int CPC_PortStatus::GetNumberOfEvents(int)
{
    return 1;
}

bool CPC_PortStatus::GetEventName(int index, int event, char* text)
{
    if (index != 0 || event != 0)
        return false;
    PerfCopyText(text, "Port state machine monitor");
    return true;
}

void CPC_PortStatus::GetCounterName(int, char* text)
{
    PerfCopyText(text, "NBP-Status");
}

int CPC_PortStatus::GetNumberOfPorts(int)
{
    return 1;
}

bool CPC_PortStatus::GetPortName(int index, int port, char* text)
{
    if (index != 0 || port < 0 || port >= kPortCount)
        return false;
    PerfCopyText(text, kPorts[port].name);
    return true;
}

bool CPC_PortStatus::SelectPort(int index, int port)
{
    if (index != 0)
        return false;
    if (port >= 0 && port < kPortCount)
        m_nPortDevFn = kPorts[port].devfn;
    return true;
}

bool CPC_PortStatus::GetSelectedPort(int index, std::uint32_t* port)
{
    if (index != 0 || m_nBus != 0)
        return false;
    for (int p = 0; p < kPortCount; ++p)
        if (kPorts[p].devfn == m_nPortDevFn) {
            if (port)
                *port = static_cast<std::uint32_t>(p);
            return true;
        }
    return false;
}

void CPC_PortStatus::ReadCounter(int index, std::uint32_t* low, std::uint32_t*)
{
    if (!IsValidCounter(index))
        return;
    std::uint32_t state = 0;
    for (std::uint32_t reg = 0xA5; reg <= 0xAA; ++reg) {
        const std::uint32_t v = PCIE_ReadPortIndRegUnhidden(0, m_nBus, m_nPortDevFn, reg);
        if (reg == 0xA5)
            state = v;
    }
    if (low)
        *low = state;
    StoreReadingLow(index, state);
}

void CPC_PortStatus::InitCounter(int index)
{
    ResetStatistics(index);
}

bool CPC_PortStatus::GetDelta(std::uint32_t* value, int)
{
    if (value)
        *value = 0;
    return false;
}

bool CPC_PortStatus::GetMaxDelta(std::uint32_t* value, int)
{
    if (value)
        *value = 0;
    return false;
}
