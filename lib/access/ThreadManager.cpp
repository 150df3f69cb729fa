// Margining thread coordination: the done and cancel flags shared by margining workers and their waiters.
#include "access/ThreadManager.h"

std::shared_ptr<ThreadManager> ThreadManager::m_instance;
std::vector<std::thread*> ThreadManager::m_qoltApplicationThreadPool;

namespace {
std::mutex io_mutex;
} // namespace

std::shared_ptr<ThreadManager> ThreadManager::Instance()
{
    // The pointer is read and published atomically, so a thread that sees it sees a whole object.
    std::shared_ptr<ThreadManager> instance = std::atomic_load_explicit(&m_instance, std::memory_order_acquire);
    if (instance)
        return instance;
    std::lock_guard<std::mutex> lock(io_mutex);
    instance = std::atomic_load_explicit(&m_instance, std::memory_order_acquire);
    if (!instance) {
        instance.reset(new ThreadManager());
        std::atomic_store_explicit(&m_instance, instance, std::memory_order_release);
    }
    return instance;
}

void ThreadManager::AddThread(std::thread* thread)
{
    m_qoltApplicationThreadPool.push_back(thread);
}

void ThreadManager::ClearThreads()
{
    m_qoltApplicationThreadPool.clear();
}

std::size_t ThreadManager::GetThreads(std::vector<std::thread*>& threads)
{
    if (m_qoltApplicationThreadPool.empty())
        return 0;
    threads.insert(threads.end(), m_qoltApplicationThreadPool.begin(), m_qoltApplicationThreadPool.end());
    return threads.size();
}

void ThreadManager::BeginPhyMargining()
{
    m_bPhyMarginingDone.store(false);
    m_bCancelPhyMargining.store(false);
}

void ThreadManager::BeginPortMargining()
{
    m_bPortMarginingDone.store(false);
    m_bCancelPortMargining.store(false);
}

void ThreadManager::ResetForTests()
{
    std::lock_guard<std::mutex> lock(io_mutex);
    std::atomic_store_explicit(&m_instance, std::shared_ptr<ThreadManager>(), std::memory_order_release);
    m_qoltApplicationThreadPool.clear();
}
