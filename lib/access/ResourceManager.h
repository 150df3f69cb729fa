// Named resource locks: the lock-id table, the resource manager and its file and named-mutex lockers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// A numeric lock id; valid ids are exactly those the manager's name table names.
using ResourceLockId = std::int32_t;

// Results of ResourceLocker::Lock and ResourceLocker::Unlock.
constexpr std::int32_t ERR_LOCK_ACQUIRE = 57345; // 0xE001
constexpr std::int32_t ERR_LOCK_RELEASE = 57346; // 0xE002
constexpr std::int32_t ERR_LOCK_TIMEOUT = 57347; // 0xE003

// First ids of the lock families; a family's lock for instance n is its base + n.
enum ResourceLockFamily : ResourceLockId {
    RESOURCE_LOCK_SMU_INDEX = 256,    // SMN index/data access of GPU n, video BIOS interpreter
    RESOURCE_LOCK_SMU_TEST_MSG = 512, // firmware message mailboxes of GPU n
    RESOURCE_LOCK_SMU_DRIVER_MSG = 768,
    RESOURCE_LOCK_MMREG = 1024, // MMIO index/data and frame-buffer access of GPU n
    RESOURCE_LOCK_SMN = 1280,   // SMN access through the PCI index/data pair of node n
    RESOURCE_LOCK_SMU_DATA = 1792,
    RESOURCE_LOCK_SMU_DATA_GPU = 2048,
    RESOURCE_LOCK_I2C_HANDSHAKE = 2304,  // I2C engines of the regulator and firmware I2C controls
    RESOURCE_LOCK_I2C_HANDSHAKE2 = 2384, // I2C engines of the display-controller I2C controls
    RESOURCE_LOCK_DF_INDREG = 2560,      // data-fabric indirect register access
    RESOURCE_LOCK_RLC = 2816,
    RESOURCE_LOCK_VBIOS = 3072, // reading the video BIOS ROM of GPU n
    RESOURCE_LOCK_APP_QMR = 65534,
    RESOURCE_LOCK_APP_R7438TEST = 65535,
};

namespace hvx {
// The system-wide name under which a lock name is met by other processes: the lock name preceded by the
// value of HALVEX_LOCK_PREFIX (empty when unset, so the shared names stay as they are). Test runs set a
// prefix of their own so that they never share a name with another run or with a running program.
std::string systemLockName(const std::string& name);
} // namespace hvx

// A named cross-process lock.
class ResourceLocker {
public:
    explicit ResourceLocker(const std::string& name) : m_sName(name) {}
    // Result 0, ERR_LOCK_ACQUIRE, or ERR_LOCK_TIMEOUT when the time-out expired. A time-out of 0 or
    // 0xFFFFFFFF waits without limit.
    virtual std::int32_t Lock(std::uint32_t timeoutMs) = 0;
    // Result 0 or ERR_LOCK_RELEASE.
    virtual std::int32_t Unlock() = 0;
    virtual ~ResourceLocker() = default;

    std::string m_sName;
};

namespace hvx::platform {
class File;
}
struct ResourceLockerProcessGate;

// An exclusive flock on a file named after the lock in the directory named by HOME, paired with an
// in-process gate per name so that threads of this process exclude each other as well.
class ResourceLocker_lin : public ResourceLocker {
public:
    // Throws std::runtime_error "Cannot create locker object without name" or "Cannot open file".
    explicit ResourceLocker_lin(const std::string& name);
    ~ResourceLocker_lin() override;
    std::int32_t Lock(std::uint32_t timeoutMs) override;
    std::int32_t Unlock() override;

private:
    std::unique_ptr<hvx::platform::File> m_file;
    std::shared_ptr<ResourceLockerProcessGate> m_gate;
    bool m_bHoldsGate = false;
};

// A boost.interprocess named mutex of the lock's name; excludes threads and processes alike.
class ResourceLocker_boost : public ResourceLocker {
public:
    // Throws std::runtime_error "Cannot create locker object without name", or boost.interprocess's
    // exception when the named mutex cannot be opened or created.
    explicit ResourceLocker_boost(const std::string& name);
    ~ResourceLocker_boost() override;
    std::int32_t Lock(std::uint32_t timeoutMs) override;
    std::int32_t Unlock() override;

    // Removes a named mutex of this kind from the system (the name as given to the constructor).
    static bool RemoveName(const std::string& name);

private:
    struct Impl;
    std::int32_t m_nLockCount = 0;
    std::unique_ptr<Impl> m_impl;
};

// A ResourceLocker_lin when CResourceManager::m_bDisableBoostResourceLocker is set, else a
// ResourceLocker_boost; null when the locker cannot be made, with "cannot open lock <system name>:
// <reason>" in failure (when given).
ResourceLocker* CreateResourceLocker(const std::string& name, std::string* failure = nullptr);

class CResourceManager {
public:
    CResourceManager();
    ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // True when the lock is held (or locking is disabled). Logs and answers false for an unknown id,
    // a failed acquisition, or when every attempt timed out.
    bool Lock(ResourceLockId id);
    // True when the lock was released (or locking is disabled).
    bool Unlock(ResourceLockId id);
    // The locker of an id, made at its first use; null for an id without a name or whose locker could
    // not be made.
    ResourceLocker* GetLocker(ResourceLockId id);

    // The system-wide name of an id (without the test prefix); empty for an id without a name.
    std::string GetName(ResourceLockId id) const;
    std::size_t GetNameCount() const { return m_names.size(); }
    std::int32_t GetLockCount(ResourceLockId id) const;

    static bool m_bDisabled;
    static bool m_bDisableBoostResourceLocker;

    // The "cannot open lock <name>: <reason>" text of the last lock this thread was refused because it
    // could not be opened, emptied by the call; empty when there was none.
    static std::string TakeLockFailure();

private:
    // Logs why an id has no locker: an id without a name, or the reason its lock could not be opened.
    void reportMissingLocker(const char* caller, ResourceLockId id);

    std::map<ResourceLockId, std::unique_ptr<ResourceLocker>> m_lockers;
    std::int32_t m_nAttempts = 50;
    std::uint32_t m_nTimeoutMs = 10;
    std::map<ResourceLockId, std::string> m_names;
    std::map<ResourceLockId, std::int32_t> m_lockCounts;
    // Why the locker of an id could not be made.
    std::map<ResourceLockId, std::string> m_failures;
    // Guards the maps: first uses of ids and the counts may come from several threads.
    mutable std::mutex m_mapsMutex;
};
