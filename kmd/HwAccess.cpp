// Mappings and resource locks through the hardware service.
#include "kmd/HwAccess.h"

#include "access/HWService.h"
#include "access/MemoryAccess.h"
#include "access/ResourceManager.h"

#include <exception>
#include <mutex>

namespace kmd {

namespace {
std::mutex g_hookMutex;
std::function<bool(std::int32_t, bool)> g_lockHook;

bool askHook(std::int32_t id, bool lock)
{
    std::lock_guard<std::mutex> guard(g_hookMutex);
    return !g_lockHook || g_lockHook(id, lock);
}

CHWService* service()
{
    try {
        return &CHWService::GetInstance();
    } catch (const std::exception&) {
        return nullptr;
    }
}
} // namespace

bool MapPhysical(std::uint64_t address, std::uint64_t length, std::unique_ptr<hvx::platform::Mapping>& mapping,
                 std::uint64_t& mappedLength, std::size_t& offset)
{
    mapping.reset();
    mappedLength = 0;
    offset = 0;
    if (length == 0 || length > 0xFFFFFFFFull || address + length < address)
        return false;
    CHWService* hw = service();
    if (!hw || !hw->m_pMMIO)
        return false;
    hw->m_pMMIO->Map(address, static_cast<std::uint32_t>(length), mapping, mappedLength, 0);
    if (!mapping)
        return false;
    offset = MMIO::OffsetOf(*mapping, address);
    return true;
}

void UnmapPhysical(std::unique_ptr<hvx::platform::Mapping>& mapping, std::uint64_t mappedLength)
{
    if (!mapping)
        return;
    CHWService* hw = service();
    if (hw && hw->m_pMMIO)
        hw->m_pMMIO->Unmap(mapping, mappedLength);
    mapping.reset();
}

bool LockResource(std::int32_t id)
{
    if (!askHook(id, true))
        return false;
    CHWService* hw = service();
    return hw && hw->m_pResourceManager && hw->m_pResourceManager->Lock(id);
}

bool UnlockResource(std::int32_t id)
{
    // A refused unlock still releases the real lock, so a test's fault never leaks a held lock.
    const bool allowed = askHook(id, false);
    CHWService* hw = service();
    const bool released = hw && hw->m_pResourceManager && hw->m_pResourceManager->Unlock(id);
    return allowed && released;
}

void SetLockHookForTests(std::function<bool(std::int32_t, bool)> hook)
{
    std::lock_guard<std::mutex> guard(g_hookMutex);
    g_lockHook = std::move(hook);
}

} // namespace kmd
