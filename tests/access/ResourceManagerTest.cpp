// Tests of the named resource locks: the id table, the manager's reports, and both lockers between real
// processes and threads.
#include "access/ResourceManager.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"
#include "support/LockNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <boost/interprocess/sync/named_mutex.hpp>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using hvx::platform::Platform;
using hvx::test::readFile;
using hvx::test::TempDir;

// Virtual time: a sleep advances it at once and may run a hook (to move another process along).
class HookedClock : public hvx::platform::Clock {
public:
    bool timeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds) override
    {
        seconds = now / 1000000000;
        microseconds = now / 1000 % 1000000;
        return true;
    }
    std::uint64_t monotonicNanoseconds() override { return now; }
    void sleepNanoseconds(std::uint64_t nanoseconds) override
    {
        now += nanoseconds;
        ++sleeps;
        if (onSleep)
            onSleep();
    }
    std::atomic<std::uint64_t> now{1000000000};
    std::atomic<int> sleeps{0};
    std::function<void()> onSleep;
};

// The real machine with a virtual clock, so that waits for a lock cost no wall-clock time.
class HostWithVirtualClock : public Platform {
public:
    hvx::platform::FileSystem& fileSystem() override { return m_host->fileSystem(); }
    int openPhysical(const std::string& path, int flags,
                     std::unique_ptr<hvx::platform::PhysicalDevice>& device) override
    {
        return m_host->openPhysical(path, flags, device);
    }
    hvx::platform::Ports& ports() override { return m_host->ports(); }
    hvx::platform::Processor& processor() override { return m_host->processor(); }
    hvx::platform::Programs& programs() override { return m_host->programs(); }
    hvx::platform::Clock& clock() override { return m_clock; }
    bool simulated() const override { return false; }
    std::string description() const override { return "host with a virtual clock"; }

    HookedClock m_clock;

private:
    std::shared_ptr<Platform> m_host = hvx::platform::linuxPlatform();
};

// One byte each way between the test and a child process.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    void send(char c) { EXPECT_EQ(::write(fds[1], &c, 1), 1); }
    char receive()
    {
        char c = 0;
        return ::read(fds[0], &c, 1) == 1 ? c : 0;
    }
    int fds[2];
};

// Each test: its own HOME, its own name prefix, a fresh tool log, the virtual clock; the named mutexes a
// test used are removed in the tear-down.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", m_home.path().c_str(), 1);
        m_lockNames = std::make_unique<hvx::test::LockNamespace>("hvxtest");
        m_prefix = m_lockNames->prefix();
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_log.path() + "/");
        m_platform = std::make_shared<HostWithVirtualClock>();
        Platform::install(m_platform);
        CResourceManager::m_bDisabled = false;
        CResourceManager::m_bDisableBoostResourceLocker = false;
    }
    void TearDown() override
    {
        CResourceManager manager;
        for (ResourceLockId id : m_usedIds)
            ResourceLocker_boost::RemoveName(manager.GetName(id));
        Platform::install(nullptr);
        CToolLog::ResetForTests();
        ::setenv("HOME", m_oldHome.c_str(), 1);
        m_lockNames.reset();
        CResourceManager::m_bDisabled = false;
        CResourceManager::m_bDisableBoostResourceLocker = false;
    }

    ResourceLockId use(ResourceLockId id)
    {
        m_usedIds.insert(id);
        return id;
    }

    std::string log()
    {
        CToolLog::Instance().Flush();
        return readFile(m_log.file("TOOL.LOG"));
    }
    static std::size_t countOf(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // A child process that takes the lock, reports 'L', waits for 'U', releases and reports 'R' (or 'F'
    // when something failed). With dieHolding it exits holding the lock instead.
    pid_t startHolder(ResourceLockId id, Pipe& toChild, Pipe& fromChild, bool dieHolding = false)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            CResourceManager manager;
            if (!manager.Lock(id)) {
                fromChild.send('F');
                ::_exit(1);
            }
            fromChild.send('L');
            if (dieHolding)
                ::_exit(0);
            if (toChild.receive() != 'U')
                ::_exit(1);
            fromChild.send(manager.Unlock(id) ? 'R' : 'F');
            ::_exit(0);
        }
        return pid;
    }

    // Locks while the holder started by startHolder lets go during the first wait of the retry loop.
    bool lockWhileHolderReleases(CResourceManager& manager, ResourceLockId id, Pipe& toChild, Pipe& fromChild)
    {
        bool released = false;
        m_platform->m_clock.onSleep = [&] {
            if (!released) {
                released = true;
                toChild.send('U');
                EXPECT_EQ(fromChild.receive(), 'R');
            }
        };
        const bool locked = manager.Lock(id);
        m_platform->m_clock.onSleep = nullptr;
        return locked;
    }

    static int waitChild(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir m_home;
    TempDir m_log;
    std::string m_oldHome;
    std::unique_ptr<hvx::test::LockNamespace> m_lockNames;
    std::string m_prefix;
    std::shared_ptr<HostWithVirtualClock> m_platform;
    std::set<ResourceLockId> m_usedIds;
};

TEST_F(ResourceManagerTest, NameTable)
{
    CResourceManager manager;
    const std::pair<ResourceLockId, const char*> cases[] = {
        {0, "TOOLS_SMU_INDEX0_MUTEX"},
        {2, "TOOLS_SMU_BIOS_MSG_MUTEX"},
        {3, "TOOLS_SMU_DRIVER_MSG_MUTEX"},
        {5, "TOOLS_LOG_MUTEX"},
        {256, "TOOLS_SMU_INDEX0_MUTEX0"},
        {767, "TOOLS_SMU_TEST_MSG_MUTEX255"},
        {1024, "TOOLS_MMREG_MUTEX0"},
        {1280, "SMN_0_5"},
        {1296, "SMN_16_5"},
        {1792, "SMU_DATA_0"},
        {2048, "SMU_DATA_GPU_0"},
        {2304, "TOOLS_I2C_HANDSHAKE_MUTEX0"},
        {2383, "TOOLS_I2C_HANDSHAKE_MUTEX79"},
        {2384, "TOOLS_I2C_HANDSHAKE_MUTEX80"},
        {2559, "TOOLS_I2C_HANDSHAKE_MUTEX255"},
        {2560, "TOOLS_I2C_HANDSHAKE_MUTEX2176"},
        {2639, "TOOLS_I2C_HANDSHAKE_MUTEX2255"},
        {2640, "TOOLS_DF_INDREG_MUTEX80"},
        {2816, "TOOLS_RLC_MUTEX0"},
        {3071, "TOOLS_RLC_MUTEX255"},
        {3327, "TOOLS_VBIOS_MUTEX255"},
        {65534, "TOOLS_APP_MUTEX_QMR"},
        {65535, "TOOLS_APP_MUTEX_R7438TEST"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(manager.GetName(id), name) << id;
    for (ResourceLockId id : {1, 6, 255, 3328, 65533, -1})
        EXPECT_EQ(manager.GetName(id), "") << id;

    EXPECT_EQ(manager.GetNameCount(), 2823u);
    std::set<std::string> names;
    for (ResourceLockId id = -1; id <= 65535; ++id)
        if (!manager.GetName(id).empty())
            names.insert(manager.GetName(id));
    EXPECT_EQ(names.size(), 2823u);
}

TEST_F(ResourceManagerTest, UnknownIdsAreReportedAndDisabledLockingAlwaysSucceeds)
{
    CResourceManager manager;
    for (ResourceLockId id : {1, 6, 3328, -5}) {
        EXPECT_FALSE(manager.Lock(id));
        EXPECT_FALSE(manager.Unlock(id));
    }
    const std::string text = log();
    EXPECT_NE(text.find("(Error) CResourceManager::Lock() - cannot find id = 3328 from the list of resource locks.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("CResourceManager::Unlock() - cannot find id = -5 from the list of resource locks.\n"),
              std::string::npos);

    CResourceManager::m_bDisabled = true;
    EXPECT_TRUE(manager.Lock(1));
    EXPECT_TRUE(manager.Unlock(1));
    EXPECT_EQ(manager.GetLocker(1), nullptr);
}

class FileLockerTest : public ResourceManagerTest {
protected:
    void SetUp() override
    {
        ResourceManagerTest::SetUp();
        CResourceManager::m_bDisableBoostResourceLocker = true;
    }
};

TEST_F(FileLockerTest, HolderInAnotherProcessTimesOutThenLetsUsInOnRelease)
{
    const ResourceLockId id = RESOURCE_LOCK_SMN + 0;
    Pipe toChild, fromChild;
    const pid_t child = startHolder(id, toChild, fromChild);
    ASSERT_EQ(fromChild.receive(), 'L');

    CResourceManager manager;
    auto* locker = manager.GetLocker(id);
    ASSERT_NE(dynamic_cast<ResourceLocker_lin*>(locker), nullptr);
    const std::uint64_t before = m_platform->m_clock.now;
    EXPECT_FALSE(manager.Lock(id));
    // 50 attempts of 10 ms each, on the virtual clock.
    EXPECT_GE(m_platform->m_clock.now - before, 500000000u);
    EXPECT_LT(m_platform->m_clock.now - before, 520000000u);
    EXPECT_NE(log().find("(Error) CResourceManager::Lock() - TIMEOUT occurred after 50 attempts. Error: 57347 Curr "
                         "Lock count: 0 for id: 1280\n"),
              std::string::npos)
        << log();

    // The holder lets go while we wait: the wait ends with the lock.
    EXPECT_TRUE(lockWhileHolderReleases(manager, id, toChild, fromChild));
    EXPECT_EQ(manager.GetLockCount(id), 1);
    EXPECT_TRUE(manager.Unlock(id));
    EXPECT_EQ(manager.GetLockCount(id), 0);
    EXPECT_EQ(waitChild(child), 0);

    // The lock file is a plain private file named after the lock, and it stays.
    struct stat status {};
    ASSERT_EQ(::lstat(m_home.file(m_prefix + "SMN_0_5").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(FileLockerTest, ThreadsOfOneProcessExcludeEachOther)
{
    const ResourceLockId id = RESOURCE_LOCK_MMREG + 1;
    CResourceManager manager;
    ASSERT_TRUE(manager.Lock(id));
    bool otherGot = true;
    std::thread other([&] { otherGot = manager.Lock(id); });
    other.join();
    EXPECT_FALSE(otherGot);
    EXPECT_TRUE(manager.Unlock(id));
    std::thread again([&] { otherGot = manager.Lock(id) && manager.Unlock(id); });
    again.join();
    EXPECT_TRUE(otherGot);
}

TEST_F(FileLockerTest, UnsafeLockPathsLeaveTheIdUnlockable)
{
    // A planted link, a directory, and no HOME at all: no lock file is made anywhere.
    TempDir elsewhere;
    const std::string target = elsewhere.file("victim");
    ASSERT_EQ(::symlink(target.c_str(), m_home.file(m_prefix + "TOOLS_LOG_MUTEX").c_str()), 0);
    ASSERT_EQ(::mkdir(m_home.file(m_prefix + "TOOLS_RLC_MUTEX3").c_str(), 0700), 0);
    CResourceManager manager;
    EXPECT_FALSE(manager.Lock(5));
    EXPECT_FALSE(manager.Lock(RESOURCE_LOCK_RLC + 3));
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
    // The id is in the list: the report names the lock and why it could not be opened.
    const std::string planted = m_prefix + "TOOLS_LOG_MUTEX";
    EXPECT_NE(log().find("(Error) CResourceManager::Lock() - cannot open lock " + planted + ": " +
                         m_home.file(planted) + " is not a regular file\n"),
              std::string::npos)
        << log();
    EXPECT_EQ(log().find("cannot find id = 5 from"), std::string::npos);

    ::unsetenv("HOME");
    EXPECT_EQ(CreateResourceLocker("TOOLS_VBIOS_MUTEX0"), nullptr);
    EXPECT_FALSE(manager.Lock(RESOURCE_LOCK_VBIOS));
    // Blank names are refused by both kinds.
    EXPECT_THROW(ResourceLocker_lin(" \t\r\n"), std::runtime_error);
    EXPECT_THROW(ResourceLocker_boost(" \n"), std::runtime_error);
}

// A lock that cannot be opened is reported once when it is made, and on every refusal, with its system
// name and the system's reason; the refusal's reason is kept for the caller that reports the failure.
TEST_F(ResourceManagerTest, LocksThatCannotBeOpenedNameTheSystemsReason)
{
    struct Case {
        const char* label;
        bool fileLocker;
        std::string prefix, home, reason;
    };
    const std::string longPrefix(300, 'p');
    const std::string missingHome = m_home.file("no-such-directory");
    const Case cases[] = {
        {"named mutex, name too long", false, longPrefix, m_home.path(), "Invalid argument"},
        {"lock file, home missing", true, m_prefix, missingHome, "No such file or directory"},
        {"lock file, no home", true, m_prefix, "", "no home directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_log.path() + "/");
        CResourceManager::m_bDisableBoostResourceLocker = c.fileLocker;
        ::setenv("HALVEX_LOCK_PREFIX", c.prefix.c_str(), 1);
        ::setenv("HOME", c.home.c_str(), 1);
        const std::string expected = "cannot open lock " + c.prefix + "TOOLS_SMU_INDEX0_MUTEX0: " + c.reason;

        CResourceManager manager;
        CResourceManager::TakeLockFailure();
        EXPECT_EQ(manager.GetLocker(RESOURCE_LOCK_SMU_INDEX), nullptr);
        EXPECT_EQ(CResourceManager::TakeLockFailure(), ""); // nothing refused yet
        EXPECT_FALSE(manager.Lock(RESOURCE_LOCK_SMU_INDEX));
        EXPECT_EQ(CResourceManager::TakeLockFailure(), expected);
        EXPECT_EQ(CResourceManager::TakeLockFailure(), ""); // taken
        EXPECT_FALSE(manager.Unlock(RESOURCE_LOCK_SMU_INDEX));
        const std::string text = log();
        EXPECT_NE(text.find("(Error) CResourceManager::GetLocker() - " + expected + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("(Error) CResourceManager::Lock() - " + expected + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("(Error) CResourceManager::Unlock() - " + expected + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("cannot find id"), std::string::npos) << text;
        // Made once: a second refusal does not try to open the lock again.
        EXPECT_FALSE(manager.Lock(RESOURCE_LOCK_SMU_INDEX));
        EXPECT_EQ(countOf(log(), "GetLocker() - " + expected + "\n"), 1u);
    }
    ::setenv("HALVEX_LOCK_PREFIX", m_prefix.c_str(), 1);
    ::setenv("HOME", m_home.path().c_str(), 1);
}

class NamedMutexLockerTest : public ResourceManagerTest {};

TEST_F(NamedMutexLockerTest, HolderInAnotherProcessTimesOutThenLetsUsInOnRelease)
{
    const ResourceLockId id = use(RESOURCE_LOCK_SMU_TEST_MSG + 2);
    Pipe toChild, fromChild;
    const pid_t child = startHolder(id, toChild, fromChild);
    ASSERT_EQ(fromChild.receive(), 'L');

    CResourceManager manager;
    ASSERT_NE(dynamic_cast<ResourceLocker_boost*>(manager.GetLocker(id)), nullptr);
    EXPECT_FALSE(manager.Lock(id));
    EXPECT_NE(log().find("TIMEOUT occurred after 50 attempts. Error: 57347 Curr Lock count: 0 for id: 514\n"),
              std::string::npos);

    EXPECT_TRUE(lockWhileHolderReleases(manager, id, toChild, fromChild));
    EXPECT_TRUE(manager.Unlock(id));
    EXPECT_EQ(waitChild(child), 0);
}

TEST_F(NamedMutexLockerTest, DeadHolderEndsInTimeOutNotAHang)
{
    const ResourceLockId id = use(RESOURCE_LOCK_VBIOS + 7);
    Pipe toChild, fromChild;
    const pid_t child = startHolder(id, toChild, fromChild, /*dieHolding=*/true);
    ASSERT_EQ(fromChild.receive(), 'L');
    EXPECT_EQ(waitChild(child), 0);

    CResourceManager manager;
    EXPECT_FALSE(manager.Lock(id));
    EXPECT_NE(log().find("TIMEOUT occurred after 50 attempts"), std::string::npos);
}

TEST_F(NamedMutexLockerTest, ThreadsExcludeEachOtherAndTheDestructorReleases)
{
    const ResourceLockId id = use(RESOURCE_LOCK_DF_INDREG + 100);
    {
        CResourceManager manager;
        ASSERT_TRUE(manager.Lock(id));
        bool otherGot = true;
        std::thread other([&] { otherGot = manager.Lock(id); });
        other.join();
        EXPECT_FALSE(otherGot);
    }
    // The first manager went away holding the lock; its locker gave it back.
    CResourceManager manager;
    EXPECT_TRUE(manager.Lock(id));
    EXPECT_TRUE(manager.Unlock(id));
}

} // namespace
