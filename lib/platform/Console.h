// The console the program runs on: the input mode of standard input, a key poll that never blocks, and
// the display mode of the Linux virtual console.
#pragma once

namespace hvx::platform {

class Console {
public:
    virtual ~Console() = default;
    // Switches canonical mode and echo of standard input off (raw) or on again, at once. 0 or errno.
    virtual int setRawInput(bool raw) = 0;
    // Takes one character waiting on standard input without waiting for one: 1 with key set, 0 when
    // none is waiting, or -errno.
    virtual int pollKey(int& key) = 0;
    // Sets the KD mode of "/dev/tty0" (0 text, 1 graphics). 0, or errno of the open or of the request.
    virtual int setDisplayMode(int mode) = 0;
};

} // namespace hvx::platform
