// The Linux backend's programs and clocks: exit codes, start failures, literal arguments, time.
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace hvx::platform {
namespace {

struct RunCase {
    const char* name;
    std::string path;
    std::vector<std::string> argv;
    int error;  // what run() answers
    int status; // the exit status, when it started
};

TEST(LinuxProgramsTest, ExitStatusesAndStartFailures)
{
    test::TempDir dir;
    const std::string notExecutable = dir.file("script");
    test::writeFile(notExecutable, "#!/bin/sh\nexit 0\n");
    ::chmod(notExecutable.c_str(), 0644);

    const RunCase cases[] = {
        {"true", "/bin/true", {"true"}, 0, 0},
        {"false", "/bin/false", {"false"}, 0, 1},
        {"exit code", "/bin/sh", {"sh", "-c", "exit 42"}, 0, 42},
        {"killed", "/bin/sh", {"sh", "-c", "kill -TERM $$"}, 0, 128 + SIGTERM},
        {"missing", "/nonexistent/program", {"program"}, ENOENT, -1},
        {"PATH search", "true", {"true"}, 0, 0},
        {"not on the PATH", "halvex-no-such-program", {"halvex-no-such-program"}, ENOENT, -1},
        {"not executable", notExecutable, {"script"}, EACCES, -1},
        {"directory", "/", {"/"}, EACCES, -1},
    };
    Programs& programs = linuxPlatform()->programs();
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        EXPECT_EQ(programs.run(c.path, c.argv, status), c.error);
        EXPECT_EQ(status, c.status);
    }
}

TEST(LinuxProgramsTest, ArgumentsArriveLiterally)
{
    // Through a shell, these would split, expand, run a command or end the command line.
    const std::vector<std::string> tricky = {"a b", ";", "$(exit 9)", "*", "'\"", "", "x\ny"};
    std::vector<std::string> argv = {"sh", "-c", "exit $#", "sh"};
    argv.insert(argv.end(), tricky.begin(), tricky.end());
    int status = -1;
    ASSERT_EQ(linuxPlatform()->programs().run("/bin/sh", argv, status), 0);
    EXPECT_EQ(status, static_cast<int>(tricky.size()));

    for (const std::string& argument : tricky) {
        SCOPED_TRACE(argument);
        status = -1;
        ASSERT_EQ(linuxPlatform()->programs().run(
                      "/bin/sh", {"sh", "-c", "[ \"$1\" = \"$2\" ]", "sh", argument, argument}, status),
                  0);
        EXPECT_EQ(status, 0);
    }
}

TEST(LinuxProgramsTest, ChildInheritsNoDescriptorOfTheLibrary)
{
    test::TempDir dir;
    std::unique_ptr<File> file;
    ASSERT_EQ(linuxPlatform()->fileSystem().open(dir.file("held"), O_RDWR | O_CREAT, file, 0600), 0);
    // The shell succeeds only when none of its descriptors leads to the held file.
    const std::string script = "for f in /proc/$$/fd/*; do [ \"$(readlink \"$f\")\" = \"$1\" ] && exit 1; done; exit 0";
    int status = -1;
    ASSERT_EQ(linuxPlatform()->programs().run("/bin/sh", {"sh", "-c", script, "sh", dir.file("held")}, status), 0);
    EXPECT_EQ(status, 0);
}

TEST(LinuxClockTest, MonotonicNeverGoesBackAndShortSleepsReturn)
{
    Clock& clock = linuxPlatform()->clock();
    std::uint64_t previous = clock.monotonicNanoseconds();
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t now = clock.monotonicNanoseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
    const std::uint64_t before = clock.monotonicNanoseconds();
    clock.sleepMilliseconds(1);
    EXPECT_GE(clock.monotonicNanoseconds() - before, 1000000u);
    clock.sleepNanoseconds(0);
}

TEST(LinuxClockTest, TimeOfDayIsTheSystemTime)
{
    std::uint64_t seconds = 0, microseconds = 0;
    ASSERT_TRUE(linuxPlatform()->clock().timeOfDay(seconds, microseconds));
    const auto now = static_cast<std::uint64_t>(std::time(nullptr));
    // time() reads the coarse clock, which may still show the second before the one just read.
    EXPECT_LE(seconds, now + 1);
    EXPECT_GE(seconds + 2, now);
    EXPECT_LT(microseconds, 1000000u);
}

} // namespace
} // namespace hvx::platform
