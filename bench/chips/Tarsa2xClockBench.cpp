// The Tarsa2x clock and sampling paths on the simulated demo machine: one divider read, the GFX clock through
// a counter set, and one data-agent pass with every item on (the 1 ms tick needs it well under 100 us), with
// the lateness of the running tick.
#include "../support/DemoMachine.h"
#include "access/ToolLog.h"
#include "chips/ChipRegistration.h"
#include "chips/tarsa2x/Tarsa21DataAgentControl.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21TemperatureSeam.h"
#include "chips/tarsa2x/clock/Tarsa2xClockCore.h"
#include "controls/RLCControl.h"
#include "controls/ThermalControl.h"
#include "device/Tool.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace hvx::platform;

namespace {

using Demo = hvx::bench::DemoMachine;

// The DFLL runs the GFX clock, so the reads go through the counter set.
class DfllRlc : public CRLCControl {
public:
    bool IsDFLLInit() override { return true; }
    bool SwitchToDFLL(bool) override { return true; }
    bool SetDFLLClock(std::uint32_t) override { return true; }
};

class Thermal : public CThermalControl, public ITarsa21TemperatureCodes {
public:
    using CThermalControl::CThermalControl;
    bool GetRemoteTemperature(double*) override { return false; }
    std::int32_t GetRPMs() override { return 0; }
    bool GetManualRPMControl() override { return false; }
    bool SetManualRPMControl(bool) override { return false; }
    std::uint32_t GetFanSpeedSetting() override { return 0; }
    bool SetFanSpeedSetting(std::uint8_t) override { return false; }
    bool ConvertTemperatureCode(std::uint32_t code, double* celsius) override
    {
        *celsius = code / 8.0;
        return true;
    }
};

void BM_GetClkOfOneDivider(benchmark::State& state)
{
    Demo demo;
    auto* clock = dynamic_cast<CTarsa2xClockCore*>(demo.device->GetClockControl());
    std::uint32_t f = 0;
    for (auto _ : state) {
        clock->GetClk(CClockControl::CLOCK_SOCCLK, &f, 0);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_GetClkOfOneDivider);

void BM_GetSCLKThroughTheCounterSet(benchmark::State& state)
{
    Demo demo;
    auto* clock = dynamic_cast<CTarsa2xClockCore*>(demo.device->GetClockControl());
    DfllRlc rlc;
    clock->UseRlc(&rlc);
    ClockOptions dfll{};
    dfll.UseDFLL = 1;
    clock->SetSCLK(150000, dfll);
    std::uint32_t f = 0;
    for (auto _ : state) {
        clock->GetSCLK(&f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_GetSCLKThroughTheCounterSet);

void BM_DataAgentPassAllItems(benchmark::State& state)
{
    Demo demo;
    Thermal thermal(demo.device);
    CTarsa21DataAgentControl agent(demo.device, demo.device->GetJOQControl(), nullptr, &thermal);
    agent.SetAveragedMode(true);
    for (std::int32_t item = 0; item <= CTarsa21DataAgentControl::ITEM_LAST_TEMPERATURE; ++item)
        agent.EnableItem(item, true);
    agent.StopTimer(); // the passes below are the benchmark's own
    for (auto _ : state)
        agent.Sample();
}
BENCHMARK(BM_DataAgentPassAllItems);

// The running tick with every item on: how far behind its expiry each tick ran, in virtual time.
void BM_DataAgentTickLateness(benchmark::State& state)
{
    Demo demo;
    Thermal thermal(demo.device);
    CTarsa21DataAgentControl agent(demo.device, demo.device->GetJOQControl(), nullptr, &thermal);
    agent.SetAveragedMode(true);
    for (std::int32_t item = 0; item <= CTarsa21DataAgentControl::ITEM_LAST_TEMPERATURE; ++item)
        agent.EnableItem(item, true);
    std::uint32_t ticks = 0;
    for (auto _ : state) {
        Platform::current().clock().sleepMilliseconds(10);
        ticks = agent.GetTimer() ? agent.GetTimer()->GetTicks() : 0;
    }
    state.counters["ticks"] = ticks;
}
BENCHMARK(BM_DataAgentTickLateness)->Iterations(100);

} // namespace
