// The Tarsa2x Prys control: forwards to the bring-up library's device interface.
#include "chips/tarsa2x/Tarsa21PrysControl.h"

#include <ostream>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "kmd/KMDInterface.h"

CTarsa21PrysControl::CTarsa21PrysControl(CTarsa21GraphicsDevice* device, std::uint32_t instance)
    : CPrysControl(device, instance), m_pTarsaDevice(device)
{
}

CTarsa21PrysControl::~CTarsa21PrysControl() = default;

CKMDInterface* CTarsa21PrysControl::FetchKMDInterface()
{
    return m_pTarsaDevice ? m_pTarsaDevice->GetKMDInterface() : nullptr;
}

CKMDInterface* CTarsa21PrysControl::GetKMDInterface()
{
    if (m_pKMDInterface == nullptr)
        m_pKMDInterface = FetchKMDInterface();
    return m_pKMDInterface;
}

std::uint32_t CTarsa21PrysControl::InitHardware(std::uint8_t)
{
    CKMDInterface* kmd = GetKMDInterface();
    return kmd != nullptr && kmd->PrysInit() ? 1u : 0u;
}

std::uint32_t CTarsa21PrysControl::ControlClockGating(std::uint8_t enable)
{
    auto& log = CToolLog::Instance();
    CKMDInterface* kmd = GetKMDInterface();
    if (kmd == nullptr) {
        log.Debug << "CTarsa21PrysControl::ControlClockGating() -Couldn't get KMDInterface handle." << std::endl;
        return 0;
    }
    const bool ok = kmd->ControlGcClockGating(enable != 0);
    log.Debug << "CTarsa21PrysControl::ControlClockGating() - ControlGcClockGating " << (ok ? " success" : " failed")
              << std::endl;
    return ok ? 1u : 0u;
}
