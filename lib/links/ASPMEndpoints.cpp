// ASPM entries of the graphics endpoints: timer register 0xA0 of the GPU's PCIe port (0x100100A0 of
// its PCIe indirect space on the DZ family).
#include "links/ASPMEndpoints.h"

#include "api/ELNDG_DeviceList.h"
#include "links/PCIELink.h"

using namespace hvx::links;

CASPM_ELN_TORVIK1_EP::CASPM_ELN_TORVIK1_EP(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access)
    : CASPMGeneric(device), m_pGfxAccess(access)
{
    FillTables(InactivitySet::B);
}

std::uint32_t CASPM_ELN_TORVIK1_EP::ReadTimerRegister()
{
    return m_pGfxAccess->PCIEPortRegRead32(0xA0);
}

void CASPM_ELN_TORVIK1_EP::WriteTimerRegister(std::uint32_t value)
{
    m_pGfxAccess->PCIEPortRegWrite32(0xA0, value);
}

bool CASPM_ELN_TORVIK1_EP::GetASPML1InactivityTimer(int* index, std::int32_t* value)
{
    return m_pGfxAccess && TimerGet(true, [this] { return ReadTimerRegister(); }, index, value);
}

bool CASPM_ELN_TORVIK1_EP::GetASPML0sInactivityTimer(int* index, std::int32_t* value)
{
    return m_pGfxAccess && TimerGet(false, [this] { return ReadTimerRegister(); }, index, value);
}

bool CASPM_ELN_TORVIK1_EP::SetASPML1InactivityTimer(unsigned index)
{
    return m_pGfxAccess && TimerSet(true, index, [this] { return ReadTimerRegister(); },
                                    [this](std::uint32_t v) { WriteTimerRegister(v); });
}

bool CASPM_ELN_TORVIK1_EP::SetASPML0sInactivityTimer(unsigned index)
{
    return m_pGfxAccess && TimerSet(false, index, [this] { return ReadTimerRegister(); },
                                    [this](std::uint32_t v) { WriteTimerRegister(v); });
}

void CASPM_ELN_TORVIK1_EP::GetName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "ELN EP (VGA Controller)");
}

std::uint32_t CASPM_ELN_TORVIK3_EP::ReadTimerRegister()
{
    return m_pGfxAccess->WXF_PCIEregpr32(0xA0);
}

void CASPM_ELN_TORVIK3_EP::WriteTimerRegister(std::uint32_t value)
{
    m_pGfxAccess->WXF_PCIEregpw32(0xA0, value);
}

CASPM_ELN_ULROW_EP::CASPM_ELN_ULROW_EP(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access)
    : CASPM_ELN_TORVIK3_EP(device, access)
{
    m_L0sInactivityTable.clear();
    m_L1InactivityTable.clear();
    FillTables(InactivitySet::A);
}

std::uint32_t CASPM_ELN_DZ_EP::ReadTimerRegister()
{
    return m_pGfxAccess->PCIERegRead32(0x100100A0);
}

void CASPM_ELN_DZ_EP::WriteTimerRegister(std::uint32_t value)
{
    m_pGfxAccess->PCIERegWrite32(0x100100A0, value);
}

void CASPM_ELN_INTERNAL_EP::GetName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "ELN EP (IGP)");
}
