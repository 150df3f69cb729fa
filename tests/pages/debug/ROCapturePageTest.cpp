// The "RO Capture" page on the demo machine: ring-type list and boxes, start and stop with the widget
// states, the directory dialog, the settings file and the console command.
#include "debug/ROCaptureWidget.h"

#include "api/ApiFixture.h"
#include "Version.h"
#include "api/VestrelRO.h"
#include "chips/tarsa2x/Tarsa2xLateControls.h"
#include "device/ROCaptureChips.h"
#include "pages/clock/ClockPageFixture.h"
#include "device/ROCapture.h"
#include "platform/sim/MachineBuilder.h"
#include "ui_ROCaptureWidget.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace hvx::test {
namespace {

class TestROPage : public CROCaptureWidget {
public:
    using CROCaptureWidget::InitializeGUI;
};

// The recorder with answers for the open-file and directory dialogs.
class RODialogs : public DialogRecorder {
public:
    std::vector<QString> openAnswers, directoryAnswers;
    QString OpenFileName(QWidget*, const QString& title, const QString& start, const QString&) override
    {
        shown.push_back({"open", title.toStdString(), start.toStdString()});
        return next(openAnswers);
    }
    QString ExistingDirectory(QWidget*, const QString& title, const QString& start) override
    {
        shown.push_back({"directory", title.toStdString(), start.toStdString()});
        return next(directoryAnswers);
    }

private:
    static QString next(std::vector<QString>& answers)
    {
        if (answers.empty())
            return QString();
        QString answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

class ROCapturePage : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        ensureApplication();
        m_savedConfig = CROCaptureControl::m_sROConfigDirectory;
        CROCaptureControl::m_sROConfigDirectory = sourceDir() + "/data/ro_config";
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_previousDirectory = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(m_work.path())));
        m_previousDialogs = hvx::app::InstallDialogs(&m_dialogs);
        hvx::app::SetOutputSink([this](const QString& text) { m_output += text.toStdString(); });
    }
    void TearDown() override
    {
        m_page.reset();
        hvx::app::SetOutputSink({});
        hvx::app::InstallDialogs(m_previousDialogs);
        QDir::setCurrent(m_previousDirectory); // no other test sees this test's directory
        VESTREL_DeInitialize();
        CROCaptureControl::m_sROConfigDirectory = m_savedConfig;
        ApiTest::TearDown();
    }
    TestROPage& page()
    {
        if (!m_page) {
            m_page = std::make_unique<TestROPage>();
            m_page->InitializeGUI();
        }
        return *m_page;
    }
    QString cell(int row, int column) { return page().RingTypeModel()->item(row, column)->text(); }
    Qt::CheckState check(int row) { return page().RingTypeModel()->item(row, 2)->checkState(); }
    void click(int row) { page().on_treeViewROTypeSelect_clicked(page().RingTypeModel()->index(row, 0)); }
    std::vector<std::string> lines(const std::string& path)
    {
        std::vector<std::string> out;
        std::istringstream in(readFile(path));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    TempDir m_work, m_out;
    RODialogs m_dialogs;
    std::string m_output;
    std::unique_ptr<TestROPage> m_page;
    QString m_previousDirectory;
    std::string m_savedConfig;
    hvx::app::Dialogs* m_previousDialogs = nullptr;
};

TEST_F(ROCapturePage, ListsTheRingTypesWithTheirSettings)
{
    auto* form = page().Form();
    ASSERT_EQ(page().Devices().size(), 2u); // the demo's Tarsa21 and Tarsa23
    EXPECT_EQ(form->comboBoxDeviceSelect->count(), 2);
    EXPECT_EQ(page().CurrentDevice(), 0);
    EXPECT_EQ(form->labelDataOutputDirectory->text(), QDir::currentPath());
    EXPECT_FALSE(form->groupBoxROSConfiguration->isEnabled());
    QStringList intervals;
    for (int i = 0; i < form->comboBoxCaptureInterval->count(); ++i)
        intervals << form->comboBoxCaptureInterval->itemText(i);
    EXPECT_EQ(intervals.join(','), QStringLiteral("50,100,200,500,1000,5000,10000,60000,1800000,3600000"));
    EXPECT_EQ(form->comboBoxCaptureInterval->currentText(), QStringLiteral("1000"));

    auto* model = page().RingTypeModel();
    ASSERT_EQ(model->rowCount(), 16);
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers.join('|'), QStringLiteral("ID|Name|Enable|RO Config|Gate Count|En Clks"));
    EXPECT_EQ(cell(7, 0), QStringLiteral("7"));
    EXPECT_EQ(cell(7, 1), QStringLiteral("var_inv"));
    EXPECT_EQ(cell(7, 3), QStringLiteral("0"));
    EXPECT_EQ(cell(7, 4), QStringLiteral("23"));
    EXPECT_EQ(cell(6, 4), QStringLiteral("7"));
    EXPECT_EQ(cell(7, 5), QStringLiteral("32"));
    EXPECT_EQ(check(7), Qt::Unchecked);
    EXPECT_FALSE(model->item(7, 1)->isEditable());

    page().on_pushButtonSelectAllROType_clicked();
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(check(r), Qt::Checked);
    page().on_pushButtonDeselectAllROType_clicked();
    EXPECT_EQ(check(3), Qt::Unchecked);

    // A clicked type fills the two boxes; configurations change the gate count.
    click(7);
    EXPECT_TRUE(form->groupBoxROSConfiguration->isEnabled());
    EXPECT_EQ(form->comboBoxROSConfig->count(), 4);
    EXPECT_EQ(form->labelROSConfigGateCount->text(), QStringLiteral("23"));
    page().on_comboBoxROSConfig_activated(2);
    EXPECT_EQ(form->labelROSConfigGateCount->text(), QStringLiteral("35"));
    EXPECT_EQ(cell(7, 4), QStringLiteral("35"));
    // Enable counts 2..128 with 32 current (position 30).
    EXPECT_EQ(form->comboBoxROSEnableCounter->count(), 127);
    EXPECT_EQ(form->comboBoxROSEnableCounter->itemText(0), QStringLiteral("2"));
    EXPECT_EQ(form->comboBoxROSEnableCounter->currentIndex(), 30);
    page().on_comboBoxROSEnableCounter_activated(QStringLiteral("64"));
    EXPECT_EQ(cell(7, 5), QStringLiteral("64"));
    form->comboBoxROSEnableCounter->setCurrentIndex(10);
    page().on_pushButtonROSENCounterApplyToAll_clicked();
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(cell(r, 5), QStringLiteral("12"));

    // Another device rebuilds the list with every type at the page's enable count; the same one does nothing.
    form->comboBoxDeviceSelect->setCurrentIndex(1);
    EXPECT_EQ(page().CurrentDevice(), 1);
    EXPECT_EQ(cell(7, 5), QStringLiteral("32"));
    EXPECT_TRUE(form->groupBoxROSConfiguration->isEnabled());
}

TEST_F(ROCapturePage, StartSamplesAndStopRestoresTheWidgets)
{
    auto* form = page().Form();
    form->comboBoxCaptureInterval->setEnabled(false); // already disabled: stays so after the stop
    m_dialogs.directoryAnswers = {QString::fromStdString(m_out.path())};
    page().on_pushButtonSelectDataOutputDirectory_clicked();
    ASSERT_EQ(QDir::currentPath(), QString::fromStdString(m_out.path()));
    EXPECT_EQ(form->labelDataOutputDirectory->text(), QString::fromStdString(m_out.path()));
    EXPECT_EQ(m_dialogs.shown.back().kind, "directory");
    EXPECT_EQ(m_dialogs.shown.back().title, "Open Directory");
    page().on_pushButtonSelectDataOutputDirectory_clicked(); // cancelled: nothing changes
    EXPECT_EQ(QDir::currentPath(), QString::fromStdString(m_out.path()));

    page().RingTypeModel()->item(0, 2)->setCheckState(Qt::Checked);
    form->checkBoxRawData->setChecked(true);
    page().on_pushButtonCaptureStartStop_clicked();
    ASSERT_TRUE(page().Timer()->isActive());
    EXPECT_EQ(page().Timer()->interval(), 1000);
    EXPECT_EQ(form->pushButtonCaptureStartStop->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(form->groupBoxRingType->isEnabled());
    EXPECT_FALSE(form->comboBoxDeviceSelect->isEnabled());
    EXPECT_FALSE(form->pushButtonSelectDataOutputDirectory->isEnabled());
    QMetaObject::invokeMethod(&page(), "TimerUpdate", Qt::DirectConnection);
    QMetaObject::invokeMethod(&page(), "TimerUpdate", Qt::DirectConnection);
    EXPECT_EQ(form->labelCaptureCount->text(), QStringLiteral("2"));
    page().on_pushButtonCaptureStartStop_clicked();
    EXPECT_FALSE(page().Timer()->isActive());
    EXPECT_EQ(form->pushButtonCaptureStartStop->text(), QStringLiteral("Start"));
    EXPECT_TRUE(form->groupBoxRingType->isEnabled());
    EXPECT_TRUE(form->comboBoxDeviceSelect->isEnabled());
    EXPECT_FALSE(form->comboBoxCaptureInterval->isEnabled());
    EXPECT_EQ(form->labelCaptureCount->text(), QStringLiteral("2"));
    // Format 1: raw counts, 1500 MHz x (32 + 6) / 5 for counter 0; the rows are flushed and closed.
    const auto rows = lines(m_out.file("inv_svt.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1].find(",11400,"), std::string::npos);
    EXPECT_NE(rows[1].find(CROCaptureWidget::SampleLabel(QDateTime::currentDateTime()).left(11).toStdString()),
              std::string::npos);

    // A start whose capture file cannot be created shows the critical box and restores the widgets.
    form->labelDataOutputDirectory->setText(QString::fromStdString(m_out.file("missing")));
    page().on_pushButtonCaptureStartStop_clicked();
    EXPECT_FALSE(page().Timer()->isActive());
    ASSERT_FALSE(m_dialogs.shown.empty());
    EXPECT_EQ(m_dialogs.shown.back().kind, "critical");
    EXPECT_EQ(m_dialogs.shown.back().text, "RO Data Capture could not be started.");
    EXPECT_TRUE(form->groupBoxRingType->isEnabled());
}

// The interface stopped behind the page's back: its handle is refused, so the output directory cannot be
// set; the warning shows, the widgets get their states back and no capture runs.
TEST_F(ROCapturePage, ARefusedDirectoryStartsNothing)
{
    auto* form = page().Form();
    form->comboBoxCaptureInterval->setEnabled(false);
    page().RingTypeModel()->item(0, 2)->setCheckState(Qt::Checked);
    ASSERT_EQ(VESTREL_DeInitialize(), 0);
    page().on_pushButtonCaptureStartStop_clicked();
    EXPECT_FALSE(page().Timer()->isActive());
    ASSERT_FALSE(m_dialogs.shown.empty());
    EXPECT_EQ(m_dialogs.shown.back().kind, "warning");
    EXPECT_EQ(m_dialogs.shown.back().title, "RO Capture Start");
    EXPECT_EQ(m_dialogs.shown.back().text, "Cannot set target directory! RO data capture will not start.");
    EXPECT_EQ(form->pushButtonCaptureStartStop->text(), QStringLiteral("Start"));
    EXPECT_TRUE(form->groupBoxRingType->isEnabled());
    EXPECT_TRUE(form->comboBoxDeviceSelect->isEnabled());
    EXPECT_TRUE(form->pushButtonSelectDataOutputDirectory->isEnabled());
    EXPECT_FALSE(form->comboBoxCaptureInterval->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(m_work.file(cell(0, 1).toStdString() + ".csv")));
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
}

// The demo Tarsa21's control with enable counts limited to 8..64, and a journal of the log requests it
// receives with the state of each enabled type's file at that moment.
std::vector<std::string> g_logJournal;

class RecordingROControl : public CTarsa21ROCaptureControl {
public:
    using CTarsa21ROCaptureControl::CTarsa21ROCaptureControl;
    bool Initialize() override
    {
        if (!CTarsa21ROCaptureControl::Initialize())
            return false;
        for (ROSType& type : m_vROSTypes) {
            type.en_count_min = 8;
            type.en_count_max = 64;
        }
        return true;
    }
    bool LogFlush() override
    {
        record("flush");
        return CTarsa21ROCaptureControl::LogFlush();
    }
    bool LogClose() override
    {
        record("close");
        return CTarsa21ROCaptureControl::LogClose();
    }

private:
    void record(const char* request)
    {
        std::string entry = request;
        for (const ROSType& type : m_vROSTypes) {
            if (!type.enabled)
                continue;
            entry += ' ';
            entry += type.name;
            entry += type.pOFS && type.pOFS->is_open() ? " open" : " closed";
        }
        g_logJournal.push_back(entry);
    }
};

RecordingROControl* g_recordingControl = nullptr;

class ROCapturePageRecorded : public ROCapturePage {
protected:
    void SetUp() override
    {
        g_logJournal.clear();
        g_recordingControl = nullptr;
        auto& makers = Tarsa2xLateControlMakers();
        makers.makeROCaptureControl = [](CTarsa21GraphicsDevice* device,
                                         Tarsa2xLateControls::Chip chip) -> CROCaptureControl* {
            if (chip != Tarsa2xLateControls::Tarsa21)
                return MakeTarsa2xROCaptureControl(device, chip);
            g_recordingControl = new RecordingROControl(device);
            return g_recordingControl;
        };
        makers.deleteROCaptureControl = [](CROCaptureControl* control) { delete control; };
        ROCapturePage::SetUp();
    }
    void TearDown() override
    {
        ROCapturePage::TearDown();
        Tarsa2xLateControlMakers() = Tarsa2xLateControls{};
        g_recordingControl = nullptr;
    }
};

TEST_F(ROCapturePageRecorded, EnableCounterOffersTheTypesLimits)
{
    auto* form = page().Form();
    ASSERT_NE(g_recordingControl, nullptr);
    ASSERT_EQ(page().Devices().size(), 2u);
    EXPECT_EQ(cell(5, 5), QStringLiteral("32"));
    click(5);
    // 8..64: 57 entries, the page's 32 at position 24.
    ASSERT_EQ(form->comboBoxROSEnableCounter->count(), 57);
    EXPECT_EQ(form->comboBoxROSEnableCounter->itemText(0), QStringLiteral("8"));
    EXPECT_EQ(form->comboBoxROSEnableCounter->itemText(24), QStringLiteral("32"));
    EXPECT_EQ(form->comboBoxROSEnableCounter->itemText(56), QStringLiteral("64"));
    EXPECT_EQ(form->comboBoxROSEnableCounter->currentIndex(), 24);

    // Both ends are taken and shown at their positions; a count past either end is refused by the device.
    const struct {
        const char* text;
        const char* shown;
        int position;
    } rows[] = {{"8", "8", 0}, {"64", "64", 56}, {"65", "64", 56}, {"7", "64", 56}, {"9", "9", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        page().on_comboBoxROSEnableCounter_activated(QString::fromLatin1(row.text));
        EXPECT_EQ(cell(5, 5), QString::fromLatin1(row.shown));
        click(5);
        EXPECT_EQ(form->comboBoxROSEnableCounter->count(), 57);
        EXPECT_EQ(form->comboBoxROSEnableCounter->currentIndex(), row.position);
    }
    EXPECT_EQ(cell(4, 5), QStringLiteral("32")); // one type changed, not its neighbours

    form->comboBoxROSEnableCounter->setCurrentIndex(56);
    page().on_pushButtonROSENCounterApplyToAll_clicked();
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(cell(r, 5), QStringLiteral("64")) << r;
}

TEST_F(ROCapturePageRecorded, StopFlushesTheLogsBeforeClosingThem)
{
    auto* form = page().Form();
    ASSERT_NE(g_recordingControl, nullptr);
    m_dialogs.directoryAnswers = {QString::fromStdString(m_out.path())};
    page().on_pushButtonSelectDataOutputDirectory_clicked();
    page().RingTypeModel()->item(0, 2)->setCheckState(Qt::Checked);
    page().RingTypeModel()->item(3, 2)->setCheckState(Qt::Checked);
    const std::string first = cell(0, 1).toStdString(), second = cell(3, 1).toStdString();
    std::string open = first;
    open += " open ";
    open += second;
    open += " open";

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        page().on_pushButtonCaptureStartStop_clicked();
        ASSERT_TRUE(page().Timer()->isActive());
        EXPECT_TRUE(g_logJournal.empty()); // nothing flushed or closed while the capture runs
        QMetaObject::invokeMethod(&page(), "TimerUpdate", Qt::DirectConnection);
        QMetaObject::invokeMethod(&page(), "TimerUpdate", Qt::DirectConnection);
        EXPECT_TRUE(g_logJournal.empty());
        page().on_pushButtonCaptureStartStop_clicked();
        EXPECT_FALSE(page().Timer()->isActive());
        // The flush reaches the files while they are still open; the close comes after it, once.
        std::string flushed = "flush ", closed = "close ";
        flushed += open;
        closed += open;
        EXPECT_EQ(g_logJournal, (std::vector<std::string>{flushed, closed}));
        for (const auto& type : g_recordingControl->ROSTypes())
            if (type.enabled) {
                ASSERT_TRUE(type.pOFS);
                EXPECT_FALSE(type.pOFS->is_open()) << type.name;
            }
        // A new start makes the files afresh: each run leaves its header and its two rows.
        EXPECT_EQ(lines(m_out.file(first + ".csv")).size(), 3u);
        EXPECT_EQ(lines(m_out.file(second + ".csv")).size(), 3u);
        EXPECT_TRUE(form->groupBoxRingType->isEnabled());
        g_logJournal.clear();
    }
}

TEST(ROCaptureLabel, DateThenTimeWithMilliseconds)
{
    const QDateTime when(QDate(2026, 12, 18), QTime(1, 2, 3, 4));
    EXPECT_EQ(CROCaptureWidget::SampleLabel(when), QByteArray("12.18.2026-01:02:03.004"));
}

TEST_F(ROCapturePage, SettingsRoundTripAndRefusedRows)
{
    auto* form = page().Form();
    page().RingTypeModel()->item(2, 2)->setCheckState(Qt::Checked);
    click(8);
    page().on_comboBoxROSConfig_activated(3);
    page().on_comboBoxROSEnableCounter_activated(QStringLiteral("100"));
    const QString file = QString::fromStdString(m_work.file("ro.ini"));
    m_dialogs.saveAnswers = {file};
    page().on_pushButtonSaveSettings_clicked();
    ASSERT_EQ(m_dialogs.shown.back().text, "Successfully wrote RO capture settings to a file");
    {
        QSettings ini(file, QSettings::IniFormat);
        EXPECT_EQ(ini.value("current_device").toInt(), 0);
        EXPECT_EQ(ini.value("sampling_interval").toInt(), 4);
        EXPECT_EQ(ini.value("ROSConfig/size").toInt(), 16);
        EXPECT_EQ(ini.value("ROSConfig/3/enabled").toInt(), 2);
        EXPECT_EQ(ini.value("ROSConfig/9/ro_config").toInt(), 3);
        EXPECT_EQ(ini.value("ROSConfig/9/rosen").toInt(), 100);
        EXPECT_EQ(ini.value("ROSConfig/9/name").toString(), QStringLiteral("var_nand"));
    }
    EXPECT_NE(readFile(file.toStdString()).find("9\\rosen=100"), std::string::npos);

    // Change everything, then load it back.
    page().on_pushButtonDeselectAllROType_clicked();
    page().on_comboBoxROSConfig_activated(0);
    form->comboBoxCaptureInterval->setCurrentIndex(0);
    m_dialogs.openAnswers = {file};
    page().on_pushButtonLoadSettings_clicked();
    EXPECT_EQ(m_dialogs.shown.back().text, "Successfully loaded RO capture settings from a file");
    EXPECT_EQ(check(2), Qt::Checked);
    EXPECT_EQ(cell(8, 3), QStringLiteral("3"));
    EXPECT_EQ(cell(8, 5), QStringLiteral("100"));
    EXPECT_EQ(form->comboBoxCaptureInterval->currentIndex(), 4);
    EXPECT_EQ(form->labelROSConfigGateCount->text(), QStringLiteral("47"));

    // Fewer elements than rows: the first missing element's enable count 0 is refused at row 3.
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.remove("ROSConfig");
        ini.beginWriteArray("ROSConfig");
        for (int i = 0; i < 3; ++i) {
            ini.setArrayIndex(i);
            ini.setValue("enabled", 2);
            ini.setValue("ro_config", 0);
            ini.setValue("rosen", 50);
        }
        ini.endArray();
        ini.setValue("sampling_interval", 12); // outside the list: left as it is
    }
    page().on_pushButtonDeselectAllROType_clicked();
    form->comboBoxCaptureInterval->setCurrentIndex(1);
    EXPECT_FALSE(page().LoadSettingsFile(file));
    EXPECT_EQ(form->comboBoxCaptureInterval->currentIndex(), 1);
    EXPECT_EQ(check(0), Qt::Checked);
    EXPECT_EQ(check(2), Qt::Checked);
    EXPECT_EQ(check(3), Qt::Unchecked);
    page().RefreshRingTypeColumns();
    EXPECT_EQ(cell(2, 5), QStringLiteral("50"));

    // A device outside the list is refused; another listed device is selected in the box first.
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("current_device", 5);
    }
    m_dialogs.openAnswers = {file};
    page().on_pushButtonLoadSettings_clicked();
    EXPECT_EQ(m_dialogs.shown.back().kind, "critical");
    EXPECT_EQ(m_dialogs.shown.back().text, "Failed to load RO capture settings from a file");
    EXPECT_EQ(page().CurrentDevice(), 0);
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("current_device", 1);
    }
    page().LoadSettingsFile(file);
    EXPECT_EQ(page().CurrentDevice(), 1);
    EXPECT_EQ(form->comboBoxDeviceSelect->currentIndex(), 1);

    // Cancelled dialogs show nothing.
    const std::size_t shown = m_dialogs.shown.size();
    page().on_pushButtonLoadSettings_clicked();
    page().on_pushButtonSaveSettings_clicked();
    EXPECT_EQ(m_dialogs.shown.size(), shown + 2); // the two file dialogs only
}

// ---- Console.

struct ParseRow {
    QStringList arguments;
    bool result;
    std::vector<bool> recognised; // per argument after the program
};

TEST_F(ROCapturePage, ParseClaimsItsOptions)
{
    const std::vector<ParseRow> rows = {
        {{"halvex", "-i=0"}, false, {true}},
        {{"halvex", "-i=1", "-ring_type=inv_svt"}, true, {true, true}},
        {{"halvex", "-enable_counter=x"}, false, {false}},
        {{"halvex", "-enable_counter=40"}, true, {true}},
        {{"halvex", "-sample_count=7", "-sample_interval=5o"}, false, {true, false}},
        {{"halvex", "-sample_interval=5o", "-ro_config=1"}, true, {false, true}},
        {{"halvex", "-target_directory=/a-i=3"}, true, {true}},
        {{"halvex", "-page=3", "-regcapture=1"}, false, {false, false}},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        TestROPage fresh;
        EXPECT_EQ(fresh.Parse(row.arguments), row.result);
        ASSERT_TRUE(fresh.RecordsValid());
        for (std::size_t i = 0; i < row.recognised.size(); ++i)
            EXPECT_EQ(fresh.Records()[i + 1].recognised, row.recognised[i]) << i;
    }
    QStringList usage;
    EXPECT_TRUE(page().GetUsage(usage));
    EXPECT_EQ(usage.size(), 11);
    EXPECT_EQ(usage[4], QStringLiteral("  -config_file=<#>      Use RO settings coniguration file <#>"));
}

TEST_F(ROCapturePage, ConsoleRunsToItsCountOrTheStopFile)
{
    const std::string out = m_out.path();
    TestROPage run;
    ASSERT_TRUE(run.Parse({"halvex", "-ring_type=nand2_svt", "-sample_count=3",
                           QString::fromStdString("-target_directory=" + out), "-ro_config=0"}));
    ASSERT_TRUE(run.Execute({}));
    EXPECT_EQ(m_output, "Target Ring Type \"nand2_svt\" enabled.\n"
                        "Target RO Config \"0\" selected.\n"
                        "Starting RO data capture of 3 data samples at sampling interval of 1000 ms.\n"
                        "Completed RO data capture of 3 data samples.\n");
    EXPECT_EQ(lines(m_out.file("nand2_svt.csv")).size(), 4u);
    EXPECT_EQ(QDir::currentPath(), QString::fromStdString(out));

    // Not in the list.
    m_output.clear();
    TestROPage missing;
    ASSERT_TRUE(missing.Parse({"halvex", "-ring_type=NAND2_SVT"}));
    EXPECT_FALSE(missing.Execute({}));
    EXPECT_EQ(m_output, "Error: Cannot find Target Ring Type \"NAND2_SVT\".\n");

    // A configuration that is not a number fails without a line.
    m_output.clear();
    TestROPage config;
    ASSERT_TRUE(config.Parse({"halvex", "-ring_type=inv_svt", "-ro_config=two"}));
    EXPECT_FALSE(config.Execute({}));
    EXPECT_EQ(m_output, "Target Ring Type \"inv_svt\" enabled.\n");

    // No count: the stop file ends the run after the next sample and is removed.
    m_output.clear();
    writeFile(m_out.file("ro_capture_stop"), "");
    TestROPage stopped;
    ASSERT_TRUE(stopped.Parse({"halvex", "-ring_type=inv_svt", "-sample_count=0"}));
    ASSERT_TRUE(stopped.Execute({}));
    EXPECT_EQ(m_output, "Target Ring Type \"inv_svt\" enabled.\n"
                        "Starting RO data capture of 0 data samples at sampling interval of 1000 ms.\n"
                        "RO data capture stopped upon request.\n"
                        "Completed RO data capture of 1 data samples.\n");
    EXPECT_FALSE(std::filesystem::exists(m_out.file("ro_capture_stop")));
}

TEST_F(ROCapturePage, ConsoleSettingsFileChoosesTheIntervalAndDevice)
{
    const QString file = QString::fromStdString(m_work.file("console.ini"));
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("current_device", 0);
        ini.setValue("sampling_interval", 5);
        ini.setValue("target_directory", QString::fromStdString(m_out.path()));
        ini.beginWriteArray("ROSConfig");
        for (int i = 0; i < 16; ++i) {
            ini.setArrayIndex(i);
            ini.setValue("enabled", i == 1 ? 2 : 0);
            ini.setValue("ro_config", 0);
            ini.setValue("rosen", 20);
        }
        ini.endArray();
    }
    TestROPage run;
    ASSERT_TRUE(run.Parse({"halvex", "-config_file=" + file, "-sample_count=2"}));
    ASSERT_TRUE(run.Execute({}));
    EXPECT_NE(m_output.find("RO Capture Config File \"" + file.toStdString() + "\" has been loaded successfully\n"),
              std::string::npos);
    EXPECT_NE(m_output.find("at sampling interval of 5000 ms."), std::string::npos) << m_output;
    EXPECT_EQ(lines(m_out.file("inv_lvt.csv")).size(), 3u);

    m_output.clear();
    TestROPage interval;
    ASSERT_TRUE(interval.Parse({"halvex", "-config_file=" + file, "-sample_interval=50", "-sample_count=1"}));
    ASSERT_TRUE(interval.Execute({}));
    EXPECT_NE(m_output.find("at sampling interval of 50 ms."), std::string::npos) << m_output;

    // A file that does not load fails without a line of the page.
    m_output.clear();
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("current_device", 9);
    }
    TestROPage refused;
    ASSERT_TRUE(refused.Parse({"halvex", "-config_file=" + file}));
    EXPECT_FALSE(refused.Execute({}));
    EXPECT_EQ(m_output, "");
}

} // namespace
} // namespace hvx::test
