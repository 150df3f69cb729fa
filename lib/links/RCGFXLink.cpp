// The root-port end of the link to a graphics card: construction, the speed methods and the reads of
// speed, width and the extended speed mode.
#include "links/RCGFXLink.h"

#include <ostream>

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"

using namespace hvx::links;

namespace {
constexpr std::uint32_t kTraining = 0x284;
constexpr std::uint32_t kSpeed = 0x290;
constexpr std::uint32_t kState0 = 0x294;
constexpr std::uint32_t kCntl3 = 0x2D4;

struct LayoutBits {
    unsigned enable;
    unsigned initiate;
    unsigned forceDisable;
};
LayoutBits BitsOf(CRCGFXLink::Layout layout)
{
    switch (layout) {
    case CRCGFXLink::LayoutM: return {11, 6, 3};
    case CRCGFXLink::LayoutS: return {3, 10, 9};
    case CRCGFXLink::LayoutD: return {2, 9, 8};
    default: return {1, 7, 6};
    }
}
} // namespace

CRCGFXLink::CRCGFXLink(vestrel::CPCIDevice* device) : CRCTorvik2(device)
{
    m_bUnhiddenIndirect = false;
    if (device) {
        m_nSecBus = device->ReadPCIReg8(0x19);
        m_nSubBus = device->ReadPCIReg8(0x1A);
    }
    const unsigned d = m_nDevFn / 8;
    const std::uint16_t id = m_nDeviceId;
    auto pick = [&](std::uint32_t value) { m_nCoreSelector = value; };
    if (m_bRP9603) {
        if (d <= 3 || (d >= 11 && d <= 12))
            pick(0);
        else if (d <= 8)
            pick(0x10000);
        else if (d <= 10)
            pick(0x20000);
    } else if (m_bRP1707 || m_bRP1412) {
        if (d <= 3)
            pick(0x2010000);
        else if (d <= 8)
            pick(0x1010000);
    } else if (m_bRP1512) {
        if (d >= 4 && d <= 8)
            pick(0x1010000);
    } else if (m_bRP1522) {
        if (d >= 4 && d <= 9)
            pick(0x1010000);
    } else if (m_bRP1439 || m_bRP1A02) {
        pick(0x1400000);
    } else if (id == 0x1425 || id == 0x1426 || id == 0x157C) {
        pick(d == 2 ? 0x1400000 : 0x1410000);
    } else if (IsExtendedSmnPort()) {
        pick(d == 1 ? 0x11140000 : 0x11280000);
    } else {
        if (d <= 3)
            pick(0x40000);
        else if (d <= 7)
            pick(0x70000);
        else if (d == 8)
            pick(0x50000);
        else if (d <= 10)
            pick(0x70000);
        else if (d <= 12)
            pick(0x60000);
        else if (d == 13)
            pick(0x30000);
    }
    m_Options.bForceDisableHWSpeedChangeOffered = true;
    m_Options.bForceDisableHWSpeedChange = GetForceDisableHWSpeedChange();
    m_Options.bUpDownReconfig = !IsGenericPathPort();
    m_Options.bShortReconfig = false;
    m_Options.bLongReconfig = false;
}

CRCGFXLink::Layout CRCGFXLink::GetLayout() const
{
    if (UsesPortRegisterMap() || IsExtendedSmnPort())
        return LayoutM;
    if (UsesPlatformPortAccess())
        return LayoutS;
    if (UsesDualCorePortAccess() || HasGen3SpeedLayout())
        return LayoutD;
    return LayoutL;
}

bool CRCGFXLink::IsLinkActive()
{
    std::uint16_t status = 0;
    PCI_readword(m_nSegment, m_Bn, m_nDevFn, 0x6A, &status);
    return status != 0xFFFF && (status & 0x2000);
}

bool CRCGFXLink::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    if (!options)
        return false;
    if (options->bUseRetrain || IsGenericPathPort())
        return CRCGeneric::SetPCIELinkSpeed(speed, options);
    if (options->bUsePrivateRegister)
        return SetPCIELinkSpeedPrivateRegister(speed, options);
    if (!options->bUseTargetSpeedOverride)
        return false;
    if (speed < 0 || speed > 4)
        return false;
    std::uint32_t caps = 0;
    PCI_readdword(m_nSegment, m_Bn, m_nDevFn, 0x64, &caps);
    if ((caps & 0xF) == 1)
        return false;

    const Layout layout = GetLayout();
    const LayoutBits bits = BitsOf(layout);
    const char* where = "CRCGFXLink::SetPCIELinkSpeed()";
    WritePortReg(kTraining, ReadPortReg(kTraining) | 0x40);
    std::uint32_t v = ReadPortReg(kSpeed) | (1u << bits.enable);
    WritePortReg(kSpeed, v);
    const std::uint32_t code = static_cast<std::uint32_t>(speed);
    switch (layout) {
    case LayoutM: v = (v & ~(7u << 12)) | (code << 12); break;
    case LayoutS: v = (v & ~(3u << 4)) | ((code >= 1 && code <= 3 ? code : 0) << 4); break;
    case LayoutD: v = (v & ~(3u << 3)) | ((code >= 1 && code <= 2 ? code : 0) << 3); break;
    case LayoutL: v = code == 1 ? (v | 4u) : (v & ~4u); break;
    }
    WritePortReg(kSpeed, v);
    const bool smnTransport = layout == LayoutM ? IsExtendedSmnPort() : layout == LayoutS;
    if (layout == LayoutM || layout == LayoutS) {
        WritePortReg(kCntl3, ReadPortReg(kCntl3) & ~0x80000000u);
    } else if (layout == LayoutD) {
        WritePortReg(kSpeed, ReadPortReg(kSpeed) & ~(1u << 22));
    } else {
        WritePortReg(kSpeed, ReadPortReg(kSpeed) | (1u << 18));
    }
    const bool wholeByte = layout == LayoutL || (layout == LayoutD && !UsesDualCorePortAccess());
    BoundedWait(where, "LC_CURRENT_STATE", [&] {
        const std::uint32_t state = ReadPortReg(kState0) & (wholeByte ? 0xFFu : 0x3Fu);
        return state == 0x10 || state == 0x1B;
    });
    const std::uint32_t trigger = layout == LayoutM ? 0x414 : kSpeed;
    const std::uint32_t t = ReadPortReg(trigger);
    const std::uint32_t u = ReadPortReg(0x300);
    const bool u15 = (u >> 15) & 1;
    bool standardRetrain = false;
    if ((UsesPortRegisterMap() || IsExtendedSmnPort()) && (t & 0x10) && !u15)
        standardRetrain = true;
    else if (UsesPlatformPortAccess() && (t & 0x40000000) && !u15)
        standardRetrain = true;
    else if (!UsesPlatformPortAccess() && (t & 0x10000000) && !u15)
        SetTargetLinkSpeed(speed);
    else {
        WritePortReg(trigger, t | (1u << bits.initiate));
        for (int poll = 0; poll < 20; ++poll) {
            if (!((ReadPortReg(trigger) >> bits.initiate) & 1))
                break;
            SleepMs(5);
        }
        WritePortReg(trigger, ReadPortReg(trigger) & ~(1u << bits.initiate));
    }
    (void)smnTransport;
    if (standardRetrain && m_pDevice) {
        vestrel::CPCIECaps pcie(m_pDevice);
        if (pcie.m_bFound) {
            const std::uint16_t control = pcie.GetLinkControl();
            SetTargetLinkSpeed(speed);
            pcie.SetLinkControl(static_cast<std::uint16_t>(control | 0x20));
            BoundedWait(where, "Link Training", [&] { return !(pcie.GetLinkStatus() & 0x800); });
        }
    }
    WritePortReg(kTraining, ReadPortReg(kTraining) & ~0x40u);
    WritePortReg(kSpeed, ReadPortReg(kSpeed) & ~(1u << bits.enable));
    SleepMs(10);
    const std::uint32_t s = ReadPortReg(kSpeed);
    switch (layout) {
    case LayoutM: return ((s >> 5) & 7) == code;
    case LayoutS: return ((s >> 14) & 3) == (code <= 3 ? code : 0);
    case LayoutD: return ((s >> 13) & 3) == (code == 1 || code == 2 ? code : 0);
    default: return ((s >> 11) & 1) == (code == 1 ? 1u : 0u);
    }
}

bool CRCGFXLink::SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options)
{
    if (!m_pDevice || IsGenericPathPort())
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    CToolLog& log = CToolLog::Instance();
    log.Debug << std::dec << "CRCGFXLink::SetPCIELinkSpeedPrivateRegister(), m_Bn = 0x" << std::hex << unsigned(m_pDevice->m_nBus)
              << ", m_Dn = 0x" << unsigned(m_pDevice->m_nDevice) << ", FN = 0x" << unsigned(m_pDevice->m_nFunction)
              << std::dec << std::endl;
    if (!options || !options->bUsePrivateRegister || !caps.m_bFound || speed < 0 || speed > 4)
        return false;
    SetTargetLinkSpeed(speed);
    int current = -1;
    if (!(GetPCIELinkSpeed(&current) && current == speed)) {
        const Layout layout = GetLayout();
        const std::uint32_t trigger = layout == LayoutM ? 0x414 : kSpeed;
        const unsigned initiate = BitsOf(layout).initiate;
        const std::uint32_t value = ReadPortReg(trigger) | (1u << initiate);
        WritePortReg(trigger, value);
        log.Debug << std::dec << "CRCGFXLink::SetPCIELinkSpeedPrivateRegister(), pcieLcSpeedCntl = 0x" << std::hex << value
                  << std::dec << std::endl;
        for (int poll = 0; poll < 30; ++poll) {
            if (!(caps.GetLinkStatus() & 0x800))
                break;
            SleepMs(5);
        }
        WritePortReg(trigger, ReadPortReg(trigger) & ~(1u << initiate));
    }
    log.Debug << std::dec << "CRCGFXLink::SetPCIELinkSpeedPrivateRegister(), sequence complete, new link speed = "
              << (caps.GetLinkStatus() & 0xF) << ", target link speed = " << speed << std::endl;
    SleepMs(10);
    current = -1;
    return GetPCIELinkSpeed(&current) && current == speed;
}

bool CRCGFXLink::GetPCIELinkSpeed(int* speed)
{
    if (IsGenericPathPort())
        return CPCIELinkGeneric::GetPCIELinkSpeed(speed);
    const std::uint32_t value = ReadPortReg(kSpeed);
    if (value == 0xFFFFFFFF)
        return false;
    CToolLog::Instance().Debug << std::dec << " CRCGFXLink::GetPCIELinkSpeed : PCIE_LC_SPEED_CNTL : 0x" << std::hex << value
                               << std::dec << std::endl;
    int code = 0;
    if (!IsLinkActive()) {
        code = 6;
    } else {
        switch (GetLayout()) {
        case LayoutM:
            if (IsExtendedSmnPort() && !UsesPortRegisterMap()) {
                const unsigned field = (value >> 5) & 7;
                code = field >= 1 && field <= 4 ? static_cast<int>(field) : 0;
            } else {
                const unsigned field = (value >> 5) & 7;
                code = field <= 4 ? static_cast<int>(field) : 6;
            }
            break;
        case LayoutS: code = static_cast<int>((value >> 14) & 3); break;
        case LayoutD: {
            const unsigned field = (value >> 13) & 3;
            code = field == 1 || field == 2 ? static_cast<int>(field) : 0;
            break;
        }
        case LayoutL: code = (value >> 11) & 1 ? 1 : 0; break;
        }
    }
    if (speed)
        *speed = code;
    return true;
}

bool CRCGFXLink::GetESMSpeed(int* speed)
{
    CToolLog& log = CToolLog::Instance();
    int current = -1;
    GetPCIELinkSpeed(&current);
    if (!(IsVendralHostPort() && current == 3)) {
        log.Debug << std::dec << "CRCGFXLink::GetESMSpeed() - Not in Gen4 speed." << std::endl;
        return false;
    }
    const std::uint32_t value = m_pDevice ? m_pDevice->ReadPCIReg32(0x3D0) : 0xFFFFFFFF;
    log.Debug << std::dec << "CRCGFXLink::GetESMSpeed() - Esm Register value." << std::hex << value << std::dec << std::endl;
    if (value != 0xFFFFFFFF && (value & 0x8000)) {
        if (speed)
            *speed = (static_cast<int>((value >> 8) & 0x7F) - 32) / 10 + 16;
        return true;
    }
    log.Debug << std::dec << "CRCGFXLink::GetESMSpeed() - Esm Not enabled." << std::endl;
    return false;
}

void CRCGFXLink::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    if (UsesPortRegisterMap())
        CopyName(buffer, capacity, m_bCXL ? "ELN RC [CXL]" : "ELN RC");
    else
        CopyName(buffer, capacity, m_bRP1483 ? "Vendral RC" : "ELN RC");
}

int CRCGFXLink::GetPCIELinkWidth()
{
    return IsGenericPathPort() ? CPCIELinkGeneric::GetPCIELinkWidth() : CRCTorvik2::GetPCIELinkWidth();
}

bool CRCGFXLink::IsPCIELinkWidthSupported(int width)
{
    if (IsGenericPathPort())
        return CPCIELinkGeneric::IsPCIELinkWidthSupported(width);
    if (!IsLinkActive() || width == 5)
        return false;
    const unsigned lanes = LanesOfWidthCode(width);
    if (lanes == 0 || width > 6)
        return false;
    std::uint32_t caps = 0;
    PCI_readdword(m_nSegment, m_Bn, m_nDevFn, 0x64, &caps);
    return ((caps >> 4) & 0x3F) >= lanes;
}

bool CRCGFXLink::GetForceDisableHWSpeedChange()
{
    const Layout layout = GetLayout();
    const std::uint32_t reg = layout == LayoutM ? 0x414 : kSpeed;
    return (ReadPortReg(reg) >> BitsOf(layout).forceDisable) & 1;
}

bool CRCGFXLink::SetForceDisableHWSpeedChange(bool on)
{
    const Layout layout = GetLayout();
    const std::uint32_t reg = layout == LayoutM ? 0x414 : kSpeed;
    const std::uint32_t bit = 1u << BitsOf(layout).forceDisable;
    const std::uint32_t value = ReadPortReg(reg);
    WritePortReg(reg, on ? (value | bit) : (value & ~bit));
    return true;
}

void CRCGFXLink::ReadLinkCapabilities(int* width, int* speed)
{
    std::uint32_t caps = 0;
    PCI_readdword(m_nSegment, m_Bn, m_nDevFn, 0x64, &caps);
    m_nMaxSpeed = caps & 0xF;
    m_nMaxWidth = (caps >> 4) & 0x3F;
    if (width)
        *width = static_cast<int>(m_nMaxWidth);
    if (speed)
        *speed = static_cast<int>(m_nMaxSpeed);
}

void CRCGFXLink::ReadLinkStatus(int* width, int* speed)
{
    std::uint16_t status = 0;
    PCI_readword(m_nSegment, m_Bn, m_nDevFn, 0x6A, &status);
    m_nCurrentSpeed = status & 0xF;
    m_nLinkWidth = (status >> 4) & 0x3F;
    if (width)
        *width = static_cast<int>(m_nLinkWidth);
    if (speed)
        *speed = static_cast<int>(m_nCurrentSpeed);
}
