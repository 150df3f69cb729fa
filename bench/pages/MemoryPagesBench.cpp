// The memory pages on the demo machine: one RX-only margining run over the Tarsa21's sixteen channels with
// phase and GPU Vref limits 16 (target under 10 s), and one memory-monitor tick over the sixteen channels
// (target under 5 ms).
#include "../support/DemoMachine.h"
#include "api/ApiCore.h"
#include "api/Vestrel.h"
#include "api/VestrelMC.h"
#include "memory/EDCMonitorWidget.h"
#include "memory/MarginingRun.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>

#include <cstdlib>
#include <string>

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_pages";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    (void)application;
}

void BM_MarginingRunRxOnlyLimits16(benchmark::State& state)
{
    hvx::bench::DemoMachine demo;
    VESTREL_Initialize(nullptr);
    DeviceData* device = nullptr;
    VESTREL_EnumerateDevices(&device);
    char names[72] = {};
    VESTREL_MC_GetChannel(device, names);
    hvx::memory::MarginSetup setup;
    setup.device = device;
    setup.channels = static_cast<std::uint32_t>(std::string(names).size() / 2);
    setup.rxOnly = true;
    hvx::memory::MarginingRun run(std::string(), {});
    for (auto _ : state)
        benchmark::DoNotOptimize(run.Run(setup, 16, 16, 0, 50));
    state.counters["channels"] = setup.channels;
    hvx::api::resetForTests();
}
BENCHMARK(BM_MarginingRunRxOnlyLimits16)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryMonitorTick16Channels(benchmark::State& state)
{
    ensureApplication();
    hvx::bench::DemoMachine demo;
    VESTREL_Initialize(nullptr);
    {
        CEDCMonitorWidget page;
        page.show();
        for (auto _ : state)
            page.Update();
        state.counters["columns"] = page.Model() ? page.Model()->columnCount() : 0;
    }
    hvx::api::resetForTests();
}
BENCHMARK(BM_MemoryMonitorTick16Channels)->Unit(benchmark::kMillisecond);

} // namespace
