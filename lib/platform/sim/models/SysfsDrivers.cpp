// The simulated sysfs driver directories and their power-management files.
#include "platform/sim/models/SysfsDrivers.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace hvx::platform::sim {
namespace {

bool under(const std::string& path, const std::string& root)
{
    return path == root || path.compare(0, root.size() + 1, root + "/") == 0;
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A snapshot of a file for reading, or a writer into the model.
class DriverFile : public File {
public:
    DriverFile(SysfsDriverModel& model, std::string path, std::string text, bool write)
        : m_model(model), m_path(std::move(path)), m_text(std::move(text)), m_write(write)
    {
    }
    ssize_t pread(void* buffer, std::size_t length, std::uint64_t offset) override
    {
        if (offset >= m_text.size())
            return 0;
        const std::size_t n = std::min<std::size_t>(length, m_text.size() - offset);
        std::copy_n(m_text.data() + offset, n, static_cast<char*>(buffer));
        return static_cast<ssize_t>(n);
    }
    ssize_t pwrite(const void* buffer, std::size_t length, std::uint64_t) override
    {
        if (!m_write)
            return -EBADF;
        const int error = m_model.write(m_path, std::string(static_cast<const char*>(buffer), length));
        return error ? -error : static_cast<ssize_t>(length);
    }
    int flock(int) override { return 0; }
    std::int64_t size() override { return 4096; }

private:
    SysfsDriverModel& m_model;
    std::string m_path;
    std::string m_text;
    bool m_write;
};

} // namespace

void SysfsDriverModel::addDirectories(const std::string& path)
{
    for (std::string dir = path; dir != "/" && under(dir, kRoot); dir = parentOf(dir))
        m_entries[dir].directory = true;
}

void SysfsDriverModel::addDriver(const std::string& driver)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const std::string dir = std::string(kRoot) + "/" + driver;
    addDirectories(dir);
    for (const char* own : {"bind", "unbind", "new_id", "remove_id", "uevent"}) {
        Entry& file = m_entries[dir + "/" + own];
        file.writable = std::string(own) != "uevent";
        file.text = std::string(own) == "uevent" ? "DRIVER=" + driver + "\n" : "";
    }
}

void SysfsDriverModel::bind(const std::string& driver, const std::string& function, const std::string& control,
                            const std::string& status)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const std::string dir = std::string(kRoot) + "/" + driver;
    if (m_entries.find(dir) == m_entries.end())
        addDriver(driver);
    const std::string power = dir + "/" + function + "/power";
    addDirectories(power);
    m_entries[power + "/control"] = {false, true, control + "\n"};
    m_entries[power + "/runtime_status"] = {false, true, status + "\n"};
}

void SysfsDriverModel::denyPath(const std::string& path, int error)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_denied[path] = error;
}
void SysfsDriverModel::failWrites(const std::string& path, int error)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_writeErrors[path] = error;
}
void SysfsDriverModel::remove(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_removed.insert(path);
}
void SysfsDriverModel::restore(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_removed.erase(path);
}

bool SysfsDriverModel::empty() const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return m_entries.empty();
}

bool SysfsDriverModel::handles(const std::string& path) const
{
    return under(path, kRoot) && !empty();
}

int SysfsDriverModel::check(const std::string& path) const
{
    for (const auto& [denied, error] : m_denied)
        if (under(path, denied) && path != denied)
            return error; // a component on the way
    for (const auto& [denied, error] : m_denied)
        if (path == denied)
            return error;
    for (const std::string& gone : m_removed)
        if (under(path, gone))
            return ENOENT;
    return 0;
}

const SysfsDriverModel::Entry* SysfsDriverModel::find(const std::string& path) const
{
    const auto found = m_entries.find(path);
    return found == m_entries.end() ? nullptr : &found->second;
}

int SysfsDriverModel::stat(const std::string& path, FileStatus& status) const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    status = FileStatus();
    if (int error = check(path))
        return error;
    const Entry* entry = find(path);
    if (entry == nullptr)
        return ENOENT;
    status.exists = true;
    status.isDirectory = entry->directory;
    status.isRegular = !entry->directory;
    status.size = entry->directory ? 0 : 4096;
    status.mode = entry->directory ? (S_IFDIR | 0755) : (S_IFREG | (entry->writable ? 0644 : 0444));
    return 0;
}

int SysfsDriverModel::list(const std::string& path, std::vector<std::string>& names) const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (int error = check(path))
        return error;
    const Entry* entry = find(path);
    if (entry == nullptr)
        return ENOENT;
    if (!entry->directory)
        return ENOTDIR;
    names.clear();
    const std::string prefix = path + "/";
    for (auto it = m_entries.lower_bound(prefix);
         it != m_entries.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        const std::string rest = it->first.substr(prefix.size());
        if (rest.find('/') == std::string::npos && check(it->first) != ENOENT)
            names.push_back(rest);
    }
    return 0;
}

int SysfsDriverModel::read(const std::string& path, std::string& text) const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (int error = check(path))
        return error;
    const Entry* entry = find(path);
    if (entry == nullptr)
        return ENOENT;
    if (entry->directory)
        return EISDIR;
    text = entry->text;
    return 0;
}

int SysfsDriverModel::write(const std::string& path, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (int error = check(path))
        return error;
    auto found = m_entries.find(path);
    if (found == m_entries.end())
        return EACCES; // sysfs never creates a file
    if (found->second.directory)
        return EISDIR;
    if (!found->second.writable)
        return EACCES;
    const auto failure = m_writeErrors.find(path);
    if (failure != m_writeErrors.end())
        return failure->second;
    found->second.text = text;
    m_writes.emplace_back(path, text);
    const std::string suffix = "/power/control";
    if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        std::string word = text;
        word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '\n' || c == ' '; }), word.end());
        if (word == "on") {
            auto status = m_entries.find(path.substr(0, path.size() - suffix.size()) + "/power/runtime_status");
            if (status != m_entries.end())
                status->second.text = "active\n";
        }
    }
    return 0;
}

int SysfsDriverModel::open(const std::string& path, int flags, std::unique_ptr<File>& file)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (int error = check(path))
        return error;
    const Entry* entry = find(path);
    if (entry == nullptr)
        return (flags & O_CREAT) ? EACCES : ENOENT;
    const bool write = (flags & O_ACCMODE) != O_RDONLY;
    if (entry->directory)
        return write ? EISDIR : ENOTDIR;
    if (write && !entry->writable)
        return EACCES;
    file = std::make_unique<DriverFile>(*this, path, entry->text, write);
    return 0;
}

std::string SysfsDriverModel::content(const std::string& path) const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const Entry* entry = find(path);
    return entry ? entry->text : std::string();
}

std::vector<std::pair<std::string, std::string>> SysfsDriverModel::writes() const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return m_writes;
}

} // namespace hvx::platform::sim
