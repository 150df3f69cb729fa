// The voltage and current family on the scripted test device: the id and capability maps, the method
// order with its lines, rail capabilities and lists, currents, telemetry and regulator information.
#include "ScriptedApiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hvx::test {
namespace {

constexpr std::uint32_t kMarker = 0xA5A5A5A5u;

TEST(VoltageMaps, VoltageIdsToRailsAndPackedCapabilities)
{
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {
        {0, 0},   {3, 3},   {4, 5},   {5, 8},   {6, 9},   {7, 11},  {8, 4},   {9, 26},  {10, 28}, {11, 7},
        {12, 12}, {13, 13}, {14, 29}, {15, 30}, {16, 17}, {18, 19}, {19, 10}, {20, 36}, {21, 37}, {22, 45},
        {26, 49}, {27, 16}, {28, 35}, {29, 50}, {31, 52}, {32, 20}, {33, 33}, {34, 21}, {35, 34}, {36, 22},
        {37, 40}, {42, 25}, {43, 43}, {44, 53}, {45, 55}, {59, 69}, {60, 74}, {79, 93}, {80, 54}, {81, 14},
        {82, 15}, {83, 70}, {84, 72}, {255, 6}, {85, 0xFFFFFFFF}, {254, 0xFFFFFFFF},
    };
    for (const auto& [id, rail] : rows)
        EXPECT_EQ(MQ2_VCTF_MapVoltageIdToRail(id), rail) << id;
    const std::pair<std::uint32_t, std::uint32_t> caps[] = {
        {0x43, 0x23}, {0x08, 0x0}, {0x7, 0x7}, {0x70, 0x38}, {0xFF, 0x3F}, {0x80, 0x0}};
    for (const auto& [bits, packed] : caps)
        EXPECT_EQ(MQ2_VCTF_PackRailCaps(bits), packed) << bits;
}

class VoltageApiTest : public ScriptedApiTest {
protected:
    void SetUp() override
    {
        ScriptedApiTest::SetUp();
        voltage().rails[0] = {0.85, 0x43, {700, 750, 800}, true, 0x71, true, 1.5f};
        voltage().rails[4] = {0.0, 0x1, {}, false, 0, false, 0.0f}; // VDDGfx reads 0.0
        start();
    }
    ScriptedVoltage& voltage() { return *m_system.gpu.voltage; }
    ScriptedCurrent& current() { return *m_system.gpu.current; }
};

TEST_F(VoltageApiTest, ReadingTriesTheMethodsInOrder)
{
    double volts = -1;
    std::uint32_t used = kMarker;
    EXPECT_EQ(MQ2_VCTF_GetVoltage(gpu(), &volts, 0, 0, &used), 0);
    EXPECT_DOUBLE_EQ(volts, 0.85);
    EXPECT_EQ(used, 1u);
    EXPECT_TRUE(logged("Trying to get voltage SRC = 0 via HW method\n"));
    // 0.0 V falls through: every method reports, then the method line ends the call.
    volts = -1;
    EXPECT_EQ(MQ2_VCTF_GetVoltage(gpu(), &volts, 8, 0, &used), 1);
    EXPECT_EQ(volts, 0.0);
    for (const char* line :
         {"VESTREL_VCTF_GetVoltage() - hardware voltage control for voltage id = 8 not available.\n",
          "VESTREL_VCTF_GetVoltage() - VID voltage control for voltage id = 8 not available.\n",
          "VESTREL_VCTF_GetVoltage() - gavrel voltage control for voltage id = 8 not available.\n",
          "VESTREL_VCTF_GetVoltage() - unsupported voltage control method = 0 specified.\n"})
        EXPECT_EQ(countLogged(line), 1u) << line;
    // Method 1 tries the hardware only; id 85 has no rail.
    EXPECT_EQ(MQ2_VCTF_GetVoltage(gpu(), &volts, 8, 1, &used), 1);
    EXPECT_EQ(countLogged("VESTREL_VCTF_GetVoltage() - unsupported voltage control method = 1 specified.\n"), 1u);
    EXPECT_EQ(countLogged("VID voltage control for voltage id = 8"), 1u);
    EXPECT_EQ(MQ2_VCTF_GetVoltage(gpu(), &volts, 85, 1, &used), 1);
    EXPECT_EQ(MQ2_VCTF_GetVoltage(gpu(), &volts, 0, 4, &used), 1);
    EXPECT_EQ(MQ2_VCTF_GetVoltage(unknownHandle(), &volts, 0, 0, &used), 1);
    EXPECT_TRUE(logged("MQ2_VCTF_GetVoltage() - dev = " + std::to_string(unknownHandle()) + " invalid.\n"));
    // Setting.
    EXPECT_EQ(MQ2_VCTF_SetVoltage(gpu(), 0, 1, &used, 0.9), 0);
    EXPECT_DOUBLE_EQ(voltage().rails[0].volts, 0.9);
    EXPECT_EQ(MQ2_VCTF_SetVoltage(gpu(), 8, 0, &used, 0.9), 1);
    EXPECT_EQ(countLogged("VESTREL_VCTF_SetVoltage() - failed to set voltage for voltage id = 8 with Gavrel method.\n"),
              1u);
    EXPECT_EQ(VESTREL_VCTF_GetVoltage(m_device, &volts, 0, 0, &used), 0);
    EXPECT_DOUBLE_EQ(volts, 0.9);
    EXPECT_EQ(VESTREL_VCTF_GetVoltage(nullptr, &volts, 0, 0, &used), 1);
}

TEST_F(VoltageApiTest, CapabilitiesDetectionAndLists)
{
    // Rails by capability id, the telemetry flags, the SVI flag.
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 1), 0); // rail 0
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 2), 0); // rail 4
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 3), 3); // rail 1
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 8), 3);
    voltage().setCapabilityFlag(3, true);
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 8), 0);
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 19), 3);
    voltage().setSVI2(true);
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 19), 0);
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 23), 3);
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(unknownHandle(), 1), 1);
    // Detection: the voltage control's regulators, else the current control's flags.
    voltage().setRegulator(13, true);
    EXPECT_EQ(MQ2_VCTF_DetectVoltageControlDevice(gpu(), 13), 0);
    EXPECT_EQ(MQ2_VCTF_DetectVoltageControlDevice(gpu(), 1), 3);
    EXPECT_EQ(MQ2_VCTF_DetectVoltageControlDevice(gpu(), 15), 1);
    m_system.gpu.voltage.reset();
    current().setFlag(4, true);
    EXPECT_EQ(MQ2_VCTF_DetectVoltageControlDevice(gpu(), 1), 0);
    EXPECT_EQ(MQ2_VCTF_DetectVoltageControlDevice(gpu(), 2), 3);
    EXPECT_EQ(MQ2_VCTF_DetectVoltageControlDevice(gpu(), 5), 1);
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 1), 3);
}

TEST_F(VoltageApiTest, RailCapabilitiesListsAndTelemetry)
{
    std::uint32_t word = kMarker;
    EXPECT_EQ(MQ2_VCTF_QueryVoltageCap(gpu(), 0, 1, &word), 0);
    EXPECT_EQ(word, 0x23u);
    EXPECT_EQ(MQ2_VCTF_QueryVoltageCap(gpu(), 1, 1, &word), 0); // a rail the control does not know
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(MQ2_VCTF_QueryVoltageCap(gpu(), 0, 3, &word), 1);
    std::vector<std::int32_t> values(MQ2_VCTF_VOLTAGE_LIST_SIZE, -1);
    std::int32_t count = -1;
    EXPECT_EQ(MQ2_VCTF_GetVoltageList(gpu(), values.data(), &count, 0, 0), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values[2], 800);
    EXPECT_EQ(voltage().script.callsOf("GetVoltagelist").back(), "GetVoltagelist(256,0)");
    // A list longer than the promised size is refused.
    voltage().rails[0].list.assign(MQ2_VCTF_VOLTAGE_LIST_SIZE + 1, 5);
    EXPECT_EQ(MQ2_VCTF_GetVoltageList(gpu(), values.data(), &count, 0, 1), 1);
    EXPECT_EQ(MQ2_VCTF_GetVoltageList(gpu(), values.data(), &count, 0, 7), 1);
    // SVI telemetry.
    EXPECT_EQ(MQ2_VCTF_QuerySvi2TelemetryCapability(gpu(), 0, &word), 0);
    EXPECT_EQ(word, 0x39u);
    EXPECT_TRUE(logged("MQ2_VCTF_QuerySvi2TelemetryCapability() - caps =  39\n"));
    EXPECT_EQ(MQ2_VCTF_QuerySvi2TelemetryCapability(gpu(), 8, &word), 1);
    float value = 0;
    EXPECT_EQ(MQ2_VCTF_GetSVITelemetry(gpu(), 0, 2, &value), 0);
    EXPECT_FLOAT_EQ(value, 3.5f);
    const std::size_t asked = voltage().script.callsOf("GetSVITelemetry").size();
    EXPECT_EQ(MQ2_VCTF_GetSVITelemetry(gpu(), 0, 4, &value), 1);
    EXPECT_TRUE(logged("MQ2_VCTF_GetSVITelemetry() - Invalid Param = 4\n"));
    EXPECT_EQ(voltage().script.callsOf("GetSVITelemetry").size(), asked);
    // Regulator information within the caller's length.
    char info[8];
    EXPECT_EQ(MQ2_VCTF_QueryVRVendorInfo(gpu(), 0, info, sizeof info), 1);
    voltage().vrInfo = true;
    EXPECT_EQ(MQ2_VCTF_QueryVRVendorInfo(gpu(), 0, info, sizeof info), 0);
    EXPECT_STREQ(info, "VR vend");
    EXPECT_EQ(MQ2_VCTF_QueryVRVendorInfo(gpu(), 1, info, sizeof info), 1);
    std::uint8_t supported = 9;
    EXPECT_EQ(MQ2_VCTF_IsDisplayVRPowerDetailsSupported(gpu(), &supported), 0);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(MQ2_VCTF_DisplayVRPowerDetails(gpu()), 0);
    EXPECT_EQ(MQ2_VCTF_DisplayVRPowerDetails(die()), 3);
    EXPECT_EQ(MQ2_VCTF_DisplayVRPowerDetails(unknownHandle()), 1);
    EXPECT_TRUE(logged("MQ2_VCTF_DisplayVRPowerDetails - invalid device.\n"));
    EXPECT_EQ(MQ2_VCTF_LoadVoltageLookupTable(gpu(), "lookup.txt", 0, 0), 0);
    EXPECT_EQ(voltage().script.callsOf("LoadVoltageLookupTable").back(), "LoadVoltageLookupTable(0,lookup.txt)");
    EXPECT_EQ(MQ2_VCTF_Reserved1(gpu()), 3);
    EXPECT_EQ(MQ2_VCTF_Reserved10(gpu()), 3);
}

// The VID and power-state voltage controls, when a device has them: reading and setting by method, the
// firmware's view moved first while DPM runs, capabilities, lists and the VID table.
TEST_F(VoltageApiTest, VidAndPowerStateMethods)
{
    auto& vid = *(m_system.gpu.vid = std::make_unique<ScriptedVIDVoltage>());
    auto& powerState = *(m_system.gpu.powerState = std::make_unique<ScriptedPowerStateVoltage>());
    ScriptedGavrel& gavrel = *m_system.gpu.gavrel;
    gavrel.indexes[0].enabled = true;
    powerState.rails[4] = {0.95, 0x10, {900, 950}, true};
    powerState.rails[0] = {0.80, 0x01, {}, true};
    vid.rails[0] = {0.82, 0x43, {800, 825}, true};
    vid.rails[2] = {1.35, 0x02, {}, true};

    // VDDGfx reads 0.0 through the hardware control and has no VID rail: the power-state control answers.
    double volts = -1;
    std::uint32_t used = 0;
    EXPECT_EQ(MQ2_VCTF_GetVoltage(gpu(), &volts, 8, 0, &used), 0);
    EXPECT_DOUBLE_EQ(volts, 0.95);
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(countLogged(" not available.\n"), 2u);
    EXPECT_TRUE(logged("VESTREL_VCTF_GetVoltage() - succeed to get voltage for voltage id = 8 with method - PP voltage "
                       "control, volt = 0.95\n"));
    EXPECT_EQ(MQ2_VCTF_GetVoltage(gpu(), &volts, 0, 2, &used), 0);
    EXPECT_DOUBLE_EQ(volts, 0.82);
    EXPECT_EQ(used, 2u);

    // Setting through VID with DPM running: a core rail goes to the firmware first, a memory rail brings
    // the DPM voltage of component 0 in line.
    struct Case {
        std::uint32_t id, method;
        bool powerStateAccepts, vidAccepts;
        std::int32_t result;
        std::uint32_t used;
        std::size_t powerStateSets, vidSets, updates;
    };
    const Case cases[] = {
        {0, 2, true, true, 0, 2, 1, 1, 0},
        {0, 2, false, true, 1, 0, 0, 0, 0},  // the firmware refused: nothing else is tried
        {2, 2, true, true, 0, 2, 0, 1, 1},
        {2, 2, true, false, 1, 0, 0, 0, 1},  // the VID control refused: a failed method
        {8, 3, true, true, 0, 3, 1, 0, 0},
    };
    for (const Case& c : cases) {
        powerState.rails[0].settable = powerState.rails[4].settable = c.powerStateAccepts;
        vid.rails[0].settable = vid.rails[2].settable = c.vidAccepts;
        powerState.sets.clear();
        vid.sets.clear();
        gavrel.voltageUpdates.clear();
        used = 0;
        EXPECT_EQ(MQ2_VCTF_SetVoltage(gpu(), c.id, c.method, &used, 0.9), c.result) << c.id;
        EXPECT_EQ(used, c.used) << c.id;
        EXPECT_EQ(powerState.sets.size(), c.powerStateSets) << c.id;
        EXPECT_EQ(vid.sets.size(), c.vidSets) << c.id;
        EXPECT_EQ(gavrel.voltageUpdates.size(), c.updates) << c.id;
    }
    // DPM off: the power-state method fails, and VID sets no firmware rail.
    gavrel.indexes[0].enabled = false;
    powerState.rails[4].settable = vid.rails[0].settable = true;
    powerState.sets.clear();
    EXPECT_EQ(MQ2_VCTF_SetVoltage(gpu(), 8, 3, &used, 0.9), 1);
    EXPECT_TRUE(logged("VESTREL_VCTF_SetVoltage() - failed to set voltage for voltage id = 8 with Gavrel method.\n"));
    EXPECT_EQ(MQ2_VCTF_SetVoltage(gpu(), 0, 2, &used, 0.9), 0);
    EXPECT_TRUE(powerState.sets.empty());

    // Capabilities, lists and the VID table.
    std::uint32_t word = kMarker;
    EXPECT_EQ(MQ2_VCTF_QueryVoltageCap(gpu(), 0, 2, &word), 0);
    EXPECT_EQ(word, 0x23u);
    EXPECT_EQ(MQ2_VCTF_QueryVoltageCap(gpu(), 8, 3, &word), 0);
    EXPECT_EQ(word, 0x08u);
    std::vector<std::int32_t> values(MQ2_VCTF_VOLTAGE_LIST_SIZE, -1);
    std::int32_t count = -1;
    EXPECT_EQ(MQ2_VCTF_GetVoltageList(gpu(), values.data(), &count, 8, 0), 0); // through the power-state list
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values[1], 950);
    EXPECT_TRUE(logged("VESTREL_VCTF_GetVoltageList() - VID voltage control for voltage id = 8 not available.\n"));
    std::uint32_t table[4] = {};
    EXPECT_EQ(MQ2_VCTF_GetVoltageTable(gpu(), table, 4, 0), 0);
    EXPECT_EQ(table[1], 825u);
    EXPECT_EQ(MQ2_VCTF_GetVoltageTable(gpu(), table, 1, 0), 1); // more rows than room
    EXPECT_EQ(MQ2_VCTF_GetVoltageTable(gpu(), table, 4, 8), 1);
    // The VID control answers the rail capability ids it serves, not the hardware-only ones.
    vid.rails[1] = {};
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 3), 0); // rail 1
    vid.rails[26] = {};
    EXPECT_EQ(MQ2_VCTF_QueryVoltageControlCapability(gpu(), 6), 3); // rail 26: voltage control only
}

TEST_F(VoltageApiTest, Currents)
{
    EXPECT_EQ(MQ2_VCTF_QueryCurrentControlCapability(gpu(), 1), 1);
    current().setFlag(11, true);
    EXPECT_EQ(MQ2_VCTF_QueryCurrentControlCapability(gpu(), 1), 0);
    EXPECT_EQ(MQ2_VCTF_QueryCurrentControlCapability(gpu(), 10), 3); // flag 2
    current().setFlag(2, true);
    EXPECT_EQ(MQ2_VCTF_QueryCurrentControlCapability(gpu(), 10), 0);
    EXPECT_EQ(MQ2_VCTF_QueryCurrentControlCapability(gpu(), 13), 1);
    EXPECT_EQ(MQ2_VCTF_QueryCurrentControlCapability(gpu(), 15), 1);
    current().currents = {{0, 12.5}, {5, 0.0}};
    double amperes = -1;
    EXPECT_EQ(MQ2_VCTF_GetCurrent(gpu(), &amperes, 0), 0);
    EXPECT_DOUBLE_EQ(amperes, 12.5);
    for (std::uint32_t id = 1; id <= 14; ++id) {
        const std::int32_t expected = id == 5 || id == 6 ? 0 : 1;
        EXPECT_EQ(MQ2_VCTF_GetCurrent(gpu(), &amperes, id), expected) << id;
    }
    current().telemetry = {3};
    EXPECT_EQ(MQ2_VCTF_IsCurrentTelemetrySupported(gpu(), 3), 0);
    EXPECT_EQ(MQ2_VCTF_IsCurrentTelemetrySupported(gpu(), 2), 1);
    EXPECT_EQ(MQ2_VCTF_IsCurrentTelemetrySupported(gpu(), 7), 1);
    EXPECT_EQ(VESTREL_VCTF_GetCurrent(m_device, &amperes, 0), 0);
    m_system.gpu.current.reset();
    EXPECT_EQ(MQ2_VCTF_GetCurrent(gpu(), &amperes, 0), 1);
    EXPECT_EQ(amperes, 0.0);
}

TEST_F(VoltageApiTest, ExceptionsGiveOneAndTheirLine)
{
    voltage().script.raises["GetVoltage"] = Raise::Runtime;
    double volts = 0;
    std::uint32_t used = 0;
    EXPECT_EQ(MQ2_VCTF_GetVoltage(gpu(), &volts, 0, 1, &used), 1);
    EXPECT_TRUE(logged("MQ2_VCTF_GetVoltage() - unexpected error : scripted failure\n"));
}

} // namespace
} // namespace hvx::test
