// The Tarsa2x thermal-monitor data interface on the simulated demo machine: a full sample of the Tarsa21
// layout (72 variables through GetVariableValue, target under 200 us), the same with the data agent's means,
// and one sensor-name lookup (target under 1 us).
#include "../support/DemoMachine.h"
#include "chips/tarsa2x/power/Tarsa21ThermalControl.h"

#include <benchmark/benchmark.h>

namespace {

using Demo = hvx::bench::DemoMachine;

CTarsa21ThermalControl* configured(Demo& demo)
{
    auto* thermal = dynamic_cast<CTarsa21ThermalControl*>(demo.device->GetThermalControl());
    char error[256] = {};
    if (thermal == nullptr || !thermal->ParseConfigFile(nullptr, error))
        return nullptr;
    return thermal;
}

void sample(benchmark::State& state, bool agent)
{
    Demo demo;
    CTarsa21ThermalControl* thermal = configured(demo);
    if (thermal == nullptr) {
        state.SkipWithError("no thermal control");
        return;
    }
    thermal->SetDataAgentMode(agent);
    const std::int32_t count = thermal->GetVariableCount();
    float value = 0;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < count; ++i) {
            thermal->GetVariableValue(i, &value);
            benchmark::DoNotOptimize(value);
        }
    }
    thermal->SetDataAgentMode(false);
    state.counters["variables"] = count;
}

void BM_TmonSampleOfTheTarsa21Layout(benchmark::State& state)
{
    sample(state, false);
}
BENCHMARK(BM_TmonSampleOfTheTarsa21Layout)->Unit(benchmark::kMicrosecond);

void BM_TmonSampleInDataAgentMode(benchmark::State& state)
{
    sample(state, true);
}
BENCHMARK(BM_TmonSampleInDataAgentMode)->Unit(benchmark::kMicrosecond);

void BM_LookupSensorType(benchmark::State& state)
{
    const std::string group = "TMON1", parameter = "RDIR15";
    for (auto _ : state)
        benchmark::DoNotOptimize(CTarsa21ThermalControl::LookupSensorType(group, parameter));
}
BENCHMARK(BM_LookupSensorType)->Unit(benchmark::kNanosecond);

} // namespace
