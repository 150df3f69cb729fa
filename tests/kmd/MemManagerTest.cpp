// Static blocks at the frame-buffer top, the frame-buffer top itself and the page pool.
#include "kmd/MemManager.h"
#include "KmdTestFixture.h"
#include "kmd/MemAccess.h"
#include "kmd/loaders/DevState.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::AccessKind;
using hvx::platform::sim::TraceFilter;
namespace br = hvx::platform::sim::bringup;

class MemManagerTest : public KmdTest {
protected:
    CKMDDev* make(std::uint16_t deviceId, FakeVbiosSpec vbios = FakeVbiosSpec(), std::uint32_t fbMiB = 8192)
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        spec.fbSizeMiB = fbMiB;
        spec.vbiosImage = buildFakeVbiosImage(vbios);
        m_gpu = addGpu(spec);
        install();
        return createDevice();
    }
    BringupGpu m_gpu;
};

struct LayoutCase {
    std::uint16_t deviceId;
    std::uint64_t block2, block13, item7;
};

class BlockLayout : public MemManagerTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(BlockLayout, BlocksSitBelowTheTopInPlacementOrder)
{
    const auto& c = GetParam();
    CKMDDev* device = make(c.deviceId);
    ASSERT_NE(device, nullptr);
    CMemManager* memory = device->GetMemManager();
    std::uint64_t top = 0;
    ASSERT_TRUE(memory->GetFbTop(top));
    EXPECT_EQ(top, 8192ull << 20);
    const std::pair<std::uint32_t, std::uint64_t> expected[] = {
        {11, 0x800},  {10, 0x1000},  {12, 0x7B000}, {6, 0x7D000},  {5, 0x7E000},   {4, 0x7F000},
        {3, 0x80000}, {1, 0x100000}, {7, 0x180000}, {2, c.block2}, {13, c.block13}};
    for (auto [id, offset] : expected) {
        FbBlockRecord record;
        ASSERT_TRUE(memory->GetAllocationInfo(id, record)) << id;
        EXPECT_EQ(record.offset, offset) << id;
        EXPECT_EQ(record.fbOffset, top - offset) << id;
        EXPECT_EQ(record.mcAddress, record.fbOffset + (std::uint64_t{m_spec.hdpBase} << 8)) << id;
    }
    std::uint32_t item7 = 0;
    ASSERT_TRUE(device->GetDevState()->GetItem(7, item7));
    EXPECT_EQ(item7, c.item7);
    FbBlockRecord tmr;
    EXPECT_FALSE(memory->GetAllocationInfo(0, tmr)) << "TMR size not known yet";
    EXPECT_TRUE(logged("Tmr Size unknown at the time of block allocation"));
    ASSERT_TRUE(device->GetDevState()->SetItem(6, 0x400000));
    ASSERT_TRUE(memory->GetAllocationInfo(0, tmr));
    EXPECT_EQ(tmr.offset, 0x400000 + c.item7);
    EXPECT_FALSE(memory->GetAllocationInfo(8, tmr));
}

// Tarsa22 keeps the normal layout; Tarsa21 (images above 0x80000) and Zorvat1 stage through 5 MiB.
INSTANTIATE_TEST_SUITE_P(Families, BlockLayout,
                         ::testing::Values(LayoutCase{0x73C2, 0x200000, 0x300000, 0x300000},
                                           LayoutCase{0x73AF, 0x680000, 0x780000, 0x800000},
                                           LayoutCase{0x150E, 0x680000, 0x780000, 0x800000}));

TEST_F(MemManagerTest, BlocksAreClearedOnceWhenPlacedExceptTheKeptOnes)
{
    // Left-over bytes in the frame buffer before the library places its blocks.
    CKMDDev* device = make(0x73C2);
    ASSERT_NE(device, nullptr);
    CMemManager* memory = device->GetMemManager();
    FbBlockRecord toc, header, staging;
    ASSERT_TRUE(memory->GetAllocationInfo(10, header)); // places nothing else
    std::uint64_t top = 0;
    ASSERT_TRUE(memory->GetFbTop(top));
    const std::uint64_t tocAt = top - 0x180000, stagingAt = top - 0x200000;
    m_gpu.setFb32(tocAt, 0x1111);
    m_gpu.setFb32(stagingAt + 0x1000, 0x2222);
    // The first lookup places and clears the block; later lookups leave its contents alone.
    ASSERT_TRUE(memory->GetAllocationInfo(7, toc));
    ASSERT_EQ(toc.fbOffset, tocAt);
    EXPECT_EQ(m_gpu.fb32(tocAt), 0u);
    ASSERT_TRUE(memory->GetAllocationInfo(2, staging));
    ASSERT_EQ(staging.fbOffset, stagingAt);
    EXPECT_EQ(m_gpu.fb32(stagingAt + 0x1000), 0u);
    ASSERT_TRUE(memory->GetAllocationInfo(11, header));
    m_gpu.setFb32(toc.fbOffset, 0xAAAA);
    m_gpu.setFb32(staging.fbOffset + 0x1000, 0xCCCC);
    m_gpu.setFb32(header.fbOffset + 0x10, 0xBBBB);
    ASSERT_TRUE(memory->GetAllocationInfo(7, toc));
    ASSERT_TRUE(memory->GetAllocationInfo(2, staging));
    ASSERT_TRUE(memory->GetAllocationInfo(11, header));
    EXPECT_EQ(m_gpu.fb32(toc.fbOffset), 0xAAAAu);
    EXPECT_EQ(m_gpu.fb32(staging.fbOffset + 0x1000), 0xCCCCu);
    EXPECT_EQ(m_gpu.fb32(header.fbOffset + 0x10), 0xBBBBu);
}

TEST_F(MemManagerTest, EmulationClearsNothing)
{
    BringupGpuSpec spec;
    spec.deviceId = 0x73C2;
    m_gpu = addGpu(spec);
    install();
    KmdDeviceContext c = context();
    c.emulationEnabled = 1;
    CKMDDev* device = createDevice(c);
    ASSERT_NE(device, nullptr);
    FbBlockRecord toc;
    ASSERT_TRUE(device->GetMemManager()->GetAllocationInfo(7, toc));
    m_gpu.setFb32(toc.fbOffset, 0xAAAA);
    ASSERT_TRUE(device->GetMemManager()->GetAllocationInfo(7, toc));
    EXPECT_EQ(m_gpu.fb32(toc.fbOffset), 0xAAAAu);
}

TEST_F(MemManagerTest, TopLeavesTheVideoBiosReserveByContentRevision)
{
    struct Case {
        std::uint8_t content;
        std::uint64_t reserve;
    } cases[] = {{3, 0}, {4, 0x200000}, {5, 0x300000}};
    for (const auto& c : cases) {
        FakeVbiosSpec vbios;
        vbios.firmwareInfoContent = c.content;
        vbios.reservedKiB = 2048;
        vbios.protectedKiB = 1024;
        CKMDDev* device = make(0x73C2, vbios);
        ASSERT_NE(device, nullptr);
        std::uint64_t top = 0;
        ASSERT_TRUE(device->GetMemManager()->GetFbTop(top));
        EXPECT_EQ(top, (8192ull << 20) - c.reserve) << int(c.content);
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
}

TEST_F(MemManagerTest, KZ300KeepsItsFirmwareReserve)
{
    CKMDDev* device = make(0x74A0);
    ASSERT_NE(device, nullptr);
    std::uint64_t top = 0;
    ASSERT_TRUE(device->GetMemManager()->GetFbTop(top));
    EXPECT_EQ(top, (8192ull << 20) - 0x300000 - 0x11800000);
}

TEST_F(MemManagerTest, NonsensicalFrameBufferSizesFailTheDevice)
{
    for (std::uint32_t miB : {0xFFFFFFFFu, 0x20000000u, 2u}) {
        BringupGpuSpec spec;
        spec.deviceId = 0x73C2;
        m_gpu = addGpu(spec);
        m_gpu.stickRegister(br::kMemSize, miB);
        install();
        EXPECT_EQ(createDevice(), nullptr) << miB;
        EXPECT_TRUE(logged("no room for the library's blocks")) << miB;
        EXPECT_EQ(m_gpu.reg(br::kDeviceState), 0u) << "nothing written";
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
}

TEST_F(MemManagerTest, PoolAllocatesWholePagesFirstFit)
{
    CKMDDev* device = make(0x73C2);
    ASSERT_NE(device, nullptr);
    CMemManager* memory = device->GetMemManager();
    auto alloc = [&](std::uint64_t size, FbAllocationResult& r) {
        FbAllocationRequest q;
        q.size = size;
        return memory->AllocateFbMemory(q, r);
    };
    FbAllocationResult r1, r2, r3, r4;
    ASSERT_TRUE(alloc(1, r1));
    ASSERT_TRUE(alloc(4096, r2));
    ASSERT_TRUE(alloc(4097, r3));
    FbBlockRecord pool;
    ASSERT_TRUE(memory->GetAllocationInfo(FB_BLOCK_POOL, pool));
    EXPECT_EQ(r1.gpuAddress, pool.mcAddress);
    EXPECT_EQ(r2.gpuAddress, pool.mcAddress + 0x1000);
    EXPECT_EQ(r3.gpuAddress, pool.mcAddress + 0x2000);
    CBlockAllocator* allocator = memory->GetBlockAllocator();
    EXPECT_EQ(allocator->AllocatedPages(), (std::set<std::uint32_t>{0, 1, 2, 3}));
    // Free pages {0, 2, 3} (after releasing 0 and the pair 2-3): a two-page request gets 2 and 3.
    FbReleaseRequest release;
    release.size = 1;
    release.gpuAddress = r1.gpuAddress;
    ASSERT_TRUE(memory->ReleaseFbMemory(release));
    release.size = 4097;
    release.gpuAddress = r3.gpuAddress;
    ASSERT_TRUE(memory->ReleaseFbMemory(release));
    ASSERT_TRUE(alloc(8192, r4));
    EXPECT_EQ(r4.gpuAddress, pool.mcAddress + 0x2000);
    EXPECT_FALSE(alloc(0, r4)) << "an allocation of 0 bytes is refused";
}

TEST_F(MemManagerTest, FullPoolAndBadReleases)
{
    CKMDDev* device = make(0x73C2);
    ASSERT_NE(device, nullptr);
    CMemManager* memory = device->GetMemManager();
    FbAllocationRequest q;
    q.size = 4096;
    FbAllocationResult r;
    std::vector<std::uint64_t> pages;
    for (int i = 0; i < 122; ++i) {
        ASSERT_TRUE(memory->AllocateFbMemory(q, r)) << i;
        pages.push_back(r.gpuAddress);
    }
    EXPECT_FALSE(memory->AllocateFbMemory(q, r));
    CBlockAllocator* allocator = memory->GetBlockAllocator();
    EXPECT_EQ(allocator->Header().allocatedCount, 122u);

    // Releases that name nothing the pool handed out change nothing.
    FbBlockRecord fence;
    ASSERT_TRUE(memory->GetAllocationInfo(FB_BLOCK_OSK_FENCE, fence));
    FbReleaseRequest bad;
    bad.size = 4096;
    for (std::uint64_t address :
         std::vector<std::uint64_t>{fence.mcAddress, pages[0] + 122 * 4096ull, pages[0] + 100}) {
        bad.gpuAddress = address;
        EXPECT_TRUE(memory->ReleaseFbMemory(bad));
        EXPECT_EQ(allocator->FreePages().size(), 0u) << std::hex << address;
    }
    FbReleaseRequest good;
    good.size = 4096;
    good.gpuAddress = pages[5];
    ASSERT_TRUE(memory->ReleaseFbMemory(good));
    EXPECT_EQ(allocator->FreePages(), (std::set<std::uint32_t>{5}));
    EXPECT_EQ(allocator->Header().allocatedCount, 121u);
    // Releasing the same page again is refused: it is no longer allocated.
    ASSERT_TRUE(memory->ReleaseFbMemory(good));
    EXPECT_EQ(allocator->Header().allocatedCount, 121u);
    EXPECT_TRUE(logged("was never allocated"));
    ASSERT_TRUE(memory->AllocateFbMemory(q, r));
    EXPECT_EQ(r.gpuAddress, pages[5]);
}

TEST_F(MemManagerTest, HostMirrorsAreTrackedAndFreed)
{
    CKMDDev* device = make(0x73C2);
    ASSERT_NE(device, nullptr);
    CMemManager* memory = device->GetMemManager();
    FbAllocationRequest q;
    q.size = 100;
    q.flags = 1;
    FbAllocationResult r;
    ASSERT_TRUE(memory->AllocateFbMemory(q, r));
    ASSERT_NE(r.hostMirror, nullptr);
    int local = 0;
    EXPECT_FALSE(memory->ReleaseSystemMemory(&local, 4));
    EXPECT_TRUE(memory->ReleaseSystemMemory(r.hostMirror, 100));
    EXPECT_FALSE(memory->ReleaseSystemMemory(r.hostMirror, 100));
    ASSERT_TRUE(memory->AllocateFbMemory(q, r)); // left to the allocator's destructor
}

TEST_F(MemManagerTest, CopiesIntoStaticBlocksAreCheckedAgainstTheBlock)
{
    struct Case {
        std::uint16_t deviceId;
        std::uint64_t size;
        bool fits;
    } cases[] = {{0x73C2, 0x80000, true}, {0x73C2, 0x80001, false}, {0x73AF, 570528, true}, {0x73AF, 0x500001, false}};
    for (const auto& c : cases) {
        CKMDDev* device = make(c.deviceId);
        ASSERT_NE(device, nullptr);
        std::vector<std::uint8_t> image(static_cast<std::size_t>(c.size), 0x5A);
        FbBlockRecord block;
        ASSERT_TRUE(device->GetMemManager()->GetAllocationInfo(FB_BLOCK_OSK_TA, block));
        EXPECT_EQ(device->GetMemManager()->CopyToStaticBlock(FB_BLOCK_OSK_TA, 0, image.data(), c.size), c.fits)
            << std::hex << c.deviceId << " " << c.size;
        EXPECT_EQ(m_gpu.fb32(block.fbOffset), c.fits ? 0x5A5A5A5Au : 0u);
        if (!c.fits) {
            EXPECT_TRUE(logged("refused: block 2 holds"));
        }
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
}

} // namespace
} // namespace hvx::test
