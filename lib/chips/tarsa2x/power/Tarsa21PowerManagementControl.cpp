// The Tarsa2x power-management controls: gating capabilities, status and state from the GFX, MMIO and SMN
// registers, the power numbers, and the clock-gating switches.
#include "chips/tarsa2x/power/Tarsa21PowerManagementControl.h"

#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "controls/JOQControl.h"
#include "controls/RegControl.h"
#include "device/Device.h"

#include <bit>

namespace {
// The GFX status register in its two forms.
constexpr std::uint32_t kGfxStatusSmn = 0xEC43C0;
constexpr std::uint32_t kGfxStatusMmio = 0xC043C0;
} // namespace

CTarsa2xPowerManagementControl::CTarsa2xPowerManagementControl(CGraphicsDevice* device, const char* className,
                                                               bool tarsa23)
    : m_pDevice(device), m_className(className), m_bTarsa23(tarsa23)
{
    CRegControl* reg = device != nullptr ? device->GetRegControl() : nullptr;
    if (reg == nullptr)
        return;
    CRegAccessSeq* sequence = nullptr;
    if (!reg->GetRegAccessSeq(CRegControl::ACCESS_GFX, sequence) || sequence == nullptr) {
        CToolLog::Instance().Error << m_className << ":: Failed to get GFX access sequence " << std::endl;
        return;
    }
    m_pGfxAccessSeq = sequence;
}

CTarsa2xPowerManagementControl::~CTarsa2xPowerManagementControl() = default;

CTarsa21PowerManagementControl::CTarsa21PowerManagementControl(CGraphicsDevice* device)
    : CTarsa2xPowerManagementControl(device, "CTarsa21PowerManagementControl", false)
{
}

CTarsa23PowerManagementControl::CTarsa23PowerManagementControl(CGraphicsDevice* device)
    : CTarsa2xPowerManagementControl(device, "CTarsa23PowerManagementControl", true)
{
}

bool CTarsa2xPowerManagementControl::GfxRead(std::uint32_t reg, std::uint32_t* value)
{
    *value = 0;
    if (m_pGfxAccessSeq == nullptr)
        return false;
    std::uint32_t read = 0;
    if (m_pGfxAccessSeq->ReadRegister32(reg, &read, false) != REG_ACCESS_OK)
        return false;
    *value = read;
    return true;
}

bool CTarsa2xPowerManagementControl::GfxWrite(std::uint32_t reg, std::uint32_t value)
{
    return m_pGfxAccessSeq != nullptr && m_pGfxAccessSeq->WriteRegister32(reg, value, false) == REG_ACCESS_OK;
}

bool CTarsa2xPowerManagementControl::GfxOnSmn()
{
    return (m_pDevice->ReadSMNReg32(kGfxStatusSmn) & 3) == 2;
}

bool CTarsa2xPowerManagementControl::GfxOnMmio()
{
    return (m_pDevice->MMRegRead32(kGfxStatusMmio) & 3) == 2;
}

bool CTarsa2xPowerManagementControl::GetPowerNumber(std::uint32_t kind, std::uint32_t* value)
{
    static const std::uint32_t kSelectors[4] = {0xB2, 0xB4, 0xB0, 0xB6};
    if (kind > 3 || value == nullptr)
        return false;
    m_pDevice->MMRegWrite32(0x3280, kSelectors[kind]);
    *value = m_pDevice->MMRegRead32(0x3281) >> 16;
    return true;
}

bool CTarsa2xPowerManagementControl::QueryClockGatingInstanceCount(std::uint32_t id, std::uint32_t* count)
{
    *count = id == CG_JOQ_MGCG ? 2 : 1;
    return true;
}

bool CTarsa2xPowerManagementControl::IsClockGatingStatusSupported(std::uint32_t id)
{
    switch (id) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
        return GfxOnMmio();
    case 12:
    case 17:
    case 22:
    case 23:
    case 30:
    case 31:
    case 32:
        return true;
    default:
        return false;
    }
}

bool CTarsa2xPowerManagementControl::IsClockGatingControlSupported(std::uint32_t id)
{
    return id == 1 || id == 17 || id == 22 || id == 23 || id == 24;
}

bool CTarsa2xPowerManagementControl::GetClockGatingStatus(std::uint32_t id)
{
    std::uint32_t a = 0, b = 0;
    switch (id) {
    case 1:
        return GfxRead(0xEC48, &a) && (a & 1) == 0;
    case 3:
        return GfxRead(0xEC49, &a) && (a & 1) != 0;
    case 4:
        return GfxRead(0xEC49, &a) && (a & 2) != 0;
    case 6:
        return GfxRead(0xEC48, &a) && GfxRead(0x3079, &b) && (a & 1) == 0 && (b & 1) != 0;
    case 7:
        return GfxRead(0xEC48, &a) && GfxRead(0xEC06, &b) && (a & 1) == 0 && (b & 1) != 0;
    case 22:
        if (m_bTarsa23) {
            a = m_pDevice->MMRegRead32(0x127B), b = m_pDevice->MMRegRead32(0x187B);
            return (a & (1u << 30)) == 0 && (b & (1u << 30)) == 0;
        }
        return GfxRead(0x127B, &a) && GfxRead(0x187B, &b) && (a & (1u << 30)) == 0 && (b & (1u << 30)) == 0;
    case 23:
        return m_bTarsa23 && GfxRead(0x127A, &a) && GfxRead(0x187A, &b) && (a & 0x100) != 0 && (b & 0x100) != 0;
    case 30:
        return GfxRead(0xC09, &a) && (a & (1u << 18)) == 0;
    case 31:
        return (m_pDevice->MMRegRead32(0x1504F) & (1u << 19)) != 0;
    case 32:
        return (m_pDevice->MMRegRead32(0x168E4) & 0xC0000000u) == 0;
    default:
        return false;
    }
}

bool CTarsa2xPowerManagementControl::GetClockGatingState(std::uint32_t id)
{
    std::uint32_t value = 0;
    return id == CG_ATHUB && GfxRead(0xC09, &value) && (value & (1u << 27)) == 0;
}

void CTarsa2xPowerManagementControl::SetClockGatingControl(std::uint32_t id, bool enable)
{
    switch (id) {
    case 1:
        setCG_GFX_MGCG(enable);
        break;
    case 17:
        SetClockGating17(enable);
        break;
    case 22:
        SetClockGating22(enable);
        break;
    case 23:
        SetClockGating23(enable);
        break;
    default:
        break;
    }
}

bool CTarsa2xPowerManagementControl::QueryPowerGatingInstanceCount(std::uint32_t id, std::uint32_t* count)
{
    *count = id == PG_JOQ ? 2 : 1;
    return true;
}

bool CTarsa2xPowerManagementControl::IsPowerGatingStatusSupported(std::uint32_t id)
{
    if (id == 2 || id == 33)
        return true;
    if (id == 6 || id == 8 || id == 9)
        return GfxOnSmn();
    return false;
}

bool CTarsa2xPowerManagementControl::IsPowerGatingStateSupported(std::uint32_t id)
{
    if (id == 33)
        return true;
    if (id == 6 || id == 8 || id == 9 || id == 36)
        return GfxOnSmn();
    return false;
}

bool CTarsa2xPowerManagementControl::GetPowerGatingStatus(std::uint32_t id)
{
    if (m_pGfxAccessSeq == nullptr) {
        CToolLog::Instance().Error << m_className << " No GFX access sequence to get PG status" << std::endl;
        return false;
    }
    std::uint32_t a = 0, b = 0;
    switch (id) {
    case 6:
        return GfxRead(0xEC43, &a) && (a & 1) != 0;
    case 8:
        return GfxRead(0xEC43, &a) && GfxRead(0xEC19, &b) && (a & 4) != 0 && (b & 1) != 0;
    case 9:
        return GfxRead(0xEC43, &a) && (a & 8) != 0;
    case 33:
        return GfxRead(0xC09, &a) && (a & (1u << 20)) != 0;
    default:
        return false;
    }
}

bool CTarsa2xPowerManagementControl::GetPowerGatingState(std::uint32_t id)
{
    std::uint32_t value = 0;
    switch (id) {
    case 6:
        return GfxRead(0xEE6E, &value) && (value & 2) != 0;
    case 8:
        return GfxRead(0xEC4B, &value) && value != 0;
    case 9:
        return GfxRead(0xEC6E, &value) && value != 0;
    case 33:
        return GfxRead(0xC09, &value) && (value & (1u << 28)) == 0;
    case 36:
        return !GfxOnSmn();
    default:
        return false;
    }
}

bool CTarsa2xPowerManagementControl::GetPowerGatingInstanceState(std::uint32_t id, std::uint32_t instance)
{
    if (id != PG_JOQ)
        return false;
    CJOQControl* joq = m_pDevice->GetJOQControl();
    return joq != nullptr && joq->IsJOQPoweredOff(instance);
}

std::int32_t CTarsa2xPowerManagementControl::GetPowerGatingPoweredOnTiles(std::uint32_t id, char*, std::uint32_t)
{
    if (id != 8 && id != 9)
        return -1;
    if (!GfxOnMmio())
        return 0;
    std::uint32_t value = 0;
    if (!GfxRead(id == 8 ? 0xEC4B : 0xEC6E, &value))
        return -1;
    return std::popcount(value);
}

void CTarsa2xPowerManagementControl::setCG_GFX_MGCG(bool enable)
{
    std::uint32_t flags = 0;
    if (GfxRead(0xEC1A, &flags) && (flags & 1) != 0) {
        std::uint32_t saved = 0;
        if (GfxRead(0xEC48, &saved)) {
            m_nMGCGValue = saved;
            m_bMGCGSaved = true;
        }
    }
    if (!enable) {
        GfxWrite(0xEC48, 0xFFFFFFFFu);
        return;
    }
    if (m_bMGCGSaved) {
        GfxWrite(0xEC48, m_nMGCGValue);
        return;
    }
    CToolLog::Instance().Debug << m_className << "::setCG_GFX_MGCG() - no saved GFX MGCG value: cannot enable GFX clock gating"
                               << std::endl;
}

void CTarsa2xPowerManagementControl::SetClockGating22(bool enable)
{
    const std::uint32_t bits = enable ? 0u : 0x7F000000u;
    std::uint32_t value = 0;
    if (GfxRead(0x127B, &value)) {
        const std::uint32_t changed = (value & ~0x7F000000u) | bits;
        if (changed != value)
            GfxWrite(0x127B, changed);
    }
    if (GfxRead(0x187B, &value)) {
        const std::uint32_t changed = (value & ~0x7F000000u) | bits;
        if (changed != value) {
            if (m_bTarsa23)
                m_pDevice->MMRegWrite32(0x187B, changed);
            else
                GfxWrite(0x187B, changed);
        }
    }
}

// No register is switched; the Tarsa23 class only reads the pair. The other GPUs' access is left alone:
// a clean-up without a set-up would end another user's GFX access.
void CTarsa2xPowerManagementControl::SetClockGating23(bool)
{
    if (!m_bTarsa23)
        return;
    std::uint32_t value = 0;
    GfxRead(0x127A, &value);
    m_pDevice->MMRegRead32(0x187A);
}

void CTarsa2xPowerManagementControl::SetClockGating17(bool)
{
    const std::uint32_t value = m_pDevice->MMRegRead32(0xFEC);
    if (value & (1u << 23))
        m_pDevice->MMRegWrite32(0xFEC, value & ~(1u << 23));
}
