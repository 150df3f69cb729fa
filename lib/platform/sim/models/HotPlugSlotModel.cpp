// The hot-plug slot model and the KT890 hot-plug register gate.
#include "platform/sim/models/HotPlugSlotModel.h"

#include "platform/sim/PciModel.h"
#include "platform/sim/VirtualClock.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace hvx::platform::sim {

namespace {

constexpr std::uint16_t kAttentionButtonPressed = 1u << 0;
constexpr std::uint16_t kPowerFaultDetected = 1u << 1;
constexpr std::uint16_t kMrlSensorChanged = 1u << 2;
constexpr std::uint16_t kPresenceDetectChanged = 1u << 3;
constexpr std::uint16_t kCommandCompleted = 1u << 4;
constexpr std::uint16_t kMrlSensorState = 1u << 5;
constexpr std::uint16_t kPresenceDetectState = 1u << 6;
constexpr std::uint32_t kNoCommandCompletedSupport = 1u << 18;

unsigned pcieCapability(PciFunction& f)
{
    unsigned cap = f.raw16(0x06) & 0x10 ? f.image()[0x34] & 0xFC : 0;
    for (int step = 0; step < 48 && cap >= 0x40; ++step) {
        if (f.image()[cap] == 0x10)
            return cap;
        cap = f.image()[cap + 1] & 0xFC;
    }
    return 0;
}

// One byte written through the function's masks: read-write bits take the value, write-1-to-clear bits
// written as 1 clear.
void writeMasked(PciFunction& f, unsigned offset, std::uint8_t value)
{
    std::uint8_t& byte = f.image()[offset];
    const std::uint8_t w = f.wmask(offset), c = f.w1cmask(offset);
    byte = std::uint8_t((byte & ~w) | (value & w));
    byte = std::uint8_t(byte & ~(value & c));
}

} // namespace

struct HotPlugSlotModel::State {
    VirtualClock* clock = nullptr;
    PciFunction* port = nullptr;
    unsigned cap = 0;
    HotPlugSlotSpec spec;
    std::multimap<std::uint64_t, HotPlugEvent> events;
    bool commandPending = false;
    std::uint64_t commandDue = 0;
    unsigned commands = 0;

    std::uint16_t status() const { return port->raw16(cap + 0x1A); }
    void setStatus(std::uint16_t value)
    {
        port->image()[cap + 0x1A] = std::uint8_t(value);
        port->image()[cap + 0x1B] = std::uint8_t(value >> 8);
    }
    // Raises what is due by now: the pending command's completion and the scripted events.
    void catchUp()
    {
        const std::uint64_t now = clock->now();
        std::uint16_t s = status();
        if (commandPending && now >= commandDue) {
            commandPending = false;
            s |= kCommandCompleted;
        }
        for (auto it = events.begin(); it != events.end() && it->first <= now; it = events.erase(it)) {
            switch (it->second) {
            case HotPlugEvent::AttentionButton:
                s |= kAttentionButtonPressed;
                break;
            case HotPlugEvent::PowerFault:
                s |= kPowerFaultDetected;
                break;
            case HotPlugEvent::MrlToggle:
                s = std::uint16_t((s ^ kMrlSensorState) | kMrlSensorChanged);
                break;
            case HotPlugEvent::PresenceToggle:
                s = std::uint16_t((s ^ kPresenceDetectState) | kPresenceDetectChanged);
                break;
            }
        }
        setStatus(s);
    }
};

HotPlugSlotModel::HotPlugSlotModel(VirtualClock& clock, PciFunction& port, HotPlugSlotSpec spec)
    : m_state(std::make_shared<State>())
{
    State& s = *m_state;
    s.clock = &clock;
    s.port = &port;
    s.spec = spec;
    s.cap = pcieCapability(port);
    if (!s.cap)
        throw std::runtime_error("hot-plug slot: the port has no PCI Express capability");
    port.set16(s.cap + 0x02, std::uint16_t(port.raw16(s.cap + 0x02) | 0x0100)); // Slot Implemented
    port.set32(s.cap + 0x14, spec.slotCapabilities);
    port.set16(s.cap + 0x1A, spec.present ? kPresenceDetectState : 0);
    const unsigned dword = s.cap + 0x18;
    // The hooks own the slot's state: the model object may be dropped once the machine is described.
    std::shared_ptr<State> state = m_state;
    port.hook(
        dword,
        [state](std::uint64_t address, unsigned width) -> std::uint64_t {
            State* st = state.get();
            st->catchUp();
            std::uint64_t value = 0;
            for (unsigned i = 0; i < width; ++i)
                value |= std::uint64_t(st->port->image()[address + i]) << (8 * i);
            return value;
        },
        [state](std::uint64_t address, unsigned width, std::uint64_t value) {
            State* st = state.get();
            st->catchUp();
            bool control = false;
            for (unsigned i = 0; i < width; ++i) {
                const unsigned offset = unsigned(address) + i;
                writeMasked(*st->port, offset, std::uint8_t(value >> (8 * i)));
                control = control || offset == st->cap + 0x18 || offset == st->cap + 0x19;
            }
            if (control) {
                ++st->commands;
                if (!(st->spec.slotCapabilities & kNoCommandCompletedSupport)) {
                    st->commandPending = true;
                    st->commandDue = st->clock->now() + st->spec.commandNs;
                }
            }
        });
}

void HotPlugSlotModel::at(std::uint64_t nanoseconds, HotPlugEvent event)
{
    m_state->events.emplace(nanoseconds, event);
}

unsigned HotPlugSlotModel::commands() const
{
    return m_state->commands;
}

void gateKT890HotPlugRegisters(PciFunction& function0, PciFunction& function1)
{
    function0.writable(0x4C, 1, 0x01);
    function1.writable(0x90, 1, 0x07);
    PciFunction* f0 = &function0;
    PciFunction* f1 = &function1;
    for (unsigned dword : {0xF0u, 0xF4u, 0x90u}) {
        function1.hook(
            dword,
            [f0, f1](std::uint64_t address, unsigned width) -> std::uint64_t {
                if (!(f0->image()[0x4C] & 1))
                    return ~0ull;
                std::uint64_t value = 0;
                for (unsigned i = 0; i < width; ++i)
                    value |= std::uint64_t(f1->image()[address + i]) << (8 * i);
                return value;
            },
            [f0, f1](std::uint64_t address, unsigned width, std::uint64_t value) {
                if (!(f0->image()[0x4C] & 1))
                    return;
                for (unsigned i = 0; i < width; ++i)
                    writeMasked(*f1, unsigned(address) + i, std::uint8_t(value >> (8 * i)));
            });
    }
}

} // namespace hvx::platform::sim
