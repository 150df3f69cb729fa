// Register database figures: parsing a million-line description, lookup by name, expression evaluation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "access/HWService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "regdb/Chip.h"
#include "regdb/HardwareRegRW.h"
#include "regdb/RAIWrapper.h"
#include "regdb/RaiParser.h"
#include "regdb/RegisterAccess.h"

namespace {

constexpr int kBlocks = 100;
constexpr int kRegistersPerBlock = 1000; // 100,000 registers
constexpr int kFieldsPerRegister = 8;    // ten lines per register: about a million lines

std::string registerName(int block, int reg)
{
    return "BLK" + std::to_string(block) + "_REG" + std::to_string(reg);
}

// A description of a large chip, written once per process.
struct LargeChip {
    std::string dir;
    std::string path;
    long lines = 0;

    LargeChip()
    {
        char pattern[] = "/tmp/halvex-regdb-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        path = dir + "/large.rai";
        std::FILE* f = std::fopen(path.c_str(), "w");
        auto line = [&](const std::string& text) {
            std::fputs(text.c_str(), f);
            std::fputc('\n', f);
            ++lines;
        };
        line("// generated large chip");
        line("SECTION_START CHIP_INFO");
        line("    CHIP_NAME = \"LARGE\" ; DESCRIPTION = \"generated\" ; RELEASE = \"1\" ;");
        line("SECTION_END");
        line("SECTION_START CHIP_SPACES");
        line("    CHIP_SPACE GPUF0REG { TYPE = MM ; DESCRIPTION = \"registers\" ; BASE = FIXED 0 ; SIZE = 1 GB ; } ;");
        line("SECTION_END");
        for (int b = 0; b < kBlocks; ++b) {
            line("SECTION_START BLOCK_INFO BLOCK_NAME = \"BLK" + std::to_string(b) +
                 "\" ; DESCRIPTION = \"block\" ; SECTION_END");
            line("SECTION_START BLOCK_REGISTERS");
            for (int r = 0; r < kRegistersPerBlock; ++r) {
                unsigned offset = static_cast<unsigned>((b * kRegistersPerBlock + r) * 4);
                char head[128];
                std::snprintf(head, sizeof head, " < GPUF0REG : 0x%x > 32 R W {", offset);
                line("    " + registerName(b, r) + head);
                for (int fld = 0; fld < kFieldsPerRegister; ++fld) {
                    int low = fld * 4;
                    line("        FIELD" + std::to_string(fld) + " " + std::to_string(low + 3) + " : " +
                         std::to_string(low) + (fld == 0 ? " ALPHA { \"OFF\" , \"ON\" , \"AUTO\" }" : " NUM") +
                         " R W DEF = 0 ; // field");
                }
                line("    } ;");
            }
            line("SECTION_END");
        }
        std::fclose(f);
    }
    ~LargeChip()
    {
        std::remove(path.c_str());
        ::rmdir(dir.c_str());
    }
};

LargeChip& largeChip()
{
    static LargeChip chip;
    return chip;
}

void BM_ParseMillionLines(benchmark::State& state)
{
    LargeChip& file = largeChip();
    std::fflush(stdout);
    for (auto _ : state) {
        cCHIP* chip = new cCHIP;
        bool ok = ar_openChip(chip, file.path.c_str(), kParseAll);
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("parse failed");
        delete chip;
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(file.lines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(file.lines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

CRAIWrapper& openedWrapper()
{
    static CRAIWrapper* wrapper = [] {
        auto* w = new CRAIWrapper;
        if (!w->OpenRAIFile(largeChip().path))
            std::abort();
        return w;
    }();
    return *wrapper;
}

// Lookup of a different register each time, so the one-entry cache never answers.
void BM_FindRegisterByName(benchmark::State& state)
{
    CRAIWrapper& wrapper = openedWrapper();
    std::vector<std::string> names;
    for (int i = 0; i < 4096; ++i)
        names.push_back(registerName((i * 37) % kBlocks, (i * 7919) % kRegistersPerBlock));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wrapper.FindRegister("GPUF0REG", names[i]));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_FindRegisterByName)->Unit(benchmark::kNanosecond);

void BM_GetRegisterOffset(benchmark::State& state)
{
    CRAIWrapper& wrapper = openedWrapper();
    std::vector<std::string> names;
    for (int i = 0; i < 4096; ++i)
        names.push_back(registerName((i * 53) % kBlocks, (i * 104729) % kRegistersPerBlock));
    std::size_t i = 0;
    std::uint32_t offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wrapper.GetRegisterOffset("GPUF0REG", names[i], offset, 0));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_GetRegisterOffset)->Unit(benchmark::kNanosecond);

// A field read by expression through the memory-mapped accessor of the simulated machine's GPU.
void BM_EvaluateExpressionOnSimulatedMachine(benchmark::State& state)
{
    using namespace hvx::platform::sim;
    MachineBuilder builder;
    builder.mmio(0xF0000000, 0x400000, "gpu").reg(0x8).value(0x12345678);
    auto machine = builder.build();
    hvx::platform::Platform::install(machine);
    CHWService::ResetForTests();
    {
        CRAIWrapper wrapper;
        if (!wrapper.OpenRAIFile(std::string(HALVEX_SOURCE_DIR) + "/sim/rai/tarsa21.rai")) {
            state.SkipWithError("no tarsa21.rai");
            return;
        }
        hvx::regdb::MmioSpaceRegRW mm(0xF0000000);
        CRegisterAccess access(&wrapper, {&mm});
        std::uint32_t offset = 0, value = 0;
        std::string name;
        bool read = false;
        for (auto _ : state) {
            if (!access.EvaluateExpression("GPUF0REG:SCRATCH.VALUE", offset, value, name, read)) {
                state.SkipWithError("evaluation failed");
                break;
            }
            benchmark::DoNotOptimize(value);
        }
    }
    CHWService::ResetForTests();
    hvx::platform::Platform::install(nullptr);
}
BENCHMARK(BM_EvaluateExpressionOnSimulatedMachine)->Unit(benchmark::kNanosecond);

} // namespace
