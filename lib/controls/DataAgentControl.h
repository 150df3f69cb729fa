// The data agent: samples a device's items in the background every millisecond on a thread of its own,
// so that a later query can answer from many samples. The chip families fill the three virtual
// operations; the base offers no items.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Platform.h"

class CGraphicsDevice;
class CDataAgentControl;

// The one-millisecond fixed-rate tick of an agent, on the platform clock (virtual time on the simulated
// machine).
class CDataAgentControlTimer {
public:
    static constexpr std::uint64_t kPeriodMicroseconds = 1000;
    // Special expiry values stay as they are.
    static constexpr std::uint64_t kNotADateTime = ~std::uint64_t{0};
    static constexpr std::uint64_t kPlusInfinity = ~std::uint64_t{0} - 1;
    static constexpr std::uint64_t kMinusInfinity = 0;

    // Arms the first tick one period from now.
    explicit CDataAgentControlTimer(CDataAgentControl* agent);
    virtual ~CDataAgentControlTimer();

    // The expiry after one: the previous plus one period (fixed rate; special values unchanged).
    static std::uint64_t NextExpiry(std::uint64_t previous);
    // One tick; false when the timer has finished.
    bool TimerHandler();
    // Sets stopping and pauses the caller 100 ms so that a tick inside SampleItems can finish.
    void RequestStop();
    // Runs ticks at their expiries until stopped (the timer thread's body).
    void Run();
    // Wakes a waiting Run so that it sees the stop.
    void Cancel() { m_bCancelled = true; }

    std::uint32_t GetTicks() const { return m_nTicks; }
    bool IsStopping() const { return m_bStopping; }
    bool IsFinished() const { return m_bFinished; }
    std::uint64_t GetExpiry() const { return m_nExpiry; }

private:
    CDataAgentControl* m_pAgent;
    std::atomic<std::uint64_t> m_nExpiry;
    std::atomic<std::uint32_t> m_nTicks{0};
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bFinished{false};
    std::atomic<bool> m_bCancelled{false};
};

class CDataAgentControl {
public:
    explicit CDataAgentControl(CGraphicsDevice* device);
    CDataAgentControl(const CDataAgentControl&) = delete;
    CDataAgentControl& operator=(const CDataAgentControl&) = delete;

    // Virtual operations in slot order. The destructor stops the timer; a subclass stops it first in its
    // own destructor.
    virtual ~CDataAgentControl();
    // Base: false.
    virtual bool GetItemValue(std::int32_t item, double* value);
    // Base: GetItemValue, the instance unused.
    virtual bool GetItemInstanceValue(std::int32_t item, std::int32_t instance, double* value);
    // Once per tick on the timer thread; base: true, nothing done.
    virtual bool SampleItems();

    bool IsItemSupported(std::int32_t item) const;
    bool IsItemEnabled(std::int32_t item) const;
    // False for an unknown item. The first enable starts the timer, which runs until destruction.
    bool EnableItem(std::int32_t item, bool enable);
    // Throws std::system_error (EAGAIN) when no thread can be started.
    bool StartTimer();
    // Stops ticking and joins the timer thread; on the timer thread itself throws std::system_error
    // (EDEADLK, "boost thread: trying joining itself") and does nothing more.
    void StopTimer();
    bool IsRunning() const { return m_bRunning; }
    CGraphicsDevice* GetDevice() const { return m_pDevice; }
    const CDataAgentControlTimer* GetTimer() const { return m_pTimer.get(); }

protected:
    // Inserts an offered item, disabled (subclass constructors).
    void AddItem(std::int32_t item);

    CGraphicsDevice* m_pDevice;
    std::map<std::int32_t, bool> m_Items;
    std::int32_t m_nDerivedValue = 0;

private:
    mutable std::mutex m_Lock;
    std::unique_ptr<CDataAgentControlTimer> m_pTimer;
    hvx::platform::Thread m_Thread;
    std::atomic<bool> m_bRunning{false};
    std::thread::id m_TimerThreadId;
};
