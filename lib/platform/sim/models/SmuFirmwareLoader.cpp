// The "smuFirmware" section of machine descriptions: the firmware of a GPU behind its test mailbox, with
// its tools area in the GPU's frame-buffer RAM and the starting content of its tables.
//
//   "smuFirmware": [{ "mailbox": "QN21_TST_SMC", "registers": "gpu-registers", "smn": "gpu-smn",
//                     "frameBuffer": "0xC0000000", "toolsAreaOffset": "0x40000", "version": "0x00430010",
//                     "pmTableVersion": "0x003A0011", "pmTableIndex": 4,
//                     "limitFields": { "0x33": "0x2C8" },
//                     "tables": { "4": { "size": "0x1000", "floats": { "0x1C": 41.5 } } } }]
//
// frameBuffer is the physical base of a "ram" entry (its backed bytes hold the tools area); each table
// entry gives the firmware image's size and float values at byte offsets in it, and little-endian integers
// as "u8", "u16" and "u32" maps of the same form. limitFields names, per limit message, the byte offset in
// the power-management table (index pmTableIndex) of the float it sets. "swI2c": {"bus": "0000:03:00.0",
// "ports": {"0": 8, "1": 10}} runs the I2C requests the host uploads on that GPU's bus lines.
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/SmuFirmwareModel.h"
#include "platform/sim/models/SwI2cExecutorModel.h"

#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

std::uint64_t value(const json& object, const char* key, std::uint64_t fallback)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (it->is_string())
        return std::stoull(it->get<std::string>(), nullptr, 0);
    return it->get<std::uint64_t>();
}

RegisterSpace& spaceNamed(MachineBuilder& b, const json& entry, const char* key)
{
    const std::string name = entry.at(key).get<std::string>();
    RegisterSpace* space = b.machine().space(name);
    if (space == nullptr)
        throw std::runtime_error(std::string(key) + ": no register space \"" + name + "\"");
    return *space;
}

void fillTable(std::vector<std::uint8_t>& table, const json& spec)
{
    const std::uint64_t size = value(spec, "size", 0x1000);
    if (size > 0x100000)
        throw std::runtime_error("size: " + std::to_string(size) + " is above 0x100000");
    table.assign(static_cast<std::size_t>(size), 0);
    const json floats = spec.value("floats", json::object());
    for (const auto& [key, number] : floats.items()) {
        const std::uint64_t offset = std::stoull(key, nullptr, 0);
        if (offset + 4 > table.size())
            throw std::runtime_error("floats: offset " + key + " is past the table");
        const float f = number.get<float>();
        std::memcpy(table.data() + offset, &f, sizeof f);
    }
    // Little-endian integers of 1, 2 or 4 bytes at byte offsets.
    const std::pair<const char*, unsigned> widths[] = {{"u8", 1}, {"u16", 2}, {"u32", 4}};
    for (const auto& [name, width] : widths) {
        const json values = spec.value(name, json::object());
        if (!values.is_object())
            throw std::runtime_error(std::string(name) + ": expected an object");
        for (const auto& [key, number] : values.items()) {
            const std::uint64_t offset = std::stoull(key, nullptr, 0);
            if (offset + width > table.size())
                throw std::runtime_error(std::string(name) + ": offset " + key + " is past the table");
            const std::uint64_t v = value(values, key.c_str(), 0);
            if (width < 4 && v >> (8 * width) != 0)
                throw std::runtime_error(std::string(name) + ": " + key + " does not fit " + std::to_string(width) +
                                         " bytes");
            if (v > 0xFFFFFFFFu)
                throw std::runtime_error(std::string(name) + ": " + key + " does not fit 4 bytes");
            for (unsigned b = 0; b < width; ++b)
                table[offset + b] = static_cast<std::uint8_t>(v >> (8 * b));
        }
    }
}

} // namespace

void loadSmuFirmware(const json& root, MachineBuilder& b)
{
    for (const json& entry : root.value("smuFirmware", json::array())) {
        const std::string mailboxName = entry.at("mailbox").get<std::string>();
        MailboxResponder* mailbox = b.machine().mailbox(mailboxName);
        if (mailbox == nullptr)
            throw std::runtime_error("mailbox: no mailbox \"" + mailboxName + "\"");
        const std::uint64_t base = value(entry, "frameBuffer", 0);
        Region* ram = b.machine().regionAt(base);
        if (ram == nullptr || ram->kind != RegionKind::Ram || ram->base != base || ram->bytes.empty())
            throw std::runtime_error("frameBuffer: no RAM with backed bytes starts there");
        SmuFirmwareSpec spec;
        spec.mcBase = value(entry, "mcBase", spec.mcBase);
        spec.toolsAreaOffset = value(entry, "toolsAreaOffset", spec.toolsAreaOffset);
        spec.version = static_cast<std::uint32_t>(value(entry, "version", spec.version));
        spec.pmTableVersion = static_cast<std::uint32_t>(value(entry, "pmTableVersion", spec.pmTableVersion));
        spec.pmTableIndex = static_cast<std::uint32_t>(value(entry, "pmTableIndex", spec.pmTableIndex));
        const json limits = entry.value("limitFields", json::object());
        for (const auto& [key, offset] : limits.items()) {
            const std::uint64_t id = std::stoull(key, nullptr, 0);
            if (id > 0xFFFFFFFFu)
                throw std::runtime_error("limitFields: message " + key + " is not a 32-bit id");
            spec.limitFields[static_cast<std::uint32_t>(id)] = offset.is_string()
                                                                     ? std::stoull(offset.get<std::string>(), nullptr, 0)
                                                                     : offset.get<std::uint64_t>();
        }
        if (spec.toolsAreaOffset >= ram->bytes.size())
            throw std::runtime_error("toolsAreaOffset: past the frame buffer's backed bytes");
        auto model = std::make_shared<SmuFirmwareModel>(*mailbox, spaceNamed(b, entry, "registers"),
                                                        spaceNamed(b, entry, "smn"), ram->bytes.data(),
                                                        ram->bytes.size(), spec);
        // The firmware's software-I2C executor answers the I2C table (index 9) in place on a GPU's bus.
        if (entry.contains("swI2c")) {
            const json& sw = entry.at("swI2c");
            if (!sw.is_object() || !sw.contains("bus") || !sw.at("bus").is_string())
                throw std::runtime_error("swI2c: expected an object naming its bus");
            auto executor = std::make_shared<SwI2cExecutor>(b.machine().i2cBus(sw.at("bus").get<std::string>()),
                                                            SwI2cExecutor::portsFromJson(sw));
            model->inPlaceAnswer = [executor](std::vector<std::uint8_t>& bytes) {
                if (bytes.size() >= SwI2cExecutor::kRecordSize)
                    executor->run(bytes.data());
            };
        }
        const json tables = entry.value("tables", json::object());
        for (const auto& [index, table] : tables.items())
            fillTable(model->table(static_cast<std::uint32_t>(std::stoul(index, nullptr, 0))), table);
        // The mailbox keeps the model: its version answer holds the only reference.
        const std::uint32_t version = spec.version;
        mailbox->reply(0x2, MailboxReply{1, {version}, [model](const std::vector<std::uint32_t>&, MailboxReply&) {}});
    }
}

} // namespace hvx::platform::sim
