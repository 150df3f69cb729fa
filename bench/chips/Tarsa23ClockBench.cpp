// The Tarsa23 and Tarsa24 clock paths on the demo machine with its GPU made a Tarsa23 or Tarsa24 (device id
// and clock blocks of the chip): the GFX clock on the divider path, through the DFLL's counters (Tarsa24 with
// its 100 ms settle), a DENTIST change and one counter of the observation control. Each reports the virtual
// time an iteration took ("virtual_us"), which must equal the waits of the path exactly.
#include "../support/DemoMachine.h"
#include "chips/tarsa2x/clock/Tarsa23ClockControls.h"
#include "controls/ClockObservationControl.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Demo = hvx::bench::DemoMachine;

std::string hex(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// One clock block of the chip in the description's form: layout offsets from the block base.
nlohmann::json clockBlock(const char* name, int layout, std::uint32_t base, std::uint32_t req,
                          std::initializer_list<std::uint32_t> codes)
{
    static const std::uint32_t offsets[3][14] = {
        {0x86, 0x0F, 0x1F, 0x23, 0x24, 0x25, 0, 0x2A, 0x6F, 0x0E, 0x0A, 0x7E, 0x6A, 0x6C},
        {0x70, 0x0D, 0x1D, 0x21, 0x22, 0x23, 0x26, 0x28, 0x59, 0x0C, 0x08, 0x68, 0x54, 0x56},
        {0x7B, 0x0E, 0x1E, 0x22, 0x23, 0x24, 0, 0x29, 0x64, 0x0D, 0x09, 0x73, 0x5F, 0x61}};
    static const std::uint32_t first[3] = {0x41, 0x3F, 0x40}, counter[3] = {0x88, 0x72, 0x7D};
    nlohmann::json registers = nlohmann::json::array();
    for (int i = 0; i < 14; ++i) {
        if (i == 6 && std::string(name) != "CLKB_0")
            registers.push_back(nullptr);
        else
            registers.push_back(hex(base + offsets[layout][i]));
    }
    nlohmann::json slices = nlohmann::json::array();
    std::uint32_t k = 0;
    for (std::uint32_t code : codes) {
        slices.push_back({{"base", hex(base + first[layout] + 10 * k)}, {"counter", hex(base + counter[layout] + k)},
                          {"code", code}});
        ++k;
    }
    return {{"name", name},           {"space", "gpu-registers"}, {"version", "11"}, {"reference", 10000},
            {"registers", registers}, {"req", hex(req)},          {"slices", slices}};
}

// The demo description with its GPU made a Tarsa23 (or Tarsa24), written to a scratch file.
class ChipDescription {
public:
    explicit ChipDescription(bool tarsa24, bool dfll = false)
    {
        const std::string dir = std::string(HALVEX_SOURCE_DIR) + "/sim/machines/";
        std::ifstream in(dir + "demo.json");
        nlohmann::json d = nlohmann::json::parse(in);
        const char* id = tarsa24 ? "22 74" : "e3 73";
        const std::string word = tarsa24 ? "0x74221002" : "0x73E31002";
        for (auto& fn : d.at("pci")) {
            if (fn.value("address", "") != "0000:03:00.0")
                continue;
            std::string line = fn.at("config")[1];
            line.replace(11, 5, id);
            fn.at("config")[1] = line;
        }
        for (auto& m : d.at("mmio"))
            if (m.contains("registers") && m.at("registers").contains("0x0"))
                m.at("registers")["0x0"] = word;
        for (auto& m : d.at("mmio"))
            if (m.contains("registers") && m.at("registers").contains("0x10140000"))
                m.at("registers")["0x10140000"] = word;

        nlohmann::json blocks = nlohmann::json::array();
        blocks.push_back(clockBlock("CLKA_0", 0, 0x16C00, 0x18, {80, 10, 16, 16}));
        blocks.push_back(clockBlock("CLKA_1", 0, 0x16E00, 0x24, {24, 24, 24, 40}));
        blocks.push_back(clockBlock("CLKC2_0", 1, 0x17000, 0x28, {16, 32}));
        blocks.push_back(clockBlock("CLKB_0", 1, 0x17E00, 0x28, {8}));
        if (!tarsa24) {
            blocks.push_back(clockBlock("CLKC2_1", 1, 0x17200, 0x28, {16, 32}));
            blocks.push_back(clockBlock("CLKC2_2", 1, 0x1B000, 0x1F, {8}));
            blocks.push_back(clockBlock("CLKC2_3", 1, 0x1B200, 0x1E, {15, 20}));
            blocks.push_back(clockBlock("CLKC3_0", 2, 0x1B400, 0x18, {16, 12, 20}));
        } else {
            blocks.push_back(clockBlock("CLKC2_1", 1, 0x17200, 0x1F, {8}));
            blocks.push_back(clockBlock("CLKC2_2", 1, 0x1B000, 0x1E, {15, 20}));
            blocks.push_back(clockBlock("CLKC3_0", 2, 0x1B200, 0x18, {16, 12, 20}));
        }
        d["clockBlocks"] = blocks;
        // The RLC reports the DFLL running the GFX clock (the first card's, the one made a Tarsa23 or Tarsa24).
        for (auto& card : d.at("rlcDfll"))
            if (card.at("space") == "gpu-registers")
                card["dfll"] = dfll;
        // The description goes into a scratch directory with the files it names.
        char pattern[] = "/tmp/halvex-t23-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_dir = made != nullptr ? made : "";
        std::error_code ignored;
        for (const auto& w : d.at("romWindows")) {
            const std::string file = w.at("file");
            std::filesystem::copy_file(dir + file, m_dir + "/" + file, ignored);
        }
        path = m_dir + "/machine.json";
        std::ofstream(path) << d.dump();
    }
    ~ChipDescription()
    {
        std::error_code ignored;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }
    std::string path;

private:
    std::string m_dir;
};

std::uint64_t virtualMicroseconds()
{
    return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000;
}

// Runs the body per iteration and reports the virtual time per iteration.
template <class Body> void timed(benchmark::State& state, Body body)
{
    const std::uint64_t start = virtualMicroseconds();
    std::uint64_t n = 0;
    for (auto _ : state) {
        body();
        ++n;
    }
    state.counters["virtual_us"] = n ? double(virtualMicroseconds() - start) / double(n) : 0.0;
}

CTarsa2xClockCore* clockOf(Demo& demo)
{
    return demo.device != nullptr ? dynamic_cast<CTarsa2xClockCore*>(demo.device->GetClockControl()) : nullptr;
}

void BM_Tarsa23GetSCLKDividerPath(benchmark::State& state)
{
    ChipDescription description(false);
    Demo demo(0, description.path);
    CTarsa2xClockCore* clock = clockOf(demo);
    if (clock == nullptr) {
        state.SkipWithError("no Tarsa23 clock control");
        return;
    }
    std::uint32_t f = 0;
    timed(state, [&] {
        clock->GetSCLK(&f);
        benchmark::DoNotOptimize(f);
    });
}
BENCHMARK(BM_Tarsa23GetSCLKDividerPath);

// The DFLL runs the GFX clock: Tarsa23 reads the counters (started once, 1 ms), Tarsa24 waits 100 ms first.
void GetSCLKThroughTheDfll(benchmark::State& state, bool tarsa24)
{
    ChipDescription description(tarsa24, true);
    Demo demo(0, description.path);
    CTarsa2xClockCore* clock = clockOf(demo);
    if (clock == nullptr || !clock->IsDFLLMode()) {
        state.SkipWithError("no clock control in DFLL mode");
        return;
    }
    std::uint32_t f = 0;
    clock->GetSCLK(&f); // starts the counter once
    timed(state, [&] {
        clock->GetSCLK(&f);
        benchmark::DoNotOptimize(f);
    });
}
void BM_Tarsa23GetSCLKDfll(benchmark::State& state) { GetSCLKThroughTheDfll(state, false); }
void BM_Tarsa24GetSCLKDfll(benchmark::State& state) { GetSCLKThroughTheDfll(state, true); }
BENCHMARK(BM_Tarsa23GetSCLKDfll);
BENCHMARK(BM_Tarsa24GetSCLKDfll)->Iterations(200);

// One DENTIST change: 100 ms of virtual time each.
void BM_Tarsa23SetDPPCLK(benchmark::State& state)
{
    ChipDescription description(false);
    Demo demo(0, description.path);
    auto* clock = dynamic_cast<CTarsa23ClockControl*>(clockOf(demo));
    if (clock == nullptr) {
        state.SkipWithError("no Tarsa23 clock control");
        return;
    }
    std::uint32_t f = 50000;
    timed(state, [&] {
        clock->SetDPPCLK(f, ClockOptions{});
        f = f == 50000 ? 60000 : 50000;
    });
}
BENCHMARK(BM_Tarsa23SetDPPCLK)->Iterations(200);

void BM_Tarsa23ClockMeasuredOfOneCounter(benchmark::State& state)
{
    ChipDescription description(false);
    Demo demo(0, description.path);
    CClockObservationControl* observation =
        demo.device != nullptr ? demo.device->GetClockObservationControl() : nullptr;
    if (observation == nullptr) {
        state.SkipWithError("no observation control");
        return;
    }
    std::uint32_t f = 0;
    timed(state, [&] {
        observation->GetClockMeasured(2, &f);
        benchmark::DoNotOptimize(f);
    });
}
BENCHMARK(BM_Tarsa23ClockMeasuredOfOneCounter);

} // namespace
