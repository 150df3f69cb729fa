// The memory monitor page in performance-counter mode on the scripted device: device selection by
// capability flags, the table, the tick's cell texts and rates, the sample log, the sampling rates and
// the Start, Stop, Clear and Refresh calls with the counter-group start rule.
#include "MemoryPageFixture.h"

#include "memory/EDCMonitorWidget.h"
#include "ui_EDCMonitorWidget.h"

#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace hvx::test {

using namespace std::string_literals;
namespace {

class MemoryMonitorPageTest : public MemoryPageTest {
protected:
    void SetUp() override
    {
        MemoryPageTest::SetUp();
        mc().config[38] = 2;
        mc().countersPerChannel = 5;
        mc().events = {{"BEQ RDWR CMD", "bursts"}, {"BEQ EDC ERR", "errors"}, {"IDLE", "idle cycles"}};
        mc().counterEvents = {{0, {0, 1}}, {1, {1, 1}}, {2, {0, 2}}, {3, {1, 2}}};
        mc().channelCounters = {{0, {0x1234, 2, 1000000, 500, 9}}, {1, {0, 7, 0, 0, 0}}};
        mc().clockCounters = {{0, 0x1122334455ull}, {1, 1}};
    }
    void TearDown() override
    {
        m_monitor.reset();
        MemoryPageTest::TearDown();
    }
    CEDCMonitorWidget& page()
    {
        if (!m_monitor) {
            m_monitor = std::make_unique<CEDCMonitorWidget>();
            m_monitor->show();
        }
        return *m_monitor;
    }
    Ui::CEDCMonitorWidgetClass& form() { return *page().Form(); }
    QString cell(int row, int column) { return page().Model()->index(row, column).data().toString(); }
    std::vector<std::string> rowLabels()
    {
        std::vector<std::string> labels;
        for (int r = 0; r < page().Model()->rowCount(); ++r)
            labels.push_back(cell(r, 0).toStdString());
        return labels;
    }
    std::vector<std::string> umcCalls(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& call : mc().callsOf({"UMC"}))
            if (call.rfind(prefix, 0) == 0)
                out.push_back(call);
        return out;
    }
    std::unique_ptr<CEDCMonitorWidget> m_monitor;
};

TEST(MemoryMonitorTexts, RatesCellsAndEdcRates)
{
    const std::pair<const char*, int> rates[] = {{"100", 10}, {"50", 20}, {"20", 50}, {"10", 100},
                                                 {"5", 200},  {"2", 500}, {"1", 1000}, {"0.5", 2000},
                                                 {"0.2", 5000}, {"0.1", 10000}, {"0.05", 20000}};
    for (const auto& rate : rates)
        EXPECT_EQ(CEDCMonitorWidget::IntervalForRate(rate.first), rate.second) << rate.first;
    EXPECT_EQ(CEDCMonitorWidget::CounterText(0x1234).toStdString(), "0x000000001234");
    EXPECT_EQ(CEDCMonitorWidget::CounterText(0x123456789abcdefull).toStdString(), "0x123456789abcdef");
    EXPECT_EQ(CEDCMonitorWidget::ErrorCountText(0x1f).toStdString(), "0x0001f");
    EXPECT_EQ(CEDCMonitorWidget::RateText(2.0).toStdString(), "2");
    EXPECT_EQ(CEDCMonitorWidget::RateText(1.0 / 3.0).toStdString(), "0.333333");
    EXPECT_EQ(CEDCMonitorWidget::EdcRate(7, 0), 0.0);
    EXPECT_EQ(CEDCMonitorWidget::EdcRate(500, 1000000), 500.0);
}

TEST_F(MemoryMonitorPageTest, CapabilityFlagsDecideModeRowsAndColumns)
{
    struct Case {
        std::uint32_t flags;
        std::vector<std::string> extra;
    } cases[] = {
        {13, {"Clock Counter", "GECC Err Counter", "REDC PPM", "WEDC PPM"}},
        {3, {"Clock Counter", "ECC Err Counter"}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        mc().capabilities = c.flags;
        m_monitor.reset();
        page();
        ASSERT_TRUE(page().PerformanceMode());
        std::vector<std::string> expected = {"Counter 1", "Counter 2", "Counter 3", "Counter 4", "Counter 5"};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(rowLabels(), expected);
        ASSERT_EQ(page().Model()->columnCount(), 5);
        EXPECT_EQ(page().Model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Event Name");
        EXPECT_EQ(page().Model()->headerData(4, Qt::Horizontal).toString().toStdString(), "Channel 1");
        EXPECT_EQ(form().lineEditFileName->text().toStdString(), "perfmon.log");
        EXPECT_TRUE(form().groupBox->isHidden());
        EXPECT_FALSE(form().perfConfigWidget->isHidden());
        // The current events: counter 5 has none in the table.
        EXPECT_EQ(cell(0, 1).toStdString(), "BEQ RDWR CMD");
        EXPECT_EQ(cell(3, 2).toStdString(), "Write");
        EXPECT_EQ(cell(4, 1).toStdString(), "UNKNOWN");
    }
    // Flags 0: no table, no mode, no reads on a tick.
    mc().capabilities = 0;
    m_monitor.reset();
    page();
    EXPECT_FALSE(page().PerformanceMode());
    EXPECT_EQ(page().Model(), nullptr);
    mc().script.calls.clear();
    page().Update();
    EXPECT_TRUE(umcCalls("UMC5").empty());
}

TEST_F(MemoryMonitorPageTest, GddrFiveDevicesRunInErrorDetectionMode)
{
    mc().memoryTypeCode = 5;
    start();
    EXPECT_TRUE(page().IsSupported());
    EXPECT_TRUE(page().ErrorDetectionMode());
    EXPECT_FALSE(page().PerformanceMode());
    EXPECT_EQ(form().lineEditFileName->text().toStdString(), "edcmon.log");
}

TEST_F(MemoryMonitorPageTest, NoDeviceWarns)
{
    mc().capabilities = 0;
    mc().memoryTypeCode = 6;
    start();
    page();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, "EDC monitor");
    EXPECT_EQ(m_dialogs.shown[0].text, "Cannot find supported device");
    EXPECT_FALSE(page().IsSupported());
    form().pushButtonStart->click();
    form().pushButtonClear->click();
    form().pushButtonRefresh->click();
    EXPECT_TRUE(umcCalls("UMC5").empty());
    EXPECT_TRUE(umcCalls("UMC10").empty());
    EXPECT_FALSE(page().Timer()->isActive());
}

TEST_F(MemoryMonitorPageTest, TickShowsCountersClockErrorCountsAndRates)
{
    mc().capabilities = 13;
    mc().eccCounts = {{0, 0x1f}, {1, 3}};
    start();
    page().Update();
    EXPECT_EQ(cell(0, 3).toStdString(), "0x000000001234");
    EXPECT_EQ(cell(1, 4).toStdString(), "0x000000000007");
    EXPECT_EQ(cell(5, 3).toStdString(), "0x001122334455");
    EXPECT_EQ(cell(6, 3).toStdString(), "0x0001f");       // GECC
    EXPECT_EQ(cell(7, 3).toStdString(), "429.185");       // 2 x 10^6 / 0x1234
    EXPECT_EQ(cell(8, 3).toStdString(), "500");
    EXPECT_EQ(cell(7, 4).toStdString(), "0");             // first counter 0
}

TEST_F(MemoryMonitorPageTest, SampleLogHeaderAndLines)
{
    mc().capabilities = 13;
    start();
    page();
    form().checkBoxSaveSamples->setChecked(true);
    ASSERT_TRUE(page().Saving());
    page().Update();
    // Unticking and ticking again continues the same file without a header, whatever the name says.
    form().checkBoxSaveSamples->setChecked(false);
    form().lineEditFileName->setText("other.log");
    form().checkBoxSaveSamples->setChecked(true);
    page().Update();
    // A count-mode choice keeps the header; an event choice writes it again.
    page().on_treeView_clicked(page().Model()->index(0, 0));
    form().perfEventTypeComboBox->setCurrentIndex(2);
    form().perfEventSelectComboBox->setCurrentIndex(2);
    EXPECT_FALSE(exists("other.log"));

    std::ifstream in(workFile("perfmon.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    char name[256] = {};
    ASSERT_EQ(VESTREL_GetDeviceIDString(m_device, name, 255), 0);
    const std::string columns =
        "TimeStamp,BEQ RDWR CMD-CH0,BEQ RDWR CMD-CH1,BEQ EDC ERR-CH0,BEQ EDC ERR-CH1,BEQ RDWR CMD-CH0,BEQ RDWR CMD-CH1,"
        "BEQ EDC ERR-CH0,BEQ EDC ERR-CH1,UNKNOWN-CH0,UNKNOWN-CH1,Clock Counter-CH0,Clock Counter-CH1,"
        "GECC Err Counter-CH0,GECC Err Counter-CH1,REDC PPM-CH0,REDC PPM-CH1,WEDC PPM-CH0,WEDC PPM-CH1";
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::string("Selected Device : ") + name);
    EXPECT_EQ(lines[1], columns);
    const std::string sample = ",0x1234,0x0,0x2,0x7,0xf4240,0x0,0x1f4,0x0,0x9,0x0,0x1122334455,0x1,0x0,0x0,429.185,0,500,0";
    ASSERT_EQ(lines[2].size(), 12u + sample.size());
    EXPECT_EQ(lines[2][2], ':');
    EXPECT_EQ(lines[2][8], '.');
    EXPECT_EQ(lines[2].substr(12), sample);
    EXPECT_EQ(lines[3].substr(12), sample);
    EXPECT_EQ(lines[4], std::string("Selected Device : ") + name);
    EXPECT_EQ(lines[5].substr(0, 26), "TimeStamp,IDLE-CH0,IDLE-CH");

    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        const std::string command = "python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1]))); "
                                    "assert len(r[1]) == len(r[2]) == 19, r\" '"s + workFile("perfmon.log") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST_F(MemoryMonitorPageTest, StartStopClearRefreshAndTheCounterGroupRule)
{
    mc().capabilities = 13;
    start();
    page();
    EXPECT_EQ(page().Interval(), 1000);
    form().comboBoxSamplingInterval->setCurrentText("100");
    EXPECT_EQ(page().Interval(), 10);

    mc().script.calls.clear();
    form().pushButtonStart->click();
    EXPECT_TRUE(page().Timer()->isActive());
    EXPECT_EQ(page().Timer()->interval(), 10);
    EXPECT_EQ(form().pushButtonStart->text().toStdString(), "Stop");
    EXPECT_FALSE(form().pushButtonClear->isEnabled());
    EXPECT_EQ(mc().callsOf({"Gddr"}), (std::vector<std::string>{"Gddr45(0)"}));
    // A GDDR6 device in the machine: the counter groups need no start.
    EXPECT_TRUE(umcCalls("UMC7").empty());
    EXPECT_EQ(umcCalls("UMC5").size(), 2u); // one tick at once
    form().comboBoxSamplingInterval->setCurrentText("0.05");
    EXPECT_EQ(page().Timer()->interval(), 20000);
    EXPECT_TRUE(page().Timer()->isActive());

    form().pushButtonStart->click();
    EXPECT_FALSE(page().Timer()->isActive());
    EXPECT_EQ(form().pushButtonStart->text().toStdString(), "Start");
    EXPECT_TRUE(form().pushButtonClear->isEnabled());

    mc().script.calls.clear();
    form().pushButtonClear->click();
    EXPECT_EQ(umcCalls("UMC10"), (std::vector<std::string>{"UMC10(4294967295)"}));
    form().pushButtonRefresh->click();
    EXPECT_TRUE(umcCalls("UMC7").empty());
    EXPECT_EQ(umcCalls("UMC5").size(), 4u);
}

TEST_F(MemoryMonitorPageTest, WithoutAGddr6DeviceStartSendsFunctionSevenOnce)
{
    mc().capabilities = 3;
    mc().memoryTypeCode = 6;
    start();
    page();
    mc().script.calls.clear();
    form().pushButtonStart->click();
    form().pushButtonStart->click();
    form().pushButtonRefresh->click();
    form().pushButtonStart->click();
    EXPECT_EQ(umcCalls("UMC7"), (std::vector<std::string>{"UMC7(4294967295)"}));
}

// Answers open-file dialogs from a list (empty: cancelled), keeping the other dialogs as the recorder does.
class UploadDialogs : public DialogRecorder {
public:
    std::vector<QString> openAnswers;
    QString OpenFileName(QWidget*, const QString& title, const QString& start, const QString& filter) override
    {
        shown.push_back({"open", title.toStdString(), start.toStdString() + "|"s + filter.toStdString()});
        if (openAnswers.empty())
            return QString();
        QString answer = openAnswers.front();
        openAnswers.erase(openAnswers.begin());
        return answer;
    }
};

TEST_F(MemoryMonitorPageTest, UploadHandsSourcesToTheLibraryAndRunsScripts)
{
    start();
    page();
    UploadDialogs dialogs;
    hvx::app::InstallDialogs(&dialogs);
    std::ofstream(workFile("script.txt")) << "write x 0xab\n";
    dialogs.openAnswers = {QString::fromStdString(workFile("ucode.H")), QString::fromStdString(workFile("ucode.c")),
                           QString(), QString::fromStdString(workFile("script.txt"))};
    mc().overrideAccepted = true;
    form().pushButtonUploadUcode->click();
    mc().overrideAccepted = false;
    form().pushButtonUploadUcode->click(); // refused by the controller; the scripted device has no power control
    form().pushButtonUploadUcode->click(); // cancelled
    form().pushButtonUploadUcode->click(); // a script: the register database cannot be reached on this device
    hvx::app::InstallDialogs(&m_dialogs);

    EXPECT_EQ(mc().overridden, (std::vector<std::string>{workFile("ucode.H")}));
    std::vector<std::string> kinds;
    for (const ShownDialog& shown : dialogs.shown)
        kinds.push_back(shown.kind + ":"s + shown.text);
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "open:.|.JTG Files (*.jtg);; .H Files (*.h);; .C Files (*.c)",
                         "information:MC ucode upload completed successfully",
                         "open:.|.JTG Files (*.jtg);; .H Files (*.h);; .C Files (*.c)",
                         "warning:Errors occurred during ucode uploading or parsing",
                         "open:.|.JTG Files (*.jtg);; .H Files (*.h);; .C Files (*.c)",
                         "open:.|.JTG Files (*.jtg);; .H Files (*.h);; .C Files (*.c)",
                         "critical:RAI file could not be loaded.\n\nPlease check if \"RAIPATH=\" environment variable is "
                         "set correctly.",
                     }));
    EXPECT_EQ(dialogs.shown[0].title, "Open MC ucode loading script");
    EXPECT_FALSE(exists("debug.txt"));
}

// The upload's script path on the scripted device's register database: names resolved through the
// register-details entry point, values written whole to the register's dword, failures appended to
// "debug.txt" with the line as read.
class MemoryUploadScriptTest : public MemoryMonitorPageTest {
protected:
    void SetUp() override
    {
        MemoryMonitorPageTest::SetUp();
        m_system.gpu.registerDetails = std::make_unique<ScriptedRegisterDetails>();
        details().registers = {{"MM_INDEX", {0, 0x0}}, {"X", {0, 0x40}}, {"MC_SEQ_CNTL", {0, 0x2A34}}, {"Y", {1, 0x8}}};
        start();
        page();
        hvx::app::InstallDialogs(&m_upload);
    }
    void TearDown() override
    {
        hvx::app::InstallDialogs(&m_dialogs);
        MemoryMonitorPageTest::TearDown();
    }
    ScriptedRegisterDetails& details() { return *m_system.gpu.registerDetails; }
    // Runs the script text through the upload button; answers the dialog with the file's path.
    void upload(const std::string& text, const std::string& name = "load.jtg")
    {
        std::ofstream(workFile(name), std::ios::binary) << text;
        m_upload.openAnswers = {QString::fromStdString(workFile(name))};
        m_upload.shown.clear();
        details().script.calls.clear();
        form().pushButtonUploadUcode->click();
    }
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const ShownDialog& shown : m_upload.shown)
            if (shown.kind != "open")
                out.push_back(shown.kind + ":"s + shown.title + ":"s + shown.text);
        return out;
    }
    using Writes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    UploadDialogs m_upload;
};

TEST_F(MemoryUploadScriptTest, WriteLinesResolveTheirRegisterAndWriteTheWholeDword)
{
    upload("; a comment: write X 0x1\n"
           "write x 0xab\n"
           "WO mc_seq_cntl 12345678 trailing tokens\n"
           "WRITE X\n"
           "READ X 0x1\n"
           "\n"
           "\tWrite\tY\t0X1F\r\n"
           "write X ffffffff");
    EXPECT_EQ(details().writes, (Writes{{0x10, 0xAB}, {0xA8D, 0x12345678}, {0x2, 0x1F}, {0x10, 0xFFFFFFFF}}));
    EXPECT_EQ(details().script.calls, (std::vector<std::string>{"Details(MM_INDEX)", "Details(X)", "Details(MC_SEQ_CNTL)",
                                                                 "Details(Y)", "Details(X)"}));
    EXPECT_EQ(boxes(), (std::vector<std::string>{"information:MC ucode loading:MC ucode upload completed successfully"}));
    EXPECT_FALSE(exists("debug.txt"));
    // A .txt file is a script as well; a comment-only script writes nothing and succeeds.
    details().writes.clear();
    upload("; nothing\n", "notes.TXT");
    EXPECT_TRUE(details().writes.empty());
    EXPECT_EQ(boxes(), (std::vector<std::string>{"information:MC ucode loading:MC ucode upload completed successfully"}));
}

TEST_F(MemoryUploadScriptTest, UnknownRegistersBadValuesAndFailingCallsBecomeRecords)
{
    std::ofstream(workFile("debug.txt")) << "earlier\n";
    details().script.raises["Details(BOOM)"] = Raise::Runtime;
    upload("write NOSUCH 0x1\n"
           "write X 0xZZ\n"
           "write X 0x123456789\n"
           "wo boom 2\r\n"
           "write MISSING 0x3\n"
           "write X 0x5");
    // Only the last line writes; a bad value is refused before its register is looked up.
    EXPECT_EQ(details().writes, (Writes{{0x10, 0x5}}));
    EXPECT_EQ(details().script.calls, (std::vector<std::string>{"Details(MM_INDEX)", "Details(NOSUCH)", "Details(BOOM)",
                                                                 "Details(MISSING)", "Details(X)"}));
    EXPECT_EQ(readFile("debug.txt"), "earlier\n"
                                     "error : write NOSUCH 0x1\n\n"
                                     "error : write X 0xZZ\n\n"
                                     "error : write X 0x123456789\n\n"
                                     "error : wo boom 2\r\n\n"
                                     "error : write MISSING 0x3\n\n");
    EXPECT_EQ(boxes(), (std::vector<std::string>{
                           "warning:MC ucode loading:Errors occurred during ucode uploading or parsing script"}));
    // The next run counts its own errors: a clean script succeeds.
    upload("write X 0x6\n");
    EXPECT_EQ(boxes(), (std::vector<std::string>{"information:MC ucode loading:MC ucode upload completed successfully"}));
}

TEST_F(MemoryUploadScriptTest, WithoutTheRegisterDatabaseNothingIsWritten)
{
    details().loaded = false;
    upload("write X 0x1\nwrite NOSUCH 0x2\n");
    EXPECT_TRUE(details().writes.empty());
    EXPECT_EQ(details().script.calls, (std::vector<std::string>{"Details(MM_INDEX)"}));
    EXPECT_EQ(boxes(), (std::vector<std::string>{
                           "critical:Error:RAI file could not be loaded.\n\nPlease check if \"RAIPATH=\" environment "
                           "variable is set correctly."}));
    EXPECT_FALSE(exists("debug.txt"));
    // A script that cannot be opened: no call, no message.
    details().loaded = true;
    m_upload.openAnswers = {QString::fromStdString(workFile("absent.jtg"))};
    m_upload.shown.clear();
    details().script.calls.clear();
    form().pushButtonUploadUcode->click();
    EXPECT_TRUE(details().script.calls.empty());
    EXPECT_TRUE(boxes().empty());
    // The register-details call failing outright (the database's control throws): the database counts as
    // not loaded.
    details().script.raises["Details(MM_INDEX)"] = Raise::Other;
    upload("write X 0x1\n");
    EXPECT_TRUE(details().writes.empty());
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind("critical:Error:RAI file could not be loaded.", 0), 0u);
}

} // namespace
} // namespace hvx::test
