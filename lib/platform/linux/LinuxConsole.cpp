// The real console: termios on a standard-input descriptor, select() with a zero time-out, KDSETMODE.
#include "platform/linux/LinuxConsole.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Platform.h"

namespace hvx::platform {

int LinuxConsole::setRawInput(bool raw)
{
    termios modes{};
    if (tcgetattr(m_input, &modes) != 0)
        return errno;
    if (raw)
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    else
        modes.c_lflag |= ICANON | ECHO;
    return tcsetattr(m_input, TCSANOW, &modes) == 0 ? 0 : errno;
}

int LinuxConsole::pollKey(int& key)
{
    if (m_input < 0 || m_input >= FD_SETSIZE)
        return -EBADF;
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(m_input, &ready);
    timeval none{0, 0};
    const int n = select(m_input + 1, &ready, nullptr, nullptr, &none);
    if (n < 0)
        return -errno;
    if (n == 0)
        return 0;
    unsigned char c = 0;
    const ssize_t got = ::read(m_input, &c, 1);
    if (got < 0)
        return -errno;
    if (got == 0)
        return 0; // end of input: nothing waiting
    key = c;
    return 1;
}

int LinuxConsole::setDisplayMode(int mode)
{
    const int fd = ::open(m_display.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ioctl(fd, KDSETMODE, mode == 1 ? KD_GRAPHICS : KD_TEXT) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

Console& Platform::console()
{
    static LinuxConsole real;
    return real;
}

} // namespace hvx::platform
