// The ASPM model: inactivity tables, table lookups, the timer register pattern and the generic entry.
#include "links/ASPMBase.h"

#include <ostream>
#include <string>

#include "access/ToolLog.h"
#include "links/PCIELink.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIEECaps.h"

namespace hvx::links {

std::vector<ASPMInactivityEntry> InactivityTable(InactivitySet set, bool l1)
{
    static const std::int32_t bL0s[] = {25000000, 10,   20,    30,    50,     100,    250,    500,
                                        1000,     2500, 10000, 25000, 100000, 250000, 1000000};
    static const std::int32_t bL1[] = {250000000, 250,     500,     1000,     2500,     5000,      10000,    25000,
                                       100000,    250000,  1000000, 2500000,  10000000, 25000000,  100000000};
    static const std::int32_t aL0s[] = {-1,    40,     80,     120,    200,     400,     1000,   2000,
                                        4000,  10000,  40000,  100000, 400000,  1000000, 4000000};
    static const std::int32_t aL1[] = {-1,      1000,    2000,     4000,     10000,    20000,     40000,    100000,
                                       400000,  1000000, 4000000,  10000000, 40000000, 100000000, 400000000};
    const std::int32_t* values = set == InactivitySet::A ? (l1 ? aL1 : aL0s) : (l1 ? bL1 : bL0s);
    std::vector<ASPMInactivityEntry> table;
    for (std::int32_t code = 0; code < 15; ++code)
        table.push_back({code, values[code]});
    return table;
}

} // namespace hvx::links

using namespace hvx::links;

void CASPMBase::FillTables(InactivitySet set)
{
    m_L0sInactivityTable = InactivityTable(set, false);
    m_L1InactivityTable = InactivityTable(set, true);
}

bool CASPMBase::GetASPML1InactivityEntry(int index, std::int32_t* value)
{
    CToolLog::Instance().Debug << std::dec << "CASPMBase::GetASPML1InactivityEntry, this = " << static_cast<const void*>(this)
                               << ", index = " << index << std::endl;
    for (const ASPMInactivityEntry& row : m_L1InactivityTable) {
        if (row.index == index) {
            if (value)
                *value = row.value;
            return true;
        }
    }
    return false;
}

bool CASPMBase::GetASPML0sInactivityEntry(int index, std::int32_t* value)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << std::dec << "CASPMBase::GetASPML0sInactivityEntry, this = " << static_cast<const void*>(this)
              << ", index = " << index << std::endl;
    for (const ASPMInactivityEntry& row : m_L0sInactivityTable) {
        log.Debug << std::dec << "setting = " << row.index << ", value = " << row.value << std::endl;
        if (row.index == index) {
            if (value)
                *value = row.value;
            return true;
        }
    }
    return false;
}

bool CASPMBase::GetSubordinateBusNumber(std::uint8_t* bus)
{
    if (bus)
        *bus = m_nSubBus;
    return m_nSubBus != 0xFF;
}

bool CASPMBase::GetSecondaryBusNumber(std::uint8_t* bus)
{
    if (bus)
        *bus = m_nSecBus;
    return m_nSecBus != 0xFF;
}

bool CASPMBase::TimerGet(bool l1, const RegRead& read, int* index, std::int32_t* value)
{
    const std::uint32_t reg = read();
    const int code = static_cast<int>((reg >> (l1 ? 12 : 8)) & 0xF);
    std::int32_t time = 0;
    const bool found = l1 ? GetASPML1InactivityEntry(code, &time) : GetASPML0sInactivityEntry(code, &time);
    if (!found)
        return false;
    if (index)
        *index = code;
    if (value)
        *value = time;
    return true;
}

bool CASPMBase::TimerSet(bool l1, unsigned index, const RegRead& read, const RegWrite& write)
{
    const std::uint32_t reg = read();
    const std::int32_t code = static_cast<std::int32_t>(index & 0xF);
    const auto& table = l1 ? m_L1InactivityTable : m_L0sInactivityTable;
    for (const ASPMInactivityEntry& row : table) {
        if (row.index == code) {
            const unsigned shift = l1 ? 12 : 8;
            write((reg & ~(0xFu << shift)) | (static_cast<std::uint32_t>(code) << shift));
            return true;
        }
    }
    return false;
}

CASPMGeneric::CASPMGeneric(vestrel::CPCIDevice* device) : m_pDevice(device)
{
    if (!device)
        return;
    m_nSegment = device->m_nSegment;
    m_nBus = device->m_nBus;
    m_nDevFn = static_cast<std::uint8_t>(device->m_nDevice << 3 | (device->m_nFunction & 7));
    try {
        if (device->GetHeaderType() == 1) {
            m_nSecBus = device->ReadPCIReg8(0x19);
            m_nSubBus = device->ReadPCIReg8(0x1A);
        }
    } catch (...) {
    }
    AddCapability();
    auto l1pm = std::make_unique<vestrel::CPCIEEL1PMCaps>(device);
    if (l1pm->m_bFound)
        m_pL1PMCaps = std::move(l1pm);
}

CASPMGeneric::~CASPMGeneric() = default;

bool CASPMGeneric::AddCapability()
{
    if (!m_pDevice)
        return m_bPresent = false;
    auto caps = std::make_unique<vestrel::CPCIECaps>(m_pDevice);
    m_bPresent = caps->m_bFound;
    if (m_bPresent)
        m_PCIECaps.push_back(std::move(caps));
    return m_bPresent;
}

bool CASPMGeneric::RebuildCapability()
{
    m_PCIECaps.clear();
    return AddCapability();
}

bool CASPMGeneric::AllCaps(const std::function<bool(vestrel::CPCIECaps&)>& test)
{
    // An empty list answers false: a hidden or absent link end is not shown as supporting ASPM.
    if (m_PCIECaps.empty())
        return false;
    bool all = true;
    for (auto& caps : m_PCIECaps)
        all = test(*caps) && all;
    return all;
}

bool CASPMGeneric::IsASPML0sSupported()
{
    return AllCaps([](vestrel::CPCIECaps& c) { return (c.GetLinkCapabilities() >> 10) & 1; });
}

bool CASPMGeneric::IsASPML1Supported()
{
    return AllCaps([](vestrel::CPCIECaps& c) { return (c.GetLinkCapabilities() >> 11) & 1; });
}

bool CASPMGeneric::IsASPML11Supported()
{
    return m_pL1PMCaps && ((m_pL1PMCaps->GetL1PMCapabilities() >> 3) & 1);
}

bool CASPMGeneric::IsASPML12Supported()
{
    return m_pL1PMCaps && ((m_pL1PMCaps->GetL1PMCapabilities() >> 2) & 1);
}

void CASPMGeneric::SetASPML0sEnable(bool enable)
{
    for (auto& caps : m_PCIECaps) {
        const std::uint16_t v = caps->GetLinkControl();
        caps->SetLinkControl(static_cast<std::uint16_t>(enable ? (v | 1) : (v & ~1u)));
    }
}

void CASPMGeneric::SetASPML1Enable(bool enable)
{
    for (auto& caps : m_PCIECaps) {
        const std::uint16_t v = caps->GetLinkControl();
        caps->SetLinkControl(static_cast<std::uint16_t>(enable ? (v | 2) : (v & ~2u)));
    }
}

bool CASPMGeneric::SetASPML11Enable(bool enable)
{
    return m_pL1PMCaps && m_pL1PMCaps->SetASPML11Enable(enable);
}

bool CASPMGeneric::SetASPML12Enable(bool enable)
{
    return m_pL1PMCaps && m_pL1PMCaps->SetASPML12Enable(enable);
}

bool CASPMGeneric::IsASPML1Enabled()
{
    return AllCaps([](vestrel::CPCIECaps& c) { return (c.GetLinkControl() >> 1) & 1; });
}

bool CASPMGeneric::IsASPML0sEnabled()
{
    return AllCaps([](vestrel::CPCIECaps& c) {
        const unsigned field = c.GetLinkControl() & 3;
        return field == 1 || field == 3;
    });
}

bool CASPMGeneric::IsASPML11Enabled()
{
    return m_pL1PMCaps && ((m_pL1PMCaps->GetL1PMControl1() >> 3) & 1);
}

bool CASPMGeneric::IsASPML12Enabled()
{
    return m_pL1PMCaps && ((m_pL1PMCaps->GetL1PMControl1() >> 2) & 1);
}

bool CASPMGeneric::GetSubordinateBusNumber(std::uint8_t* bus)
{
    if (!m_pDevice || m_pDevice->GetHeaderType() != 1)
        return false;
    if (bus)
        *bus = m_pDevice->ReadPCIReg8(0x1A);
    return true;
}

bool CASPMGeneric::GetSecondaryBusNumber(std::uint8_t* bus)
{
    if (!m_pDevice || m_pDevice->GetHeaderType() != 1)
        return false;
    if (bus)
        *bus = m_pDevice->ReadPCIReg8(0x19);
    return true;
}

void CASPMGeneric::GetName(char* buffer, std::size_t capacity)
{
    std::string text = "PCIE PORT - GENERIC";
    if (m_bPresent && !m_PCIECaps.empty()) {
        switch (m_PCIECaps.front()->GetDevicePortType()) {
        case 0: text = "EP - NATIVE"; break;
        case 1: text = "EP - LEGACY"; break;
        case 4: text = "RC - ROOT PORT"; break;
        case 5: text = "SWITCH - UP"; break;
        case 6: text = "SWITCH - DOWN"; break;
        case 7: text = "BR - PCIE to PCI"; break;
        case 8: text = "BR - PCI to PCIE"; break;
        case 9: text = "EP - INTEGRATED"; break;
        case 10: text = "EP - RC EVENT CTRL"; break;
        default: text = "PCIE PORT - UNKNOWN"; break;
        }
    }
    text += " (" + (m_pDevice ? m_pDevice->m_sDescription : std::string()) + ")";
    CopyName(buffer, capacity, text.c_str());
}
