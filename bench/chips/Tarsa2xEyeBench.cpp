// The Tarsa2x PHY eye collection of one C10 lane (172,032 counts) and the RLC run check, on the demo
// machine's Tarsa21 with the log at Error level: host time per collection and per count.
#include "../support/DemoMachine.h"
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "chips/ChipRegistration.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"
#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using hvx::bench::DemoMachine;

void EyeCollectionOneLane(benchmark::State& state)
{
    DemoMachine demo(1);
    if (!demo.device) {
        state.SkipWithError("no device");
        return;
    }
    CTarsa21C10PHYControl phy(demo.device);
    const std::int32_t selection[] = {1, 50};
    phy.PCIESetParameter(3, selection, nullptr);
    if (!phy.C10GetRXEyeStart(1)) {
        state.SkipWithError("no correlation");
        return;
    }
    auto record = std::make_unique<C10EyeLaneRecord>();
    std::streambuf* out = std::cout.rdbuf(nullptr); // the progress dots
    for (auto _ : state) {
        const bool ok = phy.C10GetRXEyeCollect(record.get(), 1);
        benchmark::DoNotOptimize(ok);
    }
    std::cout.rdbuf(out);
    state.SetItemsProcessed(state.iterations() * 84 * 8 * 256);
    state.counters["counts"] = 84 * 8 * 256;
}
BENCHMARK(EyeCollectionOneLane)->Unit(benchmark::kMillisecond)->Iterations(1);

void RlcRunCheck(benchmark::State& state)
{
    DemoMachine demo(1);
    auto* engines = demo.device ? dynamic_cast<CTarsa21MicroEngineControl*>(demo.device->GetMicroEngineControl())
                                : nullptr;
    if (!engines) {
        state.SkipWithError("no micro-engine control");
        return;
    }
    for (auto _ : state) {
        const bool running = engines->IsMicroEngineRunning(CTarsa21MicroEngineControl::UCODE_RLC_G);
        benchmark::DoNotOptimize(running);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RlcRunCheck)->Unit(benchmark::kMicrosecond);

} // namespace
