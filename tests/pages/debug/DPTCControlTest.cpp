// The DPTC and STT page on the scripted CPU die: the tree and its Set buttons, the console options with
// their checks, the requests' output, the usage text and the PCB sensor log with its stop file.
#include "api/ApiFixture.h"
#include "debug/DPTCControlWidget.h"
#include "pages/clock/ClockPageFixture.h"
#include "ui_DPTCControlWidget.h"

#include "Version.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <unistd.h>

namespace hvx::test {
namespace {

// Parameters with fixed support bits and values; names "Param <id>" padded with blanks to 34 characters.
// Reading id 22 for the n-th time creates "terminate.txt" when `stopAfter` is n.
class TestDPTC : public ScriptedDPTC {
public:
    std::map<std::uint32_t, std::uint32_t> support;
    std::map<std::uint32_t, double> values;
    std::set<std::uint32_t> refused;
    std::vector<std::pair<std::uint32_t, double>> sets;
    int stopAfter = -1;
    int sensorReads = 0;

    bool IsDPTCSupported() override { return true; }
    std::uint32_t GetParameterSupport(std::uint32_t id) override
    {
        auto it = support.find(id);
        return it == support.end() ? 0 : it->second;
    }
    bool GetParameter(std::uint32_t id, double* value) override
    {
        if (id == 22 && ++sensorReads == stopAfter)
            writeFile("terminate.txt", "");
        auto it = values.find(id);
        if (it == values.end())
            return false;
        *value = it->second;
        return true;
    }
    bool SetParameter(std::uint32_t id, double value) override
    {
        sets.emplace_back(id, value);
        if (refused.count(id))
            return false;
        values[id] = value;
        return true;
    }
    bool GetParameterName(std::uint32_t id, std::string& out) override
    {
        out = "Param " + std::to_string(id);
        out.resize(34, ' ');
        return true;
    }
};

class TestDPTCPage : public CDPTCControlWidget {
public:
    using CDPTCControlWidget::InitializeGUI;
    using CDPTCControlWidget::m_Items;
    using CDPTCControlWidget::m_nLogInterval;
    using CDPTCControlWidget::m_Requests;
    using CDPTCControlWidget::m_sLogFile;
    Ui::DPTCControlWidgetClass& form() { return *ui; }
};

class DPTCControlTest : public FeatureApiTest {
protected:
    void SetUp() override
    {
        FeatureApiTest::SetUp();
        auto dptc = std::make_unique<TestDPTC>();
        m_dptc = dptc.get();
        m_controls.dptc = std::move(dptc);
        ensureApplication();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        char directory[4096] = {};
        if (::getcwd(directory, sizeof directory))
            m_previous = directory;
        ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
        hvx::app::SetOutputSink([this](const QString& text) { m_output += text.toStdString(); });
        m_page = std::make_unique<TestDPTCPage>();
    }
    void TearDown() override
    {
        m_page.reset();
        hvx::app::SetOutputSink({});
        if (!m_previous.empty())
            (void)::chdir(m_previous.c_str());
        FeatureApiTest::TearDown();
    }
    bool run(const QStringList& arguments)
    {
        QStringList all{QStringLiteral("halvex")};
        all << arguments;
        if (!m_page->Parse(all))
            return false;
        EXPECT_TRUE(m_page->IsSupported());
        return m_page->Execute({});
    }

    TestDPTC* m_dptc = nullptr;
    TempDir m_work;
    std::string m_previous;
    std::string m_output;
    std::unique_ptr<TestDPTCPage> m_page;
};

TEST_F(DPTCControlTest, PcbSensorsOnlyGiveAnSttGroupOfReadOnlyRows)
{
    m_dptc->support = {{22, 1}, {23, 1}, {24, 1}};
    m_dptc->values = {{22, 40.5}, {24, 41.25}};
    m_page->InitializeGUI();
    QTreeWidget* tree = m_page->form().dptcTreeWidget;
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Parameter"));
    EXPECT_EQ(tree->headerItem()->text(1), QString());
    EXPECT_EQ(tree->headerItem()->text(3), QStringLiteral("Set"));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* stt = tree->topLevelItem(0);
    EXPECT_EQ(stt->text(0), QStringLiteral("STT"));
    EXPECT_EQ(stt->text(1), QStringLiteral("Value"));
    EXPECT_TRUE(stt->font(0).bold());
    ASSERT_EQ(stt->childCount(), 3);
    EXPECT_EQ(stt->child(0)->text(0), QStringLiteral("Param 22                            "));
    EXPECT_EQ(stt->child(0)->text(1), QStringLiteral("40.5  "));
    EXPECT_EQ(stt->child(1)->text(1), QString()); // no value to read
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tree->itemWidget(stt->child(i), 2), nullptr);
}

TEST_F(DPTCControlTest, SetIsEnabledByAChangeAndStaysEnabled)
{
    m_dptc->support = {{1, 3}, {8, 1}, {30, 3}};
    m_dptc->values = {{1, 15000}, {8, 95}, {30, 0.5}};
    m_page->InitializeGUI();
    QTreeWidget* tree = m_page->form().dptcTreeWidget;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("DPTC"));
    ASSERT_EQ(m_page->m_Items.size(), 3u);
    DPTCItemWidget& fast = *m_page->m_Items[0];
    ASSERT_NE(fast.SetButton(), nullptr);
    EXPECT_EQ(m_page->m_Items[1]->SetButton(), nullptr); // id 8 is read-only here
    EXPECT_FALSE(fast.SetButton()->isEnabled());
    EXPECT_EQ(fast.SpinBox()->text(), QStringLiteral("--"));
    fast.SpinBox()->setValue(17500);
    EXPECT_TRUE(fast.SetButton()->isEnabled());
    fast.SetButton()->click();
    EXPECT_EQ(m_dptc->sets, (std::vector<std::pair<std::uint32_t, double>>{{1, 17500}}));
    EXPECT_EQ(fast.Item()->text(1), QStringLiteral("17500  "));
    EXPECT_TRUE(fast.SetButton()->isEnabled());
    // Refresh re-reads every row.
    m_dptc->values[8] = 97;
    m_page->form().refreshPushButton->click();
    EXPECT_EQ(m_page->m_Items[1]->Item()->text(1), QStringLiteral("97  "));
}

struct ParseCase {
    const char* name;
    QStringList arguments;
    bool run;
    std::vector<bool> consumed; // per argument after the program name
    std::int32_t interval;
    const char* file;
    std::size_t requests;
};

class DPTCParse : public DPTCControlTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(DPTCParse, ClaimsAndQueues)
{
    const ParseCase& c = GetParam();
    QStringList all{QStringLiteral("halvex")};
    all << c.arguments;
    EXPECT_EQ(m_page->Parse(all), c.run);
    for (std::size_t i = 0; i < c.consumed.size(); ++i)
        EXPECT_EQ(m_page->Records().at(i + 1).consumed, c.consumed[i]) << i;
    EXPECT_EQ(m_page->m_nLogInterval, c.interval);
    EXPECT_EQ(m_page->m_sLogFile.toStdString(), c.file);
    EXPECT_EQ(m_page->m_Requests.size(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, DPTCParse,
    ::testing::Values(
        ParseCase{"log", {"-logSttPcbSensorTemp"}, true, {true}, 1, "PCBSensorTemperature.csv", 0},
        ParseCase{"intervalAfter", {"-logSttPcbSensorTemp", "-sttPcbSensorTempInterval=5"}, true, {true, true}, 5,
                  "PCBSensorTemperature.csv", 0},
        ParseCase{"intervalBefore", {"-sttPcbSensorTempInterval=5", "-logSttPcbSensorTemp"}, true, {true, true}, 1,
                  "PCBSensorTemperature.csv", 0},
        ParseCase{"intervalAlone", {"-sttPcbSensorTempInterval=5"}, false, {true}, 5, "", 0},
        ParseCase{"intervalText", {"-logSttPcbSensorTemp", "-sttPcbSensorTempInterval=abc"}, true, {true, false}, 1,
                  "PCBSensorTemperature.csv", 0},
        ParseCase{"intervalZero", {"-logSttPcbSensorTemp", "-sttPcbSensorTempInterval=0"}, true, {true, false}, 1,
                  "PCBSensorTemperature.csv", 0},
        ParseCase{"intervalNegative", {"-logSttPcbSensorTemp", "-sttPcbSensorTempInterval=-3"}, true, {true, false},
                  1, "PCBSensorTemperature.csv", 0},
        ParseCase{"logfile", {"-logSttPcbSensorTemp", "-STTPCBSENSORTEMPLOGFILE=a=b.csv"}, true, {true, true}, 1,
                  "a=b.csv", 0},
        ParseCase{"options", {"-tjmax=95", "-PcbSensorGPU", "-unknown=1"}, true, {true, true, false}, 1, "", 2}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST_F(DPTCControlTest, RequestsPrintReadsAndReportSetsNotCarriedOut)
{
    m_dptc->support = {{1, 3}, {8, 1}, {24, 1}, {30, 3}};
    m_dptc->values = {{1, 15000}, {8, 95}, {24, 41.5}};
    m_dptc->refused = {30};
    EXPECT_TRUE(run({"-PcbSensorGPU", "-FastPPTLimit=17000"}));
    EXPECT_EQ(m_output, "Param 24                           : 41.5\n");
    EXPECT_EQ(m_dptc->sets, (std::vector<std::pair<std::uint32_t, double>>{{1, 17000}}));
    m_output.clear();
    m_page = std::make_unique<TestDPTCPage>();
    // A read-only parameter prints its value, then the refused set; unsupported and failing sets too.
    EXPECT_FALSE(run({"-TjMax=100", "-SttErrCoeff=2.5", "-VRMCurrent=5", "-PcbSensorGPU"}));
    EXPECT_EQ(m_output, "Param 8                            : 95\nFailed to set -TjMax 100.\n"
                        "Failed to set -SttErrCoeff 2.5.\nFailed to set -VRMCurrent 5.\n"
                        "Param 24                           : 41.5\n");
}

TEST_F(DPTCControlTest, UsageListsTheLogOptionsThenSetsThenReads)
{
    QStringList lines;
    EXPECT_TRUE(m_page->GetUsage(lines));
    ASSERT_EQ(lines.size(), 6 + 37 + 3);
    EXPECT_EQ(lines[0], QStringLiteral("DPTC and STT controls"));
    EXPECT_EQ(lines[5], QStringLiteral("  -sttPcbSensorTempLogfile=<filaname> : Set PCB sensor temperature log logfile"));
    EXPECT_EQ(lines[6], QStringLiteral("  -SustainedPowerLimit=<#> : Set Sustained PowerLimit (mW)"));
    EXPECT_EQ(lines[11], QStringLiteral("  -EdcLimit=<#> : Set EDC Limit (mA)"));
    EXPECT_EQ(lines[23], QStringLiteral("  -PSI0SocCurrentLimit=<#> : Swt PSI0 SOC Current Limit (mA)"));
    EXPECT_EQ(lines[43], QStringLiteral("  -PcbSensorVKR : Get VKR PCB Sensor value"));
    EXPECT_EQ(lines[45], QStringLiteral("  -PcbSensorGPU : Get GPU PCB Sensor value"));
}

TEST_F(DPTCControlTest, SensorLogRunsUntilTheStopFileAndReadsBackAsCsv)
{
    m_dptc->support = {{22, 1}, {24, 1}};
    m_dptc->values = {{22, 40.5}};
    m_dptc->stopAfter = 3; // the third sample's read of id 22 creates the stop file
    writeFile("terminate.txt", ""); // left from an earlier run: removed before the first sample
    EXPECT_TRUE(run({"-logSttPcbSensorTemp", "-sttPcbSensorTempInterval=2"}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("terminate.txt")));
    const std::string text = readFile(m_work.file("PCBSensorTemperature.csv"));
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    EXPECT_EQ(text.rfind("Timestamp,Param 22,Param 24\n", 0), 0u);
    EXPECT_NE(text.find(",40.500000,NA\n"), std::string::npos);
    // Samples two seconds apart on the machine's clock.
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            out.push_back(text.substr(at, end - at));
        return out;
    }();
    const auto secondOf = [](const std::string& line) { return std::stoi(line.substr(17, 2)); };
    EXPECT_EQ((secondOf(lines[2]) - secondOf(lines[1]) + 60) % 60, 2);
    if (QProcess::execute(QStringLiteral("python3"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "python3 is not installed";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                 "print(len(rows), '|'.join(rows[0]), '|'.join(rows[3][1:]))"),
                  QString::fromStdString(m_work.file("PCBSensorTemperature.csv"))});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.readAllStandardOutput().toStdString(), "4 Timestamp|Param 22|Param 24 40.500000|NA\n");
}

TEST_F(DPTCControlTest, LogWithoutSensorsOrWithoutAFile)
{
    m_dptc->support = {{22, 0}};
    EXPECT_TRUE(run({"-logSttPcbSensorTemp"}));
    EXPECT_EQ(readFile(m_work.file("PCBSensorTemperature.csv")), "Timestamp\n");
    m_page = std::make_unique<TestDPTCPage>();
    const std::string file = m_work.file("no/such/dir/log.csv");
    EXPECT_FALSE(run({"-logSttPcbSensorTemp", QString::fromStdString("-sttPcbSensorTempLogfile=" + file)}));
    EXPECT_EQ(m_output, "Cannot open log file " + file + ".\n");
}

} // namespace
} // namespace hvx::test
