// The two memory pages on the demo machine: the monitor's counters move from tick to tick on the
// Tarsa21's sixteen channels, and an RX-only margining run measures all sixteen channels and writes both files.
#include "pages/clock/ClockPageFixture.h"

#include "api/ApiFixture.h"
#include "api/VestrelMC.h"
#include "memory/EDCMonitorWidget.h"
#include "memory/MarginingRun.h"
#include "platform/sim/MachineBuilder.h"
#include "ui_EDCMonitorWidget.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace hvx::test {
namespace {

class MemoryDemoTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        ensureApplication();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        // The controller's parameter log and the report files go to the test's own directory.
        char directory[4096] = {};
        if (::getcwd(directory, sizeof directory))
            m_previous = directory;
        ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
    }
    void TearDown() override
    {
        VESTREL_DeInitialize();
        if (!m_previous.empty())
            (void)::chdir(m_previous.c_str());
        ApiTest::TearDown();
    }
    TempDir m_work;
    std::string m_previous;
};

TEST_F(MemoryDemoTest, MonitorCountersMoveEveryTick)
{
    CEDCMonitorWidget page;
    ASSERT_TRUE(page.IsSupported());
    page.show();
    ASSERT_TRUE(page.PerformanceMode());
    QStandardItemModel* model = page.Model();
    ASSERT_EQ(model->columnCount(), 3 + 16);
    std::vector<std::string> labels;
    for (int r = 0; r < model->rowCount(); ++r)
        labels.push_back(model->index(r, 0).data().toString().toStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"Counter 1", "Counter 2", "Counter 3", "Counter 4", "Counter 5",
                                                "Clock Counter", "GECC Err Counter", "REDC PPM", "WEDC PPM"}));
    page.on_pushButtonRefresh_clicked();
    std::vector<QString> first;
    for (int c = 3; c < 19; ++c)
        first.push_back(model->index(5, c).data().toString());
    hvx::platform::Platform::current().clock().sleepMilliseconds(10);
    page.on_pushButtonRefresh_clicked();
    for (int c = 3; c < 19; ++c)
        EXPECT_NE(model->index(5, c).data().toString(), first[static_cast<std::size_t>(c - 3)]) << c;
}

TEST_F(MemoryDemoTest, RxOnlyRunMeasuresEveryChannelAndWritesBothFiles)
{
    DeviceData* device = nullptr;
    ASSERT_EQ(VESTREL_EnumerateDevices(&device), 0);
    char names[72] = {};
    ASSERT_EQ(VESTREL_MC_GetChannel(device, names), 0);
    hvx::memory::MarginingRun run(m_work.path(), {});
    hvx::memory::MarginSetup setup;
    setup.device = device;
    setup.channels = static_cast<std::uint32_t>(std::string(names).size() / 2);
    setup.rxOnly = true;
    ASSERT_EQ(setup.channels, 16u);
    ASSERT_EQ(run.Run(setup, 8, 8, 0, 50), 0);
    std::ifstream in(m_work.file("MarginResult.csv"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string result = text.str();
    // Every channel of every RX point was measured at every step up to the limits: the model's counters
    // carried bursts. (Its EDC errors accrue per microsecond of virtual time, and the run reads the counters
    // right after clearing them, so no error is counted inside the eye or outside it.)
    for (std::uint32_t point = 1; point <= 4; ++point)
        for (std::uint32_t step = 1; step <= 8; ++step)
            for (std::uint32_t channel = 0; channel < 16; ++channel)
                EXPECT_NE(run.Table().At(point, step, channel).bursts, 0u) << point << " " << step << " " << channel;
    std::ifstream detail(m_work.file("MarginResultDetail.csv"));
    EXPECT_TRUE(detail.good());
    EXPECT_NE(result.find("RX Phase Right (+8)"), std::string::npos);
}

} // namespace
} // namespace hvx::test
