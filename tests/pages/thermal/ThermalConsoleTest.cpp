// The thermal page's console mode in process: the option table, the usage lines, the export and the
// sensor logging with its banner and its 20 ms stop polls on virtual time, the summary loops ended by a
// stop request, the real stop listener, and files that cannot be opened.
#include "FakeSensor.h"
#include "ThermalPageFixture.h"

#include "RemoteChannels.h"
#include "platform/Platform.h"
#include "thermal/ThermalBase.h"

#include <fstream>
#include <sstream>

namespace hvx::test {
namespace {

QStringList args(std::initializer_list<const char*> list)
{
    QStringList result = {QStringLiteral("halvex")};
    for (const char* a : list)
        result << QString::fromLatin1(a);
    return result;
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class ThermalConsoleTest : public ThermalPageTest {
protected:
    std::uint64_t nowMs() { return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000000; }
    // One Tarsa21 whose two temperatures and one rail answer.
    void oneDevice()
    {
        m_library.devices = {FakeThermalDevice{}};
        scriptQuantities({46, 62}, {0});
    }
};

TEST_F(ThermalConsoleTest, OptionTableCaseAndLastMatchWins)
{
    struct Case {
        std::vector<const char*> arguments;
        bool result;
        std::function<void(TestThermalPage&)> check;
    };
    const Case cases[] = {
        {{"-LOG_SENSORS"}, true, [](TestThermalPage& p) { EXPECT_TRUE(p.m_Console.logSensors && p.m_Console.active); }},
        {{"-log_format=CSV"}, true, [](TestThermalPage& p) { EXPECT_TRUE(p.m_Console.csv); }},
        {{"-log_format=legacy"}, true, [](TestThermalPage& p) { EXPECT_FALSE(p.m_Console.csv); }},
        {{"-log_sensors", "-log_interval=500", "-log_format=xyz"}, false,
         [](TestThermalPage& p) {
             EXPECT_TRUE(p.m_Console.csv);
             EXPECT_EQ(p.m_nInterval, 500);
         }},
        {{"-log_sensors", "-log_format=xyz", "-log_interval=500"}, true,
         [](TestThermalPage& p) { EXPECT_EQ(p.m_nInterval, 500); }},
        {{"-log_interval=abc", "-log_sensors"}, true, [](TestThermalPage& p) { EXPECT_EQ(p.m_nInterval, 0); }},
        {{"-log_sensors", "-log_interval=abc"}, false, [](TestThermalPage& p) { EXPECT_EQ(p.m_nInterval, 0); }},
        {{"-log_type=avgminmax"}, true, [](TestThermalPage& p) { EXPECT_TRUE(p.m_Console.avgMinMax); }},
        {{"-log_type=AvgMinMax", "-log_type=weird"}, false,
         [](TestThermalPage& p) { EXPECT_TRUE(p.m_Console.avgMinMax); }},
        {{"-log_sensors=list.txt"}, true,
         [](TestThermalPage& p) { EXPECT_EQ(p.m_Console.sensorListFile, "list.txt"); }},
        {{"-export_sensor_list=a=b.txt"}, true, [](TestThermalPage& p) {
             EXPECT_TRUE(p.m_Console.exportList);
             EXPECT_EQ(p.m_Console.exportFile, "a=b.txt");
         }},
        {{"-log_file=out.csv", "-append", "-gfxstatuslog", "-skipsmcmessage"}, true,
         [](TestThermalPage& p) {
             EXPECT_EQ(p.m_sSampleFile, "out.csv");
             EXPECT_TRUE(p.m_Console.append && p.m_Console.summaryLoop && p.m_Console.active);
         }},
        {{"-gnbsummarylog", "-log_rdi", "-log_rdi_average"}, true,
         [](TestThermalPage& p) { EXPECT_TRUE(p.m_Console.gnbLoop && p.m_Console.logRdi && p.m_Console.logRdiAverage); }},
        {{"-unknown"}, false, [](TestThermalPage& p) { EXPECT_FALSE(p.m_Console.active); }},
        {{"-log_sensors", "-unknown"}, true, [](TestThermalPage&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        m_page.reset();
        QStringList list = {QStringLiteral("halvex")};
        for (const char* a : c.arguments)
            list << QString::fromLatin1(a);
        TestThermalPage& p = page();
        EXPECT_EQ(p.Parse(list), c.result);
        EXPECT_TRUE(p.RecordsValid());
        c.check(p);
    }
    // Claimed arguments are marked; the others stay for the shell to report.
    m_page.reset();
    page().Parse(args({"-log_sensors", "-unknown", "-append"}));
    const auto& records = page().Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(records[1].recognised && records[1].consumed);
    EXPECT_FALSE(records[2].recognised || records[2].consumed);
    EXPECT_TRUE(records[3].consumed);
}

TEST_F(ThermalConsoleTest, UsageLines)
{
    QStringList lines;
    EXPECT_TRUE(page().GetUsage(lines));
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0].toStdString(), "Thermal Sensors");
    EXPECT_EQ(lines[1].toStdString(), " ");
    EXPECT_EQ(lines[6].toStdString(), "  -log_sensors[=<filename>]      Log sensor readings, based on the sensors in "
                                      "the list if the file is provided (see -exportsensorlist)");
    EXPECT_EQ(lines[12].toStdString(), "  -skipsmcmessage                skip send smc message, avoid the potential "
                                       "conflict with other client");
}

TEST_F(ThermalConsoleTest, LoggingBannerPollsAndSamplesOnVirtualTime)
{
    oneDevice();
    TestThermalPage& p = page();
    ASSERT_TRUE(p.Parse(args({"-log_sensors", "-log_interval=100", "-log_file=s.csv"})));
    p.stopAtPoll = 12;
    const std::uint64_t start = nowMs();
    EXPECT_TRUE(p.Execute({}));
    EXPECT_EQ(nowMs() - start, 200u); // five 20 ms waits between samples, twice
    EXPECT_EQ(takeOutput(), "Sensor logging started.\n"
                            "=======================\n"
                            "Output filename = \"s.csv\"\n"
                            "Logging interval (msec) = 100\n"
                            "Sensor list file = <All Sensors>\n"
                            "File format = CSV\n"
                            "Logging style = current value\n"
                            "=======================\n"
                            "Logging runs indefinitely. To stop the logging, please use \"Halvex -FinishLooping\".\n");
    const std::string text = read("s.csv");
    EXPECT_EQ(lineCount(text), 4u) << text; // header and three samples
    EXPECT_EQ(text.substr(0, 89), "timestamp, ASIC Temperature - MAX (C) [0] (C), TMON_0_RDIL0 (C) [0] (C), VDDC (V) [0] (V)");
    const std::string check = checkCsv("s.csv", 3, {5});
    EXPECT_TRUE(check.empty() || check == "skip") << check << text;
    // "VCTF_SetTemperatureConfig" carries -log_rdi_average (off).
    EXPECT_NE(std::find(m_library.calls.begin(), m_library.calls.end(), "VCTF_SetTemperatureConfig(1,0)@0"),
              m_library.calls.end());
}

TEST_F(ThermalConsoleTest, StopBeforeTheFirstSampleAndZeroInterval)
{
    oneDevice();
    TestThermalPage& p = page();
    ASSERT_TRUE(p.Parse(args({"-log_sensors", "-log_format=legacy", "-log_type=avgminmax", "-log_file=s.log"})));
    p.stopAtPoll = 1;
    EXPECT_TRUE(p.Execute({}));
    EXPECT_EQ(read("s.log"), "");
    EXPECT_NE(takeOutput().find("File format = Legacy\nLogging style = Avg/Min/Max\n"), std::string::npos);

    m_page.reset();
    TestThermalPage& q = page();
    ASSERT_TRUE(q.Parse(args({"-log_interval=abc", "-log_sensors", "-log_file=z.log", "-log_format=legacy"})));
    q.stopAtPoll = 4;
    const std::uint64_t start = nowMs();
    EXPECT_TRUE(q.Execute({}));
    EXPECT_EQ(nowMs(), start);
    EXPECT_EQ(lineCount(read("z.log")), 3u);
}

TEST_F(ThermalConsoleTest, ExportThenLogTheSameList)
{
    oneDevice();
    TestThermalPage& p = page();
    ASSERT_TRUE(p.Parse(args({"-export_sensor_list=s.txt", "-log_sensors=s.txt", "-log_file=s.csv"})));
    p.stopAtPoll = 2;
    EXPECT_TRUE(p.Execute({}));
    EXPECT_EQ(read("s.txt"), "0,\"ASIC Temperature - MAX (C)\"\n0,\"TMON_0_RDIL0 (C)\"\n0,\"VDDC (V)\"\n");
    // Each exported sensor enabled once, the export's own sensors gone.
    ASSERT_EQ(p.m_Sensors.size(), 3u);
    for (const CThermalBase* sensor : p.m_Sensors)
        EXPECT_TRUE(sensor->IsEnabled()) << sensor->GetLabel();
    EXPECT_NE(takeOutput().find("Sensor list file = s.txt\n"), std::string::npos);
    EXPECT_EQ(read("s.csv").substr(0, 24), "timestamp, ASIC Temperat");

    // A list naming one sensor enables that one only.
    m_page.reset();
    {
        std::ofstream list(workFile("one.txt"));
        list << " 0 , \"VDDC (V)\" trailing\r\n";
    }
    TestThermalPage& q = page();
    ASSERT_TRUE(q.Parse(args({"-log_sensors=one.txt"})));
    q.stopAtPoll = 1;
    EXPECT_TRUE(q.Execute({}));
    std::vector<bool> enabled;
    for (const CThermalBase* sensor : q.m_Sensors)
        enabled.push_back(sensor->IsEnabled());
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true}));
}

TEST_F(ThermalConsoleTest, LogRdiAloneEndsAtOnce)
{
    oneDevice();
    TestThermalPage& p = page();
    ASSERT_TRUE(p.Parse(args({"-log_rdi"})));
    p.stopAtPoll = 0; // a loop would never end
    EXPECT_TRUE(p.Execute({}));
    EXPECT_EQ(p.polls, 0);
    EXPECT_EQ(takeOutput(), "");
}

TEST_F(ThermalConsoleTest, SummaryLoopsEndOnAStopRequest)
{
    oneDevice();
    TestThermalPage& p = page();
    ASSERT_TRUE(p.Parse(args({"-gfxstatuslog", "-append"})));
    p.stopAtPoll = 60;
    const std::uint64_t start = nowMs();
    EXPECT_TRUE(p.Execute({}));
    EXPECT_EQ(p.m_nSummarySamples, 2);
    EXPECT_EQ(nowMs() - start, 1000u + 8 * 20u);
    EXPECT_EQ(lineCount(read("summarylog.csv")), 3u);
    EXPECT_NE(std::find(m_library.calls.begin(), m_library.calls.end(), "DC_ResetCounter(1)@0"),
              m_library.calls.end());

    m_page.reset();
    TestThermalPage& q = page();
    ASSERT_TRUE(q.Parse(args({"-gnbsummarylog"})));
    q.stopAtPoll = 120;
    EXPECT_TRUE(q.Execute({}));
    EXPECT_EQ(q.m_nGNBSamples, 3);
    const std::string gnb = read("gnbsummary.log");
    EXPECT_EQ(lineCount(gnb), 1u); // without -append only the newest line
    EXPECT_EQ(gnb.substr(0, 10), "Sample = 3");
}

TEST_F(ThermalConsoleTest, TheStopListenerEndsTheLoopOnAConnection)
{
    oneDevice();
    // The page's own listener on a port of the system's choice; the stop signal is sent from the loop's
    // third poll, as a second program would send it.
    struct Page : TestThermalPage {
        bool CheckStopRequest() override
        {
            if (++polls == 3 && m_pStopListener)
                hvx::app::SendStopSignal(m_pStopListener->Port());
            return CThermalSensorWidget::CheckStopRequest();
        }
    } p;
    ASSERT_TRUE(p.Parse(args({"-log_sensors", "-log_interval=20", "-log_file=s.csv"})));
    EXPECT_TRUE(p.Execute({}));
    EXPECT_EQ(p.polls, 3);
    EXPECT_EQ(lineCount(read("s.csv")), 3u); // header and two samples
}

TEST_F(ThermalConsoleTest, UnopenableFilesAreReportedAndTheRunGoesOn)
{
    oneDevice();
    TestThermalPage& p = page();
    const std::string missing = workFile("no/such/dir/s.csv");
    const std::string missingList = workFile("absent.txt");
    ASSERT_TRUE(p.Parse(QStringList{QStringLiteral("halvex"), QStringLiteral("-log_sensors=") + QString::fromStdString(missingList),
                                    QStringLiteral("-log_file=") + QString::fromStdString(missing)}));
    p.stopAtPoll = 2;
    EXPECT_TRUE(p.Execute({}));
    const std::string log = toolLog();
    EXPECT_NE(log.find(std::string("cannot open the sample file \"") + missing + "\": No such file or directory"), std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string("cannot open the sensor list file \"") + missingList + "\": No such file or directory"),
              std::string::npos)
        << log;
    for (const CThermalBase* sensor : p.m_Sensors)
        EXPECT_FALSE(sensor->IsEnabled());
    EXPECT_NE(takeOutput().find(std::string("Output filename = \"") + missing + "\""), std::string::npos);
}

TEST_F(ThermalConsoleTest, GuiLogFilesThatCannotBeOpenedAreWarnedOncePerRun)
{
    oneDevice();
    TestThermalPage& p = page();
    p.InitializeGUI();
    const std::string missing = workFile("gone/s.csv");
    p.m_sSampleFile = missing;
    p.m_sSummaryLog = workFile("gone/summary.csv");
    p.m_sGNBSummaryLog = workFile("gone/gnb.log");
    p.ui().checkBoxSaveSamples->setChecked(true);
    p.ui().checkBoxSummaryLog->setChecked(true);
    p.ui().checkBoxGNBSummaryLog->setChecked(true);
    p.ui().pushButtonStart->click();
    p.invoke("Update");
    p.invoke("Update");
    EXPECT_FALSE(p.ui().labelGPUStatus->text().isEmpty()); // sampling goes on
    p.ui().pushButtonStart->click();
    const std::string log = toolLog();
    for (const std::string& file : {missing, p.m_sSummaryLog, p.m_sGNBSummaryLog}) {
        const std::string line = std::string("cannot open the log file \"") + file + "\"";
        std::size_t count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << file << "\n" << log;
    }
    EXPECT_TRUE(m_dialogs.shown.empty());
}

} // namespace
} // namespace hvx::test
