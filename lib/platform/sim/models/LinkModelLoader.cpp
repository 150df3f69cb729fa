// The "links" section of machine descriptions: link models between a downstream port and the function
// below it, each with the link-controller blocks bound to it.
//
//   "links": [{ "port": "0000:00:01.1", "below": "0000:01:00.0", "trainNs": 20000000,
//               "controllers": [{ "space": { "smn": 0 }, "base": "0x11140000",
//                                 "enableBit": 3, "targetShift": 4, "targetWidth": 2, "initiateBit": 10,
//                                 "initiateOffset": "0x290", "currentShift": 14, "currentWidth": 2,
//                                 "speedValue": "0x30" }] }]
//
// A link may name the port's Link Control 3 ("linkControl3": "0x274"), whose Perform Equalization bit makes
// every training equalise. A controller may add, for the port status page: "advertisedShift",
// "advertisedWidth", "advertisedCodes" (LC_DATA_RATE_ADVERTISED in the speed register), "history": true
// (LC_STATE0-5 filled by each training), "laneSelect" (absolute address of the lane select),
// "laneStatusOffset", "defaultPreset" and "forcedPresets": [{ "offset": "0x2D8", "rate": 3,
// "forceBit": 17, "presetShift": 18 }].
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/LinkControllerModel.h"
#include "platform/sim/models/PciCapabilityFind.h"
#include "platform/sim/models/PcieLinkModel.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

std::uint64_t value(const json& object, const char* key, std::uint64_t fallback);

// A bit position or field that must fit a 32-bit register.
unsigned bits(const json& object, const char* key, unsigned fallback, unsigned most)
{
    const std::uint64_t v = value(object, key, fallback);
    if (v > most)
        throw std::runtime_error(std::string("links: ") + key + " out of range");
    return unsigned(v);
}

std::uint64_t value(const json& object, const char* key, std::uint64_t fallback)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (it->is_string())
        return std::stoull(it->get<std::string>(), nullptr, 0);
    return it->get<std::uint64_t>();
}

PciFunction& function(MachineBuilder& b, const std::string& name)
{
    unsigned segment = 0, bus = 0, device = 0, fn = 0;
    if (std::sscanf(name.c_str(), "%x:%x:%x.%x", &segment, &bus, &device, &fn) != 4)
        throw std::runtime_error("links: bad PCI address \"" + name + "\"");
    PciFunction* f = b.machine().pciFunction(segment, bus, device, fn);
    if (!f)
        throw std::runtime_error("links: no function " + name);
    return *f;
}

RegisterSpace& spaceOf(MachineBuilder& b, const json& site)
{
    if (site.contains("smn"))
        return b.smn(unsigned(value(site, "smn", 0)));
    if (RegisterSpace* space = b.machine().space(site.at("space").get<std::string>()))
        return *space;
    throw std::runtime_error("links: no space " + site.dump());
}

} // namespace

void loadLinkModels(const json& root, MachineBuilder& b)
{
    for (const json& entry : root.value("links", json::array())) {
        PciFunction& port = function(b, entry.at("port").get<std::string>());
        PciFunction& below = function(b, entry.at("below").get<std::string>());
        PcieLinkSpec spec;
        spec.portCapability = pcieCapabilityOf(port);
        spec.belowCapability = pcieCapabilityOf(below);
        if (!spec.portCapability)
            throw std::runtime_error("links: the port has no PCI Express capability");
        spec.trainNs = value(entry, "trainNs", spec.trainNs);
        spec.eq16Status = unsigned(value(entry, "eq16Status", 0));
        spec.eq32Status = unsigned(value(entry, "eq32Status", 0));
        spec.linkControl3 = bits(entry, "linkControl3", 0, 0xFFF);
        if (spec.linkControl3)
            port.writable(spec.linkControl3, 1, 0x01);
        PcieLinkModel link(b.machine().virtualClock(), port, below, spec);
        for (const json& c : entry.value("controllers", json::array())) {
            const std::uint64_t base = value(c, "base", 0);
            LinkControllerSpec s;
            s.widthRegister = base + value(c, "widthOffset", 0x288);
            s.speedRegister = base + value(c, "speedOffset", 0x290);
            s.stateRegister = base + value(c, "stateOffset", 0x294);
            s.initiateRegister = base + value(c, "initiateOffset", s.speedRegister - base);
            s.enableBit = unsigned(value(c, "enableBit", s.enableBit));
            s.targetShift = unsigned(value(c, "targetShift", s.targetShift));
            s.targetWidth = unsigned(value(c, "targetWidth", s.targetWidth));
            s.initiateBit = unsigned(value(c, "initiateBit", s.initiateBit));
            s.currentShift = unsigned(value(c, "currentShift", s.currentShift));
            s.currentWidth = unsigned(value(c, "currentWidth", s.currentWidth));
            s.renegotiation = c.value("renegotiation", true);
            s.speedValue = std::uint32_t(value(c, "speedValue", s.speedValue));
            for (const json& code : c.value("targetCodes", json::array()))
                s.targetCodes.push_back(code.get<unsigned>());
            for (const json& code : c.value("currentCodes", json::array()))
                s.currentCodes.push_back(code.get<unsigned>());
            s.advertisedWidth = bits(c, "advertisedWidth", 0, 8);
            s.advertisedShift = bits(c, "advertisedShift", 0, 32 - s.advertisedWidth);
            const json codes = c.value("advertisedCodes", json::array());
            if (codes.size() > 8)
                throw std::runtime_error("links: more than 8 advertisedCodes");
            for (const json& code : codes)
                s.advertisedCodes.push_back(code.get<unsigned>());
            s.history = c.value("history", false);
            if (c.contains("laneSelect")) {
                s.laneSelectRegister = value(c, "laneSelect", 0);
                s.laneStatusRegister = base + value(c, "laneStatusOffset", 0x2E4);
            }
            s.defaultPreset = bits(c, "defaultPreset", s.defaultPreset, 15);
            const json presets = c.value("forcedPresets", json::array());
            if (presets.size() > 8)
                throw std::runtime_error("links: more than 8 forcedPresets");
            for (const json& p : presets) {
                ForcedPresetField f;
                f.address = base + value(p, "offset", 0);
                f.rate = bits(p, "rate", 0, 5);
                f.forceBit = bits(p, "forceBit", 0, 31);
                f.presetShift = bits(p, "presetShift", 0, 28);
                s.forcedPresets.push_back(f);
            }
            LinkControllerModel(spaceOf(b, c.at("space")), link, s);
        }
    }
}

} // namespace hvx::platform::sim
