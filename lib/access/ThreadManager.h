// Margining thread coordination: the done and cancel flags shared by margining workers and their waiters.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ThreadManager {
public:
    // The one manager of the process, made on the first call; safe from any thread.
    static std::shared_ptr<ThreadManager> Instance();

    // Inter-chip link application threads: a list that does not own them, used from one thread.
    static void AddThread(std::thread* thread);
    static void ClearThreads();
    // Appends every listed thread to threads; answers the array's new size, or 0 (array untouched) when
    // the list is empty.
    static std::size_t GetThreads(std::vector<std::thread*>& threads);

    // A margining run starts with its flags clear, so that a done flag left by an earlier run does not
    // end this run's wait at once. Called by the waiting thread before it starts its workers.
    void BeginPhyMargining();
    void BeginPortMargining();

    // Written by one thread and polled by another.
    std::atomic<bool> m_bCancelPhyMargining{false};
    std::atomic<bool> m_bCancelPortMargining{false};
    std::atomic<bool> m_bPhyMarginingDone{false};
    std::atomic<bool> m_bPortMarginingDone{false};

    // Tests only: drops the instance and the thread list, so the next Instance() makes a fresh manager.
    static void ResetForTests();

    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

private:
    ThreadManager() = default;

    std::condition_variable m_condition;
    std::mutex m_mutex;

    static std::shared_ptr<ThreadManager> m_instance;
    static std::vector<std::thread*> m_qoltApplicationThreadPool;
};
