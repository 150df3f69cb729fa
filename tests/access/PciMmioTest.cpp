// Memory-mapped configuration space on the simulated machine: finding the windows through the ACPI tables,
// and the access rules.
#include "access/PciMmio.h"
#include "access/MemoryAccess.h"

#include "PciTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

using hvx::platform::sim::AccessKind;
using hvx::platform::sim::MachineBuilder;
using hvx::platform::sim::TraceFilter;

namespace {

constexpr std::uint64_t kEcam0 = 0xF0000000;
constexpr std::uint64_t kEcam1 = 0xE0000000;

class MappedConfigSpace : public hvx::test::SimulatedPciTest {
protected:
    // Segment 0 and segment 1, with the MCFG entry of segment 1 listed first.
    void twoSegments(MachineBuilder& b)
    {
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        b.pci(0, 3, 0, 0).ids(0x1002, 0x73BF).classCode(0x030000);
        b.pci(1, 3, 0, 0).ids(0x1022, 0x14AB).classCode(0x088000);
        b.acpiMcfg(1, kEcam1, 0, 255);
        b.acpiMcfg(0, kEcam0, 0, 255);
    }
    std::unique_ptr<pci_mmio> make(std::set<std::int32_t> segments = {0, 1})
    {
        m_memory = std::make_unique<Memory_lin>();
        m_mmio = std::make_unique<MMIO_lin>();
        std::set<std::uint32_t> devices;
        CPCIESegments(nullptr).GetDevices(devices);
        return std::make_unique<pci_mmio>(segments, devices, m_mmio.get(), m_memory.get());
    }
    void expectBothSegments(pci_mmio& pci)
    {
        std::uint32_t id = 0;
        ASSERT_TRUE(pci.readDWordEx(0, 3, 0, 0, 0, &id));
        EXPECT_EQ(id, 0x73BF1002u);
        ASSERT_TRUE(pci.readDWordEx(1, 3, 0, 0, 0, &id));
        EXPECT_EQ(id, 0x14AB1022u);
        EXPECT_EQ(pci.BaseAddresses().at(0), kEcam0);
        EXPECT_EQ(pci.BaseAddresses().at(1), kEcam1);
    }
    std::unique_ptr<Memory_lin> m_memory;
    std::unique_ptr<MMIO_lin> m_mmio;
};

// The windows are matched to segments by the entry's segment number, whichever way the table is found.
enum class Route { SysfsTable, LegacySearch, EfiSystab };

std::string RouteName(Route route)
{
    switch (route) {
    case Route::SysfsTable:
        return "SysfsTable";
    case Route::LegacySearch:
        return "LegacySearch";
    case Route::EfiSystab:
        return "EfiSystab";
    }
    return "Unknown";
}

class MappedConfigSpaceRoutes : public MappedConfigSpace, public ::testing::WithParamInterface<Route> {};

TEST_P(MappedConfigSpaceRoutes, FindsEachSegmentsWindow)
{
    MachineBuilder b;
    twoSegments(b);
    if (GetParam() == Route::EfiSystab)
        b.efiSystab();
    auto machine = install(b);
    if (GetParam() != Route::SysfsTable)
        machine->removePath("/sys/firmware/acpi/tables/MCFG");
    auto pci = make();
    expectBothSegments(*pci);
    if (GetParam() == Route::LegacySearch) {
        EXPECT_TRUE(logged("AcpiOsGetRootPointerLocal() - acpi_table_base = 0xe0000, acpi_table_legnth = 131071"));
    }
    if (GetParam() == Route::EfiSystab) {
        EXPECT_TRUE(logged("AcpiOsGetRootPointerLocal() - found table ACPI20, acpi_table_base = 0x"));
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, MappedConfigSpaceRoutes,
                         ::testing::Values(Route::SysfsTable, Route::LegacySearch, Route::EfiSystab),
                         [](const auto& info) { return RouteName(info.param); });

TEST_F(MappedConfigSpace, RootPointerNeedsAlignmentAndChecksum)
{
    MachineBuilder b;
    twoSegments(b);
    auto machine = install(b);
    machine->removePath("/sys/firmware/acpi/tables/MCFG");
    auto* bios = machine->regionAt(machine->rsdpAddress());
    ASSERT_NE(bios, nullptr);
    std::size_t at = machine->rsdpAddress() - bios->base;
    // A perfect copy at an unaligned place, then a broken checksum on the real one.
    std::copy(bios->bytes.begin() + at, bios->bytes.begin() + at + 36, bios->bytes.begin() + 0x104);
    bios->bytes[at + 8] ^= 0x01;
    try {
        make();
        FAIL() << "a root pointer with a bad checksum or alignment was used";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "PCI_MMIO() - cannot determine memory mapped space for PCIE ext config space");
    }
    EXPECT_TRUE(logged("pci_mmio::SetMCFGBaseAddress() - cannot determine RSDT or XSDT physical address."));
}

TEST_F(MappedConfigSpace, McfgWithBadChecksumIsNotUsed)
{
    MachineBuilder b;
    twoSegments(b);
    auto machine = install(b);
    machine->removePath("/sys/firmware/acpi/tables/MCFG");
    std::vector<std::uint8_t> mcfg = machine->acpiTable("MCFG");
    ASSERT_FALSE(mcfg.empty());
    bool corrupted = false;
    for (const auto& region : machine->regions()) {
        auto* r = machine->regionAt(region.base);
        auto found = std::search(r->bytes.begin(), r->bytes.end(), mcfg.begin(), mcfg.end());
        if (found != r->bytes.end()) {
            *(found + 40) ^= 0xFF; // a reserved byte: only the checksum notices
            corrupted = true;
            break;
        }
    }
    ASSERT_TRUE(corrupted);
    EXPECT_THROW(make(), std::runtime_error);
}

TEST_F(MappedConfigSpace, EndBusZeroMeansAllBuses)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    b.acpiMcfg(0, kEcam0, 0, 0);
    install(b);
    auto pci = make({0});
    EXPECT_EQ(pci->EndBuses().at(0), 255);
}

struct ReadCase {
    const char* name;
    std::uint16_t segment;
    std::uint8_t bus, device;
    std::uint16_t offset;
    unsigned width;
    bool result;
    std::uint32_t value; // expected when result or all ones; kUntouched when the value must stay
};
constexpr std::uint32_t kUntouched = 0x5A5A5A5A;

class MappedConfigSpaceReads : public MappedConfigSpace, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MappedConfigSpaceReads, FollowsTheAccessRules)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    // A root port whose buses 5-6 show device 0 only.
    b.pci(0, 0, 0x15, 0).ids(0x1002, 0x43A0).classCode(0x060400).bridge(0, 5, 6);
    b.pci(0, 3, 0, 0).ids(0x1002, 0x73BF).classCode(0x030000).set32(0xFFC, 0xCAFEF00D);
    b.pci(0, 5, 0, 0).ids(0x1002, 0x1478).classCode(0x060400);
    b.pci(0, 5, 3, 0).ids(0x1002, 0x1479).classCode(0x060400);
    b.acpiMcfg(0, kEcam0, 0, 0x7F);
    auto machine = install(b);
    machine->faults().refuseMap(kEcam0 + (7ull << 20), kEcam0 + (8ull << 20) - 1, EFAULT);
    auto pci = make({0});

    const auto& c = GetParam();
    std::uint32_t value = kUntouched;
    bool result = false;
    if (c.width == 1) {
        std::uint8_t v = static_cast<std::uint8_t>(kUntouched);
        result = pci->readByteEx(c.segment, c.bus, c.device, 0, c.offset, &v);
        value = v == static_cast<std::uint8_t>(kUntouched) ? kUntouched : v;
    } else if (c.width == 2) {
        std::uint16_t v = static_cast<std::uint16_t>(kUntouched);
        result = pci->readWordEx(c.segment, c.bus, c.device, 0, c.offset, &v);
        value = v == static_cast<std::uint16_t>(kUntouched) ? kUntouched : v;
    } else {
        result = pci->readDWordEx(c.segment, c.bus, c.device, 0, c.offset, &value);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Rules, MappedConfigSpaceReads,
                         ::testing::Values(ReadCase{"plain", 0, 3, 0, 0, 4, true, 0x73BF1002},
                                           ReadCase{"lastDword", 0, 3, 0, 0xFFC, 4, true, 0xCAFEF00D},
                                           ReadCase{"beyondFunction", 0, 3, 0, 0xFFE, 4, false, 0xFFFFFFFF},
                                           ReadCase{"misalignedDword", 0, 3, 0, 0x102, 4, false, 0xFFFFFFFF},
                                           ReadCase{"misalignedWord", 0, 3, 0, 0x01, 2, false, 0xFFFF},
                                           ReadCase{"hiddenDevice", 0, 5, 3, 0, 2, true, 0xFFFF},
                                           ReadCase{"hiddenDeviceAnySegment", 9, 5, 3, 0, 2, true, 0xFFFF},
                                           ReadCase{"hiddenBusDeviceZero", 0, 5, 0, 2, 2, true, 0x1478},
                                           ReadCase{"unknownSegment", 9, 3, 0, 0, 4, false, kUntouched},
                                           ReadCase{"busBeyondWindow", 0, 0x80, 0, 0, 4, true, 0xFFFFFFFF},
                                           ReadCase{"busWithoutMapping", 0, 7, 0, 0, 1, false, 0xFF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MappedConfigSpace, WritesFollowTheSameRules)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto& gpu = b.pci(0, 3, 0, 0).ids(0x1002, 0x73BF).classCode(0x030000);
    gpu.writable(0x40, 0x10);
    b.acpiMcfg(0, kEcam0, 0, 0x7F);
    auto machine = install(b);
    auto pci = make({0});
    machine->trace().enable();
    EXPECT_TRUE(pci->writeDWordEx(0, 3, 0, 0, 0x40, 0x11223344));
    EXPECT_EQ(gpu.raw32(0x40), 0x11223344u);
    EXPECT_FALSE(pci->writeWordEx(0, 3, 0, 0, 0x41, 0xBEEF)); // misaligned: nothing written
    EXPECT_FALSE(pci->writeDWord(3, 0, 0, 0x42, 0));
    EXPECT_FALSE(pci->writeDWordEx(0, 3, 0, 0, 0xFFE, 0));
    EXPECT_FALSE(pci->writeByteEx(9, 3, 0, 0, 0x40, 0));
    EXPECT_TRUE(pci->writeByteEx(0, 0x90, 0, 0, 0x40, 0)); // beyond the window: nothing to do
    EXPECT_EQ(gpu.raw32(0x40), 0x11223344u);
    EXPECT_EQ(machine->trace().count(TraceFilter().kind(AccessKind::Config).writes()), 1u)
        << machine->trace().dump(TraceFilter().kind(AccessKind::Config).writes());
    EXPECT_TRUE(
        logged("pci_mmio::writeWordEx() - bn = 3, dn = 0, fn = 0, offset = 41 is not aligned at word boundary!!"));
    EXPECT_TRUE(
        logged("pci_mmio::writeDWord() - bn = 3, dn = 0, fn = 0, offset = 42 is not aligned at dword boundary!!"));
    EXPECT_TRUE(pci->deviceExists(3, 0, 0));
    EXPECT_FALSE(pci->deviceExists(4, 0, 0));
}

} // namespace
