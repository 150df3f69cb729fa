// The firmware data-interface families end to end on the demo machine's Tarsa21: the power-management
// table as the unified log page reads it, the clock data and the calibration data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ApiFixture.h"
#include "api/MQ2.h"
#include "platform/sim/MachineBuilder.h"

namespace hvx::test {
namespace {

class DataInterfaceDemo : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
        m_gpu = tool.GetGraphicsDevice(0)->GetHandle();
    }
    std::uint32_t m_gpu = 0;
};

TEST_F(DataInterfaceDemo, PowerManagementTableAsTheLogPageReadsIt)
{
    std::int32_t supported = 0;
    ASSERT_EQ(MQ2_SMUDATA_QueryInterfaceSupport(m_gpu, &supported), 0);
    EXPECT_EQ(supported, 1);
    char text[MQ2_DATA_TEXT_SIZE] = "x";
    ASSERT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 0) << text;
    EXPECT_STREQ(text, "");
    std::uint32_t table = 0;
    ASSERT_EQ(MQ2_SMUDATA_GetPMTableVersion(m_gpu, &table), 0);
    EXPECT_EQ(table, 0x003A0011u) << "the built-in layout of the firmware's table version";
    ASSERT_EQ(MQ2_SMUDATA_SelectAllGroups(m_gpu, 0, text), 0);
    std::vector<char> header(1 << 20), first(1 << 20), second(1 << 20);
    std::int32_t headerLength = 0, firstLength = 0, secondLength = 0;
    ASSERT_EQ(MQ2_SMUDATA_GetHeader(m_gpu, 0, "GPU0", header.data(), header.size(), &headerLength), 0);
    ASSERT_EQ(MQ2_SMUDATA_GetSample(m_gpu, 0, first.data(), first.size(), &firstLength), 0);
    ASSERT_EQ(MQ2_SMUDATA_GetSample(m_gpu, 0, second.data(), second.size(), &secondLength), 0);
    ASSERT_GT(headerLength, 0);
    const auto columns = std::count(header.data(), header.data() + headerLength, ',');
    EXPECT_EQ(std::count(first.data(), first.data() + firstLength, ','), columns) << "one value per column";
    EXPECT_EQ(std::string(first.data()).find("Error"), std::string::npos) << first.data();
    EXPECT_EQ(std::count(second.data(), second.data() + secondLength, ','), columns);
    // One variable by name, as the page reads it every period.
    std::int32_t index = -1;
    ASSERT_EQ(MQ2_SMUDATA_GetVariableIndex(m_gpu, "T_hotspot", &index), 0);
    std::uint32_t largest = 0;
    ASSERT_EQ(MQ2_SMUDATA_GetVariableTypeInfo(m_gpu, 0, 8, &largest), 0);
    std::vector<std::uint8_t> value(largest);
    std::int32_t type = -1, size = 0;
    ASSERT_EQ(MQ2_SMUDATA_RequestDataTable(m_gpu, 10), 0);
    ASSERT_EQ(MQ2_SMUDATA_GetVariableValue(m_gpu, static_cast<std::uint32_t>(index), &type, &size, value.data()), 0);
    EXPECT_EQ(type, 0);
    ASSERT_EQ(size, 4);
    float hotspot = 0;
    std::memcpy(&hotspot, value.data(), 4);
    EXPECT_EQ(hotspot, 68.5f);
    EXPECT_TRUE(logged("MQ2_SMUDATA_RequestDataTable()- PM Data Table requested."));
    // The firmware version and the graphics device's empty package information.
    char version[32] = {};
    ASSERT_EQ(MQ2_SMUDATA_GetSMUFWVersion(m_gpu, version, sizeof version), 0);
    EXPECT_STREQ(version, "67.0.16");
    char aux[16] = "x";
    EXPECT_EQ(MQ2_SMUDATA_GetPMDeviceAuxInfo(m_gpu, aux, sizeof aux), 0);
    EXPECT_STREQ(aux, "");
    std::uint32_t flags = 0xFF;
    const std::int32_t checked = MQ2_SMUDATA_Perform_PMFW_Diagnostics(m_gpu, nullptr, 1, &flags, text);
    EXPECT_EQ(checked, 0) << text;
    EXPECT_EQ(flags, 0u) << "every check, the test message included, passes on the demo machine: " << text;
    EXPECT_STREQ(text, "");
}

TEST_F(DataInterfaceDemo, ClockAndCalibrationDataOfTheTarsa21)
{
    std::int32_t supported = 0;
    ASSERT_EQ(MQ2_CLOCK_QueryInterfaceSupport(m_gpu, &supported), 0);
    EXPECT_EQ(supported, 1);
    char text[MQ2_DATA_TEXT_SIZE] = {};
    std::int32_t length = -1;
    ASSERT_EQ(MQ2_CLOCK_GetHeader(m_gpu, "GPU0", text, sizeof text, &length), 0) << "before any layout";
    EXPECT_EQ(length, 0);
    ASSERT_EQ(MQ2_CLK_InitializeInterface(m_gpu, 0, nullptr, text), 0) << text;
    std::uint32_t size = 0, count = 0;
    ASSERT_EQ(MQ2_CLOCK_GetVariablesCount(m_gpu, &size, &count), 0);
    EXPECT_GT(count, 0u);
    ASSERT_EQ(MQ2_CLOCK_SelectAllGroups(m_gpu, text), 0);
    std::vector<char> header(1 << 16), sample(1 << 16);
    std::int32_t headerLength = 0, sampleLength = 0;
    ASSERT_EQ(MQ2_CLOCK_GetHeader(m_gpu, "GPU0", header.data(), header.size(), &headerLength), 0);
    ASSERT_EQ(MQ2_CLOCK_GetSample(m_gpu, sample.data(), sample.size(), &sampleLength), 0);
    EXPECT_EQ(std::count(sample.data(), sample.data() + sampleLength, ','),
              std::count(header.data(), header.data() + headerLength, ','));
    std::uint32_t die = 0;
    std::uint32_t dies = 0;
    if (MQ2_DEVICE_GetCount(MQJ_DEVICE_TYPE_DIE, &dies) == 0 && dies > 0 &&
        MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_DIE, 0, &die) == 0) {
        EXPECT_EQ(MQ2_CLOCK_GetVariablesCount(die, &size, &count), 3);
    }
    // Calibration data: graphics only, never offered to external tools.
    EXPECT_EQ(MQ2_BTCDATA_QueryExternalSupport(m_gpu, &supported), 3);
    EXPECT_EQ(supported, 0);
    EXPECT_TRUE(logged("(Error) MQ2_BTCDATA_QueryExternalSupport() - BTC data is not supported in external tools.\n"));
    ASSERT_EQ(MQ2_BTCDATA_QueryInterfaceSupport(m_gpu, &supported), 0);
    if (supported == 1) {
        ASSERT_EQ(MQ2_BTCDATA_InitializeInterface(m_gpu, 0), 0);
        ASSERT_EQ(MQ2_BTCDATA_GetVariablesCount(m_gpu, &size, &count), 0);
        std::uint32_t item = 0;
        EXPECT_EQ(MQ2_BTCDATA_GetVariableTypeInfo(m_gpu, 0, 2, &item), 1);
        EXPECT_TRUE(logged("(Error) MQ2_BTCDATA_GetVariableTypeInfo() - unsupported type information ID 2.\n"));
        EXPECT_EQ(MQ2_BTCDATA_GetVariableTypeInfo(m_gpu, 0, 9, &item), 0);
    }
}

TEST_F(DataInterfaceDemo, ThermalMonitorOfTheTarsa21ReadsItsSensors)
{
    std::int32_t supported = 0;
    ASSERT_EQ(MQ2_TMON_QueryInterfaceSupport(m_gpu, &supported), 0);
    EXPECT_EQ(supported, 1);
    char text[MQ2_DATA_TEXT_SIZE] = "x";
    ASSERT_EQ(MQ2_TMON_InitializeInterface(m_gpu, 0, nullptr, text), 0) << text;
    std::uint32_t size = 0, count = 0;
    ASSERT_EQ(MQ2_TMON_GetVariablesCount(m_gpu, &size, &count), 0);
    ASSERT_EQ(count, 72u) << "the Tarsa21 layout";
    // Variables by their group and parameter labels.
    auto indexOf = [&](const std::string& group, const std::string& parameter) -> std::uint32_t {
        for (std::uint32_t i = 0; i < count; ++i) {
            char name[128] = {};
            std::int32_t capacity = sizeof name;
            if (MQ2_TMON_GetVariableNameInfo(m_gpu, i, 3, &capacity, name) != 0 || parameter != name)
                continue;
            capacity = sizeof name;
            if (MQ2_TMON_GetVariableNameInfo(m_gpu, i, 2, &capacity, name) == 0 && group == name)
                return i;
        }
        ADD_FAILURE() << group << " " << parameter << " not in the layout";
        return count;
    };
    auto value = [&](std::uint32_t index, float& reading) {
        std::int32_t type = -1, bytes = 0;
        float read = 0;
        const std::int32_t status = MQ2_TMON_GetVariableValue(m_gpu, index, &type, &bytes, &read);
        if (status == 0) {
            EXPECT_EQ(type, 0);
            EXPECT_EQ(bytes, 4);
        }
        reading = read;
        return status;
    };
    // The demo's temperature registers: every remote diode of both monitors reads codes 792 to 808 (50 to 52 °C).
    struct Row {
        const char* group;
        const char* parameter;
        float low, high;
    };
    const Row rows[] = {
        {"TMON0", "RDIL0", 50.0f, 52.0f},
        {"TMON1", "RDIR15", 50.0f, 52.0f},
        // Board P659's sensors on line 10: the LM96163 diode at 0x98, the EMC1412 at 0xF8 and the sensors at
        // 0x90 and 0x94.
        {"TDIODE", "LM96163", 47.5f, 47.5f},
        {"EXT_SEN", "EMC1412_F8", 44.625f, 44.625f},
        {"EXT_SEN", "MAX31875_90", 36.0f, 37.0f},
        {"EXT_SEN", "MAX31875_94", 40.75f, 41.75f},
    };
    for (const Row& r : rows) {
        float reading = -1;
        ASSERT_EQ(value(indexOf(r.group, r.parameter), reading), 0) << r.parameter;
        EXPECT_GE(reading, r.low) << r.parameter;
        EXPECT_LE(reading, r.high) << r.parameter;
    }
    char cell[32] = {};
    ASSERT_EQ(MQ2_TMON_GetVariableValueString(m_gpu, indexOf("TDIODE", "LM96163"), sizeof cell, cell), 0);
    EXPECT_STREQ(cell, "47.500");
    // Header and sample over every group: one value per column, the same count twice.
    ASSERT_EQ(MQ2_TMON_SelectAllGroups(m_gpu, 0, text), 0) << text;
    std::vector<char> header(1 << 16), sample(1 << 16);
    std::int32_t headerLength = 0, sampleLength = 0;
    ASSERT_EQ(MQ2_TMON_GetHeader(m_gpu, 0, "GPU0", header.data(), header.size(), &headerLength), 0);
    ASSERT_GT(headerLength, 0);
    EXPECT_NE(std::string(header.data()).find("RDIL0"), std::string::npos) << header.data();
    const auto columns = std::count(header.data(), header.data() + headerLength, ',');
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(MQ2_TMON_GetSample(m_gpu, 0, sample.data(), sample.size(), &sampleLength), 0);
        EXPECT_EQ(std::count(sample.data(), sample.data() + sampleLength, ','), columns) << sample.data();
    }
    EXPECT_NE(std::string(sample.data()).find("47.500"), std::string::npos) << sample.data();
}

} // namespace
} // namespace hvx::test
