// The link-controller block model.
#include "platform/sim/models/LinkControllerModel.h"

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

LinkControllerModel::LinkControllerModel(RegisterSpace& space, PcieLinkModel& link, LinkControllerSpec spec)
    : m_space(space), m_link(link), m_spec(spec)
{
    m_space.reg(spec.stateRegister).onRead([this](std::uint64_t, unsigned) -> std::uint64_t {
        return m_link.training() ? 0x07 : 0x10;
    });
    m_space.reg(spec.widthRegister)
        .value(spec.renegotiation ? 0x200 : 0)
        .onRead([this](std::uint64_t address, unsigned) -> std::uint64_t {
            std::uint32_t v = static_cast<std::uint32_t>(m_space.peek(address));
            if (m_reconfigurePending && !m_reconfigureStuck && !m_link.training())
                m_reconfigurePending = false;
            v = (v & ~0x170u) | (codeOfLanes(m_link.width()) << 4);
            if (m_reconfigurePending)
                v |= 0x100;
            if (m_spec.renegotiation)
                v |= 0x200;
            return v;
        })
        .onWrite([this](std::uint64_t address, unsigned, std::uint64_t value) {
            std::uint32_t v = static_cast<std::uint32_t>(value);
            if (v & 0x100) {
                m_reconfigurePending = true;
                m_link.setControllerWidth(lanesOfCode(v & 7));
                m_link.startTraining();
            }
            m_space.poke(address, v & ~0x100u);
        });
    auto speedRead = [this](std::uint64_t address, unsigned) -> std::uint64_t {
        std::uint32_t v = static_cast<std::uint32_t>(m_space.peek(address));
        if (address == m_spec.speedRegister) {
            const std::uint32_t mask = fieldMask(m_spec.currentWidth) << m_spec.currentShift;
            v = (v & ~mask) | ((currentField() << m_spec.currentShift) & mask);
        }
        if (address == m_spec.initiateRegister) {
            if (m_initiatePending && !m_initiateStuck && !m_link.training())
                m_initiatePending = false;
            v = m_initiatePending ? (v | (1u << m_spec.initiateBit)) : (v & ~(1u << m_spec.initiateBit));
        }
        return v;
    };
    auto speedWrite = [this](std::uint64_t address, unsigned, std::uint64_t value) {
        std::uint32_t v = static_cast<std::uint32_t>(value);
        if (address == m_spec.initiateRegister && (v & (1u << m_spec.initiateBit))) {
            ++m_speedChanges;
            const std::uint32_t s = address == m_spec.speedRegister ? v : static_cast<std::uint32_t>(m_space.peek(m_spec.speedRegister));
            unsigned field = (s >> m_spec.targetShift) & fieldMask(m_spec.targetWidth);
            unsigned code = field < m_spec.targetCodes.size() ? m_spec.targetCodes[field] : field;
            m_initiatePending = true;
            m_link.trainTo(code + 1);
            v &= ~(1u << m_spec.initiateBit);
        }
        m_space.poke(address, v);
    };
    m_space.reg(spec.speedRegister).value(spec.speedValue).onRead(speedRead).onWrite(speedWrite);
    if (spec.initiateRegister != spec.speedRegister)
        m_space.reg(spec.initiateRegister).onRead(speedRead).onWrite(speedWrite);
}

std::uint32_t LinkControllerModel::currentField() const
{
    const unsigned speed = m_link.speed();
    const unsigned code = speed ? speed - 1 : 0;
    return code < m_spec.currentCodes.size() ? m_spec.currentCodes[code] : code;
}

} // namespace hvx::platform::sim
