// The "QRIX" page's console command: options, one capture of one device paced by a timer thread until a
// sample limit or a typed word, then the golden file and the CSV report.
#include "RegCaptureWidget.h"

#include "Version.h"
#include "api/Vestrel.h"
#include "platform/Platform.h"

#include <QTimer>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

std::atomic<bool> gbKeepCapturing{true};

namespace {

void print(const QString& text)
{
    hvx::app::Print(text);
}

QString lastError(int size)
{
    std::vector<char> text(static_cast<std::size_t>(size), '\0');
    VESTREL_GetLastErrorText(text.data(), static_cast<std::uint32_t>(size));
    text.back() = '\0';
    return QString::fromLatin1(text.data());
}

} // namespace

bool CRegCaptureWidget::Parse(const QStringList& arguments)
{
    ResetRecords(arguments.size());
    if (arguments.size() < 2)
        return false;
    bool input = false, output = false, golden = false, report = false, rate = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        Record(i).recognised = true;
        Record(i).consumed = true;
        const QString value = argument.section(QLatin1Char('='), 1);
        if (argument.contains(QStringLiteral("-input="))) {
            m_sInputFile = value.toLatin1().toStdString();
            input = true;
        } else if (argument.contains(QStringLiteral("-output="))) {
            m_sOutputFile = value.toLatin1().toStdString();
            output = true;
        } else if (argument.contains(QStringLiteral("-golden="))) {
            m_sGoldenFile = value.toLatin1().toStdString();
            golden = true;
        } else if (argument.contains(QStringLiteral("-report="))) {
            m_sReportFile = value.toLatin1().toStdString();
            report = true;
        } else if (argument.contains(QStringLiteral("-rate="))) {
            bool ok = false;
            const double perSecond = value.toDouble(&ok);
            if (ok && perSecond > 0.0)
                m_pTimer->setInterval(static_cast<int>(1000.0 / perSecond));
            rate = true;
        } else if (argument.contains(QStringLiteral("-count="))) {
            bool ok = false;
            const int count = value.toInt(&ok);
            m_nMaxCount = ok && count > 0 ? count : 0;
        } else {
            Record(i).recognised = false;
            Record(i).consumed = false;
        }
    }
    if (input && output && golden && report && rate) {
        SetRecordsValid(true);
        return true;
    }
    return false;
}

bool CRegCaptureWidget::GetUsage(QStringList& lines)
{
    lines << QStringLiteral("QRix") << QString() << QStringLiteral("<options>")
          << QStringLiteral("  -input=<filename>              Input register file (.qif)")
          << QStringLiteral("  -output=<filename>             Captured data output file (.bin)")
          << QStringLiteral("  -golden=<filename>             Golden file (.qgf)")
          << QStringLiteral("  -report=<filename>             Report file (.csv)")
          << QStringLiteral("  -rate=#                        Capture rate per second. ie 0.5, 1, 5, 10.")
          << QStringLiteral("  -count=#                       Optional, maximum capture counts.")
          << QStringLiteral("  -debug=1-3                     Verbose mode");
    return true;
}

bool CRegCaptureWidget::IsSupported()
{
    FindSupportedDevices();
    return m_bDevicesFound;
}

bool CRegCaptureWidget::Execute(const DeviceInstanceMap& instances)
{
    m_bConsoleMode = true;
    FindSupportedDevices();
    std::vector<DeviceHandle> selected;
    for (DeviceHandle handle : m_Devices)
        if (instances.count(handle))
            selected.push_back(handle);
    if (m_pTimer->interval() < 1)
        m_pTimer->setInterval(1000);
    if (selected.size() > 1) {
        print(QStringLiteral("Multiple devices selected. Must have just one target device selected for QRIX operation "
                             "in command line mode.\n"));
        return false;
    }
    if (selected.empty()) {
        print(QStringLiteral("Supported device not selected or found.\n"));
        return false;
    }
    DeviceHandle handle = selected[0];
    for (std::size_t i = 0; i < m_Devices.size(); ++i)
        if (m_Devices[i] == handle)
            m_nCurrentDevice = static_cast<int>(i);

    print(QStringLiteral("[ ...LOADING INPUT FILE... ]\n"));
    if (VESTREL_RegCaptureLoadInputFile(handle, m_sInputFile.c_str(), 0) != 0) {
        print(QStringLiteral("Error loading register input file. ") + lastError(255) + QLatin1Char('\n'));
        return false;
    }
    if (VESTREL_RegCaptureOutput(handle, m_sOutputFile.c_str()) != 0) {
        print(QStringLiteral("Failed to set captured data output file.\n"));
        return false;
    }
    VESTREL_RegCaptureSetConfig(handle, 1, m_sAppVersion.c_str());
    if (VESTREL_RegCaptureControl(handle, 1) != 0) {
        print(QStringLiteral("Data Capture could not be started.\n"));
        return false;
    }
    m_nSampleCount = 0;
    print(QStringLiteral("[ ...CAPTURING DATA... ]\n"));
    {
        QRixWaitThread waiter(m_nInputFd);
        QRixTimerThread timer;
        timer.m_pPage = this;
        timer.m_nIntervalMs = m_pTimer->interval();
        timer.m_nMaxCount = m_nMaxCount;
        auto& threads = hvx::platform::Platform::current().threads();
        hvx::platform::Thread waitThread;
        if (m_nMaxCount == 0)
            waitThread = threads.start([&waiter] { waiter.run(); });
        hvx::platform::Thread timerThread = threads.start([&timer] { timer.run(); });
        // The timer thread ends on the stop word, the sample limit or the failure limit; a word no longer
        // needed is not waited for.
        timerThread.join();
        waiter.Cancel();
        if (waitThread.joinable())
            waitThread.join();
    }
    VESTREL_RegCaptureControl(handle, 2);
    VESTREL_RegCaptureControl(handle, 4);

    print(QStringLiteral("[ ...LOADING GOLDEN FILE...]\n"));
    if (VESTREL_RegCaptureLoadGoldenFile(handle, m_sGoldenFile.c_str()) != 0) {
        print(QStringLiteral("Failed to load the golden file. ") + lastError(255) + QLatin1Char('\n'));
        return false;
    }
    if (VESTREL_RegCaptureSetConfig(handle, 1, m_sAppVersion.c_str()) != 0) {
        print(QStringLiteral("Failed to report configuration application version.\n"));
        return false;
    }
    if (VESTREL_RegCaptureGenerateReport(handle, m_sOutputFile.c_str(), m_sReportFile.c_str()) == 0) {
        print(QStringLiteral("Successfully generated QRIX report\n"));
        return true;
    }
    m_sLog += QStringLiteral("Failed to generate report File : ") + lastError(512) + QLatin1Char('\n');
    print(m_sLog + QLatin1Char('\n'));
    return false;
}

void QRixTimerThread::run()
{
    hvx::platform::Clock& clock = hvx::platform::Platform::current().clock();
    while (gbKeepCapturing.load()) {
        clock.sleepMilliseconds(static_cast<std::uint64_t>(m_nIntervalMs));
        m_pPage->TakeSample();
        if (m_nMaxCount > 0 && m_pPage->m_nSampleCount.load() >= m_nMaxCount)
            return;
        // A capture whose samples keep failing would never reach its limit: it ends here.
        if (m_pPage->m_nFailedSamples >= m_pPage->m_nFailedSampleLimit) {
            hvx::app::Print(QStringLiteral("Capture stopped: %1 samples failed.\n").arg(m_pPage->m_nFailedSampleLimit));
            return;
        }
    }
}

QRixWaitThread::QRixWaitThread(int fd) : m_fd(fd)
{
    if (::pipe(m_wake) != 0) {
        m_wake[0] = -1;
        m_wake[1] = -1;
    }
}

QRixWaitThread::~QRixWaitThread()
{
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void QRixWaitThread::run()
{
    hvx::app::Print(QStringLiteral("<TYPE ANY CHARACTER TO STOP...>\n"));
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
            return;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            char c = 0;
            const ssize_t n = ::read(m_fd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the end of input ends the capture like a word
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (inWord)
                    break;
            } else {
                inWord = true;
            }
        }
    }
    gbKeepCapturing = false;
}

void QRixWaitThread::Cancel()
{
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
}
