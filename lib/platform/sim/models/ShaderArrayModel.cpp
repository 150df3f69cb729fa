// The shader-array registers of a simulated GPU behind its bank selector.
#include "platform/sim/models/ShaderArrayModel.h"

namespace hvx::platform::sim {

namespace {
constexpr std::uint32_t kSelector = 0xC200;
constexpr std::uint32_t kCcSaDisable = 0x2249, kUserSaDisable = 0x224A, kCcArrayConfig = 0x226F,
                        kUserArrayConfig = 0x2270, kWgpMask = 0x24D5;
} // namespace

ShaderArrayModel::ShaderArrayModel(RegisterSpace&, ShaderArrayGeometry geometry)
    : m_geometry(geometry), m_inactive(new std::uint32_t[geometry.engines * geometry.arraysPerEngine]())
{
}

std::shared_ptr<ShaderArrayModel> addShaderArrays(RegisterSpace& regs, ShaderArrayGeometry geometry)
{
    auto model = std::make_shared<ShaderArrayModel>(regs, geometry);
    regs.reg(kSelector * 4).value(0xE0000000u).onWrite([model](std::uint64_t, unsigned, std::uint64_t value) {
        model->m_selector = static_cast<std::uint32_t>(value);
        ++model->m_selections;
    });
    regs.reg(kSelector * 4).onRead([model](std::uint64_t, unsigned) -> std::uint64_t { return model->m_selector; });
    for (std::uint32_t reg : {kCcSaDisable, kUserSaDisable, kCcArrayConfig, kUserArrayConfig, kWgpMask})
        regs.reg(reg * 4).onRead([model, reg](std::uint64_t, unsigned) -> std::uint64_t { return model->read(reg); });
    return model;
}

unsigned ShaderArrayModel::bank() const
{
    const unsigned array = (m_selector >> 8) & 0xFF;
    const unsigned engine = (m_selector >> 16) & 0xFF;
    if (engine >= m_geometry.engines || array >= m_geometry.arraysPerEngine)
        return ~0u;
    return engine * m_geometry.arraysPerEngine + array;
}

std::uint32_t ShaderArrayModel::read(std::uint32_t reg)
{
    const unsigned b = bank();
    switch (reg) {
    case kCcSaDisable:
        return (m_saDisable & 0xFF) << 8;
    case kUserSaDisable:
        return 0;
    case kCcArrayConfig:
        return b == ~0u ? 0xFFFF0000u : m_inactive[b] << 16;
    case kUserArrayConfig:
        return 0;
    default: {
        const std::uint32_t all = (1u << m_geometry.wgpsPerArray) - 1;
        return b == ~0u ? 0 : all & ~m_inactive[b];
    }
    }
}

void ShaderArrayModel::disableWgp(unsigned engine, unsigned array, unsigned wgp)
{
    m_inactive[engine * m_geometry.arraysPerEngine + array] |= 1u << wgp;
}

void ShaderArrayModel::disableArray(unsigned engine, unsigned array)
{
    m_saDisable |= 1u << (engine * m_geometry.arraysPerEngine + array);
}

} // namespace hvx::platform::sim
