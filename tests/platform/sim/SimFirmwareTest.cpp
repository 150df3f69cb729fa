// ACPI tables, the EFI system table file and the demo machine description.
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>

using namespace hvx::platform;
using namespace hvx::platform::sim;

namespace {

std::uint8_t sum(const std::vector<std::uint8_t>& bytes, std::size_t length)
{
    std::uint8_t s = 0;
    for (std::size_t i = 0; i < length; ++i)
        s = std::uint8_t(s + bytes[i]);
    return s;
}

std::uint64_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, unsigned width)
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v |= std::uint64_t(bytes[at + i]) << (8 * i);
    return v;
}

class SimFirmware : public ::testing::Test {
protected:
    void TearDown() override { Platform::install(nullptr); }
};

TEST_F(SimFirmware, RootPointerAndTablesAreFoundAndChecksummedInPhysicalMemory)
{
    MachineBuilder b;
    b.acpiMcfg(0, 0xE0000000, 0, 255).acpiMcfg(1, 0xD0000000, 0, 0x3F).rsdpAt(0xF6A30);
    auto machine = b.build();
    Platform::install(machine);

    // Scan the legacy area as a root-pointer search would: map it, copy, look for the signature.
    std::unique_ptr<PhysicalDevice> mem;
    ASSERT_EQ(Platform::current().openPhysical("/dev/mem", O_RDWR, mem), 0);
    std::unique_ptr<Mapping> area;
    ASSERT_EQ(mem->map(0xE0000, 0x20000, MapRead | MapWrite, area), 0);
    ASSERT_NE(area->raw(), nullptr);
    std::vector<std::uint8_t> copy(0x20000);
    area->readBlock(0, copy.data(), copy.size());
    std::size_t found = std::string(copy.begin(), copy.end()).find("RSD PTR ");
    ASSERT_NE(found, std::string::npos);
    EXPECT_EQ(0xE0000 + found, 0xF6A30u);
    std::vector<std::uint8_t> rsdp(copy.begin() + found, copy.begin() + found + 36);
    EXPECT_EQ(sum(rsdp, 20), 0) << "ACPI 1.0 checksum";
    EXPECT_EQ(sum(rsdp, 36), 0) << "extended checksum";
    EXPECT_EQ(rsdp[15], 2);

    auto readTable = [&](std::uint64_t address) {
        std::vector<std::uint8_t> header(36);
        for (unsigned i = 0; i < 36; ++i)
            header[i] = std::uint8_t(machine->physicalRead(address + i, 1));
        std::vector<std::uint8_t> table(le(header, 4, 4));
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = std::uint8_t(machine->physicalRead(address + i, 1));
        return table;
    };
    std::vector<std::uint8_t> xsdt = readTable(le(rsdp, 24, 8));
    std::vector<std::uint8_t> rsdt = readTable(le(rsdp, 16, 4));
    ASSERT_EQ(std::string(xsdt.begin(), xsdt.begin() + 4), "XSDT");
    ASSERT_EQ(std::string(rsdt.begin(), rsdt.begin() + 4), "RSDT");
    EXPECT_EQ(sum(xsdt, xsdt.size()), 0);
    EXPECT_EQ(sum(rsdt, rsdt.size()), 0);
    ASSERT_EQ(xsdt.size(), 44u);
    EXPECT_EQ(le(xsdt, 36, 8), le(rsdt, 36, 4)) << "both lists lead to the same MCFG";

    std::vector<std::uint8_t> mcfg = readTable(le(xsdt, 36, 8));
    ASSERT_EQ(std::string(mcfg.begin(), mcfg.begin() + 4), "MCFG");
    EXPECT_EQ(sum(mcfg, mcfg.size()), 0);
    ASSERT_EQ(mcfg.size(), 44u + 2 * 16);
    EXPECT_EQ(le(mcfg, 44, 8), 0xE0000000u);
    EXPECT_EQ(le(mcfg, 44 + 8, 2), 0u);
    EXPECT_EQ(mcfg[44 + 10], 0);
    EXPECT_EQ(mcfg[44 + 11], 255);
    EXPECT_EQ(le(mcfg, 60, 8), 0xD0000000u);
    EXPECT_EQ(le(mcfg, 60 + 8, 2), 1u);
    EXPECT_EQ(mcfg[60 + 11], 0x3F);

    std::string file;
    ASSERT_EQ(Platform::current().fileSystem().readText("/sys/firmware/acpi/tables/MCFG", file), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end()), mcfg);
    FileStatus status;
    EXPECT_EQ(Platform::current().fileSystem().stat("/sys/firmware/efi/systab", status), ENOENT);
}

TEST_F(SimFirmware, EfiSystemTableNamesTheRootPointer)
{
    MachineBuilder b;
    b.acpiMcfg(0, 0xE0000000, 0, 255).rsdpAt(0xF0010).efiSystab();
    auto machine = b.build();
    Platform::install(machine);
    std::string text;
    ASSERT_EQ(Platform::current().fileSystem().readText("/sys/firmware/efi/systab", text), 0);
    EXPECT_EQ(text, "ACPI20=0xf0010\nACPI=0xf0010\n");
    EXPECT_EQ(machine->physicalRead(0xF0010, 8), 0x2052545020445352ull); // "RSD PTR "
}

TEST_F(SimFirmware, MisplacedRootPointerIsRefused)
{
    MachineBuilder b;
    b.acpiMcfg(0, 0xE0000000, 0, 255).rsdpAt(0xF0008);
    EXPECT_THROW(b.build(), std::runtime_error);
}

TEST_F(SimFirmware, DemoMachineLoads)
{
    std::shared_ptr<Platform> platform = loadSimulatedMachine(hvx::test::sourceDir() + "/sim/machines/demo.json");
    auto machine = std::dynamic_pointer_cast<Machine>(platform);
    ASSERT_TRUE(machine);
    Platform::install(machine);
    EXPECT_TRUE(Platform::isSimulated());

    PciFunction* host = machine->pciFunction(0, 0, 0, 0);
    PciFunction* port = machine->pciFunction(0, 0, 1, 1);
    PciFunction* gpu = machine->pciFunction(0, 3, 0, 0); // behind the switch on buses 1 and 2
    ASSERT_TRUE(host && port && gpu);
    EXPECT_EQ(host->raw32(0), 0x14801022u);
    EXPECT_TRUE(port->isBridge());
    EXPECT_EQ(port->raw32(0x18) & 0xFFFFFF, 0x030100u);
    EXPECT_EQ(gpu->raw16(0), 0x1002);
    EXPECT_EQ(gpu->sysfsClass() >> 16, 0x03u);
    EXPECT_EQ(gpu->bars()[5].size, 0x400000u);

    // Link of the root port: Gen4 x16 capable and trained.
    unsigned cap = port->raw32(0x34) & 0xFF;
    for (int i = 0; i < 48 && cap && (port->raw32(cap) & 0xFF) != 0x10; ++i)
        cap = (port->raw32(cap) >> 8) & 0xFF;
    ASSERT_NE(cap, 0u);
    EXPECT_EQ(port->raw32(cap + 0x0C) & 0x3FF, 0x104u);
    EXPECT_EQ(port->raw16(cap + 0x12) & 0x3FF, 0x104);

    // Register aperture behind BAR 5, frame buffer behind BAR 0, configuration through MCFG.
    std::unique_ptr<PhysicalDevice> mem;
    ASSERT_EQ(Platform::current().openPhysical("/dev/mem", O_RDWR | O_SYNC, mem), 0);
    std::unique_ptr<Mapping> regs, fb;
    ASSERT_EQ(mem->map(gpu->bars()[5].address, 0x400000, MapRead | MapWrite, regs), 0);
    // Register 0 is MM_INDEX: it holds the index last written, and MM_DATA reads the register above the
    // aperture it names.
    EXPECT_EQ(regs->read32(0x3824), 0x40000000u);
    regs->write32(0, 0xC043C0u * 4);
    EXPECT_EQ(regs->read32(0), 0xC043C0u * 4);
    EXPECT_EQ(regs->read32(4), 2u) << "the GFX status, also at SMN 0xEC43C0";
    ASSERT_EQ(mem->map(gpu->bars()[0].address, 0x100000, MapRead | MapWrite, fb), 0);
    ASSERT_NE(fb->raw(), nullptr);
    fb->write32(0x40, 0xCAFEF00D);
    EXPECT_EQ(fb->raw()[0x40], 0x0D);
    auto mcfg = machine->acpiTable("MCFG");
    ASSERT_EQ(mcfg.size(), 60u);
    EXPECT_EQ(machine->physicalRead(0xE0000000 + (3u << 20), 4), 0x73AF1002u);

    // The host bridge's index/data pairs reach SMN of die 0.
    machine->smn(0).reg(0x5D484).value(0x40000000);
    host->write(0xE0, 4, 0x5D484);
    std::uint64_t value = 0;
    host->read(0xE4, 4, value);
    EXPECT_EQ(value, 0x40000000u);
    host->write(0xB8, 4, 0x5D484);
    host->read(0xBC, 4, value);
    EXPECT_EQ(value, 0x40000000u);

    ASSERT_NE(machine->mailbox("smu"), nullptr);
    EXPECT_EQ(machine->cpus().cpus().size(), 4u);
    EXPECT_EQ(machine->cpus().spec().family, 0x17u);
    EXPECT_NE(machine->description().find("Tarsa21"), std::string::npos);
}

TEST_F(SimFirmware, BrokenDescriptionsNameTheirFault)
{
    hvx::test::TempDir dir;
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {"{ \"pci\": [ { \"address\": \"zz\" } ] }", "bad PCI address"},
        {"{ \"pci\": [ { \"address\": \"00:01.0\", \"config\": \"000: 22 10\\n010: xx\" } ] }", "malformed"},
        {"{ \"mmio\": [ { \"base\": \"0x1000\", \"size\": \"lots\" } ] }", "not a number"},
        {"{ \"ram\": [ { \"base\": 0, \"size\": 4096 }, { \"base\": 2048, \"size\": 4096 } ] }", "overlap"},
        {"{ not json", "parse"},
    };
    for (const Case& c : cases) {
        std::string path = dir.file("machine.json");
        hvx::test::writeFile(path, c.json);
        try {
            loadSimulatedMachine(path);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(loadSimulatedMachine(dir.file("missing.json")), std::runtime_error);
}

} // namespace
