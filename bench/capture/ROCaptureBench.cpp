// Ring-oscillator capture on the simulated demo machine: one per-chip LogUpdate of one type on the Tarsa21
// with its vectors cached (target under 10 ms: the page's shortest interval is 50 ms) and with a new key
// (under 50 ms), and one base capture against a register model of the JTAG master (under 2 ms).
#include "../support/DemoMachine.h"
#include "device/ROCaptureChips.h"

#include <benchmark/benchmark.h>

namespace {

using Demo = hvx::bench::DemoMachine;

// The demo Tarsa21's control with type 0 enabled and its log open in the run's directory.
CROCaptureControl* prepared(Demo& demo)
{
    CROCaptureControl::m_sROConfigDirectory = std::string(HALVEX_SOURCE_DIR) + "/data/ro_config";
    CROCaptureControl* control = demo.device ? demo.device->GetROCaptureControl() : nullptr;
    if (control == nullptr || !control->EnableROSType(0, true) || !control->LogReset())
        return nullptr;
    return control;
}

void BM_Tarsa21LogUpdateCached(benchmark::State& state)
{
    Demo demo;
    CROCaptureControl* control = prepared(demo);
    if (control == nullptr) {
        state.SkipWithError("no capture control");
        return;
    }
    control->LogUpdate("warm"); // builds the selection and count vectors once
    for (auto _ : state)
        benchmark::DoNotOptimize(control->LogUpdate("12:00:00.000"));
}
BENCHMARK(BM_Tarsa21LogUpdateCached)->Unit(benchmark::kMillisecond);

void BM_Tarsa21LogUpdateNewKey(benchmark::State& state)
{
    Demo demo;
    CROCaptureControl* control = prepared(demo);
    if (control == nullptr) {
        state.SkipWithError("no capture control");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        control->LogReset(); // empties the vector caches
        state.ResumeTiming();
        benchmark::DoNotOptimize(control->LogUpdate("12:00:00.000"));
    }
}
BENCHMARK(BM_Tarsa21LogUpdateNewKey)->Unit(benchmark::kMillisecond);

// The base's legacy sequence against a JTAG master whose status shows done on every read.
struct BaseControl : CROCaptureControl {
    using CROCaptureControl::CROCaptureControl;
};

void BM_BaseCapture(benchmark::State& state)
{
    Demo demo;
    if (demo.device == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    auto* space = demo.machine().space("gpu-registers");
    space->reg(101 * 4).onRead([](std::uint64_t, unsigned) -> std::uint64_t { return 2; });
    space->reg(100 * 4).onRead([](std::uint64_t, unsigned) -> std::uint64_t { return 0x12345678; });
    BaseControl control(demo.device);
    for (auto _ : state) {
        control.ProgramROSType(3, 1, 25);
        control.ReadROData();
        control.DecodeROData();
    }
}
BENCHMARK(BM_BaseCapture)->Unit(benchmark::kMillisecond);

} // namespace
