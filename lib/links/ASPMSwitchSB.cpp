// ASPM entries of the graphics-card switch port (GPU SMN 0x11140280/0x11140284) and of the south-bridge
// end of the north/south-bridge link (A-Link configuration register 0x68, port register 0xA0).
#include "links/ASPMSwitchSB.h"

#include <cstdio>
#include <stdexcept>

#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "api/ELNDG_DeviceList.h"
#include "links/PCIELink.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"

using namespace hvx::links;

namespace {
constexpr std::uint32_t kTimer = 0x11140280;
constexpr std::uint32_t kCompanion = 0x11140284;
} // namespace

CASPM_ELN_SW_GFX::CASPM_ELN_SW_GFX(vestrel::CPCIDevice* device) : CASPMGeneric(device)
{
    m_pDeviceList = std::make_unique<CELNDG_DeviceList>();
    std::uint8_t first = 0, last = 0;
    if (!GetSecondaryBusNumber(&first))
        first = 0;
    if (!GetSubordinateBusNumber(&last))
        last = 0;
    for (unsigned bus = first; bus <= last && !m_bGfxFound; ++bus) {
        for (std::uint32_t i = 0; i < m_pDeviceList->GetCount(); ++i) {
            DeviceRecord* record = nullptr;
            if (m_pDeviceList->GetDevice(i, &record) && record && record->bus == bus) {
                m_pGfxAccess = std::make_unique<CELNDG_ResourceAccess>(*record);
                m_bGfxFound = true;
                break;
            }
        }
    }
    if (!m_bGfxFound)
        throw std::runtime_error("CASPM_ELN_SW_GFX class cannot find GFX resource");
    FillTables(InactivitySet::A);
    SaveL0sCompanionBit();
}

CASPM_ELN_SW_GFX::~CASPM_ELN_SW_GFX()
{
    m_pGfxAccess.reset();
}

void CASPM_ELN_SW_GFX::SaveL0sCompanionBit()
{
    m_bSavedCompanionBit = (m_pGfxAccess->SMNRegRead32(kCompanion) >> 11) & 1;
}

void CASPM_ELN_SW_GFX::RestoreL0sCompanionBit()
{
    SetL0sCompanionBit(m_bSavedCompanionBit);
}

void CASPM_ELN_SW_GFX::SetL0sCompanionBit(bool on)
{
    const std::uint32_t v = m_pGfxAccess->SMNRegRead32(kCompanion);
    m_pGfxAccess->SMNRegWrite32(kCompanion, on ? (v | 0x800) : (v & ~0x800u));
}

void CASPM_ELN_SW_GFX::SetASPML0sEnable(bool enable)
{
    if (enable) {
        SaveL0sCompanionBit();
        SetL0sCompanionBit(true);
        CASPMGeneric::SetASPML0sEnable(true);
    } else {
        CASPMGeneric::SetASPML0sEnable(false);
        RestoreL0sCompanionBit();
        SetL0sCompanionBit(true);
    }
}

bool CASPM_ELN_SW_GFX::GetASPML1InactivityTimer(int* index, std::int32_t* value)
{
    return TimerGet(true, [this] { return m_pGfxAccess->SMNRegRead32(kTimer); }, index, value);
}

bool CASPM_ELN_SW_GFX::GetASPML0sInactivityTimer(int* index, std::int32_t* value)
{
    return TimerGet(false, [this] { return m_pGfxAccess->SMNRegRead32(kTimer); }, index, value);
}

bool CASPM_ELN_SW_GFX::SetASPML1InactivityTimer(unsigned index)
{
    return TimerSet(true, index, [this] { return m_pGfxAccess->SMNRegRead32(kTimer); },
                    [this](std::uint32_t v) { m_pGfxAccess->SMNRegWrite32(kTimer, v); });
}

bool CASPM_ELN_SW_GFX::SetASPML0sInactivityTimer(unsigned index)
{
    return TimerSet(false, index, [this] { return m_pGfxAccess->SMNRegRead32(kTimer); },
                    [this](std::uint32_t v) { m_pGfxAccess->SMNRegWrite32(kTimer, v); });
}

void CASPM_ELN_SW_GFX::GetName(char* buffer, std::size_t capacity)
{
    const DeviceRecord& r = m_pGfxAccess->GetRecord();
    char text[64];
    std::snprintf(text, sizeof text, "SWITCH - UP(EP GFX %d:%d:%d)", int(r.bus), int(r.device), int(r.function));
    CopyName(buffer, capacity, text);
}

bool CASPM_ELN_SW_GFX::IsASPMSupported()
{
    std::uint16_t vendor = 0xFFFF;
    PCI_readword(m_nSegment, m_nBus, m_nDevFn, 0, &vendor);
    if (!m_pDevice)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    return caps.m_bFound && IsKnownVendor(vendor) && caps.GetDevicePortType() == 5;
}

// ---- South-bridge end

CASPM_ELN_SB::CASPM_ELN_SB()
{
    FillTables(InactivitySet::B);
    CASPM_ELN_SB::IsASPMSupported();
}

bool CASPM_ELN_SB::IsASPMSupported()
{
    if (AXCFGregr32(0) != 0xFFFFFFFF)
        m_bPresent = true;
    return m_bPresent;
}

void CASPM_ELN_SB::SetASPML0sEnable(bool enable)
{
    if (!m_bPresent)
        return;
    const std::uint32_t v = AXCFGregr32(0x68);
    AXCFGregw32(0x68, enable ? (v | 1) : (v & ~1u));
}

void CASPM_ELN_SB::SetASPML1Enable(bool enable)
{
    if (!m_bPresent)
        return;
    const std::uint32_t v = AXCFGregr32(0x68);
    AXCFGregw32(0x68, enable ? (v | 2) : (v & ~2u));
}

bool CASPM_ELN_SB::IsASPML1Enabled()
{
    return m_bPresent && ((AXCFGregr32(0x68) >> 1) & 1);
}

bool CASPM_ELN_SB::IsASPML0sEnabled()
{
    return m_bPresent && (AXCFGregr32(0x68) & 1);
}

bool CASPM_ELN_SB::GetASPML1InactivityTimer(int* index, std::int32_t* value)
{
    return m_bPresent && TimerGet(true, [] { return AXINDPregr32(0xA0); }, index, value);
}

bool CASPM_ELN_SB::GetASPML0sInactivityTimer(int* index, std::int32_t* value)
{
    return m_bPresent && TimerGet(false, [] { return AXINDPregr32(0xA0); }, index, value);
}

bool CASPM_ELN_SB::SetASPML1InactivityTimer(unsigned index)
{
    return m_bPresent &&
           TimerSet(true, index, [] { return AXINDPregr32(0xA0); }, [](std::uint32_t v) { AXINDPregw32(0xA0, v); });
}

bool CASPM_ELN_SB::SetASPML0sInactivityTimer(unsigned index)
{
    return m_bPresent &&
           TimerSet(false, index, [] { return AXINDPregr32(0xA0); }, [](std::uint32_t v) { AXINDPregw32(0xA0, v); });
}

void CASPM_ELN_SB::GetName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "ELN EP - SB");
}

CASPM_ELN_JH800::CASPM_ELN_JH800()
{
    m_L0sInactivityTable.clear();
    m_L1InactivityTable.clear();
    FillTables(InactivitySet::A);
}

void CASPM_ELN_JH800::GetName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "ELN EP - JH800");
}

void CASPM_ELN_JH900::GetName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "ELN EP - JH900");
}
