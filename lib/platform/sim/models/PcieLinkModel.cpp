// The PCI Express link model.
#include "platform/sim/models/PcieLinkModel.h"

#include <algorithm>
#include <vector>

#include "platform/sim/PciModel.h"
#include "platform/sim/Trace.h"

namespace hvx::platform::sim {

struct PcieLinkModel::State {
    VirtualClock* clock = nullptr;
    PciFunction* port = nullptr;
    PciFunction* below = nullptr;
    PcieLinkSpec spec;
    LinkFault fault = LinkFault::None;
    unsigned lowerSpeed = 1;
    unsigned controllerWidth = 0;
    bool training = false;
    std::uint64_t trainedAt = 0;
    unsigned speed = 0, width = 0;
    bool resetAsserted = false;
    bool disabled = false; // Link Disable set in the port's Link Control
    bool equalised = false;
    bool skipEqualisation = false;
    std::vector<std::function<void(bool)>> listeners;

    static unsigned maxSpeed(PciFunction& f, unsigned cap) { return f.raw32(cap + 0x0C) & 0xF; }
    static unsigned maxWidth(PciFunction& f, unsigned cap) { return (f.raw32(cap + 0x0C) >> 4) & 0x3F; }

    void setStatus(PciFunction& f, unsigned cap, bool active)
    {
        std::uint16_t status = f.raw16(cap + 0x12) & 0xC000; // keep the write-1-to-clear bits
        status |= std::uint16_t(speed & 0xF) | std::uint16_t((width & 0x3F) << 4);
        if (training)
            status |= 0x800;
        if (active)
            status |= 0x2000;
        f.image()[cap + 0x12] = std::uint8_t(status);
        f.image()[cap + 0x13] = std::uint8_t(status >> 8);
    }
    void publish()
    {
        const bool up = !training && fault != LinkFault::LinkDown && speed != 0;
        setStatus(*port, spec.portCapability, up);
        if (spec.belowCapability)
            setStatus(*below, spec.belowCapability, false);
        // Equalisation phases: complete with phases 1-3 at the rates the link reached.
        const unsigned ls2 = spec.portCapability + 0x32;
        std::uint8_t eq = port->image()[ls2] & ~0x1E;
        if (up && speed >= 3)
            eq |= 0x1E;
        port->image()[ls2] = eq;
        if (spec.eq16Status)
            port->image()[spec.eq16Status] =
                std::uint8_t((port->image()[spec.eq16Status] & 0xF0) | (up && speed >= 4 ? 0xF : 0));
        if (spec.eq32Status)
            port->image()[spec.eq32Status] =
                std::uint8_t((port->image()[spec.eq32Status] & 0xF0) | (up && speed >= 5 ? 0xF : 0));
    }
    void finishTraining()
    {
        training = false;
        if (fault == LinkFault::LinkDown || disabled) {
            speed = 0;
            width = 0;
            publish();
            return;
        }
        unsigned target = port->raw16(spec.portCapability + 0x30) & 0xF;
        if (target == 0)
            target = 0xF;
        unsigned s = std::min({target, maxSpeed(*port, spec.portCapability),
                               spec.belowCapability ? maxSpeed(*below, spec.belowCapability) : 0xFu});
        if (fault == LinkFault::LowerSpeed)
            s = std::min(s, lowerSpeed);
        speed = std::max(1u, s);
        unsigned w = std::min(maxWidth(*port, spec.portCapability),
                              spec.belowCapability ? maxWidth(*below, spec.belowCapability) : 0x3Fu);
        if (controllerWidth)
            w = std::min(w, controllerWidth);
        const bool performEq = spec.linkControl3 && (port->image()[spec.linkControl3] & 1);
        equalised = !skipEqualisation && speed >= 3 && (performEq || speed > lastSpeed);
        lastSpeed = speed;
        width = w;
        publish();
        for (const auto& listener : listeners)
            listener(equalised);
    }
    unsigned lastSpeed = 0;
    void update()
    {
        if (training && fault != LinkFault::NeverTrains && clock->now() - trainedAt >= spec.trainNs)
            finishTraining();
    }
    void start()
    {
        training = true;
        trainedAt = clock->now();
        publish();
    }
};

namespace {
// Stores bytes of a configuration write through the function's masks.
void storeMasked(PciFunction& f, unsigned at, unsigned part, std::uint64_t piece)
{
    for (unsigned i = 0; i < part; ++i) {
        const std::uint8_t value = std::uint8_t(piece >> (8 * i));
        std::uint8_t& cfg = f.image()[at + i];
        cfg = std::uint8_t((cfg & ~f.wmask(at + i)) | (value & f.wmask(at + i)));
        cfg = std::uint8_t(cfg & ~(value & f.w1cmask(at + i)));
    }
}
} // namespace

PcieLinkModel::PcieLinkModel(VirtualClock& clock, PciFunction& port, PciFunction& below, PcieLinkSpec spec)
    : m_state(std::make_shared<State>())
{
    State& s = *m_state;
    s.clock = &clock;
    s.port = &port;
    s.below = &below;
    s.spec = spec;
    s.finishTraining();
    const unsigned control = spec.portCapability + 0x10;
    auto state = m_state; // the hooks keep the state alive for the machine's life
    port.hook(
        control,
        [state](std::uint64_t address, unsigned width) -> std::uint64_t {
            state->update();
            std::uint64_t value = 0;
            for (unsigned i = 0; i < width; ++i)
                value |= std::uint64_t(state->port->image()[address + i]) << (8 * i);
            return value;
        },
        [state, control](std::uint64_t address, unsigned width, std::uint64_t value) {
            state->update();
            storeMasked(*state->port, unsigned(address), width, value);
            // Link Disable takes the link down until it is cleared; clearing it retrains the link.
            const bool disable = state->port->image()[control] & 0x10;
            if (disable && !state->disabled) {
                state->disabled = true;
                state->training = false;
                state->speed = 0;
                state->width = 0;
                state->publish();
            } else if (!disable && state->disabled) {
                state->disabled = false;
                state->start();
            }
            // Retrain Link reads 0 and starts training.
            if (address <= control && address + width > control && (value >> (8 * (control - address))) & 0x20) {
                state->port->image()[control] &= std::uint8_t(~0x20);
                state->start();
            }
        });
    // The function below shows the trained link in its own Link Status as soon as training ends.
    if (spec.belowCapability)
        below.hook(spec.belowCapability + 0x10, [state](std::uint64_t address, unsigned width) -> std::uint64_t {
            state->update();
            std::uint64_t value = 0;
            for (unsigned i = 0; i < width; ++i)
                value |= std::uint64_t(state->below->image()[address + i]) << (8 * i);
            return value;
        }, nullptr);
    port.hook(0x3C, nullptr, [state](std::uint64_t address, unsigned width, std::uint64_t value) {
        storeMasked(*state->port, unsigned(address), width, value);
        const bool asserted = state->port->image()[0x3E] & 0x40;
        if (state->resetAsserted && !asserted)
            state->start();
        state->resetAsserted = asserted;
    });
}

void PcieLinkModel::startTraining()
{
    m_state->update();
    m_state->start();
}

void PcieLinkModel::trainTo(unsigned encoding)
{
    m_state->update();
    std::uint8_t& lc2 = m_state->port->image()[m_state->spec.portCapability + 0x30];
    lc2 = std::uint8_t((lc2 & 0xF0) | (encoding & 0xF));
    m_state->start();
}

unsigned PcieLinkModel::targetSpeed(bool below) const
{
    PciFunction* f = below ? m_state->below : m_state->port;
    const unsigned cap = below ? m_state->spec.belowCapability : m_state->spec.portCapability;
    return f && cap ? f->image()[cap + 0x30] & 0xFu : 0;
}

bool PcieLinkModel::equalised() const
{
    m_state->update();
    return m_state->equalised;
}

void PcieLinkModel::skipEqualisation(bool on)
{
    m_state->skipEqualisation = on;
}

void PcieLinkModel::onTrained(std::function<void(bool)> listener)
{
    m_state->listeners.push_back(std::move(listener));
}

void PcieLinkModel::setControllerWidth(unsigned lanes)
{
    m_state->controllerWidth = lanes;
}

void PcieLinkModel::setFault(LinkFault fault, unsigned lowerSpeed)
{
    m_state->fault = fault;
    m_state->lowerSpeed = lowerSpeed;
    if (fault == LinkFault::LinkDown)
        m_state->finishTraining();
}

bool PcieLinkModel::training() const
{
    m_state->update();
    return m_state->training;
}

unsigned PcieLinkModel::speed() const
{
    m_state->update();
    return m_state->speed;
}

unsigned PcieLinkModel::width() const
{
    m_state->update();
    return m_state->width;
}

} // namespace hvx::platform::sim
