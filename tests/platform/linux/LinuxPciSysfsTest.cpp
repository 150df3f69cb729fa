// This machine's PCI functions through the Linux backend, checked against sysfs attributes and `lspci -n`.
#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace hvx::platform {
namespace {

const std::string kDevices = "/sys/bus/pci/devices";

struct Identity {
    unsigned vendor = 0, device = 0, classCode = 0, revision = 0;
};

bool operator==(const Identity& a, const Identity& b)
{
    return a.vendor == b.vendor && a.device == b.device && a.classCode == b.classCode && a.revision == b.revision;
}

std::ostream& operator<<(std::ostream& out, const Identity& id)
{
    return out << std::hex << id.vendor << ":" << id.device << " class " << id.classCode << " rev " << id.revision;
}

std::vector<std::string> pciFunctions()
{
    std::vector<std::string> names;
    linuxPlatform()->fileSystem().listDirectory(kDevices, names);
    return names;
}

unsigned readHexAttribute(const std::string& function, const std::string& attribute)
{
    std::string text;
    EXPECT_EQ(linuxPlatform()->fileSystem().readText(kDevices + "/" + function + "/" + attribute, text), 0)
        << function << "/" << attribute;
    return static_cast<unsigned>(std::stoul(text, nullptr, 16));
}

// `lspci -n -D` lines: "0000:00:1f.2 0106: 1234:abcd (rev 02) (prog-if 01)"; revision and programming
// interface appear only when they are not zero.
std::map<std::string, Identity> lspciIdentities()
{
    std::map<std::string, Identity> identities;
    FILE* pipe = ::popen("lspci -n -D 2>/dev/null", "r");
    if (pipe == nullptr)
        return identities;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream in(line);
        std::string address, classText, ids, word;
        in >> address >> classText >> ids;
        if (classText.size() != 5 || ids.size() != 9)
            continue;
        Identity id;
        const unsigned baseAndSub = static_cast<unsigned>(std::stoul(classText.substr(0, 4), nullptr, 16));
        id.vendor = static_cast<unsigned>(std::stoul(ids.substr(0, 4), nullptr, 16));
        id.device = static_cast<unsigned>(std::stoul(ids.substr(5, 4), nullptr, 16));
        unsigned progIf = 0;
        while (in >> word) {
            std::string value;
            if ((word == "(rev" || word == "(prog-if") && in >> value) {
                const unsigned number = static_cast<unsigned>(std::stoul(value, nullptr, 16));
                (word == "(rev" ? id.revision : progIf) = number;
            }
        }
        id.classCode = baseAndSub << 8 | progIf;
        identities[address] = id;
    }
    ::pclose(pipe);
    return identities;
}

class LinuxPciSysfsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        functions = pciFunctions();
        if (functions.empty())
            GTEST_SKIP() << "no PCI functions in " << kDevices;
    }
    std::vector<std::string> functions;
};

TEST_F(LinuxPciSysfsTest, EveryFunctionMatchesLspci)
{
    const auto listed = lspciIdentities();
    if (listed.empty())
        GTEST_SKIP() << "lspci gave no output";
    EXPECT_EQ(listed.size(), functions.size());
    for (const std::string& function : functions) {
        SCOPED_TRACE(function);
        Identity sysfs;
        sysfs.vendor = readHexAttribute(function, "vendor");
        sysfs.device = readHexAttribute(function, "device");
        sysfs.classCode = readHexAttribute(function, "class");
        sysfs.revision = readHexAttribute(function, "revision");
        const auto found = listed.find(function);
        ASSERT_NE(found, listed.end());
        EXPECT_EQ(sysfs, found->second);
    }
}

TEST_F(LinuxPciSysfsTest, ConfigReadsOfEveryWidthAgreeWithAttributes)
{
    FileSystem& fs = linuxPlatform()->fileSystem();
    for (const std::string& function : functions) {
        SCOPED_TRACE(function);
        std::unique_ptr<File> config;
        const int error = fs.open(kDevices + "/" + function + "/config", O_RDONLY, config);
        if (error == ENOENT)
            continue;
        ASSERT_EQ(error, 0);

        std::uint16_t vendor = 0, device = 0;
        std::uint8_t revision = 0;
        std::uint32_t revisionAndClass = 0;
        ASSERT_EQ(config->pread(&vendor, 2, 0), 2);
        ASSERT_EQ(config->pread(&device, 2, 2), 2);
        ASSERT_EQ(config->pread(&revision, 1, 8), 1);
        ASSERT_EQ(config->pread(&revisionAndClass, 4, 8), 4);
        EXPECT_EQ(vendor, readHexAttribute(function, "vendor"));
        EXPECT_EQ(device, readHexAttribute(function, "device"));
        EXPECT_EQ(revision, readHexAttribute(function, "revision"));
        EXPECT_EQ(revisionAndClass & 0xFF, revision);
        EXPECT_EQ(revisionAndClass >> 8, readHexAttribute(function, "class"));
    }
}

TEST_F(LinuxPciSysfsTest, ReadsAtTheEndOfConfigAreShortNotFatal)
{
    // Without root rights the kernel lets only the first 64 bytes be read, whatever the file's size.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to read the whole configuration space";
    FileSystem& fs = linuxPlatform()->fileSystem();
    int checked = 0;
    for (const std::string& function : functions) {
        SCOPED_TRACE(function);
        std::unique_ptr<File> config;
        if (fs.open(kDevices + "/" + function + "/config", O_RDONLY, config) != 0)
            continue;
        const std::int64_t size = config->size();
        if (size != 256 && size != 4096)
            continue;
        const auto end = static_cast<std::uint64_t>(size);
        std::uint32_t value = 0xA5A5A5A5;
        EXPECT_EQ(config->pread(&value, 4, end - 2), 2);
        EXPECT_EQ(config->pread(&value, 4, end), 0);
        EXPECT_EQ(config->pread(&value, 4, end + 0x1000), 0);
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no readable config file of 256 or 4096 bytes";
}

} // namespace
} // namespace hvx::platform
