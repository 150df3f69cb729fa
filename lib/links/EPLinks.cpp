// Endpoint links: the generic endpoint names, and the graphics endpoints' speed and width sequences on
// the GPU's PCIe port registers (0xA1 training, 0xA2 width, 0xA4 speed, 0xBB rate modes).
#include "links/EPLinks.h"

#include <ostream>

#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"

using namespace hvx::links;

void CEPGeneric::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    if (!m_pDevice)
        return CopyName(buffer, capacity, "EP - non-PCIE");
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return CopyName(buffer, capacity, "EP - non-PCIE");
    const char* text = "EP - UNKNOWN";
    switch (caps.GetDevicePortType()) {
    case 0: text = "EP - NATIVE"; break;
    case 1: text = "EP - LEGACY"; break;
    case 9: text = "EP - INTEGRATED"; break;
    case 10: text = "EP - RC EVENT CTRL"; break;
    default: break;
    }
    CopyName(buffer, capacity, text);
}

void CEPGFXInternal::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "EP - IGP");
}

// ---- Torvik1

CEPGFXTorvik1::CEPGFXTorvik1(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access)
    : CEPGeneric(device), m_pAccess(access)
{
}

void CEPGFXTorvik1::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "EP GFX");
}

std::uint32_t CEPGFXTorvik1::PortRead(std::uint32_t index)
{
    return m_pAccess ? m_pAccess->PCIEPortRegRead32(index) : 0xFFFFFFFF;
}

void CEPGFXTorvik1::PortWrite(std::uint32_t index, std::uint32_t value)
{
    if (m_pAccess)
        m_pAccess->PCIEPortRegWrite32(index, value);
}

void CEPGFXTorvik1::WaitIdle()
{
    if (m_pAccess)
        m_pAccess->WaitWhileGfxBusy();
}

bool CEPGFXTorvik1::GetShortReconfig()
{
    return (PortRead(0xA2) >> 11) & 1;
}

void CEPGFXTorvik1::SetShortReconfig(bool enable)
{
    const std::uint32_t v = PortRead(0xA2);
    PortWrite(0xA2, enable ? (v | 0x800) : (v & ~0x800u));
}

void CEPGFXTorvik1::SetLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    WaitIdle();
    std::uint32_t saved[64] = {};
    if (options->bSaveRestoreConfig && m_pDevice)
        for (unsigned i = 0; i < 64; ++i)
            saved[i] = m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(i * 4));
    PortWrite(0xA2, (PortRead(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7) | 0x100);
    if (!options->bSkipSettleWait)
        SleepMs(1);
    BoundedWait("CEPGFXTorvik1::SetLinkWidth()", "PCIE_LC_LINK_WIDTH_CNTL", [&] { return !(PortRead(0xA2) & 0x100); });
    if (options->bSaveRestoreConfig && m_pDevice)
        for (unsigned i = 0; i < 64; ++i)
            m_pDevice->WritePCIReg32(static_cast<std::uint16_t>(i * 4), saved[i]);
}

int CEPGFXTorvik1::GetPCIELinkWidth()
{
    const unsigned field = (PortRead(0xA2) >> 4) & 7;
    if (field == 0)
        return 6;
    return field == 7 ? 9 : static_cast<int>(field);
}

bool CEPGFXTorvik1::IsPCIELinkWidthSupported(int width)
{
    if (!m_pDevice || width < 1 || width > 6)
        return false;
    static const unsigned more[] = {0, 0, 1, 3, 7, 11, 15};
    return ((m_pDevice->ReadPCIReg32(0x64) >> 4) & 0x3F) > more[width];
}

// ---- Torvik3

CEPGFXTorvik3::CEPGFXTorvik3(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access)
    : CEPGeneric(device), m_pAccess(access)
{
}

void CEPGFXTorvik3::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "EP GFX");
}

std::uint32_t CEPGFXTorvik3::ReadPortRegister(std::uint32_t index)
{
    if (!m_pAccess)
        return 0xFFFFFFFF;
    m_pAccess->MMRegWrite32(0x38, index);
    return m_pAccess->MMRegRead32(0x3C);
}

void CEPGFXTorvik3::WritePortRegister(std::uint32_t index, std::uint32_t value)
{
    if (!m_pAccess)
        return;
    m_pAccess->MMRegWrite32(0x38, index);
    m_pAccess->MMRegWrite32(0x3C, value);
}

void CEPGFXTorvik3::WaitIdle()
{
    if (m_pAccess)
        BoundedWait("CEPGFXTorvik3::WaitIdle()", "0x8010",
                    [&] { return !(m_pAccess->MMRegRead32(0x8010) & 0x80000000u); });
}

void CEPGFXTorvik3::SaveConfig(const LinkOptions& options, std::uint32_t* saved)
{
    if (options.bSaveRestoreConfig && m_pDevice)
        for (unsigned i = 0; i < 64; ++i)
            saved[i] = m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(i * 4));
}

void CEPGFXTorvik3::RestoreConfig(const LinkOptions& options, const std::uint32_t* saved)
{
    if (options.bSaveRestoreConfig && m_pDevice)
        for (unsigned i = 0; i < 64; ++i)
            m_pDevice->WritePCIReg32(static_cast<std::uint16_t>(i * 4), saved[i]);
}

bool CEPGFXTorvik3::WaitReconfigured(const char* where)
{
    return BoundedWait(where, "PCIE_LC_LINK_WIDTH_CNTL", [&] { return !(ReadPortRegister(0xA2) & 0x100); });
}

bool CEPGFXTorvik3::GetShortReconfig()
{
    return (ReadPortRegister(0xA2) >> 11) & 1;
}

void CEPGFXTorvik3::SetShortReconfig(bool enable)
{
    const std::uint32_t v = ReadPortRegister(0xA2);
    WritePortRegister(0xA2, enable ? (v | 0x800) : (v & ~0x800u));
}

void CEPGFXTorvik3::SetLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    WaitIdle();
    std::uint32_t saved[64] = {};
    SaveConfig(*options, saved);
    WritePortRegister(0xA2, (ReadPortRegister(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7) | 0x100);
    if (!options->bSkipSettleWait)
        SleepMs(1);
    WaitReconfigured("CEPGFXTorvik3::SetLinkWidth()");
    RestoreConfig(*options, saved);
}

void CEPGFXTorvik3::SetShortLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    const std::uint32_t w = static_cast<std::uint32_t>(width) & 7;
    WaitIdle();
    std::uint32_t saved[64] = {};
    SaveConfig(*options, saved);
    if (m_nUpBus != 0xFF || m_nUpDevFn != 0xFF) {
        const std::uint32_t up = PCIE_ReadPortIndReg(m_nSegment, m_nUpBus, m_nUpDevFn, 0xA2);
        PCIE_WritePortIndReg(m_nSegment, m_nUpBus, m_nUpDevFn, 0xA2, (up & ~7u) | w);
    }
    WritePortRegister(0xA2, (ReadPortRegister(0xA2) & ~7u) | w | 0x100);
    WaitReconfigured("CEPGFXTorvik3::SetShortLinkWidth()");
    RestoreConfig(*options, saved);
}

bool CEPGFXTorvik3::IsPCIELinkWidthSupported(int width)
{
    if (width >= 1 && width <= 4)
        return true;
    return width == 6 || m_bX12Allowed;
}

// ---- Torvik3 Gen2

CEPGFXTorvik3Gen2::CEPGFXTorvik3Gen2(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access)
    : CEPGFXTorvik3(device, access)
{
    m_Options.bTargetSpeedOverrideOffered = true;
    m_Options.bPrivateRegisterOffered = true;
    m_Options.bUsePrivateRegister = true;
    m_Options.bForceDisableHWSpeedChangeOffered = true;
    m_Options.bForceDisableHWSpeedChange = (ReadPortRegister(0xA4) >> 6) & 1;
    m_Options.bUpDownReconfig = true;
    m_Options.bShortReconfig = false;
    m_Options.bLongReconfig = false;
}

bool CEPGFXTorvik3Gen2::GetPCIELinkSpeed(int* speed)
{
    const std::uint32_t v = ReadPortRegister(0xA4);
    if (v == 0xFFFFFFFF)
        return false;
    CToolLog::Instance().Debug << std::dec << "CEPGFXTorvik3Gen2::GetPCIELinkSpeed() : pcieLcSpeedCntl = 0x" << std::hex << v
                               << std::dec << std::endl;
    if (speed)
        *speed = (v >> 11) & 1 ? 1 : 0;
    return true;
}

bool CEPGFXTorvik3Gen2::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    int current = -1;
    if (GetPCIELinkSpeed(&current) && current == speed)
        return true;
    if (!options)
        return false;
    CToolLog& log = CToolLog::Instance();
    std::uint32_t v = ReadPortRegister(0xA4) | 0x8;
    WritePortRegister(0xA4, v);
    v &= ~0x10u;
    WritePortRegister(0xA4, v);
    WritePortRegister(0xA4, v | 0x40);
    if (options->bUsePrivateRegister)
        return SetPCIELinkSpeedPrivateRegister(speed, options);
    if (!options->bUseTargetSpeedOverride)
        return false;
    v = ReadPortRegister(0xA4) | 0x2;
    WritePortRegister(0xA4, v);
    WritePortRegister(0xA4, speed == 1 ? (v | 0x4) : (v & ~0x4u));
    WritePortRegister(0xA4, ReadPortRegister(0xA4) | 0x80);
    bool cleared = false;
    for (int i = 0; i < 1000 && !cleared; ++i)
        cleared = !(ReadPortRegister(0xA4) & 0x80);
    if (!cleared)
        log.Error << std::dec << "CEPGFXTorvik3Gen2::SetPCIELinkSpeed() : Time out while waiting for INIITATE SPEED CHANGE bit to "
                     "return 0"
                  << std::endl;
    WritePortRegister(0xA4, ReadPortRegister(0xA4) & ~0x2u);
    const bool gen2 = (ReadPortRegister(0xA4) >> 11) & 1;
    if (speed == 1 ? gen2 : !gen2)
        return true;
    log.Error << std::dec << "CEPGFXTorvik3Gen2::SetPCIELinkSpeed() : Link speed switch to " << (speed == 1 ? "GEN2" : "GEN1")
              << " failed" << std::endl;
    return false;
}

bool CEPGFXTorvik3Gen2::SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options)
{
    if (!options || !options->bUsePrivateRegister || !m_pDevice || speed < 0 || speed > 4)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return false;
    SetTargetLinkSpeed(speed);
    const bool gen3 = ForceBit() == 8;
    const std::uint32_t v = ReadPortRegister(0xA4);
    if (gen3)
        WritePortRegister(0xA4, v | 0x200);
    else if (m_pAccess)
        m_pAccess->WXF_PCIEregpw32(0xA4, v | 0x80);
    if (static_cast<int>(caps.GetLinkStatus() & 0xF) - 1 == speed)
        return true;
    CToolLog::Instance().Error << ClassName()
                               << "::SetPCIELinkSpeedPrivateRegister() : Target Link speed not reached, target = "
                               << speed << std::endl;
    return false;
}

bool CEPGFXTorvik3Gen2::IsRenegotiationSupported()
{
    return (ReadPortRegister(0xA2) >> 9) & 1;
}

void CEPGFXTorvik3Gen2::SetLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    CToolLog::Instance().Debug << std::dec << "CEPGFXTorvik3Gen2::SetLinkWidth() : link = " << width << std::endl;
    WaitIdle();
    std::uint32_t saved[64] = {};
    SaveConfig(*options, saved);
    std::uint32_t v = (ReadPortRegister(0xA2) & ~(7u | 0x400 | 0x800)) | (static_cast<std::uint32_t>(width) & 7);
    WritePortRegister(0xA2, v | 0x100 | 0x80);
    if (!options->bSkipSettleWait)
        SleepMs(1);
    WaitReconfigured("CEPGFXTorvik3Gen2::SetLinkWidth()");
    RestoreConfig(*options, saved);
}

void CEPGFXTorvik3Gen2::UpDown(int width, const char* name, bool gen3, bool dz)
{
    CToolLog::Instance().Debug << name << "::SetUpDownLinkWidth(), target = " << width << std::endl;
    WaitIdle();
    std::uint32_t v = ReadPortRegister(0xA2);
    const std::uint32_t keep = v & (0x400u | (gen3 ? 0x600000u : 0u));
    v = (v & ~0x100u) | 0x400 | 0x1000;
    if (dz)
        v &= ~(0x800u | 0x2000u);
    if (gen3)
        v = (v & ~0x600000u) | 0x400000u;
    WritePortRegister(0xA2, v);
    WritePortRegister(0xA2, (ReadPortRegister(0xA2) & ~7u) | (static_cast<std::uint32_t>(width) & 7) | 0x100);
    for (int i = 0; i < 5; ++i) {
        SleepMs(1);
        ReadPortRegister(0xA2);
    }
    v = ReadPortRegister(0xA2) & ~(0x100u | 0x400u | (gen3 ? 0x600000u : 0u));
    WritePortRegister(0xA2, v | keep);
}

void CEPGFXTorvik3Gen2::SetUpDownLinkWidth(int width, LinkOptions*)
{
    UpDown(width, "CEPGFXTorvik3Gen2", false, false);
}

bool CEPGFXTorvik3Gen2::GetForceDisableHWSpeedChange()
{
    return (ReadPortRegister(0xA4) >> ForceBit()) & 1;
}

bool CEPGFXTorvik3Gen2::SetForceDisableHWSpeedChange(bool on)
{
    const std::uint32_t v = ReadPortRegister(0xA4);
    WritePortRegister(0xA4, on ? (v | (1u << ForceBit())) : (v & ~(1u << ForceBit())));
    return true;
}

// ---- Ulrow09: the whole change through the logged port accesses.

bool CEPGFXUlrow09::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    if (!m_pAccess || !options)
        return false;
    CELNDG_ResourceAccess& a = *m_pAccess;
    a.WXF_PCIEregpw32(0xA4, (a.WXF_PCIEregpr32(0xA4) & ~0x10u) | 0x8 | 0x40);
    if (options->bUsePrivateRegister)
        return SetPCIELinkSpeedPrivateRegister(speed, options);
    if (!options->bUseTargetSpeedOverride)
        return false;
    const std::uint32_t s = a.WXF_PCIEregpr32(0xA4);
    a.WXF_PCIEregpw32(0xA1, a.WXF_PCIEregpr32(0xA1) | 0x40);
    a.WXF_PCIEregpw32(0xA4, speed == 1 ? (s | 0x4) : (s & ~0x4u));
    a.WXF_PCIEregpw32(0xA4, a.WXF_PCIEregpr32(0xA4) | 0x80);
    bool cleared = false;
    for (int i = 0; i < 1000 && !cleared; ++i)
        cleared = !(a.WXF_PCIEregpr32(0xA4) & 0x80);
    CToolLog& log = CToolLog::Instance();
    if (!cleared) {
        log.Error << std::dec << "CEPGFXUlrow09::SetPCIELinkSpeed() : Time out while waiting for INIITATE SPEED CHANGE bit to "
                     "return 0"
                  << std::endl;
        return false;
    }
    a.WXF_PCIEregpw32(0xA1, a.WXF_PCIEregpr32(0xA1) & ~0x40u);
    const bool gen2 = (a.WXF_PCIEregpr32(0xA4) >> 11) & 1;
    if (speed == 1 ? gen2 : !gen2)
        return true;
    log.Error << std::dec << "CEPGFXUlrow09::SetPCIELinkSpeed() : Link speed switch to " << (speed == 1 ? "GEN2" : "GEN1")
              << " failed" << std::endl;
    return false;
}

// ---- Torvik3 Gen3

CEPGFXTorvik3Gen3::CEPGFXTorvik3Gen3(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access)
    : CEPGFXTorvik3Gen2(device, access)
{
    m_Options.bPrivateRegisterOffered = false;
    m_Options.bUsePrivateRegister = false;
    m_Options.bUseTargetSpeedOverride = true;
    m_Options.bForceDisableHWSpeedChange = (ReadPortRegister(0xA4) >> 8) & 1;
}

bool CEPGFXTorvik3Gen3::GetPCIELinkSpeed(int* speed)
{
    const std::uint32_t v = ReadPortRegister(0xA4);
    if (v == 0xFFFFFFFF)
        return false;
    CToolLog::Instance().Debug << std::dec << "CEPGFXTorvik3Gen3::GetPCIELinkSpeed() : pcieLcSpeedCntl = 0x" << std::hex << v
                               << std::dec << std::endl;
    const unsigned field = (v >> 13) & 3;
    if (field == 3)
        return false;
    if (speed)
        *speed = static_cast<int>(field);
    return true;
}

bool CEPGFXTorvik3Gen3::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    int current = -1;
    if (GetPCIELinkSpeed(&current) && current == speed)
        return true;
    if (!options)
        return false;
    if (options->bUsePrivateRegister)
        return SetPCIELinkSpeedPrivateRegister(speed, options);
    if (!options->bUseTargetSpeedOverride)
        return false;
    std::uint32_t v = (ReadPortRegister(0xA4) & ~(0x40u | 0x200u)) | 0x20 | 0x100;
    WritePortRegister(0xA4, v);
    const std::uint32_t target = speed == 1 || speed == 2 ? static_cast<std::uint32_t>(speed) : 0;
    if (target)
        WritePortRegister(0xA4, v | (target == 1 ? 0x1u : 0x2u));
    v = ReadPortRegister(0xA4) | 0x4;
    WritePortRegister(0xA4, v);
    v = (v & ~0x18u) | (target << 3);
    WritePortRegister(0xA4, v);
    WritePortRegister(0xA4, v | 0x200);
    for (int i = 0; i < 5; ++i) {
        SleepMs(1);
        ReadPortRegister(0xA4);
    }
    std::uint32_t r = ReadPortRegister(0xA4);
    bool l1 = false;
    if (m_pDevice) {
        vestrel::CPCIECaps caps(m_pDevice);
        l1 = caps.m_bFound && caps.IsASPML1Enabled();
    }
    CToolLog& log = CToolLog::Instance();
    if (r & 0x200) {
        r &= ~0x200u;
        if (!l1)
            r &= ~0x4u;
        WritePortRegister(0xA4, r);
        log.Error << std::dec << "CEPGFXTorvik3Gen3::SetPCIELinkSpeed() : LC_INITIATE_LINK_SPEED_CHANGE not clear" << std::endl;
        return false;
    }
    WritePortRegister(0xA4, l1 ? r : (r & ~0x4u));
    const std::uint32_t s = ReadPortRegister(0xA4);
    const bool ok = speed == 2 ? (s & 0x4000) != 0 : speed == 1 ? (s & 0x2000) != 0 : (s & 0x6000) == 0;
    if (ok)
        return true;
    log.Error << std::dec << "CEPGFXTorvik3Gen3::SetPCIELinkSpeed() : Link speed switch to "
              << (speed == 2 ? "GEN3" : speed == 1 ? "GEN2" : "GEN1") << " failed" << std::endl;
    return false;
}

bool CEPGFXTorvik3Gen3::SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options)
{
    return CEPGFXTorvik3Gen2::SetPCIELinkSpeedPrivateRegister(speed, options);
}

bool CEPGFXTorvik3Gen3::IsRenegotiationSupported()
{
    const std::uint32_t v = ReadPortRegister(0xA2);
    if (!(v & 0x200))
        return false;
    const unsigned mode = (v >> 21) & 3;
    if (mode <= 2)
        return true;
    int current = -1;
    return GetPCIELinkSpeed(&current) && current == 1;
}

void CEPGFXTorvik3Gen3::SetUpDownLinkWidth(int width, LinkOptions*)
{
    UpDown(width, "CEPGFXTorvik3Gen3", true, false);
}

// ---- DZ / FZ

CEPGFXDZ::CEPGFXDZ(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access) : CEPGFXTorvik3Gen3(device, access)
{
    m_Options.bForceDisableHWSpeedChange = (ReadPortRegister(0xA4) >> 8) & 1;
}

std::uint32_t CEPGFXDZ::ReadPortRegister(std::uint32_t index)
{
    if (!m_pAccess)
        return 0xFFFFFFFF;
    m_pAccess->MMRegWrite32(0x38, index | 0x10010000);
    return m_pAccess->MMRegRead32(0x3C);
}

void CEPGFXDZ::WritePortRegister(std::uint32_t index, std::uint32_t value)
{
    if (!m_pAccess)
        return;
    m_pAccess->MMRegWrite32(0x38, index | 0x10010000);
    m_pAccess->MMRegWrite32(0x3C, value);
}

bool CEPGFXDZ::IsRenegotiationSupported()
{
    return (ReadPortRegister(0xA2) >> 9) & 1;
}

void CEPGFXDZ::SetUpDownLinkWidth(int width, LinkOptions*)
{
    UpDown(width, "CEPGFXDZ", true, true);
}

CEPGFXFZ::CEPGFXFZ(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access) : CEPGFXDZ(device, access)
{
    ReadRateModes();
}

bool CEPGFXFZ::SetRateMode(bool enable, int rate)
{
    std::uint32_t v = ReadPortRegister(0xBB);
    if (rate >= 0 && rate <= 2)
        v = enable ? (v | (1u << (2 * rate))) : (v & ~(1u << (2 * rate)));
    WritePortRegister(0xBB, v);
    return true;
}

bool CEPGFXFZ::ReadRateModes()
{
    const std::uint32_t v = ReadPortRegister(0xBB);
    for (int rate = 0; rate < 3; ++rate)
        m_Options.RateMode1[rate] = (v >> (2 * rate)) & 1;
    return true;
}
