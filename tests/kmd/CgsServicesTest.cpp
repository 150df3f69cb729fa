// The CGS services table as the graphics-core and SMU code call it.
#include "kmd/CgsServices.h"
#include "KmdTestFixture.h"
#include "kmd/KMDInterface.h"
#include "kmd/MemManager.h"

namespace hvx::test {
namespace {

class CgsTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        ResetCgsStateForTests();
        BringupGpuSpec spec;
        spec.deviceId = 0x73C2;
        m_gpu = addGpu(spec);
        install();
        std::uint64_t handle = 0;
        m_device = createDevice(context(), &handle);
        ASSERT_NE(m_device, nullptr);
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, m_kmd));
        m_table = m_kmd->GetCgsTable();
        m_handle = reinterpret_cast<void*>(m_table->slots[1]);
    }
    void TearDown() override
    {
        ResetCgsStateForTests();
        KmdTest::TearDown();
    }
    template <class F> F fn(int position) { return reinterpret_cast<F>(m_table->slots[position]); }

    BringupGpu m_gpu;
    CKMDDev* m_device = nullptr;
    CKMDInterface* m_kmd = nullptr;
    CgsServicesTable* m_table = nullptr;
    void* m_handle = nullptr;
};

TEST_F(CgsTest, TableLayout)
{
    EXPECT_EQ(m_table->slots[0], 312u);
    EXPECT_NE(m_handle, nullptr);
    for (int empty : {21, 22, 33, 34, 37, 38})
        EXPECT_EQ(m_table->slots[empty], 0u) << empty;
    CgsServicesTable blank{};
    EXPECT_FALSE(kmd_fill_cgs_services(nullptr, &blank));
    for (auto s : blank.slots)
        EXPECT_EQ(s, 0u);
    EXPECT_EQ(kmd_create_cgs_handle(m_device, 0), nullptr);
}

TEST_F(CgsTest, RegistersDirectAndIndirect)
{
    fn<CgsWriteRegisterFn>(CGS_WRITE_REGISTER)(m_handle, 0x100, 0xABCD);
    EXPECT_EQ(m_gpu.reg(0x100), 0xABCDu);
    EXPECT_EQ(fn<CgsReadRegisterFn>(CGS_READ_REGISTER)(m_handle, 0x100), 0xABCDu);
    EXPECT_EQ(fn<CgsReadRegisterFn>(CGS_READ_REGISTER)(nullptr, 0x100), 0xFFFFFFFFu);
    EXPECT_TRUE(logged("CGS handle is invalid!!"));
    fn<CgsWriteRegisterFn>(CGS_WRITE_INDIRECT_REGISTER)(m_handle, 0x3B10024, 0x42);
    EXPECT_EQ(m_gpu.smn[0]->peek(0x3B10024), 0x42u);
    EXPECT_EQ(fn<CgsReadRegisterFn>(CGS_READ_INDIRECT_REGISTER)(m_handle, 0x3B10024), 0x42u);
    EXPECT_EQ(fn<CgsReadRegisterFn>(CGS_READ_INDIRECT_REGISTER)(nullptr, 0x3B10024), 0xBADBADu);
}

TEST_F(CgsTest, GpuMemoryAllocationLimitsAndRelease)
{
    auto allocate = fn<CgsAllocateFn>(CGS_ALLOCATE_GPU_MEMORY);
    CgsAllocResult result{};
    CgsAllocRequest ok{1, 0xC0000, 0x1000, 1};
    CgsAllocRequest big{1, 0xC0001, 0x1000, 0};
    CgsAllocRequest type2{2, 0x1000, 0x1000, 0};
    CgsAllocRequest type7{7, 0x1000, 0x1000, 0};
    CgsAllocRequest typeNeg{-1, 0x1000, 0x1000, 0};
    EXPECT_EQ(allocate(m_handle, &big, &result), 1u);
    EXPECT_EQ(allocate(m_handle, &type2, &result), 2u);
    EXPECT_TRUE(logged("allocate_gpu_memory() for FB mem type: 2 not implemented"));
    EXPECT_EQ(allocate(m_handle, &type7, &result), 2u);
    EXPECT_TRUE(logged("allocate_gpu_memory() for FB mem type: 7 Invalid type"));
    EXPECT_EQ(allocate(m_handle, &typeNeg, &result), 2u);
    EXPECT_EQ(allocate(nullptr, &ok, &result), 2u);
    // 0xC0000 bytes exceed the pool of 122 pages: the limit is the allocator's.
    CgsAllocRequest fits{1, 0x10000, 0x1000, 1};
    ASSERT_EQ(allocate(m_handle, &fits, &result), 0u);
    EXPECT_NE(result.hostMirror, nullptr);
    EXPECT_EQ(result.memoryHandle, ~0ull);
    EXPECT_EQ(result.size, 0x10000u);
    auto release = fn<CgsReleaseFn>(CGS_RELEASE_GPU_MEMORY);
    CgsReleaseRequest type0{0, 0x10000, result.gpuAddress, result.hostMirror, result.gpuAddress2};
    EXPECT_EQ(release(m_handle, &type0), 2u);
    EXPECT_TRUE(logged("release_gpu_memory() for FB mem type: 0 not implemented"));
    CgsReleaseRequest type1{1, 0x10000, result.gpuAddress, result.hostMirror, result.gpuAddress2};
    EXPECT_EQ(release(m_handle, &type1), 0u);
    EXPECT_EQ(m_device->GetMemManager()->GetBlockAllocator()->Header().allocatedCount, 0u);
}

TEST_F(CgsTest, CopyWritesWholeWordsThenTheTailBytes)
{
    const std::uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::uint64_t base = std::uint64_t{m_spec.hdpBase} << 8;
    CgsCopyRequest copy{0, 10, base + 0x2000, const_cast<std::uint8_t*>(bytes), 0};
    m_gpu.setFb32(0x2008, 0xEEEE0000);
    EXPECT_EQ(fn<CgsCopyFn>(CGS_COPY_SYS_GPU_MEMORY)(m_handle, &copy), 0u);
    EXPECT_EQ(m_gpu.fb32(0x2000), 0x04030201u);
    EXPECT_EQ(m_gpu.fb32(0x2004), 0x08070605u);
    EXPECT_EQ(m_gpu.fb32(0x2008), 0xEEEE0A09u);
    CgsCopyRequest untranslatable{0, 4, base, const_cast<std::uint8_t*>(bytes), 0};
    EXPECT_EQ(fn<CgsCopyFn>(CGS_COPY_SYS_GPU_MEMORY)(m_handle, &untranslatable), 1u);
}

TEST_F(CgsTest, StubsTellTheCallerTheyDidNothing)
{
    EXPECT_EQ(fn<CgsStatusFn>(CGS_GPU_MEMORY_FILL)(m_handle), 1u) << "the caller then clears by CPU";
    EXPECT_TRUE(logged("gpu_memory_fill is not implemented"));
    EXPECT_EQ(fn<CgsStatusFn>(CGS_GPU_MEMORY_COPY)(m_handle), 1u);
    EXPECT_EQ(fn<CgsStatusFn>(CGS_STUB_QUERY)(m_handle), 2u);
    EXPECT_EQ(fn<CgsStatusFn>(29)(m_handle), 1u);
    EXPECT_TRUE(logged("UnmapMultiVirtualFromGartSpace  is not implemented"));
    const void* out = nullptr;
    EXPECT_EQ(fn<CgsCapabilityFn>(CGS_GET_CAPABILITY_TABLE)(m_handle, &out), 1u);
    EXPECT_TRUE(logged(" Couldn't find capability table for this device: DevId: 73c2 RevId: c1"));
}

TEST_F(CgsTest, VideoBiosTables)
{
    std::uint8_t table[8] = {};
    EXPECT_EQ(fn<CgsVbiosFn>(CGS_READ_VBIOS_DATA_TABLE)(m_handle, 17, table, 8), 0u);
    EXPECT_EQ(table[3], 17);
    EXPECT_EQ(fn<CgsVbiosFn>(CGS_READ_VBIOS_DATA_TABLE)(m_handle, 17, nullptr, 8), 1u);
    FakeBranox::install();
    std::uint32_t parameters[4] = {};
    EXPECT_EQ(fn<CgsVbiosFn>(CGS_EXECUTE_VBIOS_CMD_TABLE)(m_handle, 1, parameters, sizeof parameters), 0u);
    EXPECT_EQ(FakeBranox::lastIndex, 4u);
    EXPECT_EQ(fn<CgsVbiosFn>(CGS_EXECUTE_VBIOS_CMD_TABLE)(m_handle, 1, nullptr, 0), 1u);
}

class CgsNativeTest : public KmdTest {};

TEST_F(CgsNativeTest, ADeviceWithoutFrameBufferBaseHasNoHandleAndAnEmptyTable)
{
    BringupGpuSpec spec;
    spec.deviceId = 0x7400; // KZ200: a CKMDInterfaceLin device
    spec.hostRamBase = 0x200000000ull;
    spec.hostRamSize = 0x300000;
    spec.procCmdline = "mem=8G\n";
    spec.procIomem = "00001000-0009ffff : System RAM\n";
    addGpu(spec);
    install();
    KmdDeviceContext c = context();
    c.memBaseAddress = 0;
    c.phyMemAddress = spec.hostRamBase;
    c.phyMemSize = spec.hostRamSize;
    std::uint64_t handle = 0;
    ASSERT_NE(createDevice(c, &handle), nullptr);
    CKMDInterface* kmd = nullptr;
    ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd));
    EXPECT_NE(dynamic_cast<CKMDInterfaceLin*>(kmd), nullptr);
    EXPECT_EQ(kmd->GetCgsHandle(), nullptr);
    for (auto s : kmd->GetCgsTable()->slots)
        EXPECT_EQ(s, 0u);
}

} // namespace
} // namespace hvx::test
