// Programs and time of the real machine: fork/execv/waitpid with an exec-failure pipe; gettimeofday,
// CLOCK_MONOTONIC and nanosleep.
#include "platform/linux/LinuxPrograms.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <ctime>
#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hvx::platform {

std::string LinuxPrograms::resolve(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    const char* variable = std::getenv("PATH");
    const std::string search = variable ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos)
            end = search.size();
        // An empty entry stands for the working directory, as in a shell.
        std::string candidate;
        if (end == start)
            candidate += '.';
        else
            candidate.append(search, start, end - start);
        candidate += '/';
        candidate += name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

int LinuxPrograms::run(const std::string& name, const std::vector<std::string>& argv, int& exitStatus)
{
    const std::string path = resolve(name);
    if (path.empty())
        return ENOENT;
    // Everything the child needs is built before fork: after it only async-signal-safe calls are allowed.
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    // The child reports a failed execv through this pipe; a successful exec closes it unwritten.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) < 0)
        return errno;

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (child == 0) {
        ::close(report[0]);
        ::execv(path.c_str(), arguments.data());
        const int error = errno;
        ssize_t ignored = ::write(report[1], &error, sizeof error);
        (void)ignored;
        ::_exit(127);
    }

    ::close(report[1]);
    int execError = 0;
    ssize_t count;
    do
        count = ::read(report[0], &execError, sizeof execError);
    while (count < 0 && errno == EINTR);
    ::close(report[0]);

    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);

    if (count == static_cast<ssize_t>(sizeof execError))
        return execError;
    if (waited < 0)
        return errno;
    if (WIFEXITED(status))
        exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitStatus = 128 + WTERMSIG(status);
    return 0;
}

bool LinuxClock::timeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds)
{
    timeval now{};
    if (::gettimeofday(&now, nullptr) < 0)
        return false;
    seconds = static_cast<std::uint64_t>(now.tv_sec);
    microseconds = static_cast<std::uint64_t>(now.tv_usec);
    return true;
}

std::uint64_t LinuxClock::monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void LinuxClock::sleepNanoseconds(std::uint64_t nanoseconds)
{
    constexpr std::uint64_t kMaxSeconds = static_cast<std::uint64_t>(LONG_MAX);
    const std::uint64_t seconds = nanoseconds / 1000000000u;
    timespec remaining{};
    remaining.tv_sec = static_cast<time_t>(seconds > kMaxSeconds ? kMaxSeconds : seconds);
    remaining.tv_nsec = static_cast<long>(nanoseconds % 1000000000u);
    while (remaining.tv_sec > 0 || remaining.tv_nsec > 0) {
        const timespec request = remaining;
        if (::nanosleep(&request, &remaining) == 0 || errno != EINTR)
            break;
    }
}

} // namespace hvx::platform
