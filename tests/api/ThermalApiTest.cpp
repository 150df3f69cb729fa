// The thermal family on the scripted test device: monitors and their switch, the configuration word,
// tuning parameters and external sensors, with their lines and the codes of missing controls.
#include "ScriptedApiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace hvx::test {
namespace {

constexpr std::uint32_t kMarker = 0xA5A5A5A5u;

class ThermalApiTest : public ScriptedApiTest {
protected:
    void SetUp() override
    {
        ScriptedApiTest::SetUp();
        thermal().tmonCapabilities = {{0, 0x7}, {1, 0x4}};
        thermal().tmonForced = {{0, false}, {1, true}};
        thermal().tuneParameters = {{5, 95}};
        thermal().sensors[157] = {{"VR_GFX_HOTSPOT", 71.5}, {"VR_MEM", 60.0}};
        thermal().sensors[158] = {{"PLX", 48.25}};
        thermal().sensors[39] = {{"EDGE", 55.0}};
        start();
    }
    ScriptedThermal& thermal() { return *m_system.gpu.thermal; }
};

TEST_F(ThermalApiTest, MonitorsAndTheirSwitch)
{
    std::uint32_t capabilities = kMarker;
    EXPECT_EQ(MQ2_VCTF_GetTMONCapabilities(gpu(), 0, &capabilities), 0);
    EXPECT_EQ(capabilities, 3u);
    EXPECT_EQ(MQ2_VCTF_GetTMONCapabilities(gpu(), 1, &capabilities), 0);
    EXPECT_EQ(capabilities, 0u);
    EXPECT_EQ(MQ2_VCTF_GetTMONCapabilities(gpu(), 2, &capabilities), 1);
    EXPECT_TRUE(logged("MQ2_VCTF_GetTMONCapabilities() - dev = " + std::to_string(gpu()) + " Not Supported\n"));
    std::uint8_t status = 0xEE;
    EXPECT_EQ(MQ2_VCTF_GetTMONStatus(gpu(), 1, 1, &status), 0);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(thermal().script.callsOf("GetTMonControlStatus").back(), "GetTMonControlStatus(1,1)");
    EXPECT_EQ(MQ2_VCTF_SetTMONStatus(gpu(), 0, 1, 0x101), 0);
    EXPECT_TRUE(thermal().tmonForced[0]);
    EXPECT_EQ(MQ2_VCTF_SetTMONStatus(gpu(), 0, 1, 0x100), 0); // the low byte only
    EXPECT_FALSE(thermal().tmonForced[0]);
    // Control ids other than 1 are refused before the device is looked at.
    for (std::uint32_t control : {0u, 2u}) {
        EXPECT_EQ(MQ2_VCTF_GetTMONStatus(unknownHandle(), 0, control, &status), 1);
        EXPECT_EQ(MQ2_VCTF_SetTMONStatus(gpu(), 0, control, 1), 1);
    }
    EXPECT_EQ(countLogged("MQ2_VCTF_GetTMONStatus() invalid Control ID.\n"), 2u);
    EXPECT_EQ(countLogged("MQ2_VCTF_SetTMONStatus() invalid Control ID.\n"), 2u);
    EXPECT_EQ(MQ2_VCTF_GetTMONStatus(gpu(), 7, 1, &status), 1);
    EXPECT_EQ(countLogged("MQ2_VCTF_GetTMONStatus() Failed \n"), 1u);
    EXPECT_EQ(MQ2_VCTF_GetTMONCapabilities(unknownHandle(), 0, &capabilities), 1);
    EXPECT_TRUE(logged("MQ2_VCTF_GetTMONCapabilities() - dev = " + std::to_string(unknownHandle()) + " invalid.\n"));
    // The configuration word: parameter 1 only.
    EXPECT_EQ(MQ2_VCTF_ConfigThermalParameters(gpu(), 1, 20), 0);
    EXPECT_EQ(thermal().GetConfigurationWord(), 20);
    EXPECT_EQ(MQ2_VCTF_ConfigThermalParameters(gpu(), 2, 0), 1);
    EXPECT_EQ(countLogged("MQ2_VCTF_ConfigThermalParameters() Failed \n"), 1u);
    m_system.gpu.thermal.reset();
    EXPECT_EQ(MQ2_VCTF_ConfigThermalParameters(gpu(), 1, 0), 1);
    EXPECT_EQ(MQ2_VCTF_SetTMONStatus(gpu(), 0, 1, 1), 1);
}

TEST_F(ThermalApiTest, TuningParameters)
{
    std::uint32_t value = 0;
    EXPECT_EQ(MQ2_VCTF_GetThermalTuneParamFromPPTable(gpu(), 5, &value), 0);
    EXPECT_EQ(value, 95u);
    EXPECT_TRUE(logged("MQ2_VCTF_GetThermalTuneParamFromPPTable() Success for ID=5 value=95\n"));
    EXPECT_EQ(MQ2_VCTF_SetThermalTuneParam(gpu(), 5, 90), 0);
    EXPECT_TRUE(logged("MQ2_VCTF_SetThermalTuneParam() SetThermalTuneParam Success for ID=5 value=90\n"));
    EXPECT_EQ(MQ2_VCTF_SetThermalTuneParam(gpu(), 6, 90), 1);
    EXPECT_TRUE(logged("MQ2_VCTF_SetThermalTuneParam() SetThermalTuneParam Failed for ID=6 value=90\n"));
    EXPECT_EQ(MQ2_VCTF_GetThermalTuneParamFromPPTable(unknownHandle(), 5, &value), 1);
    EXPECT_TRUE(logged("MQ2_VCTF_GetThermalTuneParamFromPPTable() failed - invalid device.\n"));
    thermal().script.raises["GetThermalTuneParam"] = Raise::Other;
    EXPECT_EQ(MQ2_VCTF_GetThermalTuneParamFromPPTable(gpu(), 5, &value), 1);
    EXPECT_EQ(countLogged("unexpected error"), 0u);
    m_system.gpu.thermal.reset();
    EXPECT_EQ(MQ2_VCTF_SetThermalTuneParam(gpu(), 5, 90), 3);
    EXPECT_EQ(MQ2_VCTF_SetThermalTuneParam(die(), 5, 90), 3);
}

TEST_F(ThermalApiTest, ExternalSensorsByKind)
{
    char name[8];
    EXPECT_EQ(MQ2_VCTF_GetExtSensorName(gpu(), 1, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "VR_GFX_");
    EXPECT_EQ(MQ2_VCTF_GetExtSensorName(gpu(), 2, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "PLX");
    std::strcpy(name, "keep");
    EXPECT_EQ(MQ2_VCTF_GetExtSensorName(gpu(), 2, 0, name, 0), 0);
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(MQ2_VCTF_GetExtSensorName(gpu(), 3, 0, name, sizeof name), 1);
    EXPECT_EQ(MQ2_VCTF_GetExtSensorName(gpu(), 1, 5, name, sizeof name), 1);
    float celsius = 0;
    EXPECT_EQ(MQ2_VCTF_GetExtSensorTemperature(gpu(), 1, 1, &celsius), 0);
    EXPECT_FLOAT_EQ(celsius, 60.0f);
    EXPECT_EQ(MQ2_VCTF_GetExtSensorTemperature(gpu(), 3, 99, &celsius), 0); // kind 3 has no index
    EXPECT_FLOAT_EQ(celsius, 55.0f);
    EXPECT_EQ(MQ2_VCTF_GetExtSensorTemperature(gpu(), 4, 0, &celsius), 1);
    std::uint32_t count = kMarker;
    EXPECT_EQ(MQ2_VCTF_GetExtTempSensorCount(gpu(), 1, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(MQ2_VCTF_GetExtTempSensorCount(gpu(), 3, &count), 1);
    // A type the control lacks, no control, no device.
    thermal().sensors.erase(158);
    EXPECT_EQ(MQ2_VCTF_GetExtSensorTemperature(gpu(), 2, 0, &celsius), 3);
    thermal().script.raises["GetExtSensorName"] = Raise::Runtime;
    EXPECT_EQ(MQ2_VCTF_GetExtSensorName(gpu(), 1, 0, name, sizeof name), 1);
    EXPECT_TRUE(logged("MQ2_VCTF_GetExtSensorName() - scripted failure\n"));
    thermal().script.raises["GetExtSensorCount"] = Raise::Other;
    EXPECT_EQ(MQ2_VCTF_GetExtTempSensorCount(gpu(), 1, &count), 1);
    m_system.gpu.thermal.reset();
    EXPECT_EQ(MQ2_VCTF_GetExtSensorName(gpu(), 1, 0, name, sizeof name), 3);
    EXPECT_EQ(MQ2_VCTF_GetExtTempSensorCount(gpu(), 1, &count), 3);
    EXPECT_EQ(MQ2_VCTF_GetExtSensorTemperature(unknownHandle(), 1, 0, &celsius), 1);
    EXPECT_EQ(countLogged("unexpected error"), 0u);
}

} // namespace
} // namespace hvx::test
