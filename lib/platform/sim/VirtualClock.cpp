// The simulated machine's discrete-event clock: sleepers, participants and the jumps between deadlines.
#include "platform/sim/VirtualClock.h"

namespace hvx::platform::sim {

namespace {

// The clock the calling thread takes part in (one at a time), and how deep it is in blocked waits.
struct Participation {
    const VirtualClock* clock = nullptr;
    unsigned blocked = 0;
    unsigned entered = 0; // the thread's own start counts as one
};
thread_local Participation t_participation;

} // namespace

bool VirtualClock::isParticipant() const
{
    return t_participation.clock == this;
}

void VirtualClock::advance(std::uint64_t nanoseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t now = m_nanoseconds.load();
    m_nanoseconds.store(now + nanoseconds < now ? ~0ull : now + nanoseconds, std::memory_order_release);
    wakeDue();
}

void VirtualClock::set(std::uint64_t nanoseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nanoseconds.store(nanoseconds, std::memory_order_release);
    wakeDue();
}

void VirtualClock::wakeDue()
{
    const std::uint64_t now = m_nanoseconds.load();
    while (!m_sleepers.empty() && m_sleepers.begin()->first <= now) {
        Sleeper* sleeper = m_sleepers.begin()->second;
        m_sleepers.erase(m_sleepers.begin());
        sleeper->woken = true;
        if (sleeper->participant)
            ++m_running; // counted from now, before it is scheduled, so time waits for it
        sleeper->wake.notify_one();
    }
    ++m_changes;
}

void VirtualClock::jumpToEarliest()
{
    if (m_sleepers.empty())
        return;
    const std::uint64_t earliest = m_sleepers.begin()->first;
    if (earliest > m_nanoseconds.load())
        m_nanoseconds.store(earliest, std::memory_order_release);
    wakeDue();
}

void VirtualClock::settle()
{
    while (m_running == 0 && !m_sleepers.empty())
        jumpToEarliest();
}

void VirtualClock::sleep(std::uint64_t nanoseconds)
{
    if (nanoseconds == 0)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool participant = isParticipant() && t_participation.blocked == 0;
    const std::uint64_t now = m_nanoseconds.load();
    const std::uint64_t deadline = now + nanoseconds < now ? ~0ull : now + nanoseconds;
    if (participant)
        --m_running;
    if (m_running == 0 && m_sleepers.empty()) {
        // Alone: time moves to the deadline at once.
        m_nanoseconds.store(deadline, std::memory_order_release);
        if (participant)
            ++m_running;
        ++m_changes;
        return;
    }
    Sleeper self;
    self.deadline = deadline;
    self.participant = participant;
    m_sleepers.emplace(deadline, &self);
    ++m_changes;
    settle();
    if (!self.woken)
        ++m_waits;
    while (!self.woken) {
        const std::uint64_t seen = m_changes;
        if (self.wake.wait_for(lock, m_grace) == std::cv_status::timeout && !self.woken && m_changes == seen) {
            // Nobody taking part has moved for the grace: a participant is blocked where the platform
            // cannot see it. Time moves on to the earliest deadline, as it would had it waited properly.
            jumpToEarliest();
            settle();
        }
    }
}

void VirtualClock::addParticipant()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_participants;
    ++m_running;
    ++m_changes;
}

void VirtualClock::adopt()
{
    t_participation.clock = this;
    t_participation.blocked = 0;
    t_participation.entered = 1;
}

void VirtualClock::enter()
{
    if (isParticipant()) {
        ++t_participation.entered;
        return;
    }
    if (t_participation.clock != nullptr)
        return; // takes part in another machine's time
    addParticipant();
    adopt();
}

void VirtualClock::exit()
{
    if (!isParticipant() || t_participation.entered == 0)
        return;
    if (--t_participation.entered == 0)
        removeParticipant();
}

void VirtualClock::removeParticipant()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool counted = !isParticipant() || t_participation.blocked == 0;
    if (isParticipant())
        t_participation = Participation();
    if (m_participants > 0)
        --m_participants;
    if (counted && m_running > 0)
        --m_running;
    ++m_changes;
    settle();
}

void VirtualClock::withdrawParticipant()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_participants > 0)
        --m_participants;
    if (m_running > 0)
        --m_running;
    ++m_changes;
    settle();
}

void VirtualClock::beginBlocked()
{
    if (!isParticipant() || t_participation.blocked++ != 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
    ++m_changes;
    settle();
}

void VirtualClock::endBlocked()
{
    if (!isParticipant() || t_participation.blocked == 0 || --t_participation.blocked != 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_running;
    ++m_changes;
}

void VirtualClock::setStallGrace(std::chrono::milliseconds grace)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_grace = grace;
}

std::chrono::milliseconds VirtualClock::stallGrace() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_grace;
}

unsigned VirtualClock::participants() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_participants;
}

std::uint64_t VirtualClock::waits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waits;
}

unsigned VirtualClock::running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

} // namespace hvx::platform::sim
