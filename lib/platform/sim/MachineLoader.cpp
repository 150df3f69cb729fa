// Reads JSON machine descriptions (sim/machines/*.json) into a MachineBuilder.
//
// A description is outside input: whatever it holds, loading ends in a machine or in one line
// "machine description <file>: <member>: <what is wrong>", never in a crash, a hang or a huge allocation.
// Nesting is bounded while parsing (the tree is never deeper than kMaxDepth, so nothing recursive over
// it can exhaust the stack), members are read by reference, and every number that sizes something is
// checked before it is used.
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/ClockBlockModel.h"
#include "platform/sim/models/CodecModel.h"
#include "platform/sim/models/DisplayModel.h"
#include "platform/sim/models/GfxCounterModel.h"
#include "platform/sim/models/RlcDfllModel.h"
#include "platform/sim/models/RingOscillatorArray.h"
#include "platform/sim/models/TemperatureSensorsModel.h"
#include "platform/sim/models/FieldLinkModel.h"
#include "platform/sim/models/Gddr6McModel.h"
#include "platform/sim/models/Gddr6DpmInput.h"
#include "platform/sim/models/FirmwareDpmState.h"
#include "platform/sim/models/RomWindow.h"
#include "platform/sim/models/BringupGpu.h"
#include "platform/sim/models/OskEngineModel.h"
#include "platform/sim/models/RlcModel.h"
#include "platform/sim/models/SmuFirmwareCatalogue.h"
#include "platform/sim/models/GpuIovModel.h"
#include "platform/sim/models/LinkTxEqModel.h"
#include "platform/sim/models/SmbusHostModel.h"
#include "platform/sim/models/PerfCounterBlockModel.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

namespace hvx::platform::sim {

// The "links" section (models/LinkModelLoader.cpp).
void loadLinkModels(const nlohmann::json& root, MachineBuilder& b);
void loadLaneMarginingModels(const nlohmann::json& root, MachineBuilder& b);
// The "smuFirmware" section (models/SmuFirmwareLoader.cpp).
void loadSmuFirmware(const nlohmann::json& root, MachineBuilder& b);
// The "firmwareStates" section (models/FirmwareDpmStateLoader.cpp).
FirmwareStatesByMailbox loadFirmwareStates(const nlohmann::json& root, MachineBuilder& b);
// The "fuses" section (models/FuseImageLoader.cpp).
void loadFuseImages(const nlohmann::json& root, MachineBuilder& b);
// The "c10Phy" section (models/C10PhyLoader.cpp).
void loadC10Phy(const nlohmann::json& root, MachineBuilder& b);
// The "phyLanes" section (models/PhyLaneLoader.cpp).
void loadPhyLanes(const nlohmann::json& root, MachineBuilder& b);
// The "phyMargining" section (models/PhyEyeMarginLoader.cpp).
void loadPhyMargining(const nlohmann::json& root, MachineBuilder& b);
// The "rootPortRetrain" section (models/RootPortRetrainLoader.cpp).
void loadRootPortRetrain(const nlohmann::json& root, MachineBuilder& b);
// The "hotPlugSlots" and "kt890HotPlug" sections (models/HotPlugLoader.cpp).
void loadHotPlug(const nlohmann::json& root, MachineBuilder& b);
// The "pmmSoc" section (models/PmmSocLoader.cpp).
void loadPmmSoc(const nlohmann::json& root, MachineBuilder& b);

namespace {

using nlohmann::json;

// Deeper than any description needs (they use five or six levels), far below what the stack bears.
constexpr int kMaxDepth = 32;
// RAM a description may ask to store contiguously; larger RAM without "backed" is stored sparsely.
constexpr std::uint64_t kMaxBacked = 64ull << 20;

// A fault in the description: the member it is in and what is wrong.
struct DescriptionError : std::runtime_error {
    DescriptionError(const std::string& member, const std::string& what)
        : std::runtime_error(member.empty() ? what : member + ": " + what)
    {
    }
};

struct TooDeep {};

// The JSON library's text without its "[json.exception.type_error.302] " tag.
std::string plain(const char* what)
{
    const char* text = what;
    if (text[0] == '[')
        if (const char* end = std::strstr(text, "] "))
            text = end + 2;
    return text;
}

// Runs f; a fault not yet placed in a member is placed in `member`.
template <class F> void within(const std::string& member, F&& f)
{
    try {
        f();
    } catch (const DescriptionError&) {
        throw;
    } catch (const json::exception& e) {
        throw DescriptionError(member, plain(e.what()));
    } catch (const std::exception& e) {
        throw DescriptionError(member, e.what());
    }
}

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string member(const std::string& parent, const char* key)
{
    return parent.empty() ? key : parent + "." + key;
}

std::string item(const std::string& list, std::size_t index)
{
    return list + "[" + std::to_string(index) + "]";
}

const json& emptyList()
{
    static const json list = json::array();
    return list;
}

const json& emptyObject()
{
    static const json object = json::object();
    return object;
}

// A member that must be an object when given; the object itself when `key` is absent from nothing.
const json& objectAt(const json& parent, const char* key, const std::string& where)
{
    auto it = parent.find(key);
    if (it == parent.end())
        return emptyObject();
    if (!it->is_object())
        throw DescriptionError(member(where, key), std::string("expected an object, not ") + it->type_name());
    return *it;
}

const json& listAt(const json& parent, const char* key, const std::string& where)
{
    auto it = parent.find(key);
    if (it == parent.end())
        return emptyList();
    if (!it->is_array())
        throw DescriptionError(member(where, key), std::string("expected a list, not ") + it->type_name());
    return *it;
}

const json& required(const json& parent, const char* key, const std::string& where)
{
    if (!parent.is_object())
        throw DescriptionError(where, std::string("expected an object, not ") + parent.type_name());
    auto it = parent.find(key);
    if (it == parent.end())
        throw DescriptionError(member(where, key), "missing");
    return *it;
}

// A value as the message shows it: one line, cut short when long.
std::string shown(const json& value)
{
    constexpr std::size_t kLongest = 60;
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > kLongest)
        text = text.substr(0, kLongest) + "...";
    return text;
}

std::uint64_t number(const json& value, const std::string& where)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        if (value.get<std::int64_t>() < 0)
            throw DescriptionError(where, "negative: " + shown(value));
        return value.get<std::uint64_t>();
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (!text.empty() && text[0] != '-' && text[0] != '+' && !std::isspace(static_cast<unsigned char>(text[0]))) {
            try {
                std::size_t used = 0;
                std::uint64_t v = std::stoull(text, &used, 0);
                if (used == text.size())
                    return v;
            } catch (const std::exception&) {
            }
        }
    }
    throw DescriptionError(where, "not a number: " + shown(value));
}

// A number no larger than `most`.
std::uint64_t bounded(const json& value, std::uint64_t most, const std::string& where)
{
    std::uint64_t v = number(value, where);
    if (v > most)
        throw DescriptionError(where, hex(v) + " is more than " + hex(most));
    return v;
}

std::uint64_t get(const json& object, const char* key, std::uint64_t fallback, const std::string& where,
                  std::uint64_t most = ~0ull)
{
    auto it = object.find(key);
    return it == object.end() ? fallback : bounded(*it, most, member(where, key));
}

std::string string(const json& value, const std::string& where)
{
    if (!value.is_string())
        throw DescriptionError(where, std::string("expected a text, not ") + value.type_name());
    return value.get<std::string>();
}

std::string stringAt(const json& object, const char* key, const std::string& fallback, const std::string& where)
{
    auto it = object.find(key);
    return it == object.end() ? fallback : string(*it, member(where, key));
}

bool flag(const json& object, const char* key, bool fallback, const std::string& where)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_boolean())
        throw DescriptionError(member(where, key), std::string("expected true or false, not ") + it->type_name());
    return it->get<bool>();
}

std::string text(const json& value, const std::string& where)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_array()) {
        std::string joined;
        for (std::size_t i = 0; i < value.size(); ++i)
            joined += string(value[i], item(where, i)) + "\n";
        return joined;
    }
    throw DescriptionError(where, std::string("expected a text or a list of lines, not ") + value.type_name());
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

PciAddress parseAddress(const std::string& name)
{
    PciAddress a;
    char tail = 0;
    if (std::sscanf(name.c_str(), "%x:%x:%x.%u%c", &a.segment, &a.bus, &a.device, &a.function, &tail) == 4 &&
        a.segment <= 0xFFFF && a.bus <= 255 && a.device <= 31 && a.function <= 7)
        return a;
    a = PciAddress();
    if (std::sscanf(name.c_str(), "%x:%x.%u%c", &a.bus, &a.device, &a.function, &tail) == 3 && a.bus <= 255 &&
        a.device <= 31 && a.function <= 7)
        return a;
    throw std::runtime_error("bad PCI address \"" + name + "\"");
}

BarKind barKind(const json& value, const std::string& where)
{
    const std::string name = string(value, where);
    if (name == "mem32")
        return BarKind::Mem32;
    if (name == "mem32pref")
        return BarKind::Mem32Prefetch;
    if (name == "mem64")
        return BarKind::Mem64;
    if (name == "mem64pref")
        return BarKind::Mem64Prefetch;
    if (name == "io")
        return BarKind::Io;
    throw DescriptionError(where, "bad BAR kind \"" + name + "\"");
}

void registers(RegisterSpace& space, const json& values, const std::string& where)
{
    if (!values.is_object())
        throw DescriptionError(where, std::string("expected an object, not ") + values.type_name());
    for (auto it = values.begin(); it != values.end(); ++it) {
        const std::string at = where + "." + it.key();
        std::uint64_t address = number(json(it.key()), at);
        std::uint64_t value = number(it.value(), at);
        within(at, [&] { space.reg(address).value(value); });
    }
}

// A configuration image must hold at least the standard header and name a vendor, or the function
// would silently read as absent.
void checkImage(const PciFunction& f, const std::string& where)
{
    const std::uint16_t vendor = f.raw16(0);
    if (vendor == 0xFFFF || vendor == 0)
        throw DescriptionError(where, "vendor id " + hex(vendor) + ": the function would read as absent");
}

void loadPci(const json& entry, MachineBuilder& b, const std::string& directory, const std::string& where,
             std::set<std::uint32_t>& seen)
{
    const PciAddress a = [&] {
        PciAddress parsed;
        within(member(where, "address"),
               [&] { parsed = parseAddress(string(required(entry, "address", where), member(where, "address"))); });
        return parsed;
    }();
    if (!seen.insert(a.key()).second)
        throw DescriptionError(member(where, "address"), "a second function at " + a.name());
    PciFunction& f = b.pci(a.segment, a.bus, a.device, a.function);
    auto image = [&](const std::string& dump, const std::string& at) {
        unsigned highest = 0;
        within(at, [&] { parseConfigDump(dump, &highest); });
        if (highest < 0x40)
            throw DescriptionError(at, "no configuration bytes (an lspci -xxxx dump of at least the 64-byte header)");
        within(at, [&] { f.config(dump); });
    };
    if (auto it = entry.find("configFile"); it != entry.end()) {
        const std::string at = member(where, "configFile");
        const std::string file = directory + "/" + string(*it, at);
        std::string dump;
        within(at, [&] { dump = readFile(file); });
        image(dump, at);
    }
    if (auto it = entry.find("config"); it != entry.end())
        image(text(*it, member(where, "config")), member(where, "config"));
    if (auto it = entry.find("ids"); it != entry.end()) {
        const std::string at = member(where, "ids");
        if (!it->is_array() || it->size() != 2)
            throw DescriptionError(at, "expected [vendor, device]");
        f.ids(std::uint16_t(bounded((*it)[0], 0xFFFF, item(at, 0))),
              std::uint16_t(bounded((*it)[1], 0xFFFF, item(at, 1))));
    }
    if (auto it = entry.find("class"); it != entry.end())
        f.classCode(std::uint32_t(bounded(*it, 0xFFFFFF, member(where, "class"))),
                    std::uint8_t(get(entry, "revision", 0, where, 0xFF)));
    if (entry.contains("bridge")) {
        const json& br = objectAt(entry, "bridge", where);
        const std::string at = member(where, "bridge");
        f.bridge(unsigned(get(br, "primary", 0, at, 255)), unsigned(get(br, "secondary", 0, at, 255)),
                 unsigned(get(br, "subordinate", 0, at, 255)));
    }
    const json& bars = listAt(entry, "bars", where);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::string at = item(member(where, "bars"), i);
        const json& bar = bars[i];
        unsigned index = unsigned(bounded(required(bar, "index", at), 5, member(at, "index")));
        std::uint64_t address = number(required(bar, "address", at), member(at, "address"));
        std::uint64_t size = number(required(bar, "size", at), member(at, "size"));
        BarKind kind = barKind(required(bar, "kind", at), member(at, "kind"));
        within(at, [&] { f.bar(index, address, size, kind); });
    }
    if (entry.contains("rom")) {
        const json& rom = objectAt(entry, "rom", where);
        const std::string at = member(where, "rom");
        std::uint64_t address = number(required(rom, "address", at), member(at, "address"));
        std::uint64_t size = number(required(rom, "size", at), member(at, "size"));
        within(at, [&] { f.rom(address, size); });
    }
    if (auto it = entry.find("configLength"); it != entry.end()) {
        const std::string at = member(where, "configLength");
        unsigned length = unsigned(bounded(*it, 4096, at));
        within(at, [&] { f.configLength(length); });
    }
    for (const char* kind : {"writable", "w1c", "readOnly"}) {
        const json& masks = listAt(entry, kind, where);
        for (std::size_t i = 0; i < masks.size(); ++i) {
            const std::string at = item(member(where, kind), i);
            const json& m = masks[i];
            std::uint64_t offset = number(required(m, "offset", at), member(at, "offset"));
            std::uint64_t length = number(required(m, "length", at), member(at, "length"));
            if (offset > 4096 || length > 4096 - offset)
                throw DescriptionError(at, hex(length) + " bytes at " + hex(offset) +
                                               " go past the 4096-byte configuration space");
            auto mask = std::uint8_t(get(m, "mask", 0xFF, at, 0xFF));
            if (kind[0] == 'w' && kind[1] == 'r')
                f.writable(unsigned(offset), unsigned(length), mask);
            else if (kind[0] == 'w')
                f.w1c(unsigned(offset), unsigned(length), mask);
            else
                f.readOnly(unsigned(offset), unsigned(length));
        }
    }
    if (entry.contains("sriov")) {
        const json& s = objectAt(entry, "sriov", where);
        const std::string at = member(where, "sriov");
        SriovSpec spec;
        spec.capability = unsigned(get(s, "capability", spec.capability, at, 4092));
        spec.totalVfs = unsigned(get(s, "totalVfs", spec.totalVfs, at, 0xFFFF));
        spec.firstVfOffset = unsigned(get(s, "firstVfOffset", spec.firstVfOffset, at, 0xFFFF));
        spec.vfStride = unsigned(get(s, "vfStride", spec.vfStride, at, 0xFFFF));
        spec.vfDeviceId = std::uint16_t(get(s, "vfDeviceId", 0, at, 0xFFFF));
        const json& vfBars = listAt(s, "vfBars", at);
        for (std::size_t i = 0; i < vfBars.size(); ++i) {
            const std::string barAt = item(member(at, "vfBars"), i);
            const json& bar = vfBars[i];
            unsigned index = unsigned(bounded(required(bar, "index", barAt), 5, member(barAt, "index")));
            spec.vfBars[index] = Bar{barKind(required(bar, "kind", barAt), member(barAt, "kind")),
                                     number(required(bar, "address", barAt), member(barAt, "address")),
                                     number(required(bar, "size", barAt), member(barAt, "size"))};
        }
        if (auto it = s.find("vfConfig"); it != s.end()) {
            spec.vfConfig = text(*it, member(at, "vfConfig"));
            within(member(at, "vfConfig"), [&] { parseConfigDump(spec.vfConfig); });
        }
        within(at, [&] { f.sriov(spec); });
    }
    // The GPU virtualisation block: how many polls a command takes, or that it never completes.
    if (entry.contains("gpuIov")) {
        const json& g = objectAt(entry, "gpuIov", where);
        const std::string at = member(where, "gpuIov");
        GpuIovSpec spec;
        spec.capability = unsigned(get(g, "capability", spec.capability, at, 0xFFC));
        spec.pollsUntilDone = int(get(g, "pollsUntilDone", std::uint64_t(spec.pollsUntilDone), at, 1000));
        if (flag(g, "neverCompletes", false, at))
            spec.pollsUntilDone = -1;
        within(at, [&] { addGpuIovModel(f, spec); });
    }
    checkImage(f, where + " (" + a.name() + ")");
}

Space& site(const json& description, MachineBuilder& b, const std::string& where)
{
    if (!description.is_object())
        throw DescriptionError(where, std::string("expected an object, not ") + description.type_name());
    if (auto it = description.find("pci"); it != description.end()) {
        PciAddress a;
        within(member(where, "pci"), [&] { a = parseAddress(string(*it, member(where, "pci"))); });
        PciFunction* f = b.machine().pciFunction(a.segment, a.bus, a.device, a.function);
        if (f == nullptr)
            throw DescriptionError(member(where, "pci"), "no function " + a.name());
        return *f;
    }
    if (description.contains("io"))
        return b.ioPorts();
    if (auto it = description.find("smn"); it != description.end())
        return b.smn(unsigned(bounded(*it, 0xFFFF, member(where, "smn"))));
    if (auto it = description.find("space"); it != description.end()) {
        const std::string name = string(*it, member(where, "space"));
        RegisterSpace* space = b.machine().space(name);
        if (space == nullptr)
            throw DescriptionError(member(where, "space"), "no register space \"" + name + "\"");
        return *space;
    }
    throw DescriptionError(where, "names none of pci, io, smn or space");
}

// A section with one entry per GPU: an object for a machine with one card, or a list of such objects.
constexpr std::size_t kMaxCards = 16;

template <class F> void perCard(const json& root, const char* key, F&& load)
{
    const json& section = root[key];
    if (!section.is_array()) {
        within(key, [&] { load(objectAt(root, key, "")); });
        return;
    }
    if (section.size() > kMaxCards)
        throw DescriptionError(key, "at most " + std::to_string(kMaxCards) + " cards");
    for (std::size_t i = 0; i < section.size(); ++i) {
        const std::string at = item(key, i);
        if (!section[i].is_object())
            throw DescriptionError(at, std::string("expected an object, not ") + section[i].type_name());
        within(at, [&] { load(section[i]); });
    }
}

// The APIC id fields a layout asks for must fit the 32-bit id, or the ids would be shifted out of range.
void checkLayoutBits(const CpuLayout& l, const std::string& where)
{
    auto length = [](unsigned count) {
        unsigned bits = 0;
        while (bits < 32 && (1ull << bits) < count)
            ++bits;
        return bits;
    };
    const std::pair<int, unsigned> fields[] = {{l.smtBits, l.threadsPerCore},
                                               {l.coreBits, l.coresPerCcx},
                                               {l.ccxBits, l.ccxsPerCcd},
                                               {l.ccdBits, l.ccdsPerDie},
                                               {l.dieBits, l.diesPerSocket}};
    unsigned total = length(l.sockets);
    for (const auto& [given, count] : fields)
        total += given >= 0 ? unsigned(given) : length(count);
    if (total > 32)
        throw DescriptionError(where, "the APIC id fields take " + std::to_string(total) + " bits, more than 32");
}

// A GDDR6 memory controller on a GPU's register aperture and SMN space:
//   { "registers": "gpu-registers", "smn": "gpu-smn", "umcs": 8, "channels": "0xFFFF", "channelSizeMB": 256,
//     "populatedMB": 4096, "vendor": 6, "revision": 1, "interleave": 0, "dpmState": 3, "bistDoneAfterPolls": 3,
//     "injectedBurst": 16,
//     "eyes": [ { "rx": 3, "tx": 4, "gpuVref": 5, "dramVref": 6, "errorsPerStep": 10 }, ... ],
//     "firmwareDpm": { "mailbox": "QN21_TST_SMC", "key": 2, "stateClocks": [97, 500, 875, 1000] } }
// PCIe counter blocks (models/PerfCounterBlockModel.h):
//   "perfCounterBlocks": [{ "site": {smn: die | space: name | pci: "SSSS:BB:DD.F"}, "base": "0x11180000",
//                           "layout": "six" | "fourteen", "nakRates": [received, generated], "nak": true }]
// "nak": false leaves the NAK count and port-select registers to the rest of the description.
// A pci site is the function's PCIe index pair (0xE0/0xE4) into register numbers.
void loadPerfCounterBlocks(const json& root, MachineBuilder& b)
{
    const json& list = listAt(root, "perfCounterBlocks", "");
    if (list.size() > 64)
        throw DescriptionError("perfCounterBlocks", "at most 64 blocks");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = item("perfCounterBlocks", i);
        within(where, [&] {
            const json& e = list[i];
            if (!e.is_object())
                throw DescriptionError(where, "an object is expected");
            const json& s = objectAt(e, "site", where);
            Space* space = nullptr;
            if (auto it = s.find("pci"); it != s.end()) {
                Space& function = site(s, b, member(where, "site"));
                const std::string name = "perf-index " + string(*it, member(where, "site"));
                RegisterSpace* indexed = b.machine().space(name);
                if (indexed == nullptr) {
                    SpaceOptions o;
                    o.name = name;
                    o.addressing = Addressing::Indexed;
                    indexed = &b.space(o);
                    b.window(function, *indexed, WindowSpec{0xE0, 0xE4, 0xFFFFFFFF, 0, 0});
                }
                space = indexed;
            } else {
                space = &site(s, b, member(where, "site"));
            }
            const std::uint64_t base = get(e, "base", 0, where, 0xFFFFFFFF);
            const std::string layout = stringAt(e, "layout", "six", where);
            if (layout != "six" && layout != "fourteen")
                throw DescriptionError(member(where, "layout"), "six or fourteen expected");
            const json& rates = listAt(e, "nakRates", where);
            if (!rates.empty() && rates.size() != 2)
                throw DescriptionError(member(where, "nakRates"), "two rates expected");
            PerfCounterBlockLayout shape =
                layout == "six" ? PerfCounterBlockLayout::sixCounter() : PerfCounterBlockLayout::fourteenCounter();
            if (auto nak = e.find("nak"); nak != e.end()) {
                if (!nak->is_boolean())
                    throw DescriptionError(member(where, "nak"), "true or false expected");
                shape.nakCounters = nak->get<bool>();
            }
            auto block = PerfCounterBlock::attach(*space, b.machine().virtualClock(), base, shape);
            if (!rates.empty())
                block->nakRates(bounded(rates[0], 1000000000, member(where, "nakRates")),
                                bounded(rates[1], 1000000000, member(where, "nakRates")));
        });
    }
}

void loadGddr6Mc(const json& entry, MachineBuilder& b, const std::string& where,
                 const FirmwareStatesByMailbox& firmwareStates)
{
    auto spaceAt = [&](const char* key) -> RegisterSpace& {
        const std::string name = string(required(entry, key, where), member(where, key));
        RegisterSpace* space = b.machine().space(name);
        if (space == nullptr)
            throw DescriptionError(member(where, key), "no register space \"" + name + "\"");
        return *space;
    };
    Gddr6McSpec spec;
    spec.umcCount = unsigned(get(entry, "umcs", spec.umcCount, where, 8));
    if (spec.umcCount == 0)
        throw DescriptionError(member(where, "umcs"), "at least one");
    spec.channelMask = std::uint32_t(get(entry, "channels", spec.channelMask, where, 0xFFFF));
    spec.channelSizeMB = std::uint32_t(get(entry, "channelSizeMB", spec.channelSizeMB, where, 4096));
    if (spec.channelSizeMB < 32 || (spec.channelSizeMB & (spec.channelSizeMB - 1)) != 0)
        throw DescriptionError(member(where, "channelSizeMB"), "a power of two from 32 to 4096");
    spec.populatedMB = get(entry, "populatedMB", 0, where, 65536);
    spec.vendor = std::uint32_t(get(entry, "vendor", spec.vendor, where, 15));
    spec.revision = std::uint32_t(get(entry, "revision", spec.revision, where, 15));
    spec.interleave = std::uint32_t(get(entry, "interleave", spec.interleave, where, 7));
    spec.dpmState = std::uint32_t(get(entry, "dpmState", spec.dpmState, where, 3));
    spec.readyAfterPolls = unsigned(get(entry, "readyAfterPolls", spec.readyAfterPolls, where, 199));
    spec.bistDoneAfterPolls = unsigned(get(entry, "bistDoneAfterPolls", spec.bistDoneAfterPolls, where, 1000));
    spec.injectedBurst = std::uint32_t(get(entry, "injectedBurst", spec.injectedBurst, where, 1000000));
    // The eyes of the channels in channel order: margins in steps, errors a microsecond per step beyond.
    const json& eyes = listAt(entry, "eyes", where);
    if (eyes.size() > 16)
        throw DescriptionError(member(where, "eyes"), "at most 16 channels");
    for (std::size_t i = 0; i < eyes.size(); ++i) {
        const std::string at = item(member(where, "eyes"), i);
        if (!eyes[i].is_object())
            throw DescriptionError(at, std::string("expected an object, not ") + eyes[i].type_name());
        Gddr6Eye eye;
        eye.rx = unsigned(get(eyes[i], "rx", eye.rx, at, 127));
        eye.tx = unsigned(get(eyes[i], "tx", eye.tx, at, 127));
        eye.gpuVref = unsigned(get(eyes[i], "gpuVref", eye.gpuVref, at, 127));
        eye.dramVref = unsigned(get(eyes[i], "dramVref", eye.dramVref, at, 127));
        eye.errorsPerStep = unsigned(get(eyes[i], "errorsPerStep", eye.errorsPerStep, at, 1000000));
        spec.eyes.push_back(eye);
    }
    auto model = Gddr6McModel::attach(spaceAt("registers"), spaceAt("smn"), spec);
    // The UMCs follow the memory clock that the firmware of a mailbox forces (and retrain on each switch):
    //   "firmwareDpm": { "mailbox": "QN21_TST_SMC", "key": 2, "stateClocks": [97, 500, 875, 1000] }
    // key: the firmware's clock index of the memory clock; stateClocks: the clock of DPM state 0, 1, ...
    if (entry.contains("firmwareDpm")) {
        const std::string at = member(where, "firmwareDpm");
        const json& dpm = objectAt(entry, "firmwareDpm", where);
        const std::string name = string(required(dpm, "mailbox", at), member(at, "mailbox"));
        MailboxResponder* mailbox = b.machine().mailbox(name);
        if (mailbox == nullptr)
            throw DescriptionError(member(at, "mailbox"), "no mailbox \"" + name + "\"");
        const auto bound = firmwareStates.find(mailbox);
        std::shared_ptr<FirmwareDpmState> firmware = bound == firmwareStates.end() ? nullptr : bound->second;
        if (!firmware)
            throw DescriptionError(member(at, "mailbox"), "no firmware state on mailbox \"" + name + "\"");
        const std::uint32_t key = std::uint32_t(get(dpm, "key", 0, at, 255));
        const json& clocks = listAt(dpm, "stateClocks", at);
        if (clocks.empty() || clocks.size() > 8)
            throw DescriptionError(member(at, "stateClocks"), "1 to 8 clocks");
        std::vector<std::uint32_t> stateClocks;
        for (std::size_t i = 0; i < clocks.size(); ++i)
            stateClocks.push_back(std::uint32_t(bounded(clocks[i], 0xFFFF, item(member(at, "stateClocks"), i))));
        followFirmwareDpm(*firmware, model, key, std::move(stateClocks));
    }
}

void loadCpus(const json& c, MachineBuilder& b)
{
    const std::string where = "cpus";
    if (!c.is_object())
        throw DescriptionError(where, std::string("expected an object, not ") + c.type_name());
    CpuSpec spec;
    spec.vendor = stringAt(c, "vendor", spec.vendor, where);
    spec.family = unsigned(get(c, "family", spec.family, where, 0xFFFF));
    spec.model = unsigned(get(c, "model", spec.model, where, 0xFF));
    spec.stepping = unsigned(get(c, "stepping", spec.stepping, where, 0xF));
    spec.packageType = unsigned(get(c, "packageType", spec.packageType, where, 0xF));
    spec.brand = stringAt(c, "brand", spec.brand, where);
    spec.frequencyMHz = unsigned(get(c, "frequencyMHz", spec.frequencyMHz, where, 1000000));
    if (c.contains("layout")) {
        const std::string at = member(where, "layout");
        const json& l = objectAt(c, "layout", where);
        CpuLayout& out = spec.layout;
        for (auto [key, field] : {std::pair{"sockets", &out.sockets},
                                  {"diesPerSocket", &out.diesPerSocket},
                                  {"ccdsPerDie", &out.ccdsPerDie},
                                  {"ccxsPerCcd", &out.ccxsPerCcd},
                                  {"coresPerCcx", &out.coresPerCcx},
                                  {"threadsPerCore", &out.threadsPerCore}}) {
            *field = unsigned(get(l, key, *field, at, kMaxCpus));
            if (*field == 0)
                throw DescriptionError(member(at, key), "0: at least 1");
        }
        for (auto [key, field] : {std::pair{"smtBits", &out.smtBits},
                                  {"coreBits", &out.coreBits},
                                  {"ccxBits", &out.ccxBits},
                                  {"ccdBits", &out.ccdBits},
                                  {"dieBits", &out.dieBits}}) {
            if (auto it = l.find(key); it != l.end()) {
                std::uint64_t bits = number(*it, member(at, key));
                if (bits > 31)
                    throw DescriptionError(member(at, key),
                                           std::to_string(bits) + " bits: an APIC id field is at most 31 bits");
                *field = int(bits);
            }
        }
        checkLayoutBits(out, at);
    }
    const json& offline = listAt(c, "offline", where);
    for (std::size_t i = 0; i < offline.size(); ++i)
        spec.offline.insert(unsigned(bounded(offline[i], kMaxCpus, item(member(where, "offline"), i))));
    within(where, [&] { b.cpus(spec); });
}

void loadRam(const json& entry, MachineBuilder& b, const std::string& where)
{
    const std::uint64_t base = number(required(entry, "base", where), member(where, "base"));
    const std::uint64_t size = number(required(entry, "size", where), member(where, "size"));
    if (size == 0)
        throw DescriptionError(member(where, "size"), "0 bytes");
    if (size - 1 > ~0ull - base)
        throw DescriptionError(where, "base " + hex(base) + " and size " + hex(size) + " wrap past 2^64");
    const std::string name = stringAt(entry, "name", std::string(), where);
    if (auto it = entry.find("backed"); it != entry.end()) {
        std::uint64_t backed = number(*it, member(where, "backed"));
        if (std::min(backed, size) > kMaxBacked)
            throw DescriptionError(member(where, "backed"), hex(backed) + " bytes is more than the " + hex(kMaxBacked) +
                                                                " a description may store (leave it out: large RAM "
                                                                "is stored sparsely)");
        b.ram(base, size, backed, name);
    } else if (size > kMaxBacked) {
        b.sparseRam(base, size, name);
    } else {
        b.ram(base, size, size, name);
    }
}

void loadMmio(const json& entry, MachineBuilder& b, const std::string& where)
{
    const std::uint64_t base = number(required(entry, "base", where), member(where, "base"));
    const std::uint64_t size = number(required(entry, "size", where), member(where, "size"));
    if (size == 0)
        throw DescriptionError(member(where, "size"), "0 bytes");
    if (size - 1 > ~0ull - base)
        throw DescriptionError(where, "base " + hex(base) + " and size " + hex(size) + " wrap past 2^64");
    const std::string name = stringAt(entry, "name", std::string(), where);
    // A register file larger than what its BAR maps ("spaceSize"): the registers above the mapped aperture
    // are reached through the GPU's index/data pair only.
    const std::uint64_t spaceSize = get(entry, "spaceSize", size, where, 1ull << 32);
    if (spaceSize < size)
        throw DescriptionError(member(where, "spaceSize"), hex(spaceSize) + " is less than the mapped " + hex(size));
    RegisterSpace* space = nullptr;
    if (spaceSize == size) {
        space = &b.mmio(base, size, name);
    } else {
        SpaceOptions options;
        options.name = name.empty() ? "mmio@" + hex(base) : name;
        options.kind = AccessKind::Mmio;
        options.size = spaceSize;
        space = &b.space(options);
        b.mapSpace(base, size, *space, options.name);
    }
    registers(*space, objectAt(entry, "registers", where), member(where, "registers"));
}

void loadMailbox(const json& m, MachineBuilder& b, const std::string& where)
{
    MailboxSpec spec;
    spec.name = stringAt(m, "name", std::string(), where);
    spec.messageAddress = number(required(m, "message", where), member(where, "message"));
    spec.responseAddress = number(required(m, "response", where), member(where, "response"));
    spec.argumentAddress = number(required(m, "argument", where), member(where, "argument"));
    spec.argumentCount = unsigned(get(m, "arguments", 1, where, 64));
    spec.outputAddress = get(m, "output", ~0ull, where);
    spec.readyAfterPolls = unsigned(get(m, "readyAfterPolls", 0, where, 0xFFFFFFFF));
    spec.readyAfterNs = get(m, "readyAfterNs", 0, where);
    spec.defaultResponse = std::uint32_t(get(m, "defaultResponse", mailbox::kUnknown, where, 0xFFFFFFFF));
    const std::string spaceName = string(required(m, "space", where), member(where, "space"));
    RegisterSpace* space = b.machine().space(spaceName);
    if (space == nullptr)
        throw DescriptionError(member(where, "space"), "no register space \"" + spaceName + "\"");
    MailboxResponder& responder = b.mailbox(*space, spec);
    const json& replies = objectAt(m, "replies", where);
    for (auto it = replies.begin(); it != replies.end(); ++it) {
        const std::string at = member(member(where, "replies"), it.key().c_str());
        const json& reply = it.value();
        if (!reply.is_object())
            throw DescriptionError(at, std::string("expected an object, not ") + reply.type_name());
        std::vector<std::uint32_t> outputs;
        const json& list = listAt(reply, "outputs", at);
        for (std::size_t i = 0; i < list.size(); ++i)
            outputs.push_back(std::uint32_t(bounded(list[i], 0xFFFFFFFF, item(member(at, "outputs"), i))));
        std::uint32_t response = flag(reply, "never", false, at)
                                     ? mailbox::kNever
                                     : std::uint32_t(get(reply, "response", mailbox::kDone, at, 0xFFFFFFFF));
        responder.reply(std::uint32_t(bounded(json(it.key()), 0xFFFFFFFF, at)), response, outputs);
    }
}

// Functions above 0 whose function 0 is absent: the scan, like a real one, never reaches them.
void warnUnreachableFunctions(const std::set<std::uint32_t>& seen, MachineBuilder& b, const std::string& prefix)
{
    for (std::uint32_t key : seen) {
        if ((key & 7) == 0 || seen.count(key & ~7u))
            continue;
        PciAddress a{key >> 16, (key >> 8) & 0xFF, (key >> 3) & 0x1F, key & 7};
        PciAddress zero = a;
        zero.function = 0;
        b.warning(prefix + "pci " + a.name() + ": no function 0 at " + zero.name() +
                  ", so a scan never finds this function");
    }
}

// The SMU firmware of a bring-up GPU (models/SmuFirmwareCatalogue.h):
//   "smu": {"backEnd": "11.0.0", "altFirmware": false, "secondLine": false, "interfaceVersion": 0,
//           "enabledFeatures": "0x300083C9E", "powerLimit": 220, "loaded": true, "debugPort": false,
//           "fault": "none" | "neverAnswers" | "busyBeforeSend"}
SmuCatalogueSpec smuCatalogueSpec(const json& s)
{
    const std::string where = "smu";
    SmuCatalogueSpec spec;
    const std::string line = string(required(s, "backEnd", where), member(where, "backEnd"));
    if (!smuFirmwareLineFromName(line, spec.line))
        throw DescriptionError(member(where, "backEnd"), "unknown back end \"" + line +
                                                             "\" (11.0.0, 11.0.5, 13.0.0, lin23 to lin26)");
    spec.altFirmware = flag(s, "altFirmware", spec.altFirmware, where);
    spec.secondLine = flag(s, "secondLine", spec.secondLine, where);
    spec.interfaceVersion = std::uint32_t(get(s, "interfaceVersion", 0, where, 0xFFFFFFFF));
    spec.enabledFeatures = get(s, "enabledFeatures", spec.enabledFeatures, where);
    spec.powerLimit = std::uint32_t(get(s, "powerLimit", spec.powerLimit, where, 0xFFFFFFFF));
    spec.firmwareLoaded = flag(s, "loaded", spec.firmwareLoaded, where);
    spec.debugPort = flag(s, "debugPort", spec.debugPort, where);
    const std::string fault = stringAt(s, "fault", "none", where);
    if (fault == "neverAnswers")
        spec.fault = SmuFirmwareFault::NeverAnswers;
    else if (fault == "busyBeforeSend")
        spec.fault = SmuFirmwareFault::BusyBeforeSend;
    else if (fault != "none")
        throw DescriptionError(member(where, "fault"), "unknown fault \"" + fault + "\"");
    return spec;
}

// A GPU for the firmware bring-up library (models/BringupGpu.h).
BringupGpuSpec bringupSpec(const json& g, const std::string& directory)
{
    const std::string where = "bringupGpus";
    BringupGpuSpec spec;
    const PciAddress a = parseAddress(g.at("address").get<std::string>());
    spec.segment = a.segment;
    spec.bus = a.bus;
    spec.device = a.device;
    spec.function = a.function;
    if (g.contains("ids")) {
        spec.vendorId = std::uint16_t(number(g["ids"].at(0), where));
        spec.deviceId = std::uint16_t(number(g["ids"].at(1), where));
    }
    spec.revision = std::uint8_t(get(g, "revision", spec.revision, where, 0xFF));
    spec.registerBase = get(g, "registerBase", spec.registerBase, where);
    spec.registerSize = get(g, "registerSize", spec.registerSize, where);
    spec.fbBase = get(g, "fbBase", spec.fbBase, where);
    spec.fbBarSize = get(g, "fbBarSize", spec.fbBarSize, where);
    spec.fbSizeMiB = std::uint32_t(get(g, "fbSizeMiB", spec.fbSizeMiB, where, 0xFFFFFFFF));
    spec.hdpBase = std::uint32_t(get(g, "hdpBase", spec.hdpBase, where));
    // One SMN space per die: a real package has a handful.
    spec.dies = unsigned(get(g, "dies", spec.dies, where, 16));
    spec.scpm = g.value("scpm", false);
    if (g.contains("vbiosFile")) {
        const std::string image = readFile(directory + "/" + g["vbiosFile"].get<std::string>());
        spec.vbiosImage.assign(image.begin(), image.end());
    }
    if (g.contains("hostRam")) {
        spec.hostRamBase = number(g["hostRam"].at("base"), where);
        spec.hostRamSize = number(g["hostRam"].at("size"), where);
        if (spec.hostRamSize != 0 && spec.hostRamSize - 1 > ~0ull - spec.hostRamBase)
            throw DescriptionError(member(where, "hostRam"), "base " + hex(spec.hostRamBase) + " and size " +
                                                                 hex(spec.hostRamSize) + " wrap past 2^64");
    }
    spec.procCmdline = g.value("procCmdline", std::string());
    spec.procIomem = g.value("procIomem", std::string());
    spec.name = g.value("name", spec.name);
    return spec;
}

// The security processor of a bring-up GPU (models/OskEngineModel.h): the chip family chooses the
// registers (Tarsa3x codes 11, 12, 18, Tarsa4x 21, 22, the SoCs, KZ200 8, the KZ300 class 15-17 and KZ400
// 26 with their "aids" and "xcds", else Tarsa2x); the rest tunes it.
OskEngineSpec oskEngineSpec(const json& o)
{
    const std::string where = "oskEngine";
    const auto family = int(get(o, "family", 3, where, 26));
    const bool socFamily = family == 7 || family == 9 || family == 10 || family == 13 || family == 14 ||
                           family == 19 || family == 20 || (family >= 23 && family <= 25);
    OskEngineSpec spec = family == 11 || family == 12 || family == 18 ? OskEngineSpec::tarsa3x(family)
                         : family == 21 || family == 22                 ? OskEngineSpec::tarsa4x()
                         : socFamily                                    ? OskEngineSpec::soc(family)
                         : family == 8                                  ? OskEngineSpec::kz200()
                         : (family >= 15 && family <= 17) || family == 26
                             ? OskEngineSpec::accelerator(family, unsigned(get(o, "aids", 4, where, 4)) == 2 ? 2 : 4,
                                                          std::uint32_t(get(o, "xcds", 0xFF, where, 0xFF)))
                                                                        : OskEngineSpec();
    spec.oskBase = std::uint32_t(get(o, "oskBase", spec.oskBase, where, 0x3FF00));
    spec.bootPolls = unsigned(get(o, "bootPolls", spec.bootPolls, where, 1000));
    spec.autoLoadPolls = unsigned(get(o, "autoLoadPolls", spec.autoLoadPolls, where, 1000));
    spec.sdmaLitePolls = unsigned(get(o, "sdmaLitePolls", spec.sdmaLitePolls, where, 1000));
    spec.tmrSize = std::uint32_t(get(o, "tmrSize", spec.tmrSize, where, 0x40000000));
    spec.miniPmfwSignature = std::uint32_t(get(o, "miniPmfwSignature", spec.miniPmfwSignature, where, 0xFF));
    spec.secureOsRunning = flag(o, "secureOsRunning", spec.secureOsRunning, where);
    spec.flashBytes = std::uint32_t(get(o, "flashBytes", spec.flashBytes, where, 0x1000000));
    return spec;
}

void load(const json& root, MachineBuilder& b, const std::string& directory, const std::string& prefix)
{
    if (!root.is_object())
        throw DescriptionError("top level", std::string("expected an object, not ") + root.type_name());
    if (root.contains("description"))
        b.description(string(root["description"], "description"));
    if (root.contains("cpus"))
        loadCpus(root["cpus"], b);
    std::set<std::uint32_t> seen;
    const json& pci = listAt(root, "pci", "");
    for (std::size_t i = 0; i < pci.size(); ++i)
        within(item("pci", i), [&] { loadPci(pci[i], b, directory, item("pci", i), seen); });
    warnUnreachableFunctions(seen, b, prefix);
    const json& ram = listAt(root, "ram", "");
    for (std::size_t i = 0; i < ram.size(); ++i)
        within(item("ram", i), [&] { loadRam(ram[i], b, item("ram", i)); });
    const json& mmio = listAt(root, "mmio", "");
    for (std::size_t i = 0; i < mmio.size(); ++i)
        within(item("mmio", i), [&] { loadMmio(mmio[i], b, item("mmio", i)); });
    const json& smn = listAt(root, "smn", "");
    for (std::size_t i = 0; i < smn.size(); ++i) {
        const std::string at = item("smn", i);
        RegisterSpace& space = b.smn(unsigned(bounded(required(smn[i], "die", at), 0xFFFF, member(at, "die"))));
        registers(space, objectAt(smn[i], "registers", at), member(at, "registers"));
    }
    if (root.contains("clockBlocks"))
        within("clockBlocks", [&] { loadClockBlocks(listAt(root, "clockBlocks", "").dump(), b); });
    if (root.contains("gfxCounters"))
        perCard(root, "gfxCounters", [&](const json& card) { loadGfxCounters(card.dump(), b); });
    if (root.contains("rlcDfll"))
        perCard(root, "rlcDfll", [&](const json& card) { loadRlcDfll(card.dump(), b); });
    if (root.contains("codec"))
        within("codec", [&] { loadCodec(objectAt(root, "codec", "").dump(), b); });
    if (root.contains("display"))
        within("display", [&] { loadDisplay(objectAt(root, "display", "").dump(), b); });
    if (root.contains("temperatures"))
        within("temperatures", [&] { loadTemperatureSensors(objectAt(root, "temperatures", "").dump(), b); });
    if (root.contains("ringOscillators"))
        within("ringOscillators", [&] { loadRingOscillators(objectAt(root, "ringOscillators", "").dump(), b); });
    if (root.contains("fieldLinks"))
        within("fieldLinks", [&] { loadFieldLinks(listAt(root, "fieldLinks", "").dump(), b); });
    if (root.contains("registerAliases"))
        within("registerAliases", [&] { loadRegisterAliases(listAt(root, "registerAliases", "").dump(), b); });
    if (root.contains("ioPorts"))
        registers(b.ioPorts(), root["ioPorts"], "ioPorts");
    if (root.contains("acpi")) {
        const json& a = objectAt(root, "acpi", "");
        const json& mcfg = listAt(a, "mcfg", "acpi");
        for (std::size_t i = 0; i < mcfg.size(); ++i) {
            const std::string at = item("acpi.mcfg", i);
            const json& m = mcfg[i];
            unsigned segment = unsigned(get(m, "segment", 0, at, 0xFFFF));
            std::uint64_t base = number(required(m, "base", at), member(at, "base"));
            unsigned startBus = unsigned(get(m, "startBus", 0, at, 255));
            unsigned endBus = unsigned(get(m, "endBus", 255, at, 255));
            if (base + (std::uint64_t(endBus + 1) << 20) < base)
                throw DescriptionError(member(at, "base"), hex(base) + ": the buses' windows wrap past 2^64");
            within(at, [&] { b.acpiMcfg(segment, base, startBus, endBus); });
        }
        if (a.contains("rsdp"))
            within("acpi.rsdp", [&] { b.rsdpAt(number(a["rsdp"], "acpi.rsdp")); });
        if (auto it = a.find("efiSystab"); it != a.end()) {
            if (it->is_boolean()) {
                if (it->get<bool>())
                    b.efiSystab();
            } else {
                b.efiSystab(text(*it, "acpi.efiSystab"));
            }
        }
    }
    const json& windows = listAt(root, "windows", "");
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const std::string at = item("windows", i);
        const json& w = windows[i];
        WindowSpec spec;
        spec.indexAddress = number(required(w, "index", at), member(at, "index"));
        spec.dataAddress = number(required(w, "data", at), member(at, "data"));
        spec.indexMask = get(w, "indexMask", spec.indexMask, at);
        spec.indexShift = unsigned(get(w, "indexShift", 0, at, 63));
        spec.targetBase = get(w, "targetBase", 0, at);
        Space& from = site(required(w, "site", at), b, member(at, "site"));
        Space& to = site(required(w, "target", at), b, member(at, "target"));
        b.window(from, to, spec);
    }
    const json& mailboxes = listAt(root, "mailboxes", "");
    for (std::size_t i = 0; i < mailboxes.size(); ++i)
        within(item("mailboxes", i), [&] { loadMailbox(mailboxes[i], b, item("mailboxes", i)); });
    const json& romWindows = listAt(root, "romWindows", "");
    for (std::size_t i = 0; i < romWindows.size(); ++i) {
        const std::string at = item("romWindows", i);
        const json& w = romWindows[i];
        const std::string spaceName = string(required(w, "space", at), member(at, "space"));
        RegisterSpace* space = b.machine().space(spaceName);
        if (space == nullptr)
            throw DescriptionError(member(at, "space"), "no register space \"" + spaceName + "\"");
        const std::string file = directory + "/" + string(required(w, "file", at), member(at, "file"));
        within(at, [&] {
            addRomWindow(*space, number(required(w, "index", at), member(at, "index")),
                         number(required(w, "data", at), member(at, "data")), readRomImageFile(file));
        });
    }
    if (root.contains("msrs")) {
        const json& msrs = objectAt(root, "msrs", "");
        for (auto it = msrs.begin(); it != msrs.end(); ++it) {
            const std::string at = "msrs." + it.key();
            b.msr(std::uint32_t(bounded(json(it.key()), 0xFFFFFFFF, at)), number(it.value(), at));
        }
    }
    if (root.contains("msrDevice")) {
        const json& device = objectAt(root, "msrDevice", "");
        b.msrDevice(flag(device, "present", true, "msrDevice"), flag(device, "modprobe", true, "msrDevice"));
    }
    if (root.contains("platformDevice"))
        b.platformDevice(flag(root, "platformDevice", false, ""));
    if (root.contains("files")) {
        const json& files = objectAt(root, "files", "");
        for (auto it = files.begin(); it != files.end(); ++it)
            b.file(it.key(), text(it.value(), "files." + it.key()));
    }
    if (root.contains("drivers")) {
        const json& drivers = objectAt(root, "drivers", "");
        for (auto it = drivers.begin(); it != drivers.end(); ++it) {
            const std::string at = "drivers." + it.key();
            if (!it.value().is_array())
                throw DescriptionError(at, std::string("expected a list, not ") + it.value().type_name());
            for (std::size_t i = 0; i < it.value().size(); ++i) {
                const json& entry = it.value()[i];
                const std::string where = item(at, i);
                within(where, [&] {
                    b.pciDriver(it.key(), string(required(entry, "function", where), member(where, "function")),
                                stringAt(entry, "control", "auto", where), stringAt(entry, "status", "suspended", where));
                });
            }
        }
    }
    if (root.contains("i2c")) {
        const json& buses = objectAt(root, "i2c", "");
        for (auto it = buses.begin(); it != buses.end(); ++it)
            within("i2c." + it.key(), [&] { b.machine().loadI2CBus(it.key(), it.value()); });
    }
    const json& bringupGpus = listAt(root, "bringupGpus", "");
    for (std::size_t i = 0; i < bringupGpus.size(); ++i)
        within(item("bringupGpus", i), [&] {
            const json& g = bringupGpus[i];
            const BringupGpuSpec spec = bringupSpec(g, directory);
            BringupGpu gpu = addBringupGpu(b, spec);
            if (g.contains("oskEngine")) {
                const json& osk = objectAt(g, "oskEngine", "");
                within("oskEngine", [&] { addOskEngine(gpu, spec, oskEngineSpec(osk)); });
            }
            // The graphics core's RLC: running or not, and how many polls a safe-mode command takes.
            if (g.contains("rlc")) {
                const json& r = objectAt(g, "rlc", "bringupGpus");
                RlcModelSpec rlc;
                rlc.running = r.value("running", rlc.running);
                rlc.pollsUntilTaken = int(get(r, "pollsUntilTaken", std::uint64_t(rlc.pollsUntilTaken), "rlc", 1000));
                if (r.value("neverTaken", false))
                    rlc.pollsUntilTaken = -1;
                addRlcModel(*gpu.regs, rlc);
            }
            // The SMU firmware's replies, by the back end it belongs to.
            if (g.contains("smu")) {
                const json& s = objectAt(g, "smu", "bringupGpus");
                within("smu", [&] { addSmuFirmwareCatalogue(b, gpu, smuCatalogueSpec(s)); });
            }
        });
    if (root.contains("smbusHosts"))
        within("smbusHosts", [&] { loadSmbusHosts(listAt(root, "smbusHosts", "").dump(), b); });
    if (root.contains("laneMargining"))
        within("laneMargining", [&] { loadLaneMarginingModels(root, b); });
    if (root.contains("links"))
        within("links", [&] { loadLinkModels(root, b); });
    if (root.contains("smuFirmware"))
        within("smuFirmware", [&] { loadSmuFirmware(root, b); });
    FirmwareStatesByMailbox firmwareStates; // the memory controllers below may follow one
    if (root.contains("firmwareStates"))
        within("firmwareStates", [&] { firmwareStates = loadFirmwareStates(root, b); });
    if (root.contains("fuses"))
        within("fuses", [&] { loadFuseImages(root, b); });
    if (root.contains("c10Phy"))
        within("c10Phy", [&] { loadC10Phy(root, b); });
    if (root.contains("phyLanes"))
        within("phyLanes", [&] { loadPhyLanes(root, b); });
    if (root.contains("phyMargining"))
        within("phyMargining", [&] { loadPhyMargining(root, b); });
    if (root.contains("rootPortRetrain"))
        within("rootPortRetrain", [&] { loadRootPortRetrain(root, b); });
    if (root.contains("linkTxEq"))
        within("linkTxEq", [&] { loadLinkTxEq(root, b); });
    if (root.contains("hotPlugSlots") || root.contains("kt890HotPlug"))
        within("hotPlugSlots", [&] { loadHotPlug(root, b); });
    if (root.contains("perfCounterBlocks"))
        loadPerfCounterBlocks(root, b);
    if (root.contains("pmmSoc"))
        within("pmmSoc", [&] { loadPmmSoc(root, b); });
    const json& gddr6 = listAt(root, "gddr6Mc", "");
    for (std::size_t i = 0; i < gddr6.size(); ++i)
        within(item("gddr6Mc", i), [&] { loadGddr6Mc(gddr6[i], b, item("gddr6Mc", i), firmwareStates); });
    const json& remove = listAt(root, "remove", "");
    for (std::size_t i = 0; i < remove.size(); ++i)
        b.removePath(string(remove[i], item("remove", i)));
}

} // namespace

void loadDescription(const std::string& path, MachineBuilder& b)
{
    const std::string prefix = "machine description " + path + ": ";
    std::string content;
    try {
        content = readFile(path);
    } catch (const std::exception& e) {
        throw std::runtime_error(prefix + e.what());
    }
    json root;
    try {
        json::parser_callback_t refuseDeep = [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth)
                throw TooDeep();
            return true;
        };
        root = json::parse(content, refuseDeep);
    } catch (const TooDeep&) {
        throw std::runtime_error(prefix + "nested deeper than " + std::to_string(kMaxDepth));
    } catch (const json::exception& e) {
        throw std::runtime_error(prefix + plain(e.what()));
    }
    const std::string directory = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
    try {
        load(root, b, directory, prefix);
    } catch (const json::exception& e) {
        throw std::runtime_error(prefix + plain(e.what()));
    } catch (const std::exception& e) {
        throw std::runtime_error(prefix + e.what());
    }
}

} // namespace hvx::platform::sim

namespace hvx::platform {

std::shared_ptr<Platform> loadSimulatedMachine(const std::string& path)
{
    // A relative path names a file below the user's current directory, whatever the program does later.
    std::string absolute = path;
    std::error_code error;
    if (!path.empty() && path[0] != '/') {
        std::filesystem::path resolved = std::filesystem::absolute(path, error);
        if (!error)
            absolute = resolved.lexically_normal().string();
    }
    sim::MachineBuilder builder;
    sim::loadDescription(absolute, builder);
    try {
        return builder.build();
    } catch (const std::exception& e) {
        throw std::runtime_error("machine description " + absolute + ": " + e.what());
    }
}

} // namespace hvx::platform
