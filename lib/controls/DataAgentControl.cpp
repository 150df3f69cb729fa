// The data agent base and its fixed-rate timer.
#include "controls/DataAgentControl.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include "access/ToolLog.h"

namespace {
std::uint64_t NowMicroseconds()
{
    return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000;
}
} // namespace

CDataAgentControlTimer::CDataAgentControlTimer(CDataAgentControl* agent)
    : m_pAgent(agent), m_nExpiry(NowMicroseconds() + kPeriodMicroseconds)
{
}

CDataAgentControlTimer::~CDataAgentControlTimer()
{
    m_bStopping = true;
}

std::uint64_t CDataAgentControlTimer::NextExpiry(std::uint64_t previous)
{
    if (previous == kNotADateTime || previous == kPlusInfinity || previous == kMinusInfinity)
        return previous;
    return previous + kPeriodMicroseconds;
}

bool CDataAgentControlTimer::TimerHandler()
{
    ++m_nTicks;
    if (m_bStopping) {
        m_bFinished = true;
        return false;
    }
    m_pAgent->SampleItems();
    if (m_bStopping) {
        m_bFinished = true;
        return false;
    }
    m_nExpiry = NextExpiry(m_nExpiry);
    return true;
}

void CDataAgentControlTimer::RequestStop()
{
    if (m_bStopping.exchange(true))
        return;
    hvx::platform::Platform::current().clock().sleepMilliseconds(100);
}

void CDataAgentControlTimer::Run()
{
    auto& clock = hvx::platform::Platform::current().clock();
    for (;;) {
        // Sleep to the expiry; a late tick is followed by the next at once until the schedule is caught up.
        while (!m_bCancelled) {
            const std::uint64_t now = clock.monotonicNanoseconds() / 1000;
            if (now >= m_nExpiry)
                break;
            clock.sleepMicroseconds(std::min<std::uint64_t>(m_nExpiry - now, kPeriodMicroseconds));
        }
        if (!TimerHandler())
            return;
    }
}

CDataAgentControl::CDataAgentControl(CGraphicsDevice* device) : m_pDevice(device) {}

CDataAgentControl::~CDataAgentControl()
{
    try {
        StopTimer();
    } catch (const std::system_error& e) {
        CToolLog::Instance().Error << "CDataAgentControl::~CDataAgentControl() : " << e.what() << std::endl;
    }
}

bool CDataAgentControl::GetItemValue(std::int32_t, double*)
{
    return false;
}

bool CDataAgentControl::GetItemInstanceValue(std::int32_t item, std::int32_t, double* value)
{
    return GetItemValue(item, value);
}

bool CDataAgentControl::SampleItems()
{
    return true;
}

void CDataAgentControl::AddItem(std::int32_t item)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Items.emplace(item, false);
}

bool CDataAgentControl::IsItemSupported(std::int32_t item) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Items.count(item) != 0;
}

bool CDataAgentControl::IsItemEnabled(std::int32_t item) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const auto at = m_Items.find(item);
    return at != m_Items.end() && at->second;
}

bool CDataAgentControl::EnableItem(std::int32_t item, bool enable)
{
    std::unique_lock<std::mutex> guard(m_Lock);
    const auto at = m_Items.find(item);
    if (at == m_Items.end())
        return false;
    if (!m_bRunning && enable) {
        guard.unlock();
        StartTimer();
        guard.lock();
    }
    m_Items[item] = enable;
    return true;
}

bool CDataAgentControl::StartTimer()
{
    static std::mutex starting;
    std::lock_guard<std::mutex> guard(starting);
    if (m_bRunning)
        return true;
    auto timer = std::make_unique<CDataAgentControlTimer>(this);
    CDataAgentControlTimer* tick = timer.get();
    try {
        m_Thread = hvx::platform::Platform::current().threads().start([tick] { tick->Run(); });
    } catch (const std::system_error&) {
        throw std::system_error(EAGAIN, std::generic_category(), "boost::thread_resource_error");
    }
    m_TimerThreadId = m_Thread.id();
    m_pTimer = std::move(timer);
    m_bRunning = true;
    return true;
}

void CDataAgentControl::StopTimer()
{
    if (m_pTimer)
        m_pTimer->RequestStop();
    if (m_Thread.joinable()) {
        if (m_TimerThreadId == std::this_thread::get_id())
            throw std::system_error(EDEADLK, std::generic_category(), "boost thread: trying joining itself");
        if (m_pTimer)
            m_pTimer->Cancel();
        m_Thread.join();
    }
    m_Thread = hvx::platform::Thread();
    m_pTimer.reset();
}
