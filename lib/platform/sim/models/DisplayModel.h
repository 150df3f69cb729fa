// The display engine of a simulated Tarsa2x GPU: six timing generators (bit 0: active), each pipe's DCHUB
// underflow status (bits 28-30, cleared by writing bit 31 as 1 then 0) and OTC underflow (bit 10, cleared by
// writing bit 12 as 1 then 0), the shared counter control register and the HDCP key registers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct DisplaySpec {
    std::vector<std::uint32_t> activePipes;
    std::uint32_t hdcpLow = 0x000FFFFF; // a synthetic key with 20 ones
    std::uint32_t hdcpHigh = 0;
};

class DisplayModel : public std::enable_shared_from_this<DisplayModel> {
public:
    static constexpr std::uint32_t kPipes = 6;
    static std::shared_ptr<DisplayModel> attach(RegisterSpace& space, DisplaySpec spec);
    DisplayModel(RegisterSpace& space, DisplaySpec spec) : m_space(space), m_spec(std::move(spec)) {}

    // Raises underflow bits of a pipe: DCHUB bits 28-30 (mask of bits 0-2) and the OTC bit.
    void underflow(std::uint32_t pipe, std::uint32_t dchubBits, bool otc);
    std::uint32_t dchub(std::uint32_t pipe) const;
    std::uint32_t otc(std::uint32_t pipe) const;

private:
    void hook();
    RegisterSpace& m_space;
    DisplaySpec m_spec;
    std::array<bool, kPipes> m_dchubArmed{}, m_otcArmed{};
};

class MachineBuilder;
// Attaches a description's "display" entry (a JSON object given as text).
void loadDisplay(const std::string& jsonObject, MachineBuilder& builder);

} // namespace hvx::platform::sim
