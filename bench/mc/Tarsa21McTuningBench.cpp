// The Tarsa21 memory tuning on the demo machine: the Rx BIST offset over the 8 UMCs between the forced
// memory DPM states 0 and 3, and the full PHY indirect dump of the 8 UMCs.
#include "../support/DemoMachine.h"
#include "chips/tarsa2x/mc/McPowerSeam.h"
#include "chips/tarsa2x/mc/Tarsa21McControl.h"
#include "controls/mc/McOutput.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

class Bench : public hvx::bench::DemoMachine {
public:
    Bench() : DemoMachine(0)
    {
        if (device)
            control = dynamic_cast<CTarsa21McControl*>(device->GetMcControl());
        if (control)
            control->EnsureSetUp();
        hvx::mc::SetOut(&console);
    }
    ~Bench() { hvx::mc::SetOut(nullptr); }

    CTarsa21McControl* control = nullptr;
    std::ostringstream console;
};

// The device's own power control forces the states when it can; otherwise one that only agrees, so the
// figure is the memory controller's share.
class AgreeingPower : public hvx::mc::McPowerQueries {
public:
    bool IsDPMEnabled(std::uint32_t) override { return true; }
    std::uint32_t GetCurrentDpmLevel(std::uint32_t) override { return 3; }
    std::uint32_t GetDomainFlag(std::uint32_t) override { return 0; }
    bool GetPPMode(std::uint32_t* mode) override
    {
        *mode = 0;
        return true;
    }
    std::int32_t ForceDPMState(std::uint32_t, std::uint32_t) override { return 0; }
    std::int32_t UnForceDPMState(std::uint32_t) override { return 0; }
    bool OverrideMCUcode(const char*) override { return false; }
};

// One SetRxBISTOffset: 38 SRAM words read and written on each of the 8 UMCs, between DPM 0 and DPM 3.
void RxBistOffsetEightUmcs(benchmark::State& state)
{
    Bench bench;
    if (!bench.control) {
        state.SkipWithError("no memory controller");
        return;
    }
    AgreeingPower agreeing;
    if (!bench.control->SetRxBISTOffset(1)) {
        hvx::mc::SetPowerProvider([&](CGraphicsDevice*) { return &agreeing; });
        state.SetLabel("power control stand-in");
    }
    std::int32_t value = 0;
    for (auto _ : state) {
        value = value == 0 ? 1 : 0;
        if (!bench.control->SetRxBISTOffset(value)) {
            state.SkipWithError("offset refused");
            break;
        }
    }
    hvx::mc::SetPowerProvider(nullptr);
}
BENCHMARK(RxBistOffsetEightUmcs)->Unit(benchmark::kMillisecond);

// "PHY_IND_DUMP.txt" with all twelve groups and the fixed block for the 8 UMCs (363 rows x 8 reads).
void PhyIndirectDumpEightUmcs(benchmark::State& state)
{
    Bench bench;
    if (!bench.control) {
        state.SkipWithError("no memory controller");
        return;
    }
    for (auto _ : state) {
        if (bench.control->DumpPHYINDRegisters(0xFFF, 0xFFFF) != 1) {
            state.SkipWithError("dump failed");
            break;
        }
        bench.console.str({});
    }
}
BENCHMARK(PhyIndirectDumpEightUmcs)->Unit(benchmark::kMillisecond);

} // namespace
