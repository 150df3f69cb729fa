// The per-kind regulator creation table and the voltage-list adapter of the drivers.
#include "controls/I2CVoltageControl.h"

#include "controls/i2c/RegulatorKinds.h"

#include <map>
#include <mutex>

bool CGenericVoltageControl::GetVoltageList(std::int32_t* values, std::uint32_t capacity, std::int32_t* count)
{
    std::int32_t list[kMaxVoltageList] = {};
    std::int32_t n = -1;
    if (!GetVoltagelist(list, &n) || n < 0 || n > kMaxVoltageList || static_cast<std::uint32_t>(n) > capacity)
        return false;
    if (n > 0 && values == nullptr)
        return false;
    for (std::int32_t i = 0; i < n; ++i)
        values[i] = list[i];
    if (count)
        *count = n;
    return true;
}

namespace hvx::controls {
namespace {

std::mutex& tableMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::uint8_t, RegulatorFactory>& table()
{
    static std::map<std::uint8_t, RegulatorFactory> factories = VideoBiosRegulatorKinds();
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

void ResetRegulatorKinds()
{
    std::lock_guard<std::mutex> guard(tableMutex());
    table() = VideoBiosRegulatorKinds();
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
