// The creation table: registered creators over the library's built-in classes.
#include "perfcounters/GroupRegistry.h"

#include "perfcounters/PerformanceCounters.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, PerfGroupCreator> registered;
    std::map<std::string, PerfGroupCreator> builtIn;
    bool builtInFilled = false;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void RegisterPerfGroupClass(const std::string& className, PerfGroupCreator creator)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.registered[className] = std::move(creator);
}

void UnregisterPerfGroupClass(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.registered.erase(className);
}

PerfGroupCreator FindPerfGroupClass(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (auto it = r.registered.find(className); it != r.registered.end())
        return it->second;
    if (!r.builtInFilled) {
        hvx::perfcounters::AddBuiltInGroupClasses(
            [&r](const std::string& name, PerfGroupCreator c) { r.builtIn[name] = std::move(c); });
        r.builtInFilled = true;
    }
    if (auto it = r.builtIn.find(className); it != r.builtIn.end())
        return it->second;
    return {};
}

namespace hvx::perfcounters {
void ResetGroupRegistryForTests()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.registered.clear();
}
} // namespace hvx::perfcounters
