// ASPM entries of chipset, south-bridge and processor root ports.
#include "links/ASPMRootPorts.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "access/ToolLog.h"
#include "links/PCIELink.h"
#include "pci/PCICaps.h"

using namespace hvx::links;

// ---- CASPM_ELN_RC

CASPM_ELN_RC::CASPM_ELN_RC(vestrel::CPCIDevice* device) : CASPMGeneric(device)
{
    FillTables(InactivitySet::B);
    RebuildCapability();
}

void CASPM_ELN_RC::UseTableSetA()
{
    m_L0sInactivityTable.clear();
    m_L1InactivityTable.clear();
    FillTables(InactivitySet::A);
}

std::uint32_t CASPM_ELN_RC::ReadTimerRegister()
{
    return PCIE_ReadPortIndReg(m_nSegment, m_nBus, m_nDevFn, 0xA0);
}

void CASPM_ELN_RC::WriteTimerRegister(std::uint32_t value)
{
    PCIE_WritePortIndReg(m_nSegment, m_nBus, m_nDevFn, 0xA0, value);
}

bool CASPM_ELN_RC::GetASPML1InactivityTimer(int* index, std::int32_t* value)
{
    return TimerGet(true, [this] { return ReadTimerRegister(); }, index, value);
}

bool CASPM_ELN_RC::GetASPML0sInactivityTimer(int* index, std::int32_t* value)
{
    return TimerGet(false, [this] { return ReadTimerRegister(); }, index, value);
}

bool CASPM_ELN_RC::SetASPML1InactivityTimer(unsigned index)
{
    return TimerSet(true, index, [this] { return ReadTimerRegister(); },
                    [this](std::uint32_t v) { WriteTimerRegister(v); });
}

bool CASPM_ELN_RC::SetASPML0sInactivityTimer(unsigned index)
{
    return TimerSet(false, index, [this] { return ReadTimerRegister(); },
                    [this](std::uint32_t v) { WriteTimerRegister(v); });
}

void CASPM_ELN_RC::GetName(char* buffer, std::size_t capacity)
{
    CopyName(buffer, capacity, "ELN RC (PCI-to-PCI Bridge)");
}

// ---- Visibility-wrapped north ends

#define HVX_WRAP(Class, Type, Call)                                                                                   \
    SaveVisibility();                                                                                                  \
    SetVisible(true);                                                                                                  \
    Type result = Call;                                                                                                \
    RestoreVisibility();                                                                                               \
    return result;
#define HVX_WRAP_VOID(Call)                                                                                            \
    SaveVisibility();                                                                                                  \
    SetVisible(true);                                                                                                  \
    Call;                                                                                                              \
    RestoreVisibility();

#define HVX_WRAPPED_OPERATIONS(Class)                                                                                  \
    bool Class::IsASPML0sSupported() { HVX_WRAP(Class, bool, CASPMGeneric::IsASPML0sSupported()) }                    \
    bool Class::IsASPML1Supported() { HVX_WRAP(Class, bool, CASPMGeneric::IsASPML1Supported()) }                      \
    void Class::SetASPML0sEnable(bool enable) { HVX_WRAP_VOID(CASPMGeneric::SetASPML0sEnable(enable)) }                \
    void Class::SetASPML1Enable(bool enable) { HVX_WRAP_VOID(CASPMGeneric::SetASPML1Enable(enable)) }                  \
    bool Class::IsASPML1Enabled() { HVX_WRAP(Class, bool, CASPMGeneric::IsASPML1Enabled()) }                          \
    bool Class::IsASPML0sEnabled() { HVX_WRAP(Class, bool, CASPMGeneric::IsASPML0sEnabled()) }                        \
    bool Class::SetASPML1InactivityTimer(unsigned index)                                                              \
    {                                                                                                                  \
        HVX_WRAP(Class, bool, CASPM_ELN_RC::SetASPML1InactivityTimer(index))                                           \
    }                                                                                                                  \
    bool Class::SetASPML0sInactivityTimer(unsigned index)                                                             \
    {                                                                                                                  \
        HVX_WRAP(Class, bool, CASPM_ELN_RC::SetASPML0sInactivityTimer(index))                                          \
    }                                                                                                                  \
    bool Class::GetASPML1InactivityTimer(int* index, std::int32_t* value)                                             \
    {                                                                                                                  \
        HVX_WRAP(Class, bool, CASPM_ELN_RC::GetASPML1InactivityTimer(index, value))                                    \
    }                                                                                                                  \
    bool Class::GetASPML0sInactivityTimer(int* index, std::int32_t* value)                                            \
    {                                                                                                                  \
        HVX_WRAP(Class, bool, CASPM_ELN_RC::GetASPML0sInactivityTimer(index, value))                                   \
    }                                                                                                                  \
    void Class::GetName(char* buffer, std::size_t capacity)                                                           \
    {                                                                                                                  \
        CopyName(buffer, capacity, "ELN RC SB");                                                                       \
    }
HVX_WRAPPED_OPERATIONS(CASPM_ELN_RC_NBSB)
HVX_WRAPPED_OPERATIONS(CASPM_ELN_RC_NBSB1)
#undef HVX_WRAPPED_OPERATIONS
#undef HVX_WRAP
#undef HVX_WRAP_VOID

CASPM_ELN_RC_NBSB::CASPM_ELN_RC_NBSB(vestrel::CPCIDevice* device) : CASPM_ELN_RC(device)
{
    UseTableSetA();
    SaveVisibility();
    SetVisible(true);
    AddCapability();
    RestoreVisibility();
}

// Misc register 0 of the north bridge: index 0x60 (with write-enable bit 7), data 0x64 of 0:0.0.
void CASPM_ELN_RC_NBSB::SaveVisibility()
{
    PCI_writedword(0, 0, 0, 0x60, 0x80);
    std::uint32_t v = 0;
    PCI_readdword(0, 0, 0, 0x64, &v);
    m_bWasVisible = (v >> 6) & 1;
}

void CASPM_ELN_RC_NBSB::SetVisible(bool on)
{
    PCI_writedword(0, 0, 0, 0x60, 0x80);
    std::uint32_t v = 0;
    PCI_readdword(0, 0, 0, 0x64, &v);
    PCI_writedword(0, 0, 0, 0x64, on ? (v | 0x40) : (v & ~0x40u));
}

void CASPM_ELN_RC_NBSB::RestoreVisibility()
{
    PCI_writedword(0, 0, 0, 0x60, 0x80);
    std::uint32_t v = 0;
    PCI_readdword(0, 0, 0, 0x64, &v);
    v = m_bWasVisible ? (v | 0x40) : (v & ~0x40u);
    PCI_writedword(0, 0, 0, 0x60, 0x80);
    PCI_writedword(0, 0, 0, 0x64, v);
}

CASPM_ELN_RC_NBSB1::CASPM_ELN_RC_NBSB1(vestrel::CPCIDevice* device) : CASPM_ELN_RC(device)
{
    UseTableSetA();
    SaveVisibility();
    SetVisible(true);
    AddCapability();
    RestoreVisibility();
}

// Hide bits 0 and 2 of host-bridge indirect register (devfn << 16) + 1: index 0xC8, data 0xCC of 0:0.0.
void CASPM_ELN_RC_NBSB1::SaveVisibility()
{
    PCI_writedword(0, 0, 0, 0xC8, (std::uint32_t(m_nDevFn) << 16) + 1);
    std::uint32_t v = 0;
    PCI_readdword(0, 0, 0, 0xCC, &v);
    m_bWasVisible = !(v & 1);
}

void CASPM_ELN_RC_NBSB1::SetVisible(bool on)
{
    PCI_writedword(0, 0, 0, 0xC8, (std::uint32_t(m_nDevFn) << 16) + 1);
    std::uint32_t v = 0;
    PCI_readdword(0, 0, 0, 0xCC, &v);
    PCI_writedword(0, 0, 0, 0xCC, on ? (v & ~5u) : (v | 5u));
}

void CASPM_ELN_RC_NBSB1::RestoreVisibility()
{
    const std::uint32_t index = (std::uint32_t(m_nDevFn) << 16) + 1;
    PCI_writedword(0, 0, 0, 0xC8, index);
    std::uint32_t v = 0;
    PCI_readdword(0, 0, 0, 0xCC, &v);
    v = m_bWasVisible ? (v & ~5u) : (v | 5u);
    PCI_writedword(0, 0, 0, 0xC8, index);
    PCI_writedword(0, 0, 0, 0xCC, v);
}

// ---- KT790 / KT890 / KW780

CASPM_ELN_RC_KT790::CASPM_ELN_RC_KT790(vestrel::CPCIDevice* device) : CASPM_ELN_RC(device)
{
    UseTableSetA();
    CToolLog::Instance().Debug << std::dec << "L0s size = " << m_L0sInactivityTable.size() << std::endl;
    CToolLog::Instance().Debug << std::dec << "L1 size = " << m_L1InactivityTable.size() << std::endl;
}

void CASPM_ELN_RC_KT790::SetASPML0sEnable(bool enable)
{
    if (enable)
        PCIE_WritePortIndReg(0, m_nBus, m_nDevFn, 0xB1, PCIE_ReadPortIndReg(0, m_nBus, m_nDevFn, 0xB1) | 0x10080000);
    CASPMGeneric::SetASPML0sEnable(enable);
}

void CASPM_ELN_RC_KT790::GetName(char* buffer, std::size_t capacity)
{
    static const char* names[] = {nullptr,
                                  nullptr,
                                  "ELN RC - GFX Port A (PCI-to-PCI Bridge)",
                                  "ELN RC - GFX Port B (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP Port A (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP Port B (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP Port C (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP Port D (PCI-to-PCI Bridge)",
                                  nullptr,
                                  "ELN RC - GPP Port E (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP Port F (PCI-to-PCI Bridge)",
                                  "ELN RC - GFX2 Port A (PCI-to-PCI Bridge)",
                                  "ELN RC - GFX2 Port B (PCI-to-PCI Bridge)"};
    const unsigned d = m_nDevFn >> 3;
    CopyName(buffer, capacity, d < 13 && names[d] ? names[d] : "ELN RC (PCI-to-PCI Bridge)");
}

void CASPM_ELN_RC_KT890::GetName(char* buffer, std::size_t capacity)
{
    static const char* names[] = {nullptr,
                                  nullptr,
                                  "ELN RC - GPP1 Port A (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP1 Port B (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP3a Port A (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP3a Port B (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP3a Port C (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP3a Port D (PCI-to-PCI Bridge)",
                                  "ELN RC - SB Port A (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP3a Port E (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP3a Port F (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP2 Port A (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP2 Port B (PCI-to-PCI Bridge)",
                                  "ELN RC - GPP3b Port A (PCI-to-PCI Bridge)"};
    const unsigned d = m_nDevFn >> 3;
    CopyName(buffer, capacity, d < 14 && names[d] ? names[d] : "ELN RC (PCI-to-PCI Bridge)");
}

CASPM_ELN_RC_KW780::CASPM_ELN_RC_KW780(vestrel::CPCIDevice* device) : CASPM_ELN_RC_KT790(device)
{
    m_bSavedCompanionBit = (PCIE_ReadPortIndReg(0, m_nBus, m_nDevFn, 0xA1) >> 11) & 1;
}

void CASPM_ELN_RC_KW780::SetASPML0sEnable(bool enable)
{
    auto setBit = [this](bool on) {
        const std::uint32_t v = PCIE_ReadPortIndReg(0, m_nBus, m_nDevFn, 0xA1);
        PCIE_WritePortIndReg(0, m_nBus, m_nDevFn, 0xA1, on ? (v | 0x800) : (v & ~0x800u));
    };
    if (enable) {
        m_bSavedCompanionBit = (PCIE_ReadPortIndReg(0, m_nBus, m_nDevFn, 0xA1) >> 11) & 1;
        setBit(true);
        CASPMGeneric::SetASPML0sEnable(true);
    } else {
        CASPMGeneric::SetASPML0sEnable(false);
        setBit(m_bSavedCompanionBit);
        setBit(true);
    }
}

// ---- JH800 / JH900 root ports

CASPM_ELN_RC_JH800::CASPM_ELN_RC_JH800(vestrel::CPCIDevice* device) : CASPM_ELN_RC(device)
{
    UseTableSetA();
    m_nPort = m_nDevFn & 7;
}

std::uint32_t CASPM_ELN_RC_JH800::ReadTimerRegister()
{
    return RCINDPregr32(m_nPort, 0xA0);
}

void CASPM_ELN_RC_JH800::WriteTimerRegister(std::uint32_t value)
{
    RCINDPregw32(m_nPort, 0xA0, value);
}

void CASPM_ELN_RC_JH800::GetName(char* buffer, std::size_t capacity)
{
    char text[64];
    std::snprintf(text, sizeof text, "ELN RC - %s GPP%u (PCI-to-PCI Bridge)", ChipName(), (m_nDevFn & 3u) + 1);
    CopyName(buffer, capacity, text);
}

// ---- Processor root ports

namespace {
template <typename Port> void CompanionL0sEnable(Port& port, bool enable)
{
    if (enable) {
        port.SaveL0sCompanionBit();
        port.SetL0sCompanionBit(true);
        port.CASPMGeneric::SetASPML0sEnable(true);
    } else {
        port.CASPMGeneric::SetASPML0sEnable(false);
        port.RestoreL0sCompanionBit();
        port.SetL0sCompanionBit(true);
    }
}
} // namespace

#define HVX_ASPM_CPU_PORT_BODY(Name, Format)                                                                           \
    void Name::SetASPML0sEnable(bool enable) { CompanionL0sEnable(*this, enable); }                                    \
    bool Name::GetASPML1InactivityTimer(int* index, std::int32_t* value)                                              \
    {                                                                                                                  \
        return HasPath() && TimerGet(true, [this] { return PortRead(0x280); }, index, value);                          \
    }                                                                                                                  \
    bool Name::GetASPML0sInactivityTimer(int* index, std::int32_t* value)                                             \
    {                                                                                                                  \
        return HasPath() && TimerGet(false, [this] { return PortRead(0x280); }, index, value);                         \
    }                                                                                                                  \
    bool Name::SetASPML1InactivityTimer(unsigned index)                                                               \
    {                                                                                                                  \
        return HasPath() && TimerSet(true, index, [this] { return PortRead(0x280); },                                  \
                                     [this](std::uint32_t v) { PortWrite(0x280, v); });                                \
    }                                                                                                                  \
    bool Name::SetASPML0sInactivityTimer(unsigned index)                                                              \
    {                                                                                                                  \
        return HasPath() && TimerSet(false, index, [this] { return PortRead(0x280); },                                 \
                                     [this](std::uint32_t v) { PortWrite(0x280, v); });                                \
    }                                                                                                                  \
    void Name::SaveL0sCompanionBit()                                                                                   \
    {                                                                                                                  \
        if (HasPath())                                                                                                 \
            m_bSavedCompanionBit = (PortRead(0x284) >> 11) & 1;                                                        \
    }                                                                                                                  \
    void Name::RestoreL0sCompanionBit() { SetL0sCompanionBit(m_bSavedCompanionBit); }                                  \
    void Name::SetL0sCompanionBit(bool on)                                                                             \
    {                                                                                                                  \
        if (!HasPath())                                                                                                \
            return;                                                                                                    \
        const std::uint32_t v = PortRead(0x284);                                                                       \
        PortWrite(0x284, on ? (v | 0x800) : (v & ~0x800u));                                                            \
    }                                                                                                                  \
    void Name::GetName(char* buffer, std::size_t capacity)                                                             \
    {                                                                                                                  \
        char text[64];                                                                                                 \
        std::snprintf(text, sizeof text, Format, unsigned(m_nBus), unsigned(m_nDevFn >> 3), unsigned(m_nDevFn & 7));   \
        CopyName(buffer, capacity, text);                                                                              \
    }
HVX_ASPM_CPU_PORT_BODY(CASPM_ELN_RC_XALVOR, "ELN RC - GPP Bridge(%x:%x:%x)")
HVX_ASPM_CPU_PORT_BODY(CASPM_ELN_RC_YENNICK, "ELN RC - GPP Bridge(%x:%x:%x)")
HVX_ASPM_CPU_PORT_BODY(CASPM_ELN_RC_MORVANE, "ELN RC - GPP Bridge(%x:%x:%x)")
HVX_ASPM_CPU_PORT_BODY(CASPM_ELN_RC_VENDRAL, "Vendral RC - GPP Bridge(%x:%x:%x)")
#undef HVX_ASPM_CPU_PORT_BODY

CASPM_ELN_RC_XALVOR::CASPM_ELN_RC_XALVOR(vestrel::CPCIDevice* device) : CASPMGeneric(device)
{
    FillTables(InactivitySet::A);
    SaveL0sCompanionBit();
}
bool CASPM_ELN_RC_XALVOR::HasPath() const
{
    return true;
}
std::uint32_t CASPM_ELN_RC_XALVOR::PortRead(std::uint32_t offset)
{
    try {
        return PCIE_ReadPortRegByMap(m_nBus, m_nDevFn, offset);
    } catch (const std::exception&) {
        return 0;
    }
}
void CASPM_ELN_RC_XALVOR::PortWrite(std::uint32_t offset, std::uint32_t value)
{
    try {
        PCIE_WritePortRegByMap(m_nBus, m_nDevFn, offset, value);
    } catch (const std::exception&) {
    }
}

CASPM_ELN_RC_YENNICK::CASPM_ELN_RC_YENNICK(vestrel::CPCIDevice* device) : CASPMGeneric(device)
{
    FillTables(InactivitySet::A);
    SaveL0sCompanionBit();
}
bool CASPM_ELN_RC_YENNICK::HasPath() const
{
    return true;
}
std::uint32_t CASPM_ELN_RC_YENNICK::PortRead(std::uint32_t offset)
{
    return PCIE_ReadPortReg(m_nBus, m_nDevFn, offset);
}
void CASPM_ELN_RC_YENNICK::PortWrite(std::uint32_t offset, std::uint32_t value)
{
    PCIE_WritePortReg(m_nBus, m_nDevFn, offset, value);
}

CASPM_ELN_RC_MORVANE::CASPM_ELN_RC_MORVANE(vestrel::CPCIDevice* device) : CASPMGeneric(device)
{
    FillTables(InactivitySet::A);
    SaveL0sCompanionBit();
}
bool CASPM_ELN_RC_MORVANE::HasPath() const
{
    return true;
}
std::uint32_t CASPM_ELN_RC_MORVANE::PortRead(std::uint32_t offset)
{
    return PCIE_ReadPortRegDual(m_nBus, m_nDevFn, offset);
}
void CASPM_ELN_RC_MORVANE::PortWrite(std::uint32_t offset, std::uint32_t value)
{
    PCIE_WritePortRegDual(m_nBus, m_nDevFn, offset, value);
}

CASPM_ELN_RC_VENDRAL::CASPM_ELN_RC_VENDRAL(vestrel::CPCIDevice* device) : CASPMGeneric(device)
{
    m_pPortAccess = CVendralFactory::Instance().FindPort(m_nBus, m_nDevFn);
    if (!m_pPortAccess)
        CToolLog::Instance().Error << std::dec << "CASPM_ELN_RC_VENDRAL::CASPM_ELN_RC_VENDRAL() : no port access for the port"
                                   << std::endl;
    FillTables(InactivitySet::A);
    SaveL0sCompanionBit();
}
bool CASPM_ELN_RC_VENDRAL::HasPath() const
{
    // Without a factory entry the port has no register path: timers answer false, the companion bit
    // operations do nothing.
    return m_pPortAccess != nullptr;
}
std::uint32_t CASPM_ELN_RC_VENDRAL::PortRead(std::uint32_t offset)
{
    return m_pPortAccess->ReadPortReg(m_nBus, m_nDevFn, offset);
}
void CASPM_ELN_RC_VENDRAL::PortWrite(std::uint32_t offset, std::uint32_t value)
{
    m_pPortAccess->WritePortReg(m_nBus, m_nDevFn, offset, value);
}
