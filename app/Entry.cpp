// Program entry: option walk, library start, device handles, page list, console or window.
#include "Entry.h"

#include "HVXWidget.h"
#include "Halvex.h"
#include "RemoteChannels.h"
#include "Version.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "platform/Platform.h"
#include "device/ROCapture.h"

#include <QApplication>
#include <QMessageBox>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace hvx::app {

namespace {

int g_logDescriptor = -1;
int g_savedStdout = -1;

// Base-10 number, 0 when the text is none.
int toNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

QString withoutOption(QString argument, const QString& option)
{
    return argument.remove(option, Qt::CaseInsensitive);
}

QString afterFirstEquals(const QString& argument)
{
    const int at = argument.indexOf(QLatin1Char('='));
    return at < 0 ? QString() : argument.mid(at + 1);
}

void printEntryUsage()
{
    Print(QStringLiteral(
        "  -debug=<verbosity>    Generate TOOL.LOG with debug log\n"
        "  -pagelist             List all available pages and its id (for -page=#)\n"
        "  -page=<#>[,<#>]       Start specified page(s) only. Both names and page number are accepted.\n"
        "                        When page numbers are specified, ranges can be used (ie. 1-10)\n"
        "                        and individual pages can be disabled (ie. -5)\n"
        "  -i[=#|*]              List all available pages (-i) or specify target device for console mode operation\n"
        "  -minimize             Start in minimized mode\n"
        "  -log=<filename>       Redirect all outputs to stdout to <filename>\n"
        "  -ignorewarnings       Ignore warnings, do not pop up GUI boxes for them\n"
        "  -enableulpscheck      Enable ULPS check which uses GFX workload to wake up secondary GPUs in sleep\n"
        "  -boardid=<#>          Force board ID (ie. D411) with <#>, recommended when test VBIOS is used\n"
        "  -finishlooping        Send signal to another HVX application instance to finish process.\n"
        "  -version              Retrieve the version number.\n"));
}

// The flat interface as the entry uses it.
class FlatLibrary : public EntryLibrary {
public:
    void SetDebugLevel(std::int32_t level) override { VESTREL_SetDebugLevel(static_cast<std::uint32_t>(level)); }
    void SetBoardID(const std::string& boardId) override { VESTREL_SetBoardID(boardId.c_str()); }
    void SetEndOfBusNo(std::int32_t bus) override { VESTREL_SetEndOfBusNo(static_cast<std::uint32_t>(bus)); }
    void SetConfigFlags(std::uint32_t flags) override { MQ2_CONFIG_SetFlags(flags); }
    int Initialize(std::string& failureText) override
    {
        char buffer[VESTREL_FAILURE_TEXT_SIZE] = {};
        const int result = VESTREL_Initialize(buffer);
        failureText = buffer;
        return result;
    }
    int EnumerateDevices(DeviceHandle& handle) override { return VESTREL_EnumerateDevices(&handle); }
    std::string DeviceDescription(DeviceHandle handle) override
    {
        char buffer[255] = {};
        VESTREL_GetDeviceIDString(handle, buffer, sizeof buffer);
        return buffer;
    }
    void DeInitialize() override { VESTREL_DeInitialize(); }
};

} // namespace

EntryLibrary& DeviceLibrary()
{
    static FlatLibrary library;
    return library;
}

void WalkArguments(const QStringList& arguments, std::vector<bool>& consumed, EntryOptions& options,
                   EntryLibrary& library)
{
    consumed.assign(static_cast<std::size_t>(arguments.size()), false);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString lower = argument.toLower();
        auto contains = [&lower](const char* option) { return lower.contains(QLatin1String(option)); };
        auto equals = [&lower](const char* option) { return lower == QLatin1String(option); };
        bool take = true;
        if (contains("-debug=")) {
            library.SetDebugLevel(toNumber(withoutOption(argument, QStringLiteral("-debug="))));
        } else if (contains("-page=")) {
            options.pageSpec = withoutOption(argument, QStringLiteral("-page="));
        } else if (equals("-minimize")) {
            options.minimize = true;
        } else if (contains("-start=")) {
            options.startPage = withoutOption(argument, QStringLiteral("-start="));
        } else if (equals("-ignorewarnings")) {
            options.ignoreWarnings = true;
        } else if (contains("-boardid=")) {
            library.SetBoardID(afterFirstEquals(argument).toStdString());
        } else if (contains("-busend=")) {
            // A value that is not a bus number would silently end the scan early (garbage read as 0):
            // it is refused and the default last bus kept.
            const QString text = withoutOption(argument, QStringLiteral("-busend="));
            bool ok = false;
            const int bus = text.toInt(&ok, 10);
            if (ok && bus >= 0 && bus <= 255)
                library.SetEndOfBusNo(bus);
            else
                std::fprintf(stderr, "Halvex: -busend=%s ignored: the last bus must be a number from 0 to 255.\n",
                             text.toLocal8Bit().constData());
        } else if (contains("-help")) {
            printEntryUsage();
            options.help = true;
        } else if (contains("-version")) {
            Print(QStringLiteral("Halvex Version %1\n").arg(QString::fromLatin1(VersionText())));
        } else if (contains("-finishlooping")) {
            SendStopSignal(options.stopPort);
            options.finishLooping = true;
            return;
        } else if (contains("-log=")) {
            if (RedirectStandardOutput(withoutOption(argument, QStringLiteral("-log="))))
                options.redirected = true;
        } else if (contains("-skipulpscheck") || contains("-enableulpscheck")) {
        } else if (equals("-pagelist")) {
            options.pageList = true;
        } else if (contains("-skipvbiospost")) {
            library.SetConfigFlags(MQ2_CONFIG_SKIP_VBIOS_POST);
        } else if (equals("-i")) {
            options.instanceList = true;
        } else if (contains("-i=")) {
            const QString value = afterFirstEquals(argument);
            bool ok = false;
            const int number = value.toInt(&ok, 10);
            if (value.toLower() == QLatin1String("all") || value == QLatin1String("*")) {
                options.instance = -1;
            } else if (ok) {
                options.instance = number;
            } else {
                Print(QStringLiteral("Usage: -i=# where # is instance number of the target device.\n"
                                     "Using default target device instance of 0.\n"));
                options.instance = 0;
            }
            options.instanceGiven = true;
        } else {
            take = false;
        }
        consumed[static_cast<std::size_t>(i)] = take;
    }
}

DeviceInstanceMap BuildInstanceMap(const std::vector<DeviceHandle>& handles, const EntryOptions& options)
{
    DeviceInstanceMap map;
    const int count = static_cast<int>(handles.size());
    if (options.instanceGiven) {
        if (options.instance == -1) {
            for (int i = 0; i < count; ++i)
                map[handles[static_cast<std::size_t>(i)]] = i;
        } else if (options.instance >= 0 && options.instance < count) {
            map[handles[static_cast<std::size_t>(options.instance)]] = options.instance;
        }
    } else if (count > 0) {
        map[handles.front()] = 0;
    }
    return map;
}

void PrintInstanceList(const std::vector<DeviceHandle>& handles, EntryLibrary& library)
{
    Print(QStringLiteral("Instance             Description\n"));
    std::vector<std::string> descriptions;
    for (DeviceHandle handle : handles)
        descriptions.push_back(library.DeviceDescription(handle));
    const std::size_t dashes = descriptions.empty() ? 0 : descriptions.front().size();
    Print(QStringLiteral("--------  ") + QString(static_cast<int>(dashes), QLatin1Char('-')) + QStringLiteral("\n"));
    for (std::size_t i = 0; i < descriptions.size(); ++i)
        Print(QString::asprintf("%8d  %s\n", static_cast<int>(i), descriptions[i].c_str()));
}

void PrintPageList(const Halvex& window)
{
    Print(QStringLiteral("  Halvex pages available:\n\n"));
    for (int p = 0; p < window.PageCount(); ++p) {
        if (!window.PageAt(p))
            continue;
        const QString name = window.PageName(p);
        const QString bare = QString(name).remove(QLatin1Char(' '));
        Print(QString::asprintf("  %2d : %s (%s)\n", p + 1, name.toLocal8Bit().constData(),
                                bare.toLocal8Bit().constData()));
    }
}

QString GetOwnExecutablePath()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return length < 0 ? QString() : QString::fromLocal8Bit(buffer, static_cast<int>(length));
}

int CountRunningInstances(const QString& name)
{
    QString wanted = name;
    if (wanted.isEmpty()) {
        wanted = GetOwnExecutablePath();
        wanted = wanted.mid(wanted.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // The process table is the host's, whatever machine the program works on.
    auto host = hvx::platform::linuxPlatform();
    std::vector<std::string> entries;
    if (host->fileSystem().listDirectory("/proc", entries) != 0) {
        Print(QStringLiteral("ERROR: Can't open /proc directory to check application instancies."));
        return -1;
    }
    int count = 0;
    for (const std::string& entry : entries) {
        if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string commandLine;
        if (host->fileSystem().readText("/proc/" + entry + "/cmdline", commandLine) != 0)
            continue;
        // First line, at most 511 bytes; the first word ends at a blank or at the end of argument 0.
        commandLine = commandLine.substr(0, std::min<std::size_t>(511, commandLine.find('\n')));
        const std::string word = commandLine.substr(0, commandLine.find_first_of(std::string(" \0", 2)));
        if (word.empty())
            continue;
        const std::string file = word.substr(word.rfind('/') == std::string::npos ? 0 : word.rfind('/') + 1);
        if (QString::fromLocal8Bit(file.c_str()) == wanted)
            ++count;
    }
    return count;
}

bool RedirectStandardOutput(const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    // Like a shell's ">": the log holds this run's output only.
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        std::fprintf(stderr, "Halvex: cannot open log file %s: %s\n", name.constData(), std::strerror(errno));
        return false;
    }
    std::fflush(stdout);
    if (g_savedStdout < 0)
        g_savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(descriptor, STDOUT_FILENO);
    if (g_logDescriptor >= 0)
        ::close(g_logDescriptor);
    g_logDescriptor = descriptor;
    return true;
}

void RestoreStandardOutput()
{
    std::fflush(stdout);
    if (g_logDescriptor >= 0) {
        ::close(g_logDescriptor);
        g_logDescriptor = -1;
    }
    if (g_savedStdout >= 0) {
        ::dup2(g_savedStdout, STDOUT_FILENO);
        ::close(g_savedStdout);
        g_savedStdout = -1;
    }
}

int RunHalvex(int argc, char** argv)
{
    // Console runs need no display: without one, the GUI objects live on the offscreen platform.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Without a display (and no platform chosen by the user) the window cannot open: only console runs work.
    const bool noDisplay =
        (!display || !*display) && (!wayland || !*wayland) && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (noDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    // The ring-oscillator definition directory is fixed before any page can change the working directory.
    CROCaptureControl::ResolveConfigDirectory(QCoreApplication::applicationDirPath().toStdString());
    Halvex window;

    EntryLibrary& library = DeviceLibrary();
    const QStringList arguments = QCoreApplication::arguments();
    std::vector<bool> consumed;
    EntryOptions options;
    WalkArguments(arguments, consumed, options, library);
    if (options.finishLooping)
        return 0;

    try {
        auto& platform = hvx::platform::Platform::current();
        if (platform.simulated())
            std::fprintf(stderr, "Halvex runs on a simulated machine: %s\n", platform.description().c_str());
        for (const std::string& warning : platform.warnings())
            std::fprintf(stderr, "Halvex: warning: %s\n", warning.c_str());
    } catch (const std::exception& error) {
        // The reason names the description file, the member and the fault.
        std::fprintf(stderr, "Halvex: %s\n", error.what());
        return 1;
    }

    library.SetConfigFlags(MQ2_CONFIG_DV_DRIVER_DISABLED);
    std::string failure;
    bool ready = false;
    std::vector<DeviceHandle> handles;
    if (library.Initialize(failure) != 0) {
        Print(QStringLiteral("VESTREL failed to initialize.\nCheck if supported devices are available in the system "
                             "and KYV Tools driver is installed correctly.\n"));
    } else {
        DeviceHandle handle = nullptr;
        while (library.EnumerateDevices(handle) == 0)
            handles.push_back(handle);
        ready = true;
    }

    auto finish = [&](int result) {
        library.DeInitialize();
        return result;
    };
    if (options.instanceList && !handles.empty()) {
        PrintInstanceList(handles, library);
        return finish(0);
    }
    const DeviceInstanceMap instances = BuildInstanceMap(handles, options);
    if (options.pageList) {
        window.SelectPages(options.pageSpec);
        PrintPageList(window);
        return finish(0);
    }
    if (!window.SelectPages(options.pageSpec)) {
        Print(QStringLiteral("   Could not determine valid Halvex pages. If you have used -page=<#> option, please "
                             "check if correct page ID/name is specified.\n"));
        return finish(0);
    }
    const int running = CountRunningInstances();

    int result = 0;
    bool consoleError = false;
    if (options.help) {
        window.PrintUsage();
    } else if (window.RunConsole(arguments, consumed, consoleError, instances)) {
        if (running >= 2 && !options.ignoreWarnings)
            Print(QStringLiteral("\nWARNING!!!! Multiple instances of the program are running. It may cause various "
                                 "resource conflicts. Close other instances before continuing.\n\n"));
    } else if (noDisplay) {
        std::fprintf(stderr, "Halvex: no display is available to open the window (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set); console options (-help) still work.\n");
        result = 1;
    } else {
        bool declined = false;
        if (running > 1 && !options.ignoreWarnings) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Halvex"),
                            QStringLiteral("WARNING !   Multiple instances of the program are running. It may cause "
                                           "various resource conflicts. Close all other instances before using the "
                                           "new one.\n"),
                            QMessageBox::Yes | QMessageBox::No);
            box.setInformativeText(QStringLiteral("Do you want to continue?\n"));
            declined = box.exec() == QMessageBox::No;
        }
        if (declined) {
            result = 0;
        } else if (!ready) {
            QMessageBox::critical(nullptr, QStringLiteral("ATTENTION !!!"),
                                  QStringLiteral("VESTREL failed to initialize successfully.\nPlease ensure Halvex "
                                                 "Installation has been successfully completed and supported devices "
                                                 "are present in the system."),
                                  QMessageBox::Ok);
            result = 0;
        } else {
            if (options.minimize) {
                window.showMinimized();
            } else {
                window.show();
                if (!options.startPage.isEmpty())
                    window.RaiseStartPage(options.startPage);
            }
            window.StartRemoteReceiver();
            result = application.exec();
        }
    }
    if (options.redirected)
        RestoreStandardOutput();
    library.DeInitialize();
    return consoleError ? -1 : result;
}

} // namespace hvx::app
