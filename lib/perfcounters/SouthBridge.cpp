// The south-bridge PCIe counter groups.
#include "perfcounters/SouthBridge.h"

#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "access/ToolLog.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace {

std::string hex8(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::uint32_t selectRegister(int j)
{
    return j < 2 ? 0x81 : 0x95;
}
constexpr std::uint32_t kCount6[4] = {0x82, 0x83, 0x96, 0x97};

} // namespace

// ---- JH400 family.

CPC_PCIE_JH400::CPC_PCIE_JH400() : CPC_PCIE_JH400("PCIERC_KW400_EVENTS", "PCIE_JH400_PERF_COUNTERS", "JH400") {}
CPC_PCIE_JH450::CPC_PCIE_JH450() : CPC_PCIE_JH400("PCIERC_KF410_EVENTS", "PCIE_JH450_PERF_COUNTERS", "JH450/460") {}
CPC_PCIE_JH600::CPC_PCIE_JH600() : CPC_PCIE_JH400("PCIERC_KW600_EVENTS", "PCIE_JH600_PERF_COUNTERS", "JH600") {}
CPC_PCIE_JH700::CPC_PCIE_JH700() : CPC_PCIE_JH400("PCIE_JH700_EVENTS", "PCIE_JH700_PERF_COUNTERS", "JH700") {}

CPC_PCIE_JH400::CPC_PCIE_JH400(const char* table, const char* name, const char* counterName)
    : m_table(PerfEventTable(table)), m_sCounterName(counterName)
{
    NoOfCounters = 2;
    CreateStatisticsStructure();
    GroupName = name;
}

CPC_PCIE_JH400::~CPC_PCIE_JH400()
{
    DeleteStatisticsStructure();
}

std::uint32_t CPC_PCIE_JH400::Read(std::uint32_t reg)
{
    IO_writedword(0xCD8, 0x30);
    IO_writedword(0xCDC, reg);
    IO_writedword(0xCD8, 0x34);
    return IO_readdword(0xCDC);
}

void CPC_PCIE_JH400::Write(std::uint32_t reg, std::uint32_t value)
{
    IO_writedword(0xCD8, 0x30);
    IO_writedword(0xCDC, reg);
    IO_writedword(0xCD8, 0x34);
    IO_writedword(0xCDC, value);
}

int CPC_PCIE_JH400::GetNumberOfEvents(int)
{
    return static_cast<int>(m_table.size());
}

bool CPC_PCIE_JH400::GetEventName(int index, int event, char* text)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const TxclkEvent& e = m_table[static_cast<std::size_t>(event)];
    PerfCopyText(text, PerfEventText(e.Code, e.Text));
    return true;
}

void CPC_PCIE_JH400::GetCounterName(int index, char* text)
{
    PerfCopyText(text, IsValidCounter(index) ? m_sCounterName : "");
}

bool CPC_PCIE_JH400::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const std::uint32_t code = static_cast<std::uint32_t>(m_table[static_cast<std::size_t>(event)].Code) & 0xFF;
    const std::uint32_t shift = index == 1 ? 8 : 0;
    const std::uint32_t v = Read(0x81);
    Write(0x81, (v & ~(0xFFu << shift)) | (code << shift));
    return true;
}

bool CPC_PCIE_JH400::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    const std::uint32_t v = Read(0x81);
    const int pos = PerfFindEventCode(m_table, static_cast<std::int32_t>(index == 1 ? (v >> 8) & 0xFF : v & 0xFF));
    if (pos < 0)
        return false;
    if (event)
        *event = static_cast<std::uint32_t>(pos);
    return true;
}

void CPC_PCIE_JH400::ReadCounter(int index, std::uint32_t* low, std::uint32_t*)
{
    if (!IsValidCounter(index))
        return;
    Write(0x80, 3);
    const std::uint32_t v = Read(index == 1 ? 0x83 : 0x82);
    if (low)
        *low = v;
    StoreReadingLow(index, v);
}

void CPC_PCIE_JH400::StopCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    // Bit 6 of the host's misc register 0; the misc pair's index is put back.
    NB_WriteMiscReg(0, 0, 0, 0, NB_ReadMiscReg(0, 0, 0, 0) & ~0x40u);
    Write(0x80, 0);
}

void CPC_PCIE_JH400::InitCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    const std::uint32_t v = Read(0x81);
    Write(0x81, 0);
    Write(0x81, v);
    Write(0x80, 1);
    ResetStatistics(index);
}

// ---- JH800 and JH900.

CPC_PCIE_JH800::CPC_PCIE_JH800() : CPC_PCIE_JH800("JH800", "PCIE_JH800_EVENTS") {}
CPC_PCIE_JH900::CPC_PCIE_JH900() : CPC_PCIE_JH800("JH900", "PCIE_JH900_EVENTS") {}

CPC_PCIE_JH800::CPC_PCIE_JH800(const char* chip, const char* table) : m_sChip(chip), m_table(PerfEventTable(table))
{
    for (std::uint8_t k = 0; k < 4; ++k)
        ABregBar |= static_cast<std::uint32_t>(hvx::access::SB_ReadIndirectByte(static_cast<std::uint8_t>(0xE0 + k)))
                    << (8 * k);
    std::string prefix = "CPC_PCIE_";
    prefix += chip;
    CToolLog::Instance().Debug << prefix << "() - ABregBar = 0x" << hex8(ABregBar) << std::endl;
    if (ABregBar == 0 || ABregBar == 0xFFFFFFFFu) {
        std::string what = prefix;
        what += "() - invalid ABRegBar detected";
        throw std::runtime_error(what);
    }
    NoOfCounters = 12;
    CreateStatisticsStructure();
    GroupName = "PCIE_";
    GroupName += chip;
    GroupName += "_PERF_COUNTERS";
}

CPC_PCIE_JH800::~CPC_PCIE_JH800()
{
    DeleteStatisticsStructure();
}

std::uint32_t CPC_PCIE_JH800::Read(int index, std::uint32_t reg) const
{
    const auto port = static_cast<std::uint16_t>(ABregBar & 0xFFFF);
    const bool rc = index >= 6;
    std::string prefix = "CPC_PCIE_";
    prefix += m_sChip;
    prefix += rc ? "() - RCINDregr32 index = 0x" : "() - AXINDCregr32 index = 0x";
    CToolLog::Instance().Debug << prefix << hex8(reg) << std::endl;
    std::uint32_t v = 0;
    if (rc) {
        IO_writedword(port, 0xC00000C0);
        if ((IO_readdword(static_cast<std::uint16_t>(port + 4)) & 0xF0) == 0)
            return 0; // the RC core is absent
        IO_writedword(port, 0x20000000 | reg);
        v = IO_readdword(static_cast<std::uint16_t>(port + 4));
    } else {
        IO_writedword(port, 0x30);
        IO_writedword(static_cast<std::uint16_t>(port + 4), reg);
        IO_writedword(port, 0x34);
        v = IO_readdword(static_cast<std::uint16_t>(port + 4));
    }
    CToolLog::Instance().Debug << prefix << hex8(reg) << ", data = 0x" << hex8(v) << std::endl;
    return v;
}

void CPC_PCIE_JH800::Write(int index, std::uint32_t reg, std::uint32_t value) const
{
    const auto port = static_cast<std::uint16_t>(ABregBar & 0xFFFF);
    const bool rc = index >= 6;
    std::string prefix = "CPC_PCIE_";
    prefix += m_sChip;
    prefix += rc ? "() - RCINDregw32 index = 0x" : "() - AXINDCregw32 index = 0x";
    CToolLog::Instance().Debug << prefix << hex8(reg) << std::endl;
    if (rc) {
        IO_writedword(port, 0xC00000C0);
        if ((IO_readdword(static_cast<std::uint16_t>(port + 4)) & 0xF0) == 0)
            return;
        IO_writedword(port, 0x20000000 | reg);
        IO_writedword(static_cast<std::uint16_t>(port + 4), value);
    } else {
        IO_writedword(port, 0x30);
        IO_writedword(static_cast<std::uint16_t>(port + 4), reg);
        IO_writedword(port, 0x34);
        IO_writedword(static_cast<std::uint16_t>(port + 4), value);
    }
    CToolLog::Instance().Debug << prefix << hex8(reg) << ", data = 0x" << hex8(value) << std::endl;
}

int CPC_PCIE_JH800::GetNumberOfEvents(int index)
{
    return (index % 6) < 4 ? static_cast<int>(m_table.size()) : 1;
}

bool CPC_PCIE_JH800::GetEventName(int index, int event, char* text)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const int j = index % 6;
    if (j == 4)
        PerfCopyText(text, PerfEventText(0, "PCIE Rx number of NACK received"));
    else if (j == 5)
        PerfCopyText(text, PerfEventText(0, "PCIE Rx number of NACK generated"));
    else
        PerfCopyText(text, PerfEventText(m_table[static_cast<std::size_t>(event)].Code,
                                         m_table[static_cast<std::size_t>(event)].Text));
    return true;
}

void CPC_PCIE_JH800::GetCounterName(int index, char* text)
{
    std::string name;
    if (IsValidCounter(index)) {
        name = m_sChip;
        name += index < 6 ? " AX TXCLK" : " RC TXCLK";
    }
    PerfCopyText(text, name);
}

bool CPC_PCIE_JH800::SelectEvent(int index, int event)
{
    if (!IsValidCounter(index) || event < 0 || event >= GetNumberOfEvents(index))
        return false;
    const int j = index % 6;
    if (j < 4) {
        const std::uint32_t code = static_cast<std::uint32_t>(m_table[static_cast<std::size_t>(event)].Code) & 0xFF;
        const std::uint32_t shift = (j & 1) ? 8 : 0;
        const std::uint32_t v = Read(index, selectRegister(j));
        Write(index, selectRegister(j), (v & ~(0xFFu << shift)) | (code << shift));
    }
    return true;
}

bool CPC_PCIE_JH800::GetSelectedEvent(int index, std::uint32_t* event)
{
    if (!IsValidCounter(index))
        return false;
    const int j = index % 6;
    if (j >= 4) {
        if (event)
            *event = 0;
        return true;
    }
    const std::uint32_t v = Read(index, selectRegister(j));
    const int pos = PerfFindEventCode(m_table, static_cast<std::int32_t>((j & 1) ? (v >> 8) & 0xFF : v & 0xFF));
    if (pos < 0)
        return false;
    if (event)
        *event = static_cast<std::uint32_t>(pos);
    return true;
}

bool CPC_PCIE_JH800::SelectPort(int index, int port)
{
    if (!IsValidCounter(index))
        return false;
    if (index < 6)
        return true;
    if (port < 0 || port > 3)
        return false; // PortA to PortD only
    const int j = index % 6;
    if (j < 4) {
        const std::uint32_t reg = (j & 1) ? 0x94 : 0x93;
        const std::uint32_t shift = j < 2 ? 0 : 24;
        const std::uint32_t v = Read(index, reg);
        Write(index, reg, (v & ~(0xFu << shift)) | (static_cast<std::uint32_t>(port) << shift));
    } else {
        const std::uint32_t v = Read(index, 0x12);
        Write(index, 0x12, (v & 0xFFFF0000u) | (1u << (port % 32)));
    }
    return true;
}

bool CPC_PCIE_JH800::GetSelectedPort(int index, std::uint32_t* port)
{
    if (!IsValidCounter(index))
        return false;
    std::uint32_t p = 0;
    const int j = index % 6;
    if (index >= 6 && j < 4) {
        p = (Read(index, (j & 1) ? 0x94 : 0x93) >> (j < 2 ? 0 : 24)) & 0xF;
    } else if (index >= 6) {
        const std::uint32_t v = Read(index, 0x12);
        p = 32;
        for (std::uint32_t b = 0; b < 32; ++b)
            if (v & (1u << b)) {
                p = b;
                break;
            }
    }
    if (port)
        *port = p;
    return true;
}

int CPC_PCIE_JH800::GetNumberOfPorts(int index)
{
    return index > 5 && IsValidCounter(index) ? 1 : 0;
}

bool CPC_PCIE_JH800::GetPortName(int index, int port, char* text)
{
    PerfCopyText(text, "");
    static const char* const kPorts[] = {"PortA", "PortB", "PortC", "PortD"};
    if (!IsValidCounter(index) || index < 6 || port < 0 || port > 3)
        return false;
    PerfCopyText(text, kPorts[port]);
    return true;
}

void CPC_PCIE_JH800::ReadCounter(int index, std::uint32_t* low, std::uint32_t*)
{
    if (!IsValidCounter(index))
        return;
    const int j = index % 6;
    std::uint32_t v = 0;
    if (j < 4) {
        Write(index, 0x80, 3);
        v = Read(index, kCount6[j]);
    } else {
        v = Read(index, j == 4 ? 0x0E : 0x0F);
    }
    if (low)
        *low = v;
    StoreReadingLow(index, v);
}

void CPC_PCIE_JH800::StopCounter(int index)
{
    if (IsValidCounter(index) && index % 6 < 4)
        Write(index, 0x80, 0);
}

void CPC_PCIE_JH800::InitCounter(int index)
{
    if (!IsValidCounter(index))
        return;
    ResetStatistics(index);
    const int j = index % 6;
    if (j < 4) {
        for (std::uint32_t reg : {0x81u, 0x95u}) {
            const std::uint32_t v = Read(index, reg);
            Write(index, reg, 0);
            Write(index, reg, v);
        }
        Write(index, 0x80, 1);
        return;
    }
    const std::uint32_t v = Read(index, 0x12);
    Write(index, 0x12, v ^ 1u);
    Write(index, 0x12, v);
    // The NACK counts are not cleared: the count now is the baseline of the first delta.
    Stats(index).PreviousLow = Read(index, j == 4 ? 0x0E : 0x0F);
}
