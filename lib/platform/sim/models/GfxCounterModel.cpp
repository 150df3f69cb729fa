// The GFX frequency counter sets and the DENTIST divider register of a simulated Tarsa2x GPU.
#include "platform/sim/models/GfxCounterModel.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/ClockBlockModel.h"

namespace hvx::platform::sim {

namespace {
std::mutex g_registryMutex;
std::map<RegisterSpace*, std::weak_ptr<GfxCounterModel>> g_registry;
} // namespace

std::shared_ptr<GfxCounterModel> GfxCounterModel::attach(RegisterSpace& space, GfxCounterSpec spec)
{
    auto model = std::make_shared<GfxCounterModel>(space, std::move(spec));
    model->hook();
    std::lock_guard<std::mutex> guard(g_registryMutex);
    g_registry[&space] = model;
    return model;
}

std::shared_ptr<GfxCounterModel> GfxCounterModel::find(RegisterSpace& space)
{
    std::lock_guard<std::mutex> guard(g_registryMutex);
    auto it = g_registry.find(&space);
    return it == g_registry.end() ? nullptr : it->second.lock();
}

std::uint32_t GfxCounterModel::gfxMhz() const
{
    if (m_forced != 0)
        return m_forced;
    auto block = ClockBlockModel::find(m_space, m_spec.gfxBlock);
    return block && !block->spec().slices.empty() ? block->sliceOutput(0) / 100 : 0;
}

void GfxCounterModel::hook()
{
    m_state.resize(m_spec.sets.size());
    // The hooks hold the model alive through the space, as the clock blocks do.
    auto self = shared_from_this();
    for (std::size_t i = 0; i < m_spec.sets.size(); ++i) {
        const GfxCounterSetSpec& set = m_spec.sets[i];
        m_space.reg(set.control * 4).value(0).onWrite([this, self, i, set](std::uint64_t, unsigned, std::uint64_t v) {
            const std::uint32_t value = static_cast<std::uint32_t>(v);
            if (value == 2 || value == 0)
                m_state[i].running = false;
            if (value == 1) {
                m_state[i].running = true;
                ++m_starts;
            }
            m_space.poke(set.control * 4, value);
        });
        m_space.reg(set.reference * 4).value(0).onRead([this, self, set](std::uint64_t, unsigned) -> std::uint64_t {
            return m_zeroReference ? 0 : m_space.peek(set.reference * 4);
        });
        const bool allOnes = i == 0 && m_spec.firstCountAllOnes;
        m_space.reg(set.count * 4).readOnly().onRead([this, self, i, set, allOnes](std::uint64_t, unsigned) -> std::uint64_t {
            if (allOnes)
                return 0xFFFFFFFFu;
            if (!m_state[i].running)
                return 0;
            const std::uint64_t reference = m_space.peek(set.reference * 4);
            return static_cast<std::uint32_t>(std::uint64_t(gfxMhz()) * reference / 100);
        });
    }
    if (m_spec.dentist != 0)
        m_space.reg(m_spec.dentist * 4).value(m_spec.dentistValue);
}

namespace {
std::uint64_t number(const nlohmann::json& j)
{
    if (j.is_string())
        return std::stoull(j.get<std::string>(), nullptr, 0);
    return j.get<std::uint64_t>();
}
} // namespace

void loadGfxCounters(const std::string& jsonObject, MachineBuilder& b)
{
    const nlohmann::json c = nlohmann::json::parse(jsonObject);
    RegisterSpace* space = b.machine().space(c.at("space").get<std::string>());
    if (space == nullptr)
        throw std::runtime_error("gfx counters: no register space " + c.at("space").get<std::string>());
    GfxCounterSpec spec;
    const nlohmann::json& sets = c.at("sets");
    if (!sets.is_array() || sets.size() > 8)
        throw std::runtime_error("gfx counters: sets must be a list of at most 8");
    for (const auto& s : sets) {
        GfxCounterSetSpec set;
        set.control = number(s.at("control"));
        set.reference = number(s.at("reference"));
        set.count = number(s.at("count"));
        spec.sets.push_back(set);
    }
    spec.gfxBlock = c.value("gfxBlock", spec.gfxBlock);
    spec.firstCountAllOnes = c.value("firstCountAllOnes", false);
    if (c.contains("dentist"))
        spec.dentist = number(c["dentist"]);
    if (c.contains("dentistValue"))
        spec.dentistValue = static_cast<std::uint32_t>(number(c["dentistValue"]));
    GfxCounterModel::attach(*space, std::move(spec));
}

} // namespace hvx::platform::sim
