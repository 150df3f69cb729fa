// The register control of the Tarsa2x GPUs.
#include "chips/tarsa2x/Tarsa21RegControl.h"

#include <ostream>

#include "access/McPhyWindows.h"
#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GfxRegAccess.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "device/DevicePredicates.h"

CTarsa21RegControl::CTarsa21RegControl(CTarsa21GraphicsDevice* device) : m_pDevice(device) {}

CTarsa21RegControl::~CTarsa21RegControl()
{
    // Dependent sequences (kinds 4 and 7 to 11) hold their prerequisites: free them first.
    for (auto it = m_sequences.rbegin(); it != m_sequences.rend(); ++it)
        it->second.reset();
}

CTarsa21RegControl::UmcConstants CTarsa21RegControl::UmcConstantsFor(const CTarsa21GraphicsDevice& device)
{
    const DeviceIdentity id = device.GetDeviceIdentity();
    UmcConstants c{0xFF, 0xFE00};
    if (IsTarsa22Device(id))
        c.channelMask = 0x3F;
    else if (IsTarsa23Device(id))
        c.channelMask = 0x0F;
    else if (IsTarsa24Device(id))
        c.channelMask = 0x03;
    if (IsTarsa23Device(id) || IsTarsa24Device(id))
        c.sramHighOffset = 0x17E00;
    return c;
}

std::uint32_t CTarsa21RegControl::SMNRegRead32(std::uint32_t address, bool)
{
    CToolLog::Instance().Debug << "SMNRegRead32   228  " << std::endl;
    return m_pDevice->ReadSMNReg32(address);
}

void CTarsa21RegControl::SMNRegWrite32(std::uint32_t address, std::uint32_t value, bool)
{
    CToolLog::Instance().Debug << "SMNRegWrite32   237  " << std::endl;
    m_pDevice->WriteSMNReg32(address, value);
}

CRegAccessSeq* CTarsa21RegControl::make(std::uint32_t type, std::uint8_t instance)
{
    CTarsa21GraphicsDevice* d = m_pDevice;
    auto prerequisite = [this](std::uint32_t kind, std::uint8_t sub) {
        CRegAccessSeq* inner = nullptr;
        return GetRegAccessSeq(kind, inner, sub) ? inner : nullptr;
    };
    switch (type) {
    case ACCESS_MMIO:
        return new CGPUMmioRegAccess(d, d->GetRegisterBase(), d->GetRegisterApertureSize(), instance);
    case ACCESS_GFX:
        return new CTarsa21GfxRegAccess(d);
    case ACCESS_DF: {
        CRegAccessSeq* mmio = prerequisite(ACCESS_MMIO, 0);
        if (mmio == nullptr)
            return nullptr;
        return new CDFIndMmioRegAccess(mmio, 0x1D050, 0x1D084, 0x1D080, d->GetGraphicsIndex(), instance);
    }
    case ACCESS_UMC:
        return new CUMCRegAccess(d, 0x40000, 0x241B1E9, {0x15290, 0x15292}, 0x15291, UmcConstantsFor(*d).channelMask,
                                 instance, 1, 0, 0);
    case ACCESS_UMCCH:
        return new CUMCCHRegAccess(d, instance, {8, 2}, {0x40000, 0x400}, {0, 0});
    case ACCESS_APBPHY:
    case ACCESS_APBPHY_ALT:
    case ACCESS_APBPHY_FAST: {
        CRegAccessSeq* umc = prerequisite(ACCESS_UMC, instance);
        if (umc == nullptr)
            return nullptr;
        return new CAPBPHYAccess(d, umc, {0x15241, 0x15242}, 0x15243, type == ACCESS_APBPHY_FAST);
    }
    case ACCESS_UMCSRAM:
    case ACCESS_UMCSRAM_HIGH: {
        CRegAccessSeq* umc = prerequisite(ACCESS_UMC, instance);
        if (umc == nullptr)
            return nullptr;
        const std::uint32_t offset = type == ACCESS_UMCSRAM ? 0 : UmcConstantsFor(*d).sramHighOffset;
        return new CUMCSRAMAccess(d, umc, offset, {0x15280, 0x15281}, {0x15286, 0x15282}, {0x15283, 0x15284},
                                  0x15285);
    }
    default:
        return nullptr;
    }
}

bool CTarsa21RegControl::GetRegAccessSeq(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t instance)
{
    sequence = nullptr;
    if (m_pDevice == nullptr || !IsTarsa2xDevice(m_pDevice->GetDeviceIdentity()))
        return false;
    // Kinds above 11 are refused before the cache: kind << 16 would wrap onto a lower kind's key.
    if (type > ACCESS_UMCSRAM_HIGH)
        return false;
    const std::uint32_t key = SequenceKey(type, instance);
    const auto it = m_sequences.find(key);
    if (it != m_sequences.end()) {
        sequence = it->second.get();
        return sequence != nullptr;
    }
    std::unique_ptr<CRegAccessSeq> made(make(type, instance));
    if (!made)
        return false;
    sequence = made.get();
    m_sequences.emplace(key, std::move(made));
    return true;
}
