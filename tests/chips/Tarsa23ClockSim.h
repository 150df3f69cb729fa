// The clock side of a simulated Tarsa23 or Tarsa24 GPU: its IP-11 clock blocks at the chip's register sets,
// with slices at plausible frequencies, the GFX counter sets with the DENTIST register, and the RLC with its
// DFLL, on a test GPU's registers.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Tarsa21SimMachine.h"
#include "platform/sim/models/ClockBlockModel.h"
#include "platform/sim/models/GfxCounterModel.h"
#include "platform/sim/models/RlcDfllModel.h"

namespace hvx::test {

enum class ClockLayout { A, C2, C3 };

// One clock block: its name, layout, register block base, PLL request word and the divider codes of its
// slices (DFS index order).
struct T23Block {
    const char* name;
    ClockLayout layout;
    std::uint32_t base;
    std::uint32_t req;
    std::vector<std::uint32_t> codes;
};

// The blocks of each chip; with a reference of 100 MHz and the request words below the PLLs run at plausible
// frequencies (the tests read them from the models).
inline std::vector<T23Block> tarsa23ClockBlocks(bool tarsa24)
{
    std::vector<T23Block> blocks = {
        {"CLKA_0", ClockLayout::A, 0x16C00, 0x18, {80, 10, 16, 16}},
        {"CLKA_1", ClockLayout::A, 0x16E00, 0x24, {24, 24, 24, 40}},
        {"CLKC2_0", ClockLayout::C2, 0x17000, 0x28, {16, 32}},
        {"CLKB_0", ClockLayout::C2, 0x17E00, 0x28, {8}},
    };
    if (!tarsa24) {
        blocks.push_back({"CLKC2_1", ClockLayout::C2, 0x17200, 0x28, {16, 32}});
        blocks.push_back({"CLKC2_2", ClockLayout::C2, 0x1B000, 0x1F, {8}});
        blocks.push_back({"CLKC2_3", ClockLayout::C2, 0x1B200, 0x1E, {15, 20}});
        blocks.push_back({"CLKC3_0", ClockLayout::C3, 0x1B400, 0x18, {16, 12, 20}});
    } else {
        blocks.push_back({"CLKC2_1", ClockLayout::C2, 0x17200, 0x1F, {8}});
        blocks.push_back({"CLKC2_2", ClockLayout::C2, 0x1B000, 0x1E, {15, 20}});
        blocks.push_back({"CLKC3_0", ClockLayout::C3, 0x1B200, 0x18, {16, 12, 20}});
    }
    return blocks;
}

inline nlohmann::json tarsa23ClockBlockJson(const T23Block& block, const std::string& space)
{
    static const std::uint32_t a[] = {0x86, 0x0F, 0x1F, 0x23, 0x24, 0x25, 0, 0x2A, 0x6F, 0x0E, 0x0A, 0x7E, 0x6A, 0x6C};
    static const std::uint32_t c2[] = {0x70, 0x0D, 0x1D, 0x21, 0x22, 0x23, 0x26, 0x28, 0x59, 0x0C, 0x08, 0x68, 0x54, 0x56};
    static const std::uint32_t c3[] = {0x7B, 0x0E, 0x1E, 0x22, 0x23, 0x24, 0, 0x29, 0x64, 0x0D, 0x09, 0x73, 0x5F, 0x61};
    const std::uint32_t* offsets = block.layout == ClockLayout::A ? a : block.layout == ClockLayout::C2 ? c2 : c3;
    const auto hex = [](std::uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", v);
        return std::string(text);
    };
    nlohmann::json registers = nlohmann::json::array();
    for (int i = 0; i < 14; ++i) {
        const bool gfxOnly = i == 6 && std::string(block.name) == "CLKB_0";
        if (i == 6 && !gfxOnly)
            registers.push_back(nullptr);
        else
            registers.push_back(hex(block.base + offsets[i]));
    }
    const std::uint32_t first = block.layout == ClockLayout::A ? 0x41 : block.layout == ClockLayout::C2 ? 0x3F : 0x40;
    const std::uint32_t counter = block.layout == ClockLayout::A ? 0x88 : block.layout == ClockLayout::C2 ? 0x72 : 0x7D;
    nlohmann::json slices = nlohmann::json::array();
    for (std::size_t k = 0; k < block.codes.size(); ++k)
        slices.push_back({{"base", hex(block.base + first + 10 * std::uint32_t(k))},
                          {"counter", hex(block.base + counter + std::uint32_t(k))},
                          {"code", block.codes[k]}});
    return {{"name", block.name}, {"space", space},      {"version", "11"}, {"reference", 10000},
            {"registers", registers}, {"req", hex(block.req)}, {"slices", slices}};
}

// Adds the chip's clock blocks, the GFX counters (pre-DS, target, post-DS) with DENTIST at 0x124, and the RLC
// with its DFLL; answers the counter model.
inline std::shared_ptr<hvx::platform::sim::GfxCounterModel> addTarsa23Clocks(MachineBuilder& b, unsigned bus,
                                                                              bool tarsa24, bool dfll = false)
{
    const std::string space = "gpu" + std::to_string(bus);
    nlohmann::json blocks = nlohmann::json::array();
    for (const T23Block& block : tarsa23ClockBlocks(tarsa24))
        blocks.push_back(tarsa23ClockBlockJson(block, space));
    hvx::platform::sim::loadClockBlocks(blocks.dump(), b);
    const nlohmann::json counters = {
        {"space", space},
        {"sets",
         {{{"control", "0xE823"}, {"reference", "0xE81F"}, {"count", "0xE820"}},
          {{"control", "0xE821"}, {"reference", "0xE81D"}, {"count", "0xE81E"}},
          {{"control", "0xE806"}, {"reference", "0xE807"}, {"count", "0xE808"}}}},
        {"gfxBlock", "CLKB_0"},
        {"dentist", "0x124"},
        {"dentistValue", "0x1E00001E"}};
    hvx::platform::sim::loadGfxCounters(counters.dump(), b);
    const nlohmann::json rlc = {{"space", space}, {"running", true}, {"dfll", dfll}};
    hvx::platform::sim::loadRlcDfll(rlc.dump(), b);
    return hvx::platform::sim::GfxCounterModel::find(*b.machine().space(space));
}

} // namespace hvx::test
