// The "firmwareStates" section of machine descriptions: generic firmware DPM state bound to the messages
// of a mailbox.
//
//   "firmwareStates": [{ "mailbox": "QN21_TST_SMC", "mask": "0x3000FA", "seeds": { "0": 1900 },
//                        "bind": { "0x2A": "maskSet", "0x2C": "maskClear", "0x2E": "maskLow",
//                                  "0x2F": "maskHigh", "0x0B": "storeSet", "0x0C": "storeErase",
//                                  "0x23": "storeAnswer", "0x0D": "recordByKey", "0x11": "record" } }]
//
// seeds: the answer of a key (0..255) that nothing was stored under (0..65535).
// fanDuty: { "space": "gpu-registers", "address": "0x5999C" }, the duty register that the kinds "fanPwmForce"
// and "fanPwmUnforce" drive (they are refused without it).
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/FirmwareDpmState.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxEntries = 64;

std::uint64_t number(const json& value, std::uint64_t maximum, const std::string& where)
{
    std::uint64_t n = 0;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        std::size_t used = 0;
        try {
            n = std::stoull(text, &used, 0);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != text.size() || text[0] == '-')
            throw std::runtime_error(where + ": not a number: \"" + text + "\"");
    } else if (value.is_number_unsigned()) {
        n = value.get<std::uint64_t>();
    } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        n = static_cast<std::uint64_t>(value.get<std::int64_t>());
    } else {
        throw std::runtime_error(where + ": expected a number");
    }
    if (n > maximum)
        throw std::runtime_error(where + ": " + std::to_string(n) + " is above " + std::to_string(maximum));
    return n;
}

const json& objectOf(const json& entry, const char* key)
{
    static const json empty = json::object();
    auto it = entry.find(key);
    if (it == entry.end())
        return empty;
    if (!it->is_object())
        throw std::runtime_error(std::string(key) + ": expected an object");
    if (it->size() > kMaxEntries)
        throw std::runtime_error(std::string(key) + ": more than " + std::to_string(kMaxEntries) + " entries");
    return *it;
}

void bindKind(FirmwareDpmState& state, MailboxResponder& mailbox, std::uint32_t id, const std::string& kind)
{
    using Bind = void (FirmwareDpmState::*)(MailboxResponder&, std::uint32_t);
    static const std::pair<const char*, Bind> kinds[] = {
        {"maskSet", &FirmwareDpmState::bindMaskSet},         {"maskClear", &FirmwareDpmState::bindMaskClear},
        {"maskLow", &FirmwareDpmState::bindMaskLow},         {"maskHigh", &FirmwareDpmState::bindMaskHigh},
        {"storeSet", &FirmwareDpmState::bindStoreSet},       {"storeErase", &FirmwareDpmState::bindStoreErase},
        {"storeAnswer", &FirmwareDpmState::bindStoreAnswer}, {"recordByKey", &FirmwareDpmState::bindRecordByKey},
        {"record", &FirmwareDpmState::bindRecord},
        {"fanPwmForce", &FirmwareDpmState::bindFanPwmForce}, {"fanPwmUnforce", &FirmwareDpmState::bindFanPwmUnforce},
    };
    if (kind.rfind("fanPwm", 0) == 0 && state.fanSpace == nullptr)
        throw std::runtime_error("bind: \"" + kind + "\" needs fanDuty");
    for (const auto& [name, method] : kinds) {
        if (kind == name) {
            (state.*method)(mailbox, id);
            return;
        }
    }
    throw std::runtime_error("bind: unknown kind \"" + kind + "\"");
}

} // namespace

FirmwareStatesByMailbox loadFirmwareStates(const json& root, MachineBuilder& b)
{
    FirmwareStatesByMailbox states;
    const json& list = root.at("firmwareStates");
    if (!list.is_array())
        throw std::runtime_error("expected a list");
    if (list.size() > kMaxEntries)
        throw std::runtime_error("more than " + std::to_string(kMaxEntries) + " entries");
    for (const json& entry : list) {
        if (!entry.is_object())
            throw std::runtime_error("expected an object");
        const std::string name = entry.at("mailbox").get<std::string>();
        MailboxResponder* mailbox = b.machine().mailbox(name);
        if (mailbox == nullptr)
            throw std::runtime_error("mailbox: no mailbox \"" + name + "\"");
        auto state = std::make_shared<FirmwareDpmState>();
        if (entry.contains("mask"))
            state->mask = number(entry.at("mask"), ~0ull, "mask");
        for (const auto& [key, value] : objectOf(entry, "seeds").items())
            state->seeds[static_cast<std::uint32_t>(number(json(key), 0xFF, "seeds"))] =
                static_cast<std::uint32_t>(number(value, 0xFFFF, "seeds." + key));
        if (const json& fan = objectOf(entry, "fanDuty"); !fan.empty()) {
            auto space = fan.find("space");
            if (space == fan.end() || !space->is_string())
                throw std::runtime_error("fanDuty.space: expected a text");
            state->fanSpace = b.machine().space(space->get<std::string>());
            if (state->fanSpace == nullptr)
                throw std::runtime_error("fanDuty.space: no register space \"" + space->get<std::string>() + "\"");
            auto address = fan.find("address");
            if (address == fan.end())
                throw std::runtime_error("fanDuty.address: missing");
            state->fanDuty = number(*address, 0xFFFFFFFC, "fanDuty.address");
            if (state->fanDuty % 4 != 0)
                throw std::runtime_error("fanDuty.address: not a register's (4-byte aligned) address");
        }
        for (const auto& [key, value] : objectOf(entry, "bind").items()) {
            if (!value.is_string())
                throw std::runtime_error("bind." + key + ": expected a text");
            bindKind(*state, *mailbox, static_cast<std::uint32_t>(number(json(key), 0xFFFFFFFF, "bind")),
                 value.get<std::string>());
        }
        states[mailbox] = state;
    }
    return states;
}

} // namespace hvx::platform::sim
