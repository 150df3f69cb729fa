// The counter block model.
#include "platform/sim/models/PerfCounterBlockModel.h"

#include "platform/sim/VirtualClock.h"

#include <algorithm>

namespace hvx::platform::sim {

PerfCounterBlockLayout PerfCounterBlockLayout::sixCounter()
{
    PerfCounterBlockLayout l;
    l.control = 0x80;
    l.nakReceived = 0x0E;
    l.nakGenerated = 0x0F;
    l.nakPortSelect = 0x12;
    l.counters = {{0x82, 0x81, 0}, {0x83, 0x81, 1}, {0x96, 0x95, 0}, {0x97, 0x95, 1}};
    l.portSelects = {0x93, 0x94};
    return l;
}

PerfCounterBlockLayout PerfCounterBlockLayout::fourteenCounter()
{
    PerfCounterBlockLayout l;
    l.control = 0x200;
    l.nakReceived = 0x38;
    l.nakGenerated = 0x3C;
    l.nakPortSelect = 0x48;
    l.counters = {{0x208, 0x204, 0}, {0x20C, 0x204, 1}, {0x214, 0x210, 0}, {0x218, 0x210, 1},
                  {0x220, 0x21C, 0}, {0x224, 0x21C, 1}, {0x22C, 0x228, 0}, {0x230, 0x228, 1},
                  {0x238, 0x234, 0}, {0x23C, 0x234, 1}, {0x244, 0x240, 0}, {0x248, 0x240, 1}};
    l.portSelects = {0x24C, 0x250};
    return l;
}

PerfCounterBlock::PerfCounterBlock(VirtualClock& clock, PerfCounterBlockLayout layout)
    : m_clock(clock), m_layout(std::move(layout)), m_counters(m_layout.counters.size()),
      m_ports(m_layout.portSelects.size(), 0),
      m_rate([](std::uint32_t code) { return code == 0 ? 0 : (static_cast<std::uint64_t>(code) + 1) * 1000; })
{
}

std::shared_ptr<PerfCounterBlock> PerfCounterBlock::attach(Space& space, VirtualClock& clock, std::uint64_t base,
                                                           PerfCounterBlockLayout layout)
{
    auto self = std::make_shared<PerfCounterBlock>(clock, std::move(layout));
    PerfCounterBlock* t = self.get();
    const PerfCounterBlockLayout& l = t->m_layout;
    std::vector<std::uint32_t> selects;
    for (const auto& c : l.counters)
        if (std::find(selects.begin(), selects.end(), c.select) == selects.end())
            selects.push_back(c.select);
    auto ignore = [self](std::uint64_t, unsigned, std::uint64_t) {};
    space.hook(
        base + l.control, [self](std::uint64_t, unsigned) -> std::uint64_t { return 0; },
        [self](std::uint64_t, unsigned, std::uint64_t v) {
            self->settle();
            if (v == 1) {
                for (auto& c : self->m_counters)
                    c.value = 0;
                self->m_running = true;
            } else if (v == 0) {
                self->m_running = false;
            } else if (v == 3) {
                for (auto& c : self->m_counters)
                    c.latched = c.value & 0xFFFFFFFFFFull;
            }
        });
    for (std::size_t k = 0; k < t->m_counters.size(); ++k)
        space.hook(
            base + l.counters[k].count,
            [self, k](std::uint64_t, unsigned) -> std::uint64_t { return self->m_counters[k].latched & 0xFFFFFFFFu; },
            ignore);
    for (std::uint32_t sel : selects)
        space.hook(
            base + sel, [self, sel](std::uint64_t, unsigned) -> std::uint64_t { return self->selectValue(sel); },
            [self, sel](std::uint64_t, unsigned, std::uint64_t v) {
                self->writeSelect(sel, static_cast<std::uint32_t>(v));
            });
    for (std::size_t p = 0; p < t->m_ports.size(); ++p)
        space.hook(
            base + l.portSelects[p], [self, p](std::uint64_t, unsigned) -> std::uint64_t { return self->m_ports[p]; },
            [self, p](std::uint64_t, unsigned, std::uint64_t v) { self->m_ports[p] = static_cast<std::uint32_t>(v); });
    if (l.nakCounters) {
        space.hook(
            base + l.nakReceived,
            [self](std::uint64_t, unsigned) -> std::uint64_t { return self->nakCount(self->m_nakReceived); }, ignore);
        space.hook(
            base + l.nakGenerated,
            [self](std::uint64_t, unsigned) -> std::uint64_t { return self->nakCount(self->m_nakGenerated); }, ignore);
        space.hook(
            base + l.nakPortSelect, [self](std::uint64_t, unsigned) -> std::uint64_t { return self->m_nakSelect; },
            [self](std::uint64_t, unsigned, std::uint64_t v) {
                if ((v ^ self->m_nakSelect) & 1)
                    ++self->m_nakPulses;
                self->m_nakSelect = static_cast<std::uint32_t>(v);
            });
    }
    return self;
}

PerfCounterBlock& PerfCounterBlock::rate(std::function<std::uint64_t(std::uint32_t)> perSecond)
{
    settle();
    m_rate = std::move(perSecond);
    return *this;
}

PerfCounterBlock& PerfCounterBlock::nakRates(std::uint64_t received, std::uint64_t generated)
{
    m_nakReceived = received;
    m_nakGenerated = generated;
    return *this;
}

void PerfCounterBlock::settle()
{
    const std::uint64_t now = m_clock.now();
    if (m_running && now > m_since)
        for (auto& c : m_counters)
            c.value = (c.value + m_rate(c.code) * (now - m_since) / 1000000000ull) & 0xFFFFFFFFFFull;
    m_since = now;
}

std::uint64_t PerfCounterBlock::count(std::size_t counter) const
{
    const std::uint64_t now = m_clock.now();
    const Counter& c = m_counters.at(counter);
    std::uint64_t v = c.value;
    if (m_running && now > m_since)
        v += m_rate(c.code) * (now - m_since) / 1000000000ull;
    return v & 0xFFFFFFFFFFull;
}

std::uint32_t PerfCounterBlock::selectValue(std::uint32_t offset) const
{
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < m_counters.size(); ++k) {
        const PerfCounterSlot& s = m_layout.counters[k];
        if (s.select != offset)
            continue;
        v |= (m_counters[k].code & 0xFF) << (8 * s.selectByte);
        v |= static_cast<std::uint32_t>((m_counters[k].latched >> 32) & 0xFF) << (16 + 8 * s.selectByte);
    }
    return v;
}

void PerfCounterBlock::writeSelect(std::uint32_t offset, std::uint32_t value)
{
    settle();
    for (std::size_t k = 0; k < m_counters.size(); ++k) {
        const PerfCounterSlot& s = m_layout.counters[k];
        if (s.select != offset)
            continue;
        const std::uint32_t code = (value >> (8 * s.selectByte)) & 0xFF;
        if (code == 0)
            m_counters[k].value = 0; // the reset event clears the counter
        m_counters[k].code = code;
    }
}

std::uint64_t PerfCounterBlock::nakCount(std::uint64_t perSecond) const
{
    return (perSecond * m_clock.now() / 1000000000ull) & 0xFFFFFFFFu;
}

} // namespace hvx::platform::sim
