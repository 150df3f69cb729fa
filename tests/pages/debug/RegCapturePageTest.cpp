// The "QRIX" page offscreen over two capture devices of the base class: button states through a capture,
// device changes, the failure limit, the rate list, the log and the labels; and its console command.
#include "api/ApiFixture.h"
#include "debug/RegCaptureWidget.h"
#include "device/RegCaptureControl.h"
#include "pages/clock/ClockPageFixture.h"
#include "support/CaptureDevice.h"
#include "ui_RegCaptureWidget.h"

#include "Version.h"

#include <QTextDocument>
#include <QTimer>

#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

// Dialog answers for open-file dialogs too.
class CaptureDialogs : public DialogRecorder {
public:
    std::vector<QString> openAnswers;
    QString OpenFileName(QWidget*, const QString& title, const QString& start, const QString&) override
    {
        shown.push_back({"open", title.toStdString(), start.toStdString()});
        if (openAnswers.empty())
            return QString();
        QString answer = openAnswers.front();
        openAnswers.erase(openAnswers.begin());
        return answer;
    }
};

class TestCapturePage : public CRegCaptureWidget {
public:
    TestCapturePage() : CRegCaptureWidget(nullptr, "0.1.2") {}
    using CRegCaptureWidget::InitializeGUI;
    using CRegCaptureWidget::m_bConsoleMode;
    using CRegCaptureWidget::m_Devices;
    using CRegCaptureWidget::m_nFailedSamples;
    using CRegCaptureWidget::m_nMaxCount;
    using CRegCaptureWidget::m_pTimer;
    using CRegCaptureWidget::m_sLog;
    using CRegCaptureWidget::m_sOutputFile;
    using CRegCaptureWidget::m_sReportFile;
    Ui::CRegCaptureWidgetClass& form() { return *ui; }
    void Tick() { QMetaObject::invokeMethod(this, "TimerUpdate", Qt::DirectConnection); }
    QString logText() const { return m_pLogDocument->toPlainText(); }
};

class RegCapturePageTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        ensureApplication();
        char directory[4096] = {};
        if (::getcwd(directory, sizeof directory))
            m_previousDirectory = directory;
        ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
        m_previousDialogs = hvx::app::InstallDialogs(&m_dialogs);
        hvx::app::SetOutputSink([this](const QString& text) { m_output += text.toStdString(); });
        m_rai = std::make_unique<CaptureRaiScope>();
        gbKeepCapturing = true;
    }
    void TearDown() override
    {
        m_page.reset();
        hvx::app::SetOutputSink({});
        hvx::app::InstallDialogs(m_previousDialogs);
        if (!m_previousDirectory.empty())
            (void)::chdir(m_previousDirectory.c_str());
        ApiTest::TearDown();
        m_rai.reset();
        gbKeepCapturing = true;
    }
    void start(int devices = 2)
    {
        install();
        for (int i = 0; i < devices; ++i) {
            m_controls[i].gavrel->counts = {{0, 2}};
            m_devices[i] = static_cast<CaptureDevice*>(
                CTool::Instance().AdoptForTests(std::make_unique<CaptureDevice>(m_controls[i])));
        }
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        DeviceData* handle = nullptr;
        while (VESTREL_EnumerateDevices(&handle) == 0)
            m_handles.push_back(handle);
    }
    TestCapturePage& page()
    {
        if (!m_page)
            m_page = std::make_unique<TestCapturePage>();
        return *m_page;
    }
    std::string write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_work.file(name)) << text;
        return m_work.file(name);
    }
    // Enabled states of the buttons: start, report, golden, report file, output file, dump, input.
    std::vector<bool> buttons()
    {
        auto& f = page().form();
        return {f.pushButtonCaptureStartStop->isEnabled(),   f.pushButtonGenerateReport->isEnabled(),
                f.pushButtonOpenGoldenRegistersFile->isEnabled(), f.pushButtonSelectReportFile->isEnabled(),
                f.pushButtonSelectOutputFile->isEnabled(),   f.pushButtonDumpLog->isEnabled(),
                f.pushButtonOpenPredefinedRegistersFile->isEnabled()};
    }
    void loadInput()
    {
        m_dialogs.openAnswers = {QString::fromStdString(write("in.qif", "GPUINFO : DPM_STATE\nCAP_CNTL\n"))};
        page().form().pushButtonOpenPredefinedRegistersFile->click();
    }

    CaptureDialogs m_dialogs;
    std::string m_output;
    std::unique_ptr<TestCapturePage> m_page;
    CaptureControls m_controls[2];
    CaptureDevice* m_devices[2] = {};
    std::vector<DeviceData*> m_handles;
    std::unique_ptr<CaptureRaiScope> m_rai;
    TempDir m_work;
    std::string m_previousDirectory;
    hvx::app::Dialogs* m_previousDialogs = nullptr;
};

TEST_F(RegCapturePageTest, ButtonsFollowTheFilesAndTheCapture)
{
    start();
    auto& f = page().form();
    EXPECT_EQ(page().GetToolId(), 25);
    EXPECT_EQ(page().GetName(), "QRIX");
    page().InitializeGUI();
    EXPECT_EQ(f.labelQRIXLabel->text(), "QRIX version 0.1.2");
    EXPECT_EQ(f.comboBoxDeviceSelect->count(), 2);
    EXPECT_EQ(page().m_sOutputFile, "RegCapture.bin");
    EXPECT_EQ(page().m_sReportFile, "qrix_report.csv");
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, false, false, false, false, true}));

    // A cancelled input dialog still tries the load, which fails.
    f.pushButtonOpenPredefinedRegistersFile->click();
    ASSERT_FALSE(m_dialogs.shown.empty());
    EXPECT_EQ(m_dialogs.shown.back().kind, "critical");
    EXPECT_EQ(m_dialogs.shown.back().text, "Failed to load selected input definition file");
    EXPECT_EQ(page().logText().toStdString(), "Cannot open file : \n");

    loadInput();
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, true, false, true, true, true}));
    EXPECT_EQ(f.labelInputDefinitionFile->text(), "in.qif");
    EXPECT_EQ(f.labelInputDefinitionFile->toolTip().toStdString(), m_work.file("in.qif"));

    m_dialogs.openAnswers = {QString::fromStdString(write("g.qgf", "On : ENABLED\nCAP_CNTL.ENABLE == 1\n"))};
    f.pushButtonOpenGoldenRegistersFile->click();
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true, true, true, true, true}));

    // A capture file in another directory: the label shows its name, the member keeps the path.
    TempDir other;
    m_dialogs.saveAnswers = {QString::fromStdString(other.file("run.bin"))};
    f.pushButtonSelectOutputFile->click();
    EXPECT_EQ(f.labelOutputRegistersFileContent->text(), "run.bin");
    EXPECT_EQ(page().m_sOutputFile, other.file("run.bin"));

    f.comboBoxCaptureInterval->setCurrentText("20");
    f.pushButtonCaptureStartStop->click();
    EXPECT_TRUE(page().m_pTimer->isActive());
    EXPECT_EQ(page().m_pTimer->interval(), 50);
    EXPECT_EQ(f.pushButtonCaptureStartStop->text(), "Stop");
    f.pushButtonDumpLog->setEnabled(false); // changed during the capture, restored at the stop
    for (int i = 0; i < 3; ++i)
        page().Tick();
    EXPECT_EQ(f.labelCurrentCaptureCount->text(), "3");
    f.pushButtonCaptureStartStop->click();
    EXPECT_FALSE(page().m_pTimer->isActive());
    EXPECT_EQ(f.pushButtonCaptureStartStop->text(), "Start");
    EXPECT_TRUE(f.pushButtonDumpLog->isEnabled());

    f.pushButtonGenerateReport->click();
    const std::string expected = "Cannot open file : \nSuccessfully loaded input definition file \"" +
                                 m_work.file("in.qif") + "\"\nSuccessfully loaded QRIX golden file \"" +
                                 m_work.file("g.qgf") + "\"\nFile \"" + other.file("run.bin") +
                                 "\" is used for register capture output.Successfully generated QRIX report\n";
    EXPECT_EQ(page().logText().toStdString(), expected);
    EXPECT_NE(readFile(m_work.file("qrix_report.csv")).find("Processed sample count,3\n"), std::string::npos);

    // The dump: two dialogs, a message without a line break.
    m_dialogs.openAnswers = {QString::fromStdString(other.file("run.bin"))};
    m_dialogs.saveAnswers = {QString::fromStdString(m_work.file("dump.txt"))};
    f.pushButtonDumpLog->click();
    EXPECT_TRUE(page().logText().endsWith(QStringLiteral("\" successfully.")));
    EXPECT_NE(readFile(m_work.file("dump.txt")).find("[Periodic Capture Data]\n0,"), std::string::npos);
}

TEST_F(RegCapturePageTest, RateListIntervals)
{
    start(1);
    auto& f = page().form();
    EXPECT_EQ(f.comboBoxCaptureInterval->currentText(), "1");
    const std::pair<const char*, int> rates[] = {{"0.05", 20000}, {"0.1", 10000}, {"0.2", 5000}, {"0.5", 2000},
                                                 {"1", 1000},     {"2", 500},     {"5", 200},    {"10", 100},
                                                 {"20", 50}};
    ASSERT_EQ(f.comboBoxCaptureInterval->count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(f.comboBoxCaptureInterval->itemText(i), rates[i].first);
        f.comboBoxCaptureInterval->setCurrentIndex(i);
        EXPECT_EQ(page().m_pTimer->interval(), rates[i].second);
    }
}

TEST_F(RegCapturePageTest, DeviceChangeStopsARunningCapture)
{
    start();
    auto& f = page().form();
    page().InitializeGUI();
    loadInput();
    f.pushButtonCaptureStartStop->click();
    ASSERT_TRUE(page().m_pTimer->isActive());
    page().Tick();
    f.comboBoxDeviceSelect->setCurrentIndex(1);
    EXPECT_FALSE(page().m_pTimer->isActive());
    EXPECT_EQ(f.pushButtonCaptureStartStop->text(), "Start");
    // The capture file of the first device is closed and complete.
    EXPECT_NE(readFile(m_work.file("RegCapture.bin")).size(), 0u);
    EXPECT_FALSE(m_devices[0]->GetRegCaptureControl()->IsLogOpen());
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, false, false, false, false, true}));
}

TEST_F(RegCapturePageTest, FiftyFailedSamplesStopTheCaptureAndANewStartCountsAgain)
{
    start(1);
    auto& f = page().form();
    page().InitializeGUI();
    loadInput();
    f.pushButtonCaptureStartStop->click();
    ASSERT_TRUE(page().m_pTimer->isActive());
    // The capture file closed under the page: every sample fails from now on.
    VESTREL_RegCaptureControl(m_handles[0], 4);
    page().m_nFailedSamples = 49;
    page().Tick();
    EXPECT_EQ(page().m_nFailedSamples, 50);
    EXPECT_FALSE(page().m_pTimer->isActive());
    EXPECT_TRUE(page().logText().endsWith(QStringLiteral("Sampling stopped after 50 failed samples.\n")));
    EXPECT_EQ(f.labelCurrentCaptureCount->text(), "1");
    page().Tick();
    EXPECT_EQ(f.labelCurrentCaptureCount->text(), "1");

    f.pushButtonCaptureStartStop->click();
    EXPECT_TRUE(page().m_pTimer->isActive());
    EXPECT_EQ(page().m_nFailedSamples, 0);
}

TEST_F(RegCapturePageTest, NoSupportedDeviceWarns)
{
    start(0);
    page().InitializeGUI();
    EXPECT_FALSE(page().IsSupported());
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.shown[0].title, "QRIX");
    EXPECT_EQ(m_dialogs.shown[0].text, "Cannot find supported device");
}

// ---- console ----

struct ParseCase {
    QStringList arguments;
    bool ok;
    int interval; // the timer's interval after Parse; -1 unchanged
    int count;
};

TEST_F(RegCapturePageTest, ConsoleOptions)
{
    const QString files = "-input=a.qif -output=b.bin -golden=c.qgf -report=d.csv";
    auto args = [&](const QString& more) {
        return (QStringLiteral("halvex ") + files + QLatin1Char(' ') + more).split(QLatin1Char(' '));
    };
    const std::vector<ParseCase> cases = {
        {args("-rate=0.5"), true, 2000, 0},
        {args("-rate=0"), true, -1, 0},
        {args("-rate=abc"), true, -1, 0},
        {args("-rate=5000"), true, 0, 0},
        {args("-rate=1 -count=3"), true, 1000, 3},
        {args("-rate=1 -count=0"), true, 1000, 0},
        {args("-rate=1 -count=-1"), true, 1000, 0},
        {(QStringLiteral("halvex -input=a.qif -output=b.bin -golden=c.qgf -rate=1")).split(QLatin1Char(' ')), false,
         1000, 0},
        {QStringList{"halvex"}, false, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        TestCapturePage page;
        const int before = page.m_pTimer->interval();
        EXPECT_EQ(page.Parse(c.arguments), c.ok);
        EXPECT_EQ(page.m_pTimer->interval(), c.interval < 0 ? before : c.interval);
        EXPECT_EQ(page.m_nMaxCount, c.count);
        EXPECT_EQ(page.RecordsValid(), c.ok);
    }
    TestCapturePage page;
    ASSERT_TRUE(page.Parse(args("-rate=1 -output=x=y.bin")));
    EXPECT_EQ(page.m_sOutputFile, "x=y.bin");
    EXPECT_TRUE(page.Records()[5].consumed);
    QStringList usage;
    ASSERT_TRUE(page.GetUsage(usage));
    EXPECT_EQ(usage.size(), 10);
    EXPECT_EQ(usage[3], "  -input=<filename>              Input register file (.qif)");
}

TEST_F(RegCapturePageTest, ConsoleCaptureWithACount)
{
    start();
    const std::string input = write("in.qif", "GPUINFO : DPM_STATE\nCAP_CNTL\n");
    const std::string golden = write("g.qgf", "On : ENABLED\nCAP_CNTL.ENABLE == 1\n");
    const QString options = QString::fromStdString("halvex -input=" + input + " -output=" + m_work.file("c.bin") +
                                                   " -golden=" + golden + " -report=" + m_work.file("r.csv") +
                                                   " -rate=20 -count=3");
    ASSERT_TRUE(page().Parse(options.split(' ')));
    // Two devices selected: refused.
    DeviceInstanceMap both = {{m_handles[0], 0}, {m_handles[1], 1}};
    EXPECT_FALSE(page().Execute(both));
    EXPECT_EQ(m_output, "Multiple devices selected. Must have just one target device selected for QRIX operation in "
                        "command line mode.\n");
    m_output.clear();
    EXPECT_FALSE(page().Execute({}));
    EXPECT_EQ(m_output, "Supported device not selected or found.\n");
    m_output.clear();
    ASSERT_TRUE(page().Execute({{m_handles[1], 1}}));
    EXPECT_EQ(m_output, "[ ...LOADING INPUT FILE... ]\n[ ...CAPTURING DATA... ]\n[ ...LOADING GOLDEN FILE...]\n"
                        "Successfully generated QRIX report\n");
    EXPECT_NE(readFile(m_work.file("r.csv")).find("Processed sample count,3\n"), std::string::npos);
}

TEST_F(RegCapturePageTest, ConsoleCaptureUntilTheStopWord)
{
    start(1);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    page().SetInputDescriptor(fds[0]);
    const std::string input = write("in.qif", "GPUINFO : DPM_STATE\n");
    // The report cannot be written: its message is followed by an empty line.
    const std::string golden = write("g.qgf", "On : ENABLED\nGPUINFO : DPM_STATE == 7\n");
    const QString options = QString::fromStdString("halvex -input=" + input + " -output=" + m_work.file("c.bin") +
                                                   " -golden=" + golden + " -report=" + m_work.file("no/r.csv") +
                                                   " -rate=20");
    ASSERT_TRUE(page().Parse(options.split(' ')));
    ASSERT_EQ(::write(fds[1], "stop\n", 5), 5);
    EXPECT_FALSE(page().Execute({{m_handles[0], 0}}));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(gbKeepCapturing.load());
    EXPECT_EQ(m_output, "[ ...LOADING INPUT FILE... ]\n[ ...CAPTURING DATA... ]\n<TYPE ANY CHARACTER TO STOP...>\n"
                        "[ ...LOADING GOLDEN FILE...]\nFailed to generate report File : Cannot open file : " +
                            m_work.file("no/r.csv") + "\n\n");
}

} // namespace
} // namespace hvx::test
