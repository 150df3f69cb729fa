// Machine descriptions as outside input: every fault gets one line naming the file, the member and the
// fault; mutated descriptions load or are refused, never crash or hang; large RAM costs nothing.
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

using namespace hvx::platform;
using namespace hvx::platform::sim;
using nlohmann::json;

namespace {

// A load's outcome: the machine, or the one line it was refused with.
struct Outcome {
    std::shared_ptr<Platform> machine;
    std::string error;
};

Outcome load(const std::string& path)
{
    Outcome outcome;
    try {
        outcome.machine = loadSimulatedMachine(path);
    } catch (const std::runtime_error& e) {
        outcome.error = e.what();
    }
    return outcome;
}

const char* const kFunction = R"({"address": "00:00.0", "ids": [4386, 5248]})";

struct BadInput {
    const char* name;
    std::string content;
    std::string line; // after "machine description <file>: "
};

TEST(MachineLoader, EachBadInputGetsItsOwnLine)
{
    const std::string deep = "{\"pci\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    auto function = [](const std::string& members) {
        return std::string(R"({"pci": [{"address": "00:00.0", "ids": [4386, 5248], )") + members + "}]}";
    };
    auto firmware = [](const std::string& members) {
        return std::string(R"({"mmio": [{"name": "regs", "base": "0xF0000000", "size": "0x1000"}],
            "mailboxes": [{"name": "fw", "space": "regs", "message": "0x0", "response": "0x4", "argument": "0x8",
                           "arguments": 1}],
            "firmwareStates": [{"mailbox": "fw", )") + members + "}]}";
    };
    // A GDDR6 controller following the firmware of mailbox "fw" (with a firmware state there or not).
    auto memory = [](bool firmwareState, const std::string& members) {
        return std::string(R"({"mmio": [{"name": "regs", "base": "0xF0000000", "size": "0x1000"}],
            "mailboxes": [{"name": "fw", "space": "regs", "message": "0x0", "response": "0x4", "argument": "0x8",
                           "arguments": 1}], )") +
               (firmwareState ? R"("firmwareStates": [{"mailbox": "fw", "bind": {"0x0B": "storeSet"}}], )" : "") +
               R"("gddr6Mc": [{"registers": "regs", "smn": "regs", "firmwareDpm": {)" + members + "}}]}";
    };
    const BadInput rows[] = {
        {"deep", deep, "nested deeper than 32"},
        {"memory following a mailbox without firmware state", memory(false, R"("mailbox": "fw", "stateClocks": [100])"),
         "gddr6Mc[0].firmwareDpm.mailbox: no firmware state on mailbox \"fw\""},
        {"memory following a mailbox that does not exist", memory(true, R"("mailbox": "nf", "stateClocks": [100])"),
         "gddr6Mc[0].firmwareDpm.mailbox: no mailbox \"nf\""},
        {"memory without state clocks", memory(true, R"("mailbox": "fw", "stateClocks": [])"),
         "gddr6Mc[0].firmwareDpm.stateClocks: 1 to 8 clocks"},
        {"fan kind without its register", firmware(R"("bind": {"0x1B": "fanPwmForce"})"),
         "firmwareStates: bind: \"fanPwmForce\" needs fanDuty"},
        {"fan register between registers",
         firmware(R"("fanDuty": {"space": "regs", "address": "0x9A"}, "bind": {"0x1C": "fanPwmUnforce"})"),
         "firmwareStates: fanDuty.address: not a register's (4-byte aligned) address"},
        {"fuse field too wide",
         R"({"mmio": [{"name": "regs", "base": "0xF0000000", "size": "0x1000"}],
             "fuses": [{"space": "regs", "fields": [{"bits": [0, 64], "value": 1}]}]})",
         "fuses: [0].fields[0].bits: bits 0 to 64 are no field of 1 to 64 bits"},
        {"fuse value too large",
         R"({"mmio": [{"name": "regs", "base": "0xF0000000", "size": "0x1000"}],
             "fuses": [{"space": "regs", "baseDword": 0, "fields": [{"bits": [3, 4], "value": 4}]}]})",
         "fuses: [0].fields[0].value: 4 is above 3"},
        {"null", "null", "top level: expected an object, not null"},
        {"array", "[1, 2]", "top level: expected an object, not array"},
        {"core bits", R"({"cpus": {"layout": {"coreBits": 64}}})",
         "cpus.layout.coreBits: 64 bits: an APIC id field is at most 31 bits"},
        {"id fields", R"({"cpus": {"layout": {"coreBits": 20, "ccxBits": 20}}})",
         "cpus.layout: the APIC id fields take 40 bits, more than 32"},
        {"wrapping RAM", R"({"ram": [{"base": "0xFFFFFFFFFFFFF000", "size": "0x2000"}]})",
         "ram[0]: base 0xfffffffffffff000 and size 0x2000 wrap past 2^64"},
        {"empty RAM", R"({"ram": [{"base": 0, "size": 0}]})", "ram[0].size: 0 bytes"},
        {"huge backed RAM", R"({"ram": [{"base": 0, "size": "0xFFFFFFFFFFFF", "backed": "0xFFFFFFFFFFFF"}]})",
         "ram[0].backed: 0xffffffffffff bytes is more than the 0x4000000 a description may store (leave it out: "
         "large RAM is stored sparsely)"},
        {"wrapping MMIO", R"({"mmio": [{"base": "0xFFFFFFFFFFFFFFFF", "size": 2}]})",
         "mmio[0]: base 0xffffffffffffffff and size 0x2 wrap past 2^64"},
        {"writable past 4096", function(R"("writable": [{"offset": "0xFF0", "length": 32}])"),
         "pci[0].writable[0]: 0x20 bytes at 0xff0 go past the 4096-byte configuration space"},
        {"w1c far away", function(R"("w1c": [{"offset": 0, "length": "0xFFFFFFFF"}])"),
         "pci[0].w1c[0]: 0xffffffff bytes at 0x0 go past the 4096-byte configuration space"},
        {"two functions at one address", std::string("{\"pci\": [") + kFunction + ", " + kFunction + "]}",
         "pci[1].address: a second function at 0000:00:00.0"},
        {"config of words", R"({"pci": [{"address": "00:00.0", "config": ["hello", "world"]}]})",
         "pci[0].config: no configuration bytes (an lspci -xxxx dump of at least the 64-byte header)"},
        {"empty config", R"({"pci": [{"address": "00:00.0", "config": ""}]})",
         "pci[0].config: no configuration bytes (an lspci -xxxx dump of at least the 64-byte header)"},
        {"no identity", R"({"pci": [{"address": "00:00.0", "class": "0x060000"}]})",
         "pci[0] (0000:00:00.0): vendor id 0x0: the function would read as absent"},
        {"bad address", R"({"pci": [{"address": "00:40.0", "ids": [1, 2]}]})",
         "pci[0].address: bad PCI address \"00:40.0\""},
        {"text for a number", function(R"("class": "bridge")"), "pci[0].class: not a number: \"bridge\""},
        {"negative", function(R"("class": 6, "revision": -1)"), "pci[0].revision: negative: -1"},
        {"list for a number", function(R"("class": ["a long list that the message cuts short", 1, 2, 3, 4, 5])"),
         "pci[0].class: not a number: [\"a long list that the message cuts short\",1,2,3,4,5]"},
        {"long list for a number",
         function(R"("class": ["a long list that the message cuts short", 10, 20, 30, 40, 50, 60])"),
         "pci[0].class: not a number: [\"a long list that the message cuts short\",10,20,30,40,50,60..."},
        {"list for an object", R"({"acpi": []})", "acpi: expected an object, not array"},
        {"per-card entry not an object",
         R"({"mmio": [{"name": "regs", "base": "0xF0000000", "size": "0x100000"}],
             "rlcDfll": [{"space": "regs"}, 7]})",
         "rlcDfll[1]: expected an object, not number"},
        {"per-card entry naming no space",
         R"({"mmio": [{"name": "regs", "base": "0xF0000000", "size": "0x100000"}],
             "gfxCounters": [{"space": "regs", "sets": []}, {"space": "other", "sets": []}]})",
         "gfxCounters[1]: gfx counters: no register space other"},
        {"register file smaller than its mapping",
         R"({"mmio": [{"name": "regs", "base": "0xF0000000", "size": "0x400000", "spaceSize": "0x1000"}]})",
         "mmio[0].spaceSize: 0x1000 is less than the mapped 0x400000"},
        {"too many cards", R"({"rlcDfll": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})",
         "rlcDfll: at most 16 cards"},
        {"window shift",
         R"({"windows": [{"index": 0, "data": 4, "indexShift": 64, "site": {"io": 1}, "target": {"io": 1}}]})",
         "windows[0].indexShift: 0x40 is more than 0x3f"},
    };
    hvx::test::TempDir dir;
    for (const BadInput& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file("machine.json");
        hvx::test::writeFile(path, row.content);
        EXPECT_EQ(load(path).error, "machine description " + path + ": " + row.line);
    }
}

// The GFX counters and the RLC with its DFLL come once per card: one object for a machine with one GPU, a list
// for several, each entry on its own card's registers.
TEST(MachineLoader, PerCardSectionsTakeAnObjectOrAList)
{
    const char* const kTwoCards = R"({"mmio": [{"name": "a", "base": "0xF0000000", "size": "0x100000"},
                                              {"name": "b", "base": "0xF0800000", "size": "0x100000"}],
        "gfxCounters": [{"space": "a", "sets": [{"control": "0xE823", "reference": "0xE81F", "count": "0xE820"}],
                         "dentist": "0x124", "dentistValue": "0x11"},
                        {"space": "b", "sets": [{"control": "0xE823", "reference": "0xE81F", "count": "0xE820"}],
                         "dentist": "0x124", "dentistValue": "0x22"}],
        "rlcDfll": [{"space": "a", "dfll": false}, {"space": "b", "dfll": true}]})";
    const char* const kOneCard = R"({"mmio": [{"name": "a", "base": "0xF0000000", "size": "0x100000"}],
        "gfxCounters": {"space": "a", "sets": [], "dentist": "0x124", "dentistValue": "0x11"},
        "rlcDfll": {"space": "a", "dfll": true}})";
    hvx::test::TempDir dir;
    const std::string path = dir.file("machine.json");
    hvx::test::writeFile(path, kTwoCards);
    Outcome two = load(path);
    ASSERT_TRUE(two.machine) << two.error;
    auto& machine = dynamic_cast<Machine&>(*two.machine);
    EXPECT_EQ(machine.physicalRead(0xF0000000 + 0x124 * 4, 4), 0x11u);
    EXPECT_EQ(machine.physicalRead(0xF0800000 + 0x124 * 4, 4), 0x22u);
    // DFLL mode: bits 0 and 1 of 0xE809 on the second card only.
    EXPECT_EQ(machine.physicalRead(0xF0000000 + 0xE809 * 4, 4) & 3, 0u);
    EXPECT_EQ(machine.physicalRead(0xF0800000 + 0xE809 * 4, 4) & 3, 3u);
    hvx::test::writeFile(path, kOneCard);
    Outcome one = load(path);
    ASSERT_TRUE(one.machine) << one.error;
    auto& single = dynamic_cast<Machine&>(*one.machine);
    EXPECT_EQ(single.physicalRead(0xF0000000 + 0x124 * 4, 4), 0x11u);
    EXPECT_EQ(single.physicalRead(0xF0000000 + 0xE809 * 4, 4) & 3, 3u);
}

TEST(MachineLoader, MissingFilesAreNamedWithThePathTried)
{
    hvx::test::TempDir dir;
    const std::string path = dir.file("machine.json");
    hvx::test::writeFile(path, R"({"pci": [{"address": "00:00.0", "configFile": "absent.txt"}]})");
    EXPECT_EQ(load(path).error, "machine description " + path + ": pci[0].configFile: cannot read " + dir.path() +
                                    "/absent.txt: No such file or directory");
    EXPECT_EQ(load(dir.file("none.json")).error, "machine description " + dir.file("none.json") + ": cannot read " +
                                                     dir.file("none.json") + ": No such file or directory");

    // A relative name is taken from the current directory, and the message names the whole path.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string canonical = std::filesystem::current_path().string();
    Outcome relative = load("sub/../none.json");
    Outcome found = load("machine.json");
    std::filesystem::current_path(before);
    EXPECT_EQ(relative.error, "machine description " + canonical + "/none.json: cannot read " + canonical +
                                  "/none.json: No such file or directory");
    EXPECT_EQ(found.error, "machine description " + canonical + "/machine.json: pci[0].configFile: cannot read " +
                               canonical + "/absent.txt: No such file or directory");
}

TEST(MachineLoader, LargeRamIsStoredSparsely)
{
    hvx::test::TempDir dir;
    const std::string path = dir.file("machine.json");
    // 48 GiB above 4 GiB, as a real machine of that size has it.
    hvx::test::writeFile(path, R"({"ram": [{"name": "high", "base": "0x100000000", "size": "0xC00000000"}]})");
    Outcome outcome = load(path);
    ASSERT_EQ(outcome.error, "");
    auto machine = std::static_pointer_cast<Machine>(outcome.machine);
    const std::uint64_t far = 0x100000000ull + 0xBFFFFF000ull;
    EXPECT_EQ(machine->physicalRead(far, 8), 0u);
    machine->physicalWrite(far + 6, 4, 0xA1B2C3D4);
    EXPECT_EQ(machine->physicalRead(far + 4, 8), 0x0000A1B2C3D40000ull);
    std::unique_ptr<PhysicalDevice> device;
    ASSERT_EQ(machine->openPhysical("/dev/mem", O_RDWR, device), 0);
    std::unique_ptr<Mapping> mapping;
    ASSERT_EQ(device->map(far - 0x1000, 0x2000, MapRead | MapWrite, mapping), 0);
    EXPECT_EQ(mapping->read32(0x1006), 0xA1B2C3D4u);
    mapping->write16(0xFFF, 0x5566); // across a page boundary
    EXPECT_EQ(machine->physicalRead(far - 1, 2), 0x5566u);
    const Region* region = machine->regionAt(far);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(region->bytes.empty());
    EXPECT_EQ(region->pages.size(), 2u);
}

// A function above 0 without function 0 is one a scan never finds: the machine says so.
TEST(MachineLoader, FunctionsWithoutFunctionZeroAreWarnedAbout)
{
    hvx::test::TempDir dir;
    const std::string path = dir.file("machine.json");
    hvx::test::writeFile(path, R"({"pci": [{"address": "00:00.0", "ids": [1, 2]}, {"address": "00:01.1", "ids": [1, 3]},
                                           {"address": "00:02.0", "ids": [1, 4]}, {"address": "00:02.3", "ids": [1, 5]}]})");
    Outcome outcome = load(path);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.machine->warnings(),
              std::vector<std::string>{"machine description " + path +
                                       ": pci 0000:00:01.1: no function 0 at 0000:00:01.0, so a scan never finds "
                                       "this function"});
}

TEST(MachineLoader, ShippedDescriptionsLoadWithoutWarnings)
{
    unsigned loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(hvx::test::sourceDir() + "/sim/machines")) {
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().string());
        Outcome outcome = load(entry.path().string());
        ASSERT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.machine->warnings(), std::vector<std::string>());
        ++loaded;
    }
    EXPECT_GE(loaded, 10u);
}

// Every member of a description, one at a time, changed into something else.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : m_random(seed) {}

    json mutate(const json& original)
    {
        json copy = original;
        std::vector<json*> members;
        collect(copy, members);
        json& target = *members[pick(members.size())];
        switch (pick(4)) {
        case 0:
            target = replacement(target);
            break;
        case 1:
            if (target.is_object() && !target.empty()) {
                auto it = target.begin();
                std::advance(it, pick(target.size()));
                target.erase(it);
            } else {
                target = replacement(target);
            }
            break;
        case 2:
            if (target.is_array() && !target.empty())
                target.push_back(target[pick(target.size())]);
            else
                target = replacement(target);
            break;
        default:
            target = number(target);
            break;
        }
        return copy;
    }

private:
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }

    void collect(json& value, std::vector<json*>& out)
    {
        out.push_back(&value);
        if (value.is_object() || value.is_array())
            for (json& child : value)
                collect(child, out);
    }

    // Numbers near the edges of what a member may hold, and near its own value.
    json number(const json& value)
    {
        std::uint64_t base = 0;
        if (value.is_number_unsigned())
            base = value.get<std::uint64_t>();
        else if (value.is_string())
            try {
                base = std::stoull(value.get<std::string>(), nullptr, 0);
            } catch (const std::exception&) {
            }
        static const std::uint64_t edges[] = {0,
                                              1,
                                              7,
                                              31,
                                              32,
                                              63,
                                              64,
                                              255,
                                              256,
                                              4095,
                                              4096,
                                              65535,
                                              0xFFFFFFFFull,
                                              0x100000000ull,
                                              0x7FFFFFFFFFFFFFFFull,
                                              ~0ull};
        switch (pick(4)) {
        case 0:
            return edges[pick(std::size(edges))];
        case 1:
            return base + 1;
        case 2:
            return base << pick(64);
        default: {
            char text[24];
            std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(~base));
            return text;
        }
        }
    }

    json replacement(const json& value)
    {
        switch (pick(8)) {
        case 0:
            return nullptr;
        case 1:
            return -1;
        case 2:
            return "garbage";
        case 3:
            return json::array();
        case 4:
            return json::object();
        case 5:
            return true;
        case 6:
            return json::array({value, value});
        default:
            return number(value);
        }
    }

    std::mt19937 m_random;
};

// Mutated shipped descriptions: each load gives a machine or one line naming the file; none crashes or
// hangs (the sanitizers and ctest's timeout watch), and enough of them load to exercise the accepted paths.
TEST(MachineLoader, MutatedDescriptionsLoadOrAreRefusedInOneLine)
{
    constexpr unsigned kPerDescription = 150;
    hvx::test::TempDir dir;
    const std::string path = dir.file("mutated.json");
    unsigned loaded = 0, refused = 0;
    std::uint32_t seed = 47;
    for (const auto& entry : std::filesystem::directory_iterator(hvx::test::sourceDir() + "/sim/machines")) {
        if (entry.path().extension() != ".json")
            continue;
        const json original = json::parse(hvx::test::readFile(entry.path().string()));
        Mutator mutator(seed++);
        for (unsigned i = 0; i < kPerDescription; ++i) {
            const json mutated = mutator.mutate(original);
            hvx::test::writeFile(path, mutated.dump(1));
            Outcome outcome = load(path);
            if (outcome.machine) {
                ++loaded;
                continue;
            }
            ++refused;
            SCOPED_TRACE(entry.path().filename().string() + " mutation " + std::to_string(i));
            EXPECT_EQ(outcome.error.rfind("machine description " + path + ": ", 0), 0u) << outcome.error;
            EXPECT_EQ(outcome.error.find('\n'), std::string::npos) << outcome.error;
            EXPECT_GT(outcome.error.size(), ("machine description " + path + ": ").size() + 4) << outcome.error;
        }
    }
    EXPECT_GT(loaded, (loaded + refused) / 5) << loaded << " loaded, " << refused << " refused";
    EXPECT_GT(refused, (loaded + refused) / 5) << loaded << " loaded, " << refused << " refused";
}

} // namespace
