// The "hotPlugSlots" and "kt890HotPlug" sections of machine descriptions.
//
//   "hotPlugSlots": [{ "port": "0000:00:01.2", "slotCapabilities": "0x000825DF", "present": true,
//                      "commandNs": 1000000,
//                      "events": [{ "atNs": 5000000000, "event": "attentionButton" }] }],
//   "kt890HotPlug": [{ "function0": "0000:00:00.0", "function1": "0000:00:00.1" }]
//
// Events: "attentionButton", "powerFault", "mrlToggle", "presenceToggle".
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/HotPlugSlotModel.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxSlots = 64;
constexpr std::size_t kMaxEvents = 256;
constexpr std::uint64_t kMaxNs = 1000000000000000ull; // about eleven days of virtual time

std::uint64_t number(const json& object, const char* key, std::uint64_t fallback, std::uint64_t max)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    std::uint64_t v = 0;
    if (it->is_string()) {
        const std::string text = it->get<std::string>();
        std::size_t used = 0;
        v = std::stoull(text, &used, 0);
        if (used != text.size())
            throw std::runtime_error(std::string(key) + ": not a number");
    } else {
        v = it->get<std::uint64_t>();
    }
    if (v > max)
        throw std::runtime_error(std::string(key) + ": above " + std::to_string(max));
    return v;
}

PciFunction& function(MachineBuilder& b, const json& name)
{
    const std::string text = name.get<std::string>();
    unsigned segment = 0, bus = 0, device = 0, fn = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%x:%x:%x.%x%c", &segment, &bus, &device, &fn, &tail) != 4)
        throw std::runtime_error("bad PCI address \"" + text + "\"");
    PciFunction* f = segment <= 0xFFFF && bus <= 0xFF && device <= 0x1F && fn <= 7
                         ? b.machine().pciFunction(segment, bus, device, fn)
                         : nullptr;
    if (!f)
        throw std::runtime_error("no function " + text);
    return *f;
}

HotPlugEvent event(const std::string& name)
{
    if (name == "attentionButton")
        return HotPlugEvent::AttentionButton;
    if (name == "powerFault")
        return HotPlugEvent::PowerFault;
    if (name == "mrlToggle")
        return HotPlugEvent::MrlToggle;
    if (name == "presenceToggle")
        return HotPlugEvent::PresenceToggle;
    throw std::runtime_error("unknown event \"" + name + "\"");
}

} // namespace

void loadHotPlug(const json& root, MachineBuilder& b)
{
    if (root.contains("hotPlugSlots")) {
        const json& slots = root.at("hotPlugSlots");
        if (!slots.is_array() || slots.size() > kMaxSlots)
            throw std::runtime_error("hotPlugSlots: a list of at most " + std::to_string(kMaxSlots) + " slots");
        for (const json& entry : slots) {
            HotPlugSlotSpec spec;
            spec.slotCapabilities = std::uint32_t(number(entry, "slotCapabilities", spec.slotCapabilities, 0xFFFFFFFFu));
            spec.present = entry.value("present", spec.present);
            spec.commandNs = number(entry, "commandNs", spec.commandNs, kMaxNs);
            HotPlugSlotModel slot(b.machine().virtualClock(), function(b, entry.at("port")), spec);
            const json events = entry.value("events", json::array());
            if (!events.is_array() || events.size() > kMaxEvents)
                throw std::runtime_error("hotPlugSlots: events: a list of at most " + std::to_string(kMaxEvents));
            for (const json& e : events)
                slot.at(number(e, "atNs", 0, kMaxNs), event(e.at("event").get<std::string>()));
        }
    }
    if (root.contains("kt890HotPlug")) {
        const json& gates = root.at("kt890HotPlug");
        if (!gates.is_array() || gates.size() > kMaxSlots)
            throw std::runtime_error("kt890HotPlug: a list of at most " + std::to_string(kMaxSlots) + " entries");
        for (const json& entry : gates)
            gateKT890HotPlugRegisters(function(b, entry.at("function0")), function(b, entry.at("function1")));
    }
}

} // namespace hvx::platform::sim
