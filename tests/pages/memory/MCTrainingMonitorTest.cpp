// The memory-training monitor on a scripted GDDR5 device: the SMU message rules by generation, SMU state
// and driver sampling, the log, the sampling rates, the locked state, and one warning box at a time while
// failing ticks go on sampling.
#include "MemoryPageFixture.h"

#include "memory/MCTrainingMonitor.h"
#include "ui_MCTrainingMonitor.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace hvx::test {
namespace {

class MCTrainingMonitorTest : public MemoryPageTest {
protected:
    void SetUp() override
    {
        MemoryPageTest::SetUp();
        mc().memoryTypeCode = 5;
        m_system.gpu.edcInjection = std::make_unique<ScriptedEdcInjection>();
        m_system.gpu.gpuSmc = std::make_unique<ScriptedGpuSmc>();
        injection().maxTime = 1234;
        injection().xclkPeriod = 10;
    }
    void TearDown() override
    {
        m_monitor.reset();
        MemoryPageTest::TearDown();
    }
    ScriptedEdcInjection& injection() { return *m_system.gpu.edcInjection; }
    ScriptedGpuSmc& smc() { return *m_system.gpu.gpuSmc; }
    CMCTrainingMonitor& page()
    {
        if (!m_monitor) {
            m_monitor = std::make_unique<CMCTrainingMonitor>();
            m_monitor->show();
        }
        return *m_monitor;
    }
    Ui::CMCTrainingMonitorClass& form() { return *page().Form(); }
    std::vector<std::string> lines(const std::string& name)
    {
        std::ifstream in(workFile(name));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    std::unique_ptr<CMCTrainingMonitor> m_monitor;
};

TEST_F(MCTrainingMonitorTest, NewerSmuSendsTheAccumulatorMessageOncePerStartAndTheSampleEveryTime)
{
    clock().monitorStatus[5] = 1; // public status 6: the SMU is active
    start();
    page();
    // The selection of an active newer-SMU device samples once, without warnings.
    EXPECT_EQ(smc().script.calls, (std::vector<std::string>{"Msg(368)", "Msg(369)"}));
    EXPECT_EQ(form().label_trainingtime->text().toStdString(), "Mclk Training Time Max (us) :");
    EXPECT_EQ(form().lineEditMclkSwitchMax->text().toStdString(), "1234");
    EXPECT_EQ(form().lineEditXCLKPeriod->text().toStdString(), "10");

    form().checkBoxSaveSamples->setChecked(true);
    smc().script.calls.clear();
    form().pushButtonStart->click();
    page().TimerUpdate();
    EXPECT_EQ(smc().script.calls, (std::vector<std::string>{"Msg(368)", "Msg(369)", "Msg(369)"}));
    EXPECT_TRUE(logged("CMCTrainingMonitor start button pressed"));
    EXPECT_TRUE(logged("CMCTrainingMonitor skip sending message 0x170 in Update() and use AutoQuellam feature update "
                       "messages."));
    EXPECT_TRUE(page().Timer()->isActive());
    EXPECT_EQ(page().Timer()->interval(), 5000);
    EXPECT_FALSE(form().pushButtonRefresh->isEnabled());

    injection().accepted = false;
    page().TimerUpdate();
    const std::vector<std::string> log = lines("mctrain.log");
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1], "TimeStamp, MC train time max");
    EXPECT_EQ(log[2].substr(12), ",1234");
    EXPECT_EQ(log[4].substr(12), ",##ERROR##");
    EXPECT_EQ(form().lineEditMclkSwitchMax->text().toStdString(), "1234");
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        const std::string command = "python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1]))); "
                                    "assert r[1] == ['TimeStamp', ' MC train time max'] and r[2][1] == '1234', r\" '" +
                                    workFile("mctrain.log") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST_F(MCTrainingMonitorTest, OlderSmuSendsNothingAndInactiveSmuRefusesToStart)
{
    smc().generation = 0x0600;
    start();
    page();
    EXPECT_EQ(form().label_trainingtime->text().toStdString(), "Mclk Training Time Max (ns) :");
    EXPECT_EQ(form().lineEditMclkSwitchMax->text().toStdString(), "N/A"); // shown only after a sample
    form().pushButtonRefresh->click();
    EXPECT_EQ(form().lineEditMclkSwitchMax->text().toStdString(), "1234");
    EXPECT_TRUE(smc().script.calls.empty());

    m_monitor.reset();
    smc().generation = 0x0900; // newer, but the SMU is not active
    page();
    form().pushButtonStart->click();
    EXPECT_FALSE(page().Timer()->isActive());
    ASSERT_FALSE(m_dialogs.shown.empty());
    EXPECT_EQ(m_dialogs.shown.back().title, "Warning");
    EXPECT_EQ(m_dialogs.shown.back().text, "SMU inactive, MC Training Monitor not functional.");
}

TEST_F(MCTrainingMonitorTest, SamplingRatesAndTheLockedState)
{
    start();
    page();
    EXPECT_EQ(page().Period(), 5000);
    form().comboBoxSamplingInterval->setCurrentText("100");
    EXPECT_EQ(page().Period(), 10);
    form().comboBoxSamplingInterval->setCurrentText("0.05");
    EXPECT_EQ(page().Period(), 20000);

    injection().accepted = false;
    m_monitor.reset();
    page();
    EXPECT_EQ(form().lineEditMclkSwitchMax->text().toStdString(), "N/A");
    EXPECT_FALSE(form().pushButtonStart->isEnabled());
    EXPECT_TRUE(form().comboBoxDeviceSelect->isEnabled());
}

// A dialog seam whose warning box runs a timer tick while it is open, as a modal box's event loop would.
class TickingDialogs : public DialogRecorder {
public:
    CMCTrainingMonitor* page = nullptr;
    int ticks = 0;
    void Warning(QWidget* parent, const QString& title, const QString& text) override
    {
        DialogRecorder::Warning(parent, title, text);
        if (page && ticks++ < 3)
            page->TimerUpdate();
    }
};

TEST_F(MCTrainingMonitorTest, OneSampleWarningBoxAtATimeWhileTicksGoOn)
{
    clock().monitorStatus[5] = 1;
    smc().script.answer("Msg", {0});
    start();
    page();
    form().checkBoxSaveSamples->setChecked(true);
    TickingDialogs dialogs;
    dialogs.page = &page();
    hvx::app::InstallDialogs(&dialogs);
    page().TimerUpdate();
    page().TimerUpdate();
    hvx::app::InstallDialogs(&m_dialogs);
    // Each outer tick's failing message opened one box; the tick run inside the open box sampled and logged
    // without a box of its own. Four samples after the header, two boxes.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, "Failed to send sampling message to SMU.");
    EXPECT_EQ(lines("mctrain.log").size(), 2u + 4u);
}

} // namespace
} // namespace hvx::test
