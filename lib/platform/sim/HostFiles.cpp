// Host file access for the simulated machine's pass-through paths (settings, logs, lock files).
#include "platform/sim/HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace hvx::platform::sim {

namespace {

class HostFile : public File {
public:
    explicit HostFile(int fd) : m_fd(fd) {}
    ~HostFile() override { ::close(m_fd); }
    ssize_t pread(void* buffer, std::size_t length, std::uint64_t offset) override
    {
        ssize_t n = ::pread(m_fd, buffer, length, static_cast<off_t>(offset));
        return n < 0 ? -errno : n;
    }
    ssize_t pwrite(const void* buffer, std::size_t length, std::uint64_t offset) override
    {
        ssize_t n = ::pwrite(m_fd, buffer, length, static_cast<off_t>(offset));
        return n < 0 ? -errno : n;
    }
    int flock(int operation) override { return ::flock(m_fd, operation) == 0 ? 0 : errno; }
    std::int64_t size() override
    {
        struct stat st;
        return ::fstat(m_fd, &st) == 0 ? st.st_size : -errno;
    }

private:
    int m_fd;
};

void fill(const struct stat& st, FileStatus& status)
{
    status.exists = true;
    status.isDirectory = S_ISDIR(st.st_mode);
    status.isRegular = S_ISREG(st.st_mode);
    status.isCharDevice = S_ISCHR(st.st_mode);
    status.isSymlink = S_ISLNK(st.st_mode);
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.deviceMajor = major(st.st_rdev);
    status.deviceMinor = minor(st.st_rdev);
    status.mode = st.st_mode;
    status.owner = st.st_uid;
}

}  // namespace

int HostFileSystem::open(const std::string& path, int flags, std::unique_ptr<File>& file, mode_t mode)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    file = std::make_unique<HostFile>(fd);
    return 0;
}

int HostFileSystem::listDirectory(const std::string& path, std::vector<std::string>& names)
{
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return errno;
    names.clear();
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return 0;
}

int HostFileSystem::readText(const std::string& path, std::string& text)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    text.clear();
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return error;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

int HostFileSystem::writeText(const std::string& path, const std::string& text)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 ? 0 : errno;
}

int HostFileSystem::stat(const std::string& path, FileStatus& status)
{
    struct stat st;
    status = FileStatus();
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    fill(st, status);
    return 0;
}

int HostFileSystem::lstat(const std::string& path, FileStatus& status)
{
    struct stat st;
    status = FileStatus();
    if (::lstat(path.c_str(), &st) != 0)
        return errno;
    fill(st, status);
    return 0;
}

int HostFileSystem::mkdir(const std::string& path, mode_t mode)
{
    return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno;
}

int HostFileSystem::mknod(const std::string& path, mode_t mode, unsigned major, unsigned minor)
{
    return ::mknod(path.c_str(), mode, makedev(major, minor)) == 0 ? 0 : errno;
}

int HostFileSystem::unlink(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int HostFileSystem::rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace hvx::platform::sim
