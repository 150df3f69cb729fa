// The clock side of a simulated Tarsa2x GPU: the demo machine's eleven IP-11 clock blocks (nine on chips
// without CLKC2_3 and CLKC2_5) the GFX counter sets with the DENTIST register and the RLC with its DFLL, on a test GPU's registers.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "Tarsa21SimMachine.h"
#include "platform/sim/models/ClockBlockModel.h"
#include "platform/sim/models/GfxCounterModel.h"
#include "platform/sim/models/RlcDfllModel.h"
#include "support/TestSupport.h"

namespace hvx::test {

inline std::shared_ptr<hvx::platform::sim::GfxCounterModel> addTarsa21Clocks(MachineBuilder& b, unsigned bus,
                                                                              bool withChipOnlyPlls)
{
    std::ifstream in(sourceDir() + "/sim/machines/demo.json");
    const nlohmann::json demo = nlohmann::json::parse(in);
    nlohmann::json blocks = nlohmann::json::array();
    // The demo's Tarsa21 (its second card, a Tarsa23, has blocks of the same names on its own registers).
    const auto tarsa21 = [](const nlohmann::json& entry) { return entry.at("space") == "gpu-registers"; };
    for (nlohmann::json block : demo.at("clockBlocks")) {
        if (!tarsa21(block))
            continue;
        const std::string name = block.at("name");
        if (!withChipOnlyPlls && (name == "CLKC2_3" || name == "CLKC2_5"))
            continue;
        block["space"] = "gpu" + std::to_string(bus);
        blocks.push_back(block);
    }
    hvx::platform::sim::loadClockBlocks(blocks.dump(), b);
    const auto first = [&](const char* key) {
        for (const nlohmann::json& card : demo.at(key))
            if (tarsa21(card))
                return card;
        return nlohmann::json::object();
    };
    nlohmann::json counters = first("gfxCounters");
    counters["space"] = "gpu" + std::to_string(bus);
    hvx::platform::sim::loadGfxCounters(counters.dump(), b);
    nlohmann::json rlc = first("rlcDfll");
    rlc["space"] = "gpu" + std::to_string(bus);
    hvx::platform::sim::loadRlcDfll(rlc.dump(), b);
    return hvx::platform::sim::GfxCounterModel::find(*b.machine().space("gpu" + std::to_string(bus)));
}

} // namespace hvx::test
