// Runtime power management of the GPUs bound to the kernel driver: switched to "on" while the library
// runs, and put back as each device had it at shut-down.
#pragma once

#include <list>
#include <map>
#include <string>

class CPowerManagementLINUX {
public:
    CPowerManagementLINUX() = default;
    CPowerManagementLINUX(const CPowerManagementLINUX&) = delete;
    CPowerManagementLINUX& operator=(const CPowerManagementLINUX&) = delete;

    // Saves every bound device's power/control and writes "on". A file-system error other than a missing
    // path (permission denied on a path component, an unreadable directory) ends the walk with
    // std::system_error; the environment's hook catches it.
    void Initialize();
    // Writes every saved value back; an error on one file is logged and the others are still restored.
    void Deinitialize();
    // One whitespace-delimited word; true when the file exists and could be read.
    bool ReadFileContent(const std::string& path, std::string& value);
    // Never creates a file; true when the file exists and could be opened for writing.
    bool WriteFileContent(const std::string& path, const std::string& value);

    const std::map<std::string, std::string>& GetSavedFiles() const { return m_SavedFiles; }

private:
    std::map<std::string, std::string> m_SavedFiles;
    std::list<std::string> m_DriverDirectories;
};
