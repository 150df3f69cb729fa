// The on-die temperature sensors of a simulated Tarsa2x GPU.
#include "platform/sim/models/TemperatureSensorsModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/sim/MachineBuilder.h"

namespace hvx::platform::sim {

std::shared_ptr<TemperatureSensorsModel> TemperatureSensorsModel::attach(RegisterSpace& space,
                                                                         TemperatureSensorsSpec spec)
{
    if (spec.span == 0)
        spec.span = 1;
    if (spec.stepMilliseconds == 0)
        spec.stepMilliseconds = 1;
    auto model = std::make_shared<TemperatureSensorsModel>(space, spec);
    model->hook();
    return model;
}

std::uint32_t TemperatureSensorsModel::code(std::uint64_t index) const
{
    const std::uint64_t step = m_space.core().clock.now() / 1000000 / m_spec.stepMilliseconds;
    // A triangle wave per sensor, each sensor a little ahead of the one before.
    const std::uint64_t phase = (step + (index - kFirst) * 3) % (2 * m_spec.span);
    const std::uint64_t offset = phase < m_spec.span ? phase : 2 * m_spec.span - phase;
    return static_cast<std::uint32_t>((m_spec.code + offset) & 0xFFF);
}

void TemperatureSensorsModel::hook()
{
    auto self = shared_from_this();
    for (std::uint64_t index = kFirst; index <= kLast; ++index)
        m_space.reg(index * 4).readOnly().onRead([this, self, index](std::uint64_t, unsigned) -> std::uint64_t {
            return std::uint64_t{code(index)} << 12;
        });
}

void loadTemperatureSensors(const std::string& jsonObject, MachineBuilder& b)
{
    const nlohmann::json c = nlohmann::json::parse(jsonObject);
    RegisterSpace* space = b.machine().space(c.at("space").get<std::string>());
    if (space == nullptr)
        throw std::runtime_error("temperatures: no register space " + c.at("space").get<std::string>());
    TemperatureSensorsSpec spec;
    spec.code = c.value("code", spec.code);
    spec.span = c.value("span", spec.span);
    spec.stepMilliseconds = c.value("stepMilliseconds", spec.stepMilliseconds);
    if (spec.code > 0xFFF || spec.span == 0 || spec.span > 0x800 || spec.stepMilliseconds == 0 ||
        spec.stepMilliseconds > 3600000)
        throw std::runtime_error("temperatures: code 0..4095, span 1..2048, stepMilliseconds 1..3600000");
    TemperatureSensorsModel::attach(*space, spec);
}

} // namespace hvx::platform::sim
