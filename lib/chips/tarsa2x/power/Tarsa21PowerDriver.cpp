// The installed bring-up power services, by device.
#include "chips/tarsa2x/power/Tarsa21PowerDriver.h"

#include <map>
#include <mutex>

namespace {
std::mutex g_mutex;
std::map<const CGraphicsDevice*, CTarsa21PowerDriver*>& installed()
{
    static std::map<const CGraphicsDevice*, CTarsa21PowerDriver*> map;
    return map;
}
} // namespace

CTarsa21PowerDriver* GetTarsa21PowerDriver(const CGraphicsDevice* device)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    auto it = installed().find(device);
    return it == installed().end() ? nullptr : it->second;
}

void SetTarsa21PowerDriverForTests(const CGraphicsDevice* device, CTarsa21PowerDriver* driver)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    if (driver == nullptr)
        installed().erase(device);
    else
        installed()[device] = driver;
}
