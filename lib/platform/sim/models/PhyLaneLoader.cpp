// The "phyLanes" section of machine descriptions: eye-scan lane models of PHYs in an SMN space.
//
//   "phyLanes": [{ "smn": "gpu-smn", "base": "0x11E00000", "lane": 0, "phaseCodeReg": "0x10C4",
//                  "samples": 20000, "doneNs": 20000,
//                  "eye": { "centrePhase": 76, "widthPhases": 40, "heightCodes": 120, "noiseCodes": 6 } }]
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/PhyLaneModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxLanes = 64;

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

double real(const json& object, const char* key, double fallback, double min, double max)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_number())
        throw std::runtime_error(std::string(key) + ": a number is expected");
    const double v = it->get<double>();
    if (!(v >= min && v <= max))
        throw std::runtime_error(std::string(key) + ": outside " + std::to_string(min) + " to " + std::to_string(max));
    return v;
}

} // namespace

void loadPhyLanes(const json& root, MachineBuilder& b)
{
    const json& lanes = root.at("phyLanes");
    if (!lanes.is_array() || lanes.size() > kMaxLanes)
        throw std::runtime_error("phyLanes: at most 64 lanes expected");
    for (const json& entry : lanes) {
        if (!entry.is_object())
            throw std::runtime_error("phyLanes: objects expected");
        const std::string name = entry.at("smn").get<std::string>();
        RegisterSpace* smn = b.machine().space(name);
        if (smn == nullptr)
            throw std::runtime_error("smn: no register space \"" + name + "\"");
        PhyLaneSpec spec;
        spec.base = static_cast<std::uint32_t>(field(entry, "base", 0, 0xFFFFFFFF) & ~0xFFFFull);
        spec.lane = static_cast<std::uint32_t>(field(entry, "lane", 0, 15));
        spec.phaseCodeReg = static_cast<std::uint32_t>(field(entry, "phaseCodeReg", 0x10C4, 0x7FFF));
        spec.samples = static_cast<std::uint32_t>(field(entry, "samples", spec.samples, 0x7FFF));
        spec.doneNs = field(entry, "doneNs", spec.doneNs, 1000000000ull);
        if (entry.contains("eye")) {
            const json& eye = entry.at("eye");
            if (!eye.is_object())
                throw std::runtime_error("eye: an object is expected");
            spec.centrePhase = static_cast<std::int32_t>(field(eye, "centrePhase", 36, 79));
            spec.widthPhases = real(eye, "widthPhases", spec.widthPhases, 1.0, 80.0);
            spec.heightCodes = real(eye, "heightCodes", spec.heightCodes, 0.0, 400.0);
            spec.noiseCodes = real(eye, "noiseCodes", spec.noiseCodes, 0.5, 64.0);
        }
        PhyLaneModel model(*smn, spec);
    }
}

} // namespace hvx::platform::sim
