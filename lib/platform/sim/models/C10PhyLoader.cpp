// The "c10Phy" section of machine descriptions: the C10 USB/DisplayPort PHY block of a GPU's SMN space.
//
//   "c10Phy": [{ "smn": "gpu-smn",
//                "lanes": [{ "port": 0, "lane": 1, "asicIn": ["0x4404"], "ovrdIn": "0x0",
//                            "registers": { "0x4B011": "0x60" },
//                            "eye": { "delay": 5, "bit": 2, "openLow": 10, "openHigh": 20,
//                                     "halfWidth": 30, "halfHeight": 40 } }] }]
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/C10PhyModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxBlocks = 8;
constexpr std::size_t kMaxLanes = 8;
constexpr std::size_t kMaxReads = 16;
constexpr std::size_t kMaxRegisters = 64;

std::uint64_t number(const json& value, const char* what, std::uint64_t max)
{
    std::uint64_t n = 0;
    if (value.is_string())
        n = std::stoull(value.get<std::string>(), nullptr, 0);
    else if (value.is_number_unsigned() || value.is_number_integer())
        n = value.get<std::uint64_t>();
    else
        throw std::runtime_error(std::string(what) + ": a number is expected");
    if (n > max)
        throw std::runtime_error(std::string(what) + ": above " + std::to_string(max));
    return n;
}

std::uint64_t field(const json& object, const char* key, std::uint64_t fallback, std::uint64_t max)
{
    auto it = object.find(key);
    return it == object.end() ? fallback : number(*it, key, max);
}

C10LaneSpec laneSpec(const json& entry)
{
    if (!entry.is_object())
        throw std::runtime_error("lanes: objects expected");
    C10LaneSpec spec;
    spec.port = static_cast<std::uint32_t>(field(entry, "port", 0, 15));
    spec.lane = static_cast<std::uint32_t>(field(entry, "lane", 1, 3));
    spec.ovrdIn = static_cast<std::uint32_t>(field(entry, "ovrdIn", 0, 0xFFFF));
    if (entry.contains("asicIn")) {
        const json& reads = entry.at("asicIn");
        if (!reads.is_array() || reads.empty() || reads.size() > kMaxReads)
            throw std::runtime_error("asicIn: 1 to 16 values expected");
        spec.asicIn.clear();
        for (const json& value : reads)
            spec.asicIn.push_back(static_cast<std::uint32_t>(number(value, "asicIn", 0xFFFF)));
    }
    if (entry.contains("registers")) {
        const json& registers = entry.at("registers");
        if (!registers.is_object() || registers.size() > kMaxRegisters)
            throw std::runtime_error("registers: at most 64 expected");
        for (const auto& [key, value] : registers.items())
            spec.registers[static_cast<std::uint32_t>(std::stoull(key, nullptr, 0) & 0xFFFFF)] =
                static_cast<std::uint32_t>(number(value, "registers", 0xFFFF));
    }
    if (entry.contains("eye")) {
        const json& eye = entry.at("eye");
        if (!eye.is_object())
            throw std::runtime_error("eye: an object is expected");
        spec.eye.delay = static_cast<std::uint32_t>(field(eye, "delay", spec.eye.delay, 7));
        spec.eye.bit = static_cast<std::uint32_t>(field(eye, "bit", spec.eye.bit, 19));
        spec.eye.openLow = static_cast<std::int32_t>(field(eye, "openLow", 10, 335));
        spec.eye.openHigh = static_cast<std::int32_t>(field(eye, "openHigh", 20, 335));
        spec.eye.halfWidth = static_cast<std::int32_t>(field(eye, "halfWidth", 30, 84));
        spec.eye.halfHeight = static_cast<std::int32_t>(field(eye, "halfHeight", 40, 128));
        if (spec.eye.openLow > spec.eye.openHigh)
            throw std::runtime_error("eye: openLow above openHigh");
    }
    return spec;
}

} // namespace

void loadC10Phy(const json& root, MachineBuilder& b)
{
    const json& blocks = root.at("c10Phy");
    if (!blocks.is_array() || blocks.size() > kMaxBlocks)
        throw std::runtime_error("c10Phy: at most 8 blocks expected");
    for (const json& entry : blocks) {
        if (!entry.is_object())
            throw std::runtime_error("c10Phy: objects expected");
        const std::string name = entry.at("smn").get<std::string>();
        RegisterSpace* smn = b.machine().space(name);
        if (smn == nullptr)
            throw std::runtime_error("smn: no register space \"" + name + "\"");
        std::vector<C10LaneSpec> lanes;
        if (entry.contains("lanes")) {
            const json& list = entry.at("lanes");
            if (!list.is_array() || list.size() > kMaxLanes)
                throw std::runtime_error("lanes: at most 8 expected");
            for (const json& lane : list)
                lanes.push_back(laneSpec(lane));
        }
        C10PhyModel::attach(*smn, std::move(lanes));
    }
}

} // namespace hvx::platform::sim
