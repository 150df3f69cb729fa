// Configuration access through sysfs, checked read-only against this machine's own sysfs and lspci, and
// the sysfs resource reader against files of our own.
#include "access/PciAccess.h"
#include "support/TestSupport.h"

#include "PciTestFixture.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

using hvx::platform::Platform;

namespace {

struct SysfsFunction {
    std::string name;
    unsigned segment = 0, bus = 0, device = 0, function = 0;
    std::uint32_t vendor = 0, deviceId = 0;
    std::uint64_t configSize = 0;
};

std::vector<SysfsFunction> sysfsFunctions()
{
    std::vector<SysfsFunction> result;
    auto& fs = Platform::current().fileSystem();
    std::vector<std::string> names;
    if (fs.listDirectory("/sys/bus/pci/devices", names) != 0)
        return result;
    for (const auto& name : names) {
        SysfsFunction f;
        f.name = name;
        if (std::sscanf(name.c_str(), "%x:%x:%x.%x", &f.segment, &f.bus, &f.device, &f.function) != 4)
            continue;
        std::string dir = "/sys/bus/pci/devices/" + name;
        std::string text;
        if (fs.readText(dir + "/vendor", text) != 0)
            continue;
        f.vendor = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
        if (fs.readText(dir + "/device", text) != 0)
            continue;
        f.deviceId = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
        hvx::platform::FileStatus status;
        fs.stat(dir + "/config", status);
        f.configSize = status.size;
        result.push_back(f);
    }
    return result;
}

class RealSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::install(hvx::platform::linuxPlatform());
        m_functions = sysfsFunctions();
        if (m_functions.empty())
            GTEST_SKIP() << "no PCI functions in sysfs";
    }
    void TearDown() override { Platform::install(nullptr); }
    std::vector<SysfsFunction> m_functions;
};

TEST_F(RealSysfs, IdentityMatchesSysfsAttributesInEveryForm)
{
    PCI_lin pci;
    for (const auto& f : m_functions) {
        SCOPED_TRACE(f.name);
        auto s = static_cast<std::uint16_t>(f.segment);
        auto b = static_cast<std::uint8_t>(f.bus), d = static_cast<std::uint8_t>(f.device),
             fn = static_cast<std::uint8_t>(f.function);
        std::uint32_t dword = 0;
        ASSERT_TRUE(pci.readDWordEx(s, b, d, fn, 0, &dword));
        EXPECT_EQ(dword, f.deviceId << 16 | f.vendor);
        std::uint16_t word = 0;
        ASSERT_TRUE(pci.readWordEx(s, b, d, fn, 2, &word));
        EXPECT_EQ(word, f.deviceId);
        std::uint8_t byte = 0;
        ASSERT_TRUE(pci.readByteEx(s, b, d, fn, 1, &byte));
        EXPECT_EQ(byte, f.vendor >> 8);
        EXPECT_TRUE(pci.deviceExistsEx(s, b, d, fn));
        if (s == 0) {
            std::uint32_t config = 0;
            ASSERT_TRUE(pci.readConfig(b, d, fn, 0, &config));
            EXPECT_EQ(config, dword);
            // The short form keeps only the low 8 bits of the offset: 0x102 reads offset 2.
            std::uint16_t shortWord = 0;
            ASSERT_TRUE(pci.readWord(b, d, fn, static_cast<std::uint8_t>(0x102), &shortWord));
            EXPECT_EQ(shortWord, f.deviceId);
        }
    }
}

TEST_F(RealSysfs, ShortTransferIsAFailureWithAllOnes)
{
    PCI_lin pci;
    bool seen = false;
    for (const auto& f : m_functions) {
        if (f.configSize != 256)
            continue;
        seen = true;
        SCOPED_TRACE(f.name);
        std::uint32_t value = 0x12345678;
        EXPECT_FALSE(pci.readDWordEx(static_cast<std::uint16_t>(f.segment), static_cast<std::uint8_t>(f.bus),
                                     static_cast<std::uint8_t>(f.device), static_cast<std::uint8_t>(f.function), 0x100,
                                     &value));
        EXPECT_EQ(value, 0xFFFFFFFFu);
        // Straddling the end: two bytes exist, two do not.
        std::uint32_t straddle = 0;
        EXPECT_FALSE(pci.readDWordEx(static_cast<std::uint16_t>(f.segment), static_cast<std::uint8_t>(f.bus),
                                     static_cast<std::uint8_t>(f.device), static_cast<std::uint8_t>(f.function), 0xFE,
                                     &straddle));
        EXPECT_EQ(straddle, 0xFFFFFFFFu);
    }
    if (!seen)
        GTEST_SKIP() << "no function with a 256-byte configuration file";
}

TEST_F(RealSysfs, AbsentFunctionFailsAndLeavesValue)
{
    PCI_lin pci;
    for (const auto& f : m_functions)
        if (f.segment == 0 && f.bus == 0xFE && f.device == 0x1F)
            GTEST_SKIP() << "00:fe:1f exists here";
    std::uint32_t value = 0xA5A5A5A5;
    EXPECT_FALSE(pci.readDWord(0xFE, 0x1F, 7, 0, &value));
    EXPECT_EQ(value, 0xA5A5A5A5u);
    EXPECT_FALSE(pci.deviceExists(0xFE, 0x1F, 7));
    std::uint8_t byte = 0x5A;
    EXPECT_FALSE(pci.readByteEx(0x1234, 0, 0, 0, 0, &byte)); // a segment beyond the cached table
    EXPECT_EQ(byte, 0x5A);
}

TEST_F(RealSysfs, AgreesWithLspci)
{
    FILE* pipe = ::popen("lspci -n 2>/dev/null", "r");
    if (pipe == nullptr)
        GTEST_SKIP() << "lspci cannot be run";
    std::string out;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        out += chunk;
    ::pclose(pipe);
    if (out.empty())
        GTEST_SKIP() << "lspci printed nothing";
    PCI_lin pci;
    std::istringstream lines(out);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        unsigned bus, device, function, vendor, deviceId;
        if (std::sscanf(line.c_str(), "%x:%x.%x %*s %x:%x", &bus, &device, &function, &vendor, &deviceId) != 5)
            continue;
        std::uint32_t value = 0;
        ASSERT_TRUE(pci.readDWord(static_cast<std::uint8_t>(bus), static_cast<std::uint8_t>(device),
                                  static_cast<std::uint8_t>(function), 0, &value))
            << line;
        EXPECT_EQ(value, deviceId << 16 | vendor) << line;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// ---- resource lines ----

struct ResourceCase {
    const char* name;
    int bar;
    bool result;
    std::uint64_t address;
    std::uint64_t size;
};

class ResourceLines : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceLines, ReadsTheBarsLine)
{
    Platform::install(hvx::platform::linuxPlatform());
    hvx::test::TempDir dir;
    hvx::test::writeFile(dir.file("resource"), "0x00000000e0000000 0x00000000efffffff 0x000000000014220c\n"
                                               "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                               "0x00000000f0000000 0x00000000f01fffff 0x000000000014220c\n");
    const auto& c = GetParam();
    std::uint64_t address = 0xAAAA, size = 0xBBBB;
    EXPECT_EQ(CSysPciParser().ReadResource(dir.path(), c.bar, &address, &size), c.result);
    EXPECT_EQ(address, c.result ? c.address : 0xAAAAu);
    EXPECT_EQ(size, c.result ? c.size : 0xBBBBu);
    Platform::install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceLines,
                         ::testing::Values(ResourceCase{"first", 0, true, 0xE0000000, 0x10000000},
                                           ResourceCase{"unimplemented", 1, false, 0, 0},
                                           ResourceCase{"third", 2, true, 0xF0000000, 0x200000},
                                           ResourceCase{"beyondTheFile", 3, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceLinesMissing, NoFileIsFalse)
{
    Platform::install(hvx::platform::linuxPlatform());
    hvx::test::TempDir dir;
    std::uint64_t address = 1, size = 1;
    EXPECT_FALSE(CSysPciParser().ReadResource(dir.path(), 0, &address, &size));
    Platform::install(nullptr);
}

// ---- BARs from the simulated machine's sysfs ----

class SysfsBars : public hvx::test::SimulatedPciTest {};

TEST_F(SysfsBars, OnlyDisplayFunctionsOfTheMakerAnswer)
{
    hvx::platform::sim::MachineBuilder b;
    b.pci(0, 3, 0, 0)
        .ids(0x1002, 0x73BF)
        .classCode(0x030000)
        .bar(2, 0xE0000000, 0x10000000, hvx::platform::sim::BarKind::Mem64Prefetch);
    b.pci(0, 4, 0, 0)
        .ids(0x1002, 0x1234)
        .classCode(0x020000)
        .bar(0, 0xD0000000, 0x1000, hvx::platform::sim::BarKind::Mem32);
    b.pci(0, 5, 0, 0).ids(0x5A5A, 0x1234).classCode(0x030000);
    install(b);
    CSysPciParser parser;
    std::uint64_t address = 0, size = 0;
    const std::uint8_t display[4] = {0, 3, 0, 0};
    ASSERT_TRUE(parser.GetBarInfo(display, 2, &address, &size));
    EXPECT_EQ(address, 0xE0000000u);
    EXPECT_EQ(size, 0x10000000u);
    EXPECT_FALSE(parser.GetBarInfo(display, 0, &address, &size)); // not implemented
    EXPECT_FALSE(parser.GetBarInfo(display, 6, &address, &size));
    const std::uint8_t network[4] = {0, 4, 0, 0};
    EXPECT_FALSE(parser.GetBarInfo(network, 0, &address, &size));
    const std::uint8_t otherMaker[4] = {0, 5, 0, 0};
    EXPECT_FALSE(parser.GetBarInfo(otherMaker, 0, &address, &size));
    const std::uint8_t absent[4] = {0, 6, 0, 0};
    EXPECT_FALSE(parser.GetBarInfo(absent, 0, &address, &size));
    EXPECT_EQ(address, 0xE0000000u);
    EXPECT_TRUE(logged("Details of device- /sys/bus/pci/devices/0000:03:00.0 BAR: 2 Address: e0000000 size: 10000000"));
    EXPECT_TRUE(logged("Vendor Id not matching with KYV: 5a5a"));
    EXPECT_TRUE(logged("File not found in sysfs: /sys/bus/pci/devices/0000:06:00.0/vendor"));
}

TEST_F(SysfsBars, OpenFileIsKeptAndMissingFunctionFails)
{
    hvx::platform::sim::MachineBuilder b;
    b.pci(0, 3, 0, 0).ids(0x1002, 0x73BF).classCode(0x030000).configLength(256);
    auto machine = install(b);
    PCI_lin pci;
    std::uint32_t value = 0;
    ASSERT_TRUE(pci.readDWord(3, 0, 0, 0, &value));
    machine->removePath("/sys/bus/pci/devices/0000:03:00.0");
    EXPECT_TRUE(pci.readDWord(3, 0, 0, 0, &value)); // the open file is kept
    EXPECT_FALSE(pci.readDWordEx(0, 3, 0, 0, 0x100, &value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    value = 7;
    EXPECT_FALSE(pci.readDWord(4, 0, 0, 0, &value));
    EXPECT_EQ(value, 7u);
    machine->restorePath("/sys/bus/pci/devices/0000:03:00.0");
}

} // namespace
