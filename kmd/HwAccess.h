// The bring-up library's only ways to the machine beyond the clock and files: mappings handed out by
// the hardware service and its cross-process resource locks.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kmd {

// Maps [address, address + length) through the hardware service's MMIO object. The requested first
// byte lies at `offset` inside the mapping. False (mapping empty) when the service or the map fails.
bool MapPhysical(std::uint64_t address, std::uint64_t length, std::unique_ptr<hvx::platform::Mapping>& mapping,
                 std::uint64_t& mappedLength, std::size_t& offset);
void UnmapPhysical(std::unique_ptr<hvx::platform::Mapping>& mapping, std::uint64_t mappedLength);

// Cross-process resource locks (ids 256, 1024, 1280 plus the device's lock index).
bool LockResource(std::int32_t id);
bool UnlockResource(std::int32_t id);

// Tests only: a hook asked before every lock (true) and unlock (false); answering false refuses it.
void SetLockHookForTests(std::function<bool(std::int32_t id, bool lock)> hook);

// Holds a resource lock for a scope.
class ResourceLockGuard {
public:
    explicit ResourceLockGuard(std::int32_t id) : m_id(id), m_locked(LockResource(id)) {}
    ~ResourceLockGuard()
    {
        if (m_locked)
            UnlockResource(m_id);
    }
    ResourceLockGuard(const ResourceLockGuard&) = delete;
    ResourceLockGuard& operator=(const ResourceLockGuard&) = delete;
    bool locked() const { return m_locked; }

private:
    std::int32_t m_id;
    bool m_locked;
};

} // namespace kmd
