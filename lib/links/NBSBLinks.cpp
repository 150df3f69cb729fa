// The north/south-bridge link: device objects of its ends and the link objects of both ends.
#include "links/NBSBLinks.h"

#include <ostream>

#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "access/ToolLog.h"
#include "pci/PCICaps.h"

using namespace hvx::links;

// ---- CPCIDeviceNBSB

CPCIDeviceNBSB::CPCIDeviceNBSB() : CPCIDeviceNBSB(0, 0, 8, 0) {}

CPCIDeviceNBSB::CPCIDeviceNBSB(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function)
{
    m_nSegment = segment;
    m_nBus = bus;
    m_nDevice = device;
    m_nFunction = function;
    m_sName = "RC_NBSB_PORT";
}

std::uint64_t CPCIDeviceNBSB::ReadPCIReg64(std::uint16_t offset)
{
    const std::uint64_t low = ReadPCIReg32(offset & 0xFF);
    return low | std::uint64_t(ReadPCIReg32((offset + 4) & 0xFF)) << 32;
}

bool CPCIDeviceNBSB::WritePCIReg64(std::uint16_t offset, std::uint64_t value)
{
    WritePCIReg32(offset & 0xFF, static_cast<std::uint32_t>(value));
    return WritePCIReg32((offset + 4) & 0xFF, static_cast<std::uint32_t>(value >> 32));
}

std::uint32_t CPCIDeviceNBSB::ReadPCIReg32(std::uint16_t offset)
{
    return PCI_readdwordUnhidden(m_nSegment, m_nBus, DevFn(), offset & 0xFF);
}

bool CPCIDeviceNBSB::WritePCIReg32(std::uint16_t offset, std::uint32_t value)
{
    return PCI_writedwordUnhidden(m_nSegment, m_nBus, DevFn(), offset & 0xFF, value) != 0;
}

std::uint16_t CPCIDeviceNBSB::ReadPCIReg16(std::uint16_t offset)
{
    // The dword at the offset rounded down, low half (as the hardware path reads it).
    return static_cast<std::uint16_t>(PCI_readdwordUnhidden(m_nSegment, m_nBus, DevFn(), offset & 0xFC));
}

bool CPCIDeviceNBSB::WritePCIReg16(std::uint16_t offset, std::uint16_t value)
{
    return PCI_writewordUnhidden(m_nSegment, m_nBus, DevFn(), offset & 0xFF, value) != 0;
}

std::uint8_t CPCIDeviceNBSB::ReadPCIReg8(std::uint16_t offset)
{
    return PCI_readbyteUnhidden(m_nSegment, m_nBus, DevFn(), offset & 0xFF);
}

bool CPCIDeviceNBSB::WritePCIReg8(std::uint16_t offset, std::uint8_t value)
{
    return PCI_writebyteUnhidden(m_nSegment, m_nBus, DevFn(), offset & 0xFF, value) != 0;
}

// ---- CPCIDeviceEPSB

CPCIDeviceEPSB::CPCIDeviceEPSB()
{
    m_sName = "RC_EPSB_PORT";
}

std::uint64_t CPCIDeviceEPSB::ReadPCIReg64(std::uint16_t offset)
{
    const std::uint64_t low = ReadPCIReg32(offset);
    return low | std::uint64_t(ReadPCIReg32(static_cast<std::uint16_t>(offset + 4))) << 32;
}

bool CPCIDeviceEPSB::WritePCIReg64(std::uint16_t offset, std::uint64_t value)
{
    WritePCIReg32(offset, static_cast<std::uint32_t>(value));
    return WritePCIReg32(static_cast<std::uint16_t>(offset + 4), static_cast<std::uint32_t>(value >> 32));
}

std::uint32_t CPCIDeviceEPSB::ReadPCIReg32(std::uint16_t offset)
{
    return AXCFGregr32(offset & 0xFF);
}

bool CPCIDeviceEPSB::WritePCIReg32(std::uint16_t offset, std::uint32_t value)
{
    AXCFGregw32(offset, value);
    return true;
}

std::uint16_t CPCIDeviceEPSB::ReadPCIReg16(std::uint16_t offset)
{
    // A 16-bit read of the A-Link configuration window always returns the low half of the dword the
    // index selects; the upper half (status words, Link Status, the capability register) comes from
    // the dword read.
    if (offset & 2)
        return static_cast<std::uint16_t>(AXCFGregr32(offset & 0xFC) >> 16);
    return AXCFGregr16(offset & 0xFFFC);
}

bool CPCIDeviceEPSB::WritePCIReg16(std::uint16_t offset, std::uint16_t value)
{
    AXCFGregw16(offset, value);
    return true;
}

std::uint8_t CPCIDeviceEPSB::ReadPCIReg8(std::uint16_t offset)
{
    return AXCFGregr8(offset);
}

bool CPCIDeviceEPSB::WritePCIReg8(std::uint16_t offset, std::uint8_t value)
{
    AXCFGregw8(offset, value);
    return true;
}

// ---- CRCNBSBLink

CRCNBSBLink::CRCNBSBLink(vestrel::CPCIDevice* device) : CRCTorvik2(device)
{
    if (device) {
        m_Bn = device->m_nBus;
        m_nDevFn = static_cast<std::uint8_t>(device->m_nDevice * 8 + (device->m_nFunction & 7));
    }
    const std::uint16_t id = PCI_readwordUnhidden(m_nSegment, m_Bn, m_nDevFn, 2);
    m_nDeviceId = id;
    switch (id) {
    case 0x1426:
        m_bRP1425 = true;
        break;
    case 0x1439:
        m_bNBSBPort = true;
        break;
    case 0x1418:
        m_bRP1412 = true;
        break;
    case 0x1516:
        m_bRP1512 = true;
        break;
    case 0x170D:
        m_bRP1707 = true;
        break;
    case 0x5A21:
        m_bRP5A16 = true;
        break;
    case 0x5982:
        m_bRP5978 = true;
        break;
    case 0x960A:
        m_bRP9603 = true;
        break;
    default:
        break;
    }
    if (IsGen2Supported()) {
        m_Options.bUseRetrain = true;
        m_Options.bForceDisableHWSpeedChangeOffered = true;
        m_Options.bForceDisableHWSpeedChange = GetForceDisableHWSpeedChange();
    }
    if (IsRenegotiationSupported()) {
        m_Options.bUpDownReconfig = true;
        m_Options.bShortReconfig = false;
        m_Options.bLongReconfig = false;
    }
}

bool CRCNBSBLink::GetPCIELinkSpeed(int* speed)
{
    const std::uint32_t v = Reg(0xA4);
    if (v == 0xFFFFFFFF)
        return false;
    int code = 0;
    if (HasGen3SpeedLayout()) {
        const unsigned field = (v >> 13) & 3;
        code = field == 1 || field == 2 ? static_cast<int>(field) : 0;
    } else {
        code = (v >> 11) & 1 ? 1 : 0;
    }
    if (speed)
        *speed = code;
    return true;
}

void CRCNBSBLink::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "RC SB");
}

bool CRCNBSBLink::IsLinkSupported()
{
    std::uint16_t vendor = 0xFFFF;
    PCI_readword(0, 0, 0, 0, &vendor);
    return IsKnownVendor(vendor);
}

bool CRCNBSBLink::GetForceDisableHWSpeedChange()
{
    return (Reg(0xA4) >> (HasGen3SpeedLayout() ? 8 : 6)) & 1;
}

bool CRCNBSBLink::SetForceDisableHWSpeedChange(bool on)
{
    const std::uint32_t bit = 1u << (HasGen3SpeedLayout() ? 8 : 6);
    const std::uint32_t v = Reg(0xA4);
    SetReg(0xA4, on ? (v | bit) : (v & ~bit));
    return true;
}

bool CRCNBSBLink::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    if (!options)
        return false;
    if (options->bUseRetrain)
        return CRCGeneric::SetPCIELinkSpeed(speed, options);
    if (options->bUsePrivateRegister)
        return SetPCIELinkSpeedPrivateRegister(speed, options);
    if (!options->bUseTargetSpeedOverride)
        return false;
    if ((PCI_readdwordUnhidden(m_nSegment, m_Bn, m_nDevFn, 0x64) & 0xF) == 1)
        return false;
    const bool newer = HasGen3SpeedLayout();
    const std::uint32_t enable = newer ? 0x4 : 0x2;
    const std::uint32_t initiate = newer ? 0x200 : 0x80;
    SetReg(0xA1, Reg(0xA1) | 0x40);
    SetReg(0xA4, Reg(0xA4) | enable);
    std::uint32_t v = Reg(0xA4);
    if (newer)
        v = (v & ~0x18u) | (static_cast<std::uint32_t>(speed == 1 || speed == 2 ? speed : 0) << 3);
    else
        v = speed == 1 ? (v | 0x4) : (v & ~0x4u);
    SetReg(0xA4, v);
    SetReg(0xA4, newer ? (Reg(0xA4) & ~(1u << 22)) : (Reg(0xA4) | (1u << 18)));
    if (!BoundedWait("CRCNBSBLink::SetPCIELinkSpeed()", "PCIE_LC_STATE0", [&] { return (Reg(0xA5) & 0xFF) == 0x10; }))
        return false;
    SetReg(0xA4, Reg(0xA4) | initiate);
    bool cleared = false;
    for (int i = 0; i < 1000 && !cleared; ++i)
        cleared = !(Reg(0xA4) & initiate);
    if (!cleared)
        return false;
    SetReg(0xA4, Reg(0xA4) & ~initiate);
    SleepMs(1);
    const std::uint32_t s = Reg(0xA4);
    const bool ok = newer ? ((s >> 13) & 3) == static_cast<std::uint32_t>(speed == 1 || speed == 2 ? speed : 0)
                          : (((s >> 11) & 1) != 0) == (speed == 1);
    if (!ok)
        return false;
    SetReg(0xA1, Reg(0xA1) & ~0x40u);
    SetReg(0xA4, Reg(0xA4) & ~enable);
    return true;
}

bool CRCNBSBLink::SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options)
{
    CToolLog& log = CToolLog::Instance();
    if (m_pDevice)
        log.Debug << "CRCNBSBLink::SetPCIELinkSpeedPrivateRegister(), m_Bn = 0x" << std::hex
                  << unsigned(m_pDevice->m_nBus) << ", m_Dn = 0x" << unsigned(m_pDevice->m_nDevice) << ", FN = 0x"
                  << unsigned(m_pDevice->m_nFunction) << std::dec << std::endl;
    if (!options || !options->bUsePrivateRegister || !m_pDevice || speed < 0 || speed > 4)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return false;
    SetTargetLinkSpeed(speed);
    const std::uint32_t initiate = HasGen3SpeedLayout() ? 0x200 : 0x80;
    if (static_cast<int>(caps.GetLinkStatus() & 0xF) - 1 != speed) {
        const std::uint32_t v = Reg(0xA4) | initiate;
        SetReg(0xA4, v);
        log.Debug << std::dec << "CRCNBSBLink::SetPCIELinkSpeedPrivateRegister(), pcieLcSpeedCntl = 0x" << std::hex << v
                  << std::dec << std::endl;
        BoundedWait("CRCNBSBLink::SetPCIELinkSpeedPrivateRegister()", "Link Training",
                    [&] { return !(caps.GetLinkStatus() & 0x800); });
        SetReg(0xA4, Reg(0xA4) & ~initiate);
    }
    const unsigned now = caps.GetLinkStatus() & 0xF;
    log.Debug << std::dec
              << "CRCNBSBLink::SetPCIELinkSpeedPrivateRegister(), sequence complete, new link speed = " << now
              << ", target link speed = " << speed << std::endl;
    return static_cast<int>(now) - 1 == speed;
}

std::uint32_t CRCNBSBLink::ReadHold()
{
    switch (m_nDeviceId) {
    case 0x1426:
        return PCIE_ReadPortIndReg2(m_nSegment, m_Bn, 0, 0x01420040);
    case 0x1439:
        return PCIE_ReadPortIndReg2(m_nSegment, m_Bn, 0, 0x01400040);
    case 0x170D:
    case 0x1516:
    case 0x1418:
        return PCIE_ReadPortIndReg2(m_nSegment, m_Bn, 0, 0x01010040);
    default:
        return NB_ReadPCIECoreIndReg(0x40);
    }
}

void CRCNBSBLink::WriteHold(std::uint32_t value)
{
    switch (m_nDeviceId) {
    case 0x1426:
        return PCIE_WritePortIndReg2(m_nSegment, m_Bn, 0, 0x01420040, value);
    case 0x1439:
        return PCIE_WritePortIndReg2(m_nSegment, m_Bn, 0, 0x01400040, value);
    case 0x170D:
    case 0x1516:
    case 0x1418:
        return PCIE_WritePortIndReg2(m_nSegment, m_Bn, 0, 0x01010040, value);
    default:
        return NB_WritePCIECoreIndReg(0x40, value);
    }
}

void CRCNBSBLink::Scrambling(const LinkOptions& options)
{
    const std::uint32_t v = Reg(0xA1);
    if (options.bDisableScrambling)
        SetReg(0xA1, (v & ~0xFu) | 0x8);
    else if (v & 0xF)
        SetReg(0xA1, v & ~0x8u);
}

bool CRCNBSBLink::WaitWidth(const char* where)
{
    return BoundedWait(where, "PCIE_LC_LINK_WIDTH_CNTL", [&] { return !(Reg(0xA2) & 0x100); });
}

void CRCNBSBLink::SetLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    const std::uint32_t hold = ReadHold();
    WriteHold(hold | 1);
    Scrambling(*options);
    const std::uint32_t v = (Reg(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7);
    SetReg(0xA2, v);
    SetReg(0xA2, v | 0x100);
    WaitWidth("CRCNBSBLink::SetLinkWidth()");
    WriteHold(hold);
}

void CRCNBSBLink::SetShortLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    const std::uint32_t w = static_cast<std::uint32_t>(width) & 7;
    CToolLog::Instance().Debug << std::dec << "CRCNBSBLink::SetShortLinkWidth() - link = " << width << std::endl;
    Scrambling(*options);
    AXINDPregw32(0xA2, (AXINDPregr32(0xA2) & ~7u) | w);
    const std::uint32_t v = (Reg(0xA2) & ~7u) | w;
    SetReg(0xA2, v);
    SetReg(0xA2, v | 0x100);
    AXCFGregr32(0);
    WaitWidth("CRCNBSBLink::SetShortLinkWidth()");
}

void CRCNBSBLink::SetUpDownLinkWidth(int width, LinkOptions*)
{
    SetReg(0xA2, Reg(0xA2) | 0x1000);
    SetReg(0xA2, Reg(0xA2) & ~0x2000u);
    WriteHold(ReadHold() | 1);
    const std::uint32_t v = (Reg(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7);
    SetReg(0xA2, v);
    const std::uint32_t bit10 = v & 0x400;
    SetReg(0xA2, v | 0x400);
    AXINDPregw32(0xB1, AXINDPregr32(0xB1) | 0x800000);
    SetReg(0xA2, v | 0x500);
    BoundedWait("CRCNBSBLink::SetUpDownLinkWidth()", "Link Training",
                [&] { return !(PCI_readdwordUnhidden(m_nSegment, m_Bn, m_nDevFn, 0x68) & (1u << 27)); });
    WaitWidth("CRCNBSBLink::SetUpDownLinkWidth()");
    WriteHold(ReadHold() & ~1u);
    SetReg(0xA2, (Reg(0xA2) & ~0x400u) | bit10);
}

// ---- CEPSBLink

CEPSBLink::CEPSBLink(vestrel::CPCIDevice* device) : CPCIELink(device)
{
    if (IsGen2Supported()) {
        m_Options.bTargetSpeedOverrideOffered = true;
        m_Options.bPrivateRegisterOffered = true;
        m_Options.bUsePrivateRegister = true;
        m_Options.bForceDisableHWSpeedChangeOffered = true;
        m_Options.bForceDisableHWSpeedChange = (AXINDPregr32(0xA4) >> 6) & 1;
    }
    if (IsRenegotiationSupported()) {
        m_Options.bUpDownReconfig = true;
        m_Options.bShortReconfig = false;
        m_Options.bLongReconfig = false;
    }
}

bool CEPSBLink::IsGen2Supported()
{
    if (!m_pDevice)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    return caps.m_bFound && (caps.GetLinkCapabilities() & 0xF) >= 2 && caps.GetCapabilityVersion() > 1;
}

bool CEPSBLink::GetPCIELinkSpeed(int* speed)
{
    const std::uint32_t v = AXINDPregr32(0xA4);
    if (v == 0xFFFFFFFF)
        return false;
    CToolLog::Instance().Debug << "CEPSBLink::GetPCIELinkSpeed() : pcieLcSpeedCntl = 0x" << std::hex << v << std::dec
                               << std::endl;
    if (speed)
        *speed = (v >> 11) & 1 ? 1 : 0;
    return true;
}

bool CEPSBLink::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    if (!options)
        return false;
    CToolLog& log = CToolLog::Instance();
    std::uint32_t v = AXINDPregr32(0xA4) | 0x8;
    AXINDPregw32(0xA4, v);
    v &= ~0x10u;
    AXINDPregw32(0xA4, v);
    AXINDPregw32(0xA4, v | 0x40);
    if (options->bUsePrivateRegister)
        return SetPCIELinkSpeedPrivateRegister(speed, options);
    if (!options->bUseTargetSpeedOverride)
        return false;
    v = AXINDPregr32(0xA4) | 0x2;
    AXINDPregw32(0xA4, v);
    AXINDPregw32(0xA4, speed == 1 ? (v | 0x4) : (v & ~0x4u));
    AXINDPregw32(0xA4, AXINDPregr32(0xA4) | 0x80);
    bool cleared = false;
    for (int i = 0; i < 1000 && !cleared; ++i)
        cleared = !(AXINDPregr32(0xA4) & 0x80);
    if (!cleared)
        log.Error << std::dec
                  << "CEPSBLink::SetPCIELinkSpeed() : Time out while waiting for INIITATE SPEED CHANGE bit to return 0"
                  << std::endl;
    AXINDPregw32(0xA4, AXINDPregr32(0xA4) & ~0x2u);
    const bool gen2 = (AXINDPregr32(0xA4) >> 11) & 1;
    if (speed == 1 ? gen2 : !gen2)
        return true;
    log.Error << std::dec << "CEPSBLink::SetPCIELinkSpeed() : Link speed switch to " << (speed == 1 ? "GEN2" : "GEN1")
              << " failed" << std::endl;
    return false;
}

bool CEPSBLink::SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options)
{
    if (!options || !options->bUsePrivateRegister || !m_pDevice || speed < 0 || speed > 4)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return false;
    SetTargetLinkSpeed(speed);
    AXINDPregw32(0xA4, AXINDPregr32(0xA4) | 0x80);
    if (static_cast<int>(caps.GetLinkStatus() & 0xF) - 1 == speed)
        return true;
    CToolLog::Instance().Error
        << std::dec
        << "CEPSBLink::SetPCIELinkSpeedPrivateRegister() : Target Link speed not reached, target = " << speed
        << std::endl;
    return false;
}

void CEPSBLink::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "EP SB");
}

bool CEPSBLink::GetShortReconfig()
{
    return (AXINDPregr32(0xA2) >> 11) & 1;
}

bool CEPSBLink::IsRenegotiationSupported()
{
    const std::uint32_t v = AXINDPregr32(0xA2);
    return v != 0xFFFFFFFF && (v & 0x200);
}

bool CEPSBLink::IsLinkSupported()
{
    std::uint16_t vendor = 0xFFFF;
    PCI_readword(0, 0, 0, 0, &vendor);
    return IsKnownVendor(vendor);
}

void CEPSBLink::SetShortReconfig(bool enable)
{
    const std::uint32_t v = AXINDPregr32(0xA2);
    AXINDPregw32(0xA2, enable ? (v | 0x800) : (v & ~0x800u));
}

int CEPSBLink::GetPCIELinkWidth()
{
    const unsigned field = (AXINDPregr32(0xA2) >> 4) & 7;
    return field >= 1 && field <= 3 ? static_cast<int>(field) : 9;
}

bool CEPSBLink::GetForceDisableHWSpeedChange()
{
    return (AXINDPregr32(0xA4) >> 6) & 1;
}

bool CEPSBLink::SetForceDisableHWSpeedChange(bool on)
{
    const std::uint32_t v = AXINDPregr32(0xA4);
    AXINDPregw32(0xA4, on ? (v | 0x40) : (v & ~0x40u));
    return true;
}

void CEPSBLink::SetLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    const std::uint32_t c = AXINDCregr32(0x40);
    AXINDCregw32(0x40, c | 1);
    const std::uint32_t a1 = AXINDPregr32(0xA1);
    if (options->bDisableScrambling)
        AXINDPregw32(0xA1, (a1 & ~0xFu) | 0x8);
    else if (a1 & 0xF)
        AXINDPregw32(0xA1, a1 & ~0x8u);
    const std::uint32_t v = (AXINDPregr32(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7);
    AXINDPregw32(0xA2, v);
    AXINDPregw32(0xA2, v | 0x100);
    BoundedWait("CEPSBLink::SetLinkWidth()", "PCIE_LC_LINK_WIDTH_CNTL", [] { return !(AXINDPregr32(0xA2) & 0x100); });
    AXINDCregw32(0x40, c);
}

void CEPSBLink::SetShortLinkWidth(int width, LinkOptions*)
{
    const std::uint32_t w = static_cast<std::uint32_t>(width) & 7;
    const std::uint32_t nb = PCIE_ReadPortIndRegUnhidden(0, 0, 8 * 8, 0xA2);
    PCIE_WritePortIndRegUnhidden(0, 0, 8 * 8, 0xA2, (nb & ~7u) | w);
    AXINDPregw32(0xA2, (AXINDPregr32(0xA2) & ~7u) | w | 0x100);
    BoundedWait("CEPSBLink::SetShortLinkWidth()", "PCIE_LC_LINK_WIDTH_CNTL",
                [] { return !(AXINDPregr32(0xA2) & 0x100); });
}

void CEPSBLink::SetUpDownLinkWidth(int width, LinkOptions*)
{
    CToolLog::Instance().Debug << std::dec << "CEPSBLink::SetUpDownLinkWidth(), target = " << width << std::endl;
    std::uint32_t v = AXINDPregr32(0xA2);
    const std::uint32_t bit10 = v & 0x400;
    AXINDPregw32(0xA2, v | 0x400 | 0x1000);
    v = (AXINDPregr32(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7) | 0x100;
    AXINDPregw32(0xA2, v);
    SleepMs(1);
    v = AXINDPregr32(0xA2);
    AXINDPregw32(0xA2, (v & ~0x400u) | bit10);
}
