// The transmitter equalisation a simulated GPU link controller settled on per lane: the best-settings
// register (0x111402E4, bit 30 picks 16 GT/s) and the local-settings register (0x111402DC, bits 1:0 pick
// 16 GT/s) show the record of the lane selected through bits 31:16 of 0x111804E4 or 0x11180048, whichever
// was written last.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace hvx::platform::sim {

class MachineBuilder;
class RegisterSpace;

// One rate's settings, in the order of the read-out: best FOM, pre-cursor, cursor, post-cursor and
// preset, then the local pre-cursor, cursor, post-cursor and preset.
using LinkTxEqRecord = std::array<std::uint32_t, 9>;

struct LinkTxEqSpec {
    LinkTxEqRecord gen3{};
    LinkTxEqRecord gen4{};
    // Lane l reads its rate's record with the FOM lowered by l * fomStepPerLane (not below 0), so the
    // lanes tell apart.
    std::uint32_t fomStepPerLane = 1;
};

struct LinkTxEqModel {
    LinkTxEqSpec spec;
    std::uint32_t selection = 0; // bits 31:16 of the last lane-select write
};

std::shared_ptr<LinkTxEqModel> addLinkTxEqModel(RegisterSpace& smn, LinkTxEqSpec spec);

// The "linkTxEq" section: { "smn": "gpu-smn", "gen3": [9 numbers], "gen4": [9 numbers], "fomStepPerLane": n }.
void loadLinkTxEq(const nlohmann::json& root, MachineBuilder& b);

} // namespace hvx::platform::sim
