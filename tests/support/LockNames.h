// Per-test names for the program's cross-process locks, removed again when the test is done.
#pragma once

#include <string>
#include <vector>

namespace hvx::test {

// A lock-name prefix unique to this process and use ("<tag><pid>_<n>_"). When `setEnvironment` is true
// it is put in HALVEX_LOCK_PREFIX for the object's life (the previous value comes back afterwards);
// otherwise the test hands it to a child process itself. Every named semaphore carrying the prefix is
// removed when the object goes away.
class LockNamespace {
public:
    explicit LockNamespace(const std::string& tag, bool setEnvironment = true);
    ~LockNamespace();
    LockNamespace(const LockNamespace&) = delete;
    LockNamespace& operator=(const LockNamespace&) = delete;

    const std::string& prefix() const { return m_prefix; }
    // The names (without the system's "sem." part) of the named semaphores that carry the prefix.
    std::vector<std::string> names() const { return systemLockNames(m_prefix); }
    // Removes every named semaphore that carries the prefix.
    void removeNames() const;

    // The names of the named semaphores of the system whose name starts with `start`, sorted.
    static std::vector<std::string> systemLockNames(const std::string& start = std::string());

private:
    std::string m_prefix;
    bool m_setEnvironment;
    bool m_hadPrevious = false;
    std::string m_previous;
};

} // namespace hvx::test
