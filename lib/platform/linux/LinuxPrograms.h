// Programs and time of the real machine: fork and execv with an argument vector; the kernel's clocks.
#pragma once

#include "platform/Platform.h"

namespace hvx::platform {

class LinuxPrograms final : public Programs {
public:
    // A path with a "/" is executed as given; a name without one is looked up on the executable search
    // path (PATH, else "/usr/local/bin:/usr/bin:/bin"), as a shell would, never run through a shell. The
    // child inherits standard input, output and error; it gets none of the descriptors this library
    // opened. ENOENT when no directory of the search path holds an executable of that name.
    int run(const std::string& path, const std::vector<std::string>& argv, int& exitStatus) override;
    // The executable a name without "/" stands for on the search path; empty when none. A name with a
    // "/" comes back unchanged.
    static std::string resolve(const std::string& name);
};

class LinuxClock final : public Clock {
public:
    bool timeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds) override;
    std::uint64_t monotonicNanoseconds() override;
    // Sleeps the whole time even when signals interrupt it.
    void sleepNanoseconds(std::uint64_t nanoseconds) override;
};

} // namespace hvx::platform
