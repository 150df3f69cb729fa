// The monitored quantity base with a recording table and real log files: statistics and their column
// texts, the first update after a reset, the alarm, the one-second history on virtual time, the log
// formats and the table rows.
#include "thermal/ThermalBase.h"
#include "thermal/AbstractListUI.h"

#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace hvx::platform::sim;

namespace hvx::test {

// A table that records its cells, tool tips and row operations.
class RecordingList : public CAbstractListUI {
public:
    using CAbstractListUI::SetItemText;
    int GetRowCount() override { return rows; }
    int InsertRow(int row, const std::string& text) override
    {
        ++rows;
        cells[{row, 0}] = text;
        return 1;
    }
    int RemoveRow(int row) override
    {
        removed.push_back(row);
        if (row >= 0 && row < rows)
            --rows;
        return 1;
    }
    int SetItemText(int row, int column, const std::string& text) override
    {
        cells[{row, column}] = text;
        return 1;
    }
    int SetItemToolTip(int row, int column, const std::string& text) override
    {
        tips[{row, column}] = text;
        return 1;
    }
    std::string cell(int row, int column) const
    {
        auto it = cells.find({row, column});
        return it == cells.end() ? "<none>" : it->second;
    }
    int rows = 0;
    std::map<std::pair<int, int>, std::string> cells, tips;
    std::vector<int> removed;
};

// A quantity whose next value the test sets.
class FixedQuantity : public CThermalBase {
public:
    FixedQuantity(CAbstractListUI* list, std::uint32_t category = TS_CATEGORY_TEMPERATURE)
        : CThermalBase(list, "GPU Temperature (C)", "C", category, 1)
    {
    }
    void Sample(std::FILE* file) override
    {
        if (m_bEnabled)
            Update(file);
    }
    bool Detect() override { return true; }
    void set(float value) { m_fCurrent = value; }
};

class ThermalBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MachineBuilder b;
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
    }
    void TearDown() override { hvx::platform::Platform::install(nullptr); }
    void advanceSeconds(double s) { m_machine->virtualClock().advance(static_cast<std::uint64_t>(s * 1e9)); }
    // Runs `write` on a real file and answers what it wrote.
    template <typename Write> std::string written(Write write)
    {
        const std::string path = m_dir.file("log.txt");
        std::FILE* f = std::fopen(path.c_str(), "w");
        write(f);
        std::fclose(f);
        return readFile(path);
    }
    std::shared_ptr<Machine> m_machine;
    TempDir m_dir;
};

TEST_F(ThermalBaseTest, ColumnTextsOfValuesAndStatistics)
{
    RecordingList list;
    FixedQuantity q(&list);
    q.AddToList();
    struct Case {
        float value;
        const char* current; // column 2
    };
    for (auto c : {Case{123.456f, "123.46"}, Case{0.5f, "0.50000"}, Case{12.5f, "12.500"}, Case{-150.25f, "-150.25"}}) {
        q.ResetStatistics();
        q.set(c.value);
        q.Update(nullptr);
        EXPECT_EQ(list.cell(0, 2), c.current) << c.value;
        EXPECT_EQ(list.cell(0, 3), c.current) << c.value;
    }
    q.ResetStatistics();
    q.set(0.5f);
    q.Update(nullptr);
    EXPECT_EQ(list.cell(0, 4), "0.500");
    EXPECT_EQ(list.cell(0, 5), "0.500");
    EXPECT_EQ(list.cell(0, 6), "1");
    EXPECT_EQ(list.cell(0, 8), "0");
    EXPECT_EQ(list.cell(0, 9), "0");
    q.ResetStatistics();
    for (int column : {2, 3, 4, 5, 6, 8, 9})
        EXPECT_EQ(list.cell(0, column), "") << column;
}

TEST_F(ThermalBaseTest, FirstUpdateAfterResetSetsBothExtremes)
{
    FixedQuantity q(nullptr);
    for (float v : {-5.0f, -3.0f, -7.0f}) {
        q.set(v);
        q.Update(nullptr);
    }
    EXPECT_EQ(q.GetMinimum(), -7.0f);
    EXPECT_EQ(q.GetMaximum(), -3.0f); // not 0
    EXPECT_FLOAT_EQ(q.GetAverage(), -5.0f);
    EXPECT_EQ(q.GetSampleCount(), 3u);
    q.ResetStatistics();
    q.set(42.0f);
    q.Update(nullptr);
    EXPECT_EQ(q.GetMinimum(), 42.0f);
    EXPECT_EQ(q.GetMaximum(), 42.0f);
    EXPECT_EQ(q.GetAverage(), 42.0f);
    EXPECT_EQ(q.GetSampleCount(), 1u);
}

TEST_F(ThermalBaseTest, AlarmTripsAndLatchesUntilReset)
{
    RecordingList list;
    FixedQuantity q(&list);
    q.AddToList();
    q.SetLowLimit(10);
    q.SetHighLimit(90);
    q.set(95);
    q.Update(nullptr);
    EXPECT_FALSE(q.AlarmTripped()); // the check is off
    q.SetAlarmCheck(true);
    EXPECT_EQ(list.cell(0, 13), "yes");
    q.Update(nullptr);
    EXPECT_TRUE(q.AlarmTripped());
    q.set(50);
    q.Update(nullptr);
    EXPECT_TRUE(q.AlarmTripped());
    q.ResetStatistics();
    EXPECT_FALSE(q.AlarmTripped());
    q.set(5);
    q.Update(nullptr);
    EXPECT_TRUE(q.AlarmTripped());
}

TEST_F(ThermalBaseTest, HistoryKeepsTwoHundredOneSecondMeans)
{
    FixedQuantity q(nullptr);
    q.SetEnabled(true);
    q.SetPlotted(true);
    // Two samples within one second make one point of their mean.
    advanceSeconds(0.4);
    q.set(10);
    q.Update(nullptr);
    EXPECT_EQ(q.GetHistoryLength(), 0u);
    advanceSeconds(0.6);
    q.set(20);
    q.Update(nullptr);
    ASSERT_EQ(q.GetHistoryLength(), 1u);
    EXPECT_EQ(q.GetHistory()[0], 15.0);
    for (int i = 1; i <= 200; ++i) {
        advanceSeconds(1);
        q.set(static_cast<float>(100 + i));
        q.Update(nullptr);
    }
    // The 201st point dropped the oldest.
    EXPECT_EQ(q.GetHistoryLength(), 200u);
    EXPECT_EQ(q.GetHistory()[0], 101.0);
    EXPECT_EQ(q.GetHistory()[199], 300.0);
    q.SetEnabled(false);
    q.SetEnabled(true); // no list: enabling keeps the history
    EXPECT_EQ(q.GetHistoryLength(), 200u);
}

TEST_F(ThermalBaseTest, LogFormats)
{
    FixedQuantity q(nullptr);
    q.SetEnabled(true);
    q.set(41.5f);
    q.SetCSVMode(true);
    q.SetLogStatistics(true);
    EXPECT_EQ(written([&](std::FILE* f) { q.Update(f); }), ", 41.50000, 41.500, 41.50000, 41.500");
    q.SetCSVMode(false);
    q.SetLogStatistics(false);
    EXPECT_EQ(written([&](std::FILE* f) { q.Update(f); }), ", GPU Temperature (C) [1] (C) = 41.50000");
    q.SetLogStatistics(true);
    EXPECT_EQ(written([&](std::FILE* f) { q.Update(f); }),
              ", GPU Temperature (C) [1] (C) = 41.50000, GPU Temperature (C) [1] (C) (Avg) = 41.500, "
              "GPU Temperature (C) [1] (C) (Min) = 41.50000, GPU Temperature (C) [1] (C) (Max) = 41.500");
    EXPECT_EQ(written([&](std::FILE* f) { q.PrintCSVHeader(f); }),
              ", GPU Temperature (C) [1] (C), GPU Temperature (C) [1] (Avg) (C), GPU Temperature (C) [1] (Min) (C), "
              "GPU Temperature (C) [1] (Max) (C)");
    EXPECT_EQ(written([&](std::FILE* f) { q.PrintSummaryCSVHeader(f); }),
              ", max GPU Temperature (C) [1] (C), avg GPU Temperature (C) [1] (C)");
    EXPECT_EQ(written([&](std::FILE* f) { q.PrintSummaryCSV(f); }), ", 41.500, 41.500");
    EXPECT_EQ(written([&](std::FILE* f) { q.PrintSummary(f); }),
              "\nGPU Temperature (C) [1]\n\tMinimum temperature: 41.500 C\n\tMaximum temperature: 41.500 C\n"
              "\tAverage temperature: 41.500 C\n\tRead Retries = 0, Timeouts = 0\n");
    // Disabled: the print operations write nothing; Update still writes its part.
    q.SetEnabled(false);
    EXPECT_EQ(written([&](std::FILE* f) {
                  q.PrintCSVHeader(f);
                  q.PrintSummary(f);
                  q.PrintSummaryCSV(f);
                  q.PrintSummaryCSVHeader(f);
              }),
              "");
}

TEST_F(ThermalBaseTest, RowsToolTipsAndCategories)
{
    RecordingList list;
    list.rows = 2;
    FixedQuantity q(&list);
    q.AddToolTip(0, "on-die sensor");
    q.AddToolTip(2, "degrees");
    q.AddToList();
    EXPECT_EQ(q.GetRow(), 2);
    EXPECT_EQ(list.cell(2, 0), "GPU Temperature (C)");
    EXPECT_EQ(list.cell(2, 1), "1");
    EXPECT_EQ(list.cell(2, 7), "no");
    EXPECT_EQ(list.cell(2, 13), "no");
    EXPECT_EQ(list.tips[std::make_pair(2, 2)], "degrees");
    q.SetEnabled(true);
    EXPECT_EQ(list.cell(2, 7), "yes");
    q.ClearColumn(4);
    EXPECT_EQ(list.cell(2, 4), "-");
    q.RemoveFromList();
    EXPECT_EQ(list.removed, std::vector<int>{2});
    EXPECT_EQ(q.GetRow(), 2);

    const char* names[] = {"TMON RDI",        "Temperature",         "Voltage",
                           "Current",         "Power Consumption",   "Power State Residency",
                           "Clock Frequency", "Effective Frequency", "Fan",
                           "Activity Level",  "Miscellaneous",       "Miscellaneous"};
    for (std::uint32_t c = 0; c < 12; ++c)
        EXPECT_STREQ(FixedQuantity(nullptr, c == 11 ? 0xFFFFFFFFu : c).GetCategoryName(), names[c]) << c;

    // Without a table nothing is written and nothing fails.
    FixedQuantity alone(nullptr);
    alone.AddToList();
    alone.RemoveFromList();
    alone.ClearColumn(2);
    alone.Update(nullptr);
    EXPECT_EQ(alone.GetRow(), -1);
}

} // namespace hvx::test
