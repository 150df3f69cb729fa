// The "phyMargining" section of machine descriptions: the margining view of a PHY block and its core's
// error counters in an SMN space.
//
//   "phyMargining": [{ "smn": 0 or "gpu-smn", "layout": "E16" | "ESM25", "phyBase": "0x11A00000",
//                      "coreBase": "0x11180000", "portBase": "0x11140000", "errorsPerUs": 1.0,
//                      "validDropNs": 50000, "powerStateAfterMoves": -1, "rxValidNever": false,
//                      "speedDropAfterMoves": -1, "linkFunction": "0000:00:01.1", "dropToSpeed": 3,
//                      "lanes": [{ "lane": 0, "offset": "0x0", "pmix": 40, "tap1": 3, "rate": 0,
//                                  "bypass": false, "slicers": [100, 100, 100, 100],
//                                  "eye": { "right": 9, "left": 8, "up": 20, "down": 18 } }] }]
//
// A lane's offset defaults to its place in the layout: E16 (phy x 0x100 + lane) x 0x200, with lanes 2
// and 3 of PHY 2 at 0x60000 / 0x60200; ESM25 phy x 0x20000 + lane x 0x200.
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/PciModel.h"
#include "platform/sim/models/PciCapabilityFind.h"
#include "platform/sim/models/PhyEyeMarginModel.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxBlocks = 8;
constexpr std::size_t kMaxLanes = 16;

std::int64_t integer(const json& object, const char* key, std::int64_t fallback, std::int64_t min, std::int64_t max)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    std::int64_t n = 0;
    if (it->is_string())
        n = std::stoll(it->get<std::string>(), nullptr, 0);
    else if (it->is_number_integer() || it->is_number_unsigned())
        n = it->get<std::int64_t>();
    else
        throw std::runtime_error(std::string(key) + ": a number is expected");
    if (n < min || n > max)
        throw std::runtime_error(std::string(key) + ": outside " + std::to_string(min) + " to " + std::to_string(max));
    return n;
}

bool flag(const json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end())
        return false;
    if (!it->is_boolean())
        throw std::runtime_error(std::string(key) + ": true or false expected");
    return it->get<bool>();
}

std::uint32_t placeOf(CounterLayout layout, std::uint32_t lane)
{
    const std::uint32_t phy = lane / 4, inPhy = lane % 4;
    if (layout == CounterLayout::ESM25)
        return phy * 0x20000 + inPhy * 0x200;
    return phy == 2 && inPhy > 1 ? (inPhy + 0x2FE) * 0x200 : (phy * 0x100 + inPhy) * 0x200;
}

RegisterSpace& spaceOf(const json& entry, MachineBuilder& b)
{
    const json& smn = entry.at("smn");
    if (smn.is_string()) {
        RegisterSpace* space = b.machine().space(smn.get<std::string>());
        if (space == nullptr)
            throw std::runtime_error("smn: no register space \"" + smn.get<std::string>() + "\"");
        return *space;
    }
    return b.machine().smn(unsigned(integer(entry, "smn", 0, 0, 7)));
}

} // namespace

void loadPhyMargining(const json& root, MachineBuilder& b)
{
    const json& blocks = root.at("phyMargining");
    if (!blocks.is_array() || blocks.size() > kMaxBlocks)
        throw std::runtime_error("phyMargining: a list of at most 8 blocks expected");
    for (const json& entry : blocks) {
        if (!entry.is_object())
            throw std::runtime_error("phyMargining: objects expected");
        PhyEyeMarginSpec spec;
        const std::string layout = entry.value("layout", std::string("E16"));
        if (layout == "ESM25")
            spec.layout = CounterLayout::ESM25;
        else if (layout != "E16")
            throw std::runtime_error("layout: E16 or ESM25 expected");
        spec.phyBase = std::uint32_t(integer(entry, "phyBase", spec.phyBase, 0, 0xFFF00000));
        spec.coreBase = std::uint32_t(integer(entry, "coreBase", spec.coreBase, 0, 0xFFFFF000));
        spec.portBase = std::uint32_t(integer(entry, "portBase", spec.portBase, 0, 0xFFFFF000));
        if (entry.contains("errorsPerUs")) {
            const json& rate = entry.at("errorsPerUs");
            if (!rate.is_number() || !(rate.get<double>() >= 0.0 && rate.get<double>() <= 1e12))
                throw std::runtime_error("errorsPerUs: a number from 0 to 1e12 expected");
            spec.errorsPerUs = rate.get<double>();
        }
        spec.validDropNs = std::uint64_t(integer(entry, "validDropNs", 50000, 0, 1000000000));
        spec.powerStateAfterMoves = integer(entry, "powerStateAfterMoves", -1, -1, 1000000);
        spec.rxValidNever = flag(entry, "rxValidNever");
        spec.speedDropAfterMoves = integer(entry, "speedDropAfterMoves", -1, -1, 1000000);
        spec.dropToSpeed = unsigned(integer(entry, "dropToSpeed", 3, 1, 5));
        if (entry.contains("linkFunction")) {
            const json& name = entry.at("linkFunction");
            unsigned segment = 0, bus = 0, device = 0, fn = 0;
            if (!name.is_string() ||
                std::sscanf(name.get<std::string>().c_str(), "%x:%x:%x.%x", &segment, &bus, &device, &fn) != 4)
                throw std::runtime_error("linkFunction: a PCI address \"SSSS:BB:DD.F\" expected");
            spec.linkFunction = b.machine().pciFunction(segment, bus, device, fn);
            if (!spec.linkFunction)
                throw std::runtime_error("linkFunction: no function " + name.get<std::string>());
            spec.linkCapability = pcieCapabilityOf(*spec.linkFunction);
            if (!spec.linkCapability)
                throw std::runtime_error("linkFunction: " + name.get<std::string>() + " has no PCI Express capability");
        }
        const json& lanes = entry.at("lanes");
        if (!lanes.is_array() || lanes.size() > kMaxLanes)
            throw std::runtime_error("lanes: a list of at most 16 lanes expected");
        for (const json& l : lanes) {
            if (!l.is_object())
                throw std::runtime_error("lanes: objects expected");
            PhyEyeLaneSpec ls;
            ls.physicalLane = std::uint32_t(integer(l, "lane", 0, 0, 15));
            ls.offset = std::uint32_t(integer(l, "offset", placeOf(spec.layout, ls.physicalLane), 0, 0xFF000));
            ls.pmix = std::uint32_t(integer(l, "pmix", 40, 0, 255));
            ls.tap1 = std::int32_t(integer(l, "tap1", 0, -128, 127));
            ls.rate = std::uint32_t(integer(l, "rate", 0, 0, 7));
            ls.bypass = flag(l, "bypass");
            if (l.contains("slicers")) {
                const json& s = l.at("slicers");
                if (!s.is_array() || s.size() != 4)
                    throw std::runtime_error("slicers: four codes expected");
                for (std::size_t k = 0; k < 4; ++k) {
                    if (!s[k].is_number_integer() || s[k].get<std::int64_t>() < 0 || s[k].get<std::int64_t>() > 255)
                        throw std::runtime_error("slicers: codes 0 to 255 expected");
                    ls.slicers[k] = s[k].get<std::uint32_t>();
                }
            }
            if (l.contains("eye")) {
                const json& eye = l.at("eye");
                if (!eye.is_object())
                    throw std::runtime_error("eye: an object is expected");
                ls.right = std::int32_t(integer(eye, "right", ls.right, 0, 34));
                ls.left = std::int32_t(integer(eye, "left", ls.left, 0, 34));
                ls.up = std::int32_t(integer(eye, "up", ls.up, 0, 255));
                ls.down = std::int32_t(integer(eye, "down", ls.down, 0, 255));
            }
            spec.lanes.push_back(ls);
        }
        PhyEyeMarginModel model(spaceOf(entry, b), spec);
    }
}

} // namespace hvx::platform::sim
