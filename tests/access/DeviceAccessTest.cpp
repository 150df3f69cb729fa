// The device access object: chunked physical reads, port wrap, devfn decoding and mapping ids.
#include "ChipsetTestFixture.h"

#include "platform/Platform.h"

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class DeviceAccessTest : public ChipsetTest {};

TEST_F(DeviceAccessTest, PhysicalReadsInChunksStopAtTheFirstFailure)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
    std::uint8_t* ram = b.ram(0x200000, 0x20000);
    ram[0] = 0x5A;
    auto m = install(b);
    CDeviceAccessQuenby access(0, 0);
    std::vector<std::uint8_t> buffer(0x10001, 0);
    m->trace().enable();
    EXPECT_TRUE(access.ReadPhysicalMemory(0x200000, 0, buffer.data()));
    EXPECT_EQ(m->trace().all().size(), 0u);
    EXPECT_TRUE(access.ReadPhysicalMemory(0x200000, 0x10001, buffer.data()));
    EXPECT_EQ(buffer[0], 0x5A);
    // The second chunk cannot be mapped: false, the first chunk is in the buffer.
    std::fill(buffer.begin(), buffer.end(), 0);
    m->faults().refuseMap(0x208000, 0x208FFF, EACCES);
    EXPECT_FALSE(access.ReadPhysicalMemory(0x200000, 0x10001, buffer.data()));
    EXPECT_EQ(buffer[0], 0x5A);
}

TEST_F(DeviceAccessTest, PortsWrapAndDevfnSplits)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
    b.pci(0, 3, 1, 2).ids(0x1022, 0x4444);
    auto m = install(b);
    m->trace().enable();
    CDeviceAccessQuenby high(0, 0xFFFE);
    EXPECT_TRUE(high.WriteIO8(4, 0x12));
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Io).at(2).writes()), 1u);
    CDeviceAccessQuenby low(0, 0xE000);
    low.WriteIO8(4, 0x12);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Io).at(0xE004).writes()), 1u);
    std::uint16_t device = 0;
    EXPECT_TRUE(low.ReadPCI16(3, 0x0A, 0x102, &device)); // bus 3, device 1, function 2, offset 0x02
    EXPECT_EQ(device, 0x4444);
}

TEST_F(DeviceAccessTest, MappingIdsGrowAndAreNeverReused)
{
    MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
    b.ram(0x300000, 0x2000);
    install(b);
    CDeviceAccessQuenby access(0, 0);
    hvx::platform::Mapping* first = nullptr;
    hvx::platform::Mapping* second = nullptr;
    EXPECT_EQ(access.MapPhysicalMemory(0x300000, 0x100, &first), 1);
    EXPECT_EQ(access.MapPhysicalMemory(0x301000, 0x100, &second), 2);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(access.UnmapPhysicalMemory(1));
    EXPECT_FALSE(access.UnmapPhysicalMemory(1));
    EXPECT_EQ(access.GetMappingCount(), 1u);
    EXPECT_TRUE(access.UnmapPhysicalMemory(2));
}

} // namespace
} // namespace hvx::test
