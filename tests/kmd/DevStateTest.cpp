// Register maps and device states: roles per family, items in the state word and the state record,
// and what survives a second library instance on the same machine.
#include "kmd/loaders/DevState.h"
#include "KmdTestFixture.h"
#include "kmd/MemManager.h"
#include "kmd/loaders/RegInfo.h"

namespace hvx::test {
namespace {

namespace br = hvx::platform::sim::bringup;

class DevStateTest : public KmdTest {
protected:
    CKMDDev* make(std::uint16_t deviceId = 0x73AF, std::uint8_t revision = 0xC1)
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        spec.revision = revision;
        m_gpu = addGpu(spec);
        install();
        return createDevice();
    }
    std::uint64_t recordOffset(CKMDDev* device)
    {
        FbBlockRecord block;
        EXPECT_TRUE(device->GetMemManager()->GetAllocationInfo(FB_BLOCK_STATE_RECORD, block));
        return block.fbOffset;
    }
    BringupGpu m_gpu;
};

struct RoleCase {
    int code;
    int role;
    std::uint64_t number;
};

TEST(RegisterMaps, RolesPerFamily)
{
    const RoleCase cases[] = {{3, 0, 0x0},       {3, 1, 0x6},      {3, 2, 0x1},      {3, 3, 0x14},     {3, 4, 0xBADBAD},
                              {3, 5, 0x15},      {3, 6, 0xE08},    {3, 7, 0xDE3},    {3, 9, 0x1A86D},  {3, 10, 0xF62},
                              {3, 11, 0xF60},    {12, 9, 0x1A86D}, {11, 9, 0x1A8ED}, {18, 8, 0x1A8EC}, {7, 9, 0x1A8ED},
                              {8, 9, 0x2981},    {8, 4, 0xBADBAD}, {16, 9, 0x295D},  {16, 8, 0x295C},  {16, 4, 0x16},
                              {12, 12, 0xBADBAD}};
    for (const auto& c : cases) {
        CKMDDev device(nullptr, KmdDeviceContext());
        device.SetFamilyCode(c.code);
        std::unique_ptr<CKMDDevRegInfo> map;
        if (c.code <= 6)
            map = std::make_unique<CTarsa21RegInfo>(&device);
        else if (c.code == 11 || c.code == 12 || c.code == 18)
            map = std::make_unique<CTarsa31RegInfo>(&device);
        else if (c.code == 8 || (c.code >= 15 && c.code <= 17))
            map = std::make_unique<CKZ200RegInfo>(&device);
        else
            map = std::make_unique<CTolmiraRegInfo>(&device);
        ASSERT_TRUE(map->Initialize());
        ASSERT_TRUE(map->Initialize());
        EXPECT_EQ(map->GetRegister(c.role), c.number) << "code " << c.code << " role " << c.role;
    }
}

TEST_F(DevStateTest, StateWordItems)
{
    CKMDDev* device = make();
    ASSERT_NE(device, nullptr);
    CKMDDevState* state = device->GetDevState();
    struct Case {
        std::uint32_t item, value, bitsSet, bitsClear;
    } cases[] = {{1, 0x1FF, 0xFF, 0}, {3, 2, 0, 1u << 24},  {3, 1, 1u << 24, 0}, {4, 2, 1u << 8, 0},
                 {0, 1, 1u << 29, 0}, {13, 5, 1u << 25, 0}, {15, 0, 0, 1u << 13}};
    for (const auto& c : cases) {
        ASSERT_TRUE(state->SetItem(c.item, c.value)) << c.item;
        const std::uint32_t word = m_gpu.reg(br::kDeviceState);
        EXPECT_EQ(word & c.bitsSet, c.bitsSet) << c.item;
        EXPECT_EQ(word & c.bitsClear, 0u) << c.item;
    }
    std::uint32_t v = 0;
    EXPECT_TRUE(state->GetItem(1, v));
    EXPECT_EQ(v, 0xFFu);
    for (std::uint32_t refused : {7u, 9u, 10u, 12u, 16u, 17u, 21u, 99u})
        EXPECT_FALSE(state->SetItem(refused, 1)) << refused;
    EXPECT_FALSE(state->GetItem(21, v)) << "item 21 belongs to the Tarsa3x state";
    EXPECT_TRUE(state->GetItem(10, v));
    EXPECT_EQ(v, 0u);
}

TEST_F(DevStateTest, Item6LivesInTheRecordAndSetsItem9)
{
    CKMDDev* device = make(0x73C2); // Tarsa22: the normal layout
    ASSERT_NE(device, nullptr);
    CKMDDevState* state = device->GetDevState();
    const std::uint64_t record = recordOffset(device);
    EXPECT_EQ(m_gpu.fb32(record), 0x514E3231u) << "record written at initialisation";
    ASSERT_TRUE(state->SetItem(6, 0x400000));
    EXPECT_EQ(m_gpu.fb32(record + 4), 0x400000u);
    EXPECT_EQ(m_gpu.fb32(record + 8) & 1, 1u);
    EXPECT_EQ(m_gpu.reg(br::kDeviceState) & (1u << 9), 1u << 9);
    std::uint32_t v = 0;
    EXPECT_TRUE(state->GetItem(7, v));
    EXPECT_EQ(v, 0x300000u);
    // A record with a foreign signature refuses item 6 and leaves the word alone.
    m_gpu.setFb32(record, 0x12345678);
    const std::uint32_t word = m_gpu.reg(br::kDeviceState);
    EXPECT_FALSE(state->SetItem(6, 0x200000));
    EXPECT_EQ(m_gpu.reg(br::kDeviceState), word);
}

TEST_F(DevStateTest, RecordAndPoolHeaderSurviveASecondLibraryInstance)
{
    CKMDDev* device = make();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->GetDevState()->SetItem(6, 0x400000));
    FbAllocationRequest request;
    request.size = 4096;
    FbAllocationResult result;
    ASSERT_TRUE(device->GetMemManager()->AllocateFbMemory(request, result));
    const std::uint64_t first = result.gpuAddress;

    CBRUNDLE::ResetForTests(); // the process ends; the GPU keeps its registers and memory
    CKMDDev* again = createDevice();
    ASSERT_NE(again, nullptr);
    std::uint32_t tmr = 0;
    EXPECT_TRUE(again->GetDevState()->GetItem(6, tmr));
    EXPECT_EQ(tmr, 0x400000u);
    FbBlockRecord header;
    ASSERT_TRUE(again->GetMemManager()->GetAllocationInfo(FB_BLOCK_POOL_HEADER, header));
    EXPECT_EQ(m_gpu.fb32(header.fbOffset), 0x424C494Eu); // "NILB"
    ASSERT_TRUE(again->GetMemManager()->AllocateFbMemory(request, result));
    EXPECT_EQ(result.gpuAddress, first + 4096) << "the earlier run's page stays allocated";
}

TEST_F(DevStateTest, ResetClearsTheWordAndWritesAFreshRecord)
{
    CKMDDev* device = make(0x73C2);
    ASSERT_NE(device, nullptr);
    CKMDDevState* state = device->GetDevState();
    ASSERT_TRUE(state->SetItem(6, 0x400000));
    ASSERT_TRUE(state->SetItem(0, 1));
    ASSERT_TRUE(state->Reset());
    EXPECT_EQ(m_gpu.reg(br::kDeviceState), 0u);
    const std::uint64_t record = recordOffset(device);
    EXPECT_EQ(m_gpu.fb32(record), 0x514E3231u);
    EXPECT_EQ(m_gpu.fb32(record + 4), 0u);
}

TEST_F(DevStateTest, VirtualFunctionsKeepNoState)
{
    CKMDDev* device = make(0x73AE);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->IsVirtualFunction());
    m_gpu.setReg(br::kDeviceState, 0x20000000);
    std::uint32_t v = 7;
    EXPECT_TRUE(device->GetDevState()->GetItem(6, v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(device->GetDevState()->Reset());
    EXPECT_EQ(m_gpu.reg(br::kDeviceState), 0x20000000u);
}

TEST_F(DevStateTest, KZ200ItemSixNeverStoresZero)
{
    BringupGpuSpec spec;
    spec.deviceId = 0x7400; // KZ200
    m_gpu = addGpu(spec);
    install();
    CKMDDev* device = createDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->GetDevState()->SetItem(6, 0));
    std::uint32_t v = 0;
    EXPECT_TRUE(device->GetDevState()->GetItem(6, v));
    EXPECT_EQ(v, 0xD00000u);
    EXPECT_TRUE(device->GetDevState()->GetItem(9, v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(device->GetDevState()->SetItem(18, 0x1234));
    EXPECT_TRUE(device->GetDevState()->GetItem(18, v));
    EXPECT_EQ(v, 0x1234u);
}

} // namespace
} // namespace hvx::test
