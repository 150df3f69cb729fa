// Reads JSON machine descriptions (sim/machines/*.json) into a MachineBuilder.
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/ClockBlockModel.h"
#include "platform/sim/models/RomWindow.h"
#include "platform/sim/models/SmbusHostModel.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace hvx::platform::sim {

namespace {

using nlohmann::json;

std::uint64_t number(const json& value, const std::string& what)
{
    if (value.is_number_unsigned() || value.is_number_integer())
        return value.get<std::uint64_t>();
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        try {
            std::size_t used = 0;
            std::uint64_t v = std::stoull(text, &used, 0);
            if (used == text.size())
                return v;
        } catch (const std::exception&) {
        }
    }
    throw std::runtime_error(what + ": not a number: " + value.dump());
}

std::uint64_t get(const json& object, const char* key, std::uint64_t fallback, const std::string& where)
{
    auto it = object.find(key);
    return it == object.end() ? fallback : number(*it, where + "." + key);
}

std::string text(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_array()) {
        std::string joined;
        for (const json& line : value)
            joined += line.get<std::string>() + "\n";
        return joined;
    }
    throw std::runtime_error("expected a text or a list of lines: " + value.dump());
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

PciAddress parseAddress(const std::string& name)
{
    PciAddress a;
    char tail = 0;
    if (std::sscanf(name.c_str(), "%x:%x:%x.%u%c", &a.segment, &a.bus, &a.device, &a.function, &tail) == 4)
        return a;
    a.segment = 0;
    if (std::sscanf(name.c_str(), "%x:%x.%u%c", &a.bus, &a.device, &a.function, &tail) == 3)
        return a;
    throw std::runtime_error("bad PCI address \"" + name + "\"");
}

BarKind barKind(const std::string& name)
{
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
    throw std::runtime_error("bad BAR kind \"" + name + "\"");
}

void registers(RegisterSpace& space, const json& values, const std::string& where)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        space.reg(number(json(it.key()), where)).value(number(it.value(), where + "." + it.key()));
}

void loadPci(const json& entry, MachineBuilder& b, const std::string& directory)
{
    PciAddress a = parseAddress(entry.at("address").get<std::string>());
    std::string where = "pci " + a.name();
    PciFunction& f = b.pci(a.segment, a.bus, a.device, a.function);
    if (entry.contains("configFile"))
        f.config(readFile(directory + "/" + entry["configFile"].get<std::string>()));
    if (entry.contains("config"))
        f.config(text(entry["config"]));
    if (entry.contains("ids"))
        f.ids(std::uint16_t(number(entry["ids"].at(0), where)), std::uint16_t(number(entry["ids"].at(1), where)));
    if (entry.contains("class"))
        f.classCode(std::uint32_t(number(entry["class"], where)), std::uint8_t(get(entry, "revision", 0, where)));
    if (entry.contains("bridge")) {
        const json& br = entry["bridge"];
        f.bridge(unsigned(get(br, "primary", 0, where)), unsigned(get(br, "secondary", 0, where)),
                 unsigned(get(br, "subordinate", 0, where)));
    }
    for (const json& bar : entry.value("bars", json::array()))
        f.bar(unsigned(number(bar.at("index"), where)), number(bar.at("address"), where), number(bar.at("size"), where),
              barKind(bar.at("kind").get<std::string>()));
    if (entry.contains("rom"))
        f.rom(number(entry["rom"].at("address"), where), number(entry["rom"].at("size"), where));
    if (entry.contains("configLength"))
        f.configLength(unsigned(number(entry["configLength"], where)));
    for (const json& m : entry.value("writable", json::array()))
        f.writable(unsigned(number(m.at("offset"), where)), unsigned(number(m.at("length"), where)),
                   std::uint8_t(get(m, "mask", 0xFF, where)));
    for (const json& m : entry.value("w1c", json::array()))
        f.w1c(unsigned(number(m.at("offset"), where)), unsigned(number(m.at("length"), where)),
              std::uint8_t(get(m, "mask", 0xFF, where)));
    for (const json& m : entry.value("readOnly", json::array()))
        f.readOnly(unsigned(number(m.at("offset"), where)), unsigned(number(m.at("length"), where)));
    if (entry.contains("sriov")) {
        const json& s = entry["sriov"];
        SriovSpec spec;
        spec.capability = unsigned(get(s, "capability", spec.capability, where));
        spec.totalVfs = unsigned(get(s, "totalVfs", spec.totalVfs, where));
        spec.firstVfOffset = unsigned(get(s, "firstVfOffset", spec.firstVfOffset, where));
        spec.vfStride = unsigned(get(s, "vfStride", spec.vfStride, where));
        spec.vfDeviceId = std::uint16_t(get(s, "vfDeviceId", 0, where));
        for (const json& bar : s.value("vfBars", json::array())) {
            unsigned index = unsigned(number(bar.at("index"), where));
            if (index > 5)
                throw std::runtime_error(where + ": VF BAR index");
            spec.vfBars[index] = Bar{barKind(bar.at("kind").get<std::string>()), number(bar.at("address"), where),
                                     number(bar.at("size"), where)};
        }
        if (s.contains("vfConfig"))
            spec.vfConfig = text(s["vfConfig"]);
        f.sriov(spec);
    }
}

Space& site(const json& description, MachineBuilder& b)
{
    if (description.contains("pci")) {
        PciAddress a = parseAddress(description["pci"].get<std::string>());
        PciFunction* f = b.machine().pciFunction(a.segment, a.bus, a.device, a.function);
        if (f == nullptr)
            throw std::runtime_error("window site: no function " + a.name());
        return *f;
    }
    if (description.contains("io"))
        return b.ioPorts();
    if (description.contains("smn"))
        return b.smn(unsigned(number(description["smn"], "smn")));
    if (description.contains("space")) {
        RegisterSpace* space = b.machine().space(description["space"].get<std::string>());
        if (space == nullptr)
            throw std::runtime_error("no register space \"" + description["space"].get<std::string>() + "\"");
        return *space;
    }
    throw std::runtime_error("a window end names pci, io, smn or space: " + description.dump());
}

} // namespace

void loadDescription(const std::string& path, MachineBuilder& b)
{
    json root;
    try {
        root = json::parse(readFile(path));
    } catch (const json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    std::string directory = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
    try {
        if (root.contains("description"))
            b.description(root["description"].get<std::string>());
        if (root.contains("cpus")) {
            const json& c = root["cpus"];
            CpuSpec spec;
            spec.vendor = c.value("vendor", spec.vendor);
            spec.family = unsigned(get(c, "family", spec.family, "cpus"));
            spec.model = unsigned(get(c, "model", spec.model, "cpus"));
            spec.stepping = unsigned(get(c, "stepping", spec.stepping, "cpus"));
            spec.packageType = unsigned(get(c, "packageType", spec.packageType, "cpus"));
            spec.brand = c.value("brand", spec.brand);
            spec.frequencyMHz = unsigned(get(c, "frequencyMHz", spec.frequencyMHz, "cpus"));
            if (c.contains("layout")) {
                const json& l = c["layout"];
                CpuLayout& out = spec.layout;
                out.sockets = unsigned(get(l, "sockets", out.sockets, "layout"));
                out.diesPerSocket = unsigned(get(l, "diesPerSocket", out.diesPerSocket, "layout"));
                out.ccdsPerDie = unsigned(get(l, "ccdsPerDie", out.ccdsPerDie, "layout"));
                out.ccxsPerCcd = unsigned(get(l, "ccxsPerCcd", out.ccxsPerCcd, "layout"));
                out.coresPerCcx = unsigned(get(l, "coresPerCcx", out.coresPerCcx, "layout"));
                out.threadsPerCore = unsigned(get(l, "threadsPerCore", out.threadsPerCore, "layout"));
                out.smtBits = l.contains("smtBits") ? int(number(l["smtBits"], "layout")) : -1;
                out.coreBits = l.contains("coreBits") ? int(number(l["coreBits"], "layout")) : -1;
                out.ccxBits = l.contains("ccxBits") ? int(number(l["ccxBits"], "layout")) : -1;
                out.ccdBits = l.contains("ccdBits") ? int(number(l["ccdBits"], "layout")) : -1;
                out.dieBits = l.contains("dieBits") ? int(number(l["dieBits"], "layout")) : -1;
            }
            for (const json& n : c.value("offline", json::array()))
                spec.offline.insert(unsigned(number(n, "offline")));
            b.cpus(spec);
        }
        for (const json& entry : root.value("pci", json::array()))
            loadPci(entry, b, directory);
        for (const json& entry : root.value("ram", json::array()))
            b.ram(number(entry.at("base"), "ram"), number(entry.at("size"), "ram"), get(entry, "backed", ~0ull, "ram"),
                  entry.value("name", std::string()));
        for (const json& entry : root.value("mmio", json::array())) {
            RegisterSpace& space = b.mmio(number(entry.at("base"), "mmio"), number(entry.at("size"), "mmio"),
                                          entry.value("name", std::string()));
            registers(space, entry.value("registers", json::object()), "mmio " + space.name());
        }
        for (const json& entry : root.value("smn", json::array()))
            registers(b.smn(unsigned(number(entry.at("die"), "smn"))), entry.value("registers", json::object()), "smn");
        if (root.contains("clockBlocks"))
            loadClockBlocks(root["clockBlocks"].dump(), b);
        if (root.contains("ioPorts"))
            registers(b.ioPorts(), root["ioPorts"], "ioPorts");
        if (root.contains("smbusHosts"))
            loadSmbusHosts(root["smbusHosts"].dump(), b);
        if (root.contains("acpi")) {
            const json& a = root["acpi"];
            for (const json& m : a.value("mcfg", json::array()))
                b.acpiMcfg(unsigned(get(m, "segment", 0, "mcfg")), number(m.at("base"), "mcfg"),
                           unsigned(get(m, "startBus", 0, "mcfg")), unsigned(get(m, "endBus", 255, "mcfg")));
            if (a.contains("rsdp"))
                b.rsdpAt(number(a["rsdp"], "rsdp"));
            if (a.contains("efiSystab")) {
                if (a["efiSystab"].is_boolean()) {
                    if (a["efiSystab"].get<bool>())
                        b.efiSystab();
                } else {
                    b.efiSystab(text(a["efiSystab"]));
                }
            }
        }
        for (const json& w : root.value("windows", json::array())) {
            WindowSpec spec;
            spec.indexAddress = number(w.at("index"), "window");
            spec.dataAddress = number(w.at("data"), "window");
            spec.indexMask = get(w, "indexMask", spec.indexMask, "window");
            spec.indexShift = unsigned(get(w, "indexShift", 0, "window"));
            spec.targetBase = get(w, "targetBase", 0, "window");
            b.window(site(w.at("site"), b), site(w.at("target"), b), spec);
        }
        for (const json& m : root.value("mailboxes", json::array())) {
            MailboxSpec spec;
            spec.name = m.value("name", std::string());
            spec.messageAddress = number(m.at("message"), "mailbox");
            spec.responseAddress = number(m.at("response"), "mailbox");
            spec.argumentAddress = number(m.at("argument"), "mailbox");
            spec.argumentCount = unsigned(get(m, "arguments", 1, "mailbox"));
            spec.outputAddress = get(m, "output", ~0ull, "mailbox");
            spec.readyAfterPolls = unsigned(get(m, "readyAfterPolls", 0, "mailbox"));
            spec.readyAfterNs = get(m, "readyAfterNs", 0, "mailbox");
            spec.defaultResponse = std::uint32_t(get(m, "defaultResponse", mailbox::kUnknown, "mailbox"));
            RegisterSpace* space = b.machine().space(m.at("space").get<std::string>());
            if (space == nullptr)
                throw std::runtime_error("mailbox: no register space \"" + m["space"].get<std::string>() + "\"");
            MailboxResponder& responder = b.mailbox(*space, spec);
            const json replies = m.value("replies", json::object());
            for (auto it = replies.begin(); it != replies.end(); ++it) {
                std::vector<std::uint32_t> outputs;
                for (const json& o : it.value().value("outputs", json::array()))
                    outputs.push_back(std::uint32_t(number(o, "mailbox output")));
                std::uint32_t response = it.value().value("never", false)
                                             ? mailbox::kNever
                                             : std::uint32_t(get(it.value(), "response", mailbox::kDone, "mailbox"));
                responder.reply(std::uint32_t(number(json(it.key()), "mailbox id")), response, outputs);
            }
        }
        for (const json& w : root.value("romWindows", json::array())) {
            RegisterSpace* space = b.machine().space(w.at("space").get<std::string>());
            if (space == nullptr)
                throw std::runtime_error("romWindow: no register space \"" + w["space"].get<std::string>() + "\"");
            addRomWindow(*space, number(w.at("index"), "romWindow"), number(w.at("data"), "romWindow"),
                         readRomImageFile(directory + "/" + w.at("file").get<std::string>()));
        }
        if (root.contains("msrs"))
            for (auto it = root["msrs"].begin(); it != root["msrs"].end(); ++it)
                b.msr(std::uint32_t(number(json(it.key()), "msr")), number(it.value(), "msr " + it.key()));
        if (root.contains("msrDevice"))
            b.msrDevice(root["msrDevice"].value("present", true), root["msrDevice"].value("modprobe", true));
        if (root.contains("platformDevice"))
            b.platformDevice(root["platformDevice"].get<bool>());
        if (root.contains("files"))
            for (auto it = root["files"].begin(); it != root["files"].end(); ++it)
                b.file(it.key(), text(it.value()));
        for (const json& path : root.value("remove", json::array()))
            b.removePath(path.get<std::string>());
    } catch (const json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    } catch (const std::logic_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

} // namespace hvx::platform::sim

namespace hvx::platform {

std::shared_ptr<Platform> loadSimulatedMachine(const std::string& path)
{
    sim::MachineBuilder builder;
    sim::loadDescription(path, builder);
    try {
        return builder.build();
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

} // namespace hvx::platform
