// Access trace queries, fault injection state.
#include "platform/sim/Trace.h"

#include <cstdio>

namespace hvx::platform::sim {

const char* accessKindName(AccessKind kind)
{
    switch (kind) {
    case AccessKind::Config:
        return "config";
    case AccessKind::Mmio:
        return "mmio";
    case AccessKind::Memory:
        return "memory";
    case AccessKind::Io:
        return "io";
    case AccessKind::Msr:
        return "msr";
    case AccessKind::Smn:
        return "smn";
    case AccessKind::Register:
        return "register";
    case AccessKind::File:
        return "file";
    case AccessKind::Mailbox:
        return "mailbox";
    }
    return "?";
}

bool TraceFilter::matches(const Access& access) const
{
    if (kindIs && *kindIs != access.kind)
        return false;
    if (low && access.address < *low)
        return false;
    if (high && access.address > *high)
        return false;
    if (isWrite && *isWrite != access.write)
        return false;
    if (valueIs && *valueIs != access.value)
        return false;
    if (unitIs && *unitIs != access.unit)
        return false;
    if (spaceIs && *spaceIs != access.space)
        return false;
    return true;
}

std::uint64_t configTraceAddress(unsigned segment, unsigned bus, unsigned device, unsigned function, unsigned offset)
{
    return std::uint64_t(segment) << 32 | std::uint64_t(bus & 0xFF) << 20 | (device & 0x1F) << 15 |
           (function & 7) << 12 | (offset & 0xFFF);
}

void AccessTrace::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accesses.clear();
}

void AccessTrace::record(AccessKind kind, std::uint64_t address, unsigned width, std::uint64_t value, bool write,
                         int unit, const std::string& space)
{
    if (!enabled())
        return;
    Access access;
    access.kind = kind;
    access.address = address;
    access.width = width;
    access.value = value;
    access.write = write;
    access.unit = unit;
    access.space = space;
    access.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(m_mutex);
    access.sequence = m_next++;
    m_accesses.push_back(std::move(access));
}

std::vector<Access> AccessTrace::all() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accesses;
}

std::vector<Access> AccessTrace::filter(const TraceFilter& filter) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Access> result;
    for (const Access& access : m_accesses)
        if (filter.matches(access))
            result.push_back(access);
    return result;
}

std::size_t AccessTrace::count(const TraceFilter& filter) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const Access& access : m_accesses)
        n += filter.matches(access) ? 1 : 0;
    return n;
}

std::optional<Access> AccessTrace::first(const TraceFilter& filter) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Access& access : m_accesses)
        if (filter.matches(access))
            return access;
    return std::nullopt;
}

std::optional<Access> AccessTrace::last(const TraceFilter& filter) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_accesses.rbegin(); it != m_accesses.rend(); ++it)
        if (filter.matches(*it))
            return *it;
    return std::nullopt;
}

bool AccessTrace::writtenAfter(const TraceFilter& written, const TraceFilter& after) const
{
    std::optional<Access> anchor = first(after);
    if (!anchor)
        return false;
    TraceFilter writes = written;
    writes.isWrite = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Access& access : m_accesses)
        if (access.sequence > anchor->sequence && writes.matches(access))
            return true;
    return false;
}

std::string AccessTrace::dump(const TraceFilter& filter) const
{
    std::string text;
    char line[160];
    for (const Access& access : this->filter(filter)) {
        std::snprintf(line, sizeof line, "%6llu %-8s %s 0x%llx/%u = 0x%llx unit %d %s\n",
                      static_cast<unsigned long long>(access.sequence), accessKindName(access.kind),
                      access.write ? "W" : "R", static_cast<unsigned long long>(access.address), access.width,
                      static_cast<unsigned long long>(access.value), access.unit, access.space.c_str());
        text += line;
    }
    return text;
}

void Faults::failOpen(const std::string& path, int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (error == 0)
        m_open.erase(path);
    else
        m_open[path] = error;
    m_any = true;
}

void Faults::refuseMap(std::uint64_t first, std::uint64_t last, int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maps.push_back({first, last, error});
    m_any = true;
}

void Faults::failPrivilege(int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_privilege = error;
    m_any = true;
}

void Faults::silenceMailboxes(bool silent)
{
    m_silentMailboxes = silent;
}

void Faults::failClock(bool fail)
{
    m_clockFails = fail;
}

void Faults::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clockFails = false;
    m_open.clear();
    m_maps.clear();
    m_privilege = 0;
    m_silentMailboxes = false;
    m_any = false;
}

int Faults::openError(const std::string& path) const
{
    if (!m_any.load(std::memory_order_relaxed))
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_open.find(path);
    return it == m_open.end() ? 0 : it->second;
}

int Faults::mapError(std::uint64_t address, std::uint64_t length) const
{
    if (!m_any.load(std::memory_order_relaxed) || length == 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::uint64_t last = address + (length - 1);
    for (const Range& range : m_maps)
        if (address <= range.last && last >= range.first)
            return range.error;
    return 0;
}

int Faults::privilegeError() const
{
    if (!m_any.load(std::memory_order_relaxed))
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_privilege;
}

} // namespace hvx::platform::sim
