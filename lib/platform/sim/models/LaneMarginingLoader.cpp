// The "laneMargining" section of machine descriptions: a Lane Margining at the Receiver capability on a
// downstream port, served by the model.
//
//   "laneMargining": [{ "function": "0000:00:01.1", "offset": "0x460", "latencyNs": 2000, "setupNs": 1000000,
//                       "errorRate": 1e-9, "reversed": false, "portCapabilities": 0, "portStatus": 3,
//                       "receivers": { "1": { "capabilities": 7, "timingSteps": 20, "maxTimingOffset": 50,
//                                             "voltageSteps": 32, "maxVoltageOffset": 50, "maxLanes": 15,
//                                             "eye": { "right": 10, "left": 10, "up": 12, "down": 12 },
//                                             "lanes": { "3": { "eye": { "right": 6 }, "capabilities": 3 } },
//                                             "nakTimingSteps": [5, 6], "present": true },
//                                      "6": { ... } } }]
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/LaneMarginingModel.h"
#include "platform/sim/models/PciCapabilityFind.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

std::uint64_t number(const json& object, const char* key, std::uint64_t fallback)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (it->is_string())
        return std::stoull(it->get<std::string>(), nullptr, 0);
    return it->get<std::uint64_t>();
}

LaneEye eye(const json& object, LaneEye base)
{
    base.right = unsigned(number(object, "right", base.right));
    base.left = unsigned(number(object, "left", base.left));
    base.up = unsigned(number(object, "up", base.up));
    base.down = unsigned(number(object, "down", base.down));
    return base;
}

void receiver(const json& r, MarginReceiverSpec& rx)
{
    auto byte = [&](const char* key, std::uint8_t& field) { field = std::uint8_t(number(r, key, field)); };
    byte("capabilities", rx.capabilities);
    byte("voltageSteps", rx.voltageSteps);
    byte("timingSteps", rx.timingSteps);
    byte("maxTimingOffset", rx.maxTimingOffset);
    byte("maxVoltageOffset", rx.maxVoltageOffset);
    byte("sampleRateVoltage", rx.sampleRateVoltage);
    byte("sampleRateTiming", rx.sampleRateTiming);
    byte("sampleCount", rx.sampleCount);
    byte("maxLanes", rx.maxLanes);
    rx.present = r.value("present", true);
    if (r.contains("eye"))
        rx.eye = eye(r["eye"], rx.eye);
    const json lanes = r.value("lanes", json::object());
    for (auto it = lanes.begin(); it != lanes.end(); ++it) {
        const unsigned lane = unsigned(std::stoul(it.key(), nullptr, 0));
        if (it.value().contains("eye"))
            rx.laneEyes[lane] = eye(it.value()["eye"], rx.eye);
        if (it.value().contains("capabilities"))
            rx.laneCapabilities[lane] = std::uint8_t(number(it.value(), "capabilities", 0));
    }
    for (const json& step : r.value("nakTimingSteps", json::array()))
        rx.nakTimingSteps.insert(step.get<unsigned>());
    for (const json& step : r.value("nakVoltageSteps", json::array()))
        rx.nakVoltageSteps.insert(step.get<unsigned>());
}

} // namespace

void loadLaneMarginingModels(const json& root, MachineBuilder& b)
{
    for (const json& entry : root.value("laneMargining", json::array())) {
        const std::string name = entry.at("function").get<std::string>();
        unsigned segment = 0, bus = 0, device = 0, fn = 0;
        if (std::sscanf(name.c_str(), "%x:%x:%x.%x", &segment, &bus, &device, &fn) != 4)
            throw std::runtime_error("laneMargining: bad PCI address \"" + name + "\"");
        PciFunction* f = b.machine().pciFunction(segment, bus, device, fn);
        if (!f)
            throw std::runtime_error("laneMargining: no function " + name);
        LaneMarginingSpec spec;
        spec.pcieCapability = pcieCapabilityOf(*f);
        if (!spec.pcieCapability)
            throw std::runtime_error("laneMargining: " + name + " has no PCI Express capability");
        spec.offset = unsigned(number(entry, "offset", spec.offset));
        spec.latencyNs = number(entry, "latencyNs", spec.latencyNs);
        spec.setupNs = number(entry, "setupNs", spec.setupNs);
        spec.errorRate = entry.value("errorRate", spec.errorRate);
        spec.reversed = entry.value("reversed", false);
        spec.dropSpeedAtStep = int(entry.value("dropSpeedAtStep", -1));
        spec.dropSpeedLane = int(entry.value("dropSpeedLane", -1));
        spec.portCapabilities = std::uint16_t(number(entry, "portCapabilities", spec.portCapabilities));
        spec.portStatus = std::uint16_t(number(entry, "portStatus", spec.portStatus));
        const json receivers = entry.value("receivers", json::object());
        if (receivers.contains("1"))
            receiver(receivers["1"], spec.receiver1);
        if (receivers.contains("6"))
            receiver(receivers["6"], spec.receiver6);
        LaneMarginingModel(b.machine().virtualClock(), *f, spec);
    }
}

} // namespace hvx::platform::sim
