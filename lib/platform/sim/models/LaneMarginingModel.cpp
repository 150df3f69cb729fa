// The Lane Margining at the Receiver model.
#include "platform/sim/models/LaneMarginingModel.h"

#include "platform/sim/PciModel.h"
#include "platform/sim/Trace.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace hvx::platform::sim {

namespace {

struct LaneRegisters {
    std::uint16_t control = 0;
    std::uint16_t status = 0;   // the last answer shown
    std::uint16_t previous = 0; // shown until the answer to a new command is due
    std::uint64_t writtenAt = 0;
    bool pending = false;
    unsigned errorLimit = 4;
};

} // namespace

struct LaneMarginingModel::State {
    VirtualClock* clock = nullptr;
    PciFunction* port = nullptr;
    LaneMarginingSpec spec;
    MarginFault fault = MarginFault::None;
    std::vector<LaneRegisters> lanes;

    unsigned linkSpeed() const { return port->raw16(spec.pcieCapability + 0x12) & 0xF; }
    unsigned linkWidth() const
    {
        const unsigned negotiated = (port->raw16(spec.pcieCapability + 0x12) >> 4) & 0x3F;
        return negotiated ? negotiated : unsigned(lanes.size());
    }
    double bitRate() const
    {
        switch (linkSpeed()) {
        case 1: return 2.5e9;
        case 2: return 5.0e9;
        case 3: return 8.0e9;
        case 4: return 16.0e9;
        case 5: return 32.0e9;
        case 6: return 64.0e9;
        default: return 0.0;
        }
    }
    MarginReceiverSpec* receiverSpec(unsigned number)
    {
        MarginReceiverSpec* rx = number == 1 ? &spec.receiver1 : number == 6 ? &spec.receiver6 : nullptr;
        return rx && rx->present ? rx : nullptr;
    }
    unsigned logicalLane(unsigned registerLane) const
    {
        const unsigned width = linkWidth();
        return spec.reversed && registerLane < width ? width - 1 - registerLane : registerLane;
    }
    const LaneEye& eyeOf(const MarginReceiverSpec& rx, unsigned registerLane) const
    {
        auto found = rx.laneEyes.find(logicalLane(registerLane));
        return found == rx.laneEyes.end() ? rx.eye : found->second;
    }
    std::uint8_t capabilitiesOf(const MarginReceiverSpec& rx, unsigned registerLane) const
    {
        auto found = rx.laneCapabilities.find(logicalLane(registerLane));
        return found == rx.laneCapabilities.end() ? rx.capabilities : found->second;
    }

    static std::uint8_t report(const MarginReceiverSpec& rx, std::uint8_t caps, std::uint8_t payload)
    {
        switch (payload) {
        case 0x88: return caps & 0x1F;
        case 0x89: return rx.voltageSteps & 0x7F;
        case 0x8A: return rx.timingSteps & 0x3F;
        case 0x8B: return rx.maxTimingOffset & 0x7F;
        case 0x8C: return rx.maxVoltageOffset & 0x7F;
        case 0x8D: return rx.sampleRateVoltage & 0x3F;
        case 0x8E: return rx.sampleRateTiming & 0x3F;
        case 0x8F: return rx.sampleCount & 0x7F;
        case 0x90: return rx.maxLanes & 0x1F;
        default: return 0;
        }
    }

    // Execution status and error count of a step `beyond` steps past the eye, `elapsed` after the answer.
    std::uint8_t stepPayload(LaneRegisters& lane, unsigned beyond, std::uint64_t elapsed) const
    {
        if (elapsed < spec.setupNs)
            return 0x40; // set-up
        const double seconds = double(elapsed - spec.setupNs) * 1e-9;
        const double errors = seconds * bitRate() * spec.errorRate * double(beyond);
        const unsigned count = errors >= 63.0 ? 63u : unsigned(errors);
        if (count > lane.errorLimit)
            return std::uint8_t(count); // 00: error count limit exceeded
        return std::uint8_t(0x80 | count);
    }

    std::uint16_t answer(unsigned registerLane)
    {
        LaneRegisters& lane = lanes[registerLane];
        if (!lane.pending)
            return lane.status;
        const std::uint64_t now = clock->now();
        if (now < lane.writtenAt + spec.latencyNs)
            return lane.previous;
        if (fault == MarginFault::SilentReceiver)
            return lane.previous;
        unsigned receiver = lane.control & 7u;
        unsigned type = (lane.control >> 3) & 7u;
        std::uint8_t payload = std::uint8_t(lane.control >> 8);
        const std::uint64_t elapsed = now - lane.writtenAt - spec.latencyNs;
        if (receiver != 0) {
            MarginReceiverSpec* rx = receiverSpec(receiver);
            if (!rx)
                return lane.previous; // retimers and unknown receivers never answer
            const std::uint8_t caps = capabilitiesOf(*rx, registerLane);
            const LaneEye& eye = eyeOf(*rx, registerLane);
            switch (type) {
            case 1: payload = report(*rx, caps, payload); break;
            case 2:
                if ((payload & 0xC0) == 0xC0)
                    lane.errorLimit = payload & 0x3Fu;
                break;
            case 3: {
                const unsigned steps = payload & 0x3Fu;
                const bool left = payload & 0x40;
                if (steps > rx->timingSteps || (left && !(caps & 0x04)) || rx->nakTimingSteps.count(steps)) {
                    payload = 0xC0;
                    break;
                }
                const unsigned edge = left ? eye.left : eye.right;
                payload = stepPayload(lane, steps > edge ? steps - edge : 0, elapsed);
                break;
            }
            case 4: {
                const unsigned steps = payload & 0x7Fu;
                const bool down = payload & 0x80;
                if (!(caps & 0x01) || steps > rx->voltageSteps || (down && !(caps & 0x02)) ||
                    rx->nakVoltageSteps.count(steps)) {
                    payload = 0xC0;
                    break;
                }
                const unsigned edge = down ? eye.down : eye.up;
                payload = stepPayload(lane, steps > edge ? steps - edge : 0, elapsed);
                break;
            }
            default: break; // No Command and vendor commands are echoed
            }
        }
        if (fault == MarginFault::WrongType)
            type = (type + 1) & 7u;
        if (fault == MarginFault::WrongReceiver)
            receiver = receiver == 1 ? 6 : 1;
        lane.status = std::uint16_t(receiver | type << 3 | unsigned(payload) << 8);
        // Parameter reports and settings are answered once; steps keep counting.
        if (type != 3 && type != 4)
            lane.pending = false;
        return lane.status;
    }

    void command(unsigned registerLane, std::uint16_t control)
    {
        LaneRegisters& lane = lanes[registerLane];
        lane.previous = lane.status;
        lane.control = control & 0xFF3F; // the usage model bit reads 0
        lane.writtenAt = clock->now();
        lane.pending = true;
        const unsigned type = (control >> 3) & 7u;
        const bool dropLane = spec.dropSpeedLane < 0 || logicalLane(registerLane) == unsigned(spec.dropSpeedLane);
        if (type == 3 && (control & 7u) != 0 && dropLane && spec.dropSpeedAtStep >= 0 &&
            unsigned((control >> 8) & 0x3F) == unsigned(spec.dropSpeedAtStep)) {
            const unsigned at = spec.pcieCapability + 0x12;
            port->image()[at] = std::uint8_t((port->image()[at] & 0xF0) | (spec.dropToSpeed & 0xF));
        }
    }

    void store(unsigned registerLane)
    {
        const unsigned at = spec.offset + 8 + 4 * registerLane;
        const LaneRegisters& lane = lanes[registerLane];
        port->image()[at] = std::uint8_t(lane.control);
        port->image()[at + 1] = std::uint8_t(lane.control >> 8);
        port->image()[at + 2] = std::uint8_t(lane.status);
        port->image()[at + 3] = std::uint8_t(lane.status >> 8);
    }
};

LaneMarginingModel::LaneMarginingModel(VirtualClock& clock, PciFunction& port, LaneMarginingSpec spec)
    : m_state(std::make_shared<State>())
{
    State& s = *m_state;
    s.clock = &clock;
    s.port = &port;
    s.spec = spec;
    const unsigned maxWidth = (port.raw32(spec.pcieCapability + 0x0C) >> 4) & 0x3F;
    s.lanes.resize(std::min(maxWidth ? maxWidth : 1u, 32u));
    if (spec.offset < 0x100 || spec.offset + 8 + 4 * s.lanes.size() > 0x1000 || (spec.offset & 3))
        throw std::runtime_error("lane margining: capability offset out of range");

    // Join the end of the extended capability list.
    if (spec.offset != 0x100) {
        unsigned at = 0x100;
        if ((port.raw32(at) & 0xFFFF) == 0 || port.raw32(at) == 0xFFFFFFFF)
            throw std::runtime_error("lane margining: the function has no extended capability list to join");
        for (int guard = 0; guard < 1024; ++guard) {
            const unsigned next = port.raw32(at) >> 20;
            if (next == 0 || next == spec.offset)
                break;
            at = next;
        }
        const std::uint32_t header = (port.raw32(at) & 0x000FFFFF) | std::uint32_t(spec.offset) << 20;
        port.set32(at, header);
    }
    port.set32(spec.offset, 0x00010027);
    port.set16(spec.offset + 4, spec.portCapabilities);
    port.set16(spec.offset + 6, spec.portStatus);

    // The hooks keep the state alive: a model built by the machine loader outlives its builder.
    std::shared_ptr<State> shared = m_state;
    for (unsigned lane = 0; lane < s.lanes.size(); ++lane) {
        const unsigned base = spec.offset + 8 + 4 * lane;
        port.set32(base, 0);
        port.hook(
            base,
            [shared, lane, base](std::uint64_t address, unsigned width) -> std::uint64_t {
                State* state = shared.get();
                state->answer(lane);
                state->store(lane);
                const std::uint32_t dword = state->port->raw32(base);
                return (dword >> (8 * (address - base))) & (width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1);
            },
            [shared, lane, base](std::uint64_t address, unsigned width, std::uint64_t value) {
                State* state = shared.get();
                if (address - base >= 2)
                    return; // the status half is read-only
                std::uint16_t control = state->lanes[lane].control;
                if (address == base && width >= 2)
                    control = std::uint16_t(value);
                else if (address == base)
                    control = std::uint16_t((control & 0xFF00) | (value & 0xFF));
                else
                    control = std::uint16_t((control & 0x00FF) | (value & 0xFF) << 8);
                state->command(lane, control);
                state->store(lane);
            });
    }
}

void LaneMarginingModel::setFault(MarginFault fault)
{
    m_state->fault = fault;
}

MarginReceiverSpec& LaneMarginingModel::receiver(unsigned number)
{
    return number == 6 ? m_state->spec.receiver6 : m_state->spec.receiver1;
}

void LaneMarginingModel::setDropSpeedAtStep(int step, int lane, unsigned speed)
{
    m_state->spec.dropSpeedAtStep = step;
    m_state->spec.dropSpeedLane = lane;
    m_state->spec.dropToSpeed = speed;
}

unsigned LaneMarginingModel::errorLimit(unsigned registerLane) const
{
    return registerLane < m_state->lanes.size() ? m_state->lanes[registerLane].errorLimit : 0;
}

unsigned LaneMarginingModel::laneCount() const
{
    return unsigned(m_state->lanes.size());
}

} // namespace hvx::platform::sim
