// Pass-through to the host's file system for paths the simulated machine does not model.
#pragma once

#include "platform/Platform.h"

namespace hvx::platform::sim {

class HostFileSystem : public FileSystem {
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

}  // namespace hvx::platform::sim
