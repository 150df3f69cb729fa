// The DPM family on the scripted test device: component translation, the status matrix, control, level
// information with the voltage row, level switches, and the catch forms.
#include "ScriptedApiFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

constexpr std::uint32_t kMarker = 0xA5A5A5A5u;

TEST(DpmComponents, TranslateToPowerStateIndexes)
{
    const std::pair<std::int32_t, std::uint32_t> rows[] = {
        {1, 9},   {2, 0},   {9, 0},   {128, 0},  {3, 1},   {4, 4},   {8, 8},   {10, 13},  {17, 20},
        {90, 2},  {91, 3},  {93, 25}, {94, 27},  {95, 26}, {96, 28}, {99, 31}, {100, 99}, {0, 0xFFFFFFFF},
        {18, 0xFFFFFFFF}, {89, 0xFFFFFFFF}, {92, 0xFFFFFFFF}, {101, 0xFFFFFFFF}, {127, 0xFFFFFFFF}, {-1, 0xFFFFFFFF},
    };
    for (const auto& [component, index] : rows)
        EXPECT_EQ(MQ2_CLOCK_TranslateClockId(component), index) << component;
}

class DpmApiTest : public ScriptedApiTest {
protected:
    void SetUp() override
    {
        ScriptedApiTest::SetUp();
        ScriptedGavrel::Index sclk;
        sclk.current = 3;
        sclk.levels = 8;
        sclk.stateByte = 0x5;
        sclk.off = 0;
        sclk.unforced = 0;
        sclk.activity = 42;
        sclk.infoTexts = {"300 MHz", "600 MHz"};
        sclk.activeLevels = {1};
        gavrel().indexes[0] = sclk;
        ScriptedGavrel::Index pcie;
        pcie.supported = false;
        pcie.enabled = false;
        pcie.off = 1;
        pcie.unforced = 1;
        pcie.activityKnown = false;
        gavrel().indexes[4] = pcie;
        gavrel().indexes[9] = sclk; // the LCLK index of the level calls
        start();
    }
    ScriptedGavrel& gavrel() { return *m_system.gpu.gavrel; }
};

TEST_F(DpmApiTest, StatusMatrix)
{
    struct Row {
        std::int32_t component;
        std::int32_t control;
        bool present;
        std::int32_t status;
        std::uint32_t value;
        const char* message;
    };
    const Row rows[] = {
        // SCLK (index 0): supported, enabled, forced.
        {2, 1, true, 0, 2, nullptr},
        {2, 2, true, 0, 3, nullptr},
        {2, 5, true, 0, 8, nullptr},
        {2, 8, true, 0, 5, nullptr},
        {2, 9, true, 0, 1, nullptr},
        {2, 10, true, 0, 1, nullptr},
        {2, 11, true, 0, 42, nullptr},
        {128, 1, true, 0, 2, nullptr},
        {94, 2, true, 0, 0, nullptr}, // accepted here, refused by the control call
        // PCIe (index 4): not supported, off, unforced, no activity.
        {4, 1, true, 1, 0, nullptr},
        {4, 9, true, 0, 0, nullptr},
        {4, 10, true, 0, 0, nullptr},
        {4, 11, true, 3, 0, nullptr},
        {4, 3, true, 1, 0, "VESTREL_CLOCK_GetDPMStatus() : unsupported SCLK DPM control id = 3\n"},
        // Without a power-state control.
        {2, 1, false, 1, 0, nullptr},
        {2, 2, false, 0, 0, nullptr},
        {2, 5, false, 0, 0, nullptr},
        {2, 8, false, 0, 0, nullptr},
        {2, 9, false, 0, 0, nullptr},
        {2, 10, false, 0, 0, nullptr},
        {2, 11, false, 3, 0, nullptr},
        {2, 12, false, 1, 0, "VESTREL_CLOCK_GetDPMStatus() : unsupported SCLK DPM control id = 12\n"},
        // LCLK has no control on any device; other components are refused silently.
        {1, 1, true, 3, 0, nullptr},
        {18, 1, true, 1, 0, nullptr},
        {92, 1, true, 1, 0, nullptr},
        {100, 1, true, 1, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.component) + "/" + std::to_string(row.control) + (row.present ? "" : " none"));
        std::unique_ptr<ScriptedGavrel> kept;
        if (!row.present)
            kept = std::move(m_system.gpu.gavrel);
        std::uint32_t value = kMarker;
        EXPECT_EQ(MQ2_CLOCK_GetDPMStatus(gpu(), row.component, row.control, &value), row.status);
        EXPECT_EQ(value, row.value);
        if (row.message) {
            EXPECT_EQ(countLogged(row.message), 1u);
        }
        if (kept)
            m_system.gpu.gavrel = std::move(kept);
    }
    // A die or no device: 1.
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_CLOCK_GetDPMStatus(die(), 2, 1, &value), 1);
    EXPECT_EQ(MQ2_CLOCK_GetDPMStatus(unknownHandle(), 2, 1, &value), 1);
    EXPECT_EQ(value, kMarker);
    EXPECT_EQ(VESTREL_CLOCK_GetDPMStatus(m_device, 2, 1, &value), 0);
    EXPECT_EQ(value, 2u);
}

TEST_F(DpmApiTest, ControlSwitchesAndReportsARefusal)
{
    EXPECT_EQ(MQ2_CLOCK_SetDPMControl(gpu(), 2, 1, 0), 0);
    EXPECT_EQ(gavrel().script.callsOf("EnableDPM").back(), "EnableDPM(0,0)");
    EXPECT_EQ(MQ2_CLOCK_SetDPMControl(gpu(), 10, 1, 2), 1); // index 13 not in the table: refused
    EXPECT_EQ(gavrel().script.callsOf("EnableDPM").back(), "EnableDPM(13,1)");
    gavrel().enableAccepted = false;
    EXPECT_EQ(MQ2_CLOCK_SetDPMControl(gpu(), 2, 1, 2), 1);
    EXPECT_EQ(MQ2_CLOCK_SetDPMControl(gpu(), 2, 3, 2), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_SetDPMControl() : unsupported SCLK DPM control id = 3\n"), 1u);
    EXPECT_EQ(MQ2_CLOCK_SetDPMControl(gpu(), 94, 1, 2), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_SetDPMControl() : unsupported clock id = 94\n"), 1u);
    EXPECT_EQ(MQ2_CLOCK_SetDPMControl(gpu(), 1, 4, 2), 3); // no LCLK DPM control
    gavrel().controlAvailable = false;
    EXPECT_EQ(MQ2_CLOCK_SetDPMControl(gpu(), 2, 1, 2), 3);
    m_system.gpu.gavrel.reset();
    EXPECT_EQ(VESTREL_CLOCK_SetDPMControl(m_device, 2, 1, 2), 3);
}

TEST_F(DpmApiTest, LevelInformationAndTheVoltageRow)
{
    char text[32] = "";
    std::uint32_t colour = kMarker;
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 2, 6, 1, text, sizeof text, &colour), 0);
    EXPECT_STREQ(text, "600 MHz");
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 2, 6, 1, text, 4, &colour), 0);
    EXPECT_STREQ(text, "600");
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 2, 6, 5, text, sizeof text, &colour), 1);
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 2, 5, 1, text, sizeof text, &colour), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_GetDPMStateInfo() : unsupported SCLK DPM control id = 5\n"), 1u);
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 94, 6, 1, text, sizeof text, &colour), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_GetDPMStateInfo() : unsupported clock id = 94\n"), 1u);

    // The voltage row: level 2 runs 80000 (800 MHz) at 900 mV; EVV gives the level's voltage.
    m_system.gpu.hwid->reference = 0.90f;
    gavrel().dependencies[2] = {80000, 900};
    struct Row {
        float evv;
        std::uint32_t colour;
        const char* text;
    };
    const Row rows[] = {{0.95f, 0xFF000000u, "0.95"}, {0.85f, 0x0000FF00u, "0.85"}, {0.90f, kMarker, "0.90"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        gavrel().evvVoltages[800] = row.evv;
        colour = kMarker;
        EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 92, 6, 2, text, sizeof text, &colour), 0);
        EXPECT_STREQ(text, row.text);
        EXPECT_EQ(colour, row.colour);
    }
    EXPECT_EQ(gavrel().script.callsOf("GetEVVVoltage").back(), "GetEVVVoltage(800,0.9)");
    // The text is bounded by the length given.
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 92, 6, 2, text, 3, &colour), 0);
    EXPECT_STREQ(text, "0.");
    // Each step refused: 1.
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 92, 6, 3, text, sizeof text, &colour), 1);
    m_system.gpu.hwid->referenceKnown = false;
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 92, 6, 2, text, sizeof text, &colour), 1);
    m_system.gpu.hwid->referenceKnown = true;
    // Without the table: only a table-free control answers, and never the voltage row.
    m_system.gpu.gavrelTable.reset();
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 2, 6, 1, text, sizeof text, &colour), 1);
    gavrel().tableFree = true;
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 2, 6, 0, text, sizeof text, &colour), 0);
    EXPECT_STREQ(text, "300 MHz");
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateInfo(gpu(), 92, 6, 2, text, sizeof text, &colour), 1);
    m_system.gpu.hwid.reset();
    EXPECT_EQ(VESTREL_CLOCK_GetDPMStateInfo(m_device, 2, 6, 0, text, sizeof text, &colour), 1);
}

TEST_F(DpmApiTest, LevelSwitches)
{
    std::uint8_t active = 0xEE;
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateStatus(gpu(), 2, 7, 1, &active), 0);
    EXPECT_EQ(active, 1u);
    // Component 1 is index 9 of the power-state control here.
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateStatus(gpu(), 1, 7, 0, &active), 0);
    EXPECT_EQ(active, 0u);
    EXPECT_EQ(gavrel().script.callsOf("IsDpmStateActive").back(), "IsDpmStateActive(9,0)");
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateStatus(gpu(), 2, 6, 1, &active), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_GetDPMStateStatus() : unsupported SCLK DPM control id = 6\n"), 1u);
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateStatus(gpu(), 94, 7, 1, &active), 1);
    // Enable is one byte.
    EXPECT_EQ(MQ2_CLOCK_SetDPMStateControl(gpu(), 2, 7, 4, 0x100), 0);
    EXPECT_EQ(gavrel().script.callsOf("SetDPMStateEnable").back(), "SetDPMStateEnable(0,4,0)");
    EXPECT_EQ(MQ2_CLOCK_SetDPMStateControl(gpu(), 2, 7, 4, 1), 0);
    EXPECT_EQ(VESTREL_CLOCK_GetDPMStateStatus(m_device, 2, 7, 4, &active), 0);
    EXPECT_EQ(active, 1u);
    EXPECT_EQ(MQ2_CLOCK_SetDPMStateControl(gpu(), 2, 8, 4, 1), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_SetDPMStateControl() : unsupported DPM control id = 8\n"), 1u);
    EXPECT_EQ(MQ2_CLOCK_SetDPMStateControl(gpu(), 94, 7, 4, 1), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_SetDPMStateControl() : unsupported DPM component id = 94\n"), 1u);
    m_system.gpu.gavrel.reset();
    EXPECT_EQ(MQ2_CLOCK_GetDPMStateStatus(gpu(), 2, 7, 1, &active), 1);
    EXPECT_EQ(MQ2_CLOCK_SetDPMStateControl(gpu(), 2, 7, 1, 1), 1);
}

TEST_F(DpmApiTest, ExceptionsKeepTheirOwnCatch)
{
    std::uint32_t value = 0;
    gavrel().script.text = "table gone";
    gavrel().script.raises["GetCurrentDPMState"] = Raise::Runtime;
    EXPECT_EQ(MQ2_CLOCK_GetDPMStatus(gpu(), 2, 2, &value), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_GetDPMStatus() : table gone\n"), 1u);
    gavrel().script.raises["GetCurrentDPMState"] = Raise::Other;
    EXPECT_EQ(MQ2_CLOCK_GetDPMStatus(gpu(), 2, 2, &value), 1);
    EXPECT_EQ(countLogged("MQ2_CLOCK_GetDPMStatus() - unexpected error\n"), 1u);
    gavrel().script.raises["EnableDPM"] = Raise::OutOfRange;
    EXPECT_EQ(MQ2_CLOCK_SetDPMControl(gpu(), 2, 1, 2), 1);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_SetDPMControl() : table gone\n"), 1u);
    gavrel().script.raises["SetDPMStateEnable"] = Raise::Other;
    EXPECT_EQ(VESTREL_CLOCK_SetDPMStateControl(m_device, 2, 7, 1, 1), 1);
    EXPECT_EQ(countLogged("MQ2_CLOCK_SetDPMStateControl() - unexpected error\n"), 1u);
}

} // namespace
} // namespace hvx::test
