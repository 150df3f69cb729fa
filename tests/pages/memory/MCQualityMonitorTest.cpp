// The training-quality monitor on a scripted GDDR5 device: ready and not ready, the value texts, the log
// (every line after the device line ends in ","), Apply and the enable box, and generation 9 disabling the
// quality-check settings.
#include "MemoryPageFixture.h"

#include "memory/MCQualityMonitorWidget.h"
#include "ui_MCQualityMonitorWidget.h"

#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace hvx::test {
namespace {

class MCQualityMonitorTest : public MemoryPageTest {
protected:
    void SetUp() override
    {
        MemoryPageTest::SetUp();
        mc().memoryTypeCode = 5;
        m_system.gpu.edcInjection = std::make_unique<ScriptedEdcInjection>();
        injection().channels = 2;
        injection().quality[{1, 0}] = 64;
        injection().quality[{2, 0}] = 1;
        injection().trainings[{1, 1}] = 7;
        injection().qualityCounters[{3, 1}] = 0x1f;
        injection().qualityCounters[{3, 2}] = 0x1f;
        injection().qualityCounters[{3, 3}] = 0x1f;
        injection().qualityCounters[{3, 4}] = 0x1f;
    }
    void TearDown() override
    {
        m_monitor.reset();
        MemoryPageTest::TearDown();
    }
    ScriptedEdcInjection& injection() { return *m_system.gpu.edcInjection; }
    CMCQualityMonitorWidget& page()
    {
        if (!m_monitor) {
            m_monitor = std::make_unique<CMCQualityMonitorWidget>();
            m_monitor->show();
        }
        return *m_monitor;
    }
    Ui::CMCQualityMonitorWidgetClass& form() { return *page().Form(); }
    std::unique_ptr<CMCQualityMonitorWidget> m_monitor;
};

TEST(MCQualityValueTexts, CountersAndFailedReads)
{
    EXPECT_EQ(CMCQualityMonitorWidget::ValueText(1, 0, 31).toStdString(), "31");
    EXPECT_EQ(CMCQualityMonitorWidget::ValueText(2, 0, 0x1f).toStdString(), "0x0000001f");
    EXPECT_EQ(CMCQualityMonitorWidget::ValueText(3, 0, 0x1f).toStdString(), "0x1f");
    EXPECT_EQ(CMCQualityMonitorWidget::ValueText(4, 0, 0x1f).toStdString(), "0x1f");
    EXPECT_EQ(CMCQualityMonitorWidget::ValueText(2, 3, 0x1f).toStdString(), "####");
}

TEST_F(MCQualityMonitorTest, ReadyDeviceShowsTablesAndLogs)
{
    start();
    page();
    EXPECT_EQ(page().TrainingTable()->rowCount(), 2);
    EXPECT_EQ(page().FailureTable()->rowCount(), 4);
    EXPECT_EQ(page().TrainingTable()->index(1, 0).data().toString().toStdString(), "B");
    EXPECT_EQ(page().TrainingTable()->index(1, 1).data().toString().toStdString(), "7");
    EXPECT_EQ(page().FailureTable()->index(3, 0).data().toString().toStdString(), "B1");
    EXPECT_EQ(page().FailureTable()->index(3, 2).data().toString().toStdString(), "0x0000001f");
    EXPECT_EQ(page().FailureTable()->index(3, 3).data().toString().toStdString(), "0x1f");
    EXPECT_EQ(form().lineEditQualityCheckSize->text().toStdString(), "64");
    EXPECT_TRUE(form().checkBoxEnableQualityCheck->isChecked());
    EXPECT_EQ(page().Period(), 1000);

    form().checkBoxSaveSamples->setChecked(true);
    form().pushButtonRefresh->click();
    std::ifstream in(workFile("MCQuality.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 53), "TimeStamp,Total number of times MC has trained - A,To");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].back(), ',');
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 1 + 4 + 16);
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), ','), 1 + 4 + 16);
    EXPECT_EQ(lines[2].substr(12, 9), ",0,0,7,0,") << lines[2];
    const std::string last = ",31,0x0000001f,0x1f,0x1f,";
    EXPECT_EQ(lines[2].substr(lines[2].size() - last.size()), last) << lines[2];
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        const std::string command = "python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1]))); "
                                    "assert len(r[1]) == len(r[2]) == 22, r\" '" + workFile("MCQuality.log") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST_F(MCQualityMonitorTest, ApplyEnableAndReset)
{
    start();
    page();
    injection().script.calls.clear();
    form().lineEditQualityCheckSize->setText("abc");
    form().pushButtonQualityCheckSizeApply->click();
    form().checkBoxEnableQualityCheck->click();
    EXPECT_EQ(injection().script.callsOf("SetQualityCheckControl"),
              (std::vector<std::string>{"SetQualityCheckControl(1,0,0)", "SetQualityCheckControl(1,1,0)",
                                        "SetQualityCheckControl(2,0,0)", "SetQualityCheckControl(2,1,0)"}));
    EXPECT_EQ(form().lineEditQualityCheckSize->text().toStdString(), "0");
    form().pushButtonReset->click();
    EXPECT_EQ(injection().script.callsOf("ResetTrainingCount").size(), 4u);
    EXPECT_EQ(injection().script.callsOf("ResetQualityCheckCounter").size(), 16u);

    form().pushButtonStart->click();
    EXPECT_TRUE(page().Timer()->isActive());
    EXPECT_FALSE(form().pushButtonReset->isEnabled());
    EXPECT_TRUE(form().pushButtonRefresh->isEnabled());
    form().comboBoxSamplingInterval->setCurrentText("100");
    EXPECT_EQ(page().Timer()->interval(), 10);
}

TEST_F(MCQualityMonitorTest, GenerationNineDisablesTheSettingsAndNotReadyLocks)
{
    m_system.gpu.gpuSmc = std::make_unique<ScriptedGpuSmc>();
    start();
    page();
    EXPECT_FALSE(form().lineEditQualityCheckSize->isEnabled());
    EXPECT_FALSE(form().pushButtonQualityCheckSizeApply->isEnabled());
    EXPECT_FALSE(form().checkBoxEnableQualityCheck->isEnabled());
    EXPECT_TRUE(form().pushButtonReset->isEnabled());

    injection().accepted = false; // the maximum training time cannot be read
    m_monitor.reset();
    page();
    EXPECT_EQ(page().TrainingTable()->rowCount(), 0);
    EXPECT_FALSE(form().pushButtonStart->isEnabled());
    EXPECT_FALSE(form().checkBoxSaveSamples->isEnabled());
    EXPECT_TRUE(form().comboBoxDeviceSelect->isEnabled());

    // A cancelled Set Log File keeps the path.
    injection().accepted = true;
    m_monitor.reset();
    page();
    form().pushButtonLogFile->click();
    EXPECT_EQ(page().LogPath(), "MCQuality.log");
    m_dialogs.saveAnswers = {"/tmp/dir/other.csv"};
    form().pushButtonLogFile->click();
    EXPECT_EQ(page().LogPath(), "/tmp/dir/other.csv");
    EXPECT_EQ(form().labelLogFileName->text().toStdString(), "other.csv");
}

} // namespace
} // namespace hvx::test
