// Tests of the margining coordination object: one instance under a race, per-run flags, the thread list.
#include "access/ThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class ThreadManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ThreadManager::ResetForTests(); }
    void TearDown() override { ThreadManager::ResetForTests(); }
};

TEST_F(ThreadManagerTest, RacingFirstCallsShareOneInstance)
{
    constexpr int kThreads = 16;
    std::atomic<bool> go{false};
    std::vector<ThreadManager*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = ThreadManager::Instance().get();
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    for (ThreadManager* manager : seen)
        EXPECT_EQ(manager, seen.front());
    EXPECT_EQ(ThreadManager::Instance().get(), seen.front());
}

// A worker sets done from its own thread; the waiter polls as the margining runs do.
TEST_F(ThreadManagerTest, EachRunWaitsForItsOwnWorker)
{
    auto manager = ThreadManager::Instance();
    EXPECT_FALSE(manager->m_bPhyMarginingDone);
    EXPECT_FALSE(manager->m_bCancelPortMargining);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        manager->BeginPhyMargining();
        EXPECT_FALSE(manager->m_bPhyMarginingDone) << "a done flag of the last run ends this run's wait at once";
        std::atomic<bool> workerFinished{false};
        std::thread worker([&] {
            workerFinished = true;
            ThreadManager::Instance()->m_bPhyMarginingDone = true;
        });
        while (!manager->m_bCancelPhyMargining && !manager->m_bPhyMarginingDone)
            std::this_thread::yield();
        EXPECT_TRUE(workerFinished);
        worker.join();
    }

    manager->m_bCancelPortMargining = true;
    manager->m_bPortMarginingDone = true;
    manager->BeginPortMargining();
    EXPECT_FALSE(manager->m_bCancelPortMargining);
    EXPECT_FALSE(manager->m_bPortMarginingDone);
}

TEST_F(ThreadManagerTest, ThreadList)
{
    std::vector<std::thread*> mine{nullptr};
    EXPECT_EQ(ThreadManager::GetThreads(mine), 0u);
    EXPECT_EQ(mine.size(), 1u);

    std::thread a([] {}), b([] {});
    ThreadManager::AddThread(&a);
    ThreadManager::AddThread(&b);
    EXPECT_EQ(ThreadManager::GetThreads(mine), 3u);
    EXPECT_EQ(mine[1], &a);
    EXPECT_EQ(mine[2], &b);
    ThreadManager::ClearThreads();
    EXPECT_EQ(ThreadManager::GetThreads(mine), 0u);
    EXPECT_TRUE(a.joinable());
    a.join();
    b.join();
}

} // namespace
