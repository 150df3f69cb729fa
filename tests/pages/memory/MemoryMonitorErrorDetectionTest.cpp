// The memory monitor's error-detection mode on a scripted GDDR5 device with an error-detection counter
// control: rows and columns, the tick and its log, the event boxes and their row rules, the sequencer
// preset, the arbiter rate table, the not-ready state and the column fitting.
#include "MemoryPageFixture.h"

#include "memory/EDCMonitorWidget.h"
#include "ui_EDCMonitorWidget.h"

#include <QApplication>
#include <QResizeEvent>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace hvx::test {

using namespace std::string_literals;
namespace {

class ErrorDetectionTest : public MemoryPageTest {
protected:
    void SetUp() override
    {
        MemoryPageTest::SetUp();
        mc().memoryTypeCode = 5;
        m_system.gpu.edcCounters = std::make_unique<ScriptedEdcCounters>();
        edc().tiles = 2;
        edc().counters = 14;
        edc().fields = 2;
    }
    void TearDown() override
    {
        m_monitor.reset();
        MemoryPageTest::TearDown();
    }
    ScriptedEdcCounters& edc() { return *m_system.gpu.edcCounters; }
    CEDCMonitorWidget& page()
    {
        if (!m_monitor) {
            m_monitor = std::make_unique<CEDCMonitorWidget>();
            m_monitor->resize(600, 500);
            m_monitor->show();
        }
        return *m_monitor;
    }
    Ui::CEDCMonitorWidgetClass& form() { return *page().Form(); }
    std::string cell(int row, int column) { return page().Model()->index(row, column).data().toString().toStdString(); }
    std::vector<std::string> setEvents()
    {
        std::vector<std::string> out;
        for (const std::string& call : edc().script.calls)
            if (call.rfind("SetEventID", 0) == 0)
                out.push_back(call);
        return out;
    }
    std::unique_ptr<CEDCMonitorWidget> m_monitor;
};

TEST_F(ErrorDetectionTest, TableTickAndLog)
{
    edc().values[{1, 3}] = 77;
    edc().rates[{0, 1}] = 0.125;
    start();
    page();
    ASSERT_TRUE(page().ErrorDetectionMode());
    EXPECT_EQ(page().Model()->rowCount(), 16);
    ASSERT_EQ(page().Model()->columnCount(), 4);
    EXPECT_EQ(page().Model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Counter Name");
    EXPECT_EQ(page().Model()->headerData(3, Qt::Horizontal).toString().toStdString(), "Tile1");
    EXPECT_EQ(cell(2, 0), "Counter2");
    EXPECT_EQ(cell(14, 0), "Field0");
    EXPECT_EQ(form().lineEditFileName->text().toStdString(), "edcmon.log");
    EXPECT_FALSE(form().groupBox->isHidden());
    EXPECT_TRUE(form().perfConfigWidget->isHidden());
    EXPECT_EQ(form().comboBoxEvent0->count(), 9);
    EXPECT_EQ(form().comboSEQCOUNTER_A->count(), 22);

    form().checkBoxSaveSamples->setChecked(true);
    page().Update();
    EXPECT_EQ(cell(3, 3), "77");
    EXPECT_EQ(cell(15, 2), "0.12500");
    // A failed counter read shows "N/A".
    edc().failingCounters.insert({0, 0});
    page().Update();
    EXPECT_EQ(cell(0, 2), "N/A");

    std::ifstream in(workFile("edcmon.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    std::string columns = "TimeStamp,";
    for (int t = 0; t < 2; ++t) {
        if (t)
            columns += ",";
        for (int j = 0; j < 14; ++j) {
            columns += j ? "," : "";
            columns += "Tile"s + std::to_string(t) + "-Counter" + std::to_string(j);
        }
        columns += ",Tile"s + std::to_string(t) + "-Field0,Tile" + std::to_string(t) + "-Field1";
    }
    EXPECT_EQ(lines[1], columns);
    for (int i = 2; i < 4; ++i)
        EXPECT_EQ(std::count(lines[static_cast<std::size_t>(i)].begin(), lines[static_cast<std::size_t>(i)].end(), ','),
                  32);
    EXPECT_NE(lines[2].find(",0,0,77,"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].substr(13, 4), "N/A,");
}

TEST_F(ErrorDetectionTest, EventBoxesProgramOnlyTheirRowsAndThePresetFillsTheSequencer)
{
    start();
    page();
    page().on_treeView_clicked(page().Model()->index(3, 0));
    form().comboBoxEvent0->setCurrentIndex(2);
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].text, "Select ARB counters for the events");
    EXPECT_TRUE(setEvents().empty());

    page().on_treeView_clicked(page().Model()->index(7, 0));
    form().comboBoxEvent0->setCurrentIndex(3);
    form().comboSEQCOUNTER_A->setCurrentIndex(9);
    EXPECT_EQ(m_dialogs.shown.back().text, "Select ARB counters for the events");
    EXPECT_EQ(setEvents(), (std::vector<std::string>{"SetEventID(0,7,9)", "SetEventID(1,7,9)"}));
    EXPECT_EQ(cell(7, 1), "Event9");

    edc().script.calls.clear();
    form().pushButtonSEQ_ERROR->click();
    EXPECT_EQ(setEvents().size(), 16u);
    std::vector<std::string> names;
    for (int row = 6; row <= 13; ++row)
        names.push_back(cell(row, 1));
    EXPECT_EQ(names, (std::vector<std::string>{"Event1", "Event9", "Event2", "Event10", "Event1", "Event9", "Event2",
                                               "Event10"}));
    EXPECT_EQ(form().comboSEQCOUNTER_A->currentIndex(), 9);
}

TEST_F(ErrorDetectionTest, ArbiterRateTable)
{
    edc().properties[{0, 4}] = 0x4;
    edc().properties[{0, 5}] = 0x2;
    edc().tiles = 4;
    start();
    page();
    const std::pair<std::uint64_t, std::uint64_t> counts[] = {{0, 0}, {0, 1}, {0, 2}, {400, 3}};
    for (std::uint32_t t = 0; t < 4; ++t) {
        edc().values[{t, 4}] = counts[t].first;
        edc().values[{t, 5}] = counts[t].second;
    }
    form().pushButtonARB_ERROR->click();
    form().pushButtonARB_ERROR->click();
    EXPECT_TRUE(m_dialogs.shown.empty());
    ASSERT_EQ(page().Model()->rowCount(), 17);
    EXPECT_EQ(cell(16, 0), "ARB ERROR RATE");
    EXPECT_EQ(cell(16, 2), "0.00000");
    EXPECT_EQ(cell(16, 3), "100.00000");
    EXPECT_EQ(cell(16, 4), "error");
    EXPECT_EQ(cell(16, 5), "0.75000");

    edc().properties.clear();
    edc().countBug = true;
    form().pushButtonARB_ERROR->click();
    ASSERT_EQ(m_dialogs.shown.size(), 2u);
    EXPECT_EQ(m_dialogs.shown[0].title, "EDC Monitor");
    EXPECT_EQ(m_dialogs.shown[0].text, "ARB_COUNTER_0 should be a NON-DDC COUNTER");
    EXPECT_EQ(m_dialogs.shown[1].text, "ARB_COUNTER_1 should be a DDC COUNTER");
    EXPECT_EQ(cell(16, 2), "N/A");
}

TEST_F(ErrorDetectionTest, NotReadyLocksToTheDeviceChoiceAndTicksReadNothing)
{
    edc().latchAccepted = false;
    start();
    page();
    EXPECT_TRUE(page().ErrorDetectionMode());
    EXPECT_EQ(page().Model()->rowCount(), 0);
    EXPECT_EQ(page().Model()->columnCount(), 2);
    EXPECT_FALSE(form().pushButtonStart->isEnabled());
    EXPECT_TRUE(form().comboBoxDeviceSelect->isEnabled());
    edc().script.calls.clear();
    page().Update();
    EXPECT_TRUE(edc().script.calls.empty());
}

TEST_F(ErrorDetectionTest, ColumnsFitTheTreeAndNoArbiterCountersDisableTheRate)
{
    edc().arbCounters = false;
    start();
    page();
    EXPECT_EQ(form().comboBoxEvent0->count(), 1);
    EXPECT_FALSE(form().pushButtonARB_ERROR->isEnabled());
    page().resize(900, 600);
    QApplication::processEvents();
    QResizeEvent resize(QSize(900, 600), QSize(600, 500));
    QApplication::sendEvent(&page(), &resize);
    const int width = form().treeView->width();
    EXPECT_EQ(form().treeView->columnWidth(0), width / 6);
    EXPECT_EQ(form().treeView->columnWidth(2), 4 * width / 12);
}

TEST_F(ErrorDetectionTest, StartAsksAboutTheSequencerResetWhenTheFlagIsSet)
{
    start();
    page();
    mc().gddr5Flag = 1;
    mc().script.answer("Gddr45", {1});
    mc().script.answer("Gddr46", {0});
    m_dialogs.questionAnswers = {true};
    form().pushButtonStart->click();
    EXPECT_EQ(mc().callsOf({"Gddr"}), (std::vector<std::string>{"Gddr45(0)", "Gddr46(1)"}));
    ASSERT_EQ(m_dialogs.shown.size(), 2u);
    EXPECT_EQ(m_dialogs.shown[0].text, "No reset EDC counter by MCLK Switching?");
    EXPECT_EQ(m_dialogs.shown[1].text, "Fail to set/reset skipping SEQ performance counter reset during training");
}

} // namespace
} // namespace hvx::test
