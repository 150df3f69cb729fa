// Named resource locks: the lock-id table, the resource manager and its file and named-mutex lockers.
#include "access/ResourceManager.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <boost/interprocess/permissions.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <stdexcept>
#include <sys/file.h>

bool CResourceManager::m_bDisabled = false;
bool CResourceManager::m_bDisableBoostResourceLocker = false;

namespace hvx {

std::string systemLockName(const std::string& name)
{
    const char* prefix = std::getenv("HALVEX_LOCK_PREFIX");
    return prefix != nullptr ? std::string(prefix) + name : name;
}

} // namespace hvx

namespace {

constexpr std::uint32_t kNoTimeLimit = 0xFFFFFFFFu;
// How often a waiting locker looks again; short against the manager's 10 ms attempts.
constexpr std::uint64_t kPollNanoseconds = 1000000;

bool unlimited(std::uint32_t timeoutMs)
{
    return timeoutMs == 0 || timeoutMs == kNoTimeLimit;
}

void checkName(const std::string& name)
{
    const auto last = name.find_last_not_of(" \n\r\t");
    if (last == std::string::npos)
        throw std::runtime_error("Cannot create locker object without name");
}

// Repeats tryOnce until it succeeds or the time-out expires, waiting on the platform clock between
// tries (virtual time on the simulated machine). True when tryOnce succeeded.
template <typename Try> bool pollUntil(std::uint32_t timeoutMs, std::uint64_t startNs, Try tryOnce)
{
    auto& clock = hvx::platform::Platform::current().clock();
    const std::uint64_t limitNs = static_cast<std::uint64_t>(timeoutMs) * 1000000;
    for (;;) {
        if (tryOnce())
            return true;
        std::uint64_t elapsed = clock.monotonicNanoseconds() - startNs;
        if (!unlimited(timeoutMs) && elapsed >= limitNs)
            return false;
        std::uint64_t wait = kPollNanoseconds;
        if (!unlimited(timeoutMs) && limitNs - elapsed < wait)
            wait = limitNs - elapsed;
        clock.sleepNanoseconds(wait);
    }
}

// A lock that cannot be opened: "Cannot open file" as ever, with the reason kept for the log.
class LockOpenError : public std::runtime_error {
public:
    explicit LockOpenError(std::string reason) : std::runtime_error("Cannot open file"), m_reason(std::move(reason)) {}
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

std::string errorText(int error)
{
    return error != 0 ? std::strerror(error) : "unknown error";
}

// The reason the last lock this thread could not open failed, until taken.
thread_local std::string t_lockFailure;

} // namespace

// The in-process half of a file lock: a flock is owned by the open file, so threads sharing it do not
// exclude each other. One gate per lock name, shared by every locker of that name in the process.
struct ResourceLockerProcessGate {
    std::mutex mutex;
    bool held = false;

    bool tryEnter()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (held)
            return false;
        held = true;
        return true;
    }
    void leave()
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = false;
    }

    static std::shared_ptr<ResourceLockerProcessGate> forName(const std::string& name)
    {
        static std::mutex s_mutex;
        static std::map<std::string, std::shared_ptr<ResourceLockerProcessGate>> s_gates;
        std::lock_guard<std::mutex> lock(s_mutex);
        auto& gate = s_gates[name];
        if (!gate)
            gate = std::make_shared<ResourceLockerProcessGate>();
        return gate;
    }
};

// ---- ResourceLocker_lin ----

ResourceLocker_lin::ResourceLocker_lin(const std::string& name) : ResourceLocker(name)
{
    checkName(name);
    // The lock files are made by root: never fall back to "/" and never follow a planted link or open
    // something other than a plain file.
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        throw LockOpenError("no home directory");
    const std::string path = std::string(home) + "/" + hvx::systemLockName(name);

    auto& fs = hvx::platform::Platform::current().fileSystem();
    hvx::platform::FileStatus status;
    if (fs.lstat(path, status) == 0 && status.exists && !status.isRegular)
        throw LockOpenError(path + " is not a regular file");
    const int error = fs.open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, m_file, 0600);
    if (error != 0 || !m_file)
        throw LockOpenError(errorText(error));
    if (fs.lstat(path, status) != 0 || !status.isRegular) {
        m_file.reset();
        throw LockOpenError(path + " is not a regular file");
    }
    m_gate = ResourceLockerProcessGate::forName(path);
}

ResourceLocker_lin::~ResourceLocker_lin()
{
    // Closing the file drops the flock; the gate is given back with it.
    if (m_bHoldsGate)
        m_gate->leave();
}

std::int32_t ResourceLocker_lin::Lock(std::uint32_t timeoutMs)
{
    auto& clock = hvx::platform::Platform::current().clock();
    const std::uint64_t start = clock.monotonicNanoseconds();

    if (!pollUntil(timeoutMs, start, [&] { return m_gate->tryEnter(); }))
        return ERR_LOCK_TIMEOUT;

    int error = 0;
    if (unlimited(timeoutMs)) {
        error = m_file->flock(LOCK_EX);
    } else {
        const bool got = pollUntil(timeoutMs, start, [&] {
            error = m_file->flock(LOCK_EX | LOCK_NB);
            return error != EWOULDBLOCK; // done on success and on a real failure
        });
        if (!got)
            error = EINTR; // the time-out expired
    }
    if (error == 0) {
        m_bHoldsGate = true;
        return 0;
    }
    m_gate->leave();
    return error == EINTR ? ERR_LOCK_TIMEOUT : ERR_LOCK_ACQUIRE;
}

std::int32_t ResourceLocker_lin::Unlock()
{
    const int error = m_file->flock(LOCK_UN);
    if (m_bHoldsGate) {
        m_bHoldsGate = false;
        m_gate->leave();
    }
    return error == 0 ? 0 : ERR_LOCK_RELEASE;
}

// ---- ResourceLocker_boost ----

struct ResourceLocker_boost::Impl {
    explicit Impl(const std::string& systemName)
        : mutex(boost::interprocess::open_or_create, systemName.c_str(), boost::interprocess::permissions(0644))
    {
    }
    boost::interprocess::named_mutex mutex;
};

ResourceLocker_boost::ResourceLocker_boost(const std::string& name) : ResourceLocker(name)
{
    checkName(name);
    m_impl = std::make_unique<Impl>(hvx::systemLockName(name));
}

ResourceLocker_boost::~ResourceLocker_boost()
{
    for (; m_nLockCount > 0; --m_nLockCount)
        m_impl->mutex.unlock();
    m_nLockCount = 0;
}

std::int32_t ResourceLocker_boost::Lock(std::uint32_t timeoutMs)
{
    // A holder that died leaves the named mutex taken for good; a bounded wait lets the manager's
    // attempts end with its time-out report instead of hanging.
    if (unlimited(timeoutMs)) {
        m_impl->mutex.lock();
    } else {
        auto& clock = hvx::platform::Platform::current().clock();
        if (!pollUntil(timeoutMs, clock.monotonicNanoseconds(), [&] { return m_impl->mutex.try_lock(); }))
            return ERR_LOCK_TIMEOUT;
    }
    ++m_nLockCount;
    return 0;
}

std::int32_t ResourceLocker_boost::Unlock()
{
    m_impl->mutex.unlock();
    --m_nLockCount;
    return 0;
}

bool ResourceLocker_boost::RemoveName(const std::string& name)
{
    return boost::interprocess::named_mutex::remove(hvx::systemLockName(name).c_str());
}

ResourceLocker* CreateResourceLocker(const std::string& name, std::string* failure)
{
    std::string reason;
    try {
        if (CResourceManager::m_bDisableBoostResourceLocker)
            return new ResourceLocker_lin(name);
        return new ResourceLocker_boost(name);
    } catch (const LockOpenError& e) {
        reason = e.reason();
    } catch (const boost::interprocess::interprocess_exception& e) {
        reason = e.get_native_error() != 0 ? errorText(e.get_native_error()) : std::string(e.what());
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown error";
    }
    if (failure)
        *failure = "cannot open lock " + hvx::systemLockName(name) + ": " + reason;
    return nullptr;
}

std::string CResourceManager::TakeLockFailure()
{
    std::string text;
    text.swap(t_lockFailure);
    return text;
}

// ---- CResourceManager ----

CResourceManager::CResourceManager()
{
    auto name = [this](ResourceLockId id, const std::string& text) { m_names[id] = text; };
    name(0, "TOOLS_SMU_INDEX0_MUTEX");
    name(2, "TOOLS_SMU_BIOS_MSG_MUTEX");
    name(3, "TOOLS_SMU_DRIVER_MSG_MUTEX");
    name(4, "TOOLS_MMREG_MUTEX");
    name(5, "TOOLS_LOG_MUTEX");
    name(2560, "TOOLS_DF_INDREG_MUTEX");
    name(2816, "TOOLS_RLC_MUTEX");

    // Filled instance by instance, so where families overlap the later family of the later instance wins.
    for (int i = 0; i < 256; ++i) {
        const std::string n = std::to_string(i);
        name(RESOURCE_LOCK_SMU_INDEX + i, "TOOLS_SMU_INDEX0_MUTEX" + n);
        name(RESOURCE_LOCK_SMU_TEST_MSG + i, "TOOLS_SMU_TEST_MSG_MUTEX" + n);
        name(RESOURCE_LOCK_SMU_DRIVER_MSG + i, "TOOLS_SMU_DRIVER_MSG_MUTEX" + n);
        name(RESOURCE_LOCK_MMREG + i, "TOOLS_MMREG_MUTEX" + n);
        name(RESOURCE_LOCK_I2C_HANDSHAKE + i, "TOOLS_I2C_HANDSHAKE_MUTEX" + n);
        name(RESOURCE_LOCK_I2C_HANDSHAKE2 + i, "TOOLS_I2C_HANDSHAKE_MUTEX2" + n);
        name(RESOURCE_LOCK_VBIOS + i, "TOOLS_VBIOS_MUTEX" + n);
        name(RESOURCE_LOCK_SMN + i, "SMN_" + n + "_5");
        name(RESOURCE_LOCK_SMU_DATA + i, "SMU_DATA_" + n);
        name(RESOURCE_LOCK_SMU_DATA_GPU + i, "SMU_DATA_GPU_" + n);
        name(RESOURCE_LOCK_DF_INDREG + i, "TOOLS_DF_INDREG_MUTEX" + n);
        name(RESOURCE_LOCK_RLC + i, "TOOLS_RLC_MUTEX" + n);
    }
    name(RESOURCE_LOCK_APP_QMR, "TOOLS_APP_MUTEX_QMR");
    name(RESOURCE_LOCK_APP_R7438TEST, "TOOLS_APP_MUTEX_R7438TEST");

    for (const auto& entry : m_names)
        m_lockCounts[entry.first] = 0;
}

CResourceManager::~CResourceManager()
{
    m_lockers.clear();
}

ResourceLocker* CResourceManager::GetLocker(ResourceLockId id)
{
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    auto found = m_lockers.find(id);
    if (found != m_lockers.end())
        return found->second.get();
    auto named = m_names.find(id);
    if (named == m_names.end())
        return nullptr;
    // Stored even when null: an id whose locker cannot be made stays without one for the run.
    auto& slot = m_lockers[id];
    std::string failure;
    slot.reset(CreateResourceLocker(named->second, &failure));
    if (!slot) {
        CToolLog::Instance().Error << "CResourceManager::GetLocker() - " << failure << std::endl;
        m_failures[id] = failure;
    }
    return slot.get();
}

std::string CResourceManager::GetName(ResourceLockId id) const
{
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    auto named = m_names.find(id);
    return named == m_names.end() ? std::string() : named->second;
}

std::int32_t CResourceManager::GetLockCount(ResourceLockId id) const
{
    std::lock_guard<std::mutex> lock(m_mapsMutex);
    auto count = m_lockCounts.find(id);
    return count == m_lockCounts.end() ? 0 : count->second;
}

void CResourceManager::reportMissingLocker(const char* caller, ResourceLockId id)
{
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(m_mapsMutex);
        auto found = m_failures.find(id);
        if (found != m_failures.end())
            failure = found->second;
    }
    auto& log = CToolLog::Instance();
    if (failure.empty()) {
        log.Error << std::dec << caller << " - cannot find id = " << id << " from the list of resource locks."
                  << std::endl;
        return;
    }
    // The id is in the list: its lock could not be opened. The reason goes to whoever reports the
    // failure of the work that needed the lock.
    log.Error << caller << " - " << failure << std::endl;
    t_lockFailure = failure;
}

bool CResourceManager::Lock(ResourceLockId id)
{
    if (m_bDisabled)
        return true;
    ResourceLocker* locker = GetLocker(id);
    if (locker == nullptr) {
        reportMissingLocker("CResourceManager::Lock()", id);
        return false;
    }
    for (std::int32_t attempt = 0; attempt < m_nAttempts; ++attempt) {
        const std::int32_t result = locker->Lock(m_nTimeoutMs);
        if (result == 0) {
            std::lock_guard<std::mutex> lock(m_mapsMutex);
            ++m_lockCounts[id];
            return true;
        }
        if (result != ERR_LOCK_TIMEOUT) {
            CToolLog::Instance().Error << "CResourceManager::Lock() - ERR_LOCK_ACQUIRE detected." << std::endl;
            return false;
        }
    }
    CToolLog::Instance().Error << std::dec << "CResourceManager::Lock() - TIMEOUT occurred after " << m_nAttempts
                               << " attempts. Error: " << ERR_LOCK_TIMEOUT << " Curr Lock count: " << GetLockCount(id)
                               << " for id: " << id << std::endl;
    return false;
}

bool CResourceManager::Unlock(ResourceLockId id)
{
    if (m_bDisabled)
        return true;
    ResourceLocker* locker = GetLocker(id);
    if (locker == nullptr) {
        reportMissingLocker("CResourceManager::Unlock()", id);
        return false;
    }
    for (std::int32_t attempt = 0; attempt < m_nAttempts; ++attempt) {
        const std::int32_t result = locker->Unlock();
        if (result == 0) {
            std::lock_guard<std::mutex> lock(m_mapsMutex);
            --m_lockCounts[id];
            return true;
        }
        if (result != ERR_LOCK_TIMEOUT) {
            CToolLog::Instance().Error << "CResourceManager::Unlock() - ERR_LOCK_RELEASE detected." << std::endl;
            return false;
        }
    }
    CToolLog::Instance().Error << std::dec << "CResourceManager::Unlock() - TIMEOUT occurred after " << m_nAttempts
                               << " attempts. Error: " << ERR_LOCK_TIMEOUT << " Curr Lock count: " << GetLockCount(id)
                               << " for id: " << id << std::endl;
    return false;
}
