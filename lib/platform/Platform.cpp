// Chooses the platform the process runs on: an installed machine, HALVEX_MACHINE, or the real one.
#include "platform/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace hvx::platform {

namespace {

std::mutex g_mutex;
std::shared_ptr<Platform> g_installed;
std::shared_ptr<Platform> g_chosen;

std::shared_ptr<Platform> chooseFromEnvironment()
{
    const char* machine = std::getenv("HALVEX_MACHINE");
    if (machine == nullptr || *machine == '\0' || std::string(machine) == "linux")
        return linuxPlatform();
    return loadSimulatedMachine(machine);
}

} // namespace

Platform& Platform::current()
{
    // Hot path: callers ask on every access, so the common case takes the lock only briefly.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_installed)
        return *g_installed;
    if (!g_chosen)
        g_chosen = chooseFromEnvironment();
    return *g_chosen;
}

void Platform::install(std::shared_ptr<Platform> platform)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_installed = std::move(platform);
}

Threads& Platform::threads()
{
    static const std::shared_ptr<Threads> plain = std::make_shared<Threads>();
    return *plain;
}

Thread Threads::start(std::function<void()> body)
{
    return make(std::thread(std::move(body)));
}

Thread::Thread(std::thread thread, std::shared_ptr<Threads> owner)
    : m_thread(std::move(thread)), m_owner(std::move(owner))
{
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        if (m_thread.joinable())
            join();
        m_thread = std::move(other.m_thread);
        m_owner = std::move(other.m_owner);
    }
    return *this;
}

Thread::~Thread()
{
    if (m_thread.joinable())
        join();
}

void Thread::join()
{
    if (m_owner) {
        Threads::Blocked waiting(*m_owner);
        m_thread.join();
    } else {
        m_thread.join();
    }
    m_owner.reset();
}

void Thread::detach()
{
    m_thread.detach();
    m_owner.reset();
}

bool Platform::isSimulated()
{
    return current().simulated();
}

int Platform::openSmbusAdapter(const std::string&, std::unique_ptr<SmbusAdapter>& adapter)
{
    adapter.reset();
    return ENODEV;
}

} // namespace hvx::platform
