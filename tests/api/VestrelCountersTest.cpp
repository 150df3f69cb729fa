// The first-generation display-counter, decoder and temperature-configuration entry points: forwarded to
// the device's controls through its second-generation handle, 1 and untouched outputs for a bad handle.
#include "ApiFixture.h"

#include "access/ToolLog.h"
#include "api/VestrelCounters.h"
#include "device/Tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace hvx::test {
namespace {

class VestrelCountersTest : public FeatureApiTest {
protected:
    DeviceData* vestrel() { return CTool::Instance().GetGraphicsDevice(0)->GetVestrelHandle(); }
};

TEST_F(VestrelCountersTest, DisplayCountersForwardToTheDevicesCounterControl)
{
    DeviceData* d = vestrel();
    dc().m_nControllerCount = 6;
    dc().m_nCounterCount = 4;
    dc().m_nCommonCounterCount = 2;
    std::uint32_t value = 0;
    EXPECT_EQ(VESTREL_DC_GetNoOfControllers(d, &value), 0);
    EXPECT_EQ(value, 6u);
    EXPECT_EQ(VESTREL_DC_GetNoOfCounters(d, &value), 0);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(VESTREL_DC_GetNoOfCommonCounters(d, &value), 0);
    EXPECT_EQ(value, 2u);
    char buffer[8];
    EXPECT_EQ(VESTREL_DC_GetCommonCounterName(d, 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "counter");
    EXPECT_EQ(VESTREL_DC_GetCounterName(d, 0, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "counter");

    dc().script.calls.clear();
    dc().script.answer("Read", {11});
    dc().script.answer("CommonRead", {12});
    EXPECT_EQ(VESTREL_DC_RefreshCounters(d, 1), 0);
    EXPECT_EQ(VESTREL_DC_ReadCounter(d, 1, 2, &value), 0);
    EXPECT_EQ(value, 11u);
    EXPECT_EQ(VESTREL_DC_ResetCounter(d, 1), 0);
    EXPECT_EQ(VESTREL_DC_EnableCounter(d, 1, 1), 0);
    EXPECT_EQ(VESTREL_DC_RefreshCommonCounters(d), 0);
    EXPECT_EQ(VESTREL_DC_ReadCommonCounter(d, 1, &value), 0);
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(VESTREL_DC_ResetCommonCounter(d), 0);
    EXPECT_EQ(VESTREL_DC_EnableCommonCounter(d, 1), 0);
    EXPECT_EQ(VESTREL_DC_SetSWCounterStatus(d, 1), 0);
    EXPECT_EQ(dc().script.calls,
              (std::vector<std::string>{"Refresh(1)", "Read(1,2)", "Reset(1)", "Enable(1,1)", "CommonRefresh()",
                                        "CommonRead(1)", "CommonReset()", "CommonEnable(1)", "SetSW(1)"}));

    // A handle that names no device: 1, outputs untouched, nothing reaches the control.
    DeviceData* bad = reinterpret_cast<DeviceData*>(0x10);
    dc().script.calls.clear();
    const std::vector<std::function<std::int32_t(std::uint32_t*)>> getters = {
        [&](std::uint32_t* v) { return VESTREL_DC_GetNoOfControllers(bad, v); },
        [&](std::uint32_t* v) { return VESTREL_DC_GetNoOfCounters(bad, v); },
        [&](std::uint32_t* v) { return VESTREL_DC_GetNoOfCommonCounters(bad, v); },
        [&](std::uint32_t* v) { return VESTREL_DC_ReadCounter(bad, 0, 0, v); },
        [&](std::uint32_t* v) { return VESTREL_DC_ReadCommonCounter(bad, 0, v); },
        [&](std::uint32_t* v) { return VESTREL_JOQ_GetJOQStatus(bad, 2, v); },
        [&](std::uint32_t* v) { return VESTREL_JOQ_GetCounter(bad, 1, v); },
    };
    for (const auto& getter : getters) {
        value = kMarker;
        EXPECT_EQ(getter(&value), 1);
        EXPECT_EQ(value, kMarker);
    }
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(VESTREL_DC_GetCounterName(bad, 0, buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], 'x');
    for (std::int32_t status : {VESTREL_DC_SetSWCounterStatus(bad, 1), VESTREL_DC_RefreshCounters(bad, 0),
                                VESTREL_DC_EnableCounter(bad, 0, 1), VESTREL_DC_ResetCounter(bad, 0),
                                VESTREL_DC_RefreshCommonCounters(bad), VESTREL_DC_EnableCommonCounter(bad, 1),
                                VESTREL_DC_ResetCommonCounter(bad), VESTREL_JOQ_SetJOQControl(bad, 1),
                                VESTREL_VCTF_SetTemperatureConfig(bad, 1, 1)})
        EXPECT_EQ(status, 1);
    EXPECT_TRUE(dc().script.calls.empty());
}

TEST_F(VestrelCountersTest, DecoderStatusCounterAndControlActOnTheFirstInstance)
{
    DeviceData* d = vestrel();
    joq().script.answer("InstanceCount", {2});
    EXPECT_EQ(VESTREL_JOQ_SetJOQControl(d, 3), 0);
    EXPECT_EQ(joq().script.calls.back(), "Refresh(0)");
    EXPECT_EQ(VESTREL_JOQ_SetJOQControl(d, 6), 1);
    joq().script.answer("SWCounter", {41});
    std::uint32_t value = kMarker;
    EXPECT_EQ(VESTREL_JOQ_GetCounter(d, 2, &value), 1);
    EXPECT_EQ(value, kMarker);
    EXPECT_EQ(VESTREL_JOQ_GetCounter(d, 1, &value), 0);
    EXPECT_EQ(value, 41u);
}

TEST_F(VestrelCountersTest, TemperatureConfigurationIsLoggedAndOnlyItemOneTaken)
{
    ASSERT_NE(CTool::Instance().GetGraphicsDevice(0)->GetThermalControl(), nullptr);
    EXPECT_EQ(VESTREL_VCTF_SetTemperatureConfig(vestrel(), 1, 1), 0);
    EXPECT_EQ(VESTREL_VCTF_SetTemperatureConfig(vestrel(), 1, 7), 0);
    EXPECT_EQ(VESTREL_VCTF_SetTemperatureConfig(vestrel(), 2, 1), 3);
    EXPECT_TRUE(logged("VESTREL_VCTF_SetTemperatureConfig() - config_id = 1, val = 1"));
    EXPECT_TRUE(logged("VESTREL_VCTF_SetTemperatureConfig() - config_id = 2, val = 1"));
}

} // namespace
} // namespace hvx::test
