// The "rootPortRetrain" section of machine descriptions: retrain registers of root ports in a die's SMN.
//
//   "rootPortRetrain": [{ "die": 0, "address": "0x111402D4", "reads": 3, "neverDone": false }]
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/RootPortRetrainModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

std::uint64_t number(const json& object, const char* key, std::uint64_t fallback, std::uint64_t max)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    std::uint64_t n = 0;
    if (it->is_string())
        n = std::stoull(it->get<std::string>(), nullptr, 0);
    else if (it->is_number_unsigned() || it->is_number_integer())
        n = it->get<std::uint64_t>();
    else
        throw std::runtime_error(std::string(key) + ": a number is expected");
    if (n > max)
        throw std::runtime_error(std::string(key) + ": above " + std::to_string(max));
    return n;
}

} // namespace

void loadRootPortRetrain(const json& root, MachineBuilder& b)
{
    const json& ports = root.at("rootPortRetrain");
    if (!ports.is_array() || ports.size() > 32)
        throw std::runtime_error("rootPortRetrain: at most 32 ports expected");
    for (const json& entry : ports) {
        if (!entry.is_object())
            throw std::runtime_error("rootPortRetrain: objects expected");
        const unsigned die = static_cast<unsigned>(number(entry, "die", 0, 7));
        const std::uint64_t address = number(entry, "address", 0, 0xFFFFFFFF);
        const unsigned reads = static_cast<unsigned>(number(entry, "reads", 2, 1000));
        auto never = entry.find("neverDone");
        if (never != entry.end() && !never->is_boolean())
            throw std::runtime_error("neverDone: true or false expected");
        RootPortRetrainModel model(b.smn(die), address, reads);
        model.neverDone(never != entry.end() && never->get<bool>());
    }
}

} // namespace hvx::platform::sim
