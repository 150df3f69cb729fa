// Virtual functions seen through the memory-mapped access, the SR-IOV capability search and the
// host-bridge register fix-up, on the simulated machine.
#include "access/VFOverrides.h"
#include "access/MemoryAccess.h"
#include "access/PciAccess.h"
#include "access/PciMmio.h"

#include "PciTestFixture.h"

#include <gtest/gtest.h>

using hvx::platform::sim::AccessKind;
using hvx::platform::sim::BarKind;
using hvx::platform::sim::MachineBuilder;
using hvx::platform::sim::PciFunction;
using hvx::platform::sim::SriovSpec;
using hvx::platform::sim::TraceFilter;

namespace {

constexpr std::uint64_t kEcam = 0xF0000000;

// A function of the maker with a PCI Express capability in its standard list.
PciFunction& expressFunction(MachineBuilder& b, unsigned bus, unsigned device, unsigned function,
                             std::uint32_t classCode = 0x030000)
{
    auto& f = b.pci(0, bus, device, function).ids(0x1002, 0x73BF).classCode(classCode);
    f.set16(0x06, 0x0010).set8(0x34, 0x40).set8(0x40, 0x10).set8(0x41, 0x00);
    return f;
}

class VirtualFunctions : public hvx::test::SimulatedPciTest {
protected:
    std::unique_ptr<pci_mmio> make()
    {
        m_memory = std::make_unique<Memory_lin>();
        m_mmio = std::make_unique<MMIO_lin>();
        std::set<std::uint32_t> devices;
        CPCIESegments(nullptr).GetDevices(devices);
        return std::make_unique<pci_mmio>(std::set<std::int32_t>{0}, devices, m_mmio.get(), m_memory.get());
    }
    void enable(PciFunction& pf, unsigned capability, unsigned count)
    {
        pf.write(capability + 0x10, 2, count);
        pf.write(capability + 0x08, 2, 1);
    }
    std::unique_ptr<Memory_lin> m_memory;
    std::unique_ptr<MMIO_lin> m_mmio;
};

TEST_F(VirtualFunctions, EnabledVfsReadLikeOrdinaryFunctions)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto& pf = expressFunction(b, 3, 0, 0);
    pf.rom(0xFFF00000, 0x20000);
    SriovSpec spec;
    spec.capability = 0x100;
    spec.totalVfs = 4;
    spec.firstVfOffset = 0x80;
    spec.vfStride = 1;
    spec.vfDeviceId = 0x73AE;
    spec.vfBars[0] = {BarKind::Mem64Prefetch, 0x87FF000000ull, 0x04000000}; // later VFs carry into the high dword
    spec.vfBars[2] = {BarKind::Mem64, 0xE0000000, 0x100000};
    spec.vfBars[5] = {BarKind::Mem32, 0xD0000000, 0x1000};
    pf.sriov(spec);
    b.acpiMcfg(0, kEcam, 0, 255);
    install(b);
    enable(pf, 0x100, 4);

    auto pci = make();
    EXPECT_EQ(pci->Filter().Entries().size(), 36u);
    for (std::uint8_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(int(k));
        std::uint32_t id = 0;
        ASSERT_TRUE(pci->readDWord(3, 0x10, k, 0, &id));
        EXPECT_EQ(id, 0x73AE1002u);
        std::uint16_t word = 0;
        ASSERT_TRUE(pci->readWordEx(0, 3, 0x10, k, 2, &word));
        EXPECT_EQ(word, 0x73AE);
        std::uint64_t bar0 = 0x87FF000000ull + k * 0x04000000ull;
        std::uint32_t low = 0, high = 0;
        ASSERT_TRUE(pci->readDWord(3, 0x10, k, 0x10, &low));
        ASSERT_TRUE(pci->readDWord(3, 0x10, k, 0x14, &high));
        EXPECT_EQ(low, static_cast<std::uint32_t>(bar0));
        EXPECT_EQ(high, static_cast<std::uint32_t>(bar0 >> 32));
        std::uint32_t bar2 = 0, bar5 = 0, rom = 0;
        ASSERT_TRUE(pci->readDWord(3, 0x10, k, 0x18, &bar2));
        ASSERT_TRUE(pci->readDWord(3, 0x10, k, 0x24, &bar5));
        ASSERT_TRUE(pci->readDWord(3, 0x10, k, 0x30, &rom));
        EXPECT_EQ(bar2, 0xE0000000u + k * 0x100000u);
        EXPECT_EQ(bar5, 0xD0000000u + k * 0x1000u);
        std::uint32_t pfRom = 0;
        ASSERT_TRUE(pci->readDWord(3, 0, 0, 0x30, &pfRom));
        EXPECT_EQ(rom, pfRom);
    }
    EXPECT_TRUE(pci->deviceExists(3, 0x10, 3));
    EXPECT_FALSE(pci->deviceExists(3, 0x10, 4));
    // One short read logs one match.
    std::string before = log();
    std::uint32_t id = 0;
    pci->readDWord(3, 0x10, 1, 0, &id);
    std::string added = log().substr(before.size());
    std::size_t first = added.find("match found");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(added.find("match found", first + 1), std::string::npos);
}

struct RoutingCase {
    const char* name;
    unsigned bus, function, firstOffset, stride, count;
    std::vector<std::array<unsigned, 3>> vfs; // bus, device, function
};

class VfRouting : public VirtualFunctions, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(VfRouting, PlacesEachVfAtItsRoutingId)
{
    const auto& c = GetParam();
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    if (c.function != 0)
        expressFunction(b, c.bus, 0, 0).set8(0x0E, 0x80);
    auto& pf = expressFunction(b, c.bus, 0, c.function);
    if (c.function != 0)
        pf.set8(0x0E, 0x80);
    SriovSpec spec;
    spec.capability = 0x100;
    spec.totalVfs = c.count;
    spec.firstVfOffset = c.firstOffset;
    spec.vfStride = c.stride;
    spec.vfDeviceId = 0x7777;
    pf.sriov(spec);
    b.acpiMcfg(0, kEcam, 0, 255);
    install(b);
    enable(pf, 0x100, c.count);
    auto pci = make();
    ASSERT_EQ(pci->Filter().Entries().size(), 9u * c.count);
    for (std::size_t k = 0; k < c.vfs.size(); ++k) {
        const auto& e = pci->Filter().Entries()[9 * k];
        EXPECT_EQ(e.bn, c.vfs[k][0]) << k;
        EXPECT_EQ(e.dn, c.vfs[k][1]) << k;
        EXPECT_EQ(e.fn, c.vfs[k][2]) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VfRouting,
                         ::testing::Values(RoutingCase{"stride1", 3, 0, 0x80, 1, 2, {{3, 0x10, 0}, {3, 0x10, 1}}},
                                           RoutingCase{
                                               "oddFunctionStride2", 5, 1, 0x7F, 2, 2, {{5, 0x10, 0}, {5, 0x10, 2}}},
                                           RoutingCase{"wrapsToBusZero", 0xFF, 0, 0x108, 1, 1, {{0, 1, 0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VirtualFunctions, NothingWithoutVfEnableOrOnBusZero)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto& disabled = expressFunction(b, 3, 0, 0);
    auto& onBusZero = expressFunction(b, 0, 8, 0);
    SriovSpec spec;
    spec.capability = 0x100;
    disabled.sriov(spec);
    onBusZero.sriov(spec);
    b.acpiMcfg(0, kEcam, 0, 255);
    install(b);
    disabled.write(0x110, 2, 4); // NumVFs set, VF Enable clear
    enable(onBusZero, 0x100, 4);
    auto pci = make();
    EXPECT_TRUE(pci->Filter().Entries().empty());
}

struct CapabilityCase {
    const char* name;
    std::vector<std::pair<unsigned, std::uint32_t>> dwords; // offset, value written over the image
    std::uint16_t found;
    const char* logText;
};

class SriovSearch : public VirtualFunctions, public ::testing::WithParamInterface<CapabilityCase> {};

TEST_P(SriovSearch, WalksBothCapabilityLists)
{
    const auto& c = GetParam();
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto& f = expressFunction(b, 4, 0, 0);
    for (const auto& [offset, value] : c.dwords)
        f.set32(offset, value);
    b.acpiMcfg(0, kEcam, 0, 255);
    install(b);
    auto pci = make();
    EXPECT_EQ(pci->FindSRIOVBase(4, 0, 0), c.found);
    if (c.logText != nullptr) {
        EXPECT_TRUE(logged(c.logText));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SriovSearch,
    ::testing::Values(CapabilityCase{"lastInExtendedList", {{0x100, 0x16010001}, {0x160, 0x00010010}}, 0x160, nullptr},
                      CapabilityCase{"firstInExtendedList", {{0x100, 0x16010010}, {0x160, 0x00010001}}, 0x100, nullptr},
                      CapabilityCase{
                          "noSriov", {{0x100, 0x00010001}}, 0, "pci_mmio::FindSRIOVBase : cannot find SRIOV cap"},
                      CapabilityCase{"pointerOutOfBound",
                                     {{0x40, 0x00002001}},
                                     0,
                                     "pci_mmio::FindSRIOVBase : PCIE cap next pointer out of bound 20"},
                      CapabilityCase{"typeOneHeader", {{0x0C, 0x00010000}, {0x100, 0x00010010}}, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Register 0x62 of each bus's device 0: decided once from the first value read, whatever the number of
// devices on the bus and whoever visits it later.
TEST_F(VirtualFunctions, HostBridgeRegisterIsSetOncePerBus)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto& bridge = b.pci(0, 3, 0, 0).ids(0x1022, 0x1490).classCode(0x060000);
    bridge.set16(0x62, 0x0005).writable(0x62, 2);
    b.pci(0, 3, 1, 0).ids(0x1022, 0x1491).classCode(0x060000);
    auto& other = b.pci(1, 3, 0, 0).ids(0x1022, 0x1490).classCode(0x060000);
    other.set16(0x62, 0x0001).writable(0x62, 2);
    b.acpiMcfg(0, kEcam, 0, 255);
    b.acpiMcfg(1, 0xE0000000, 0, 255);
    auto machine = install(b);
    machine->trace().enable();

    auto memory = std::make_unique<Memory_lin>();
    auto mmio = std::make_unique<MMIO_lin>();
    std::set<std::uint32_t> devices;
    CPCIESegments(nullptr).GetDevices(devices);
    ASSERT_EQ(devices.count(0x000301), 1u); // two devices share bus 3 of segment 0
    {
        pci_mmio first(std::set<std::int32_t>{0, 1}, devices, mmio.get(), memory.get());
        pci_mmio second(std::set<std::int32_t>{0, 1}, devices, mmio.get(), memory.get());
        PCI_lin sysfs;
        EXPECT_FALSE(hvx::access::FixupHostBridgeRegister(sysfs, 0, 3));
    }
    EXPECT_EQ(bridge.raw16(0x62), 0x0002);
    EXPECT_EQ(other.raw16(0x62), 0x0006); // the segment-1 bridge gets its own value, on its own segment
    auto writes = TraceFilter().kind(AccessKind::Config).writes();
    EXPECT_EQ(machine->trace().count(writes), 2u) << machine->trace().dump(writes);
}

} // namespace
