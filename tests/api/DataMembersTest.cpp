// The members that differ from the power-management table: the Tarsa21's calibration and clock data over
// its own controls, the MP2 and thermal-monitor texts, and an exception from each member's control.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DataInterfaceFixture.h"
#include "chips/tarsa2x/Tarsa21BTCControl.h"

namespace hvx::test {
namespace {

class DataMembersTest : public DataInterfaceTest {
protected:
    CBTCControl* btc() { return CTool::Instance().GetGraphicsDevice(0)->GetBTCControl(); }
    // The test-mailbox messages since the last call.
    std::size_t messages()
    {
        const std::size_t n = m_sim.testMailbox->log().size();
        m_sim.testMailbox->clearLog();
        return n;
    }
};

TEST_F(DataMembersTest, CalibrationDataItemsAndSnapshots)
{
    std::int32_t supported = 0;
    ASSERT_EQ(MQ2_BTCDATA_QueryInterfaceSupport(m_gpu, &supported), 0);
    ASSERT_EQ(supported, 1);
    for (std::uint32_t handle : {m_gpu, m_package, unknown()}) {
        supported = 7;
        EXPECT_EQ(MQ2_BTCDATA_QueryExternalSupport(handle, &supported), 3);
        EXPECT_EQ(supported, 0);
    }
    EXPECT_EQ(MQ2_BTCDATA_QueryInterfaceSupport(m_package, &supported), 3);
    EXPECT_TRUE(line("Error", "MQ2_BTCDATA_QueryInterfaceSupport() - unsupported device found."));
    std::uint32_t size = 0, count = 0;
    EXPECT_EQ(MQ2_BTCDATA_GetVariablesCount(m_gpu, &size, &count), 0);
    EXPECT_EQ(count, 0u) << "no descriptors before initialisation";
    ASSERT_EQ(MQ2_BTCDATA_InitializeInterface(m_gpu, 0), 0);
    EXPECT_TRUE(line("Debug", "VESTREL_BTC_InitializeInterface() - done."));
    ASSERT_EQ(MQ2_BTCDATA_GetVariablesCount(m_gpu, &size, &count), 0);
    EXPECT_EQ(count, 4u * 67u);
    EXPECT_EQ(size, 12u * 67u);
    BTCVariableDescriptor d{};
    ASSERT_TRUE(btc()->GetParamConfigByIndex(1, &d));
    std::uint32_t value = 0;
    const std::pair<std::uint32_t, std::uint32_t> items[] = {
        {1, static_cast<std::uint32_t>(d.Offset)}, {3, static_cast<std::uint32_t>(d.Column)},
        {4, static_cast<std::uint32_t>(d.Type)},   {5, static_cast<std::uint32_t>(d.Size)},
        {6, static_cast<std::uint32_t>(d.Precision)}, {7, d.ReadOnce ? 1u : 0u},
        {8, d.External ? 1u : 0u},                 {9, static_cast<std::uint32_t>(btc()->GetMaxParamSize())}};
    for (const auto& [item, expected] : items) {
        EXPECT_EQ(MQ2_BTCDATA_GetVariableTypeInfo(m_gpu, 1, item, &value), 0) << item;
        EXPECT_EQ(value, expected) << item;
    }
    for (std::uint32_t bad : {0u, 2u, 10u}) {
        EXPECT_EQ(MQ2_BTCDATA_GetVariableTypeInfo(m_gpu, 1, bad, &value), 1) << bad;
        EXPECT_TRUE(line("Error", "MQ2_BTCDATA_GetVariableTypeInfo() - unsupported type information ID " +
                                      std::to_string(bad) + "."));
    }
    char name[MQ2_DATA_NAME_SIZE] = "x";
    std::int32_t capacity = 9;
    EXPECT_EQ(MQ2_BTCDATA_GetVariableNameInfo(m_gpu, 1, 2, &capacity, name), 1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(MQ2_BTCDATA_GetVariableNameInfo(m_gpu, 1, 3, &capacity, name), 0);
    EXPECT_STREQ(name, d.GroupLabel);
    EXPECT_EQ(MQ2_BTCDATA_GetVariableNameInfo(m_gpu, 1, 7, &capacity, name), 0);
    EXPECT_EQ(capacity, 256);
    EXPECT_EQ(MQ2_BTCDATA_GetVariableTypeInfo(m_gpu, count, 9, &value), 1) << "refused at index = count";
    // Two reads share a snapshot; a snapshot request makes the next read fetch all data again.
    std::uint8_t bytes[16] = {};
    std::int32_t type = 0, width = 0;
    ASSERT_EQ(MQ2_BTCDATA_RequestDataSnapshot(m_gpu), 0);
    EXPECT_FALSE(btc()->IsSnapshotTaken());
    messages();
    ASSERT_EQ(MQ2_BTCDATA_GetVariableValue(m_gpu, 0, &type, &width, bytes), 0);
    EXPECT_GT(messages(), 0u) << "the first read takes the snapshot";
    ASSERT_EQ(MQ2_BTCDATA_GetVariableValue(m_gpu, 1, &type, &width, bytes), 0);
    EXPECT_EQ(messages(), 0u) << "the second read uses it";
    ASSERT_EQ(MQ2_BTCDATA_RequestDataSnapshot(m_gpu), 0);
    ASSERT_EQ(MQ2_BTCDATA_GetVariableValue(m_gpu, 1, &type, &width, bytes), 0);
    EXPECT_GT(messages(), 0u) << "a requested snapshot is read afresh";
    EXPECT_EQ(MQ2_BTCDATA_RequestDataSnapshot(m_die), 3);
}

TEST_F(DataMembersTest, CalibrationGroupsAndSelection)
{
    ASSERT_EQ(MQ2_BTCDATA_InitializeInterface(m_gpu, 0), 0);
    const char* names[64] = {};
    std::int32_t groups = 0;
    ASSERT_EQ(MQ2_BTCDATA_GetAllGroupNames(m_gpu, names, &groups), 0);
    ASSERT_GE(groups, 3);
    char chosen[1][64] = {};
    std::strncpy(chosen[0], names[2], 63);
    char text[MQ2_DATA_TEXT_SIZE] = "kept";
    ASSERT_EQ(MQ2_BTCDATA_SetSelection(m_gpu, chosen, 1, text), 0);
    EXPECT_STREQ(text, "");
    std::vector<std::vector<char>> buffers(64, std::vector<char>(64, 'z'));
    std::vector<char*> slots;
    for (auto& b : buffers)
        slots.push_back(b.data());
    std::int32_t count = 0;
    ASSERT_EQ(MQ2_BTCDATA_GetSelection(m_gpu, slots.data(), &count), 0);
    EXPECT_EQ(count, groups) << "the count is the number of group records";
    EXPECT_STREQ(buffers[2].data(), chosen[0]);
    EXPECT_EQ(buffers[0][0], 'z');
    EXPECT_EQ(buffers[1][0], 'z');
    // Zero names: 1 and an empty text, the selection kept.
    std::strcpy(text, "kept");
    EXPECT_EQ(MQ2_BTCDATA_SetSelection(m_gpu, chosen, 0, text), 1);
    EXPECT_STREQ(text, "");
    // An unknown and a known name: 1 with the text, the known one selected alone.
    char mixed[2][64] = {"Nope", ""};
    std::strncpy(mixed[1], names[0], 63);
    EXPECT_EQ(MQ2_BTCDATA_SetSelection(m_gpu, mixed, 2, text), 1);
    EXPECT_STREQ(text, "Selected group 'Nope' is not supported by device \n");
    buffers.assign(64, std::vector<char>(64, 'z'));
    for (std::size_t i = 0; i < 64; ++i)
        slots[i] = buffers[i].data();
    ASSERT_EQ(MQ2_BTCDATA_GetSelection(m_gpu, slots.data(), &count), 0);
    EXPECT_STREQ(buffers[0].data(), names[0]);
    EXPECT_EQ(buffers[2][0], 'z');
    EXPECT_EQ(MQ2_BTCDATA_SelectAllGroups(unknown(), text), 1);
    EXPECT_STREQ(text, "selection of BTC groups failed - invalid device");
    EXPECT_EQ(MQ2_BTCDATA_SelectAllGroups(m_die, text), 3);
    EXPECT_STREQ(text, "device doesn't support BTC group selection");
    // Header and sample over the selection.
    ASSERT_EQ(MQ2_BTCDATA_SelectAllGroups(m_gpu, text), 0);
    std::vector<char> header(1 << 16), sample(1 << 16);
    std::int32_t headerLength = 0, sampleLength = 0;
    ASSERT_EQ(MQ2_BTCDATA_GetHeader(m_gpu, "GPU0", header.data(), header.size(), &headerLength), 0);
    ASSERT_EQ(MQ2_BTCDATA_GetSample(m_gpu, sample.data(), sample.size(), &sampleLength), 0);
    EXPECT_EQ(std::count(header.data(), header.data() + headerLength, ','),
              std::count(sample.data(), sample.data() + sampleLength, ','));
    EXPECT_TRUE(line("Debug", "MQ2_BTCDATA_GetSample()- BTC Data sample requested."));
}

TEST_F(DataMembersTest, CalibrationSkipSwitchIsStoredBeforeTheSupportTest)
{
    auto unsupported = std::make_unique<data::ThrowingBTC>();
    unsupported->throws = false;
    m_controls.btc = std::move(unsupported);
    EXPECT_EQ(MQ2_BTCDATA_InitializeInterface(m_gpu, 1), 3);
    EXPECT_EQ(btc()->GetResetOption(), 1) << "stored although the control offers no data";
    EXPECT_EQ(MQ2_BTCDATA_InitializeInterface(m_gpu, 0), 3);
    EXPECT_EQ(btc()->GetResetOption(), 0);
    EXPECT_EQ(MQ2_BTCDATA_InitializeInterface(m_die, 0), 3);
    EXPECT_TRUE(line("Error", "MQ2_BTCDATA_InitializeInterface() - device doesn't support BTC Data interface."));
    m_controls.vf = true;
    EXPECT_EQ(MQ2_BTCDATA_InitializeInterface(m_gpu, 0), 3);
    EXPECT_TRUE(line("Error", "MQ2_BTCDATA_InitializeInterface() - Virtual Functions are not supporting BTC log (use "
                              "corresponding Physical Function instead) "));
}

TEST_F(DataMembersTest, ClockDataOfTheTarsa21)
{
    std::int32_t supported = 0;
    ASSERT_EQ(MQ2_CLOCK_QueryInterfaceSupport(m_gpu, &supported), 0);
    EXPECT_EQ(supported, 1);
    EXPECT_TRUE(line("Debug", "MQ2_CLOCK_QueryInterfaceSupport() - CLOCK data interface supported."));
    EXPECT_EQ(MQ2_CLOCK_QueryInterfaceSupport(m_package, &supported), 3);
    EXPECT_TRUE(line("Debug", "MQ2_CLOCK_QueryInterfaceSupport() - unsupported device found."));
    std::uint32_t size = 0, count = 0;
    EXPECT_EQ(MQ2_CLOCK_GetVariablesCount(m_die, &size, &count), 3);
    EXPECT_TRUE(line("Debug", "MQ2_CLOCK_GetVariablesCount() - unsupported device type (must be GPU)."));
    char text[MQ2_DATA_TEXT_SIZE] = {};
    char many[65][64] = {};
    EXPECT_EQ(MQ2_CLOCK_SetSelection(unknown(), many, 65, text), 1);
    std::int32_t length = -1;
    ASSERT_EQ(MQ2_CLOCK_GetSample(m_gpu, text, sizeof text, &length), 0);
    EXPECT_EQ(length, 0) << "an empty sample before any selection";
    ASSERT_EQ(MQ2_CLK_QueryExternalSupport(m_gpu, &supported), 0);
    EXPECT_TRUE(logged("MQ2_CLK_QueryExternalSupport() - found KYV_GPU device.\n"));
    ASSERT_EQ(MQ2_CLK_InitializeInterface(m_gpu, 0, nullptr, text), 0) << text;
    ASSERT_EQ(MQ2_CLOCK_GetVariablesCount(m_gpu, &size, &count), 0);
    ASSERT_GT(count, 0u);
    EXPECT_TRUE(line("Debug", "MQ2_CLOCK_GetVariablesCount() - got GPU Clock control."));
    std::uint32_t value = 0;
    ASSERT_EQ(MQ2_CLOCK_GetVariableTypeInfo(m_gpu, 0, 5, &value), 0);
    EXPECT_EQ(value, 0u) << "clock variables are floats";
    float frequency = -1;
    std::int32_t type = -1, width = 0;
    MQ2_CLOCK_GetVariableValue(m_gpu, 0, &type, &width, &frequency);
    EXPECT_EQ(type, 0) << "type and size are stored before the clock is measured";
    EXPECT_EQ(width, 4);
    const char* names[64] = {};
    std::int32_t groups = 0;
    ASSERT_EQ(MQ2_CLOCK_GetAllGroupNames(m_gpu, names, &groups), 0);
    ASSERT_GT(groups, 0);
    const char one[1][64] = {};
    char first[1][64] = {};
    std::strncpy(first[0], names[0], 63);
    (void)one;
    ASSERT_EQ(MQ2_CLOCK_SetSelection(m_gpu, first, 1, text), 0);
    std::vector<char> header(1 << 16);
    ASSERT_EQ(MQ2_CLOCK_GetHeader(m_gpu, "GPU0", header.data(), header.size(), &length), 0);
    EXPECT_EQ(std::string(header.data()).rfind("GPU0 " + std::string(names[0]) + " ", 0), 0u) << header.data();
    m_controls.vf = true;
    EXPECT_EQ(MQ2_CLK_InitializeInterface(m_gpu, 0, nullptr, text), 3);
    EXPECT_STREQ(text, "ERROR: Virtual Functions are not supporting CLK (use corresponding Physical Function "
                       "instead).\n");
    EXPECT_EQ(std::strlen(text), 95u);
}

TEST_F(DataMembersTest, MultiprocessorAndMonitorTexts)
{
    std::int32_t supported = 0;
    ASSERT_EQ(MQ2_MP2DATA_QueryInterfaceSupport(m_gpu, &supported), 0);
    EXPECT_TRUE(line("Debug", "MQ2_MP2DATA_QueryInterfaceSupport() - MP2 data interface supported."));
    EXPECT_EQ(MQ2_MP2DATA_QueryInterfaceSupport(m_package, &supported), 1);
    EXPECT_TRUE(line("Debug", "MQ2_MP2DATA_QueryInterfaceSupport() - can't get valid MP2Control."));
    char text[MQ2_DATA_TEXT_SIZE] = {};
    ASSERT_EQ(MQ2_MP2DATA_InitializeInterface(m_gpu, 0, nullptr, text), 0) << text;
    std::uint32_t size = 0, count = 0;
    ASSERT_EQ(MQ2_MP2DATA_GetVariablesCount(m_gpu, &size, &count), 0);
    EXPECT_TRUE(line("Debug", "MQ2_MP2DATA_GetVariablesCount() - got CPU GPU MP2 control."));
    EXPECT_EQ(count, 4u);
    std::int32_t length = 0;
    m_controls.gpuMp2.refresh = false;
    EXPECT_EQ(MQ2_MP2DATA_GetSample(m_gpu, 0, text, sizeof text, &length), 1);
    EXPECT_TRUE(line("Error", "CMP2Control::GetSample() : Request for MP2 Data update failed failed!"));
    EXPECT_TRUE(line("Error", "MQ2_MP2DATA_GetSample()- MP2 data sample request failed."));
    // The thermal monitor.
    ASSERT_EQ(MQ2_TMON_QueryExternalSupport(m_gpu, &supported), 0);
    EXPECT_EQ(supported, 1);
    EXPECT_TRUE(line("Debug", "MQ2_TMON_QueryExternalSupport() - external TMON data parameters supported."));
    ASSERT_EQ(MQ2_TMON_GetVariablesCount(m_package, &size, &count), 0);
    EXPECT_TRUE(line("Debug", "MQ2_TMON_GetVariablesCount() - got CPU Thermal control."));
    EXPECT_EQ(MQ2_TMON_InitializeInterface(m_die, 0, nullptr, text), 3);
    EXPECT_STREQ(text, "ERROR: This unknown type of device doesn't support TMON interface.\n");
    std::string buffer = "x";
    EXPECT_EQ(MQ2_TMON_GetMaxBuffer(m_package, buffer), 3);
    EXPECT_EQ(MQ2_TMON_GetMaxBuffer(unknown(), buffer), 1);
    EXPECT_TRUE(line("Debug", "MQ2_TMON_GetMaxBuffer() - invalid device."));
}

TEST_F(DataMembersTest, AThrowingControlGivesOneInEveryMember)
{
    m_controls.gpuPm.throwKind = 2;
    m_controls.gpuMp2.throwKind = 1;
    m_controls.tmon->throws = true;
    m_controls.clock = std::make_unique<data::ThrowingClock>();
    m_controls.btc = std::make_unique<data::ThrowingBTC>();
    struct Case {
        const char* name;
        std::int32_t (*query)(std::uint32_t, std::int32_t*);
        const char* line;
    };
    const Case cases[] = {
        {"PM", MQ2_SMUDATA_QueryInterfaceSupport, "MQ2_SMUDATA_QueryInterfaceSupport() - unexpected error"},
        {"MP2", MQ2_MP2DATA_QueryInterfaceSupport,
         "MQ2_MP2DATA_QueryInterfaceSupport() - unexpected error : control broke"},
        {"TMON", MQ2_TMON_QueryInterfaceSupport, "MQ2_TMON_QueryInterfaceSupport() - unexpected error : monitor broke"},
        {"clock", MQ2_CLOCK_QueryInterfaceSupport, "MQ2_CLOCK_QueryInterfaceSupport() - unexpected error"},
        {"BTC", MQ2_BTCDATA_QueryInterfaceSupport,
         "MQ2_BTCDATA_QueryInterfaceSupport() - unexpected error : calibration broke"},
    };
    for (const auto& c : cases) {
        std::int32_t supported = 5;
        EXPECT_EQ(c.query(m_gpu, &supported), 1) << c.name;
        EXPECT_TRUE(line("Error", c.line)) << c.name;
    }
}

} // namespace
} // namespace hvx::test
