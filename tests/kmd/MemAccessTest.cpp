// The three routes to device memory: aperture, register window and native host memory.
#include "kmd/MemAccess.h"
#include "KmdTestFixture.h"
#include "kmd/MemManager.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;
namespace br = hvx::platform::sim::bringup;

class MemAccessTest : public KmdTest {
protected:
    CMemAccess* make()
    {
        BringupGpuSpec spec;
        spec.deviceId = 0x73C2;
        m_gpu = addGpu(spec);
        install();
        m_device = createDevice();
        return m_device ? m_device->GetMemAccess() : nullptr;
    }
    std::size_t windowAccesses()
    {
        return m_machine->trace().count(TraceFilter().space(m_gpu.regs->name()).at(br::kMmData * 4));
    }
    BringupGpu m_gpu;
    CKMDDev* m_device = nullptr;
};

TEST_F(MemAccessTest, TransfersEndingAtTheApertureGoDirectOneByteMoreTakesTheWindow)
{
    CMemAccess* access = make();
    ASSERT_NE(access, nullptr);
    const std::uint64_t aperture = m_spec.fbBarSize;
    m_machine->trace().enable();
    std::uint32_t words[2] = {0x11111111, 0x22222222};
    ASSERT_TRUE(access->WriteFb(aperture - 8, words, 8, 4));
    EXPECT_EQ(windowAccesses(), 0u);
    EXPECT_EQ(m_gpu.fb32(aperture - 4), 0x22222222u);
    ASSERT_TRUE(access->WriteFb(aperture - 4, words, 8, 4));
    EXPECT_EQ(windowAccesses(), 2u);
    EXPECT_EQ(m_gpu.fb32(aperture), 0x22222222u);
    std::uint32_t back[2] = {};
    ASSERT_TRUE(access->ReadFb(aperture - 4, back, 8, 4));
    EXPECT_EQ(back[0], 0x11111111u);
    EXPECT_EQ(back[1], 0x22222222u);
    // Far beyond the aperture: MM_INDEX_HI carries the bits above 31.
    const std::uint64_t far = 0x180000000ull;
    ASSERT_TRUE(access->WriteFb(far, words, 4, 4));
    EXPECT_EQ(m_gpu.fb32(far), 0x11111111u);
}

TEST_F(MemAccessTest, WindowBytesAndHalvesAreReadModifyWrite)
{
    CMemAccess* access = make();
    ASSERT_NE(access, nullptr);
    access->SetForceWindow(true);
    m_gpu.setFb32(4, 0x44332211);
    const std::uint8_t byte = 0xAB;
    ASSERT_TRUE(access->WriteFb(5, &byte, 1, 1));
    EXPECT_EQ(m_gpu.fb32(4), 0x4433AB11u);
    ASSERT_TRUE(access->ClearFb(5, 2, 1));
    EXPECT_EQ(m_gpu.fb32(4), 0x44000011u);
    const std::uint16_t half = 0xBEEF;
    ASSERT_TRUE(access->WriteFb(6, &half, 2, 2));
    EXPECT_EQ(m_gpu.fb32(4), 0xBEEF0011u);
    std::uint16_t readBack = 0;
    ASSERT_TRUE(access->ReadFb(6, &readBack, 2, 2));
    EXPECT_EQ(readBack, 0xBEEF);
}

TEST_F(MemAccessTest, MisalignedAndOddSizedAccessesFailAndChangeNothing)
{
    CMemAccess* access = make();
    ASSERT_NE(access, nullptr);
    access->SetForceWindow(true);
    std::vector<std::pair<std::int32_t, bool>> locks;
    kmd::SetLockHookForTests([&](std::int32_t id, bool lock) {
        locks.emplace_back(id, lock);
        return true;
    });
    m_gpu.setFb32(0, 0x12345678);
    const std::uint32_t word = 0xFFFFFFFF;
    EXPECT_FALSE(access->WriteFb(1, &word, 2, 2));
    EXPECT_FALSE(access->WriteFb(2, &word, 4, 4));
    EXPECT_EQ(m_gpu.fb32(0), 0x12345678u);
    EXPECT_TRUE(logged("CMemAccess::WriteFb() - Invalid offset alignment"));
    ASSERT_EQ(locks.size(), 4u);
    EXPECT_EQ(locks[0], std::make_pair(1024, true));
    EXPECT_EQ(locks[1], std::make_pair(1024, false));
    EXPECT_FALSE(access->ReadFb(0, nullptr, 8, 8));
    EXPECT_TRUE(logged("CMemAccess::ReadFb() - access_size = 8 not supported."));
    access->SetForceWindow(false);
    std::uint64_t buffer = 0;
    EXPECT_FALSE(access->ReadFb(0, &buffer, 8, 8));
}

TEST_F(MemAccessTest, ARefusedWindowLockStopsReadsButNotWrites)
{
    CMemAccess* access = make();
    ASSERT_NE(access, nullptr);
    access->SetForceWindow(true);
    kmd::SetLockHookForTests([](std::int32_t id, bool lock) { return !(lock && id == 1024); });
    std::uint32_t v = 0x5555;
    EXPECT_FALSE(access->ReadFb(0, &v, 4, 4));
    EXPECT_EQ(v, 0x5555u);
    EXPECT_TRUE(logged("CMemAccess::ReadFb - Read Fb resource lock failed."));
    EXPECT_TRUE(access->WriteFb(0, &v, 4, 4));
    EXPECT_EQ(m_gpu.fb32(0), 0x5555u);
}

TEST_F(MemAccessTest, McAddressesTranslateStrictlyAboveTheBase)
{
    CMemAccess* access = make();
    ASSERT_NE(access, nullptr);
    const std::uint64_t base = std::uint64_t{m_spec.hdpBase} << 8;
    EXPECT_EQ(access->GetFbBase(), base);
    std::uint64_t offset = 0;
    EXPECT_FALSE(access->McToFbOffset(base, offset));
    ASSERT_TRUE(access->McToFbOffset(base + 1, offset));
    EXPECT_EQ(offset, 1u);
}

class NativeMemoryTest : public KmdTest {
protected:
    CKMDDev* make(const std::string& cmdline, const std::string& iomem)
    {
        BringupGpuSpec spec;
        spec.deviceId = 0x74A0; // KZ300
        spec.hostRamBase = 0x200000000ull;
        spec.hostRamSize = 0x300000;
        spec.procCmdline = cmdline;
        spec.procIomem = iomem;
        m_gpu = addGpu(spec);
        install();
        KmdDeviceContext c = context();
        c.memBaseAddress = 0;
        c.vbiosImage = nullptr;
        c.phyMemAddress = spec.hostRamBase;
        c.phyMemSize = spec.hostRamSize;
        return createDevice(c);
    }
    BringupGpu m_gpu;
};

TEST_F(NativeMemoryTest, ReservedHostMemoryCarriesTheBlocks)
{
    CKMDDev* device = make("BOOT_IMAGE=/vmlinuz mem=8G quiet\n",
                           "00001000-0009ffff : System RAM\n100000000-1ffffffff : System RAM\n");
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsNativeMemoryMode());
    EXPECT_TRUE(logged("Native memory mode enabled"));
    FbBlockRecord header;
    ASSERT_TRUE(device->GetMemManager()->GetAllocationInfo(FB_BLOCK_POOL_HEADER, header));
    EXPECT_EQ(header.fbOffset, 0x200000000ull + 0x300000 - 0x800);
    EXPECT_EQ(header.mcAddress, header.fbOffset);
    const std::uint32_t words[2] = {0xA5A5A5A5, 0x5A5A5A5A};
    ASSERT_TRUE(device->GetMemAccess()->WriteFb(header.fbOffset, words, 6, 4));
    EXPECT_EQ(m_machine->physicalRead(header.fbOffset, 4), 0xA5A5A5A5u);
    EXPECT_EQ(m_machine->physicalRead(header.fbOffset + 4, 4), 0u) << "a 6-byte write moves one word";
    EXPECT_TRUE(device->GetMemAccess()->WriteFb(header.fbOffset + 8, words, 3, 4));
    EXPECT_EQ(m_machine->physicalRead(header.fbOffset + 8, 4), 0u);
}

struct RefusedCase {
    const char* cmdline;
    const char* iomem;
};

class NativeMemoryRefused : public NativeMemoryTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(NativeMemoryRefused, HostMemoryTheKernelUsesIsNeverHandedToTheDevice)
{
    EXPECT_EQ(make(GetParam().cmdline, GetParam().iomem), nullptr);
    EXPECT_TRUE(logged("Native memory mode refused"));
    EXPECT_EQ(m_machine->physicalRead(0x200000000ull + 0x300000 - 0x800, 4), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeMemoryRefused,
                         ::testing::Values(RefusedCase{"BOOT_IMAGE=/vmlinuz quiet\n",
                                                       "00001000-0009ffff : System RAM\n"},
                                           RefusedCase{"mem=8G\n", "100000000-2001fffff : System RAM\n"},
                                           RefusedCase{"mem=8G\n", "200200000-2002fffff : System RAM\n"}));

} // namespace
} // namespace hvx::test
