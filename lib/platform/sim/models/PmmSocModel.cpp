// The SoC SMU model of the status page.
#include "platform/sim/models/PmmSocModel.h"

#include "platform/sim/PciModel.h"
#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

namespace {

constexpr std::uint32_t kNbSmuControl = 0x4D, kNbSmuData = 0x4E;
constexpr std::uint32_t kSmcStatus = 0x4EC, kSmcVersion = 0x30C;

void receive(PmmSocModel::State& st, std::uint32_t reg, std::uint16_t data)
{
    st.nbWrites.emplace_back(reg, data);
    switch (reg) {
    case 1:
        if (data == 1) {
            st.image.clear();
        } else if (data == 2) {
            st.smc[kSmcStatus] |= 0x100;
            std::uint32_t word = 0;
            for (std::uint32_t i = 0; i < 4; ++i) {
                auto it = st.image.find(0x9000 + i);
                word = (word << 8) | (it == st.image.end() ? 0u : it->second);
            }
            st.smc[kSmcVersion] = word;
        }
        break;
    case 11:
        st.cursor = data;
        break;
    case 5:
    case 6:
        st.image[st.cursor] = static_cast<std::uint8_t>(data & 0xFF);
        st.image[st.cursor + 1] = static_cast<std::uint8_t>(data >> 8);
        st.cursor += 2;
        break;
    default:
        break;
    }
}

void writeMisc(PmmSocModel::State& st, std::uint32_t reg, std::uint32_t value)
{
    const std::uint32_t previous = st.misc[reg];
    st.misc[reg] = value;
    if (reg != kNbSmuControl || ((previous ^ value) & (1u << 24)) == 0)
        return;
    const std::uint32_t target = (value >> 16) & 0xFF;
    if (value & (1u << 25)) {
        st.nbSmu[target] = static_cast<std::uint16_t>(value & 0xFFFF);
        receive(st, target, static_cast<std::uint16_t>(value & 0xFFFF));
    } else {
        st.misc[kNbSmuData] = st.nbSmu[target] | static_cast<std::uint32_t>(st.nbSmu[target + 1]) << 16;
    }
}

void complete(PmmSocModel::State& st)
{
    st.status = 3;
    if (((st.message >> 1) & 0xFF) == 16)
        st.smc[kSmcStatus] |= 0x01;
}

} // namespace

PmmSocModel::PmmSocModel(PciFunction& host, RegisterSpace& aperture, const PmmSocSpec& spec)
    : m_state(std::make_shared<State>())
{
    auto st = m_state;
    st->spec = spec;
    st->smc[kSmcVersion] = spec.installedVersion;
    host.hook(
        0x60, [st](std::uint64_t, unsigned) -> std::uint64_t { return st->miscIndex; },
        [st](std::uint64_t, unsigned, std::uint64_t value) { st->miscIndex = static_cast<std::uint32_t>(value); });
    host.hook(
        0x64, [st](std::uint64_t, unsigned) -> std::uint64_t { return st->misc[st->miscIndex & 0x7F]; },
        [st](std::uint64_t, unsigned, std::uint64_t value) {
            if (st->miscIndex & 0x80)
                writeMisc(*st, st->miscIndex & 0x7F, static_cast<std::uint32_t>(value));
        });
    aperture.reg(0x100)
        .onRead([st](std::uint64_t, unsigned) -> std::uint64_t { return st->smcIndex; })
        .onWrite([st](std::uint64_t, unsigned, std::uint64_t value) { st->smcIndex = static_cast<std::uint32_t>(value); });
    aperture.reg(0x104)
        .onRead([st](std::uint64_t, unsigned) -> std::uint64_t { return st->smc[st->smcIndex]; })
        .onWrite([st](std::uint64_t, unsigned, std::uint64_t value) {
            st->smc[st->smcIndex] = static_cast<std::uint32_t>(value);
        });
    aperture.reg(0x120)
        .onRead([st](std::uint64_t, unsigned) -> std::uint64_t { return st->message; })
        .onWrite([st](std::uint64_t, unsigned, std::uint64_t value) {
            const bool request = (value & 1) && !(st->message & 1);
            st->message = static_cast<std::uint32_t>(value);
            if (!request)
                return;
            st->messages.push_back((st->message >> 1) & 0xFF);
            st->status = 0;
            st->pending = st->spec.messagePolls;
            if (st->pending == 0)
                complete(*st);
        });
    aperture.reg(0x124).onRead([st](std::uint64_t, unsigned) -> std::uint64_t {
        const std::uint32_t now = st->status;
        if (st->pending > 0 && --st->pending == 0)
            complete(*st);
        return now;
    });
}

} // namespace hvx::platform::sim
