// The data-agent switch and status item 17 of the flat interfaces on the demo machine's Tarsa21.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include "controls/DataAgentControl.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"

namespace hvx::test {
namespace {

TEST_F(ApiTest, DataAgentSwitchAndComputeActivityItem)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    ASSERT_EQ(MQ2_Initialize(), 0);
    std::uint32_t gpu = 0;
    ASSERT_EQ(MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_GRAPHICS, 0, &gpu), 0);
    DeviceData* handle = CTool::Instance().GetGraphicsDevice(0)->GetVestrelHandle();
    EXPECT_EQ(MQ2_DEVICE_SetDataAgentEnable(gpu, 16, 1), 1);
    EXPECT_EQ(MQ2_DEVICE_SetDataAgentEnable(gpu, 17, 0x100), 0); // the enable byte is 0: switched off
    EXPECT_FALSE(CTool::Instance().GetGraphicsDevice(0)->GetDataAgentControl()->IsItemEnabled(0));
    EXPECT_EQ(MQ2_DEVICE_SetDataAgentEnable(gpu, 17, 1), 0);
    EXPECT_TRUE(CTool::Instance().GetGraphicsDevice(0)->GetDataAgentControl()->IsItemEnabled(0));
    EXPECT_TRUE(CTool::Instance().GetGraphicsDevice(0)->GetDataAgentControl()->IsRunning());
    hvx::platform::Platform::current().clock().sleepMilliseconds(3); // the 1 ms tick runs on virtual time
    std::uint32_t activity = 0xFFFF;
    EXPECT_EQ(VESTREL_DEVICE_GetStatus(handle, 17, &activity), 0);
    EXPECT_LE(activity, 100u);
    EXPECT_EQ(MQ2_DEVICE_SetDataAgentEnable(gpu, 17, 0), 0);
    MQ2_DeInitialize();
}

} // namespace
} // namespace hvx::test
