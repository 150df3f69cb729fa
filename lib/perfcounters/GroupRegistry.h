// The creation table of counter-group classes: the builder makes every group by class name, so groups of
// later families register here without the builder knowing their headers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CPerformanceCounters;
class CELNDG_ResourceAccess;
class CVendralPortAccess;

// What the builder passes to a constructor; each class takes the fields of its own argument shape:
// none; (segment, bus, devfn); (segment, bus, devfn, flag); (bus, devfn); (access); (port entry).
// Device factories take (access, selector) and answer no group for a device without the block.
struct PerfGroupArgs {
    std::uint16_t segment = 0;
    std::uint8_t bus = 0;
    std::uint8_t devfn = 0;
    std::uint32_t flag = 0;
    std::uint8_t selector = 0;
    CELNDG_ResourceAccess* access = nullptr;
    CVendralPortAccess* portEntry = nullptr;
};

using PerfGroupCreator = std::function<std::unique_ptr<CPerformanceCounters>(const PerfGroupArgs&)>;

// Adds or replaces the creator of a class (or device factory) name.
void RegisterPerfGroupClass(const std::string& className, PerfGroupCreator creator);
// Removes a registered name; the built-in classes come back on the next lookup.
void UnregisterPerfGroupClass(const std::string& className);
// Registered creators first, then the classes of this library. Empty when the name is unknown.
PerfGroupCreator FindPerfGroupClass(const std::string& className);

namespace hvx::perfcounters {
// The classes this library builds itself (filled in BuiltInGroups.cpp).
void AddBuiltInGroupClasses(const std::function<void(const std::string&, PerfGroupCreator)>& add);
// Tests only: forgets every registered creator.
void ResetGroupRegistryForTests();
} // namespace hvx::perfcounters
