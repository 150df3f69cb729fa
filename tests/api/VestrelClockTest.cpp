// The first-generation clock, LCLK DPM, power-state support and video PLL calls on the scripted test
// device, and the scripted device's adoption by the registry.
#include "ScriptedApiFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/Tool.h"

namespace hvx::test {
namespace {

constexpr std::uint32_t kMarker = 0xA5A5A5A5u;

class VestrelClockTest : public ScriptedApiTest {
protected:
    void SetUp() override
    {
        ScriptedApiTest::SetUp();
        clock().domains[0] = ScriptedClock{0x3, 80000, 0x9, 4, 2.0, {}, {}, {}, {}, "SCLK"};
        observation().outputs[0] = {"REFCLK", "SCLK / 2"};
        observation().outputs[9] = {std::string(300, 'x')};
        start();
    }
};

TEST_F(VestrelClockTest, TheScriptedDevicesAreListedAsEnumerationListsThem)
{
    std::uint32_t count = 0;
    const std::pair<MQJ_DEVICE_TYPE, std::uint32_t> kinds[] = {{MQJ_DEVICE_TYPE_GRAPHICS, 1},
                                                                {MQJ_DEVICE_TYPE_PACKAGE, 1},
                                                                {MQJ_DEVICE_TYPE_DIE, 1},
                                                                {MQJ_DEVICE_TYPE_CCD, 2},
                                                                {MQJ_DEVICE_TYPE_CORE, 4}};
    for (const auto& [kind, expected] : kinds) {
        EXPECT_EQ(MQ2_DEVICE_GetCount(kind, &count), 0) << kind;
        EXPECT_EQ(count, expected) << kind;
    }
    std::uint32_t handle = 0;
    EXPECT_EQ(MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_GRAPHICS, 0, &handle), 0);
    EXPECT_EQ(handle, gpu());
    std::uint32_t fromRecord = 0;
    EXPECT_EQ(VESTREL_GetMQ2HandleFromDevice(m_device, &fromRecord), 0);
    EXPECT_EQ(fromRecord, gpu());
    MQJ_DEVICE_TYPE childKind = 0;
    EXPECT_EQ(MQ2_DEVICE_GetChildInfo(die(), &childKind, &count), 0);
    EXPECT_EQ(childKind, MQJ_DEVICE_TYPE_CCD);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(MQ2_DEVICE_GetChildHandle(m_system.ccdHandles[1], 1, &handle), 0);
    EXPECT_EQ(handle, m_system.coreHandles[3]);
    // The registry's reset releases them: the old handles name nothing, the controls stay with the test.
    CTool::ResetForTests();
    std::uint32_t capability = 0;
    EXPECT_EQ(MQ2_CLOCK_QueryClock(gpu(), 0, &capability), 3);
    EXPECT_EQ(VESTREL_CLOCK_QueryClock(m_device, 0, &capability), 1);
    EXPECT_TRUE(clock().script.callsOf("QueryDomain").empty());
}

// One row per first-generation call: the call with a device handle.
struct FirstGenerationRow {
    const char* name;
    std::function<std::int32_t(DeviceData*)> call;
    std::int32_t valid; // the status on the scripted device
};

std::vector<FirstGenerationRow> firstGeneration()
{
    static std::uint32_t a = 0, b = 0, c = 0;
    static double d = 0;
    static char text[VESTREL_CLOCK_NAME_SIZE];
    static std::int32_t first = 0, second = 0;
    static const std::uint32_t on = 1;
    return {
        // Forwarders: the second-generation status passes through (3 for an id the call does not serve).
        {"VESTREL_CLOCK_GetClocks", [](DeviceData* h) { return VESTREL_CLOCK_GetClocks(h, &a, nullptr, 0); }, 1},
        {"VESTREL_CLOCK_SetClocks",
         [](DeviceData* h) { return VESTREL_CLOCK_SetClocks(h, 0, &a, 0, &b, 0); }, 0},
        {"VESTREL_CLOCK_SetClock", [](DeviceData* h) { return VESTREL_CLOCK_SetClock(h, 97, 1, 0); }, 3},
        {"VESTREL_CLOCK_GetClock", [](DeviceData* h) { return VESTREL_CLOCK_GetClock(h, 0, &a, 0); }, 0},
        {"VESTREL_CLOCK_GetClockStatus", [](DeviceData* h) { return VESTREL_CLOCK_GetClockStatus(h, 0, 11, &a); },
         3},
        {"VESTREL_CLOCK_QueryClock", [](DeviceData* h) { return VESTREL_CLOCK_QueryClock(h, 62, &a); }, 3},
        {"VESTREL_CLOCK_GetPLLClock", [](DeviceData* h) { return VESTREL_CLOCK_GetPLLClock(h, 12, &a, 0); }, 1},
        {"VESTREL_CLOCK_GetRefClock", [](DeviceData* h) { return VESTREL_CLOCK_GetRefClock(h, 11, &a, 0); }, 1},
        {"VESTREL_CLOCK_GetClockDivider", [](DeviceData* h) { return VESTREL_CLOCK_GetClockDivider(h, 0, &a, &d); },
         0},
        {"VESTREL_CLOCK_SetClockDivider", [](DeviceData* h) { return VESTREL_CLOCK_SetClockDivider(h, 26, 0, 1.0); },
         3},
        {"VESTREL_CLOCK_GetClockStretcherStatus",
         [](DeviceData* h) { return VESTREL_CLOCK_GetClockStretcherStatus(h, 1, &a); }, 1},
        {"VESTREL_CLOCK_GetJIRInstCount", [](DeviceData* h) { return VESTREL_CLOCK_GetJIRInstCount(h, 0, &a); }, 0},
        {"VESTREL_CLOCK_EnableDisableClockFeature",
         [](DeviceData* h) { return VESTREL_CLOCK_EnableDisableClockFeature(h, 0, 1, &on); }, 3},
        {"VESTREL_CLOCK_SetDeepSleepFrequency",
         [](DeviceData* h) { return VESTREL_CLOCK_SetDeepSleepFrequency(h, 0, &a); }, 1},
        {"VESTREL_CLOCK_GetNoClockCounters", [](DeviceData* h) { return VESTREL_CLOCK_GetNoClockCounters(h, &a); },
         0},
        {"VESTREL_CLOCK_GetClockCounterInfo",
         [](DeviceData* h) { return VESTREL_CLOCK_GetClockCounterInfo(h, 0, text, &a); }, 1},
        {"VESTREL_CLOCK_GetClockCounter", [](DeviceData* h) { return VESTREL_CLOCK_GetClockCounter(h, text, 0, &a); },
         1},
        {"VESTREL_CLOCK_GetClockCounterCount",
         [](DeviceData* h) { return VESTREL_CLOCK_GetClockCounterCount(h, 0, &a); }, 1},
        // Own bodies.
        {"VESTREL_CLOCK_GetDefaultClocks", [](DeviceData* h) { return VESTREL_CLOCK_GetDefaultClocks(h, &a, &b); },
         0},
        {"VESTREL_CLOCK_QueryCapability", [](DeviceData* h) { return VESTREL_CLOCK_QueryCapability(h, 1); }, 0},
        {"VESTREL_CLOCK_GetCGOutputClockDescription",
         [](DeviceData* h) { return VESTREL_CLOCK_GetCGOutputClockDescription(h, 1, 1, text); }, 0},
        {"VESTREL_CLOCK_SetCGClockOutputPinControl",
         [](DeviceData* h) { return VESTREL_CLOCK_SetCGClockOutputPinControl(h, 1, 1); }, 0},
        {"VESTREL_CLOCK_RealTimeClockInfo", [](DeviceData* h) { return VESTREL_CLOCK_RealTimeClockInfo(h); }, 0},
        {"VESTREL_CLOCK_GetRealTimeClockInfo",
         [](DeviceData* h) { return VESTREL_CLOCK_GetRealTimeClockInfo(h, &first, &second, 1); }, 0},
        {"VESTREL_CLOCK_UpdateLCLKDPMTable", [](DeviceData* h) { return VESTREL_CLOCK_UpdateLCLKDPMTable(h, 1); }, 3},
        {"VESTREL_CLOCK_GetLCLKDPMStateInfo",
         [](DeviceData* h) { return VESTREL_CLOCK_GetLCLKDPMStateInfo(h, 0, 1, &a); }, 3},
        {"VESTREL_CLOCK_SetLCLKDPMStateInfo",
         [](DeviceData* h) { return VESTREL_CLOCK_SetLCLKDPMStateInfo(h, 0, 1, 0); }, 3},
        {"VESTREL_CLOCK_GetLCLKDPMPCIEStateInfo",
         [](DeviceData* h) { return VESTREL_CLOCK_GetLCLKDPMPCIEStateInfo(h, 0, 2, &a); }, 3},
        {"VESTREL_CLOCK_SetLCLKDPMPCIEStateInfo",
         [](DeviceData* h) { return VESTREL_CLOCK_SetLCLKDPMPCIEStateInfo(h, 0, 2, 0); }, 3},
        {"VESTREL_CLOCK_GetLCLKDPMAMSetting",
         [](DeviceData* h) { return VESTREL_CLOCK_GetLCLKDPMAMSetting(h, 0, 15, &a); }, 3},
        {"VESTREL_CLOCK_SetLCLKDPMAMSetting",
         [](DeviceData* h) { return VESTREL_CLOCK_SetLCLKDPMAMSetting(h, 0, 15, 0); }, 3},
        {"VESTREL_CLOCK_LCLKDPMLoadSettingsFromFile",
         [](DeviceData* h) { return VESTREL_CLOCK_LCLKDPMLoadSettingsFromFile(h, "lclk.txt"); }, 3},
        {"VESTREL_CLOCK_LCLKDPMSaveSettingsToFile",
         [](DeviceData* h) { return VESTREL_CLOCK_LCLKDPMSaveSettingsToFile(h, "lclk.txt"); }, 3},
        // No device has a Gavrel control yet: every kind answers 1.
        {"VESTREL_PP_QueryGavrelSupport", [](DeviceData* h) { return VESTREL_PP_QueryGavrelSupport(h, 0); }, 1},
        {"VESTREL_JOQ_GetJOQCLK", [](DeviceData* h) { return VESTREL_JOQ_GetJOQCLK(h, &a, &b); }, 0},
        {"VESTREL_JOQ_UpdateUPLL", [](DeviceData* h) { return VESTREL_JOQ_UpdateUPLL(h, 0); }, 0},
        {"VESTREL_JOQ_SetUPLLSpreadSpectrum",
         [](DeviceData* h) { return VESTREL_JOQ_SetUPLLSpreadSpectrum(h, 30, 0.5); }, 0},
        {"VESTREL_JEZ_GetJEZCLK", [](DeviceData* h) { return VESTREL_JEZ_GetJEZCLK(h, &a, &c); }, 0},
        {"VESTREL_JEZ_GetJEZPLLMaxVCO", [](DeviceData* h) { return VESTREL_JEZ_GetJEZPLLMaxVCO(h, &c); }, 0},
        {"VESTREL_JEZ_SetJEZPLLSpreadSpectrumStatus",
         [](DeviceData* h) { return VESTREL_JEZ_SetJEZPLLSpreadSpectrumStatus(h, 3); }, 1},
    };
}

TEST_F(VestrelClockTest, BadStaleAndValidHandles)
{
    for (const FirstGenerationRow& row : firstGeneration()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(m_device), row.valid);
        EXPECT_EQ(row.call(nullptr), 1);
    }
    // Forwarders name the conversion in their line, own bodies themselves.
    EXPECT_EQ(countLogged("VESTREL_GetMQ2HandleFromDevice : pDeviceData invalid."), 18u);
    EXPECT_EQ(countLogged("VESTREL_CLOCK_QueryCapability : pDeviceData invalid."), 1u);
    EXPECT_EQ(countLogged("VESTREL_JEZ_GetJEZCLK : pDeviceData invalid."), 1u);
    // A handle of a stopped interface.
    ASSERT_EQ(VESTREL_DeInitialize(), 0);
    for (const FirstGenerationRow& row : firstGeneration()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(m_device), 1);
    }
    EXPECT_EQ(countLogged("pDeviceData->index invalid, check if VESTREL has been initialized properly."),
              firstGeneration().size());
    EXPECT_EQ(countLogged("unexpected error"), 0u);
}

TEST_F(VestrelClockTest, ObservationCapabilitiesOutputsAndRealTimeClocks)
{
    // Ids 0..7 with and without the answers the control can give.
    observation().capable = false;
    const std::int32_t without[] = {0, 0, 3, 1, 3, 3, 3, 1};
    for (std::uint32_t id = 0; id < 8; ++id)
        EXPECT_EQ(VESTREL_CLOCK_QueryCapability(m_device, id), without[id]) << id;
    observation().capable = true;
    observation().outputCapabilities = {0, 2};
    m_system.gpu.stretcherWord = std::make_unique<std::uint32_t>(0);
    const std::int32_t with[] = {0, 0, 0, 0, 0, 3, 0, 1};
    for (std::uint32_t id = 0; id < 8; ++id)
        EXPECT_EQ(VESTREL_CLOCK_QueryCapability(m_device, id), with[id]) << id;
    EXPECT_EQ(observation().script.callsOf("QueryOutputCapability").back(), "QueryOutputCapability(2)");

    // Outputs 1..10 map to selects 0..9; a long description is cut to the name size.
    char text[VESTREL_CLOCK_NAME_SIZE];
    EXPECT_EQ(VESTREL_CLOCK_GetCGOutputClockDescription(m_device, 1, 1, text), 0);
    EXPECT_STREQ(text, "SCLK / 2");
    EXPECT_EQ(VESTREL_CLOCK_GetCGOutputClockDescription(m_device, 1, 2, text), 1);
    EXPECT_EQ(VESTREL_CLOCK_GetCGOutputClockDescription(m_device, 10, 0, text), 0);
    EXPECT_EQ(std::string(text), std::string(255, 'x'));
    for (std::uint32_t output : {0u, 11u}) {
        EXPECT_EQ(VESTREL_CLOCK_GetCGOutputClockDescription(m_device, output, 0, text), 1);
        EXPECT_EQ(VESTREL_CLOCK_SetCGClockOutputPinControl(m_device, output, 0), 1);
    }
    EXPECT_EQ(VESTREL_CLOCK_SetCGClockOutputPinControl(m_device, 10, 0), 0);
    EXPECT_EQ(VESTREL_CLOCK_SetCGClockOutputPinControl(m_device, 2, 0), 1);
    EXPECT_EQ(observation().script.callsOf("SetCGClockOutputPinControl").front(), "SetCGClockOutputPinControl(9,0)");

    // Real-time clocks: refused refresh 1, else the two values.
    observation().realTimeFirst = 1500;
    observation().realTimeSecond = 875;
    std::int32_t first = 0, second = 0;
    EXPECT_EQ(VESTREL_CLOCK_GetRealTimeClockInfo(m_device, &first, &second, 1), 0);
    EXPECT_EQ(first, 1500);
    EXPECT_EQ(second, 875);
    observation().realTimeKnown = false;
    EXPECT_EQ(VESTREL_CLOCK_RealTimeClockInfo(m_device), 1);
    EXPECT_EQ(VESTREL_CLOCK_GetRealTimeClockInfo(m_device, &first, &second, 1), 1);

    // Default clocks.
    clock().defaultEngine = 120000;
    clock().defaultMemory = 87500;
    std::uint32_t engine = 0, memory = 0;
    EXPECT_EQ(VESTREL_CLOCK_GetDefaultClocks(m_device, &engine, &memory), 0);
    EXPECT_EQ(engine, 120000u);
    EXPECT_EQ(memory, 87500u);
    clock().defaultsKnown = false;
    EXPECT_EQ(VESTREL_CLOCK_GetDefaultClocks(m_device, &engine, &memory), 1);
    EXPECT_EQ(VESTREL_CLOCK_GetDefaultClocks(m_device, nullptr, &memory), 1);
}

TEST_F(VestrelClockTest, VideoPllPreferenceDriverClocksAndSpreadSpectrum)
{
    auto& joq = *m_system.gpu.joqPll;
    auto& jez = *m_system.gpu.jezPll;
    const std::pair<std::uint32_t, std::uint32_t> preferences[] = {{0x20, 2}, {0x30, 2}, {0x10, 1}, {0x0, 0}, {0x8, 0}};
    for (const auto& [flags, preference] : preferences) {
        std::uint32_t w1 = 7, w2 = 9;
        EXPECT_EQ(VESTREL_JOQ_SetJOQCLK(m_device, 40000, &w1, 30000, &w2, flags), 0);
        EXPECT_EQ(joq.script.callsOf("SetJOQCLK").back(), "SetJOQCLK(40000,7,30000,9," + std::to_string(preference) + ")");
        EXPECT_EQ(VESTREL_JEZ_SetJEZCLK(m_device, 50000, &w1, 45000, &w2, flags), 0);
        EXPECT_EQ(jez.script.callsOf("SetJEZCLK").back(), "SetJEZCLK(50000,7,45000,9," + std::to_string(preference) + ")");
    }
    EXPECT_EQ(clock().driverJOQ, (std::pair<std::uint32_t, std::uint32_t>{40000, 30000}));
    EXPECT_EQ(clock().driverJEZ, (std::pair<std::uint32_t, std::uint32_t>{50000, 45000}));
    // A zero clock or a refused set tells the clock control nothing.
    const std::size_t told = clock().script.callsOf("SetDriverJOQClocks").size();
    EXPECT_EQ(VESTREL_JOQ_SetJOQCLK(m_device, 0, nullptr, 30000, nullptr, 0), 0);
    joq.script.answer("SetJOQCLK", {0});
    EXPECT_EQ(VESTREL_JOQ_SetJOQCLK(m_device, 1, nullptr, 2, nullptr, 0), 1);
    EXPECT_EQ(clock().script.callsOf("SetDriverJOQClocks").size(), told);
    // Spread-spectrum states: 1 and 2 as reported, anything else 4; setting takes 1 and 2 only.
    std::uint32_t state = 0;
    for (const auto& [reported, shown] : {std::pair{1u, 1u}, std::pair{2u, 2u}, std::pair{3u, 4u}}) {
        joq.spreadState = reported;
        EXPECT_EQ(VESTREL_JOQ_GetUPLLSpreadSpectrumStatus(m_device, &state), 0);
        EXPECT_EQ(state, shown);
    }
    joq.script.answer("GetUPLLSpreadSpectrumStatus", {0});
    EXPECT_EQ(VESTREL_JOQ_GetUPLLSpreadSpectrumStatus(m_device, &state), 0);
    EXPECT_EQ(state, 4u);
    EXPECT_EQ(VESTREL_JOQ_SetUPLLSpreadSpectrumStatus(m_device, 2), 0);
    EXPECT_EQ(joq.script.callsOf("SetUPLLSpreadSpectrumStatus").back(), "SetUPLLSpreadSpectrumStatus(0)");
    EXPECT_EQ(VESTREL_JOQ_SetUPLLSpreadSpectrumStatus(m_device, 0), 1);
    EXPECT_EQ(VESTREL_JOQ_UpdateUPLL(m_device, 3), 0);
    EXPECT_EQ(joq.script.callsOf("UpdateUPLL").back(), "UpdateUPLL(1)");
}

TEST_F(ApiTest, VideoPllCallsAreInertWithoutTheirControls)
{
    install();
    ScriptedSystem system;
    system.gpu.joqPll.reset();
    system.gpu.jezPll.reset();
    system.adopt();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    DeviceData* device = enumerateAll().at(0);
    std::uint32_t a = 0, b = 0;
    double d = 0;
    EXPECT_EQ(VESTREL_JOQ_GetJOQCLK(device, &a, &b), 1);
    EXPECT_EQ(VESTREL_JOQ_UpdateUPLL(device, 0), 1);
    EXPECT_EQ(VESTREL_JOQ_GetUPLLSpreadSpectrumStatus(device, &a), 1);
    EXPECT_EQ(VESTREL_JOQ_GetUPLLSpreadSpectrum(device, &a, &d), 1);
    EXPECT_EQ(VESTREL_JEZ_UpdateJEZPLL(device, 0), 1);
    EXPECT_EQ(VESTREL_JEZ_GetJEZPLLVCO(device, &a), 1);
    EXPECT_EQ(VESTREL_JEZ_SetJEZCLK(device, 1, nullptr, 1, nullptr, 0), 1);
    // Power-state support without a Gavrel control: 1 for every kind.
    for (std::uint32_t kind = 0; kind <= 5; ++kind)
        EXPECT_EQ(VESTREL_PP_QueryGavrelSupport(device, kind), 1) << kind;
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// Device-information items 14, 17 and 21 write their "not known" value only on the kinds that have them.
TEST_F(VestrelClockTest, SecureItemsAreWrittenOnlyForTheirKinds)
{
    for (std::uint32_t item : {14u, 17u, 21u}) {
        SCOPED_TRACE(item);
        for (std::uint32_t handle : {m_system.ccdHandles[0], m_system.coreHandles[0]}) {
            std::uint32_t value = kMarker;
            EXPECT_EQ(MQ2_GetDeviceInfo(handle, item, &value), 1);
            EXPECT_EQ(value, kMarker);
        }
        // The scripted die has not done its secure check: status 1 with the item's "not known" value.
        std::uint32_t value = kMarker;
        EXPECT_EQ(MQ2_GetDeviceInfo(die(), item, &value), 1);
        EXPECT_EQ(value, item == 17 ? 0u : 255u);
    }
}

} // namespace
} // namespace hvx::test
