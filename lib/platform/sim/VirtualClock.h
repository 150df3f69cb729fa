// Time of the simulated machine: a discrete-event clock shared by every thread of the simulation.
//
// Virtual time stands still while the threads taking part in the simulation run, and jumps when they all
// wait:
// - A sleeping thread waits until virtual time reaches its own deadline (now + the sleep).
// - When no participant is running (each sleeps, is blocked, or has ended), time jumps to the earliest
//   deadline and the sleepers due then wake. Two threads sleeping 1 ms side by side both wake at 1 ms.
// - A lone sleeper (nobody else running or sleeping) returns at once: time moves to its deadline
//   without the thread giving up the real CPU, so polling loops cost no real waiting.
//
// Participants are the threads started through the platform's Threads (counted from the moment they are
// started until their body returns), and threads inside a Threads::TakingPart scope. Any other thread (the program's
// main thread, Qt's threads, a plain std::thread) takes part only while it sleeps: its deadline is an event like any
// other, but time does not wait for it while it runs.
//
// A participant that waits for another thread is not running either: Thread::join and the waits marked
// with Threads::Blocked are not counted, so time moves on for the others meanwhile. A participant
// blocked where the platform cannot see it (a plain mutex, a plain join, a socket) still counts as
// running; so that it cannot stall time for ever, when no participant has started, ended, slept, woken
// or blocked for stallGrace() of real time while a sleeper waits, time jumps to the earliest deadline
// anyway. Time never passes a sleeper's deadline without waking it, grace or not.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace hvx::platform::sim {

class VirtualClock {
public:
    static constexpr std::uint64_t kEpochSeconds = 1700000000; // timeOfDay at virtual time 0

    VirtualClock() = default;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    std::uint64_t now() const { return m_nanoseconds.load(std::memory_order_acquire); }
    // Moves time on (or sets it) from outside the simulation, as a test does; sleepers now due wake.
    void advance(std::uint64_t nanoseconds);
    void set(std::uint64_t nanoseconds);

    // The calling thread waits until time reaches now + nanoseconds (see above).
    void sleep(std::uint64_t nanoseconds);

    // Participants. addParticipant() counts a thread about to start as running (called by the starter,
    // so that time waits for the thread before it first runs); the thread calls adopt() first thing and
    // removeParticipant() when its body returns.
    void addParticipant();
    void adopt();
    void removeParticipant();
    // Undoes addParticipant() for a thread that could not be started.
    void withdrawParticipant();
    // Any other thread takes part from enter() until the matching exit(); pairs nest.
    void enter();
    void exit();
    // The calling participant waits for another thread; pairs nest. Does nothing for other threads.
    void beginBlocked();
    void endBlocked();

    // Real time after which a stalled simulation moves on anyway (default 250 ms).
    void setStallGrace(std::chrono::milliseconds grace);
    std::chrono::milliseconds stallGrace() const;

    // For tests: participants started and not ended; of those, how many run (neither sleep nor block).
    unsigned participants() const;
    unsigned running() const;
    // Sleeps that had to wait for other threads (a lone thread's never do).
    std::uint64_t waits() const;

private:
    struct Sleeper {
        std::uint64_t deadline = 0;
        bool participant = false;
        bool woken = false;
        std::condition_variable wake;
    };
    // Caller holds m_mutex.
    void settle();
    void jumpToEarliest();
    void wakeDue();
    bool isParticipant() const;

    std::atomic<std::uint64_t> m_nanoseconds{0};
    mutable std::mutex m_mutex;
    std::multimap<std::uint64_t, Sleeper*> m_sleepers;
    unsigned m_participants = 0;
    unsigned m_running = 0;
    std::uint64_t m_waits = 0;
    std::uint64_t m_changes = 0; // every start, end, sleep, wake and block, for the stall grace
    std::chrono::milliseconds m_grace{250};
};

} // namespace hvx::platform::sim
