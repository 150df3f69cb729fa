// The common frame of the I2C engines: construction check, atomic operation, byte totals and messages.
#include "controls/i2c/I2CEngine.h"

#include "access/DevicePorts.h"
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <stdexcept>

std::string I2CFlagWords(std::uint32_t flags)
{
    std::string words;
    if (flags & I2C_NAK)
        words += "I2C_NAK ";
    if (flags & I2C_TIMEOUT)
        words += "I2C_TIMEOUT ";
    if (flags & I2C_SW_TIMEOUT)
        words += "I2C_SW_TIMEOUT ";
    return words;
}

bool I2CControlInterface::WriteDataToOffset(std::uint8_t, std::uint8_t, const std::uint8_t*, std::uint16_t,
                                            std::uint32_t, std::uint32_t*)
{
    return false;
}

CI2CEngineBase::CI2CEngineBase(hvx::access::GpuDevicePort* port, const char* className, std::uint32_t speed,
                               std::int32_t lockBase)
    : m_port(port), m_className(className), m_speed(speed), m_lockBase(lockBase)
{
    if (!m_port || m_port->GetReferenceClock() == 0)
        throw std::runtime_error(std::string(className) + "() - Valid reference clock not available!");
}

CI2CEngineBase::~CI2CEngineBase()
{
    auto& log = CToolLog::Instance();
    const unsigned bus = m_port ? (m_port->GetBusNumber() & 0xFF) : 0;
    const unsigned devfn = m_port ? (m_port->GetDevFn() & 0xFF) : 0;
    log.Debug << "(" << bus << "," << devfn << ") Total No of I2C reads (bytes) = " << m_bytesRead << std::endl;
    log.Debug << "(" << bus << "," << devfn << ") Total No of I2C writes (bytes) = " << m_bytesWritten << std::endl;
}

void CI2CEngineBase::LogError(const std::string& text)
{
    CToolLog::Instance().Error << text << std::endl;
}

void CI2CEngineBase::LogWarning(const std::string& text)
{
    CToolLog::Instance().Warning << text << std::endl;
}

void CI2CEngineBase::LogDebug(const std::string& text)
{
    CToolLog::Instance().Debug << text << std::endl;
}

void CI2CEngineBase::LogFlags(const std::string& prefix, std::uint32_t flags)
{
    LogWarning(prefix + I2CFlagWords(flags));
}

bool CI2CEngineBase::TakeNamedLock()
{
    CResourceManager* locks = m_locks ? m_locks : CHWService::GetInstance().m_pResourceManager;
    m_lockId = m_lockBase + static_cast<std::int32_t>(m_port->GetGraphicsIndex());
    return locks && locks->Lock(m_lockId);
}

void CI2CEngineBase::GiveNamedLock()
{
    CResourceManager* locks = m_locks ? m_locks : CHWService::GetInstance().m_pResourceManager;
    if (locks && m_lockId >= 0)
        locks->Unlock(m_lockId);
}

void CI2CEngineBase::LogNestedEnd(std::uint32_t depth)
{
    LogDebug(std::string(m_className) + "::AtomicOperationEnd() - depth = " + std::to_string(depth));
}

bool CI2CEngineBase::AtomicOperationStart()
{
    // Another thread's operation on this engine runs to its outermost end first.
    if (!m_exclusion.try_lock()) {
        hvx::platform::Threads::Blocked waiting(hvx::platform::Platform::current().threads());
        m_exclusion.lock();
    }
    const std::string name = StartName();
    LogDebug(name + "::AtomicOperationStart()");
    if (m_inProgress) {
        ++m_depth;
        ++m_exclusionHolds;
        LogDebug(name + "::AtomicOperationStart() - already in progress, depth = " + std::to_string(m_depth));
        return true;
    }
    m_inProgress = true;
    if (!TakeNamedLock()) {
        m_inProgress = false;
        LogDebug(name + "::AtomicOperationStart() Failed.");
        m_exclusion.unlock();
        return false;
    }
    if (!Acquire()) {
        GiveNamedLock();
        m_inProgress = false;
        LogDebug(name + "::AtomicOperationStart() Failed.");
        m_exclusion.unlock();
        return false;
    }
    m_depth = m_depthCountsFirst ? 1 : 0;
    m_exclusionHolds = 1;
    return true;
}

bool CI2CEngineBase::AtomicOperationEnd()
{
    if (!m_exclusion.try_lock()) {
        hvx::platform::Threads::Blocked waiting(hvx::platform::Platform::current().threads());
        m_exclusion.lock();
    }
    LogDebug(std::string(m_className) + "::AtomicOperationEnd()");
    if (!m_inProgress) {
        LogError(std::string(m_className) +
                 "::AtomicOperationEnd() - atomic operation not in progress, cannot end one.");
        m_exclusion.unlock();
        return false;
    }
    const std::uint32_t outermost = m_depthCountsFirst ? 1 : 0;
    if (m_depth > outermost) {
        LogNestedEnd(m_depth);
        --m_depth;
        --m_exclusionHolds;
        m_exclusion.unlock();
        m_exclusion.unlock();
        return true;
    }
    const bool verdict = Release();
    m_depth = 0;
    m_inProgress = false;
    GiveNamedLock();
    m_exclusionHolds = 0;
    m_exclusion.unlock();
    m_exclusion.unlock();
    return verdict;
}
