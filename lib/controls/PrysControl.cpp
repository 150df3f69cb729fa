// The ASIC-initialisation control base: default answers and the initialisation status in the scratch register.
#include "controls/PrysControl.h"

#include <ostream>
#include <utility>

#include "access/ToolLog.h"

CPrysControl::CPrysControl(CGraphicsDevice* device, hvx::access::GpuDevicePort* port,
                           std::function<std::uint32_t()> scratchIndex, std::uint32_t instance)
    : m_pDevice(device), m_pPort(port), m_scratchIndex(std::move(scratchIndex)), m_nInstance(instance)
{
}

std::uint32_t CPrysControl::InitHardware(std::uint8_t)
{
    return 0;
}

bool CPrysControl::GetPrysInitStatus()
{
    const std::uint32_t index = m_scratchIndex ? m_scratchIndex() : 0;
    if (index == 0 || !m_pPort) {
        CToolLog::Instance().Error << "CPrysControl::GetPrysInitStatus() - Scratch register offset not defined. "
                                      "Cannot determine PRYS init status."
                                   << std::endl;
        return false;
    }
    if ((m_pPort->MMRegRead32(index) & kInitCompleteBit) == 0)
        return false;
    CToolLog::Instance().Debug << "CPrysControl::GetPrysInitStatus() - PRYS init has been completed." << std::endl;
    return true;
}

bool CPrysControl::IsPrysSupported()
{
    return true;
}
bool CPrysControl::IsPrysReady()
{
    return true;
}
std::uint32_t CPrysControl::ControlClockGating(std::uint8_t)
{
    return 0;
}
bool CPrysControl::ControlPowerFeature(std::uint8_t)
{
    return false;
}
