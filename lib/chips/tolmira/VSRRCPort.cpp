// The Vessar and Wyndral root ports: placement in the core, register windows, link details and the
// link-control changes around a margining run.
#include "chips/tolmira/VSRRCPort.h"

#include "access/ToolLog.h"
#include "chips/tolmira/TolmiraRegControl.h"
#include "pci/PCICaps.h"
#include "pci/PCIEECaps.h"



std::uint32_t g_LaneMappingStatusOffset = 0x520;

namespace {

constexpr std::uint32_t kBridgeDevFnTable = 0x13B100B8;
constexpr unsigned kVessarBridges = 14;
constexpr unsigned kWyndralWindows = 6;
constexpr std::uint32_t kRomStrapSelect = 0xFFFE009C;

std::uint32_t half(std::uint32_t dword, std::uint32_t offset)
{
    return offset & 2 ? dword >> 16 : dword & 0xFFFF;
}

std::uint32_t merge(std::uint32_t old, std::uint32_t offset, std::uint32_t data)
{
    return offset & 2 ? (data << 16) | (old & 0xFFFF) : (data & 0xFFFF) | (old & 0xFFFF0000);
}

// The port's own function, or an unplaced one (bus 0xFF) when there is none.
const vestrel::CPCIDeviceType1& sourceOf(const vestrel::CPCIDeviceType1* function)
{
    static const vestrel::CPCIDeviceType1 none;
    return function ? *function : none;
}

} // namespace

CVSRRCPort::CVSRRCPort(CRegControl* regControl, vestrel::CPCIDeviceType1* portFunction, std::uint8_t quadrant)
    : CPCIERCPort(regControl, sourceOf(portFunction), quadrant)
{
    if (portFunction)
        CToolLog::Instance().Debug << " " << Name() << "::" << Name() << ":  DEVID : " << std::hex
                                   << portFunction->GetDeviceID() << std::dec << std::endl;
    m_Nbio = 0;
    m_Core = 0;
    m_Port = 0;
    m_pPortPCIEDev = portFunction;
}

CVSRRCPort::~CVSRRCPort()
{
    delete m_pMarginCaps;
    m_LaneMap.clear();
    m_SiblingPorts.clear();
    m_ChildPorts.clear();
}

bool CVSRRCPort::PlacePort()
{
    const std::uint32_t key = ((std::uint32_t(m_nDevice) << 3) | m_nFunction) & 0xFF;
    for (unsigned i = 0; i < kVessarBridges; ++i) {
        if ((m_pRegControl->SMNRegRead32(kBridgeDevFnTable + 4 * i, true) & 0xFF) != key)
            continue;
        if (i <= 4) {
            m_Core = 0;
            m_Port = std::uint8_t(i);
            m_PortBase = 0x11140000 | (std::uint32_t(m_Port) << 12);
            m_CoreBase = 0x11180000;
            m_NbioBase = 0x11100000 | (std::uint32_t(m_Port) << 12);
        } else {
            // Entries 11 to 13 alias ports 0 to 2 of core 1, as the table gives them.
            m_Core = 1;
            m_Port = std::uint8_t((i - 5) % 6);
            m_PortBase = 0x11240000 | (std::uint32_t(m_Port) << 12);
            m_CoreBase = 0x11280000;
            m_NbioBase = 0x11200000 | (std::uint32_t(m_Port) << 12);
        }
        m_RomStrapBase = 0x090467AC + (std::uint32_t(m_Core) << 12);
        auto& debug = CToolLog::Instance().Debug;
        debug << std::hex << " CVSRRCPort::Init()   m_Core : " << unsigned(m_Core) << "  m_Port : " << unsigned(m_Port)
              << std::endl;
        debug << " CVSRRCPort::Init()   m_PortBase : " << m_PortBase << "  physBridgeNum : " << i << std::endl;
        debug << " CVSRRCPort::Init()   m_CoreBase : " << m_CoreBase << std::endl;
        debug << " CVSRRCPort::Init()   m_RomStrapBase " << m_RomStrapBase << std::dec << std::endl;
        return true;
    }
    return false;
}

bool CWDLRCPort::PlacePort()
{
    auto& debug = CToolLog::Instance().Debug;
    const std::uint32_t configReg18 = ReadPCIReg32(0x18);
    debug << "CWDLRCPort::Init() bn = " << std::hex << unsigned(m_nBus) << ", dn = " << unsigned(m_nDevice)
          << ", fn = " << unsigned(m_nFunction) << std::endl;
    debug << "devfn: " << ((unsigned(m_nDevice) << 3) | m_nFunction) << " configReg18: " << configReg18 << std::dec
          << std::endl;
    for (unsigned i = 0; i < kWyndralWindows; ++i) {
        const std::uint32_t address = (i << 12) | 0x11200018;
        debug << "Reading register : " << std::hex << address << std::dec << std::endl;
        if (m_pRegControl->SMNRegRead32(address, true) != configReg18)
            continue;
        debug << "Identified PhyBridgeNum: " << i << std::endl;
        m_Core = 0;
        m_Port = std::uint8_t(i);
        m_PortBase = 0x11240000 | (i << 12);
        m_CoreBase = 0x11280000;
        m_NbioBase = 0x11200000 | (i << 12);
        m_RomStrapBase = 0x090467AC;
        return true;
    }
    return false;
}

bool CVSRRCPort::Init()
{
    if (!m_pRegControl || !PlacePort())
        return false;
    auto& debug = CToolLog::Instance().Debug;

    // The link-configuration strap through the ROM-strap index/data pair: one locked pair, and the
    // index the pair held before is written back.
    {
        CTolmiraSmnLock lock(m_pRegControl);
        const bool each = lock.PerAccessLock();
        const std::uint32_t oldIndex = m_pRegControl->SMNRegRead32(m_RomStrapBase, each);
        m_pRegControl->SMNRegWrite32(m_RomStrapBase, kRomStrapSelect, each);
        SetPortLinkConfig(m_pRegControl->SMNRegRead32(m_RomStrapBase + 4, each));
        m_pRegControl->SMNRegWrite32(m_RomStrapBase, oldIndex, each);
    }
    debug << Name() << "::Init : " << " EXIT  link_config " << std::hex << link_config << "    m_RomStrapBase "
          << m_RomStrapBase << "     GetPortLinkConfig() " << GetPortLinkConfig() << std::dec << std::endl;

    std::uint32_t strap = 0, reversal = 0;
    ReadPortRegister((std::uint32_t(m_Port) << 12) + 0x304, &strap, 4);
    ReadPortRegister(LaneReversalOffset(), &reversal, 4);
    if (strap & 1) {
        m_LaneReverseStatus = 2;
    } else {
        debug << "Init" << " " << __LINE__ << " STRAP_REVERSE_LANES == Auto Negotiation: strapReverseLanes = " << 0
              << std::endl;
        debug << "Init" << " " << __LINE__ << " PORT_LANE_REVERSAL = " << (reversal & 1)
              << " PHY_LINK_WIDTH = " << ((reversal >> 1) & 0x3F) << std::endl;
        m_LaneReverseStatus = reversal & 1;
    }
    m_PhyLinkWidth = (reversal >> 1) & 0x3F;
    m_PortLaneReversal = reversal & 1;

    LaneMapLookupTable(GetPortLinkConfig());
    LaneMap portLaneMap = GetLaneMap();

    m_portPhylaneStart = 0;
    m_corePhylaneStart = 0;
    m_bPortReordered = 0;
    debug << "Init" << " " << __LINE__ << "   DEFAULT:  m_corePhylaneStart  " << 0 << std::endl;
    g_LaneMappingStatusOffset = 0x520;

    bool portFound = false, coreFound = false;
    for (std::uint32_t j = 0; j < ScannedLanes(); ++j) {
        std::uint32_t value = 0;
        ReadCoreRegister(0x500 + 2 * j, &value, 2);
        const std::uint32_t portNum = value & 0xF;
        if (portNum == m_Port) {
            if (!portFound) {
                portFound = true;
                m_portPhylaneStart = j;
                debug << " " << Name() << "::Init [FOUND]" << ",  Data: 0x " << std::hex << value << std::dec
                      << ", m_portPhylaneStart : " << j << ", LaneNum : " << j << ", m_Port : " << unsigned(m_Port)
                      << std::endl;
            }
            debug << " " << Name() << "::Init " << ",  Data: 0x " << std::hex << value << std::dec
                  << ", m_portPhylaneStart : " << m_portPhylaneStart << ", portNum : " << unsigned(m_Port)
                  << ", LaneNum : " << j << std::endl;
        }
        if (portNum == 0 && !coreFound) {
            coreFound = true;
            m_corePhylaneStart = j;
            debug << " " << Name() << "::Init " << ", m_corePhylaneStart : " << j << std::endl;
        }
    }

    m_pMarginCaps = new vestrel::CPCIEECaps(GetPortPCIDevice(), 0x27, 0);
    if (!m_pMarginCaps->m_bFound) {
        CToolLog::Instance().Error << std::dec << " Margin capability not found for Quadrant: " << unsigned(m_Nbio)
                                   << " Core:  " << unsigned(m_Core) << " Port: " << unsigned(m_Port) << std::endl;
        delete m_pMarginCaps;
        m_pMarginCaps = nullptr;
        return false;
    }

    const std::vector<std::uint32_t>& start = portLaneMap[m_corePhylaneStart];
    debug << "  GetPortLinkConfig()  " << std::hex << link_config << "    m_LaneReverseStatus  " << m_LaneReverseStatus
          << std::endl;
    debug << "  vPortLanemap[m_corePhylaneStart].at(1)  " << start.at(1) << "  vPortLanemap[m_corePhylaneStart].at(0)  "
          << start.at(0) << "    m_corePhylaneStart  " << m_corePhylaneStart << std::dec << std::endl;

    LinkDetails details;
    GetLinkDetails(details, DETAIL_LINK_WIDTH);
    m_portLinkWidth = details.linkWidth;
    GetLinkDetails(details, DETAIL_MAX_LINK_WIDTH);
    m_MaxLinkWidth = details.maxLinkWidth;

    for (std::uint32_t i = 0; i < ScannedLanes(); ++i) {
        std::uint32_t mapping = 0, status = 0;
        ReadCoreRegister(0x500 + 2 * i, &mapping, 2);
        ReadCoreRegister(0x520 + 2 * i, &status, 2);
        debug << "Init" << " : " << __LINE__ << ", i : " << std::dec << i << std::hex
              << ", TEMP_PCIE_PHYSICAL_LANE0_MAPPING  0x" << 0x500 + 2 * i << ", PORT_NUM  0x" << (mapping & 0xF)
              << ", LANE_NUM  0x" << ((mapping >> 4) & 0xF) << ", TEMP_PCIE_PHYSICAL_LANE0_MAPPING_STATUS  0x"
              << 0x520 + 2 * i << ", PORT_NUM  0x" << (status & 0xF) << ", LANE_NUM  0x" << ((status >> 4) & 0xF)
              << std::dec << std::endl;
    }
    debug << "Init" << " " << __LINE__ << " m_portLinkWidth  " << m_portLinkWidth << " m_MaxLinkWidth  "
          << m_MaxLinkWidth << std::endl;
    return true;
}

void CVSRRCPort::GetLinkDetails(LinkDetails& details, std::uint8_t selector)
{
    const bool all = selector == DETAIL_ALL;
    if (all || (selector & DETAIL_ASPM))
        details.aspm = std::uint8_t(ReadPCIReg16(0x68) & 0x3);
    if (all || (selector & DETAIL_POWER_STATE))
        details.powerState = std::uint8_t(ReadPCIReg32(0x54) & 0x3);
    if (all || (selector & (DETAIL_LINK_SPEED | DETAIL_LINK_WIDTH))) {
        const std::uint16_t status = ReadPCIReg16(0x6A);
        details.linkSpeed = std::uint8_t(status & 0xF);
        details.linkWidth = std::uint8_t((status >> 4) & 0x3F);
    }
    if (all || (selector & DETAIL_LINK_STATE)) {
        std::uint32_t lcState = 0;
        ReadPortRegister(0x294, &lcState, 4);
        details.linkState = std::uint8_t(lcState & 0x3F);
    }
    if (all || (selector & DETAIL_MAX_LINK_WIDTH))
        details.maxLinkWidth = std::uint8_t((ReadPCIReg16(0x64) >> 4) & 0x3F);
}

void CVSRRCPort::GetPortDetails(std::uint8_t& nbio, std::uint8_t& core, std::uint8_t& port)
{
    nbio = m_Nbio;
    core = m_Core;
    port = m_Port;
}

std::uint32_t CVSRRCPort::GetPCSBase()
{
    CToolLog::Instance().Error << "GetPCSBase" << " " << __LINE__ << " NOT SUPPORTED: pcsBase : " << std::hex
                               << 0xFFFFFFFFu << std::dec << std::endl;
    return 0xFFFFFFFFu;
}

// ---- Register windows.

void CVSRRCPort::TraceWindow(const char* operation, const char* baseName, std::uint32_t data, std::uint32_t offset,
                             std::uint32_t base)
{
    if (!PortDebugTraced())
        return;
    CToolLog::Instance().Debug << Name() << "::" << operation << " , data:" << std::hex << data << " , offset:"
                               << offset << " , " << baseName << ":" << base << " , " << baseName
                               << " + offset:" << base + offset << std::dec << std::endl;
}

std::uint32_t CVSRRCPort::ReadWindow(std::uint32_t address, std::uint32_t offset, std::uint32_t size)
{
    const std::uint32_t dword = m_pRegControl->SMNRegRead32(address, true);
    return size == 2 ? half(dword, offset) : dword;
}

void CVSRRCPort::WriteWindow(std::uint32_t address, std::uint32_t offset, std::uint32_t data, std::uint32_t size)
{
    if (size != 2) {
        m_pRegControl->SMNRegWrite32(address, data, true);
        return;
    }
    // The half's neighbour must not change between the read and the write: one lock over both.
    CTolmiraSmnLock lock(m_pRegControl);
    const bool each = lock.PerAccessLock();
    const std::uint32_t old = m_pRegControl->SMNRegRead32(address, each);
    m_pRegControl->SMNRegWrite32(address, merge(old, offset, data), each);
}

std::int32_t CVSRRCPort::ReadPortRegister(std::uint32_t offset, std::uint32_t* data, std::uint32_t size)
{
    *data = ReadWindow(m_PortBase + offset, offset, size);
    TraceWindow("ReadPortRegister", "m_PortBase", *data, offset, m_PortBase);
    return 1;
}

std::int32_t CVSRRCPort::WritePortRegister(std::uint32_t offset, std::uint32_t data, std::uint32_t size)
{
    WriteWindow(m_PortBase + offset, offset, data, size);
    TraceWindow("WritePortRegister", "m_PortBase", data, offset, m_PortBase);
    return 1;
}

std::int32_t CVSRRCPort::ReadCoreRegister(std::uint32_t offset, std::uint32_t* data, std::uint32_t size)
{
    *data = ReadWindow(m_CoreBase + offset, offset, size);
    TraceWindow("ReadCoreRegister", "m_CoreBase", *data, offset, m_CoreBase);
    return 1;
}

std::int32_t CVSRRCPort::WriteCoreRegister(std::uint32_t offset, std::uint32_t data, std::uint32_t size)
{
    WriteWindow(m_CoreBase + offset, offset, data, size);
    TraceWindow("WriteCoreRegister", "m_CoreBase", data, offset, m_CoreBase);
    return 1;
}

std::uint32_t CVSRRCPort::SMNIND_RD(std::uint32_t baseaddr, std::uint32_t offset, std::uint32_t size)
{
    std::uint32_t address = baseaddr | offset;
    if (size != 2)
        address &= ~3u;
    const std::uint32_t value = m_pRegControl->SMNRegRead32(address, true);
    CToolLog::Instance().Debug << Name() << "::SMNIND_RD() Reading register baseaddr: " << std::hex << baseaddr
                               << " addr32 :" << address << " size" << size << "     (offset << 1):" << (offset << 1)
                               << std::dec << std::endl;
    return value;
}

void CVSRRCPort::SMNIND_WR(std::uint32_t baseaddr, std::uint32_t offset, std::uint32_t size, std::uint32_t data)
{
    std::uint32_t address = baseaddr | offset;
    if (size != 1 && size != 2)
        address &= ~3u;
    m_pRegControl->SMNRegWrite32(address, data, true);
    CToolLog::Instance().Debug << Name() << "::SMNIND_WR() Writing register baseaddr: " << std::hex << baseaddr
                               << " addr32 :" << address << " offset :" << offset << " size  " << size << std::dec
                               << std::endl;
}

std::uint32_t CVSRRCPort::PHY_RD(std::uint32_t phybase, std::uint32_t offset, std::uint32_t size)
{
    if (!dynamic_cast<CTolmiraRegControl*>(m_pRegControl)) {
        CToolLog::Instance().Error << "ERROR: " << Name() << "::PHY_RD() p_lDev is NULL. " << std::endl;
        return 0;
    }
    const std::uint32_t address = phybase | offset;
    const std::uint32_t dword = m_pRegControl->SMNRegRead32(address, true);
    const std::uint32_t value = size == 2 ? half(dword, offset) : dword;
    CToolLog::Instance().Debug << Name() << "::PHY_RD() : " << std::hex << " ,phybase: 0x" << phybase
                               << " ,addr32 : 0x" << address << " ,data32 : 0x" << value << " ,(offset):0x "
                               << offset << " ,size : 0x" << size << std::dec << std::endl;
    return value;
}

void CVSRRCPort::PHY_WR(std::uint32_t phybase, std::uint32_t offset, std::uint32_t size, std::uint32_t data)
{
    if (!dynamic_cast<CTolmiraRegControl*>(m_pRegControl)) {
        CToolLog::Instance().Error << "ERROR: " << Name() << "::PHY_WR() p_lDev is NULL. " << std::endl;
        return;
    }
    const std::uint32_t address = phybase | offset;
    CTolmiraSmnLock lock(m_pRegControl);
    const bool each = lock.PerAccessLock();
    const std::uint32_t old = m_pRegControl->SMNRegRead32(address, each);
    CToolLog::Instance().Debug << Name() << "::PHY_WR() : " << std::hex << ", phybase:0x" << phybase
                               << ", addr32 :0x" << address << ", offset :0x" << offset << ", size  " << size
                               << ", data  : 0x" << data << ", p_lgfxDev->SMNRegRead32(addr32) : 0x" << old
                               << std::dec << std::endl;
    m_pRegControl->SMNRegWrite32(address, size == 2 ? merge(old, offset, data) : data, each);
}
