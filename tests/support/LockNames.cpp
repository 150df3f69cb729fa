// Per-test names for the program's cross-process locks, removed again when the test is done.
#include "support/LockNames.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <semaphore.h>
#include <unistd.h>

namespace hvx::test {

namespace {
// Named semaphores live as "sem.<name>" files in the shared-memory directory.
constexpr const char* kShmDirectory = "/dev/shm";
constexpr const char* kSemaphoreMark = "sem.";
} // namespace

LockNamespace::LockNamespace(const std::string& tag, bool setEnvironment) : m_setEnvironment(setEnvironment)
{
    static std::atomic<unsigned> counter{0};
    m_prefix = tag + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_";
    if (m_setEnvironment) {
        if (const char* previous = std::getenv("HALVEX_LOCK_PREFIX")) {
            m_hadPrevious = true;
            m_previous = previous;
        }
        ::setenv("HALVEX_LOCK_PREFIX", m_prefix.c_str(), 1);
    }
}

LockNamespace::~LockNamespace()
{
    removeNames();
    if (!m_setEnvironment)
        return;
    if (m_hadPrevious)
        ::setenv("HALVEX_LOCK_PREFIX", m_previous.c_str(), 1);
    else
        ::unsetenv("HALVEX_LOCK_PREFIX");
}

void LockNamespace::removeNames() const
{
    for (const std::string& name : names())
        ::sem_unlink(("/" + name).c_str());
}

std::vector<std::string> LockNamespace::systemLockNames(const std::string& start)
{
    std::vector<std::string> found;
    DIR* directory = ::opendir(kShmDirectory);
    if (!directory)
        return found;
    const std::string mark = kSemaphoreMark;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string file = entry->d_name;
        if (file.compare(0, mark.size(), mark) != 0)
            continue;
        const std::string name = file.substr(mark.size());
        if (name.compare(0, start.size(), start) == 0)
            found.push_back(name);
    }
    ::closedir(directory);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace hvx::test
