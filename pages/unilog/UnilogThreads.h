// The console run's two worker threads: the timer thread that paces the ticks on deadlines, and the
// key-wait thread that ends the run on a typed word (or the end of standard input).
#pragma once

#include <atomic>
#include <cstdint>

class UnilogCore;

class UnilogTimerThread {
public:
    UnilogTimerThread(UnilogCore& core, std::uint32_t periodMs, std::uint32_t limit)
        : m_core(core), m_periodMs(periodMs), m_limit(limit)
    {
    }
    // Ticks at T0 + k * period until the keep-logging flag clears, the sample limit is reached, the stop
    // file appears or the abort flag is set. A tick that overruns skips the deadlines it missed.
    void run();

private:
    UnilogCore& m_core;
    std::uint32_t m_periodMs;
    std::uint32_t m_limit;
};

class UnilogWaitThread {
public:
    explicit UnilogWaitThread(int fd);
    ~UnilogWaitThread();
    UnilogWaitThread(const UnilogWaitThread&) = delete;
    UnilogWaitThread& operator=(const UnilogWaitThread&) = delete;

    // Reads one blank-delimited word (or the end of input) and clears the keep-logging flag; returns
    // without clearing it when cancelled.
    void run();
    // Ends run() from another thread.
    void Cancel();

private:
    int m_fd;
    int m_wake[2] = {-1, -1};
};
