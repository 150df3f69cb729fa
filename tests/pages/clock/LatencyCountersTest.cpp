// The latency and underflow counters of the GPU clock page on a scripted device with display-controller
// counters: the row layout and names, the source box, the sample log, the console's "-lc_enable" and the
// log-file dialog.
#include "ClockPageTestSupport.h"

#include "api/FeatureDoubles.h"
#include "device/Tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <filesystem>

namespace hvx::test {
namespace {

// The scripted graphics device with display-controller counters.
class CountingGraphicsDevice : public ScriptedGraphicsDevice {
public:
    CountingGraphicsDevice(ScriptedGraphicsControls& controls, ScriptedDC& dc) : ScriptedGraphicsDevice(controls), m_dc(dc)
    {
    }
    CDCCounterControl* GetDCCounterControl() override { return &m_dc; }

private:
    ScriptedDC& m_dc;
};

class LatencyCountersTest : public ClassicClockPageTest {
protected:
    // 2 common counters, 3 display controllers with 4 counters each.
    void SetUp() override
    {
        ClassicClockPageTest::SetUp();
        m_dc.m_nCommonCounterCount = 2;
        m_dc.m_nControllerCount = 3;
        m_dc.m_nCounterCount = 4;
        m_system = ScriptedSystem(2, 2, false);
        CDevice* device = CTool::Instance().AdoptForTests(std::make_unique<CountingGraphicsDevice>(m_system.gpu, m_dc));
        m_system.gpuHandle = device->GetHandle();
    }
    QStandardItemModel& rows() { return *m_classic->m_pLatencyModel; }
    QString cell(int row, int column) { return rows().index(row, column).data().toString(); }

    ScriptedDC m_dc;
};

TEST_F(LatencyCountersTest, RowsFollowCommonThenControllerCountersAndTheSourceIsSetOnce)
{
    startPage();
    EXPECT_TRUE(m_classic->m_bLatencyAvailable);
    EXPECT_TRUE(form().groupBoxLatencyCounter->isEnabled());
    ASSERT_EQ(rows().rowCount(), 14);
    EXPECT_EQ(cell(0, 0), QStringLiteral("counter name"));
    EXPECT_EQ(cell(11, 0), QStringLiteral("D3 counter name")) << "counter 1 of controller 2";
    EXPECT_EQ(cell(2, 0), QStringLiteral("D1 counter name"));
    QStringList sources;
    for (int i = 0; i < form().comboBoxLCSource->count(); ++i)
        sources << form().comboBoxLCSource->itemText(i);
    EXPECT_EQ(sources, (QStringList{"D1", "D2", "D3"}));
    EXPECT_TRUE(form().comboBoxLCSource->isEnabled());
    // Filling the box ran no slot: one source set, and no reading was taken.
    EXPECT_EQ(m_dc.script.callsOf("SetSource"), std::vector<std::string>{"SetSource(0)"});
    EXPECT_TRUE(m_dc.script.callsOf("CommonRefresh").empty());

    m_dc.script.calls.clear();
    form().comboBoxLCSource->setCurrentIndex(2);
    EXPECT_EQ(m_dc.script.callsOf("SetSource"), std::vector<std::string>{"SetSource(2)"});
    EXPECT_EQ(m_dc.script.callsOf("CommonRefresh").size(), 1u);
}

TEST_F(LatencyCountersTest, ASourceThatCannotBeSelectedLeavesNotAvailable)
{
    m_dc.script.answer("SourceSupport", {0});
    startPage();
    ASSERT_EQ(form().comboBoxLCSource->count(), 1);
    EXPECT_EQ(form().comboBoxLCSource->itemText(0), QStringLiteral("N/A"));
    EXPECT_FALSE(form().comboBoxLCSource->isEnabled());
    EXPECT_TRUE(m_dc.script.callsOf("SetSource").empty());
}

TEST_F(LatencyCountersTest, NamesThatCannotBeReadHaveTheirFallbackBeforeAndAfterARename)
{
    m_dc.script.raises["CommonName(1)"] = Raise::Runtime;
    m_dc.script.raises["CounterName(3)"] = Raise::Runtime;
    m_dc.script.answer("SWStatus", {0});
    startPage();
    EXPECT_FALSE(form().checkBoxLCSWCounter->isChecked());
    EXPECT_EQ(cell(1, 0), QStringLiteral("DC unknown counter"));
    EXPECT_EQ(cell(2 + 4 + 3, 0), QStringLiteral("D2 Unknown counter"));
    form().checkBoxLCSWCounter->click();
    EXPECT_EQ(m_dc.script.callsOf("SetSW"), std::vector<std::string>{"SetSW(1)"});
    EXPECT_EQ(rows().rowCount(), 14);
    EXPECT_EQ(cell(1, 0), QStringLiteral("Unknown counter"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("counter name"));
}

TEST_F(LatencyCountersTest, ALoggedReadingAppendsOneBlockWithUnsignedValues)
{
    m_dc.script.answer("CommonRead", {4000000000, 7});
    m_dc.script.answer("Read", {5});
    m_dc.script.raises["Read(1,2)"] = Raise::Runtime;
    startPage();
    form().checkBoxSaveSamples->setChecked(true);
    form().pushButtonLCUpdate->click();
    EXPECT_EQ(cell(0, 1), QStringLiteral("4000000000"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("7"));
    EXPECT_EQ(cell(2 + 4 + 2, 1), QStringLiteral("N/A"));

    const std::string log = readFile(workFile("samples.log"));
    const std::string head = "\n\n\nDate Modified: ";
    ASSERT_EQ(log.compare(0, head.size(), head), 0) << log;
    const QString stamp = QString::fromStdString(log.substr(head.size(), 21));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} - \\d{2}:\\d{2}:\\d{2}$")).match(stamp).hasMatch())
        << stamp.toStdString();
    std::string expected = "\nName" + std::string(30, ' ') + " Value\n" + std::string(40, '-');
    auto line = [](const std::string& name, const std::string& value) {
        return "\n" + name + std::string(34 - name.size(), ' ') + " " + value;
    };
    expected += line("counter name", "4000000000") + line("counter name", "7");
    for (int c = 1; c <= 3; ++c)
        for (int j = 0; j < 4; ++j)
            expected += line("D" + std::to_string(c) + " counter name", c == 2 && j == 2 ? "0" : "5");
    EXPECT_EQ(log.substr(head.size() + 21), expected);

    // The next reading starts its own block; nothing else is written in between.
    form().pushButtonLCUpdate->click();
    const std::string twice = readFile(workFile("samples.log"));
    EXPECT_EQ(twice.compare(0, log.size(), log), 0);
    EXPECT_EQ(twice.compare(log.size(), head.size(), head), 0);
}

TEST_F(LatencyCountersTest, TheConsolesEnableSwitchesTheCountersOnOnceAndLeavesThemOn)
{
    start();
    m_classic = std::make_unique<ClassicTestPage>();
    m_classic->scripted = true;
    m_classic->graphics = {m_device};
    m_classic->m_Console.m_bLcEnable = true;
    m_classic->show();
    EXPECT_TRUE(m_classic->m_bLatencyEnabled);
    EXPECT_EQ(form().pushButtonLCEnable->text(), QStringLiteral("Disable"));
    EXPECT_EQ(m_dc.script.callsOf("CommonEnable"), std::vector<std::string>{"CommonEnable(1)"});
    EXPECT_EQ(m_dc.script.callsOf("Enable").size(), 3u);

    m_dc.script.calls.clear();
    m_classic->SetupLatencyCounters();
    EXPECT_TRUE(m_classic->m_bLatencyEnabled);
    EXPECT_TRUE(m_dc.script.callsOf("CommonEnable").empty());

    form().pushButtonLCEnable->click();
    EXPECT_EQ(m_dc.script.callsOf("CommonEnable"), std::vector<std::string>{"CommonEnable(0)"});
    EXPECT_EQ(form().pushButtonLCEnable->text(), QStringLiteral("Enable"));
}

TEST_F(LatencyCountersTest, TheLogFileDialogKeepsUtf8NamesAndACancelChangesNothing)
{
    startPage();
    form().pushButtonSetLogFile->click();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, "Latency Counter Log File");
    EXPECT_EQ(m_dialogs.shown[0].text, "samples.log");
    EXPECT_EQ(m_classic->m_sLatencyLogFile, "samples.log");

    const std::string chosen = workFile("Schl\xc3\xbcssel.log");
    m_dialogs.saveAnswers = {QString::fromStdString(chosen)};
    form().pushButtonSetLogFile->click();
    EXPECT_EQ(m_classic->m_sLatencyLogFile, chosen);
    EXPECT_EQ(form().labelLogFileName->text(), QString::fromUtf8("Schl\xc3\xbcssel.log"));
    EXPECT_EQ(form().labelLogFileName->toolTip(), QString::fromStdString(chosen));
    form().checkBoxSaveSamples->setChecked(true);
    form().pushButtonLCUpdate->click();
    EXPECT_NE(readFile(chosen).find("Date Modified: "), std::string::npos);
}

TEST_F(LatencyCountersTest, ALogThatCannotBeOpenedIsSkippedAndTheListStillUpdates)
{
    m_dc.script.answer("CommonRead", {9});
    startPage();
    std::filesystem::create_directory(workFile("blocked.log"));
    m_classic->m_sLatencyLogFile = workFile("blocked.log");
    form().checkBoxSaveSamples->setChecked(true);
    form().pushButtonLCUpdate->click();
    EXPECT_EQ(cell(0, 1), QStringLiteral("9"));
    EXPECT_TRUE(std::filesystem::is_directory(workFile("blocked.log")));
}

TEST_F(ClassicClockPageTest, ADeviceWithoutLatencyCountersDisablesTheGroupAndItsSlots)
{
    startPage();
    EXPECT_FALSE(m_classic->m_bLatencyAvailable);
    EXPECT_FALSE(form().groupBoxLatencyCounter->isEnabled());
    QMetaObject::invokeMethod(m_classic.get(), "on_pushButtonLCEnable_clicked");
    EXPECT_FALSE(m_classic->m_bLatencyEnabled);
}

} // namespace
} // namespace hvx::test
