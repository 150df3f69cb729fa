// The Tarsa21's firmware data path on the simulated demo machine: a firmware table read through the tools
// area and from the host copy, a graphics register read inside the GFXOFF bracket against a direct register
// read, and one power-management variable once its cached table has expired. Host time per operation.
#include "../support/DemoMachine.h"
#include "chips/tarsa2x/Tarsa21GfxRegAccess.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"

#include <benchmark/benchmark.h>



namespace {

constexpr std::uint32_t kGfxRegister = 0x2004;

// The demo machine with GFXOFF set on or off in the firmware's table 0 before the GFX access decides once.
class DemoGpu : public hvx::bench::DemoMachine {
public:
    explicit DemoGpu(bool gfxOff)
    {
        smc = device ? dynamic_cast<CTarsa21SMCControl*>(device->GetSmcControl()) : nullptr;
        if (smc) {
            std::uint8_t features = gfxOff ? 0x10 : 0x00;
            smc->CopyTableBytesToSMC(0, 6, 1, &features, 0);
        }
    }
    bool ready() const { return smc != nullptr; }

    CTarsa21SMCControl* smc = nullptr;
};

void Table0FromFirmware(benchmark::State& state)
{
    DemoGpu gpu(true);
    std::uint8_t bytes[64] = {};
    if (!gpu.ready() || !gpu.smc->CopyTableBytesFromSMC(0, 0, sizeof bytes, bytes, 0, 0)) {
        state.SkipWithError("table 0 not available");
        return;
    }
    // Time stands still on the simulated machine: move it on so that a copy of age 0 is stale.
    for (auto _ : state) {
        state.PauseTiming();
        gpu.machine().virtualClock().advance(1000000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(gpu.smc->CopyTableBytesFromSMC(0, 0, sizeof bytes, bytes, 0, 0));
    }
}

void Table0FromCache(benchmark::State& state)
{
    DemoGpu gpu(true);
    std::uint8_t bytes[64] = {};
    if (!gpu.ready() || !gpu.smc->CopyTableBytesFromSMC(0, 0, sizeof bytes, bytes, 0, 0)) {
        state.SkipWithError("table 0 not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(gpu.smc->CopyTableBytesFromSMC(0, 0, sizeof bytes, bytes, 0, 60000));
}

// Argument 1: GFXOFF enabled (each read sends the disallow/allow pair); 0: the bracket sends nothing.
void GfxRegisterRead(benchmark::State& state)
{
    DemoGpu gpu(state.range(0) != 0);
    if (!gpu.ready()) {
        state.SkipWithError("no Tarsa21 on the demo machine");
        return;
    }
    CTarsa21GfxRegAccess gfx(gpu.device);
    std::uint32_t value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gfx.ReadRegister32(kGfxRegister, &value, false));
    state.counters["gfxoff"] = gfx.IsGfxOffEnabled() ? 1 : 0;
}

void DirectRegisterRead(benchmark::State& state)
{
    DemoGpu gpu(true);
    if (!gpu.ready()) {
        state.SkipWithError("no Tarsa21 on the demo machine");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(gpu.device->MMRegRead32(kGfxRegister));
}

// One variable of the power-management table with the 1 ms cache expired before every read.
void PmVariableAfterExpiry(benchmark::State& state)
{
    DemoGpu gpu(true);
    std::uint32_t raw = 0;
    if (!gpu.ready() || !gpu.smc->GetSmuPMData("T_hotspot", raw)) {
        state.SkipWithError("power-management table not available");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        gpu.machine().virtualClock().advance(2000000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(gpu.smc->GetSmuPMData("T_hotspot", raw));
    }
}

} // namespace

BENCHMARK(Table0FromFirmware)->Unit(benchmark::kMicrosecond);
BENCHMARK(Table0FromCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(GfxRegisterRead)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectRegisterRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(PmVariableAfterExpiry)->Unit(benchmark::kMicrosecond);
