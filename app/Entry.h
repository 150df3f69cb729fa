// The program entry: option walk, device handles and instance map, page list, instance count, start-up.
#pragma once

#include "CommandLine.h"
#include "RemoteChannels.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class Halvex;

namespace hvx::app {

// The device library calls the entry makes, in one place so that tests can stand in for the library.
class EntryLibrary {
public:
    virtual ~EntryLibrary() = default;
    virtual void SetDebugLevel(std::int32_t level) = 0;
    virtual void SetBoardID(const std::string& boardId) = 0;
    virtual void SetEndOfBusNo(std::int32_t bus) = 0;
    virtual void SetConfigFlags(std::uint32_t flags) = 0;
    // 0 on success; failureText receives the reason otherwise.
    virtual int Initialize(std::string& failureText) = 0;
    // 0 and the next handle, or non-zero after the last one.
    virtual int EnumerateDevices(DeviceHandle& handle) = 0;
    virtual std::string DeviceDescription(DeviceHandle handle) = 0;
    virtual void DeInitialize() = 0;
};

// The device library itself.
EntryLibrary& DeviceLibrary();

struct EntryOptions {
    QString pageSpec = QStringLiteral("all");
    QString startPage;
    int instance = 0; // -1: every device
    bool minimize = false;
    bool ignoreWarnings = false;
    bool help = false;
    bool pageList = false;
    bool instanceList = false;
    bool instanceGiven = false;
    bool redirected = false;
    bool finishLooping = false;   // -finishlooping ended the walk
    quint16 stopPort = kStopPort; // where -finishlooping sends the stop signal
};

// Walks arguments 1..n once, applying the entry's options in their fixed order and marking the ones it
// consumes. Stops at -finishlooping (after sending the stop signal) with options.finishLooping set.
void WalkArguments(const QStringList& arguments, std::vector<bool>& consumed, EntryOptions& options,
                   EntryLibrary& library);

DeviceInstanceMap BuildInstanceMap(const std::vector<DeviceHandle>& handles, const EntryOptions& options);
void PrintInstanceList(const std::vector<DeviceHandle>& handles, EntryLibrary& library);
void PrintPageList(const Halvex& window);

// Running processes whose program file name is name (default: this program's), this one included;
// -1 when the process table cannot be read.
int CountRunningInstances(const QString& name = QString());
QString GetOwnExecutablePath();

// Puts standard output onto a file (created or truncated); false, with a line on standard error, when
// the file cannot be opened. RestoreStandardOutput puts the saved standard output back.
bool RedirectStandardOutput(const QString& path);
void RestoreStandardOutput();

// The whole run: from the process arguments to the exit status.
int RunHalvex(int argc, char** argv);

} // namespace hvx::app
