// Lock and unlock of a free named lock, with the file locker and with the named-mutex locker.
#include "access/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Runs with a private HOME and name prefix so that the benchmark never meets a real program's lock.
class PrivateLockNames {
public:
    PrivateLockNames()
    {
        char pattern[] = "/tmp/hvx-lockbench-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir != nullptr ? dir : "/tmp";
        m_oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        ::setenv("HOME", m_dir.c_str(), 1);
        ::setenv("HALVEX_LOCK_PREFIX", ("hvxbench" + std::to_string(::getpid()) + "_").c_str(), 1);
    }
    ~PrivateLockNames()
    {
        ::setenv("HOME", m_oldHome.c_str(), 1);
        ::unsetenv("HALVEX_LOCK_PREFIX");
    }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_oldHome;
};

void lockUnlock(benchmark::State& state, bool fileLocker)
{
    PrivateLockNames names;
    CResourceManager::m_bDisableBoostResourceLocker = fileLocker;
    const ResourceLockId id = RESOURCE_LOCK_SMN + 0;
    {
        CResourceManager manager;
        if (manager.GetLocker(id) == nullptr) {
            state.SkipWithError("no locker");
            return;
        }
        for (auto _ : state) {
            bool ok = manager.Lock(id);
            ok = manager.Unlock(id) && ok;
            benchmark::DoNotOptimize(ok);
        }
        if (!fileLocker)
            ResourceLocker_boost::RemoveName(manager.GetName(id));
    }
    if (fileLocker)
        ::unlink((names.dir() + "/" + hvx::systemLockName("SMN_0_5")).c_str());
    ::rmdir(names.dir().c_str());
    CResourceManager::m_bDisableBoostResourceLocker = false;
}

void BM_LockUnlockFileLocker(benchmark::State& state)
{
    lockUnlock(state, true);
}

void BM_LockUnlockNamedMutex(benchmark::State& state)
{
    lockUnlock(state, false);
}

} // namespace

BENCHMARK(BM_LockUnlockFileLocker);
BENCHMARK(BM_LockUnlockNamedMutex);
