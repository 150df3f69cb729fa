// PCIe port queries of graphics devices through the device-level port hook.
#include "ApiFixture.h"
#include "api/DevicePortQueries.h"

#include <cstring>

namespace hvx::test {
namespace {

class DevicePortQueriesTest : public TwoGpuApiTest {
protected:
    void TearDown() override
    {
        hvx::api::SetDevicePortHook({});
        VESTREL_DeInitialize();
        TwoGpuApiTest::TearDown();
    }
};

TEST_F(DevicePortQueriesTest, DefaultHookHasNoPortsAndUnknownHandlesAreRefused)
{
    start();
    std::uint32_t count = 7;
    EXPECT_EQ(QueryDevicePortCount(m_mq2[0], &count), 0);
    EXPECT_EQ(count, 0u);
    std::uint32_t buffer[480] = {};
    EXPECT_EQ(QueryDevicePortItem(m_mq2[0], 0, 57, buffer), 1);
    EXPECT_EQ(QueryDevicePortCount(0xDEAD, &count), 1);
    EXPECT_EQ(QueryDevicePortItem(0xDEAD, 0, 57, buffer), 1);
}

TEST_F(DevicePortQueriesTest, HookAnswersAddressAndReceiverItems)
{
    start();
    hvx::api::DevicePortHook hook;
    hook.count = [](CDevice&) { return 2u; };
    hook.item = [](CDevice&, std::uint32_t port, std::uint32_t item, void* out) {
        if (port >= 2)
            return false;
        if (item == 57) {
            const std::uint32_t address = 3u << 16 | port << 8;
            std::memcpy(out, &address, 4);
            return true;
        }
        if (item == 76) {
            const std::uint32_t block[7] = {1000, 2, 3000, 4, 5, 6, 7};
            std::memcpy(out, block, sizeof block);
            return true;
        }
        return false;
    };
    hvx::api::SetDevicePortHook(hook);
    std::uint32_t count = 0;
    ASSERT_EQ(QueryDevicePortCount(m_mq2[1], &count), 0);
    EXPECT_EQ(count, 2u);
    std::uint32_t buffer[480] = {};
    ASSERT_EQ(QueryDevicePortItem(m_mq2[1], 1, 57, buffer), 0);
    EXPECT_EQ(buffer[0], 0x030100u);
    ASSERT_EQ(QueryDevicePortItem(m_mq2[1], 0, 76, buffer), 0);
    EXPECT_EQ(buffer[2], 3000u);
    EXPECT_EQ(QueryDevicePortItem(m_mq2[1], 0, 12, buffer), 1);
    EXPECT_EQ(QueryDevicePortItem(m_mq2[1], 2, 57, buffer), 1);
}

} // namespace
} // namespace hvx::test
