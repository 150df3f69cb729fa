// The simulated machine's console: keys a test scripts onto standard input, the input mode and the
// virtual console's display mode as the program left them, and an open failure on demand.
#pragma once

#include <cerrno>
#include <deque>
#include <mutex>

#include "platform/Console.h"

namespace hvx::platform::sim {

class SimConsole final : public Console {
public:
    // The key becomes readable after `afterPolls` further polls that find nothing (0: at the next poll).
    // Keys queue behind each other; each waits its own polls after the one before was read.
    void scriptKey(int key, unsigned afterPolls = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_keys.push_back({key, afterPolls});
    }
    // Opening the virtual console fails (with errno) from now on; 0 lets it open again.
    void failOpen(int error = ENOENT)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openError = error;
    }
    bool raw() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_raw;
    }
    unsigned polls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_polls;
    }
    // The last display mode set, -1 before any.
    int displayMode() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_displayMode;
    }
    std::size_t keysLeft() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_keys.size();
    }

    int setRawInput(bool raw) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_raw = raw;
        return 0;
    }
    int pollKey(int& key) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_polls;
        if (m_keys.empty())
            return 0;
        if (m_keys.front().afterPolls > 0) {
            --m_keys.front().afterPolls;
            return 0;
        }
        key = m_keys.front().key;
        m_keys.pop_front();
        return 1;
    }
    int setDisplayMode(int mode) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_openError != 0)
            return m_openError;
        m_displayMode = mode;
        return 0;
    }

private:
    struct Key {
        int key;
        unsigned afterPolls;
    };
    mutable std::mutex m_mutex;
    std::deque<Key> m_keys;
    bool m_raw = false;
    unsigned m_polls = 0;
    int m_displayMode = -1;
    int m_openError = 0;
};

} // namespace hvx::platform::sim
