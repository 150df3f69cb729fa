// A simulated ring-oscillator array: it decodes the scans it receives with its own bit arithmetic.
#include "platform/sim/models/RingOscillatorArray.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/ChipsetModels.h"

namespace hvx::platform::sim {

namespace {

// Bits lsb..lsb+width-1 of a scan (bit k is the k-th bit shifted in).
std::uint32_t field(const std::vector<bool>& bits, std::uint32_t lsb, unsigned width)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        if (lsb + i < bits.size() && bits[lsb + i])
            value |= 1u << i;
    return value;
}

} // namespace

std::shared_ptr<RingOscillatorArray> RingOscillatorArray::attach(RegisterSpace& space, std::uint64_t base,
                                                                 RingOscillatorSpec spec)
{
    const RingOscillatorLayout* layout = ringOscillatorLayout(spec.kind);
    if (layout == nullptr)
        throw std::invalid_argument("ringOscillators: unknown kind " + spec.kind);
    auto model = std::make_shared<RingOscillatorArray>(space, base, std::move(spec), *layout);
    RingOscillatorArray* self = model.get();
    model->m_tap->callbackRegister(
        model->m_spec.instruction, [self]() { return self->capture(); },
        [self](const std::vector<bool>& bits) { self->update(bits); });
    // The space's TMS hook holds the model (and with it the TAP), so both live as long as the space.
    space.reg(base + 0x10).onWrite([model](std::uint64_t, unsigned, std::uint64_t value) {
        model->tap().clockWord(static_cast<std::uint32_t>(value));
    });
    return model;
}

RingOscillatorArray::RingOscillatorArray(RegisterSpace& space, std::uint64_t base, RingOscillatorSpec spec,
                                         const RingOscillatorLayout& layout)
    : m_tap(std::make_shared<JtagTap>(space, base)), m_spec(std::move(spec)), m_layout(layout),
      m_types(layout.selectorCount, 0), m_configs(layout.selectorCount, 0), m_counts(layout.countFieldCount, 0),
      m_armedBlocks(layout.enableCount, false)
{
}

unsigned RingOscillatorArray::blockOf(unsigned counter, unsigned blocks) const
{
    return static_cast<unsigned>(std::uint64_t{counter} * blocks / m_layout.counterCount);
}

void RingOscillatorArray::update(const std::vector<bool>& bits)
{
    const std::size_t width = bits.size();
    if (width == m_layout.selectionWidth) {
        for (unsigned i = 0; i < m_layout.selectorCount; ++i) {
            const std::uint32_t p = m_layout.selectors[i];
            m_configs[i] = field(bits, p, 2);
            m_types[i] = field(bits, p - 4, 4);
        }
    } else if (width == m_layout.countWidth) {
        for (unsigned b = 0; b < m_layout.countFieldCount; ++b)
            m_counts[b] = field(bits, m_layout.countFields[b], 8);
        if (m_layout.countStarts) {
            m_armedBlocks.assign(m_armedBlocks.size(), true);
            m_armed = true;
            m_programmedType = m_types.empty() ? 0 : m_types[0];
        }
    } else if (width == m_layout.captureWidth) {
        if (m_armed)
            ++m_captures;
    } else if (width == m_layout.controlWidth) {
        bool any = false;
        for (unsigned b = 0; b < m_layout.enableCount; ++b) {
            m_armedBlocks[b] = bits[m_layout.enableBits[b]];
            any = any || m_armedBlocks[b];
        }
        // Arming latches the type the selectors hold; the first selector tells which one was programmed.
        m_armed = any;
        if (any)
            m_programmedType = m_types.empty() ? 0 : m_types[0];
    }
}

std::uint32_t RingOscillatorArray::counterValue(unsigned k) const
{
    if (!m_armed || k >= m_layout.counterCount || k >= m_spec.frequencies.size())
        return 0;
    if (k < m_types.size() && m_types[k] != m_programmedType)
        return 0;
    // Counters spread evenly over the enable bits and, separately, over the count fields (a chip may
    // have one enable bit more than count fields).
    const unsigned enable = blockOf(k, m_layout.enableCount);
    if (enable >= m_armedBlocks.size() || !m_armedBlocks[enable])
        return 0;
    const unsigned block = blockOf(k, m_layout.countFieldCount);
    const std::uint32_t count = block < m_counts.size() ? m_counts[block] : 0;
    const double value = m_spec.frequencies[k] * (count + 6) / 5.0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0x1FFFFFFFu);
}

std::vector<bool> RingOscillatorArray::capture()
{
    std::vector<bool> bits(m_layout.captureWidth, false);
    if (!m_armed)
        return bits;
    for (unsigned k = 0; k < m_layout.counterCount; ++k) {
        const std::uint32_t value = counterValue(k);
        const std::uint32_t c = m_layout.counters[k];
        for (unsigned i = 0; i < 29; ++i)
            if (c + i < bits.size())
                bits[c + i] = (value >> i) & 1u;
    }
    return bits;
}

void loadRingOscillators(const std::string& jsonObject, MachineBuilder& b)
{
    const nlohmann::json c = nlohmann::json::parse(jsonObject);
    RegisterSpace* space = b.machine().space(c.at("space").get<std::string>());
    if (space == nullptr)
        throw std::runtime_error("ringOscillators: no register space " + c.at("space").get<std::string>());
    RingOscillatorSpec spec;
    spec.kind = c.value("kind", spec.kind);
    const RingOscillatorLayout* layout = ringOscillatorLayout(spec.kind);
    if (layout == nullptr)
        throw std::runtime_error("ringOscillators: kind is one of tarsa21, tarsa22, tarsa23, tarsa24, kz200");
    const std::uint64_t base = c.value("base", std::uint64_t{0x1600});
    if (base > 0xFFFFFFF)
        throw std::runtime_error("ringOscillators: base above 0xFFFFFFF");
    if (c.contains("frequencies")) {
        const auto& list = c.at("frequencies");
        if (!list.is_array() || list.size() > layout->counterCount)
            throw std::runtime_error("ringOscillators: frequencies is a list of at most one value per counter");
        for (const auto& f : list) {
            const double mhz = f.get<double>();
            if (!(mhz >= 0.0 && mhz <= 100000.0))
                throw std::runtime_error("ringOscillators: a frequency lies in 0..100000 MHz");
            spec.frequencies.push_back(mhz);
        }
    }
    if (c.contains("frequency")) {
        // One frequency for every counter, with a small per-counter spread so the columns differ.
        const double mhz = c.at("frequency").get<double>();
        const double spread = c.value("spread", 0.0);
        if (!(mhz >= 0.0 && mhz <= 100000.0) || !(spread >= 0.0 && spread <= 1000.0))
            throw std::runtime_error("ringOscillators: frequency 0..100000 MHz, spread 0..1000 MHz");
        spec.frequencies.clear();
        for (unsigned k = 0; k < layout->counterCount; ++k)
            spec.frequencies.push_back(mhz + static_cast<double>((k * 37) % 11) * spread / 10.0);
    }
    RingOscillatorArray::attach(*space, base, spec);
}

} // namespace hvx::platform::sim
