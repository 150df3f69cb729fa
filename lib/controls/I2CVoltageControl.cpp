// The per-kind regulator creation table.
#include "controls/I2CVoltageControl.h"

#include <map>
#include <mutex>

namespace hvx::controls {
namespace {

std::mutex& tableMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::uint8_t, RegulatorFactory>& table()
{
    static std::map<std::uint8_t, RegulatorFactory> factories;
    return factories;
}

} // namespace

void RegisterRegulatorKind(std::uint8_t kind, RegulatorFactory factory)
{
    std::lock_guard<std::mutex> guard(tableMutex());
    table()[kind] = std::move(factory);
}

void ClearRegulatorKinds()
{
    std::lock_guard<std::mutex> guard(tableMutex());
    table().clear();
}

std::unique_ptr<CI2CVoltageControl> CreateRegulator(std::uint8_t kind, const RegulatorSpec& spec)
{
    RegulatorFactory factory;
    {
        std::lock_guard<std::mutex> guard(tableMutex());
        const auto found = table().find(kind);
        if (found == table().end())
            return nullptr;
        factory = found->second;
    }
    return factory ? factory(spec) : nullptr;
}

} // namespace hvx::controls
