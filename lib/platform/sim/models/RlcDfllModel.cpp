// The RLC and graphics DFLL of a simulated Tarsa2x GPU.
#include "platform/sim/models/RlcDfllModel.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/GfxCounterModel.h"

namespace hvx::platform::sim {
namespace {

// Dword indexes of the RLC registers.
constexpr std::uint64_t kMessage = 0xECA9, kResponse = 0xEC07, kOutput = 0xEC76;
constexpr std::uint64_t kInputs[] = {0xECAB, 0xECAC, 0xECE5, 0xECE6};
constexpr std::uint64_t kRlcCntl = 0xEC00, kDfllStatus = 0xE809;

std::mutex g_registryMutex;
std::map<RegisterSpace*, std::weak_ptr<RlcDfllModel>> g_registry;

} // namespace

std::shared_ptr<RlcDfllModel> RlcDfllModel::attach(RegisterSpace& space, RlcDfllSpec spec)
{
    auto model = std::make_shared<RlcDfllModel>(space, spec);
    model->hook();
    std::lock_guard<std::mutex> guard(g_registryMutex);
    g_registry[&space] = model;
    return model;
}

std::shared_ptr<RlcDfllModel> RlcDfllModel::find(RegisterSpace& space)
{
    std::lock_guard<std::mutex> guard(g_registryMutex);
    auto it = g_registry.find(&space);
    return it == g_registry.end() ? nullptr : it->second.lock();
}

bool RlcDfllModel::dfllMode() const
{
    return (m_space.peek(kDfllStatus * 4) & 3u) == 3u;
}

void RlcDfllModel::hook()
{
    auto self = shared_from_this();
    m_space.reg(kRlcCntl * 4).value(m_spec.running ? 1 : 0);
    m_space.reg(kDfllStatus * 4).value(m_spec.dfllMode ? 3 : 0);
    m_space.reg(kResponse * 4).value(0);
    m_space.reg(kOutput * 4).value(0);
    for (auto a : kInputs)
        m_space.reg(a * 4).value(0);
    m_space.reg(kMessage * 4).onWrite([this, self](std::uint64_t address, unsigned, std::uint64_t value) {
        m_space.poke(address, value);
        message(static_cast<std::uint32_t>(value));
    });
}

std::uint32_t RlcDfllModel::point(std::uint32_t code) const
{
    const auto clamp = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 0x3FF)); };
    const std::int32_t c = static_cast<std::int32_t>(code);
    return clamp(m_spec.masterBase - c * m_spec.masterStep) |
           (clamp(m_spec.slaveBase - c * m_spec.slaveStep) << 16);
}

void RlcDfllModel::follow()
{
    if (auto counters = GfxCounterModel::find(m_space)) {
        if (dfllMode())
            counters->forceGfxMhz(dfllMhz());
        else
            counters->releaseGfxMhz();
    }
}

void RlcDfllModel::message(std::uint32_t id)
{
    std::vector<std::uint32_t> in;
    for (auto a : kInputs)
        in.push_back(static_cast<std::uint32_t>(m_space.peek(a * 4)));
    m_log.emplace_back(id, in);
    std::uint32_t response = 0;
    std::uint32_t output = 0;
    const bool running = (m_space.peek(kRlcCntl * 4) & 1u) != 0;
    if (!running || std::find(m_refused.begin(), m_refused.end(), id) != m_refused.end()) {
        response = 3;
    } else {
        switch (id) {
        case 0x0F: // dynamic RM
            break;
        case 0x11: // start the DFLL
            m_word = in[0];
            m_started = true;
            break;
        case 0x13: // set clock and voltage
            m_word = in[0];
            break;
        case 0x14: // clock source: 2 the DFLL, 1 back
            m_space.poke(kDfllStatus * 4, in[0] == 2 ? 3 : 0);
            break;
        case 0x19: // a calibration point
            output = point(in[0]);
            if (m_lowerCode == 0 || in[0] > m_lowerCode)
                m_lowerCode = in[0]; // the lower voltage has the higher code
            if (m_upperCode == 0 || in[0] < m_upperCode)
                m_upperCode = in[0];
            break;
        case 0x1D:
            if (in[0] == 0) {
                output = m_started ? 2 : 0;
            } else if (m_started) {
                const unsigned shift = in[0] == 1 ? 0 : 16;
                output = ((point(m_upperCode) >> shift) & 0x3FF) | (((point(m_lowerCode) >> shift) & 0x3FF) << 16);
            }
            break;
        default:
            response = 1;
            break;
        }
    }
    m_space.poke(kOutput * 4, output);
    m_space.poke(kResponse * 4, response);
    follow();
}

void loadRlcDfll(const std::string& jsonObject, MachineBuilder& b)
{
    const nlohmann::json c = nlohmann::json::parse(jsonObject);
    RegisterSpace* space = b.machine().space(c.at("space").get<std::string>());
    if (space == nullptr)
        throw std::runtime_error("rlc dfll: no register space " + c.at("space").get<std::string>());
    RlcDfllSpec spec;
    spec.running = c.value("running", true);
    spec.dfllMode = c.value("dfll", false);
    RlcDfllModel::attach(*space, spec);
}

} // namespace hvx::platform::sim
