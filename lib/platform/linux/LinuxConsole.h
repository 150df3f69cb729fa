// The real console: termios on a standard-input descriptor, select() with a zero time-out, KDSETMODE.
#pragma once

#include <string>

#include "platform/Console.h"

namespace hvx::platform {

class LinuxConsole final : public Console {
public:
    // input: the descriptor read as standard input; display: the virtual console's device node.
    explicit LinuxConsole(int input = 0, std::string display = "/dev/tty0")
        : m_input(input), m_display(std::move(display))
    {
    }
    int setRawInput(bool raw) override;
    int pollKey(int& key) override;
    int setDisplayMode(int mode) override;

private:
    int m_input;
    std::string m_display;
};

} // namespace hvx::platform
