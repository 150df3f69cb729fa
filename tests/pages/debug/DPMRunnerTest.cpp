// The DPM test runner on virtual time: script passes and their order, Step presses, the flat calls of a
// step and of the sweep modes, the transitions log, and scripts with errors.
#include "DPMPageFixture.h"

#include "platform/Platform.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class DPMRunnerTest : public DPMPageTest {
protected:
    // GFX Clk (index 0) of 3 levels and MCLK (index 1) of 2, in the Script mode with the given script.
    TestDPMPage& scriptPage(const char* script)
    {
        gavrel().indexes[0] = dpmIndex(3);
        gavrel().indexes[1] = dpmIndex(2);
        TestDPMPage& page = openPage();
        page.form().radioButton_Script->setChecked(true);
        page.form().plainTextEdit_Script->setPlainText(QString::fromLatin1(script));
        takeCalls();
        return page;
    }
};

TEST_F(DPMRunnerTest, PassesRunInOrderAndEndOneDelayAfterTheLastStep)
{
    TestDPMPage& page = scriptPage("Time=100, GFX=0\nTime=200, GFX=1\nTime=300, GFX=2\nRepeat=2");
    page.form().pushButton_Start->click();
    EXPECT_TRUE(page.m_bTestRunning);
    EXPECT_EQ(page.form().pushButton_Start->text(), QStringLiteral("Stop Test"));
    EXPECT_FALSE(page.form().comboBox_DeviceSelect->isEnabled());
    std::vector<int> intervals = {page.m_pStepTimer->interval()};
    for (int i = 0; i < 5; ++i) {
        page.GotoNextStep();
        intervals.push_back(page.m_pStepTimer->interval());
    }
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"ForceDPMState(0,0)", "ForceDPMState(0,1)", "ForceDPMState(0,2)",
                                                     "ForceDPMState(0,0)", "ForceDPMState(0,1)",
                                                     "ForceDPMState(0,2)"}));
    EXPECT_EQ(intervals, (std::vector<int>{100, 200, 300, 100, 200, 300}));
    EXPECT_TRUE(page.m_bTestRunning);
    page.GotoNextStep(); // the last step's delay is over
    EXPECT_FALSE(page.m_bTestRunning);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(page.m_nStepIndex, -1);
    EXPECT_EQ(page.form().pushButton_Start->text(), QStringLiteral("Start Test"));
}

TEST_F(DPMRunnerTest, PassCountsEndlessOnceAndRandomOrder)
{
    struct Row {
        const char* script;
        int presses;
        bool running;
        std::size_t calls;
    } rows[] = {
        {"Time=100, GFX=1\nRepeat", 20, true, 21},
        {"Time=100, GFX=1\nRepeat=0", 1, false, 1},
        {"Time=100, GFX=1\nRepeat=1", 1, false, 1},
        {"Order=R\nTime=100, GFX=1\nRepeat=3", 3, false, 3}, // one step: once per pass
        {"Order=R\nTime=100, GFX=1\nTime=100, GFX=2\nRepeat=2", 4, false, 4},
    };
    TestDPMPage& page = scriptPage("");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        page.form().plainTextEdit_Script->setPlainText(QString::fromLatin1(row.script));
        page.StartTest();
        for (int i = 0; i < row.presses; ++i)
            page.GotoNextStep();
        EXPECT_EQ(page.m_bTestRunning, row.running);
        EXPECT_EQ(takeCalls().size(), row.calls);
        page.StopTest();
    }
}

TEST_F(DPMRunnerTest, AStepReleasesAndForcesInAscendingIdOrderAndStepPressesWrap)
{
    TestDPMPage& page = scriptPage("Time=500, GFX=1, MCLK=X\nTime=100, MCLK=1");
    const std::vector<std::string> first = {"UnForceDPMState(1)", "ForceDPMState(0,1)"};
    page.form().pushButton_Step->click();
    EXPECT_EQ(takeCalls(), first);
    EXPECT_FALSE(page.m_pStepTimer->isActive());
    page.form().pushButton_Step->click();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"ForceDPMState(1,1)"}));
    page.form().pushButton_Step->click(); // past the last step of the only pass: the run ends
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(page.m_nStepIndex, -1);
    page.form().pushButton_Step->click();
    EXPECT_EQ(takeCalls(), first);
    // The executing line is the editor's selection.
    EXPECT_EQ(page.form().plainTextEdit_Script->textCursor().selectedText(),
              QStringLiteral("Time=500, GFX=1, MCLK=X"));
}

TEST_F(DPMRunnerTest, SweepModesPrepareAndSwitchInOrder)
{
    gavrel().indexes[0] = dpmIndex(2);
    gavrel().indexes[1] = dpmIndex(2);
    TestDPMPage& page = openPage();
    page.m_Components[0].sweepEnabled = true;
    page.m_Components[1].sweepEnabled = true;
    page.ApplyTestMode(true);
    takeCalls();
    page.form().pushButton_Start->click();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"DpmSweepPrepare(0,30,0)", "DpmSweepEnable(0)",
                                                     "DpmSweepPrepare(1,30,0)", "DpmSweepEnable(1)",
                                                     "DpmSweepEnable(99)"}));
    page.form().pushButton_Start->click();
    EXPECT_EQ(takeCalls(),
              (std::vector<std::string>{"DpmSweepDisable(0)", "DpmSweepDisable(1)", "DpmSweepDisable(99)"}));
    EXPECT_FALSE(page.m_bTestRunning);
}

TEST_F(DPMRunnerTest, TransitionsLogLinesCarryThePlatformTime)
{
    TestDPMPage& page = scriptPage("Time=100, GFX=2, MCLK=X   # two\n");
    const QString log = QString::fromStdString(workFile("transitions.log"));
    {
        QFile old(log);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old line\n");
    }
    m_dpmDialogs.saveAnswers = {log};
    page.form().checkBox_Logging->click();
    EXPECT_EQ(page.form().checkBox_Logging->text(), QStringLiteral("Log : ") + log);
    gavrel().script.answers["ForceDPMState"] = {1};
    std::uint64_t seconds = 0, microseconds = 0;
    hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds);
    const QString stamp = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000 + microseconds / 1000))
                              .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    page.StartTest();
    page.GotoNextStep();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList texts = {
        "======= Start Script =======", "Executing 'Time=100, GFX=2, MCLK=X # two'", "Un-force MCLK - Success.",
        "Force GFX to level 2 - Fail. ",  "======= Finish Script =======",
    };
    ASSERT_EQ(lines.size(), texts.size());
    const QRegularExpression format(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3} : "));
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(format.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(lines[i].mid(26), texts[i]);
    }
    EXPECT_TRUE(lines[0].startsWith(stamp)) << lines[0].toStdString();
    // Switched off: nothing more is written.
    page.form().checkBox_Logging->click();
    EXPECT_EQ(page.form().checkBox_Logging->text(), QStringLiteral("Enable Logging"));
}

TEST_F(DPMRunnerTest, AScriptWithErrorsIsShownAndNeverRun)
{
    TestDPMPage& page = scriptPage("Time=100, GFX=abc\nTime=-1\nRepeat=x");
    EXPECT_EQ(page.form().plainTextEdit_Script->toolTip().toStdString(),
              "Line 1: level \"abc\" of GFX is neither X nor a level number\n"
              "Line 2: delay \"-1\" is not a number of milliseconds\n"
              "Line 3: repeat count \"x\" is not a whole number");
    page.form().pushButton_Start->click();
    page.form().pushButton_Step->click();
    EXPECT_FALSE(page.m_bTestRunning);
    EXPECT_TRUE(takeCalls().empty());
    ASSERT_EQ(m_dpmDialogs.shown.size(), 2u);
    EXPECT_EQ(m_dpmDialogs.shown[0].kind, "critical");
    EXPECT_EQ(m_dpmDialogs.shown[0].title, "Halvex");
    EXPECT_EQ(m_dpmDialogs.shown[0].text, page.form().plainTextEdit_Script->toolTip().toStdString());
}

} // namespace
} // namespace hvx::test
