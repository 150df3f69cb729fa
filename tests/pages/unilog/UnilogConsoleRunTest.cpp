// The unified log's console run in virtual time on the fake library: lines and their stamps, the ends of
// a run (count, end of input, stop file, abort, Ctrl+C), device choice, groups named twice, stamped file
// names, pacing on deadlines with skipped ones, and the restore at the end.
#include "UnilogTestSupport.h"

#include <QFile>

#include <algorithm>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace hvx::test {

class UnilogConsoleRunTest : public UnilogTest {
protected:
    void SetUp() override
    {
        UnilogTest::SetUp();
        m_fake.devices = {simpleGpu(1)};
        setLocalTime(2024, 3, 15, 14, 2, 0);
    }
    // Parses the options (after the program name) and runs the console request.
    bool run(const QStringList& args)
    {
        QStringList all{QStringLiteral("halvex")};
        all << args;
        std::vector<bool> claimed;
        bool valid = false;
        EXPECT_TRUE(core().Parse(all, claimed, valid)) << args.join(QLatin1Char(' ')).toStdString();
        return core().Execute();
    }
    std::vector<std::string> dataLines(const std::string& file = "unilog.csv")
    {
        std::vector<std::string> lines = fileLines(file);
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("--[", 0) != 0; }),
                    lines.end());
        return lines;
    }
    std::size_t count(const std::string& what) { return std::count(m_fake.trace.begin(), m_fake.trace.end(), what); }
};

TEST_F(UnilogConsoleRunTest, CountedRunWritesHeaderAndStampedLines)
{
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogcount=3", "-unilogperiod=100"}));
    const std::vector<std::string> lines = fileLines("unilog.csv");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Time Stamp,GPU0 (0x73bf) [FW 85.101.0],GPU0 TDP A Cur,GPU0 TDP B Cur,GPU0 TDP A Max,"
                        "GPU0 TDP B Max,");
    // Tick 1 (warm-up) requests table 1; line k reads table k + 1.
    EXPECT_EQ(lines[1], "--[ 15.03.2024 14:02:00.200 ] --,GPU0 (0x73bf),12,22,32,42,");
    EXPECT_EQ(lines[2], "--[ 15.03.2024 14:02:00.300 ] --,GPU0 (0x73bf),13,23,33,43,");
    EXPECT_EQ(lines[3], "--[ 15.03.2024 14:02:00.400 ] --,GPU0 (0x73bf),14,24,34,44,");
    const std::string out = takeOutput();
    EXPECT_EQ(out, "[ ...START UNILOG DATA LOGGING... ]\n< ...PRESS CTRL+C TO STOP........ >\n"
                   "End Unilog data collection.\n");
    EXPECT_EQ(m_fake.trace, (std::vector<std::string>{"Initialize PM 1", "Configure PM 1", "Restore PM 1", "Restore MP2 1"}));
    EXPECT_EQ(core().m_pacing.skippedDeadlines, 0u);
}

TEST_F(UnilogConsoleRunTest, EndOfStandardInputEndsAnOpenRun)
{
    openInput();
    closeInput();
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogperiod=100"}));
    EXPECT_LE(dataLines().size(), 1u);
    EXPECT_EQ(fileLines("unilog.csv").front().rfind("Time Stamp,", 0), 0u);
    EXPECT_NE(takeOutput().find("End Unilog data collection.\n"), std::string::npos);
    EXPECT_EQ(count("Restore PM 1"), 1u);
}

TEST_F(UnilogConsoleRunTest, AWordOnStandardInputEndsTheRun)
{
    openInput();
    m_fake.onCall = [this](const std::string& call, std::uint32_t n) {
        if (call == "RequestData PM" && n == 3) {
            ASSERT_EQ(::write(m_input[1], "  q\n", 4), 4);
            // The key-wait thread ends the run when it has read the word: wait for that here, so the
            // run's own pace (fast in virtual time) cannot outrun the thread.
            while (Unilog_Logging_Active.load())
                std::this_thread::yield();
        }
    };
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogperiod=100"}));
    EXPECT_GE(dataLines().size(), 2u);
    EXPECT_LE(dataLines().size(), 4u);
}

TEST_F(UnilogConsoleRunTest, StopFileLeftOverIsRemovedAndANewOneEndsTheRun)
{
    writeFile(baseFile("terminate.txt"), "old");
    m_fake.onCall = [this](const std::string& call, std::uint32_t n) {
        if (call == "RequestData PM" && n == 1) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(baseFile("terminate.txt"))));
        }
        if (call == "RequestData PM" && n == 3)
            writeFile(baseFile("terminate.txt"), "stop");
    };
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogstopcheck", "-unilogperiod=100"}));
    EXPECT_EQ(dataLines().size(), 2u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(baseFile("terminate.txt"))));
}

TEST_F(UnilogConsoleRunTest, FailedRequestAbortsAndKeepsTheCompleteLines)
{
    openInput(); // an open run: the abort must end it without a typed word
    m_fake.failures["RequestData PM"] = {3};
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogperiod=100"}));
    const std::vector<std::string> lines = dataLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "--[ 15.03.2024 14:02:00.200 ] --,GPU0 (0x73bf),12,22,32,42,");
    const std::string out = takeOutput();
    EXPECT_NE(out.find("Failed to get PM data update from one of the selected devices after few attempts!\n"
                       "Make sure that SMU FW for the device is loaded and running and you're using lates tool's "
                       "version.\n"),
              std::string::npos);
    EXPECT_NE(out.find("End Unilog data collection.\n"), std::string::npos);
    EXPECT_EQ(count("Restore PM 1"), 1u);
}

TEST_F(UnilogConsoleRunTest, InterruptStopsThroughTheRestore)
{
    openInput();
    m_fake.onCall = [](const std::string& call, std::uint32_t n) {
        if (call == "RequestData PM" && n == 3)
            std::raise(SIGINT);
    };
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogperiod=100"}));
    EXPECT_EQ(dataLines().size(), 2u);
    EXPECT_EQ(count("Restore PM 1"), 1u);
    EXPECT_FALSE(core().LogFileOpen());
    EXPECT_NE(takeOutput().find("End Unilog data collection.\n"), std::string::npos);
    // The process's own handler is back.
    struct sigaction now = {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_IGN);
}

TEST_F(UnilogConsoleRunTest, OverrunningTickSkipsDeadlinesInsteadOfBursting)
{
    m_fake.onCall = [](const std::string& call, std::uint32_t n) {
        if (call == "RequestData PM" && n == 3)
            hvx::platform::Platform::current().clock().sleepMilliseconds(250);
    };
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogcount=4", "-unilogperiod=100"}));
    std::vector<std::string> stamps;
    for (const std::string& line : dataLines())
        stamps.push_back(line.substr(15, 12));
    EXPECT_EQ(stamps, (std::vector<std::string>{"14:02:00.200", "14:02:00.300", "14:02:00.600", "14:02:00.700"}));
    EXPECT_EQ(core().m_pacing.skippedDeadlines, 2u);
}

TEST_F(UnilogConsoleRunTest, OneDeviceOfThree)
{
    m_fake.devices = {simpleGpu(1), simpleGpu(2), simpleGpu(3)};
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogcount=1", "-unilogdevice=1", "-unilogperiod=100"}));
    const std::vector<std::string> lines = fileLines("unilog.csv");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Time Stamp,GPU1 (0x73bf) [FW 85.101.0],GPU1 TDP A Cur,", 0), 0u);
    EXPECT_EQ(count("Configure PM 2"), 1u);
    EXPECT_EQ(count("Restore PM 2"), 1u);
    EXPECT_EQ(count("Configure PM 1") + count("Configure PM 3") + count("Restore PM 1") + count("Restore PM 3"), 0u);
}

TEST_F(UnilogConsoleRunTest, GroupNamedTwiceIsLoggedTwiceAndUnknownPathsAreIgnored)
{
    ASSERT_TRUE(run({"-uniloggroups=root/GPU0/TDP,root/GPU0/TDP,root/GPU9/X", "-unilogcount=1", "-unilogperiod=100"}));
    const std::vector<std::string> lines = fileLines("unilog.csv");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Time Stamp,GPU0 (0x73bf) [FW 85.101.0],GPU0 TDP A Cur,GPU0 TDP B Cur,GPU0 TDP A Max,"
                        "GPU0 TDP B Max,GPU0 TDP A Cur,GPU0 TDP B Cur,GPU0 TDP A Max,GPU0 TDP B Max,");
    // No -unilog=: the logged group's table is still refreshed.
    EXPECT_EQ(lines[1], "--[ 15.03.2024 14:02:00.200 ] --,GPU0 (0x73bf),12,22,32,42,12,22,32,42,");
}

TEST_F(UnilogConsoleRunTest, SetupFileReplacesTheGroupPaths)
{
    FakeDevice d = simpleGpu(1);
    FakeVariable other = d.components[kUnilogPM].variables[0];
    other.group = "CORES";
    d.components[kUnilogPM].variables.push_back(other);
    m_fake.devices = {d};
    writeFile(baseFile("keys.cfg"), "unilog.csv\n4\n1\nroot/GPU0/CORES = enable, expand, visible\n");
    ASSERT_TRUE(run({"-uniloggroups=root/GPU0/TDP", "-unilogsetup=keys.cfg", "-unilogcount=1"}));
    EXPECT_EQ(fileLines("unilog.csv")[0], "Time Stamp,GPU0 (0x73bf) [FW 85.101.0],GPU0 CORES A Cur,");
}

TEST_F(UnilogConsoleRunTest, NothingChosenPrintsTheMessageAndOpensNoFile)
{
    ASSERT_TRUE(run({"-unilog=btc", "-unilogallgroups"}));
    EXPECT_NE(takeOutput().find("Unilog Error: No parameters selected for logging! Use one of -unilogallgroups, "
                                "-unilogetup=<file> or -uniloggroups=\"group,group,...\" options.\n"),
              std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(baseFile("unilog.csv"))));
    core().m_allGroups = false; // a later parse keeps the flag; this run has none
    EXPECT_TRUE(run({"-unilogsetup=missing.cfg"}));
    EXPECT_NE(takeOutput().find("Unilog Error: No parameters selected for logging! Use one of -unilogall, "),
              std::string::npos);
}

TEST_F(UnilogConsoleRunTest, ExistingFileGetsAStampedNameAndRunsOfOneMinuteShareIt)
{
    writeFile(baseFile("unilog.csv"), "old\n");
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogcount=1", "-unilogperiod=100"}));
    EXPECT_EQ(core().m_logFileName.toStdString(), "unilog2024_0315_1402.csv");
    EXPECT_EQ(readFile(baseFile("unilog.csv")), "old\n");
    ASSERT_TRUE(core().Execute());
    EXPECT_EQ(fileLines("unilog2024_0315_1402.csv").size(), 4u);
    // A name without a dot gets the stamp at its end.
    writeFile(baseFile("log"), "x");
    core().m_logFileName = QStringLiteral("log");
    core().OpenLogFile();
    core().CloseLogFile();
    EXPECT_EQ(core().m_logFileName.toStdString(), "log2024_0315_1402");
}

TEST_F(UnilogConsoleRunTest, NoDeviceAndUnwritableFile)
{
    m_fake.devices.clear();
    EXPECT_FALSE(run({"-unilog=PM", "-unilogallgroups"}));
    EXPECT_EQ(takeOutput(), "Unilog Error: No supported devices found.\n");
}

TEST_F(UnilogConsoleRunTest, UnwritableOutputFails)
{
    EXPECT_FALSE(run({"-unilog=PM", "-unilogallgroups", "-unilogoutput=no/such/dir/x.csv"}));
    EXPECT_NE(takeOutput().find("Cannot open log file to write!\n"), std::string::npos);
    EXPECT_EQ(count("Restore PM 1"), 1u);
}

} // namespace hvx::test
