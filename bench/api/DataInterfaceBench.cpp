// Cost of the power-management table family on the demo machine's Tarsa21: one sample line through the
// flat interface against the control's own sample (the difference is what the flat layer adds), and one
// period of the unified log page (a table request, then every variable's value).
#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "controls/SMUPMControl.h"
#include "../support/DemoMachine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Prepares the table of the demo's Tarsa21 with every group selected; false when it cannot.
bool prepare(hvx::bench::DemoMachine& demo, std::uint32_t& handle, benchmark::State& state)
{
    if (!demo.device) {
        state.SkipWithError("no Tarsa21");
        return false;
    }
    handle = demo.device->GetHandle();
    char text[MQ2_DATA_TEXT_SIZE] = {};
    if (MQ2_SMUDATA_InitializeInterface(handle, 0, nullptr, text) != 0 ||
        MQ2_SMUDATA_SelectAllGroups(handle, 0, text) != 0) {
        state.SkipWithError(text);
        return false;
    }
    return true;
}

void BM_SmuDataGetSample(benchmark::State& state)
{
    hvx::bench::DemoMachine demo;
    std::uint32_t handle = 0;
    if (!prepare(demo, handle, state))
        return;
    std::vector<char> line(1 << 20);
    std::int32_t length = 0;
    for (auto _ : state) {
        if (MQ2_SMUDATA_GetSample(handle, 0, line.data(), static_cast<std::uint32_t>(line.size()), &length) != 0)
            state.SkipWithError("sample refused");
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["bytes"] = length;
    state.SetLabel("flat interface");
}
BENCHMARK(BM_SmuDataGetSample)->Unit(benchmark::kMicrosecond);

void BM_SmuControlGetSample(benchmark::State& state)
{
    hvx::bench::DemoMachine demo;
    std::uint32_t handle = 0;
    if (!prepare(demo, handle, state))
        return;
    CSMUPMControl* control = demo.device->GetSMUPMControl();
    std::string sample;
    for (auto _ : state) {
        if (!control->GetSample(&sample, false))
            state.SkipWithError("sample refused");
        benchmark::DoNotOptimize(sample.data());
    }
    state.counters["bytes"] = static_cast<double>(sample.size());
    state.SetLabel("the control's own sample");
}
BENCHMARK(BM_SmuControlGetSample)->Unit(benchmark::kMicrosecond);

void BM_LogPagePeriod(benchmark::State& state)
{
    hvx::bench::DemoMachine demo;
    std::uint32_t handle = 0;
    if (!prepare(demo, handle, state))
        return;
    std::uint32_t size = 0, count = 0, largest = 0;
    if (MQ2_SMUDATA_GetVariablesCount(handle, &size, &count) != 0 ||
        MQ2_SMUDATA_GetVariableTypeInfo(handle, 0, 8, &largest) != 0) {
        state.SkipWithError("no variables");
        return;
    }
    std::vector<std::uint8_t> value(largest);
    std::int32_t type = 0, bytes = 0;
    for (auto _ : state) {
        if (MQ2_SMUDATA_RequestDataTable(handle, 10) != 0)
            state.SkipWithError("table request refused");
        for (std::uint32_t i = 0; i < count; ++i)
            MQ2_SMUDATA_GetVariableValue(handle, i, &type, &bytes, value.data());
        benchmark::DoNotOptimize(value.data());
    }
    state.counters["variables"] = count;
}
BENCHMARK(BM_LogPagePeriod)->Unit(benchmark::kMicrosecond);

} // namespace
