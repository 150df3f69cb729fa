// PCI model of the simulated machine: masks, BAR sizing, absent functions, sysfs view, ECAM, SR-IOV.
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>

using namespace hvx::platform;
using namespace hvx::platform::sim;

namespace {

class SimPci : public ::testing::Test {
protected:
    void TearDown() override { Platform::install(nullptr); }

    static std::uint64_t cfg(PciFunction& f, unsigned offset, unsigned width)
    {
        std::uint64_t value = 0;
        f.read(offset, width, value);
        return value;
    }
};

TEST_F(SimPci, ByteMasksFollowHeaderDefaultsAndOverrides)
{
    MachineBuilder b;
    PciFunction& f = b.pci(0, 2, 0, 0).ids(0x1002, 0x73AF).classCode(0x030000, 0xC1);
    f.set16(0x06, 0xF910); // capability list plus every error bit
    f.set32(0x40, 0x11111111).set32(0x44, 0x000000FF);
    f.writable(0x40, 2).w1c(0x44, 1, 0x0F);
    auto machine = b.build();

    struct Case {
        const char* what;
        unsigned offset, width;
        std::uint64_t write, expected;
    } cases[] = {
        {"vendor id is read-only", 0x00, 2, 0xFFFF, 0x1002},
        {"command keeps only its writable bits", 0x04, 2, 0xFFFF, 0x0547},
        {"status: a written 1 clears one error bit", 0x06, 2, 0x0100, 0xF810},
        {"status: capability bit is not cleared", 0x06, 2, 0x0010, 0xF810},
        {"class code is read-only", 0x08, 4, 0, 0x030000C1},
        {"interrupt line is writable", 0x3C, 1, 0x5A, 0x5A},
        {"override makes two bytes writable", 0x40, 4, 0xAABBCCDD, 0x1111CCDD},
        {"override w1c clears the low nibble only", 0x44, 1, 0xFF, 0xF0},
        {"device-specific bytes default read-only", 0x48, 4, 0xFFFFFFFF, 0},
        {"beyond 4 KiB reads all ones", 0xFFE, 4, 0, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        f.write(c.offset, c.width, c.write);
        EXPECT_EQ(cfg(f, c.offset, c.width), c.expected) << c.what;
    }
}

TEST_F(SimPci, BarSizingReadsBackTheSizeMask)
{
    MachineBuilder b;
    PciFunction& f = b.pci(0, 1, 0, 0).ids(0x1002, 0x73AF).classCode(0x030000);
    f.bar(0, 0xC0000000, 0x10000000, BarKind::Mem64Prefetch)
        .bar(2, 0x200000000ull, 0x200000000ull, BarKind::Mem64)
        .bar(4, 0xE000, 0x100, BarKind::Io)
        .bar(5, 0xF0100000, 0x100000, BarKind::Mem32)
        .rom(0xF0400000, 0x20000);
    auto machine = b.build();

    struct Case {
        const char* what;
        unsigned offset;
        std::uint32_t ones, expectedAfterOnes, original;
    } cases[] = {
        {"64-bit prefetchable, low half", 0x10, 0xFFFFFFFF, 0xF000000C, 0xC000000C},
        {"64-bit prefetchable, high half", 0x14, 0xFFFFFFFF, 0xFFFFFFFF, 0},
        {"8 GiB 64-bit, low half", 0x18, 0xFFFFFFFF, 0x00000004, 0x00000004},
        {"8 GiB 64-bit, high half", 0x1C, 0xFFFFFFFF, 0xFFFFFFFE, 2},
        {"I/O", 0x20, 0xFFFFFFFF, 0xFFFFFF01, 0xE001},
        {"32-bit memory", 0x24, 0xFFFFFFFF, 0xFFF00000, 0xF0100000},
        {"expansion ROM keeps its enable bit writable", 0x30, 0xFFFFFFFF, 0xFFFE0001, 0xF0400000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cfg(f, c.offset, 4), c.original) << c.what;
        f.write(c.offset, 4, c.ones);
        EXPECT_EQ(cfg(f, c.offset, 4), c.expectedAfterOnes) << c.what;
        f.write(c.offset, 4, c.original);
        EXPECT_EQ(cfg(f, c.offset, 4), c.original) << c.what << " (restored)";
    }
    EXPECT_THROW(b.pci(0, 1, 0, 1), std::logic_error);
    MachineBuilder other;
    EXPECT_THROW(other.pci(0, 1, 0, 1).bar(0, 0, 0x3000, BarKind::Mem32), std::invalid_argument);
}

TEST_F(SimPci, BridgeBusNumbersAreWritableAndListedAsBuses)
{
    MachineBuilder b;
    b.pci(0, 0, 1, 1).ids(0x1022, 0x1483).classCode(0x060400).bridge(0, 3, 4);
    auto machine = b.build();
    PciFunction& bridge = *machine->pciFunction(0, 0, 1, 1);
    EXPECT_TRUE(bridge.isBridge());
    EXPECT_EQ(cfg(bridge, 0x18, 4) & 0xFFFFFF, 0x040300u);
    bridge.write(0x19, 1, 5);
    EXPECT_EQ(cfg(bridge, 0x19, 1), 5u);
    Platform::install(machine);
    std::vector<std::string> buses;
    ASSERT_EQ(Platform::current().fileSystem().listDirectory("/sys/class/pci_bus", buses), 0);
    EXPECT_EQ(buses, (std::vector<std::string>{"0000:00", "0000:05"}));
}

TEST_F(SimPci, AbsentFunctionsReadAllOnesThroughEcamAndHaveNoSysfsEntry)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    b.acpiMcfg(0, 0xE0000000, 0, 255);
    auto machine = b.build();
    EXPECT_EQ(machine->physicalRead(0xE0000000, 4), 0x14801022u);
    EXPECT_EQ(machine->physicalRead(0xE0000000 + (3u << 15), 4), 0xFFFFFFFFu);
    EXPECT_EQ(machine->physicalRead(0xE0000000 + (7u << 20) + 2, 2), 0xFFFFu);
    machine->physicalWrite(0xE0000000 + (3u << 15) + 4, 4, 0x7); // dropped, no crash
    Platform::install(machine);
    FileStatus status;
    EXPECT_EQ(Platform::current().fileSystem().stat("/sys/bus/pci/devices/0000:00:03.0", status), ENOENT);
    EXPECT_EQ(Platform::current().fileSystem().stat("/sys/bus/pci/devices/0000:00:00.0/config", status), 0);
}

TEST_F(SimPci, EcamRoutesBusDeviceFunctionAndStartBus)
{
    MachineBuilder b;
    b.pci(0, 1, 2, 3).ids(0x1002, 0x1111).classCode(0x040300);
    b.pci(1, 0x12, 0, 0).ids(0x1002, 0x2222).classCode(0x030000);
    b.acpiMcfg(0, 0xE0000000, 0, 255).acpiMcfg(1, 0xD0000000, 0x10, 0x1F);
    auto machine = b.build();
    Platform::install(machine);

    std::unique_ptr<PhysicalDevice> mem;
    ASSERT_EQ(Platform::current().openPhysical("/dev/mem", O_RDWR | O_SYNC, mem), 0);
    std::unique_ptr<Mapping> bus1;
    ASSERT_EQ(mem->map(0xE0000000 + (1u << 20), 0x100000, MapRead | MapWrite, bus1), 0);
    EXPECT_EQ(bus1->read32((2u << 15) | (3u << 12)), 0x11111002u);
    EXPECT_EQ(bus1->raw(), nullptr); // configuration space is not memory
    bus1->write16((2u << 15) | (3u << 12) | 4, 0x0006);
    EXPECT_EQ(machine->pciFunction(0, 1, 2, 3)->raw16(4), 0x0006);

    std::unique_ptr<Mapping> seg1;
    ASSERT_EQ(mem->map(0xD0000000 + (0x12u << 20), 0x1000, MapRead, seg1), 0);
    EXPECT_EQ(seg1->read32(0), 0x22221002u);
    // Below the segment's start bus there is no window: unmapped space reads all ones.
    EXPECT_EQ(machine->physicalRead(0xD0000000 + (0x2u << 20), 4), 0xFFFFFFFFu);
}

TEST_F(SimPci, SysfsViewAgreesWithTheImages)
{
    MachineBuilder b;
    PciFunction& gpu = b.pci(0, 3, 0, 0).ids(0x1002, 0x73AF).classCode(0x030000, 0xC1).subsystem(0x1002, 0x0E3A);
    gpu.bar(0, 0xC0000000, 0x10000000, BarKind::Mem64Prefetch).bar(2, 0xF0000000, 0x400000, BarKind::Mem64);
    gpu.bar(4, 0xE000, 0x100, BarKind::Io).rom(0xF0400000, 0x20000);
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000).configLength(256);
    auto machine = b.build();
    Platform::install(machine);
    FileSystem& fs = Platform::current().fileSystem();
    const std::string dir = "/sys/bus/pci/devices/0000:03:00.0/";

    struct Case {
        const char* file;
        const char* text;
    } cases[] = {
        {"vendor", "0x1002\n"}, {"device", "0x73af\n"},           {"class", "0x030000\n"},
        {"revision", "0xc1\n"}, {"subsystem_vendor", "0x1002\n"}, {"subsystem_device", "0x0e3a\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_EQ(fs.readText(dir + c.file, text), 0) << c.file;
        EXPECT_EQ(text, c.text) << c.file;
    }
    std::string resource;
    ASSERT_EQ(fs.readText(dir + "resource", resource), 0);
    EXPECT_EQ(resource.substr(0, 3 * 57), "0x00000000c0000000 0x00000000cfffffff 0x000000000014220c\n"
                                          "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                          "0x00000000f0000000 0x00000000f03fffff 0x0000000000140204\n");
    EXPECT_NE(resource.find("0x000000000000e000 0x000000000000e0ff 0x0000000000040101\n"), std::string::npos);
    EXPECT_EQ(std::count(resource.begin(), resource.end(), '\n'), 13);

    std::unique_ptr<File> config;
    ASSERT_EQ(fs.open(dir + "config", O_RDWR, config), 0);
    EXPECT_EQ(config->size(), 4096);
    std::uint8_t head[12] = {};
    ASSERT_EQ(config->pread(head, sizeof head, 0), 12);
    EXPECT_EQ(head[0] | head[1] << 8, 0x1002);
    EXPECT_EQ(head[11], 0x03);
    std::uint16_t command = 0xFFFF;
    ASSERT_EQ(config->pwrite(&command, 2, 4), 2);
    EXPECT_EQ(machine->pciFunction(0, 3, 0, 0)->raw16(4), 0x0547); // through the masks

    std::unique_ptr<File> host;
    ASSERT_EQ(fs.open("/sys/bus/pci/devices/0000:00:00.0/config", O_RDWR, host), 0);
    EXPECT_EQ(host->size(), 256);
    std::uint32_t value = 0xA5A5A5A5;
    EXPECT_EQ(host->pread(&value, 4, 0x100), 0); // short file: nothing beyond 256 bytes
    EXPECT_EQ(value, 0xA5A5A5A5u);
    std::unique_ptr<File> vendor;
    EXPECT_EQ(fs.open(dir + "vendor", O_RDWR, vendor), EACCES);
}

TEST_F(SimPci, RemovedDirectoriesDisappear)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    b.removePath("/sys/class/pci_bus");
    auto machine = b.build();
    Platform::install(machine);
    FileSystem& fs = Platform::current().fileSystem();
    FileStatus status;
    std::vector<std::string> names;
    EXPECT_EQ(fs.stat("/sys/class/pci_bus", status), ENOENT);
    EXPECT_EQ(fs.listDirectory("/sys/class/pci_bus", names), ENOENT);
    ASSERT_EQ(fs.listDirectory("/sys/class", names), 0);
    EXPECT_TRUE(names.empty());
    machine->removePath("/sys/bus/pci/devices");
    EXPECT_EQ(fs.listDirectory("/sys/bus/pci/devices", names), ENOENT);
    EXPECT_EQ(fs.stat("/sys/bus/pci/devices/0000:00:00.0/vendor", status), ENOENT);
    machine->restorePath("/sys/class/pci_bus");
    EXPECT_EQ(fs.listDirectory("/sys/class/pci_bus", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"0000:00"}));
}

TEST_F(SimPci, VirtualFunctionsAppearAtTheirRoutingIds)
{
    MachineBuilder b;
    PciFunction& pf = b.pci(0, 5, 0, 1).ids(0x1002, 0x73A1).classCode(0x038000);
    pf.set16(0x06, 0x0010).set8(0x0E, 0x80).set32(0x100, 0x00020001); // AER first, SR-IOV linked after it
    SriovSpec spec;
    spec.capability = 0x200;
    spec.totalVfs = 3;
    spec.firstVfOffset = 0x7F;
    spec.vfStride = 2;
    spec.vfDeviceId = 0x73AE;
    spec.vfBars[0] = Bar{BarKind::Mem64Prefetch, 0x400000000ull, 0x1000000};
    pf.sriov(spec);
    b.acpiMcfg(0, 0xE0000000, 0, 255);
    auto machine = b.build();
    Platform::install(machine);
    FileSystem& fs = Platform::current().fileSystem();
    EXPECT_EQ(machine->pciFunction(0, 5, 0x10, 0), nullptr);

    PciFunction& f = *machine->pciFunction(0, 5, 0, 1);
    f.write(0x210, 2, 2); // NumVFs
    EXPECT_EQ(machine->pciFunction(0, 5, 0x10, 0), nullptr) << "VF Enable still clear";
    f.write(0x208, 2, 1); // VF Enable
    EXPECT_EQ(f.raw32(0x100) >> 20, 0x200u) << "SR-IOV linked into the extended list";
    ASSERT_NE(machine->pciFunction(0, 5, 0x10, 0), nullptr); // devfn 1 + 0x7F = 0x80
    ASSERT_NE(machine->pciFunction(0, 5, 0x10, 2), nullptr); // stride 2
    EXPECT_EQ(machine->pciFunction(0, 5, 0x10, 4), nullptr); // only NumVFs of them

    // Raw view: identity all ones, BARs 0 (what the configuration-space filter later mends).
    std::uint64_t ecam = 0xE0000000 + (5u << 20) + (0x10u << 15) + (2u << 12);
    EXPECT_EQ(machine->physicalRead(ecam, 4), 0xFFFFFFFFu);
    EXPECT_EQ(machine->physicalRead(ecam + 0x10, 4), 0u);
    EXPECT_EQ(machine->physicalRead(ecam + 8, 4) >> 8, 0x038000u);
    // sysfs tells the identity from the PF, and each VF's share of the VF BAR.
    std::string text;
    ASSERT_EQ(fs.readText("/sys/bus/pci/devices/0000:05:10.2/vendor", text), 0);
    EXPECT_EQ(text, "0x1002\n");
    ASSERT_EQ(fs.readText("/sys/bus/pci/devices/0000:05:10.2/device", text), 0);
    EXPECT_EQ(text, "0x73ae\n");
    ASSERT_EQ(fs.readText("/sys/bus/pci/devices/0000:05:10.2/resource", text), 0);
    EXPECT_EQ(text.substr(0, 56), "0x0000000401000000 0x0000000401ffffff 0x000000000014220c");
    ASSERT_EQ(fs.readText("/sys/bus/pci/devices/0000:05:00.1/resource", text), 0);
    EXPECT_NE(text.find("0x0000000400000000 0x0000000402ffffff"), std::string::npos) << "IOV line of the PF";

    f.write(0x208, 2, 0);
    EXPECT_EQ(machine->pciFunction(0, 5, 0x10, 0), nullptr);
    FileStatus status;
    EXPECT_EQ(fs.stat("/sys/bus/pci/devices/0000:05:10.0", status), ENOENT);
}

TEST_F(SimPci, ConfigDumpParserAcceptsLspciFormatAndRejectsGarbage)
{
    unsigned highest = 0;
    auto image = parseConfigDump("03:00.0 VGA compatible controller: Device 1002:73af\n"
                                 "000: 02 10 af 73 07 00 10 00 c1 00 00 03 10 00 80 00\n"
                                 "\n"
                                 "100: 01 00 02 15\n",
                                 &highest);
    EXPECT_EQ(image[0], 0x02);
    EXPECT_EQ(image[0x0B], 0x03);
    EXPECT_EQ(image[0x103], 0x15);
    EXPECT_EQ(image[0x50], 0);
    EXPECT_EQ(highest, 0x104u);
    EXPECT_THROW(parseConfigDump("000: 02 10\n010: zz 00\n"), std::runtime_error);
    EXPECT_THROW(parseConfigDump("ff8: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"), std::runtime_error);
    std::string dump = formatConfigDump(image.data(), 32, "03:00.0 Display");
    EXPECT_EQ(dump, "03:00.0 Display\n000: 02 10 af 73 07 00 10 00 c1 00 00 03 10 00 80 00\n"
                    "010: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n");
}

} // namespace
