// Tests of the tool log: levels, line form, file handling, settings stack and lines from many threads.
#include "access/ToolLog.h"

#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

namespace {

using hvx::test::readFile;
using hvx::test::TempDir;

// A wall clock the test sets; everything else comes from the real machine (the log uses only the clock).
class FixedClock : public hvx::platform::Clock {
public:
    bool timeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds) override
    {
        if (!readable)
            return false;
        seconds = this->seconds;
        microseconds = this->microseconds;
        return true;
    }
    std::uint64_t monotonicNanoseconds() override { return nanoseconds; }
    void sleepNanoseconds(std::uint64_t ns) override { nanoseconds += ns; }

    std::atomic<bool> readable{true};
    std::atomic<std::uint64_t> seconds{1700000123};
    std::atomic<std::uint64_t> microseconds{45000};
    std::uint64_t nanoseconds = 0;
};

class FixedClockPlatform : public hvx::platform::Platform {
public:
    hvx::platform::FileSystem& fileSystem() override { return real().fileSystem(); }
    int openPhysical(const std::string& path, int flags,
                     std::unique_ptr<hvx::platform::PhysicalDevice>& device) override
    {
        return real().openPhysical(path, flags, device);
    }
    hvx::platform::Ports& ports() override { return real().ports(); }
    hvx::platform::Processor& processor() override { return real().processor(); }
    hvx::platform::Programs& programs() override { return real().programs(); }
    hvx::platform::Clock& clock() override { return fixedClock; }
    bool simulated() const override { return true; }
    std::string description() const override { return "fixed clock"; }

    FixedClock fixedClock;

private:
    hvx::platform::Platform& real()
    {
        if (!m_real)
            m_real = hvx::platform::linuxPlatform();
        return *m_real;
    }
    std::shared_ptr<hvx::platform::Platform> m_real;
};

// Every line at the fixed clock time starts so.
const std::string kStamp = "[123:045] ";

class ToolLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_platform = std::make_shared<FixedClockPlatform>();
        hvx::platform::Platform::install(m_platform);
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_dir.path() + "/");
    }

    void TearDown() override
    {
        CToolLog::ResetForTests();
        hvx::platform::Platform::install(nullptr);
    }

    std::string logText() const { return readFile(logPath()); }
    std::string logPath() const { return m_dir.file("TOOL.LOG"); }
    bool logExists() const { return std::filesystem::exists(logPath()); }
    FixedClock& clock() { return m_platform->fixedClock; }

    TempDir m_dir;
    std::shared_ptr<FixedClockPlatform> m_platform;
};

// Swaps standard output for a string while it lives.
class CaptureStdout {
public:
    CaptureStdout() : m_old(std::cout.rdbuf(m_text.rdbuf())) {}
    ~CaptureStdout() { std::cout.rdbuf(m_old); }
    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_old;
};

TEST_F(ToolLogTest, LevelDecidesWhichStreamsWrite)
{
    struct Case {
        int level;
        const char* written; // D I W E R
    };
    const Case cases[] = {
        {-1, "....."}, {0, "....."}, {1, "...E."}, {2, ".IWE."}, {3, "DIWE."}, {4, "DIWER"}, {5, "....R"}, {6, "DIWER"},
    };
    const char* names[] = {"Debug", "Info", "Warning", "Error", "Register"};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_dir.path() + "/");
        CToolLog::SetFileName("level" + std::to_string(c.level) + ".log");
        CToolLog& log = CToolLog::Instance();
        EXPECT_EQ(log.GetLevel(), 1); // the level a fresh log starts with
        log.SetLevel(c.level);
        EXPECT_EQ(log.GetLevel(), c.level);
        std::ostream* streams[] = {&log.Debug, &log.Info, &log.Warning, &log.Error, &log.Register};
        std::string expected;
        for (int i = 0; i < 5; ++i) {
            *streams[i] << "line " << i << " on " << names[i] << std::endl;
            EXPECT_TRUE(streams[i]->good());
            if (c.written[i] != '.')
                expected += kStamp + "(" + names[i] + ") line " + std::to_string(i) + " on " + names[i] + "\n";
        }
        EXPECT_EQ(readFile(m_dir.file("level" + std::to_string(c.level) + ".log")), expected);
    }
}

TEST_F(ToolLogTest, TimeStampIsEpochSecondsModuloThousandAndMilliseconds)
{
    struct Case {
        std::uint64_t seconds, microseconds;
        const char* stamp;
    };
    const Case cases[] = {
        {1700000123, 45000, "[123:045] "}, {1700000999, 999999, "[999:999] "}, {1700001000, 0, "[000:000] "},
        {5, 7999, "[005:007] "},           {1700000042, 100500, "[042:100] "},
    };
    CToolLog& log = CToolLog::Instance();
    log.SetPrefix("PortControl: ");
    std::string expected;
    for (const Case& c : cases) {
        clock().seconds = c.seconds;
        clock().microseconds = c.microseconds;
        log.Error << "link up" << std::endl;
        expected += std::string(c.stamp) + "(Error) PortControl: link up\n";
    }
    // The clock is read when the line end arrives, not when the line starts.
    clock().seconds = 1700000001;
    log.Error << "trained ";
    clock().seconds = 1700000002;
    log.Error << "at gen " << 4 << "\n";
    expected += "[002:100] (Error) PortControl: trained at gen 4\n";
    log.SetTimestamp(false);
    log.Error << "no stamp" << std::endl;
    expected += "(Error) PortControl: no stamp\n";
    EXPECT_EQ(logText(), expected);
}

TEST_F(ToolLogTest, FileIsCreatedAtFirstEnabledCharacterAndAppended)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "disabled at level 1" << std::endl;
    log.Error << std::endl;
    EXPECT_TRUE(logExists()); // the line end reached the enabled Error buffer
    EXPECT_EQ(logText(), ""); // ... but a line end with nothing pending writes nothing

    CToolLog::ResetForTests();
    std::filesystem::remove(logPath());
    CToolLog::SetTargetPath(m_dir.path() + "/");
    CToolLog& fresh = CToolLog::Instance();
    fresh.Debug << "dropped" << std::endl;
    EXPECT_FALSE(logExists());
    fresh.Error << "p";
    EXPECT_TRUE(logExists());
    EXPECT_EQ(logText(), "");
    fresh.Error << "ending" << std::endl;
    EXPECT_EQ(logText(), kStamp + "(Error) pending\n");

    // An existing file is kept and appended to.
    CToolLog::ResetForTests();
    hvx::test::writeFile(logPath(), "earlier run\n");
    CToolLog::SetTargetPath(m_dir.path() + "/");
    CToolLog::Instance().Error << "this run" << std::endl;
    EXPECT_EQ(logText(), "earlier run\n" + kStamp + "(Error) this run\n");
}

TEST_F(ToolLogTest, PathIsTargetPathGluedToFileName)
{
    CToolLog::SetTargetPath(m_dir.path() + "/run");
    CToolLog::SetFileName("-tool.log");
    CToolLog::Instance().Error << "x" << std::endl;
    EXPECT_EQ(readFile(m_dir.file("run-tool.log")), kStamp + "(Error) x\n");
    EXPECT_FALSE(logExists());
}

TEST_F(ToolLogTest, PendingTextSurvivesDisabledStretchAndLinesKeepLineEndOrder)
{
    CToolLog& log = CToolLog::Instance();
    log.SetTimestamp(false);
    log.Error << "first ";
    log.SetLevel(0);
    log.Error << "dropped" << std::endl << "dropped too";
    log.SetLevel(4);
    log.Error << "half" << std::endl;
    // Lines of different categories land in the order their line ends arrive.
    log.Info << "started first";
    log.Register << "reg 0x10 = " << std::hex << 0xabcd << std::dec << "\n";
    log.Info << ", ended last" << std::endl;
    EXPECT_EQ(logText(), "(Error) first half\n"
                         "(Register) reg 0x10 = abcd\n"
                         "(Info) started first, ended last\n");
}

TEST_F(ToolLogTest, PushAndPopRestoreSettings)
{
    CToolLog& log = CToolLog::Instance();
    log.PopSettings(); // nothing saved: nothing changes
    EXPECT_EQ(log.GetLevel(), 1);
    log.Error << "unchanged" << std::endl;
    log.Info << "still off" << std::endl;

    log.PushSettings();
    log.SetLevel(2);
    log.SetPrefix("CDevice() : ");
    log.SetTimestamp(false);
    log.SetFlushEachLine(true);
    log.PushSettings();
    log.SetLevel(5);
    log.SetPrefix("inner: ");
    log.Register << "inner" << std::endl;
    log.PopSettings();
    EXPECT_EQ(log.GetLevel(), 2);
    log.Info << "outer" << std::endl;
    log.PopSettings();
    EXPECT_EQ(log.GetLevel(), 1);
    log.Info << "off again" << std::endl;
    log.Error << "restored" << std::endl;
    log.PopSettings();
    EXPECT_EQ(log.GetLevel(), 1);

    EXPECT_EQ(logText(), kStamp + "(Error) unchanged\n" + "(Register) inner: inner\n" + "(Info) CDevice() : outer\n" +
                             kStamp + "(Error) restored\n");
}

TEST_F(ToolLogTest, ConsoleOutputWritesStandardOutputOnly)
{
    CaptureStdout captured;
    CToolLog::SetConsoleOutput(true);
    CToolLog& log = CToolLog::Instance();
    log.SetLevel(2);
    log.Warning << "fan " << 3 << " slow" << std::endl;
    log.Flush();
    EXPECT_EQ(captured.text(), kStamp + "(Warning) fan 3 slow\n");
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path()));
}

TEST_F(ToolLogTest, FlushEachLineReopensTheFileAfterEveryLine)
{
    // A log file moved away (rotated) is recreated at the path only by the reopen after a line.
    for (bool flushEachLine : {false, true}) {
        SCOPED_TRACE(flushEachLine ? "flush each line" : "kept open");
        CToolLog::ResetForTests();
        std::filesystem::remove(logPath());
        CToolLog::SetTargetPath(m_dir.path() + "/");
        CToolLog& log = CToolLog::Instance();
        log.SetTimestamp(false);
        log.SetFlushEachLine(flushEachLine);
        log.Error << "one" << std::endl;
        std::filesystem::rename(logPath(), m_dir.file("rotated"));
        log.Error << "two" << std::endl;
        log.Error << "three" << std::endl;
        if (flushEachLine) {
            EXPECT_EQ(readFile(m_dir.file("rotated")), "(Error) one\n(Error) two\n");
            EXPECT_EQ(logText(), "(Error) three\n");
        } else {
            EXPECT_EQ(readFile(m_dir.file("rotated")), "(Error) one\n(Error) two\n(Error) three\n");
            EXPECT_FALSE(logExists());
            log.Flush(); // reopens every buffer's file, even one never opened
            EXPECT_TRUE(logExists());
        }
    }
}

TEST_F(ToolLogTest, LinesFromManyThreadsStayWholeAndComplete)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    CToolLog& log = CToolLog::Instance();
    log.SetLevel(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            std::ostream& stream = t % 2 ? log.Info : log.Error;
            for (int n = 0; n < kLines; ++n) {
                // Several insertions per line, a character at a time for the number and the line end.
                stream << "thread " << t << " line " << n << " payload " << std::string(t + 1, char('a' + t));
                if (n % 3 == 0)
                    stream << std::endl;
                else
                    stream << "\n";
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    std::istringstream lines(logText());
    std::set<std::pair<int, int>> seen;
    std::vector<int> next(kThreads, 0);
    std::string line;
    while (std::getline(lines, line)) {
        int t = -1;
        int n = -1;
        char category[16] = {};
        char payload[16] = {};
        ASSERT_EQ(
            std::sscanf(line.c_str(), "[123:045] (%15[^)]) thread %d line %d payload %15s", category, &t, &n, payload),
            4)
            << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(std::string(category), t % 2 ? "Info" : "Error") << line;
        EXPECT_EQ(std::string(payload), std::string(t + 1, char('a' + t))) << line;
        EXPECT_EQ(n, next[t]) << "lines of one thread out of order: " << line;
        next[t] = n + 1;
        seen.insert({t, n});
    }
    EXPECT_EQ(seen.size(), std::size_t(kThreads * kLines));
}

TEST_F(ToolLogTest, StaticSettersChangeNothingAfterFirstUse)
{
    CaptureStdout captured;
    CToolLog& log = CToolLog::Instance();
    CToolLog::SetTargetPath(m_dir.path() + "/elsewhere/");
    CToolLog::SetFileName("other.log");
    CToolLog::SetConsoleOutput(true);
    EXPECT_EQ(CToolLog::m_sFileName, "other.log");
    EXPECT_TRUE(CToolLog::m_bEnableConsoleOutput);
    log.Error << "same place" << std::endl;
    EXPECT_EQ(logText(), kStamp + "(Error) same place\n");
    EXPECT_EQ(captured.text(), "");
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("other.log")));
}

TEST_F(ToolLogTest, LogDebugLineWritesOneDebugLine)
{
    CToolLog& log = CToolLog::Instance();
    LogDebugLine("at level 1: dropped");
    log.SetLevel(3);
    LogDebugLine("mailbox ready");
    LogDebugLine(nullptr); // nothing to write, and the stream stays usable
    EXPECT_TRUE(log.Debug.good());
    LogDebugLine("after null");
    EXPECT_EQ(logText(), kStamp + "(Debug) mailbox ready\n" + kStamp + "(Debug) after null\n");
}

// An object built before the log and destroyed after the main thread's thread-local data may still log.
struct LogsInItsDestructor {
    LogsInItsDestructor() { CToolLog::Instance(); }
    ~LogsInItsDestructor() { CToolLog::Instance().Error << "closing " << 2 << " devices" << std::endl; }
};

TEST_F(ToolLogTest, LinesWrittenDuringProcessExitAreKept)
{
    EXPECT_EXIT(
        {
            static LogsInItsDestructor writer;
            CToolLog::Instance().Error << "running" << std::endl;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(logText(), kStamp + "(Error) running\n" + kStamp + "(Error) closing 2 devices\n");
}

TEST_F(ToolLogTest, GetTimeOfDayReadsThePlatformClock)
{
    std::uint64_t seconds = 7;
    std::uint64_t microseconds = 8;
    EXPECT_EQ(GetTimeOfDay(seconds, microseconds), 1);
    EXPECT_EQ(seconds, 1700000123u);
    EXPECT_EQ(microseconds, 45000u);
    clock().readable = false;
    seconds = 7;
    microseconds = 8;
    EXPECT_EQ(GetTimeOfDay(seconds, microseconds), 0);
    EXPECT_EQ(seconds, 7u);
    EXPECT_EQ(microseconds, 8u);
}

} // namespace
