// Chooses the platform the process runs on: an installed machine, HALVEX_MACHINE, or the real one.
#include "platform/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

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
