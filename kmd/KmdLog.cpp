// Log lines of the bring-up library.
#include "kmd/KmdLog.h"

#include "access/ToolLog.h"

#include <atomic>
#include <ios>
#include <iostream>
#include <mutex>

const char* const g_szBrundleVersion = "1.0.0.0";
const char* GetBrundleVersion()
{
    return g_szBrundleVersion;
}

namespace kmd {

namespace {
constexpr const char* kPrefix = "|Brundle| ";
}

// Numbers are decimal unless a line asks otherwise, whatever an earlier writer left on the stream.
std::ostream& Debug()
{
    return CToolLog::Instance().Debug << std::dec << kPrefix;
}
std::ostream& Info()
{
    return CToolLog::Instance().Info << std::dec << kPrefix;
}
std::ostream& Warning()
{
    return CToolLog::Instance().Warning << std::dec << kPrefix;
}
std::ostream& Error()
{
    return CToolLog::Instance().Error << std::dec << kPrefix;
}

namespace {
std::atomic<std::ostream*> g_stdout{nullptr};
std::mutex g_dirMutex;
std::string g_firmwareDir;
} // namespace

std::ostream& StdOut()
{
    std::ostream* sink = g_stdout.load();
    return sink ? *sink : std::cout;
}

void SetStdOutForTests(std::ostream* sink)
{
    g_stdout.store(sink);
}

const std::string& FirmwareDirectory()
{
    std::lock_guard<std::mutex> lock(g_dirMutex);
    return g_firmwareDir;
}

void SetFirmwareDirectoryForTests(const std::string& directory)
{
    std::lock_guard<std::mutex> lock(g_dirMutex);
    g_firmwareDir = directory;
}

std::string FirmwarePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_dirMutex);
    if (path.empty() || path[0] == '/' || g_firmwareDir.empty())
        return path;
    return g_firmwareDir + "/" + path;
}

std::ostream& operator<<(std::ostream& out, Hex h)
{
    std::ios_base::fmtflags flags = out.flags();
    out << std::hex << std::nouppercase << h.value;
    out.flags(flags);
    return out;
}

} // namespace kmd
