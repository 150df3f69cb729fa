// The "fuses" section of machine descriptions: a GPU's fuse array, fields set by absolute fuse bit number.
//
//   "fuses": [{ "space": "gpu-registers", "baseDword": "0x17400",
//               "fields": [{ "bits": ["0x9407", "0x9407"], "value": 1 }, ...] }]
//
// baseDword (default 0x17400) is the register of fuse bits 0..31; a field spans at most 64 bits.
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/FuseImage.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxImages = 16;
constexpr std::size_t kMaxFields = 256;
constexpr std::uint64_t kMaxFuseBit = 0xFFFFF;

std::uint64_t fuseNumber(const json& value, std::uint64_t maximum, const std::string& where)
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

} // namespace

void loadFuseImages(const json& root, MachineBuilder& b)
{
    const json& list = root.at("fuses");
    if (!list.is_array())
        throw std::runtime_error("expected a list");
    if (list.size() > kMaxImages)
        throw std::runtime_error("more than " + std::to_string(kMaxImages) + " entries");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        std::string where = "[";
        where += std::to_string(i);
        where += ']';
        if (!entry.is_object())
            throw std::runtime_error(where + ": expected an object");
        auto name = entry.find("space");
        if (name == entry.end() || !name->is_string())
            throw std::runtime_error(where + ".space: expected a text");
        RegisterSpace* space = b.machine().space(name->get<std::string>());
        if (space == nullptr)
            throw std::runtime_error(where + ".space: no register space \"" + name->get<std::string>() + "\"");
        const std::uint64_t base =
            entry.contains("baseDword") ? fuseNumber(entry.at("baseDword"), 0x3FFF0000, where + ".baseDword") : 0x17400;
        auto fields = entry.find("fields");
        if (fields == entry.end() || !fields->is_array())
            throw std::runtime_error(where + ".fields: expected a list");
        if (fields->size() > kMaxFields)
            throw std::runtime_error(where + ".fields: more than " + std::to_string(kMaxFields) + " entries");
        FuseImage image;
        for (std::size_t f = 0; f < fields->size(); ++f) {
            const json& field = (*fields)[f];
            const std::string at = where + ".fields[" + std::to_string(f) + "]";
            if (!field.is_object() || !field.contains("bits") || !field.at("bits").is_array() ||
                field.at("bits").size() != 2 || !field.contains("value"))
                throw std::runtime_error(at + ": expected {\"bits\": [first, last], \"value\": n}");
            const std::uint64_t first = fuseNumber(field.at("bits")[0], kMaxFuseBit, at + ".bits[0]");
            const std::uint64_t last = fuseNumber(field.at("bits")[1], kMaxFuseBit, at + ".bits[1]");
            if (last < first || last - first >= 64)
                throw std::runtime_error(at + ".bits: bits " + std::to_string(first) + " to " + std::to_string(last) +
                                         " are no field of 1 to 64 bits");
            const std::uint64_t width = last - first + 1;
            const std::uint64_t most = width == 64 ? ~0ull : (1ull << width) - 1;
            image.set(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last),
                      fuseNumber(field.at("value"), most, at + ".value"));
        }
        image.apply(*space, static_cast<std::uint32_t>(base));
    }
}

} // namespace hvx::platform::sim
