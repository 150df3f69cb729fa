// Access trace, virtual clock and fault injection shared by every model of a simulated machine.
#pragma once

#include "platform/sim/VirtualClock.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hvx::platform::sim {

enum class AccessKind { Config, Mmio, Memory, Io, Msr, Smn, Register, File, Mailbox };

const char* accessKindName(AccessKind kind);

// One recorded access. For Config the address is the ECAM-style offset
// (segment << 32 | bus << 20 | device << 15 | function << 12 | offset); for Msr the MSR number; for
// register spaces the address inside the space; for File the offset inside the file named by path.
struct Access {
    std::uint64_t sequence = 0;
    AccessKind kind = AccessKind::Mmio;
    std::uint64_t address = 0;
    unsigned width = 4; // bytes
    std::uint64_t value = 0;
    bool write = false;
    int unit = -1;     // die of an SMN space, CPU of an MSR space, -1 otherwise
    std::string space; // name of the register space or file path
    std::thread::id thread;
};

// Matches accesses; unset fields match anything. Built fluently: TraceFilter().kind(AccessKind::Smn).at(0x10).writes().
struct TraceFilter {
    std::optional<AccessKind> kindIs;
    std::optional<std::uint64_t> low, high; // inclusive address range
    std::optional<bool> isWrite;
    std::optional<std::uint64_t> valueIs;
    std::optional<int> unitIs;
    std::optional<std::string> spaceIs;

    TraceFilter& kind(AccessKind k)
    {
        kindIs = k;
        return *this;
    }
    TraceFilter& at(std::uint64_t address)
    {
        low = high = address;
        return *this;
    }
    TraceFilter& range(std::uint64_t first, std::uint64_t last)
    {
        low = first;
        high = last;
        return *this;
    }
    TraceFilter& writes()
    {
        isWrite = true;
        return *this;
    }
    TraceFilter& reads()
    {
        isWrite = false;
        return *this;
    }
    TraceFilter& value(std::uint64_t v)
    {
        valueIs = v;
        return *this;
    }
    TraceFilter& unit(int u)
    {
        unitIs = u;
        return *this;
    }
    TraceFilter& space(const std::string& name)
    {
        spaceIs = name;
        return *this;
    }
    bool matches(const Access& access) const;
};

std::uint64_t configTraceAddress(unsigned segment, unsigned bus, unsigned device, unsigned function, unsigned offset);

// Records accesses while enabled (off by default). The check on the hot path is one relaxed load.
class AccessTrace {
public:
    void enable(bool on = true) { m_enabled.store(on, std::memory_order_relaxed); }
    void disable() { enable(false); }
    bool enabled() const { return m_enabled.load(std::memory_order_relaxed); }
    void clear();

    void record(AccessKind kind, std::uint64_t address, unsigned width, std::uint64_t value, bool write, int unit = -1,
                const std::string& space = std::string());

    std::vector<Access> all() const;
    std::vector<Access> filter(const TraceFilter& filter) const;
    std::size_t count(const TraceFilter& filter) const;
    std::optional<Access> first(const TraceFilter& filter) const;
    std::optional<Access> last(const TraceFilter& filter) const;
    // True when a write matching `written` comes after the first access matching `after`.
    bool writtenAfter(const TraceFilter& written, const TraceFilter& after) const;
    // One line per access, for failure messages.
    std::string dump(const TraceFilter& filter = TraceFilter()) const;

private:
    std::atomic<bool> m_enabled{false};
    mutable std::mutex m_mutex;
    std::vector<Access> m_accesses;
    std::uint64_t m_next = 0;
};

// Failures a test asks for. Every check is cheap when nothing is armed.
class Faults {
public:
    // open() (and openPhysical()) of exactly this path fails with the errno.
    void failOpen(const std::string& path, int error);
    // Maps that overlap [first, last] are refused with the errno.
    void refuseMap(std::uint64_t first, std::uint64_t last, int error);
    // Ports::setPrivilegeLevel fails with the errno (0 clears).
    void failPrivilege(int error);
    // Named mailbox responders never answer (see MailboxResponder::neverRespond for one mailbox).
    void silenceMailboxes(bool silent);
    // Clock::timeOfDay reports that the wall clock cannot be read.
    void failClock(bool fail);
    void clear();

    int openError(const std::string& path) const;
    int mapError(std::uint64_t address, std::uint64_t length) const;
    int privilegeError() const;
    bool mailboxesSilent() const { return m_silentMailboxes.load(); }
    bool clockFails() const { return m_clockFails.load(); }

private:
    mutable std::mutex m_mutex;
    std::atomic<bool> m_any{false};
    std::map<std::string, int> m_open;
    struct Range {
        std::uint64_t first, last;
        int error;
    };
    std::vector<Range> m_maps;
    int m_privilege = 0;
    std::atomic<bool> m_silentMailboxes{false};
    std::atomic<bool> m_clockFails{false};
};

// What every model of one machine shares: one lock for all model state (recursive, so models may call
// each other), the trace, the clock and the faults.
struct Core {
    mutable std::recursive_mutex mutex;
    AccessTrace trace;
    VirtualClock clock;
    Faults faults;
};

} // namespace hvx::platform::sim
