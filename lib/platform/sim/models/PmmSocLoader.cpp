// The "pmmSoc" section of machine descriptions: the SoC SMU model behind the host bridge at 00:00.0 and
// the display function's register aperture.
//
//   "pmmSoc": { "aperture": "0xFE000000", "size": "0x40000", "messagePolls": 2, "installedVersion": "0x00110000" }
//
// "messagePolls": -1 makes the SMU never answer a message.
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/PciModel.h"
#include "platform/sim/models/PmmSocModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

std::int64_t number(const json& object, const char* key, std::int64_t fallback, std::int64_t min, std::int64_t max)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    std::int64_t n = 0;
    if (it->is_string())
        n = std::stoll(it->get<std::string>(), nullptr, 0);
    else if (it->is_number_integer())
        n = it->get<std::int64_t>();
    else
        throw std::runtime_error(std::string(key) + ": a number is expected");
    if (n < min || n > max)
        throw std::runtime_error(std::string(key) + ": outside " + std::to_string(min) + ".." + std::to_string(max));
    return n;
}

} // namespace

void loadPmmSoc(const json& root, MachineBuilder& b)
{
    const json& section = root.at("pmmSoc");
    if (!section.is_object())
        throw std::runtime_error("pmmSoc: an object is expected");
    const auto aperture = static_cast<std::uint64_t>(number(section, "aperture", 0xFE000000, 0, 0xFFFFFFFFll));
    const auto size = static_cast<std::uint64_t>(number(section, "size", 0x40000, 0x1000, 0x1000000));
    PmmSocSpec spec;
    spec.messagePolls = static_cast<int>(number(section, "messagePolls", 2, -1, 100000));
    spec.installedVersion = static_cast<std::uint32_t>(number(section, "installedVersion", 0x00010000, 0, 0xFFFFFFFFll));
    RegisterSpace& space = b.mmio(aperture, size, "pmm-aperture");
    PmmSocModel model(b.pci(0, 0, 0, 0), space, spec);
}

} // namespace hvx::platform::sim
