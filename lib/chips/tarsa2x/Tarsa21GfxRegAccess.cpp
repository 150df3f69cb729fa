// Graphics registers of a Tarsa2x GPU with the firmware's GFXOFF held off around each access.
#include "chips/tarsa2x/Tarsa21GfxRegAccess.h"

#include <mutex>
#include <ostream>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"

namespace {
constexpr std::uint32_t kFeatureTable = 0;
constexpr std::uint32_t kFeatureTableSize = 1668;
constexpr std::uint32_t kFeatureTableMaxAgeMs = 1000;
} // namespace

CTarsa21GfxRegAccess::CTarsa21GfxRegAccess(CTarsa21GraphicsDevice* device)
    : m_pDevice(device), m_pSmcControl(dynamic_cast<CTarsa21SMCControl*>(device->GetSmcControl()))
{
    auto& log = CToolLog::Instance();
    if (m_pSmcControl == nullptr || !m_pSmcControl->is_smc_active()) {
        log.Debug << "PMFW not active : GFXOFF not enabled" << std::endl;
        return;
    }
    std::uint8_t table[kFeatureTableSize] = {};
    if (!m_pSmcControl->CopyTableBytesFromSMC(kFeatureTable, 0, kFeatureTableSize, table, 0, kFeatureTableMaxAgeMs)) {
        log.Debug << "GFXOFF FeatureStatus: Failed to get FW PPTable, GFXOFF assumed disabled" << std::endl;
        return;
    }
    m_bGfxOffEnabled = (table[6] & 0x10) != 0;
    log.Debug << "GFXOFF Status Check: " << (m_bGfxOffEnabled ? "Enabled" : "Disabled") << std::endl;
}

CTarsa21GfxRegAccess::~CTarsa21GfxRegAccess()
{
    if (m_bGfxOffEnabled && m_nAccessDepth > 0 && m_pSmcControl)
        m_pSmcControl->send_test_cmd(MSG_ALLOW_GFXOFF);
}

bool CTarsa21GfxRegAccess::SetupAccess()
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetGfxMutex());
    auto& log = CToolLog::Instance();
    if (m_nAccessDepth >= 1) {
        ++m_nAccessDepth;
        log.Debug << "CTarsa21GfxRegAccess()::SetupAccess() - Recursive access count" << m_nAccessDepth << std::endl;
        return true;
    }
    if (!m_bGfxOffEnabled) {
        ++m_nAccessDepth;
        return true;
    }
    if (m_pSmcControl) {
        log.Debug << "CTarsa21GfxRegAccess()::SetupAccess() - Send DisallowGfxOff" << std::endl;
        if (m_pSmcControl->send_test_cmd(MSG_DISALLOW_GFXOFF)) {
            ++m_nAccessDepth;
            return true;
        }
    }
    log.Debug << "CTarsa21GfxRegAccess()::SetupAccess() - Failed to send Disallow GFX OFF" << std::endl;
    m_nAccessDepth = 0;
    return false;
}

bool CTarsa21GfxRegAccess::CleanupAccess()
{
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetGfxMutex());
    auto& log = CToolLog::Instance();
    if (m_nAccessDepth == 0) {
        log.Debug << "CTarsa21GfxRegAccess()::CleanupAccess() - Cleanup called without Setup" << 0 << std::endl;
        return false;
    }
    if (m_nAccessDepth > 0)
        --m_nAccessDepth;
    if (!m_bGfxOffEnabled || m_nAccessDepth != 0)
        return true;
    if (m_pSmcControl) {
        log.Debug << "CTarsa21GfxRegAccess()::CleanupAccess() - Send AllowGfxOff" << std::endl;
        if (m_pSmcControl->send_test_cmd(MSG_ALLOW_GFXOFF))
            return true;
    }
    log.Debug << "CTarsa21GfxRegAccess()::CleanupAccess() - Failed to send Allow GFX OFF" << std::endl;
    return false;
}

std::int32_t CTarsa21GfxRegAccess::ReadRegister32(std::uint32_t offset, std::uint32_t* value, bool direct)
{
    if (value == nullptr)
        return REG_ACCESS_FAILED;
    if (direct) {
        *value = m_pDevice->MMRegRead32(offset);
        return 0;
    }
    // The whole set-up, read and clean-up is one run against other users of the device's GFX registers.
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetGfxMutex());
    auto& log = CToolLog::Instance();
    if (!SetupAccess()) {
        log.Debug << "CTarsa21GfxRegAccess()::ReadRegister32() - Failed to setup access" << std::endl;
        return REG_ACCESS_FAILED;
    }
    *value = m_pDevice->MMRegRead32(offset);
    if (!CleanupAccess())
        log.Debug << "CTarsa21GfxRegAccess()::ReadRegister32() - Failed to clean up access" << std::endl;
    return 0;
}

std::int32_t CTarsa21GfxRegAccess::WriteRegister32(std::uint32_t offset, std::uint32_t value, bool direct)
{
    if (direct) {
        m_pDevice->MMRegWrite32(offset, value);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(m_pDevice->GetGfxMutex());
    auto& log = CToolLog::Instance();
    if (!SetupAccess()) {
        log.Error << "CTarsa21GfxRegAccess()::WriteRegister32() - Failed to setup write access" << std::endl;
        return REG_ACCESS_FAILED;
    }
    m_pDevice->MMRegWrite32(offset, value);
    if (!CleanupAccess())
        log.Debug << "CTarsa21GfxRegAccess()::WriteRegister32() - Failed to clean up access" << std::endl;
    return 0;
}
