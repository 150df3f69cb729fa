// Virtual time with several threads: sleepers share one discrete-event clock, threads started through the
// platform take part, and threads blocked on one another never stall time.
#include "platform/sim/MachineBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

using namespace hvx::platform;
using namespace hvx::platform::sim;

namespace {

constexpr std::uint64_t kMs = 1000000;

class VirtualTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_machine = MachineBuilder().build();
        Platform::install(m_machine);
    }
    void TearDown() override { Platform::install(nullptr); }

    Clock& clock() { return Platform::current().clock(); }
    Threads& threads() { return Platform::current().threads(); }
    std::uint64_t now() { return m_machine->virtualClock().now(); }
    // Runs the bodies side by side. They are started from a thread of the simulation, so that time waits
    // until every one has started (the test's own thread does not take part).
    void sideBySide(std::vector<std::function<void()>> bodies)
    {
        Thread parent = threads().start([&] {
            std::vector<Thread> started;
            for (auto& body : bodies)
                started.push_back(threads().start(body));
            for (Thread& t : started)
                t.join();
        });
        parent.join();
    }

    std::shared_ptr<Machine> m_machine;
};

TEST_F(VirtualTime, SleepersSideBySideWakeAtTheirOwnDeadline)
{
    std::uint64_t woke[3] = {};
    sideBySide({[&] {
                    clock().sleepMilliseconds(1);
                    woke[0] = now();
                },
                [&] {
                    clock().sleepMilliseconds(1);
                    woke[1] = now();
                },
                [&] {
                    clock().sleepMicroseconds(2500);
                    woke[2] = now();
                }});
    EXPECT_EQ(woke[0], 1 * kMs);
    EXPECT_EQ(woke[1], 1 * kMs);
    EXPECT_EQ(woke[2], 2500000u);
    EXPECT_EQ(now(), 2500000u);
    EXPECT_EQ(m_machine->virtualClock().participants(), 0u);
}

// The test's own thread takes part while it starts the sleepers one after the other: none sleeps through
// time before the last one exists, and its join lets them run.
TEST_F(VirtualTime, AThreadTakingPartHoldsTimeWhileItStartsOthers)
{
    std::uint64_t woke[8] = {};
    {
        Threads::TakingPart starting(threads());
        std::vector<Thread> sleepers;
        for (int i = 0; i < 8; ++i)
            sleepers.push_back(threads().start([&, i] {
                clock().sleepMilliseconds(1);
                woke[i] = now();
            }));
        EXPECT_EQ(m_machine->virtualClock().participants(), 9u);
        for (Thread& t : sleepers)
            t.join();
        clock().sleepMilliseconds(1); // alone again: at once
    }
    for (std::uint64_t at : woke)
        EXPECT_EQ(at, 1 * kMs);
    EXPECT_EQ(now(), 2 * kMs);
    EXPECT_EQ(m_machine->virtualClock().participants(), 0u);
    EXPECT_EQ(m_machine->virtualClock().running(), 0u);
}

// A 1 ms periodic timer over one virtual second fires 1,000 times, each exactly on its tick, however
// the other threads of the simulation sleep meanwhile.
TEST_F(VirtualTime, PeriodicTimerKeepsItsTicksBesideOtherSleepers)
{
    std::atomic<bool> stop{false};
    std::vector<std::function<void()>> bodies;
    const std::uint64_t periods[] = {37000, 250000, 3 * kMs, 999999};
    for (std::uint64_t period : periods)
        bodies.push_back([&, period] {
            std::mt19937 random(static_cast<std::uint32_t>(period));
            while (!stop.load())
                clock().sleepNanoseconds(period + random() % 1000);
        });
    unsigned fires = 0, late = 0;
    bodies.push_back([&] {
        const std::uint64_t start = now();
        while (now() + kMs <= start + 1000 * kMs) {
            const std::uint64_t due = now() + kMs;
            clock().sleepMilliseconds(1);
            ++fires;
            if (now() != due)
                ++late;
        }
        stop.store(true);
    });
    sideBySide(bodies);
    EXPECT_EQ(fires, 1000u);
    EXPECT_EQ(late, 0u);
}

// A thread polling for another's work sees it as soon as it is done, however long the work takes in
// real time: time waits for the worker while it runs.
TEST_F(VirtualTime, PollersSeeWorkDoneBetweenTheirPolls)
{
    std::mutex lock;
    int owner = 0; // a lock two threads take by polling, as named locks are taken
    std::vector<int> order;
    auto worker = [&](int id) {
        for (int round = 0; round < 50; ++round) {
            for (;;) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (owner == 0) {
                        owner = id;
                        break;
                    }
                }
                clock().sleepMicroseconds(100);
            }
            std::uint64_t taken = now();
            clock().sleepMicroseconds(250); // hold it a while
            {
                std::lock_guard<std::mutex> guard(lock);
                order.push_back(id);
                EXPECT_EQ(owner, id);
                owner = 0;
            }
            EXPECT_EQ(now(), taken + 250000);
            clock().sleepMicroseconds(150); // longer than the other's poll: it takes the lock meanwhile
        }
    };
    sideBySide({[&] { worker(1); }, [&] { worker(2); }});
    ASSERT_EQ(order.size(), 100u);
    unsigned switches = 0;
    for (std::size_t i = 1; i < order.size(); ++i)
        switches += order[i] != order[i - 1];
    EXPECT_EQ(switches, 99u) << "the two threads take turns";
}

// The rules for threads that wait for each other rather than for time.
TEST_F(VirtualTime, ThreadsBlockedOnOthersDoNotStallTime)
{
    VirtualClock& virtualClock = m_machine->virtualClock();
    // A join through the platform: the joining thread waits, so time moves on for the sleeper (which
    // waits at most until its parent is in the join).
    std::uint64_t joined = 0;
    Thread parent = threads().start([&] {
        Thread child = threads().start([&] { clock().sleepMilliseconds(10); });
        child.join();
        joined = now();
    });
    parent.join();
    EXPECT_EQ(joined, 10 * kMs);

    // A condition-variable wait marked as blocked.
    std::mutex mutex;
    std::condition_variable condition;
    bool ready = false;
    std::uint64_t seen = 0;
    Thread waiter = threads().start([&] {
        Threads::Blocked waiting(threads());
        std::unique_lock<std::mutex> guard(mutex);
        condition.wait(guard, [&] { return ready; });
        seen = now();
    });
    Thread notifier = threads().start([&] {
        clock().sleepMilliseconds(3);
        std::lock_guard<std::mutex> guard(mutex);
        ready = true;
        condition.notify_all();
    });
    notifier.join();
    waiter.join();
    EXPECT_EQ(seen, 13 * kMs);

    // A block the platform cannot see (a plain mutex held elsewhere): time moves on after the stall
    // grace, to the sleeper's own deadline and no further.
    virtualClock.setStallGrace(std::chrono::milliseconds(20));
    std::mutex held;
    held.lock();
    std::atomic<bool> blocking{false};
    Thread blocked = threads().start([&] {
        blocking.store(true);
        std::lock_guard<std::mutex> guard(held);
    });
    std::uint64_t woke = 0;
    Thread sleeper = threads().start([&] {
        while (!blocking.load())
            std::this_thread::yield();
        clock().sleepMilliseconds(1);
        woke = now();
    });
    sleeper.join();
    held.unlock();
    blocked.join();
    EXPECT_EQ(woke, 14 * kMs);
    EXPECT_EQ(virtualClock.participants(), 0u);
    EXPECT_EQ(virtualClock.running(), 0u);
}

// Threads of the real machine are plain threads; a Thread left joinable is joined when it goes.
TEST(PlatformThreads, RealMachineThreadsRunAndJoin)
{
    std::shared_ptr<Platform> real = linuxPlatform();
    std::atomic<int> ran{0};
    {
        Thread first = real->threads().start([&] { ++ran; });
        Thread second = real->threads().start([&] { ++ran; });
        first.join();
        EXPECT_FALSE(first.joinable());
    }
    EXPECT_EQ(ran.load(), 2);
}

} // namespace
