// The unified log's console run: start messages, the choice of groups, the file and the stream, the two
// threads, the stop by Ctrl+C, and the restore at the end.
#include "UnilogCore.h"
#include "UnilogThreads.h"

#include "LogSetup.h"
#include "UnilogLibrary.h"
#include "Version.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <QFile>

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// ---- threads --------------------------------------------------------------------------------------------

void UnilogTimerThread::run()
{
    hvx::platform::Clock& clock = m_core.PacingClock();
    const std::uint64_t period = static_cast<std::uint64_t>(m_periodMs ? m_periodMs : 1) * 1000000ull;
    const std::uint64_t start = clock.monotonicNanoseconds();
    std::uint64_t k = 1;
    UnilogPacing& pacing = m_core.m_pacing;
    while (Unilog_Logging_Active.load()) {
        const std::uint64_t deadline = start + k * period;
        std::uint64_t now = clock.monotonicNanoseconds();
        if (now < deadline)
            clock.sleepNanoseconds(deadline - now);
        if (pacing.lateness)
            pacing.lateness->push_back(static_cast<std::int64_t>(clock.monotonicNanoseconds() - deadline));
        m_core.LogTick();
        ++pacing.ticks;
        if (m_limit > 0 && m_core.m_sampleCount.load() >= m_limit)
            break;
        if (m_core.m_console && m_core.CheckStopFile())
            break;
        if (m_core.m_abort.load())
            break;
        now = clock.monotonicNanoseconds();
        const std::uint64_t next = k + 1;
        if (now > start + next * period) {
            const std::uint64_t due = (now - start + period - 1) / period; // first deadline not yet passed
            pacing.skippedDeadlines += due - next;
            k = due;
        } else {
            k = next;
        }
    }
}

UnilogWaitThread::UnilogWaitThread(int fd) : m_fd(fd)
{
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
}

UnilogWaitThread::~UnilogWaitThread()
{
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void UnilogWaitThread::run()
{
    bool inWord = false;
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        int ready;
        {
            hvx::platform::Threads::Blocked waiting(hvx::platform::Platform::current().threads());
            ready = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, -1);
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (m_wake[0] >= 0 && (fds[1].revents & POLLIN))
            return; // cancelled: the run ended on its own
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            char c = 0;
            const ssize_t n = ::read(m_fd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // end of input counts as a word
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (inWord)
                    break;
            } else {
                inWord = true;
            }
        }
    }
    Unilog_Logging_Active = false;
}

void UnilogWaitThread::Cancel()
{
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

// ---- Ctrl+C ---------------------------------------------------------------------------------------------

namespace {

extern "C" void unilogStopSignal(int)
{
    // Async-signal safe: only the lock-free flag. The handler is reset, so a second signal ends the process.
    Unilog_Logging_Active.store(false);
}

class StopSignals {
public:
    StopSignals()
    {
        struct sigaction action = {};
        action.sa_handler = unilogStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
};

} // namespace

// ---- the run --------------------------------------------------------------------------------------------

std::vector<UnilogDevice*> UnilogCore::RunDevices()
{
    std::vector<UnilogDevice*> run;
    if (m_deviceIndex < 0) {
        for (const auto& d : m_devices)
            run.push_back(d.get());
    } else if (static_cast<std::size_t>(m_deviceIndex) < m_devices.size()) {
        run.push_back(m_devices[static_cast<std::size_t>(m_deviceIndex)].get());
    }
    return run;
}

bool UnilogCore::ChooseGroups(const std::vector<UnilogDevice*>& run, QString& message)
{
    auto choose = [](UnilogDevice& device, UnilogGroup& group) {
        group.enabled = true;
        for (UnilogParameter& p : group.parameters) {
            p.shown = true;
            // The device refreshes the tables of what it logs even when -unilog= does not name them.
            device.shown |= p.component;
        }
        device.shownGroups.push_back(&group);
    };
    if (m_allGroups) {
        bool any = false;
        for (UnilogDevice* device : run) {
            for (const auto& group : device->groups) {
                if ((group->component & m_componentMask) == 0)
                    continue;
                choose(*device, *group);
                m_selectedKeys.append(group->pathKey);
                any = true;
            }
        }
        if (!any)
            message = QStringLiteral("Unilog Error: No parameters selected for logging! Use one of -unilogallgroups, "
                                     "-unilogetup=<file> or -uniloggroups=\"group,group,...\" options.\n");
        return any;
    }
    if (!m_consoleSetupFile.isEmpty()) {
        QStringList keys;
        if (m_setupDialog && m_setupDialog->ReadSetupFile(PathOf(m_consoleSetupFile), &keys))
            m_groupPaths = keys;
    }
    if (m_groupPaths.isEmpty()) {
        message = QStringLiteral("Unilog Error: No parameters selected for logging! Use one of -unilogall, "
                                 "-unilogsetup=<file> or -uniloggroups=\"group,group,...\" options.\n");
        return false;
    }
    for (UnilogDevice* device : run) {
        device->shownGroups.clear();
        for (const QString& path : m_groupPaths)
            for (const auto& group : device->groups)
                if (group->pathKey == path)
                    choose(*device, *group);
    }
    return true;
}

void UnilogCore::RestoreRunDevices(const std::vector<UnilogDevice*>& run)
{
    for (UnilogDevice* device : run) {
        for (std::uint32_t component : {kUnilogPM, kUnilogMP2}) {
            if (m_library->RestoreConfiguredFeatures(component, device->handle) != 0)
                hvx::app::Print(QStringLiteral("WARNING! Attempt to enable/restore HW/SW features that may interfere "
                                               "with Unilog logging failed.\nYou may need to reboot the system to "
                                               "restore initial HW/SW features state.\n"));
        }
    }
}

bool UnilogCore::Execute()
{
    if (m_remotePeriod || m_remoteSetup || m_remoteStart || m_remoteStop || m_remoteDevice) {
        if (!m_remoteDevice || m_remotePeriod || m_remoteSetup)
            return ExecuteRemote();
    }
    m_sampleCount = 0;
    m_console = true;
    if (!FindDevices()) {
        hvx::app::Print(QStringLiteral("Unilog Error: No supported devices found.\n"));
        return false;
    }
    if (!m_configured)
        LoadSetup();
    const std::vector<UnilogDevice*> run = RunDevices();
    for (UnilogDevice* device : run) {
        const std::int32_t index = static_cast<std::int32_t>(
            std::find_if(m_devices.begin(), m_devices.end(), [&](const auto& d) { return d.get() == device; }) -
            m_devices.begin());
        auto cannot = [&](const char* what) {
            hvx::app::Print(QStringLiteral("Error: Device #") + QString::number(index) + QString::fromLatin1(what) +
                            device->startError);
        };
        for (std::uint32_t component : {kUnilogPM, kUnilogMP2}) {
            if (!device->Supports(component)) {
                if (m_componentMask & component)
                    cannot(component == kUnilogPM ? " can't start PM data interface!\n"
                                                  : " can't start MP2 data interface!\n");
            } else if (m_library->ConfigureFeatures(component, device->handle) != 0) {
                hvx::app::Print(QStringLiteral("WARNING! Attempt to disable/configure HW/SW features that may "
                                               "interfere with Unilog failed.\nUnilog will run, but collected data may "
                                               "be not accurate.\n"));
            }
        }
        if (!device->Supports(kUnilogBTC) && (m_componentMask & kUnilogBTC) && !m_restricted)
            cannot(" can't start BTC data interface!\n");
        if (!device->Supports(kUnilogTMON) && (m_componentMask & kUnilogTMON))
            cannot(" can't start TMON data interface!\n");
        if (!device->Supports(kUnilogCLK) && (m_componentMask & kUnilogCLK))
            cannot(" can't start CLOCK data interface!\n");
        if (!device->Supports(kUnilogPMF) && (m_componentMask & kUnilogPMF))
            hvx::app::Print(QStringLiteral("Error: SYSTEM can't start PMF data interface!\n") + device->startError);
    }
    hvx::app::Print(QStringLiteral("[ ...START UNILOG DATA LOGGING... ]\n"));
    hvx::app::Print(QStringLiteral("< ...PRESS CTRL+C TO STOP........ >\n"));
    const QString stopFile = PathOf(QStringLiteral("terminate.txt"));
    if (QFile::exists(stopFile))
        QFile::remove(stopFile);
    QString message;
    if (!ChooseGroups(run, message)) {
        hvx::app::Print(message);
        RestoreRunDevices(run);
        return true;
    }
    m_logFileName = m_outputFileName.isEmpty() ? QStringLiteral("unilog.csv") : m_outputFileName;
    OpenLogFile();
    if (!LogFileOpen()) {
        hvx::app::Print(QStringLiteral("Cannot open log file to write!\n"));
        RestoreRunDevices(run);
        return false;
    }
    WriteHeader();

    Unilog_Logging_Active = true;
    m_abort = false;
    m_firstPassDone = false;
    m_pacing.ticks = 0;
    m_pacing.skippedDeadlines = 0;
    {
        StopSignals stopSignals;
        hvx::platform::Threads& threads = hvx::platform::Platform::current().threads();
        UnilogWaitThread waiter(m_inputFd);
        UnilogTimerThread timer(*this, m_period, m_sampleLimit);
        const bool waitForKey = m_sampleLimit == 0 && !m_stopCheck;
        hvx::platform::Thread waitThread, timerThread;
        {
            hvx::platform::Threads::TakingPart starting(threads);
            if (waitForKey)
                waitThread = threads.start([&waiter] { waiter.run(); });
            timerThread = threads.start([&timer] { timer.run(); });
        }
        timerThread.join();
        // The timer thread ended (limit, stop file, abort or Ctrl+C): no word is waited for any more.
        waiter.Cancel();
        if (waitThread.joinable())
            waitThread.join();
    }
    CloseLogFile();
    CloseUdp();
    CToolLog::Instance().Debug << "Unilog: " << m_pacing.ticks << " ticks, " << m_pacing.skippedDeadlines
                               << " deadlines skipped after overrunning ticks." << std::endl;
    RestoreRunDevices(run);
    hvx::app::Print(QStringLiteral("End Unilog data collection.\n"));
    return true;
}
