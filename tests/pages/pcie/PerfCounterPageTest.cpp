// The performance counter page on the demo machine: rows and their counters, selection controls, value
// texts, the monitor with its log and count files, the log-file choice, the configuration file and the
// console options.
#include "PciePageFixture.h"
#include "pcie/PerfCounterWidget.h"
#include "ui_PerfCounterWidget.h"

#include "api/Vestrel.h"
#include "perfcounters/PCList.h"
#include "perfcounters/PerformanceCounters.h"

#include <QProcess>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class TestPerfPage : public CPerformanceCounterWidget {
public:
    using CPerformanceCounterWidget::CPerformanceCounterWidget;
    using CPerformanceCounterWidget::InitializeGUI;
    using CPerformanceCounterWidget::m_nCounterIndex;
    using CPerformanceCounterWidget::m_nGroupIndex;
    using CPerformanceCounterWidget::m_pCounterList;
    using CPerformanceCounterWidget::m_pCounterModel;
    using CPerformanceCounterWidget::m_pSettings;
    using CPerformanceCounterWidget::m_pUi;
    using CPerformanceCounterWidget::m_sConfigFileName;
    using CPerformanceCounterWidget::m_sCountFileName;
    using CPerformanceCounterWidget::RateText;
    using CPerformanceCounterWidget::ValueText;
    void Tick() { QMetaObject::invokeMethod(this, "Update", Qt::DirectConnection); }
    bool Monitoring() const { return m_pMonitorTimer->isActive(); }
    void Click(int row) { m_pUi->treeView->clicked(m_pCounterModel->index(row, 0)); }
    QString Cell(int row, int column) const { return m_pCounterModel->index(row, column).data().toString(); }
    CPerformanceCounters* GroupAt(int g) const { return Group(g); }
};

// Dialog answers including open-file choices.
class PerfDialogs : public DialogRecorder {
public:
    std::vector<QString> openAnswers;
    QString OpenFileName(QWidget*, const QString& title, const QString& start, const QString&) override
    {
        shown.push_back({"open", title.toStdString(), start.toStdString()});
        if (openAnswers.empty())
            return QString();
        QString a = openAnswers.front();
        openAnswers.erase(openAnswers.begin());
        return a;
    }
};

// Demo groups: Yennick TXCLK (42 counters), port status (1), the two Tarsa2x endpoints (14 each).
constexpr int kYennick = 0, kPortStatus = 42, kGpu0 = 43, kGpu1 = 57;

class PerfCounterPageTest : public PciePageTest {
protected:
    void SetUp() override
    {
        PciePageTest::SetUp();
        installDescription("demo.json");
        // The program keeps the device library started for its life; the page's device handles rely on it.
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_previous = hvx::app::InstallDialogs(&m_perfDialogs);
        m_page = std::make_unique<TestPerfPage>(nullptr, false);
        m_page->InitializeGUI();
    }
    void TearDown() override
    {
        m_page.reset();
        VESTREL_DeInitialize();
        hvx::app::InstallDialogs(m_previous);
        PciePageTest::TearDown();
    }
    void second() { m_machine->virtualClock().advance(1000000000ull); }
    // Picks an event position and enables the counter of a row through the controls.
    void choose(int row, int event)
    {
        m_page->Click(row);
        m_page->m_pUi->comboBoxCounterSelection->setCurrentIndex(event);
        m_page->m_pUi->checkBoxEnableCounter->click();
    }
    std::string work(const std::string& name) { return m_work.file(name); }

    PerfDialogs m_perfDialogs;
    hvx::app::Dialogs* m_previous = nullptr;
    std::unique_ptr<TestPerfPage> m_page;
};

TEST_F(PerfCounterPageTest, RowsMapToTheirGroupsAndCounters)
{
    ASSERT_EQ(m_page->m_pCounterList->GetCount(), 4);
    EXPECT_EQ(m_page->m_pCounterModel->rowCount(), 71);
    EXPECT_EQ(m_page->m_pCounterModel->columnCount(), 7);
    EXPECT_EQ(m_page->m_pCounterModel->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Rate (/s)"));
    EXPECT_EQ(m_page->Cell(kYennick + 30, 0), QStringLiteral("PCIE2 TXCLK LC(BN:0x0)"));
    EXPECT_EQ(m_page->Cell(kPortStatus, 0), QStringLiteral("NBP-Status"));
    EXPECT_EQ(m_page->Cell(kPortStatus, 2), QStringLiteral("SB"));
    EXPECT_EQ(m_page->Cell(kGpu0 + 2, 0), QStringLiteral("GFX TXCLK LC (03:00.0)"));
    EXPECT_EQ(m_page->Cell(kGpu0, 1), QStringLiteral("NAK_R"));
    EXPECT_EQ(m_page->Cell(kGpu0, 2), QStringLiteral("N/A"));
    EXPECT_EQ(m_page->Cell(kGpu0, 6), QStringLiteral("No"));
    for (int k : {0, 5, 13}) { // the k-th counter of the third group
        m_page->Click(kGpu0 + k);
        EXPECT_EQ(m_page->m_nGroupIndex, 2);
        EXPECT_EQ(m_page->m_nCounterIndex, k);
    }
    m_page->Click(kGpu1 + 3);
    EXPECT_EQ(m_page->m_nGroupIndex, 3);
    EXPECT_EQ(m_page->m_nCounterIndex, 3);
    EXPECT_EQ(m_page->m_pUi->comboBoxCounterSelection->count(), 55);
    EXPECT_FALSE(m_page->m_pUi->comboBoxPortSelection->isEnabled());
    m_page->Click(kYennick + 15);
    EXPECT_TRUE(m_page->m_pUi->comboBoxPortSelection->isEnabled());
    EXPECT_EQ(m_page->m_pUi->comboBoxPortSelection->count(), 8);
}

TEST_F(PerfCounterPageTest, ValueTextsAndClearedColumns)
{
    EXPECT_EQ(m_page->ValueText(0x1234, true), QStringLiteral("0x0000001234"));
    EXPECT_EQ(m_page->RateText(16), QStringLiteral("0x00000010"));
    m_page->m_pUi->checkBoxDecimalDisplay->click();
    EXPECT_TRUE(m_page->m_pSettings->bDecimalDisplay);
    EXPECT_EQ(m_page->ValueText(0x1234, true), QStringLiteral("4660"));
    EXPECT_EQ(m_page->ValueText(0x1234, false), QStringLiteral("4660"));
    EXPECT_EQ(m_page->RateText(16), QStringLiteral("16"));

    choose(kYennick + 1, 1);
    EXPECT_EQ(m_page->Cell(kYennick + 1, 1), QStringLiteral("1. hardwired - # of clocks"));
    EXPECT_EQ(m_page->Cell(kYennick + 1, 6), QStringLiteral("Yes"));
    m_page->m_pUi->pushButtonInitCounters->click();
    second();
    m_page->m_pUi->pushButtonReadCounters->click();
    EXPECT_EQ(m_page->Cell(kYennick + 1, 3), QStringLiteral("2000"));
    EXPECT_EQ(m_page->Cell(kYennick + 1, 4), QStringLiteral("N/A"));
    EXPECT_EQ(m_page->Cell(kYennick + 2, 3), QString()); // disabled: untouched
    // Another event on any counter clears the values of every row.
    m_page->Click(kGpu0 + 2);
    m_page->m_pUi->comboBoxCounterSelection->setCurrentIndex(1);
    EXPECT_EQ(m_page->Cell(kYennick + 1, 3), QString());
    EXPECT_EQ(m_page->Cell(kGpu0 + 2, 1), QStringLiteral("1. hardwired - # of clocks"));
}

TEST_F(PerfCounterPageTest, MonitorWritesValuesLogAndCountFiles)
{
    choose(kYennick + 1, 1); // 2000 clocks a second in the demo's counter model
    choose(kGpu1 + 6, 1);    // the second card's TXCLK DL clocks (the first card's block serves its PHY eye model)
    m_page->m_pUi->checkBoxLogToCountTxt->click();
    m_page->m_pUi->checkBoxDecimalDisplay->click();
    m_page->m_pUi->pushButtonStart->click();
    ASSERT_TRUE(m_page->Monitoring());
    EXPECT_EQ(m_page->m_pUi->pushButtonStart->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(m_page->m_pUi->pushButtonReadCounters->isEnabled());
    for (int t = 0; t < 3; ++t) {
        second();
        m_page->Tick();
    }
    EXPECT_EQ(m_page->Cell(kYennick + 1, 3), QStringLiteral("6000"));
    EXPECT_EQ(m_page->Cell(kYennick + 1, 4), QStringLiteral("2000"));
    EXPECT_EQ(m_page->Cell(kYennick + 1, 5), QStringLiteral("2000"));
    EXPECT_EQ(m_page->Cell(kGpu1 + 6, 4), QStringLiteral("2000"));
    m_page->m_pUi->pushButtonStart->click();
    EXPECT_FALSE(m_page->Monitoring());
    EXPECT_EQ(m_page->m_pUi->pushButtonStart->text(), QStringLiteral("Start"));

    const std::string log = readFile(work("count.txt"));
    EXPECT_NE(log.find(" (Start)\n"), std::string::npos);
    EXPECT_NE(log.find(" (End)\n"), std::string::npos);
    EXPECT_NE(
        log.find("PCIE0 TXCLK LC(BN:0x0): 1. hardwired - # of clocks on DN1FN1: 6000 Rate: 2000 Max Rate: 2000\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("GFX TXCLK DL (04:00.0): 1. clock: 6000 Rate: 2000 Max Rate: 2000\n"), std::string::npos);

    // The count file read back as CSV by another program.
    const std::string script = "import csv,sys\n"
                               "rows=list(csv.reader(open(sys.argv[1])))\n"
                               "print(len(rows)); print(rows[0][1]); print(rows[3][1])\n";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromStdString(script), QString::fromStdString(work("count.csv"))});
    ASSERT_TRUE(python.waitForFinished(-1));
    const QStringList out = QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(out.size(), 3);
    EXPECT_EQ(out[0], QStringLiteral("4"));
    EXPECT_EQ(out[1], QStringLiteral("PCIE0 TXCLK LC(BN:0x0): 1. hardwired - # of clocks on DN1FN1"));
    EXPECT_EQ(out[2], QStringLiteral("6000"));
}

TEST_F(PerfCounterPageTest, ChangesOnlySkipsUnchangedCountersAfterTheFirstTick)
{
    choose(kYennick + 2, 0); // the reset event: the count stays 0
    m_page->m_pUi->checkBoxLogToCountTxt->click();
    m_page->m_pUi->checkBoxChangesOnly->click();
    m_page->m_pUi->pushButtonStart->click();
    for (int t = 0; t < 3; ++t) {
        second();
        m_page->Tick();
    }
    m_page->m_pUi->pushButtonStart->click();
    const std::string log = readFile(work("count.txt"));
    std::size_t lines = 0;
    for (auto at = log.find("PCIE0 TXCLK LC"); at != std::string::npos; at = log.find("PCIE0 TXCLK LC", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

TEST_F(PerfCounterPageTest, LogFileChoiceNamesTheCountFile)
{
    m_perfDialogs.saveAnswers = {QStringLiteral("/tmp/run.txt"), QStringLiteral("/tmp/run.log"), QString()};
    m_page->m_pUi->pushButtonSelectLogFileName->click();
    EXPECT_EQ(m_page->m_pSettings->sLogFileName, "/tmp/run.txt");
    EXPECT_EQ(m_page->m_sCountFileName, "/tmp/run.csv");
    EXPECT_EQ(m_page->m_pUi->labelLogFileName->text(), QStringLiteral("run.txt"));
    EXPECT_FALSE(m_page->m_pSettings->bLogToFile);
    m_page->m_pUi->pushButtonSelectLogFileName->click();
    EXPECT_EQ(m_page->m_sCountFileName, "/tmp/run.csv");
    m_page->m_pUi->pushButtonSelectLogFileName->click(); // cancelled
    EXPECT_EQ(m_page->m_pSettings->sLogFileName, "/tmp/run.log");
    ASSERT_FALSE(m_perfDialogs.shown.empty());
    EXPECT_EQ(m_perfDialogs.shown[0].title, "Choose a Log File");
}

TEST_F(PerfCounterPageTest, ConfigurationRoundTripAndMissingGroups)
{
    choose(kYennick + 1, 3);
    m_page->Click(kYennick + 1);
    m_page->m_pUi->comboBoxPortSelection->setCurrentIndex(5);
    choose(kGpu1 + 7, 9);
    m_page->m_pUi->checkBoxDecimalDisplay->click();
    const QString file = QString::fromStdString(work("perfcnt.ini"));
    m_perfDialogs.saveAnswers = {file};
    m_page->m_pUi->pushButtonSaveConfig->click();
    EXPECT_EQ(m_page->m_pUi->labelConfigFileName->text(), QStringLiteral("perfcnt.ini"));

    // Change everything, then load the file back.
    CPerformanceCounters* y = m_page->GroupAt(0);
    CPerformanceCounters* g1 = m_page->GroupAt(3);
    y->SetCounterEnabled(1, false);
    y->SelectEvent(1, 7);
    y->SelectPort(1, 0);
    g1->SetCounterEnabled(7, false);
    m_page->m_pUi->checkBoxDecimalDisplay->click();
    m_perfDialogs.openAnswers = {file};
    m_page->m_pUi->pushButtonLoadConfig->click();
    std::uint32_t v = 0;
    EXPECT_TRUE(y->IsCounterEnabled(1));
    ASSERT_TRUE(y->GetSelectedEvent(1, &v));
    EXPECT_EQ(v, 3u);
    ASSERT_TRUE(y->GetSelectedPort(1, &v));
    EXPECT_EQ(v, 5u);
    EXPECT_TRUE(g1->IsCounterEnabled(7));
    ASSERT_TRUE(g1->GetSelectedEvent(7, &v));
    EXPECT_EQ(v, 9u);
    EXPECT_TRUE(m_page->m_pUi->checkBoxDecimalDisplay->isChecked());
    EXPECT_TRUE(m_page->m_pSettings->bDecimalDisplay);
    EXPECT_FALSE(m_page->Monitoring());

    // A file without one of this machine's groups: one box per missing group, then the question.
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.remove(QString::fromStdString(y->GroupName));
        ini.remove(QString::fromStdString(g1->GroupName));
        ini.setValue(QStringLiteral("COUNTER_ACTIVE"), true);
    }
    y->SetCounterEnabled(1, false);
    m_perfDialogs.shown.clear();
    EXPECT_FALSE(m_page->LoadConfig(file)); // No
    ASSERT_EQ(m_perfDialogs.shown.size(), 3u);
    EXPECT_EQ(m_perfDialogs.shown[0].kind, "information");
    EXPECT_EQ(m_perfDialogs.shown[0].title, "Performance Counter Monitor");
    EXPECT_EQ(m_perfDialogs.shown[0].text, "Group " + y->GroupName + " cannot be found");
    EXPECT_EQ(m_perfDialogs.shown[2].kind, "question");
    EXPECT_FALSE(y->IsCounterEnabled(1));
    m_perfDialogs.questionAnswers = {true};
    EXPECT_TRUE(m_page->LoadConfig(file)); // Yes: the missing groups read as disabled, event 0, port 0
    EXPECT_FALSE(g1->IsCounterEnabled(7));
    EXPECT_FALSE(m_page->Monitoring());
}

TEST_F(PerfCounterPageTest, ConsoleOptions)
{
    TestPerfPage page(nullptr, false);
    EXPECT_FALSE(page.Parse({QStringLiteral("halvex"), QStringLiteral("-other")}));
    EXPECT_TRUE(page.StaysInConsole());
    EXPECT_FALSE(page.Records()[1].consumed);
    EXPECT_TRUE(page.Parse(
        {QStringLiteral("halvex"), QStringLiteral("x-PerfCounterConfig=y.ini"), QStringLiteral("-PerfCounterStart")}));
    EXPECT_EQ(page.m_sConfigFileName, QStringLiteral("xy.ini"));
    EXPECT_FALSE(page.StaysInConsole());
    EXPECT_TRUE(page.Records()[1].consumed && page.Records()[2].consumed);
    QStringList usage;
    EXPECT_TRUE(page.GetUsage(usage));
    EXPECT_EQ(usage,
              (QStringList{QStringLiteral("Performance Counters"), QString(), QStringLiteral("<options>"),
                           QStringLiteral("  -PerfCounterConfig=<filename>  Load perf counter config from <filename>"),
                           QStringLiteral("  -PerfCounterStart              Start perf counter")}));
    EXPECT_EQ(page.GetToolId(), 30);
    EXPECT_EQ(page.GetName(), QStringLiteral("Performance Counters"));

    // Both options at the first show: the file is loaded, then the monitor starts.
    const QString file = QString::fromStdString(work("my.ini"));
    m_page->SaveConfig(file);
    TestPerfPage started(nullptr, false);
    started.Parse(
        {QStringLiteral("halvex"), QStringLiteral("-PerfCounterConfig=") + file, QStringLiteral("-PerfCounterStart")});
    started.InitializeGUI();
    EXPECT_TRUE(started.Monitoring());
    EXPECT_EQ(started.m_pUi->labelConfigFileName->text(), QStringLiteral("my.ini"));
}

} // namespace
} // namespace hvx::test
