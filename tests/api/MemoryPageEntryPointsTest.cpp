// The entry points the memory pages add: the error-detection counters, EDC injection, training times,
// channel names and training quality (statuses, name copies, catches), the DPM monitor status, one SMC
// message and the serial-id bytes; on the scripted device and on Tarsa21 devices, which have none of the
// error-detection controls.
#include "ScriptedApiFixture.h"
#include "api/VestrelEDC.h"

#include <gtest/gtest.h>

#include <functional>

namespace hvx::test {
namespace {

// Every call of the two control families, as one table.
std::vector<std::pair<const char*, std::function<std::int32_t(DeviceData*)>>> familyCalls()
{
    static std::uint32_t a = 0, b = 0, c = 0;
    static std::uint64_t wide = 0;
    static double rate = 0.0;
    static char text[32];
    return {
        {"GetMCTiles", [](DeviceData* d) { return VESTREL_EDC_GetMCTiles(d, &a); }},
        {"GetMCTileName", [](DeviceData* d) { return VESTREL_EDC_GetMCTileName(d, 0, text, sizeof text); }},
        {"GetNoOfCounters", [](DeviceData* d) { return VESTREL_EDC_GetNoOfCounters(d, &a, &b, &c); }},
        {"GetCounterProperty", [](DeviceData* d) { return VESTREL_EDC_GetCounterProperty(d, 0, 1, &a); }},
        {"GetCounterName", [](DeviceData* d) { return VESTREL_EDC_GetCounterName(d, 0, 1, text, sizeof text); }},
        {"GetCounterEventName", [](DeviceData* d) { return VESTREL_EDC_GetCounterEventName(d, 0, 1, text, 32); }},
        {"GetErrorRateFieldName", [](DeviceData* d) { return VESTREL_EDC_GetErrorRateFieldName(d, 0, 1, text, 32); }},
        {"SetEventID", [](DeviceData* d) { return VESTREL_EDC_SetEventID(d, 0, 1, 2); }},
        {"ResetCounters", [](DeviceData* d) { return VESTREL_EDC_ResetCounters(d, 0); }},
        {"LatchCounters", [](DeviceData* d) { return VESTREL_EDC_LatchCounters(d, 0); }},
        {"ReadCounter", [](DeviceData* d) { return VESTREL_EDC_ReadCounter(d, 0, 1, &wide); }},
        {"ReadErrorRateField", [](DeviceData* d) { return VESTREL_EDC_ReadErrorRateField(d, 0, 1, &rate); }},
        {"HasEDCHardwareCountBug", [](DeviceData* d) { return VESTREL_EDC_HasEDCHardwareCountBug(d, &a); }},
        {"HasARBCounters", [](DeviceData* d) { return VESTREL_EDC_HasARBCounters(d, &a); }},
        {"GetEDCReadErrorInjection", [](DeviceData* d) { return VESTREL_MC_GetEDCReadErrorInjection(d, 0, &a, &b); }},
        {"SetEDCReadErrorInjection", [](DeviceData* d) { return VESTREL_MC_SetEDCReadErrorInjection(d, 0, 1, 2); }},
        {"GetEDCWriteErrorInjection", [](DeviceData* d) { return VESTREL_MC_GetEDCWriteErrorInjection(d, 0, &a, &b); }},
        {"SetEDCWriteErrorInjection", [](DeviceData* d) { return VESTREL_MC_SetEDCWriteErrorInjection(d, 0, 1, 2); }},
        {"GetMaxTrainigTime", [](DeviceData* d) { return VESTREL_MC_GetMaxTrainigTime(d, &a, &b); }},
        {"MaxTrainigTimeReset", [](DeviceData* d) { return VESTREL_MC_MaxTrainigTimeReset(d, 0); }},
        {"GetChannels", [](DeviceData* d) { return VESTREL_MC_GetChannels(d, &a); }},
        {"GetSubChannels", [](DeviceData* d) { return VESTREL_MC_GetSubChannels(d, &a); }},
        {"GetChannelName", [](DeviceData* d) { return VESTREL_MC_GetChannelName(d, 0, text, sizeof text); }},
        {"GetSubChannelName", [](DeviceData* d) { return VESTREL_MC_GetSubChannelName(d, 0, text, sizeof text); }},
        {"SetQualityCheckControl", [](DeviceData* d) { return VESTREL_MC_SetQualityCheckControl(d, 1, 0, 5); }},
        {"GetQualityCheckControl", [](DeviceData* d) { return VESTREL_MC_GetQualityCheckControl(d, 1, 0, &a); }},
        {"GetTrainingCount", [](DeviceData* d) { return VESTREL_MC_GetTrainingCount(d, 0, 1, &a); }},
        {"ResetTrainingCount", [](DeviceData* d) { return VESTREL_MC_ResetTrainingCount(d, 0, 1); }},
        {"GetQualityCheckCounter", [](DeviceData* d) { return VESTREL_MC_GetQualityCheckCounter(d, 0, 1, &a); }},
        {"ResetQualityCheckCounter", [](DeviceData* d) { return VESTREL_MC_ResetQualityCheckCounter(d, 0, 1); }},
    };
}

using MemoryEntryPointsOnTarsa21 = TwoGpuApiTest;

TEST_F(MemoryEntryPointsOnTarsa21, EveryDeviceAnswersNotSupportedAndABadHandleOne)
{
    start();
    DeviceData* bad = reinterpret_cast<DeviceData*>(0x10);
    for (const auto& call : familyCalls()) {
        EXPECT_EQ(call.second(m_handles[0]), 3) << call.first;
        EXPECT_EQ(call.second(bad), 1) << call.first;
    }
}

class MemoryEntryPointsTest : public ScriptedApiTest {
protected:
    void SetUp() override
    {
        ScriptedApiTest::SetUp();
        m_system.gpu.edcCounters = std::make_unique<ScriptedEdcCounters>();
        m_system.gpu.edcInjection = std::make_unique<ScriptedEdcInjection>();
        start();
    }
    ScriptedEdcCounters& edc() { return *m_system.gpu.edcCounters; }
    ScriptedEdcInjection& injection() { return *m_system.gpu.edcInjection; }
};

TEST_F(MemoryEntryPointsTest, ErrorDetectionCountersAnswerFromTheControl)
{
    for (const auto& call : familyCalls())
        EXPECT_EQ(call.second(m_device), 0) << call.first;
    std::uint32_t tiles = 0, counters = 0, fields = 0;
    ASSERT_EQ(VESTREL_EDC_GetMCTiles(m_device, &tiles), 0);
    ASSERT_EQ(VESTREL_EDC_GetNoOfCounters(m_device, &counters, &fields, nullptr), 0);
    EXPECT_EQ(tiles, 2u);
    EXPECT_EQ(counters, 14u);
    EXPECT_EQ(fields, 2u);
    // Names: at most length - 1 characters and a NUL.
    char name[5] = {'x', 'x', 'x', 'x', 'x'};
    ASSERT_EQ(VESTREL_EDC_GetCounterName(m_device, 0, 12, name, sizeof name), 0);
    EXPECT_STREQ(name, "Coun");
    edc().values[{1, 3}] = 0x123456789ull;
    std::uint64_t value = 0;
    ASSERT_EQ(VESTREL_EDC_ReadCounter(m_device, 1, 3, &value), 0);
    EXPECT_EQ(value, 0x123456789ull);
    edc().latchAccepted = false;
    EXPECT_EQ(VESTREL_EDC_LatchCounters(m_device, 0), 3);
    // A failing read: its text on the Error stream and 1.
    edc().failingCounters.insert({0, 1});
    EXPECT_EQ(VESTREL_EDC_ReadCounter(m_device, 0, 1, &value), 1);
    EXPECT_TRUE(errorLogged("counter read failed"));
}

TEST_F(MemoryEntryPointsTest, InjectionTrainingAndQualityCalls)
{
    std::uint32_t counter = 0, channel = 0;
    ASSERT_EQ(VESTREL_MC_SetEDCWriteErrorInjection(m_device, 9, 4, 5), 0);
    ASSERT_EQ(VESTREL_MC_GetEDCWriteErrorInjection(m_device, 9, &counter, &channel), 0);
    EXPECT_EQ(counter, 4u);
    EXPECT_EQ(channel, 5u);
    std::uint32_t count = 0;
    injection().channels = 8;
    ASSERT_EQ(VESTREL_MC_GetSubChannels(m_device, &count), 0);
    EXPECT_EQ(count, 16u);
    char name[8] = {};
    ASSERT_EQ(VESTREL_MC_GetSubChannelName(m_device, 3, name, sizeof name), 0);
    EXPECT_STREQ(name, "B1");
    // Ids outside the lists give 1.
    std::uint32_t value = 0;
    EXPECT_EQ(VESTREL_MC_GetQualityCheckControl(m_device, 3, 0, &value), 1);
    EXPECT_EQ(VESTREL_MC_GetTrainingCount(m_device, 0, 0, &value), 1);
    EXPECT_EQ(VESTREL_MC_GetQualityCheckCounter(m_device, 0, 5, &value), 1);
    // A refusal: 1 for the injection calls, 3 for the training time.
    injection().accepted = false;
    EXPECT_EQ(VESTREL_MC_SetEDCReadErrorInjection(m_device, 0, 1, 1), 1);
    EXPECT_EQ(VESTREL_MC_GetMaxTrainigTime(m_device, &value, &value), 3);
    EXPECT_EQ(VESTREL_MC_MaxTrainigTimeReset(m_device, 0), 3);
    // Exceptions: a standard one's text; another one the injection call's own line; 1 either way.
    injection().script.raises["GetRead"] = Raise::Other;
    EXPECT_EQ(VESTREL_MC_GetEDCReadErrorInjection(m_device, 0, &counter, &channel), 1);
    EXPECT_TRUE(errorLogged("Unknown error in VESTREL_MC_GetEDCReadErrorInjection()"));
    injection().script.raises["GetChannels"] = Raise::Runtime;
    injection().script.text = "channel table lost";
    EXPECT_EQ(VESTREL_MC_GetChannels(m_device, &count), 1);
    EXPECT_TRUE(errorLogged("channel table lost"));
}

TEST_F(MemoryEntryPointsTest, SerialIdDpmMonitorAndSmcMessage)
{
    std::int32_t size = -1;
    EXPECT_EQ(VESTREL_SID_GetSerialIdDataSizeInBytes(m_device, &size), 1);
    EXPECT_EQ(size, -1);
    m_system.gpu.serialId = std::make_unique<ScriptedSerialId>();
    m_system.gpu.serialId->setBytes({0x12, 0xAB, 0x05});
    ASSERT_EQ(VESTREL_SID_GetSerialIdDataSizeInBytes(m_device, &size), 0);
    EXPECT_EQ(size, 3);
    std::uint8_t byte = 0;
    ASSERT_EQ(VESTREL_SID_GetSerialIDData(m_device, 1, &byte), 0);
    EXPECT_EQ(byte, 0xAB);

    std::uint32_t value = 0;
    EXPECT_EQ(VESTREL_DPM_GetDPMMonitorStatus(m_device, 0, &value), 1);
    EXPECT_EQ(VESTREL_DPM_GetDPMMonitorStatus(m_device, 11, &value), 1);
    EXPECT_EQ(VESTREL_DPM_GetDPMMonitorStatus(reinterpret_cast<DeviceData*>(0x10), 1, &value), 1);
    // The scripted device has no GPU mailbox control.
    EXPECT_EQ(VESTREL_SMC_SendMsg(m_device, 0x5A, nullptr, nullptr), 3);
    EXPECT_EQ(VESTREL_SMC_SendMsg(reinterpret_cast<DeviceData*>(0x10), 0x5A, nullptr, nullptr), 1);
}

} // namespace
} // namespace hvx::test
