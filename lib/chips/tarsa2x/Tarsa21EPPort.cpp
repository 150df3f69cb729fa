// The Tarsa21 margining port: windows, PHY access, link details and the link-control save and restore.
#include "chips/tarsa2x/Tarsa21EPPort.h"

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21RegControl.h"
#include "pci/PCICaps.h"
#include "pci/PCIEECaps.h"

namespace {

constexpr std::uint16_t kLinkControl = 0x10, kLinkControl2 = 0x30; // inside the PCI Express capability

const vestrel::CPCIDeviceType1& sourceOf(const vestrel::CPCIDeviceType1* function)
{
    static const vestrel::CPCIDeviceType1 none;
    return function ? *function : none;
}

void describe(std::ostream& out, vestrel::CPCIDevice* device)
{
    out << std::hex << "BN = 0x" << unsigned(device->m_nBus) << ", DN = 0x" << unsigned(device->m_nDevice)
        << ", FN = 0x" << unsigned(device->m_nFunction) << ", VENDOR = 0x" << device->GetVendorID()
        << ", DEVICE = 0x" << device->GetDeviceID() << std::dec;
}

// ASPM off, hardware-autonomous speed and width changes disabled; the words found before.
void prepare(vestrel::CPCIECaps& caps, std::uint32_t& control, std::uint32_t& control2)
{
    control = caps.ReadCapReg16(kLinkControl);
    if (control & 3)
        caps.WriteCapReg16(kLinkControl, std::uint16_t(control & ~3u));
    control2 = caps.ReadCapReg16(kLinkControl2);
    if (!(control2 & 0x20))
        caps.WriteCapReg16(kLinkControl2, std::uint16_t(control2 | 0x20));
    const std::uint16_t again = caps.ReadCapReg16(kLinkControl);
    if (!(again & 0x200))
        caps.WriteCapReg16(kLinkControl, std::uint16_t(again | 0x200));
}

} // namespace

PhyEyeState& Tarsa21EyeState()
{
    static PhyEyeState state(0x11E00000);
    return state;
}

CTarsa21EPPort::CTarsa21EPPort(CRegControl* regControl, vestrel::CPCIDeviceType1* device, bool flag)
    : CPCIERCPort(regControl, sourceOf(device), std::uint8_t(flag ? 1 : 0)),
      m_pTarsa21RegControl(dynamic_cast<CTarsa21RegControl*>(regControl))
{
}

CTarsa21EPPort::~CTarsa21EPPort()
{
    delete m_pMarginCap;
    m_pMarginCap = nullptr;
}

bool CTarsa21EPPort::Init()
{
    m_Port = 0;
    m_PortBase = 0x11140000;
    m_CoreBase = 0x11180000;
    CToolLog& log = CToolLog::Instance();
    log.Debug << "CTarsa21EPPort::Init: m_PortBase  " << std::hex << m_PortBase << std::dec << std::endl;
    delete m_pMarginCap;
    m_pMarginCap = nullptr;
    if (m_pPortPCIEDev) {
        m_pMarginCap = new vestrel::CPCIEECaps(m_pPortPCIEDev, 0x27, 0);
        if (!m_pMarginCap->m_bFound) {
            log.Error << " " << "Margin capability not found" << std::endl;
            delete m_pMarginCap;
            m_pMarginCap = nullptr;
        }
    }
    return true;
}

std::int32_t CTarsa21EPPort::ReadPortRegister(std::uint32_t offset, std::uint32_t* data)
{
    if (PortDebugTraced())
        CToolLog::Instance().Debug << "ReadPortRegister  " << __LINE__
                                   << " CTarsa21EPPort::ReadPortRegister   m_PortBase  " << std::hex << m_PortBase
                                   << std::dec << std::endl;
    *data = m_pTarsa21RegControl ? m_pTarsa21RegControl->SMNRegRead32(m_PortBase + offset, true) : 0;
    return 1;
}

std::int32_t CTarsa21EPPort::WritePortRegister(std::uint32_t offset, std::uint32_t data)
{
    if (PortDebugTraced())
        CToolLog::Instance().Debug << "WritePortRegister  " << __LINE__
                                   << " CTarsa21EPPort::WritePortRegister   m_PortBase  " << std::hex << m_PortBase
                                   << std::dec << std::endl;
    if (m_pTarsa21RegControl)
        m_pTarsa21RegControl->SMNRegWrite32(m_PortBase + offset, data, true);
    return 1;
}

std::int32_t CTarsa21EPPort::ReadCoreRegister(std::uint32_t offset, std::uint32_t* data)
{
    if (PortDebugTraced())
        CToolLog::Instance().Debug << "ReadCoreRegister  " << __LINE__
                                   << " CTarsa21EPPort::ReadCoreRegister   m_CoreBase  " << std::hex << m_CoreBase
                                   << std::dec << std::endl;
    *data = m_pTarsa21RegControl ? m_pTarsa21RegControl->SMNRegRead32(m_CoreBase + offset, true) : 0;
    return 1;
}

std::int32_t CTarsa21EPPort::WriteCoreRegister(std::uint32_t offset, std::uint32_t data)
{
    if (PortDebugTraced())
        CToolLog::Instance().Debug << "WriteCoreRegister  " << __LINE__
                                   << " CTarsa21EPPort::WriteCoreRegister   m_CoreBase  " << std::hex << m_CoreBase
                                   << std::dec << std::endl;
    if (m_pTarsa21RegControl)
        m_pTarsa21RegControl->SMNRegWrite32(m_CoreBase + offset, data, true);
    return 1;
}

std::uint32_t CTarsa21EPPort::SMNIND_RD(std::uint32_t baseaddr, std::uint32_t offset, std::uint32_t size)
{
    const std::uint32_t address = baseaddr | offset;
    const std::uint32_t value = m_pTarsa21RegControl ? m_pTarsa21RegControl->SMNRegRead32(address, true) : 0;
    CToolLog::Instance().Debug << "CTarsa21EPPort::SMNIND_RD() Reading register baseaddr: " << std::hex << baseaddr
                               << ", addr32 :" << address << "  size" << size << "     (offset << 1):" << (offset << 1)
                               << ", data32 : 0x" << value << std::dec << std::endl;
    return value;
}

void CTarsa21EPPort::SMNIND_WR(std::uint32_t baseaddr, std::uint32_t offset, std::uint32_t size, std::uint32_t data)
{
    const std::uint32_t address = baseaddr | offset;
    CToolLog::Instance().Debug << "CTarsa21EPPort::SMNIND_WR() Writing register baseaddr: " << std::hex << baseaddr
                               << ", addr32 :" << address << ", (offset << 1) :" << (offset << 1) << ", size  "
                               << size << ",  data  " << data << std::dec << std::endl;
    if (m_pTarsa21RegControl)
        m_pTarsa21RegControl->SMNRegWrite32(address, data, true);
}

std::uint32_t CTarsa21EPPort::PHY_RD(CGraphicsDevice* device, std::uint32_t phybase, std::uint32_t offset,
                                     std::uint32_t size)
{
    auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(device);
    if (!gpu) {
        CToolLog::Instance().Error << "ERROR: CTarsa21EPPort::PHY_RD() p_lgfxDev is NULL. " << std::endl;
        return 0;
    }
    // The word holding the register: SMN is addressed in dwords.
    const std::uint32_t address = (phybase | offset) & ~3u;
    const std::uint32_t word = gpu->ReadSMNReg32(address);
    const std::uint32_t value = size == 2 ? (offset & 2 ? word >> 16 : word & 0xFFFF) : word;
    CToolLog::Instance().Debug << "CTarsa21EPPort::PHY_RD()  ID " << gpu->GetIndex()
                               << " Reading PHY register phybase: " << std::hex << phybase << ", addr32 :" << address
                               << " data32 :" << value << "     (offset):" << offset << std::dec << "  size" << size
                               << " self Index " << gpu->GetIndex() << std::endl;
    return value;
}

void CTarsa21EPPort::PHY_WR(CGraphicsDevice* device, std::uint32_t phybase, std::uint32_t offset, std::uint32_t size,
                            std::uint32_t data)
{
    auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(device);
    if (!gpu) {
        CToolLog::Instance().Error << "ERROR: CTarsa21EPPort::PHY_WR() p_lgfxDev is NULL. " << std::endl;
        return;
    }
    const std::uint32_t address = (phybase | offset) & ~3u;
    const std::uint32_t word = gpu->ReadSMNReg32(address);
    CToolLog::Instance().Debug << "CTarsa21EPPort::PHY_WR() : ID " << gpu->GetIndex()
                               << " Writing PHY register phybase: " << std::hex << phybase << ", addr32 :" << address
                               << " offset :" << offset << ", size  " << size << ",  data  " << data
                               << "  p_lgfxDev->ReadSMNReg32(addr32) " << word << std::dec << " self Index "
                               << gpu->GetIndex() << std::endl;
    if (size == 2) {
        const std::uint32_t now = gpu->ReadSMNReg32(address);
        const std::uint32_t merged =
            offset & 2 ? (now & 0xFFFF) | ((data & 0xFFFF) << 16) : (now & 0xFFFF0000u) | (data & 0xFFFF);
        gpu->WriteSMNReg32(address, merged);
    } else {
        gpu->WriteSMNReg32(address, data);
    }
}

std::uint8_t CTarsa21EPPort::EsmRateOf(std::uint16_t word)
{
    if (!(word & 0x8000))
        return 0;
    // Truncating toward zero: 0x1E gives (30 - 32) / 10 = 0, so 16.
    return std::uint8_t((std::int32_t((word >> 8) & 0x7F) - 32) / 10 + 16);
}

void CTarsa21EPPort::GetLinkDetails(LinkDetails& details, std::uint8_t selector)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "CTarsa21EPPort::GetLinkDetails: Entry    " << std::endl;
    const bool all = selector == DETAIL_ALL;
    if (all || (selector & DETAIL_ASPM))
        details.aspm = std::uint8_t(ReadPCIReg16(0x68) & 3);
    if (all || (selector & DETAIL_POWER_STATE))
        details.powerState = std::uint8_t(ReadPCIReg32(0x54) & 3);
    if (all || (selector & (DETAIL_LINK_SPEED | DETAIL_LINK_WIDTH))) {
        vestrel::CPCIECaps caps(m_pPortPCIEDev ? static_cast<vestrel::CPCIDevice*>(m_pPortPCIEDev) : this);
        if (caps.m_bFound) {
            details.linkSpeed = caps.GetCurrentLinkSpeed();
            details.linkWidth = caps.GetNegotiatedLinkWidth();
        } else {
            const std::uint16_t status = ReadPCIReg16(0x7A);
            details.linkSpeed = std::uint8_t(status & 0xF);
            details.linkWidth = std::uint8_t((status >> 4) & 0x3F);
        }
    }
    if (all || (selector & DETAIL_LINK_STATE)) {
        if (m_bLtssmIsL0) {
            details.linkState = kLtssmL0;
        } else {
            std::uint32_t state = 0;
            ReadCoreRegister(0x294, &state);
            details.linkState = std::uint8_t(state & 0x3F);
        }
    }
    if (all || (selector & DETAIL_ESM_RATE)) {
        const std::uint16_t word = ReadPCIReg16(0x3D0);
        log.Debug << "Tarsa21 - Esm Register value." << std::hex << word << std::dec << std::endl;
        m_esmRate = EsmRateOf(word);
    }
    log.Debug << "CTarsa21EPPort::GetLinkDetails: Exit    " << std::endl;
}

void CTarsa21EPPort::GetPortDetails(std::uint8_t& nbio, std::uint8_t& core, std::uint8_t& port)
{
    nbio = 0;
    core = m_Core;
    port = m_Port;
    CToolLog::Instance().Debug << "CTarsa21EPPort::GetPortDetails:    core " << unsigned(m_Core) << ", port "
                               << unsigned(m_Port) << std::endl;
}

std::uint32_t CTarsa21EPPort::GetPCSBase()
{
    CToolLog::Instance().Debug << "GetPCSBase  " << __LINE__ << std::endl;
    return 0x11AE0600;
}

void CTarsa21EPPort::SetRecvMarginTestReqFields()
{
    CToolLog& log = CToolLog::Instance();
    if (!m_pPortPCIEDev)
        return;
    log.Debug << "SetRecvMarginTestReqFields  " << __LINE__ << " : m_pPortPCIEDev : ";
    describe(log.Debug, m_pPortPCIEDev);
    log.Debug << std::endl;
    vestrel::CPCIECaps caps(m_pPortPCIEDev);
    if (!caps.m_bFound) {
        log.Error << "SetRecvMarginTestReqFields  " << __LINE__ << " ERROR: CPCIECaps NOT valid: m_pPortPCIEDev : ";
        describe(log.Error, m_pPortPCIEDev);
        log.Error << std::endl;
        return;
    }
    prepare(caps, m_SavedPortLinkCtl, m_SavedPortLinkCtl2);
    m_portSaved = true;
    if (m_pParentPCIEDev) {
        vestrel::CPCIECaps parent(m_pParentPCIEDev);
        if (parent.m_bFound) {
            prepare(parent, m_SavedParentLinkCtl, m_SavedParentLinkCtl2);
            m_parentSaved = true;
        }
    }
    log.Debug << "SetRecvMarginTestReqFields  " << __LINE__ << "  EXIT  " << std::endl;
}

void CTarsa21EPPort::RestoretRecvMarginTestReqFields()
{
    CToolLog& log = CToolLog::Instance();
    if (!m_pPortPCIEDev)
        return;
    log.Debug << "RestoretRecvMarginTestReqFields  " << __LINE__ << " : m_pPortPCIEDev : ";
    describe(log.Debug, m_pPortPCIEDev);
    log.Debug << std::endl;
    vestrel::CPCIECaps caps(m_pPortPCIEDev);
    if (!caps.m_bFound) {
        log.Error << "RestoretRecvMarginTestReqFields  " << __LINE__
                  << " ERROR: CPCIECaps NOT valid: m_pPortPCIEDev : ";
        describe(log.Error, m_pPortPCIEDev);
        log.Error << std::endl;
        return;
    }
    // Only what a set saved goes back: a restore without one would write zeros into the link controls.
    if (m_portSaved) {
        caps.WriteCapReg16(kLinkControl, std::uint16_t(m_SavedPortLinkCtl));
        caps.WriteCapReg16(kLinkControl2, std::uint16_t(m_SavedPortLinkCtl2));
        m_portSaved = false;
    }
    if (m_pParentPCIEDev && m_parentSaved) {
        vestrel::CPCIECaps parent(m_pParentPCIEDev);
        if (parent.m_bFound) {
            log.Debug << "RestoretRecvMarginTestReqFields  " << __LINE__ << " : Parent : ";
            describe(log.Debug, m_pParentPCIEDev);
            log.Debug << std::endl;
            parent.WriteCapReg16(kLinkControl, std::uint16_t(m_SavedParentLinkCtl));
            parent.WriteCapReg16(kLinkControl2, std::uint16_t(m_SavedParentLinkCtl2));
        }
        m_parentSaved = false;
    }
    log.Debug << "RestoretRecvMarginTestReqFields  " << __LINE__ << "  EXIT  " << std::endl;
}
