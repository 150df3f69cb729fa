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
    // Every channel of every RX point was measured at every step while the point stood (the narrowest
    // channel's phase margin is 2 steps, its GPU Vref margin 3): the model's counters carried bursts.
    for (std::uint32_t point = 1; point <= 4; ++point)
        for (std::uint32_t step = 1; step <= (point <= 2 ? 3u : 4u); ++step)
            for (std::uint32_t channel = 0; channel < 16; ++channel)
                EXPECT_NE(run.Table().At(point, step, channel).bursts, 0u) << point << " " << step << " " << channel;
    std::ifstream detail(m_work.file("MarginResultDetail.csv"));
    EXPECT_TRUE(detail.good());
    EXPECT_NE(result.find("RX Phase Right (+8)"), std::string::npos);
}

// The verdict cells of a final row of "MarginResult.csv" as one letter per channel: P for "PASS", E for a
// failure with errors ("FAIL(0x...)"), - for a cell never measured ("FAIL"); empty when the row is missing.
std::string verdicts(const std::string& report, const std::string& label)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(label, 0) != 0)
            continue;
        std::string letters;
        std::istringstream cells(line.substr(line.find(',') + 1));
        std::string cell;
        while (std::getline(cells, cell, ',')) {
            cell.erase(0, cell.find_first_not_of(' '));
            if (cell.rfind("PASS", 0) == 0)
                letters += 'P';
            else if (cell.rfind("FAIL(0x", 0) == 0)
                letters += 'E';
            else if (cell.rfind("FAIL", 0) == 0)
                letters += '-';
        }
        return letters;
    }
    return {};
}

// The demo's eyes (sim/machines/demo.json) seen through an RX-only run: a channel passes each offset inside
// its margin and fails with EDC errors the first offset beyond it; a point stops at the first step at
// which a channel fails, so its later steps are never measured.
TEST_F(MemoryDemoTest, RxOnlyRunFailsCellsOutsideTheModelsEyeAndPassesInside)
{
    DeviceData* device = nullptr;
    ASSERT_EQ(VESTREL_EnumerateDevices(&device), 0);
    hvx::memory::MarginingRun run(m_work.path(), {});
    hvx::memory::MarginSetup setup;
    setup.device = device;
    setup.channels = 16;
    setup.rxOnly = true;
    ASSERT_EQ(run.Run(setup, 8, 8, 0, 50), 0);
    std::ifstream in(m_work.file("MarginResult.csv"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string result = text.str();
    // Phase margins by channel 2 3 4 5 6 7 2 3 4 5 6 7 2 3 4 5; GPU Vref margins 3 8 13 7 12 6 11 5 10 4 9 3
    // 8 13 7 12.
    const struct {
        const char* label;
        const char* cells;
    } rows[] = {
        {"RX Phase Right (+1)", "PPPPPPPPPPPPPPPP"}, {"RX Phase Right (+2)", "PPPPPPPPPPPPPPPP"},
        {"RX Phase Right (+3)", "EPPPPPEPPPPPEPPP"}, {"RX Phase Right (+4)", "----------------"},
        {"RX Phase Left  (-2)", "PPPPPPPPPPPPPPPP"}, {"RX Phase Left  (-3)", "EPPPPPEPPPPPEPPP"},
        {"RX Phase Left  (-8)", "----------------"}, {"GPU Vref High (+3)", "PPPPPPPPPPPPPPPP"},
        {"GPU Vref High (+4)", "EPPPPPPPPPPEPPPP"},  {"GPU Vref High (+5)", "----------------"},
        {"GPU Vref Low (-1)", "PPPPPPPPPPPPPPPP"},   {"GPU Vref Low (-4)", "EPPPPPPPPPPEPPPP"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(verdicts(result, row.label), row.cells) << row.label << "\n" << result;
    // Behind the verdicts: no error inside the eye, errors in every cell beyond it.
    for (std::uint32_t channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(run.Table().At(1, 2, channel).errors, 0u) << channel;
        EXPECT_EQ(run.Table().At(3, 3, channel).errors, 0u) << channel;
    }
    for (std::uint32_t channel : {0u, 6u, 12u})
        EXPECT_GT(run.Table().At(2, 3, channel).errors, 0u) << channel;
}

} // namespace
} // namespace hvx::test
