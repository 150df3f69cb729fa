// The lock tests run as a child process must leave no named lock behind: neither one carrying the
// child's own prefix nor one without a prefix (a shared name that a later run as another user trips on).
#include "support/LockNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using hvx::test::LockNamespace;

// The suites that make named locks of both kinds, or start devices that take them.
const char* const kLockSuites = "ResourceManagerTest.*:FileLockerTest.*:NamedMutexLockerTest.*:CPUTopologyTest.*";

// Names the program's own lock table begins with.
bool isProgramLockName(const std::string& name)
{
    for (const char* start : {"TOOLS_", "SMN_", "SMU_DATA_"})
        if (name.compare(0, std::char_traits<char>::length(start), start) == 0)
            return true;
    return false;
}

TEST(LockNameHygiene, LockTestsLeaveNoNamedLockBehind)
{
    if (::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no shared-memory directory";
    const std::vector<std::string> before = LockNamespace::systemLockNames();

    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    self.resize(static_cast<std::size_t>(length));
    std::string filter = "--gtest_filter=";
    filter += kLockSuites;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the lock tests failed in the child";

    const std::vector<std::string> after = LockNamespace::systemLockNames();
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    // Other test programs running meanwhile use prefixes of their own pid; only the child's and
    // unprefixed names are this run's business.
    const std::string childMark = std::to_string(child) + "_";
    for (const std::string& name : added) {
        EXPECT_FALSE(isProgramLockName(name)) << "unprefixed lock left: " << name;
        EXPECT_EQ(name.find(childMark), std::string::npos) << "the lock tests left: " << name;
    }
}

} // namespace
