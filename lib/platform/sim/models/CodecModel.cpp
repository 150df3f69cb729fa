// The video codec block of a simulated Tarsa2x GPU.
#include "platform/sim/models/CodecModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/sim/MachineBuilder.h"

namespace hvx::platform::sim {
namespace {
constexpr std::uint64_t kPgfsm = 0x7E01, kReport = 0x7E3C, kJrbc = 0x7909;
constexpr std::size_t kMaxScript = 100000;
} // namespace

std::shared_ptr<CodecModel> CodecModel::attach(RegisterSpace& space, CodecSpec spec)
{
    auto model = std::make_shared<CodecModel>(space, std::move(spec));
    model->hook();
    return model;
}

std::uint64_t CodecModel::step() const
{
    return m_space.core().clock.now() / 1000000;
}

void CodecModel::hook()
{
    auto self = shared_from_this();
    m_clears.assign(m_spec.instances.size(), 0);
    m_clearedStep.assign(m_spec.instances.size(), ~0ull);
    for (std::size_t i = 0; i < m_spec.instances.size(); ++i) {
        const std::uint64_t base = i * kStride;
        CodecInstanceSpec& spec = m_spec.instances[i];
        if (spec.report.empty())
            spec.report.push_back(0);
        if (spec.jrbc.empty())
            spec.jrbc.push_back(0x2);
        m_space.reg((kPgfsm + base) * 4).value(spec.pgfsm);
        m_space.reg((kReport + base) * 4)
            .onRead([this, self, i](std::uint64_t, unsigned) -> std::uint64_t {
                const auto& script = m_spec.instances[i].report;
                const std::uint64_t now = step();
                std::uint32_t value = script[now % script.size()];
                if (m_clearedStep[i] == now)
                    value &= ~0x8u;
                return value;
            })
            .onWrite([this, self, i](std::uint64_t, unsigned, std::uint64_t value) {
                if ((value & 0x8u) == 0) {
                    ++m_clears[i];
                    m_clearedStep[i] = step();
                }
            });
        m_space.reg((kJrbc + base) * 4).onRead([this, self, i](std::uint64_t, unsigned) -> std::uint64_t {
            const auto& script = m_spec.instances[i].jrbc;
            return script[step() % script.size()];
        });
    }
}

namespace {
std::uint32_t word(const nlohmann::json& j)
{
    return static_cast<std::uint32_t>(j.is_string() ? std::stoull(j.get<std::string>(), nullptr, 0)
                                                    : j.get<std::uint64_t>());
}
std::vector<std::uint32_t> script(const nlohmann::json& j, const char* key, std::vector<std::uint32_t> fallback)
{
    if (!j.contains(key))
        return fallback;
    const nlohmann::json& list = j.at(key);
    if (!list.is_array() || list.empty() || list.size() > kMaxScript)
        throw std::runtime_error(std::string("codec: ") + key + " must be a list of 1 to 100000 values");
    std::vector<std::uint32_t> out;
    for (const auto& v : list)
        out.push_back(word(v));
    return out;
}
} // namespace

void loadCodec(const std::string& jsonObject, MachineBuilder& b)
{
    const nlohmann::json c = nlohmann::json::parse(jsonObject);
    RegisterSpace* space = b.machine().space(c.at("space").get<std::string>());
    if (space == nullptr)
        throw std::runtime_error("codec: no register space " + c.at("space").get<std::string>());
    const nlohmann::json& instances = c.at("instances");
    if (!instances.is_array() || instances.size() > 2)
        throw std::runtime_error("codec: instances must be a list of at most 2");
    CodecSpec spec;
    for (const auto& i : instances) {
        CodecInstanceSpec instance;
        instance.pgfsm = i.contains("pgfsm") ? word(i["pgfsm"]) : 0;
        instance.report = script(i, "report", {0});
        instance.jrbc = script(i, "jrbc", {0x2});
        spec.instances.push_back(std::move(instance));
    }
    CodecModel::attach(*space, std::move(spec));
}

} // namespace hvx::platform::sim
