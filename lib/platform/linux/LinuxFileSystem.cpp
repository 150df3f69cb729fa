// Files of the real machine: open/pread/pwrite/flock/fstat, directory listing, text files, stat, nodes.
#include "platform/linux/LinuxFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace hvx::platform {

namespace {

// Offsets above the largest off_t would turn negative inside the kernel call.
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(INT64_MAX);

void fillStatus(const struct stat& info, FileStatus& status)
{
    status.exists = true;
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isRegular = S_ISREG(info.st_mode);
    status.isCharDevice = S_ISCHR(info.st_mode);
    status.isSymlink = S_ISLNK(info.st_mode);
    status.size = static_cast<std::uint64_t>(info.st_size);
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        status.deviceMajor = major(info.st_rdev);
        status.deviceMinor = minor(info.st_rdev);
    }
    status.mode = info.st_mode;
    status.owner = info.st_uid;
}

int closeKeepingErrno(int descriptor, int error)
{
    ::close(descriptor);
    return error;
}

} // namespace

LinuxFile::~LinuxFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// The configuration-space path of the whole program runs through here: one system call, nothing else.
ssize_t LinuxFile::pread(void* buffer, std::size_t length, std::uint64_t offset)
{
    if (offset > kMaxOffset)
        return -EINVAL;
    ssize_t count;
    do
        count = ::pread(m_descriptor, buffer, length, static_cast<off_t>(offset));
    while (count < 0 && errno == EINTR);
    return count < 0 ? -errno : count;
}

ssize_t LinuxFile::pwrite(const void* buffer, std::size_t length, std::uint64_t offset)
{
    if (offset > kMaxOffset)
        return -EINVAL;
    ssize_t count;
    do
        count = ::pwrite(m_descriptor, buffer, length, static_cast<off_t>(offset));
    while (count < 0 && errno == EINTR);
    return count < 0 ? -errno : count;
}

int LinuxFile::flock(int operation)
{
    int result;
    do
        result = ::flock(m_descriptor, operation);
    while (result < 0 && errno == EINTR);
    return result < 0 ? errno : 0;
}

std::int64_t LinuxFile::size()
{
    struct stat info {};
    if (::fstat(m_descriptor, &info) < 0)
        return -errno;
    return info.st_size;
}

int LinuxFileSystem::open(const std::string& path, int flags, std::unique_ptr<File>& file, mode_t mode)
{
    file.reset();
    int descriptor;
    // Close-on-exec: programs started by the tool must not inherit device or lock descriptors.
    do
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return errno;
    file = std::make_unique<LinuxFile>(descriptor);
    return 0;
}

int LinuxFileSystem::listDirectory(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr)
        return errno;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) {
            const int error = errno;
            ::closedir(directory);
            if (error != 0) {
                names.clear();
                return error;
            }
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return 0;
}

int LinuxFileSystem::readText(const std::string& path, std::string& text)
{
    text.clear();
    int descriptor;
    do
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return errno;
    // sysfs and procfs report sizes of 0 or 4096 whatever they hold: read until the end instead.
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            text.clear();
            return closeKeepingErrno(descriptor, errno);
        }
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return 0;
}

int LinuxFileSystem::writeText(const std::string& path, const std::string& text)
{
    int descriptor;
    do
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return errno;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return closeKeepingErrno(descriptor, errno);
        }
        written += static_cast<std::size_t>(count);
    }
    // A write-back error (full disk, a sysfs store that refuses the value late) shows only here.
    if (::close(descriptor) < 0 && errno != EINTR)
        return errno;
    return 0;
}

int LinuxFileSystem::stat(const std::string& path, FileStatus& status)
{
    status = FileStatus{};
    struct stat info {};
    if (::stat(path.c_str(), &info) < 0)
        return errno;
    fillStatus(info, status);
    return 0;
}

int LinuxFileSystem::lstat(const std::string& path, FileStatus& status)
{
    status = FileStatus{};
    struct stat info {};
    if (::lstat(path.c_str(), &info) < 0)
        return errno;
    fillStatus(info, status);
    return 0;
}

int LinuxFileSystem::mkdir(const std::string& path, mode_t mode)
{
    return ::mkdir(path.c_str(), mode) < 0 ? errno : 0;
}

int LinuxFileSystem::mknod(const std::string& path, mode_t mode, unsigned major, unsigned minor)
{
    return ::mknod(path.c_str(), mode, makedev(major, minor)) < 0 ? errno : 0;
}

int LinuxFileSystem::unlink(const std::string& path)
{
    return ::unlink(path.c_str()) < 0 ? errno : 0;
}

int LinuxFileSystem::rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
}

} // namespace hvx::platform
