// The device tree against lspci (pciutils): this machine's sysfs read-only, and every configuration
// image of the fixtures and the simulated machine descriptions decoded by lspci -F.
#include "PciSim.h"
#include "ReadOnlySysfsPlatform.h"
#include "pci/ConfigSpace.h"
#include "pci/ConfigSpaceDescription.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "regdb/Chip.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace hvx::test::pci {
namespace {

// Runs a program with an argument vector (no shell) and returns what it wrote to standard output.
bool Capture(const std::vector<std::string>& argv, std::string& output)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct LspciFunction {
    unsigned vendor = 0, device = 0, classCode = 0, revision = 0;
    int secondary = -1, subordinate = -1;
    std::map<unsigned, std::uint64_t> regions; // BAR index -> address
    std::map<unsigned, int> capabilities;      // offset -> id (-1 when the name is not known here)
    int linkSpeed = -1, linkWidth = -1, maxSpeed = -1, maxWidth = -1;
};

int CapabilityId(const std::string& name, bool extended)
{
    static const std::pair<const char*, int> standard[] = {{"Power Management", 0x01},
                                                           {"MSI:", 0x05},
                                                           {"Vendor Specific", 0x09},
                                                           {"Express", 0x10},
                                                           {"MSI-X", 0x11},
                                                           {"Subsystem", 0x0D},
                                                           {"HyperTransport", 0x08},
                                                           {"PCI Advanced Features", 0x13}};
    static const std::pair<const char*, int> ext[] = {{"Advanced Error Reporting", 0x01},
                                                      {"Virtual Channel", 0x02},
                                                      {"Device Serial Number", 0x03},
                                                      {"Power Budgeting", 0x04},
                                                      {"Vendor Specific Information", 0x0B},
                                                      {"Access Control Services", 0x0D},
                                                      {"Alternative Routing-ID", 0x0E},
                                                      {"Address Translation Service", 0x0F},
                                                      {"Single Root I/O Virtualization", 0x10},
                                                      {"Multicast", 0x12},
                                                      {"Page Request Interface", 0x13},
                                                      {"Resizable BAR", 0x15},
                                                      {"Dynamic Power Allocation", 0x16},
                                                      {"Transaction Processing Hints", 0x17},
                                                      {"Latency Tolerance Reporting", 0x18},
                                                      {"Secondary PCI Express", 0x19},
                                                      {"Process Address Space ID", 0x1B},
                                                      {"Downstream Port Containment", 0x1D},
                                                      {"L1 PM Substates", 0x1E},
                                                      {"Precision Time Measurement", 0x1F},
                                                      {"Designated Vendor-Specific", 0x23},
                                                      {"Data Link Feature", 0x25},
                                                      {"Physical Layer 16.0 GT/s", 0x26},
                                                      {"Lane Margining at the Receiver", 0x27}};
    const std::string unknown = "Extended Capability ID 0x";
    if (extended && name.rfind(unknown, 0) == 0)
        return std::stoi(name.substr(unknown.size()), nullptr, 16);
    if (extended) {
        for (const auto& [text, id] : ext)
            if (name.rfind(text, 0) == 0)
                return id;
        return -1;
    }
    for (const auto& [text, id] : standard)
        if (name.rfind(text, 0) == 0)
            return id;
    return -1;
}

int SpeedCode(const std::string& text)
{
    static const std::pair<const char*, int> speeds[] = {{"2.5GT/s", 1}, {"5GT/s", 2},  {"8GT/s", 3},
                                                         {"16GT/s", 4},  {"32GT/s", 5}, {"64GT/s", 6}};
    for (const auto& [name, code] : speeds)
        if (text.rfind(name, 0) == 0)
            return code;
    return -1;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The text after `key` up to the first of `stops`.
std::string After(const std::string& text, const std::string& key, const char* stops = ", )]")
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return std::string();
    const std::size_t from = at + key.size();
    return text.substr(from, text.find_first_of(stops, from) - from);
}

std::map<std::string, LspciFunction> ParseLspci(const std::string& text)
{
    std::map<std::string, LspciFunction> result;
    LspciFunction* current = nullptr;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 13 && line[4] == ':' && line[7] == ':' && line[10] == '.' && line[12] == ' ') {
            current = &result[line.substr(0, 12)];
            const std::size_t classAt = line.find("]: ");
            current->classCode = std::stoul(line.substr(line.rfind('[', classAt) + 1, 4), nullptr, 16);
            std::size_t idsAt = 0; // the last "[vvvv:dddd]"
            for (std::size_t at = line.find('['); at != std::string::npos; at = line.find('[', at + 1))
                if (at + 10 < line.size() && line[at + 5] == ':' && line[at + 10] == ']')
                    idsAt = at;
            current->vendor = std::stoul(line.substr(idsAt + 1, 4), nullptr, 16);
            current->device = std::stoul(line.substr(idsAt + 6, 4), nullptr, 16);
            const std::string revision = After(line, "(rev ");
            if (!revision.empty())
                current->revision = std::stoul(revision, nullptr, 16);
        } else if (!current) {
            continue;
        } else if (StartsWith(line, "\tBus: ")) {
            current->secondary = std::stoi(After(line, "secondary="), nullptr, 16);
            current->subordinate = std::stoi(After(line, "subordinate="), nullptr, 16);
        } else if (StartsWith(line, "\tRegion ")) {
            std::string address = After(line, "Memory at ", " ");
            if (address.empty())
                address = After(line, "I/O ports at ", " ");
            if (!address.empty() && address[0] != '<')
                current->regions[std::stoul(line.substr(8, 1))] = std::stoull(address, nullptr, 16);
        } else if (StartsWith(line, "\tCapabilities: [")) {
            const std::size_t close = line.find(']');
            const std::string inside = line.substr(16, close - 16);
            const std::string name = line.substr(close + 2);
            if (name.find("<access denied>") == std::string::npos && name.find("chain") == std::string::npos)
                current->capabilities[std::stoul(inside, nullptr, 16)] =
                    CapabilityId(name, inside.find(" v") != std::string::npos);
        } else if (StartsWith(line, "\t\tLnkSta:") || StartsWith(line, "\t\tLnkCap:")) {
            const bool status = StartsWith(line, "\t\tLnkSta:");
            const std::string speed = After(line, "Speed ", " ,");
            const std::string width = After(line, "Width x", " ,");
            if (!speed.empty() && !width.empty()) {
                (status ? current->linkSpeed : current->maxSpeed) = SpeedCode(speed);
                (status ? current->linkWidth : current->maxWidth) = std::stoi(width);
            }
        }
    }
    return result;
}

std::string Address(const vestrel::CPCIDevice* d)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%02x:%02x.%x", d->m_nSegment, d->m_nBus, d->m_nDevice, d->m_nFunction);
    return text;
}

// Compares one function object with lspci's view of it.
void Compare(vestrel::CPCIDevice* device, const LspciFunction& expected, cCHIP& chip)
{
    SCOPED_TRACE(Address(device));
    EXPECT_EQ(device->GetVendorID(), expected.vendor);
    EXPECT_EQ(device->GetDeviceID(), expected.device);
    EXPECT_EQ(device->GetClassCodeRevision() >> 16, expected.classCode);
    EXPECT_EQ(device->GetClassCodeRevision() & 0xFF, expected.revision);
    if (auto* bridge = dynamic_cast<vestrel::CPCIDeviceType1*>(device); bridge && expected.secondary >= 0) {
        EXPECT_EQ(bridge->GetSecondaryBusNumber(), expected.secondary);
        EXPECT_EQ(bridge->GetSubordinateBusNumber(), expected.subordinate);
    }
    if (auto* type0 = dynamic_cast<vestrel::CPCIDeviceType0*>(device)) {
        std::map<unsigned, std::uint64_t> bars;
        for (std::uint32_t i = 0; i < type0->m_nBarCount; ++i) {
            const std::uint64_t value = type0->m_BarValue[i];
            bars[(type0->m_BarOffset[i] - 0x10) / 4] = value & ((value & 1) ? ~std::uint64_t(3) : ~std::uint64_t(0xF));
        }
        for (const auto& [index, address] : expected.regions) {
            if (address == 0)
                continue;
            EXPECT_EQ(bars[index], address) << "region " << index;
        }
    }
    PCIE_ConfigSpace space;
    space.SetDefinition(&chip);
    space.SetDevice(device);
    try {
        space.LoadBlocks();
    } catch (const std::exception&) {
    }
    std::map<unsigned, int> found;
    for (PCIE_RegBlock* block : space.GetBlocks()) {
        if (block->m_nKind != 0)
            found[block->GetCapOffset()] = block->m_nID;
    }
    std::set<unsigned> offsets, expectedOffsets;
    for (const auto& [offset, id] : found)
        offsets.insert(offset);
    for (const auto& [offset, id] : expected.capabilities)
        expectedOffsets.insert(offset);
    EXPECT_EQ(offsets, expectedOffsets);
    for (const auto& [offset, id] : expected.capabilities) {
        if (id >= 0 && found.count(offset)) {
            EXPECT_EQ(found[offset], id) << "capability at " << std::hex << offset;
        }
    }
    vestrel::CPCIECaps pcie(device);
    if (expected.linkSpeed >= 0) {
        ASSERT_TRUE(pcie.m_bFound);
        EXPECT_EQ(pcie.GetCurrentLinkSpeed(), expected.linkSpeed);
        EXPECT_EQ(pcie.GetNegotiatedLinkWidth(), expected.linkWidth);
    }
    if (expected.maxSpeed >= 0) {
        EXPECT_EQ(pcie.GetMaxLinkSpeed(), expected.maxSpeed);
        EXPECT_EQ(pcie.GetMaxLinkWidth(), expected.maxWidth);
    }
}

bool HaveLspci()
{
    std::string out;
    return Capture({"lspci", "--version"}, out);
}

class LspciMachine : public PciSimTest {};

TEST_F(LspciMachine, ThisMachineReadOnly)
{
    if (!HaveLspci())
        GTEST_SKIP() << "lspci not installed";
    if (getuid() != 0)
        GTEST_SKIP() << "capabilities need root";
    auto platform = std::make_shared<ReadOnlySysfsPlatform>();
    hvx::platform::Platform::install(platform);
    ResetProcessObjects();
    std::string text;
    ASSERT_TRUE(Capture({"lspci", "-D", "-nn", "-vvv"}, text));
    const auto expected = ParseLspci(text);
    if (expected.empty())
        GTEST_SKIP() << "no PCI functions";
    cCHIP chip;
    LoadConfigSpaceDescription(&chip, BuiltInConfigSpaceDescription());
    auto& manager = vestrel::CPCIDeviceManager::Instance();
    std::set<std::string> seen;
    for (vestrel::CPCIDevice* d = manager.GetFirstDevice(); d; d = manager.GetNextDevice()) {
        EXPECT_TRUE(seen.insert(Address(d)).second) << "found twice: " << Address(d);
        auto it = expected.find(Address(d));
        if (it == expected.end()) {
            ADD_FAILURE() << "not listed by lspci: " << Address(d);
            continue;
        }
        Compare(d, it->second, chip);
    }
    for (const auto& [address, f] : expected)
        EXPECT_TRUE(seen.count(address)) << "missed: " << address;
    // Building the tree and reading every capability wrote nothing (the host-bridge fix-up, which may
    // write on the maker's machines, is refused here and would be counted).
    EXPECT_EQ(platform->writes.load(), 0);
}

class LspciImages : public PciSimTest {
protected:
    // Puts each image on the machine, builds the tree and compares every imaged function with lspci -F.
    void CheckImages(const std::vector<std::pair<std::string, std::string>>& images) // (file, dump)
    {
        if (!HaveLspci())
            GTEST_SKIP() << "lspci not installed";
        cCHIP chip;
        LoadConfigSpaceDescription(&chip, BuiltInConfigSpaceDescription());
        auto& manager = vestrel::CPCIDeviceManager::Instance();
        for (const auto& [file, dump] : images) {
            SCOPED_TRACE(file);
            std::string text;
            ASSERT_TRUE(Capture({"lspci", "-F", file, "-D", "-nn", "-vvv"}, text));
            const auto expected = ParseLspci(text);
            ASSERT_FALSE(expected.empty());
            for (const auto& [address, f] : expected) {
                unsigned s, b, d, fn;
                std::sscanf(address.c_str(), "%x:%x:%x.%x", &s, &b, &d, &fn);
                vestrel::CPCIDevice* device =
                    manager.GetDevice(static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(b),
                                      static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(fn));
                if (!device) {
                    // A function is left out only where a scan never looks: behind an absent function 0,
                    // or beside a function 0 that is not multi-function.
                    PciFunction* first = m_machine->pci().find(s, b, d, 0);
                    EXPECT_TRUE(fn != 0 && (!first || !(first->raw32(0x0C) & 0x800000u))) << "missed: " << address;
                    continue;
                }
                Compare(device, f, chip);
            }
        }
    }
};

TEST_F(LspciImages, FixtureImages)
{
    std::vector<std::pair<std::string, std::string>> images;
    const std::string directory = hvx::test::fixturePath("pci");
    Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() != ".txt")
            continue;
        const std::string dump = hvx::test::readFile(entry.path().string());
        unsigned b = 0, d = 0, f = 0;
        ASSERT_EQ(std::sscanf(dump.c_str(), "%x:%x.%x", &b, &d, &f), 3) << entry.path();
        Fn(b, d, f).config(dump);
        images.emplace_back(entry.path().string(), dump);
    }
    ASSERT_FALSE(images.empty());
    Install();
    CheckImages(images);
}

TEST_F(LspciImages, SimulatedMachineDescriptions)
{
    const std::string directory = hvx::test::sourceDir() + "/sim/machines";
    if (!std::filesystem::is_directory(directory))
        GTEST_SKIP() << "no machine descriptions";
    unsigned checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().string());
        MachineBuilder builder;
        hvx::platform::sim::loadDescription(entry.path().string(), builder);
        m_machine = builder.build();
        hvx::platform::Platform::install(m_machine);
        ResetProcessObjects();
        std::vector<std::pair<std::string, std::string>> images;
        for (PciFunction* f : m_machine->pci().functions()) {
            const std::string file = m_dir.file(f->address().name() + ".txt");
            if (f->address().segment != 0)
                continue; // lspci -F reads segment 0 dumps
            char line[80];
            std::snprintf(line, sizeof line, "%02x:%02x.%x PCI function\n", f->address().bus, f->address().device,
                          f->address().function);
            std::string dump = line;
            for (unsigned offset = 0; offset < f->sysfsConfigLength(); offset += 16) {
                std::snprintf(line, sizeof line, "%03x:", offset);
                dump += line;
                for (unsigned i = 0; i < 16; ++i) {
                    std::uint64_t value = 0;
                    f->read(offset + i, 1, value);
                    std::snprintf(line, sizeof line, " %02x", static_cast<unsigned>(value));
                    dump += line;
                }
                dump += "\n";
            }
            hvx::test::writeFile(file, dump);
            images.emplace_back(file, std::string());
        }
        CheckImages(images);
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no machine descriptions";
}

} // namespace
} // namespace hvx::test::pci
