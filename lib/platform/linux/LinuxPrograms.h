// Programs and time of the real machine: fork and execv with an argument vector; the kernel's clocks.
#pragma once

#include "platform/Platform.h"

namespace hvx::platform {

class LinuxPrograms final : public Programs {
public:
    // path is executed as given (no search of PATH, no shell). The child inherits standard input,
    // output and error; it gets none of the descriptors this library opened.
    int run(const std::string& path, const std::vector<std::string>& argv, int& exitStatus) override;
};

class LinuxClock final : public Clock {
public:
    bool timeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds) override;
    std::uint64_t monotonicNanoseconds() override;
    // Sleeps the whole time even when signals interrupt it.
    void sleepNanoseconds(std::uint64_t nanoseconds) override;
};

} // namespace hvx::platform
