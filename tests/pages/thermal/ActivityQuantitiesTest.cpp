// Activity and status quantities on a scripted flat-function table: scaling, detection, integer
// summaries and the codec monitor shared by a device's codec quantities.
#include "thermal/ActivityQuantities.h"
#include "thermal/AbstractListUI.h"
#include "thermal/ThermalFlatCalls.h"

#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace hvx::test {
namespace {

DeviceData* const kDevice = reinterpret_cast<DeviceData*>(0x2000);

class CellList : public CAbstractListUI {
public:
    using CAbstractListUI::SetItemText;
    int GetRowCount() override { return rows; }
    int InsertRow(int, const std::string&) override { return ++rows, 1; }
    int RemoveRow(int) override { return 1; }
    int SetItemText(int row, int column, const std::string& text) override
    {
        cells[{row, column}] = text;
        return 1;
    }
    int rows = 0;
    std::map<std::pair<int, int>, std::string> cells;
};

class ActivityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hvx::platform::sim::MachineBuilder b;
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
        ResetThermalFlat();
    }
    void TearDown() override
    {
        ResetThermalFlat();
        hvx::platform::Platform::install(nullptr);
    }
    template <typename Write> std::string written(Write write)
    {
        const std::string path = m_dir.file("out.txt");
        std::FILE* f = std::fopen(path.c_str(), "w");
        write(f);
        std::fclose(f);
        return readFile(path);
    }
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    TempDir m_dir;
};

TEST_F(ActivityTest, GpuActivity)
{
    ThermalFlat().DEVICE_GetStatus = [](DeviceData*, uint32_t item, uint32_t* v) {
        *v = item == 3 ? 4550 : 0;
        return item == 3 ? 0 : 1;
    };
    CellList list;
    CTSGPUActivity q(&list, 0, kDevice, 0);
    q.AddToList();
    ASSERT_TRUE(q.Detect());
    q.SetEnabled(true);
    q.Sample(nullptr);
    EXPECT_EQ(list.cells[std::make_pair(0, 2)], "45.500");
    CTSGPUActivity other(nullptr, 0, kDevice, 5);
    EXPECT_FALSE(other.Detect());
    EXPECT_EQ(other.GetLabel(), "GPU Activity Level (%)");
    // Type 3 switches the device's data agent with the quantity.
    std::vector<uint32_t> agent;
    ThermalFlat().GetMQ2HandleFromDevice = [](DeviceData*, uint32_t* h) {
        *h = 9;
        return 0;
    };
    ThermalFlat().MQ2_DEVICE_SetDataAgentEnable = [&](uint32_t h, uint32_t property, uint32_t on) {
        EXPECT_EQ(h, 9u);
        EXPECT_EQ(property, 17u);
        agent.push_back(on);
        return 3;
    };
    CTSGPUActivity compute(nullptr, 0, kDevice, 3);
    EXPECT_EQ(compute.GetLabel(), "GPU Compute Activity Level (%)");
    compute.SetEnabled(true);
    compute.SetEnabled(false);
    EXPECT_EQ(agent, (std::vector<uint32_t>{1, 0}));
}

TEST_F(ActivityTest, SpllPowerDown)
{
    uint32_t capability = 0x1FFFFF;
    uint32_t status = 0;
    ThermalFlat().CLOCK_QueryClock = [&](DeviceData*, uint32_t, uint32_t* c) {
        *c = capability;
        return 0;
    };
    ThermalFlat().CLOCK_GetClockStatus = [&](DeviceData*, uint32_t domain, uint32_t id, uint32_t* v) {
        EXPECT_EQ(domain, 0u);
        EXPECT_EQ(id, 7u);
        *v = status;
        return 0;
    };
    CTSSPLLPowerDown q(nullptr, 1, kDevice);
    EXPECT_FALSE(q.Detect());
    capability = 0x200000;
    EXPECT_TRUE(q.Detect());
    q.SetEnabled(true);
    q.Sample(nullptr);
    status = 1;
    q.Sample(nullptr);
    EXPECT_EQ(written([&](std::FILE* f) { q.PrintSummaryCSV(f); }), ", 1, 0");
    EXPECT_EQ(
        written([&](std::FILE* f) { q.PrintSummary(f); }),
        "\nSPLL Power Down status [1]\n\tMinimum SPLL Power Down status: 0 down(1)/up(0)\n"
        "\tMaximum SPLL Power Down status: 1 down(1)/up(0)\n\tAverage SPLL Power Down status: 0.5 down(1)/up(0)\n");
    EXPECT_EQ(written([&](std::FILE* f) { q.PrintSummaryCSVHeader(f); }),
              ", max SPLL Power Down status [1] (down(1)/up(0)), min SPLL Power Down status [1] (down(1)/up(0))");
}

TEST_F(ActivityTest, CodecMonitorRunsWhileAnyCodecQuantityIsEnabled)
{
    std::vector<std::pair<uint32_t, uint32_t>> monitor;
    ThermalFlat().MQ2_JIR_EnableActivityMonitor = [&](uint32_t h, uint32_t on) {
        monitor.push_back({h, on});
        return 0;
    };
    ThermalFlat().MQ2_JIR_QueryActivitySupport = [](uint32_t, int32_t a, uint32_t* s) {
        *s = a < 3 ? 1 : 0;
        return 0;
    };
    ThermalFlat().MQ2_JIR_GetInstanceActivity = [](uint32_t, int32_t, uint8_t instance, uint32_t* v) {
        *v = 30 + instance;
        return 0;
    };
    using Calls = std::vector<std::pair<uint32_t, uint32_t>>;
    {
        CTSJIRActivity decode(nullptr, 0, 5, 0, "Decode");
        CTSJIRActivity encode(nullptr, 0, 5, 1, 2, "Encode");
        CTSJIRActivity otherDevice(nullptr, 0, 6, 0, "Decode");
        EXPECT_TRUE(decode.Detect());
        EXPECT_FALSE(CTSJIRActivity(nullptr, 0, 5, 4, "x").Detect());
        decode.SetEnabled(true);
        encode.SetEnabled(true);
        encode.SetEnabled(true); // counted once
        otherDevice.SetEnabled(true);
        EXPECT_EQ(monitor, (Calls{{5, 1}, {6, 1}}));
        decode.SetEnabled(false); // encode still uses the monitor
        EXPECT_EQ(monitor, (Calls{{5, 1}, {6, 1}}));
        encode.Sample(nullptr);
        EXPECT_EQ(encode.GetCurrent(), 32.0f);
        EXPECT_EQ(encode.GetLabel(), "Encode (%)");
        encode.SetEnabled(false);
        EXPECT_EQ(monitor, (Calls{{5, 1}, {6, 1}, {5, 0}}));
        EXPECT_EQ(CTSJIRActivity::MonitorUsers(5), 0);
    }
    // Deleting the last enabled quantity of device 6 stops its monitor.
    EXPECT_EQ(monitor.back(), std::make_pair(6u, 0u));
    EXPECT_EQ(CTSJIRActivity::MonitorUsers(6), 0);
}

} // namespace
} // namespace hvx::test
