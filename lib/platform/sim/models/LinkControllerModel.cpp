// The link-controller block model.
#include "platform/sim/models/LinkControllerModel.h"

#include <array>

namespace hvx::platform::sim {

namespace {
std::uint32_t fieldMask(unsigned width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}
unsigned lanesOfCode(unsigned code)
{
    static const unsigned lanes[] = {0, 1, 2, 4, 8, 12, 16, 32};
    return code < 8 ? lanes[code] : 0;
}
unsigned codeOfLanes(unsigned lanes)
{
    for (unsigned code = 1; code < 8; ++code)
        if (lanesOfCode(code) == lanes)
            return code;
    return 0;
}
} // namespace

struct LinkControllerModel::State {
    State(RegisterSpace& s, PcieLinkModel l, LinkControllerSpec sp) : space(s), link(std::move(l)), spec(std::move(sp))
    {
    }
    RegisterSpace& space;
    PcieLinkModel link;
    LinkControllerSpec spec;
    bool initiateStuck = false;
    bool reconfigureStuck = false;
    bool initiatePending = false;
    bool reconfigurePending = false;
    unsigned speedChanges = 0;
    std::array<std::uint8_t, 24> history{};
    std::array<std::uint8_t, 16> lanePresets{};

    // A training that brought the link up: its states go in front of the history (newest first), and an
    // equalisation sets every lane's preset, to the forced one where a force bit of the rate is set.
    void trained(bool equalised)
    {
        static const std::uint8_t plain[] = {0x10, 0x22, 0x21, 0x20};
        static const std::uint8_t withEq[] = {0x10, 0x22, 0x21, 0x20, 0x37, 0x36, 0x35, 0x20};
        const std::uint8_t* states = equalised ? withEq : plain;
        const std::size_t count = equalised ? std::size(withEq) : std::size(plain);
        std::array<std::uint8_t, 24> next{};
        for (std::size_t i = 0; i < next.size(); ++i)
            next[i] = i < count ? states[i] : history[i - count];
        history = next;
        if (!equalised)
            return;
        unsigned preset = spec.defaultPreset & 0xF;
        const unsigned rate = link.speed();
        for (const ForcedPresetField& f : spec.forcedPresets) {
            const std::uint32_t v = static_cast<std::uint32_t>(space.peek(f.address));
            if ((f.rate == 0 || f.rate == rate) && ((v >> f.forceBit) & 1)) {
                preset = (v >> f.presetShift) & 0xF;
                break;
            }
        }
        lanePresets.fill(static_cast<std::uint8_t>(preset));
    }
    std::uint32_t historyWord(unsigned n) const
    {
        std::uint32_t v = 0;
        for (unsigned k = 0; k < 4; ++k)
            v |= std::uint32_t(history[4 * n + k]) << (8 * k);
        return v;
    }

    std::uint32_t currentField()
    {
        const unsigned speed = link.speed();
        const unsigned code = speed ? speed - 1 : 0;
        return code < spec.currentCodes.size() ? spec.currentCodes[code] : code;
    }
};

LinkControllerModel::LinkControllerModel(RegisterSpace& space, PcieLinkModel link, LinkControllerSpec spec)
    : m_state(std::make_shared<State>(space, std::move(link), std::move(spec)))
{
    auto st = m_state;
    const LinkControllerSpec& sp = st->spec;
    if (sp.history || sp.laneStatusRegister) {
        st->trained(st->link.equalised());
        std::weak_ptr<State> weak = st;
        st->link.onTrained([weak](bool equalised) {
            if (auto state = weak.lock())
                state->trained(equalised);
        });
    }
    // Byte 0 of LC_STATE0 is the current state.
    space.reg(sp.stateRegister).onRead([st](std::uint64_t, unsigned) -> std::uint64_t {
        const std::uint32_t current = st->link.training() ? 0x07 : 0x10;
        return st->spec.history ? (st->historyWord(0) & ~0xFFu) | current : current;
    });
    if (sp.history)
        for (unsigned n = 1; n < 6; ++n)
            space.reg(sp.stateRegister + 4 * n).onRead([st, n](std::uint64_t, unsigned) -> std::uint64_t {
                st->link.training(); // a finished training lands first
                return st->historyWord(n);
            });
    if (sp.laneStatusRegister) {
        space.reg(sp.laneSelectRegister);
        space.reg(sp.laneStatusRegister).onRead([st](std::uint64_t address, unsigned) -> std::uint64_t {
            st->link.training();
            const std::uint32_t select = static_cast<std::uint32_t>(st->space.peek(st->spec.laneSelectRegister)) >> 16;
            std::uint32_t v = static_cast<std::uint32_t>(st->space.peek(address)) & ~0xFu;
            unsigned lane = 0;
            while (lane < 16 && !((select >> lane) & 1))
                ++lane;
            // Lanes outside the trained width (or none selected) show no preset.
            return v | (lane < 16 && lane < st->link.width() ? st->lanePresets[lane] : 0xFu);
        });
    }
    space.reg(sp.widthRegister)
        .value(sp.renegotiation ? 0x200 : 0)
        .onRead([st](std::uint64_t address, unsigned) -> std::uint64_t {
            std::uint32_t v = static_cast<std::uint32_t>(st->space.peek(address));
            if (st->reconfigurePending && !st->reconfigureStuck && !st->link.training())
                st->reconfigurePending = false;
            v = (v & ~0x170u) | (codeOfLanes(st->link.width()) << 4);
            if (st->reconfigurePending)
                v |= 0x100;
            if (st->spec.renegotiation)
                v |= 0x200;
            return v;
        })
        .onWrite([st](std::uint64_t address, unsigned, std::uint64_t value) {
            const std::uint32_t v = static_cast<std::uint32_t>(value);
            if (v & 0x100) {
                st->reconfigurePending = true;
                st->link.setControllerWidth(lanesOfCode(v & 7));
                st->link.startTraining();
            }
            st->space.poke(address, v & ~0x100u);
        });
    auto speedRead = [st](std::uint64_t address, unsigned) -> std::uint64_t {
        std::uint32_t v = static_cast<std::uint32_t>(st->space.peek(address));
        const LinkControllerSpec& s = st->spec;
        if (address == s.speedRegister) {
            const std::uint32_t mask = fieldMask(s.currentWidth) << s.currentShift;
            v = (v & ~mask) | ((st->currentField() << s.currentShift) & mask);
            if (s.advertisedWidth) {
                const unsigned speed = st->link.speed();
                const unsigned code = speed ? speed - 1 : 0;
                const unsigned field = code < s.advertisedCodes.size() ? s.advertisedCodes[code] : code;
                const std::uint32_t adv = fieldMask(s.advertisedWidth) << s.advertisedShift;
                v = (v & ~adv) | ((field << s.advertisedShift) & adv);
            }
        }
        if (address == s.initiateRegister) {
            if (st->initiatePending && !st->initiateStuck && !st->link.training())
                st->initiatePending = false;
            v = st->initiatePending ? (v | (1u << s.initiateBit)) : (v & ~(1u << s.initiateBit));
        }
        return v;
    };
    auto speedWrite = [st](std::uint64_t address, unsigned, std::uint64_t value) {
        std::uint32_t v = static_cast<std::uint32_t>(value);
        const LinkControllerSpec& s = st->spec;
        if (address == s.initiateRegister && (v & (1u << s.initiateBit))) {
            ++st->speedChanges;
            const std::uint32_t speed =
                address == s.speedRegister ? v : static_cast<std::uint32_t>(st->space.peek(s.speedRegister));
            st->initiatePending = true;
            if (s.linkControl2Target && !((speed >> s.enableBit) & 1)) {
                const unsigned target = st->link.targetSpeed(s.linkControl2Target == 2);
                st->link.trainTo(target ? target : 1);
            } else {
                const unsigned field = (speed >> s.targetShift) & fieldMask(s.targetWidth);
                const unsigned code = field < s.targetCodes.size() ? s.targetCodes[field] : field;
                st->link.trainTo(code + 1);
            }
            v &= ~(1u << s.initiateBit);
        }
        st->space.poke(address, v);
    };
    space.reg(sp.speedRegister).value(sp.speedValue).onRead(speedRead).onWrite(speedWrite);
    if (sp.initiateRegister != sp.speedRegister)
        space.reg(sp.initiateRegister).onRead(speedRead).onWrite(speedWrite);
}

void LinkControllerModel::initiateStuck(bool on)
{
    m_state->initiateStuck = on;
}

void LinkControllerModel::reconfigureStuck(bool on)
{
    m_state->reconfigureStuck = on;
}

unsigned LinkControllerModel::speedChanges() const
{
    return m_state->speedChanges;
}

void gpuBusy(RegisterSpace& registers, unsigned reads, std::uint64_t address)
{
    auto left = std::make_shared<unsigned>(reads);
    registers.reg(address).onRead([left](std::uint64_t, unsigned) -> std::uint64_t {
        if (*left == 0)
            return 0;
        if (*left != ~0u)
            --*left;
        return 0x80000000u;
    });
}

} // namespace hvx::platform::sim
