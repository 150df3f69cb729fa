// The display engine of a simulated Tarsa2x GPU.
#include "platform/sim/models/DisplayModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/sim/MachineBuilder.h"

namespace hvx::platform::sim {
namespace {
constexpr std::uint64_t kTiming = 0x5001, kTimingStride = 0x80;
constexpr std::uint64_t kDchub = 0x3AB3, kDchubStride = 0xDC;
constexpr std::uint64_t kOtc = 0x4F8A, kOtcStride = 0x10;
constexpr std::uint64_t kCounterControl = 0x39F1, kHdcpLow = 0x557F, kHdcpHigh = 0x5580;
constexpr std::uint32_t kDchubBits = 0x70000000u, kDchubClear = 0x80000000u;
constexpr std::uint32_t kOtcBit = 1u << 10, kOtcClear = 1u << 12;
} // namespace

std::shared_ptr<DisplayModel> DisplayModel::attach(RegisterSpace& space, DisplaySpec spec)
{
    auto model = std::make_shared<DisplayModel>(space, std::move(spec));
    model->hook();
    return model;
}

std::uint32_t DisplayModel::dchub(std::uint32_t pipe) const
{
    return static_cast<std::uint32_t>(m_space.peek((kDchub + kDchubStride * pipe) * 4));
}

std::uint32_t DisplayModel::otc(std::uint32_t pipe) const
{
    return static_cast<std::uint32_t>(m_space.peek((kOtc + kOtcStride * pipe) * 4));
}

void DisplayModel::underflow(std::uint32_t pipe, std::uint32_t dchubBits, bool otcBit)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.core().mutex);
    const std::uint64_t d = (kDchub + kDchubStride * pipe) * 4, o = (kOtc + kOtcStride * pipe) * 4;
    m_space.poke(d, m_space.peek(d) | ((dchubBits & 7u) << 28));
    if (otcBit)
        m_space.poke(o, m_space.peek(o) | kOtcBit);
}

void DisplayModel::hook()
{
    auto self = shared_from_this();
    for (std::uint32_t n = 0; n < kPipes; ++n) {
        bool active = false;
        for (auto p : m_spec.activePipes)
            active = active || p == n;
        m_space.reg((kTiming + kTimingStride * n) * 4).value(active ? 1 : 0);
        m_space.reg((kDchub + kDchubStride * n) * 4)
            .value(0)
            .onWrite([this, self, n](std::uint64_t address, unsigned, std::uint64_t value) {
                const auto v = static_cast<std::uint32_t>(value);
                std::uint32_t stored = static_cast<std::uint32_t>(m_space.peek(address));
                if (v & kDchubClear) {
                    m_dchubArmed[n] = true;
                } else if (m_dchubArmed[n]) {
                    m_dchubArmed[n] = false;
                    stored &= ~kDchubBits;
                }
                // The status bits are the hardware's: a write keeps them, the other bits are plain.
                m_space.poke(address, (stored & kDchubBits) | (v & ~(kDchubBits | kDchubClear)));
            });
        m_space.reg((kOtc + kOtcStride * n) * 4)
            .value(0)
            .onWrite([this, self, n](std::uint64_t address, unsigned, std::uint64_t value) {
                const auto v = static_cast<std::uint32_t>(value);
                std::uint32_t stored = static_cast<std::uint32_t>(m_space.peek(address));
                if (v & kOtcClear) {
                    m_otcArmed[n] = true;
                } else if (m_otcArmed[n]) {
                    m_otcArmed[n] = false;
                    stored &= ~kOtcBit;
                }
                m_space.poke(address, (stored & kOtcBit) | (v & ~(kOtcBit | kOtcClear)));
            });
    }
    m_space.reg(kCounterControl * 4).value(0);
    m_space.reg(kHdcpLow * 4).value(m_spec.hdcpLow);
    m_space.reg(kHdcpHigh * 4).value(m_spec.hdcpHigh);
}

void loadDisplay(const std::string& jsonObject, MachineBuilder& b)
{
    const nlohmann::json c = nlohmann::json::parse(jsonObject);
    RegisterSpace* space = b.machine().space(c.at("space").get<std::string>());
    if (space == nullptr)
        throw std::runtime_error("display: no register space " + c.at("space").get<std::string>());
    DisplaySpec spec;
    const nlohmann::json& pipes = c.value("activePipes", nlohmann::json::array());
    if (!pipes.is_array() || pipes.size() > DisplayModel::kPipes)
        throw std::runtime_error("display: activePipes must be a list of at most 6");
    for (const auto& p : pipes) {
        const auto n = p.get<std::uint32_t>();
        if (n >= DisplayModel::kPipes)
            throw std::runtime_error("display: pipe numbers are 0 to 5");
        spec.activePipes.push_back(n);
    }
    DisplayModel::attach(*space, std::move(spec));
}

} // namespace hvx::platform::sim
