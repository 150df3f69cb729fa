// The simulated machine's /sys, /dev and /proc; every other path goes to the host.
#pragma once

#include "platform/linux/LinuxFileSystem.h"

#include <functional>

namespace hvx::platform::sim {

class Machine;

class SimFileSystem : public FileSystem {
public:
    explicit SimFileSystem(Machine& machine) : m_machine(machine) {}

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

    // A modelled entry.
    struct Node {
        enum Type { None, Directory, Text, Config, Msr, Memory } type = None;
        std::vector<std::string> children; // Directory
        std::string text;                  // Text (content at lookup time)
        std::uint64_t size = 0;            // as fstat reports it
        unsigned major = 0, minor = 0;     // device nodes
        unsigned key = 0;                  // Config: function key; Msr: CPU
        bool writable = false;
    };
    static bool modelled(const std::string& path);
    Node lookup(const std::string& path);

private:
    Node lookupUnlocked(const std::string& path);
    Machine& m_machine;
    LinuxFileSystem m_host; // the host's files for every path the machine does not model
};

} // namespace hvx::platform::sim
