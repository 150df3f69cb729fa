// The pages' device list and register access over the first-generation interface.
#include "ApiFixture.h"
#include "api/ELNDG_DeviceList.h"

namespace hvx::test {
namespace {

class DeviceListTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        addTarsa21(m_builder, 4, 0xF1000000, 0x73BF, 0xC3);
        install();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0); // the program's own start for the whole run
    }
    void TearDown() override
    {
        VESTREL_DeInitialize();
        ApiTest::TearDown();
    }
    SimTarsa21 m_gpu;
};

TEST_F(DeviceListTest, ListsEveryDeviceAndOnlyCountsItsStart)
{
    DeviceRecord kept;
    {
        DeviceRecord* first = nullptr;
        CELNDG_DeviceList list;
        ASSERT_EQ(list.GetCount(), 2u);
        EXPECT_EQ(hvx::api::startCount(), 2);
        ASSERT_TRUE(list.GetDevice(1, &first));
        EXPECT_EQ(first->deviceId, 0x73BF);
        EXPECT_EQ(first->vendorId, 0x1002);
        EXPECT_EQ(first->revisionId, 0xC3);
        EXPECT_EQ(first->bus, 4);
        EXPECT_EQ(first->devFn, 0);
        EXPECT_TRUE(first->pciExpress);
        DeviceRecord* untouched = first;
        EXPECT_FALSE(list.GetDevice(2, &untouched));
        EXPECT_EQ(untouched, first);
        ASSERT_TRUE(list.GetDevice(0, &first));
        kept = *first;
    }
    EXPECT_EQ(hvx::api::startCount(), 1);
    // The handle outlives the list while the library stays started.
    CELNDG_ResourceAccess access(kept);
    m_gpu.smn->reg(0x2000).value(0x12345678);
    EXPECT_EQ(access.SMNRegRead32(0x2000), 0x12345678u);
    EXPECT_EQ(access.MMRegWrite32(0x1000, 0xAB), 0u);
    EXPECT_EQ(access.MMRegRead32(0x1000), 0xABu);
    EXPECT_EQ(access.PCIEPortRegRead32(1), 0u);
    DeviceRecord bogus;
    EXPECT_EQ(CELNDG_ResourceAccess(bogus).MMRegRead32(0x1000), 0u);
}

TEST_F(DeviceListTest, IndexedFieldWriteTouchesOnlyItsBits)
{
    CELNDG_DeviceList list;
    DeviceRecord* record = nullptr;
    ASSERT_TRUE(list.GetDevice(0, &record));
    CELNDG_ResourceAccess access(*record);
    struct Case {
        std::uint32_t data, first, last, expected;
        bool error;
    } cases[] = {
        {5, 16, 19, 0xFFF5FFFFu, false},
        {0x10, 4, 7, 0xFFFFFFFFu, true}, // too wide for four bits: nothing written
        {0x12345678, 0, 31, 0x12345678u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        m_gpu.regs->poke(0x1000, 0x77); // the index register's current value
        m_gpu.regs->poke(0x1004, 0xFFFFFFFF);
        access.WXF_regiw(0x1000, 0x42, c.data, c.first, c.last);
        EXPECT_EQ(m_gpu.regs->peek(0x1004), c.expected);
        EXPECT_EQ(m_gpu.regs->peek(0x1000), 0x77u); // restored
        EXPECT_EQ(countLogged("Error:CELNDG_ResourceAccess::WXF_regiw : Data exceede the valid length."),
                  c.error || c.first == 0 ? 1u : 0u); // once, from the refused row on
    }
    m_gpu.regs->poke(0x1004, 0x8);
    EXPECT_EQ(access.WXF_regir(0x1000, 0x42, 3), 1u);
    EXPECT_EQ(access.WXF_regir(0x1000, 0x42, 2), 0u);
    // No family here reports the engine state: the wait ends at once with the failure line.
    access.WaitWhileGfxBusy();
    EXPECT_TRUE(logged("VESTREL_DEVICE_GetStatus() - MQJ_DEVICE_STATUS_ID_GFX_BUSY : call failed."));
}

} // namespace
} // namespace hvx::test
