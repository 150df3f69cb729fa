// Runtime power management through the driver's sysfs files, all through the platform's file system.
#include "controls/PowerManagementLINUX.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <cerrno>
#include <sstream>
#include <system_error>
#include <vector>

namespace {

// A path as a quoted string: '&' in front of every '"' and '&'.
std::string Quoted(const std::string& path)
{
    std::string text = "\"";
    for (char c : path) {
        if (c == '"' || c == '&')
            text += '&';
        text += c;
    }
    return text + "\"";
}

hvx::platform::FileSystem& Fs()
{
    return hvx::platform::Platform::current().fileSystem();
}

// Whether the path exists (any kind of file); a missing file or a non-directory path component is "no";
// any other error is raised.
bool Exists(const std::string& path)
{
    hvx::platform::FileStatus status;
    const int error = Fs().stat(path, status);
    if (error == 0)
        return status.exists;
    if (error == ENOENT || error == ENOTDIR)
        return false;
    throw std::system_error(error, std::generic_category(), path);
}

std::string Join(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

} // namespace

void CPowerManagementLINUX::Initialize()
{
    auto& log = CToolLog::Instance();
    log.Debug << "CPowerManagementLINUX() - Initialize" << std::endl;
    m_DriverDirectories.push_back("/sys/bus/pci/drivers/kyvgpu");
    m_DriverDirectories.push_back("/sys/bus/pci/drivers/vfio-pci");
    const std::string* chosen = nullptr;
    for (const std::string& directory : m_DriverDirectories)
        if (Exists(directory)) {
            chosen = &directory;
            break;
        }
    if (chosen == nullptr)
        return;
    std::vector<std::string> entries;
    const int error = Fs().listDirectory(*chosen, entries);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), *chosen);
    for (const std::string& name : entries) {
        const std::string entry = Join(*chosen, name);
        std::string value;
        if (!ReadFileContent(Join(entry, "power/runtime_status"), value))
            continue;
        log.Debug << "CPowerManagementLINUX::Initialize() sysfs power runtime_status file status: " << value
                  << std::endl;
        const std::string control = Join(entry, "power/control");
        if (!ReadFileContent(control, value)) {
            log.Debug << "CPowerManagementLINUX::Initialize() Failed to read control file" << std::endl;
            continue;
        }
        log.Debug << "CPowerManagementLINUX::Initialize() sysfs power control file status: " << value << std::endl;
        m_SavedFiles.emplace(control, value);
        if (WriteFileContent(control, "on"))
            log.Debug << "CPowerManagementLINUX::Initialize() - updating file: " << Quoted(control)
                      << " to ON for runtime power management" << std::endl;
    }
}

void CPowerManagementLINUX::Deinitialize()
{
    auto& log = CToolLog::Instance();
    for (const auto& [path, value] : m_SavedFiles) {
        log.Debug << "CPowerManagementLINUX::Deinitialize() - Restoring file: " << Quoted(path) << " with value "
                  << value << std::endl;
        try {
            WriteFileContent(path, value);
        } catch (const std::exception& e) {
            log.Error << "CPowerManagementLINUX::Deinitialize() - cannot restore file: " << Quoted(path) << " : "
                      << e.what() << std::endl;
        }
    }
}

bool CPowerManagementLINUX::ReadFileContent(const std::string& path, std::string& value)
{
    if (!Exists(path))
        return false;
    std::string text;
    if (Fs().readText(path, text) != 0)
        return false;
    std::istringstream stream(text);
    value.clear();
    stream >> value;
    CToolLog::Instance().Debug << "CPowerManagementLINUX::ReadFileContent() - value read from File: " << Quoted(path)
                               << " : " << value << std::endl;
    return true;
}

bool CPowerManagementLINUX::WriteFileContent(const std::string& path, const std::string& value)
{
    if (!Exists(path))
        return false;
    if (Fs().writeText(path, value) != 0)
        return false;
    CToolLog::Instance().Debug << "CPowerManagementLINUX::WriteFileContent() - value written to File: " << Quoted(path)
                               << " : " << value << std::endl;
    return true;
}
