// South-bridge root ports: speed and width changes through the A-Link root-complex port registers
// (0xA1 training, 0xA2 width, 0xA4 speed, 0xA5 state) and the core hold register 0x40.
#include "links/JHRCLinks.h"

#include <ostream>
#include <string>

#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "access/ToolLog.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"

using namespace hvx::links;

CJH800RCLink::CJH800RCLink(vestrel::CPCIDevice* device) : CRCGeneric(device)
{
    m_nSBPort = m_nDevFn % 4;
    m_Options.bPrivateRegisterOffered = true;
    m_Options.bTargetSpeedOverrideOffered = true;
    m_Options.bForceDisableHWSpeedChangeOffered = true;
    m_Options.bForceDisableHWSpeedChange = GetForceDisableHWSpeedChange();
    if (IsRenegotiationSupported()) {
        m_Options.bUpDownReconfig = true;
        m_Options.bShortReconfig = false;
        m_Options.bLongReconfig = false;
    }
}

std::uint32_t CJH800RCLink::Read(std::uint32_t index)
{
    return RCINDPregr32(m_nSBPort, index);
}

void CJH800RCLink::Write(std::uint32_t index, std::uint32_t value)
{
    RCINDPregw32(m_nSBPort, index, value);
}

void CJH800RCLink::SetBits(std::uint32_t index, std::uint32_t mask, bool set)
{
    const std::uint32_t v = Read(index);
    Write(index, set ? (v | mask) : (v & ~mask));
}

bool CJH800RCLink::GetPCIELinkSpeed(int* speed)
{
    const std::uint32_t v = Read(0xA4);
    if (v == 0xFFFFFFFF)
        return false;
    if (speed)
        *speed = (v >> 11) & 1 ? 1 : 0;
    return true;
}

void CJH800RCLink::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "ELN JH800 RC");
}

void CJH900RCLink::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "ELN JH900 RC");
}

bool CJH800RCLink::GetShortReconfig()
{
    return (Read(0xA2) >> 11) & 1;
}

bool CJH800RCLink::IsRenegotiationSupported()
{
    return (Read(0xA2) >> 9) & 1;
}

bool CJH800RCLink::IsLinkSupported()
{
    std::uint16_t vendor = 0xFFFF;
    PCI_readword(m_nSegment, m_Bn, m_nDevFn, 0, &vendor);
    return IsKnownVendor(vendor);
}

void CJH800RCLink::SetShortReconfig(bool enable)
{
    SetBits(0xA2, 0x800, enable);
}

bool CJH800RCLink::GetForceDisableHWSpeedChange()
{
    return (Read(0xA4) >> 6) & 1;
}

bool CJH800RCLink::SetForceDisableHWSpeedChange(bool on)
{
    SetBits(0xA4, 0x40, on);
    return true;
}

bool CJH800RCLink::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    if (!options)
        return false;
    if (options->bUseRetrain)
        return CRCGeneric::SetPCIELinkSpeed(speed, options);
    if (options->bUsePrivateRegister)
        return SetPCIELinkSpeedPrivateRegister(speed, options);
    if (!options->bUseTargetSpeedOverride)
        return false;
    std::uint32_t caps = 0;
    PCI_readdword(m_nSegment, m_Bn, m_nDevFn, 0x64, &caps);
    if ((caps & 0xF) == 1)
        return false;
    const std::string where = std::string(GetClassName()) + "::SetPCIELinkSpeed()";
    SetBits(0xA1, 0x40, true);
    SetBits(0xA4, 0x2, true);
    SetBits(0xA4, 0x4, speed == 1);
    SetBits(0xA4, 1u << 18, true);
    if (!BoundedWait(where.c_str(), "PCIE_LC_STATE0", [&] { return (Read(0xA5) & 0xFF) == 0x10; }))
        return false;
    SetBits(0xA4, 0x80, true);
    bool cleared = false;
    for (int i = 0; i < 1000 && !cleared; ++i)
        cleared = !(Read(0xA4) & 0x80);
    if (!cleared)
        return false;
    const std::uint32_t v = Read(0xA4);
    Write(0xA4, v & ~0x80u);
    const bool gen2 = (v >> 11) & 1;
    if (speed == 1 ? !gen2 : gen2)
        return false;
    SetBits(0xA1, 0x40, false);
    SetBits(0xA4, 0x2, false);
    return true;
}

bool CJH800RCLink::SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options)
{
    CToolLog& log = CToolLog::Instance();
    const char* name = GetClassName();
    if (m_pDevice)
        log.Debug << std::dec << name << "::SetPCIELinkSpeedPrivateRegister(), m_Bn = 0x" << std::hex
                  << unsigned(m_pDevice->m_nBus) << ", m_Dn = 0x" << unsigned(m_pDevice->m_nDevice) << ", FN = 0x"
                  << unsigned(m_pDevice->m_nFunction) << std::dec << std::endl;
    if (!options || !options->bUsePrivateRegister || !m_pDevice || speed < 0 || speed > 4)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return false;
    SetTargetLinkSpeed(speed);
    if (static_cast<int>(caps.GetLinkStatus() & 0xF) - 1 != speed) {
        const std::uint32_t v = Read(0xA4) | 0x80;
        Write(0xA4, v);
        log.Debug << std::dec << name << "::SetPCIELinkSpeedPrivateRegister(), pcieLcSpeedCntl = 0x" << std::hex << v << std::dec
                  << std::endl;
        BoundedWait((std::string(name) + "::SetPCIELinkSpeedPrivateRegister()").c_str(), "Link Training",
                    [&] { return !(caps.GetLinkStatus() & 0x800); });
        SetBits(0xA4, 0x80, false);
    }
    const unsigned now = caps.GetLinkStatus() & 0xF;
    log.Debug << std::dec << name << "::SetPCIELinkSpeedPrivateRegister(), sequence complete, new link speed = " << now
              << ", target link speed = " << speed << std::endl;
    return static_cast<int>(now) - 1 == speed;
}

void CJH800RCLink::Scrambling(const LinkOptions& options)
{
    const std::uint32_t v = Read(0xA1);
    if (options.bDisableScrambling)
        Write(0xA1, (v & ~0xFu) | 0x8);
    else if (v & 0xF)
        Write(0xA1, v & ~0x8u);
}

void CJH800RCLink::Save(const LinkOptions& options, std::uint32_t* saved)
{
    if (options.bSaveRestoreConfig)
        for (unsigned i = 0; i < 64; ++i)
            PCI_readdword(0, options.GfxBus, options.GfxDevFn, i * 4, &saved[i]);
}

void CJH800RCLink::Restore(const LinkOptions& options, const std::uint32_t* saved)
{
    if (options.bSaveRestoreConfig)
        for (unsigned i = 0; i < 64; ++i)
            PCI_writedword(0, options.GfxBus, options.GfxDevFn, i * 4, saved[i]);
}

bool CJH800RCLink::WaitWidth(const char* operation)
{
    return BoundedWait((std::string(GetClassName()) + "::" + operation + "()").c_str(), "PCIE_LC_LINK_WIDTH_CNTL",
                       [&] { return !(Read(0xA2) & 0x100); });
}

void CJH800RCLink::SetShortLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    CToolLog::Instance().Debug << GetClassName() << "::SetShortLinkWidth() - link = " << width << std::endl;
    std::uint32_t saved[64] = {};
    Save(*options, saved);
    Scrambling(*options);
    const std::uint32_t v = (Read(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7);
    Write(0xA2, v);
    Write(0xA2, v | 0x100);
    WaitWidth("SetShortLinkWidth");
    Restore(*options, saved);
}

void CJH800RCLink::SetLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    CToolLog::Instance().Debug << GetClassName() << "::SetLinkWidth() - link = " << width << std::endl;
    std::uint32_t saved[64] = {};
    Save(*options, saved);
    const std::uint32_t core = RCINDCregr32(0x40);
    RCINDCregw32(0x40, core | 1);
    Scrambling(*options);
    const std::uint32_t v = (Read(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7);
    Write(0xA2, v);
    Write(0xA2, v | 0x100);
    WaitWidth("SetLinkWidth");
    Restore(*options, saved);
    RCINDCregw32(0x40, core);
}

void CJH800RCLink::SetUpDownLinkWidth(int width, LinkOptions*)
{
    SetBits(0xA2, 0x1000, true);
    SetBits(0xA2, 0x2000, false);
    RCINDCregw32(0x40, RCINDCregr32(0x40) | 1);
    const std::uint32_t v = (Read(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7);
    const std::uint32_t bit10 = v & 0x400;
    Write(0xA2, v);
    Write(0xA2, v | 0x400);
    Write(0xA2, v | 0x500);
    const std::string where = std::string(GetClassName()) + "::SetUpDownLinkWidth()";
    BoundedWait(where.c_str(), "Link Training", [&] {
        std::uint32_t d = 0xFFFFFFFF;
        PCI_readdword(m_nSegment, m_Bn, m_nDevFn, 0x68, &d);
        return !(d & (1u << 27));
    });
    WaitWidth("SetUpDownLinkWidth");
    RCINDCregw32(0x40, RCINDCregr32(0x40) & ~1u);
    Write(0xA2, (Read(0xA2) & ~0x400u) | bit10);
}
