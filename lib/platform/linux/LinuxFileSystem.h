// Files of the real machine: device nodes, sysfs attributes and ordinary files through the kernel's calls.
#pragma once

#include "platform/Platform.h"

namespace hvx::platform {

// An open descriptor; closed when the object goes away.
class LinuxFile final : public File {
public:
    explicit LinuxFile(int descriptor) : m_descriptor(descriptor) {}
    ~LinuxFile() override;
    LinuxFile(const LinuxFile&) = delete;
    LinuxFile& operator=(const LinuxFile&) = delete;

    ssize_t pread(void* buffer, std::size_t length, std::uint64_t offset) override;
    ssize_t pwrite(const void* buffer, std::size_t length, std::uint64_t offset) override;
    int flock(int operation) override;
    std::int64_t size() override;

    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

class LinuxFileSystem final : public FileSystem {
public:
    int open(const std::string& path, int flags, std::unique_ptr<File>& file, mode_t mode = 0) override;
    int listDirectory(const std::string& path, std::vector<std::string>& names) override;
    int readText(const std::string& path, std::string& text) override;
    int writeText(const std::string& path, const std::string& text) override;
    int stat(const std::string& path, FileStatus& status) override;
    int lstat(const std::string& path, FileStatus& status) override;
    int mkdir(const std::string& path, mode_t mode) override;
    int mknod(const std::string& path, mode_t mode, unsigned major, unsigned minor) override;
    int unlink(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
};

} // namespace hvx::platform
