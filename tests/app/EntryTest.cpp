// The entry's option walk, device-instance map, page list, output redirection and instance count.
#include "Entry.h"
#include "Halvex.h"
#include "support/TestPages.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cstdio>

using namespace hvx::app;

namespace {

// Records what the entry asks of the device library.
class RecordingLibrary : public EntryLibrary {
public:
    std::vector<std::string> calls;
    void SetDebugLevel(std::int32_t level) override { calls.push_back("debug " + std::to_string(level)); }
    void SetBoardID(const std::string& id) override { calls.push_back("board " + id); }
    void SetEndOfBusNo(std::int32_t bus) override { calls.push_back("busend " + std::to_string(bus)); }
    void SetConfigFlags(std::uint32_t flags) override { calls.push_back("flags " + std::to_string(flags)); }
    int Initialize(std::string&) override { return 0; }
    int EnumerateDevices(DeviceHandle&) override { return 1; }
    std::string DeviceDescription(DeviceHandle handle) override
    {
        return handle == handles[0] ? "Tarsa21" : "Tarsa21 with a longer description";
    }
    void DeInitialize() override {}
    DeviceHandle handles[3] = {reinterpret_cast<DeviceHandle>(0x10), reinterpret_cast<DeviceHandle>(0x20),
                               reinterpret_cast<DeviceHandle>(0x30)};
};

QStringList args(std::initializer_list<const char*> list)
{
    QStringList result{QStringLiteral("/usr/bin/halvex")};
    for (const char* a : list)
        result << QString::fromLatin1(a);
    return result;
}

struct WalkCase {
    std::vector<const char*> arguments;
    std::vector<bool> consumed; // from argument 1 on
    std::vector<std::string> calls;
    const char* output;
    std::function<void(const EntryOptions&)> check;
};

} // namespace

// A last bus that is not a number from 0 to 255 never reaches the library (which would keep scanning
// nothing past bus 0 for garbage); one line on standard error says so. The option is still consumed.
TEST(EntryWalk, BusEndOutsideZeroTo255IsRefusedWithOneLine)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"0", true},    {"1", true},    {"255", true}, {"007", true}, {"garbage", false}, {"99999999999", false},
        {"256", false}, {"300", false}, {"-1", false}, {"", false},   {"1x", false},      {"0x10", false},
    };
    for (const Case& c : cases) {
        const std::string option = std::string("-busend=") + c.text;
        SCOPED_TRACE(option);
        RecordingLibrary library;
        EntryOptions options;
        std::vector<bool> consumed;
        testing::internal::CaptureStderr();
        WalkArguments({QStringLiteral("halvex"), QString::fromStdString(option)}, consumed, options, library);
        const std::string error = testing::internal::GetCapturedStderr();
        ASSERT_EQ(consumed.size(), 2u);
        EXPECT_TRUE(consumed[1]);
        if (c.accepted) {
            EXPECT_EQ(library.calls, std::vector<std::string>{"busend " + std::to_string(std::stoi(c.text))});
            EXPECT_EQ(error, "");
        } else {
            EXPECT_TRUE(library.calls.empty());
            EXPECT_EQ(error, "Halvex: " + option + " ignored: the last bus must be a number from 0 to 255.\n");
        }
    }
}

TEST(EntryWalk, OptionsMatchInTheirOrderIgnoringCase)
{
    const std::vector<WalkCase> cases = {
        {{"-HELP"}, {true}, {}, "  -debug=<verbosity>", [](const EntryOptions& o) { EXPECT_TRUE(o.help); }},
        {{"--help"},
         {true},
         {},
         "  -version              Retrieve",
         [](const EntryOptions& o) { EXPECT_TRUE(o.help); }},
        {{"-Page=3"}, {true}, {}, "", [](const EntryOptions& o) { EXPECT_EQ(o.pageSpec, "3"); }},
        {{"-page=1", "-page=GPU Clock"},
         {true, true},
         {},
         "",
         [](const EntryOptions& o) { EXPECT_EQ(o.pageSpec, "GPU Clock"); }},
        {{"x-version"}, {true}, {}, "Halvex Version ", nullptr},
        {{"-minimize", "-minimizex"}, {true, false}, {}, "", [](const EntryOptions& o) { EXPECT_TRUE(o.minimize); }},
        {{"-minimize", "-start=GPUClock"},
         {true, true},
         {},
         "",
         [](const EntryOptions& o) {
             EXPECT_TRUE(o.minimize);
             EXPECT_EQ(o.startPage, "GPUClock");
         }},
        {{"-ignorewarnings"}, {true}, {}, "", [](const EntryOptions& o) { EXPECT_TRUE(o.ignoreWarnings); }},
        {{"-debug=abc", "-debug=9", "-busend=200"},
         {true, true, true},
         {"debug 0", "debug 9", "busend 200"},
         "",
         nullptr},
        {{"-boardid=A=B"}, {true}, {"board A=B"}, "", nullptr},
        {{"-skipvbiospost", "-skipulpscheck", "-enableulpscheck"}, {true, true, true}, {"flags 128"}, "", nullptr},
        {{"-pagelist", "-pagelistx"}, {true, false}, {}, "", [](const EntryOptions& o) { EXPECT_TRUE(o.pageList); }},
        {{"-i"},
         {true},
         {},
         "",
         [](const EntryOptions& o) {
             EXPECT_TRUE(o.instanceList);
             EXPECT_FALSE(o.instanceGiven);
         }},
        {{"-i=ALL"},
         {true},
         {},
         "",
         [](const EntryOptions& o) {
             EXPECT_EQ(o.instance, -1);
             EXPECT_TRUE(o.instanceGiven);
         }},
        {{"-i=*"}, {true}, {}, "", [](const EntryOptions& o) { EXPECT_EQ(o.instance, -1); }},
        {{"-i=5"}, {true}, {}, "", [](const EntryOptions& o) { EXPECT_EQ(o.instance, 5); }},
        {{"-i=x"},
         {true},
         {},
         "Usage: -i=# where # is instance number of the target device.\nUsing default target device instance of 0.\n",
         [](const EntryOptions& o) {
             EXPECT_EQ(o.instance, 0);
             EXPECT_TRUE(o.instanceGiven);
         }},
        {{"-gpuclock", "3"}, {false, false}, {}, "", nullptr},
    };
    for (const WalkCase& c : cases) {
        QStringList arguments{QStringLiteral("halvex")};
        for (const char* a : c.arguments)
            arguments << QString::fromLatin1(a);
        SCOPED_TRACE(arguments.join(' ').toStdString());
        RecordingLibrary library;
        EntryOptions options;
        std::vector<bool> consumed;
        testing::internal::CaptureStdout();
        WalkArguments(arguments, consumed, options, library);
        const std::string output = testing::internal::GetCapturedStdout();
        ASSERT_EQ(consumed.size(), c.arguments.size() + 1);
        EXPECT_FALSE(consumed[0]);
        EXPECT_EQ(std::vector<bool>(consumed.begin() + 1, consumed.end()), c.consumed);
        EXPECT_EQ(library.calls, c.calls);
        if (*c.output)
            EXPECT_NE(output.find(c.output), std::string::npos) << output;
        else
            EXPECT_EQ(output, "");
        if (c.check)
            c.check(options);
    }
}

TEST(EntryWalk, UsageLinesAreTheEntrysOwn)
{
    RecordingLibrary library;
    EntryOptions options;
    std::vector<bool> consumed;
    testing::internal::CaptureStdout();
    WalkArguments(args({"-help"}), consumed, options, library);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 13);
    EXPECT_THAT(output, testing::EndsWith("  -version              Retrieve the version number.\n"));
    EXPECT_NE(output.find("  -i[=#|*]              List all available pages (-i) or specify target device"),
              std::string::npos);
}

TEST(EntryInstances, MapFollowsTheInstanceOption)
{
    RecordingLibrary library;
    const std::vector<DeviceHandle> two = {library.handles[0], library.handles[1]};
    struct Case {
        bool given;
        int instance;
        std::vector<DeviceHandle> handles;
        DeviceInstanceMap expected;
    };
    const std::vector<Case> cases = {
        {false, 0, two, {{two[0], 0}}}, {false, 0, {}, {}}, {true, -1, two, {{two[0], 0}, {two[1], 1}}},
        {true, 1, two, {{two[1], 1}}},  {true, 5, two, {}}, {true, -2, two, {}},
    };
    for (const Case& c : cases) {
        EntryOptions options;
        options.instanceGiven = c.given;
        options.instance = c.instance;
        EXPECT_EQ(BuildInstanceMap(c.handles, options), c.expected) << c.given << " " << c.instance;
    }
}

TEST(EntryInstances, DashLineIsAsLongAsTheFirstDescription)
{
    RecordingLibrary library;
    testing::internal::CaptureStdout();
    PrintInstanceList({library.handles[0], library.handles[1]}, library);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Instance             Description\n"
                                                      "--------  -------\n"
                                                      "       0  Tarsa21\n"
                                                      "       1  Tarsa21 with a longer description\n");
}

TEST(EntryPageList, DeletedPagesKeepTheirNumbers)
{
    Halvex window(nullptr, hvx::test::TestPageTable());
    ASSERT_TRUE(window.SelectPages(QStringLiteral("1,3,33")));
    testing::internal::CaptureStdout();
    PrintPageList(window);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  Halvex pages available:\n\n"
                                                      "   1 : GPU Clock (GPUClock)\n"
                                                      "   3 : VCTF (VCTF)\n"
                                                      "  33 : System Information (SystemInformation)\n");
}

TEST(EntryLog, RedirectionTruncatesLikeAShell)
{
    hvx::test::TempDir dir;
    const std::string path = dir.file("out.log");
    hvx::test::writeFile(path, std::string(200, 'x'));
    ASSERT_TRUE(RedirectStandardOutput(QString::fromStdString(path)));
    std::printf("first run\n");
    RestoreStandardOutput();
    EXPECT_EQ(hvx::test::readFile(path), "first run\n");

    // A file that does not exist yet is created.
    ASSERT_TRUE(RedirectStandardOutput(QString::fromStdString(dir.file("new.log"))));
    std::printf("created\n");
    RestoreStandardOutput();
    EXPECT_EQ(hvx::test::readFile(dir.file("new.log")), "created\n");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(RedirectStandardOutput(QString::fromStdString(dir.file("missing/dir/out.log"))));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open log file"), std::string::npos);
}

TEST(EntryInstanceCount, CountsProcessesByTheirProgramFileName)
{
    // Other test programs come and go while this runs, so the count is checked on a program name of
    // our own: two processes started through a uniquely named link.
    hvx::test::TempDir dir;
    const QString name = QStringLiteral("hvx-count-%1").arg(QCoreApplication::applicationPid());
    const QString link = QString::fromStdString(dir.file(name.toStdString()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), link));
    EXPECT_EQ(CountRunningInstances(name), 0);

    QProcess first;
    QProcess second;
    first.start(link, {QStringLiteral("30")});
    second.start(link, {QStringLiteral("30")});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_EQ(CountRunningInstances(name), 2);

    first.kill();
    second.kill();
    first.waitForFinished();
    second.waitForFinished();
    EXPECT_EQ(CountRunningInstances(name), 0);

    // Without a name the program counts copies of itself, this test program included.
    ASSERT_FALSE(GetOwnExecutablePath().isEmpty());
    EXPECT_GE(CountRunningInstances(), 1);
}
