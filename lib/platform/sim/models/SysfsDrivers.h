// The simulated sysfs driver directories (/sys/bus/pci/drivers/<driver>): the driver's own files, one
// entry per bound function with its runtime power-management files, and the file-system faults a test
// arms on them.
#pragma once

#include "platform/Platform.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace hvx::platform::sim {

class SysfsDriverModel {
public:
    static constexpr const char* kRoot = "/sys/bus/pci/drivers";

    // A driver directory with its own files (bind, unbind, new_id, remove_id, uevent).
    void addDriver(const std::string& driver);
    // Binds the function ("0000:03:00.0") to the driver: power/control holds `control`, and
    // power/runtime_status `status` until "on" is written to the control file, which makes it "active".
    void bind(const std::string& driver, const std::string& function, const std::string& control = "auto",
              const std::string& status = "suspended");

    // Faults. Every access to the path or below it fails with the errno (permission denied on a path
    // component, say); writes to the path fail; the file goes away (and comes back with restore()).
    void denyPath(const std::string& path, int error);
    void failWrites(const std::string& path, int error);
    void remove(const std::string& path);
    void restore(const std::string& path);

    bool empty() const;
    bool handles(const std::string& path) const;
    // File-system operations on paths under the root; errno results as FileSystem gives them.
    int stat(const std::string& path, FileStatus& status) const;
    int list(const std::string& path, std::vector<std::string>& names) const;
    int read(const std::string& path, std::string& text) const;
    int write(const std::string& path, const std::string& text);
    int open(const std::string& path, int flags, std::unique_ptr<File>& file);

    // The current content of a file ("" when absent) and every successful write in order.
    std::string content(const std::string& path) const;
    std::vector<std::pair<std::string, std::string>> writes() const;

private:
    struct Entry {
        bool directory = false;
        bool writable = false;
        std::string text;
    };
    int check(const std::string& path) const; // denied or removed components
    const Entry* find(const std::string& path) const;
    void addDirectories(const std::string& path);

    mutable std::recursive_mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    std::map<std::string, int> m_denied;
    std::map<std::string, int> m_writeErrors;
    std::set<std::string> m_removed;
    std::vector<std::pair<std::string, std::string>> m_writes;
};

} // namespace hvx::platform::sim
