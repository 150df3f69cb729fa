// The Tarsa21 memory controller on the demo machine: a frame-buffer word read and written through the
// locked MM_INDEX/MM_DATA window, and the per-channel memory size detection of the demo board.
#include "../support/DemoMachine.h"
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "chips/ChipRegistration.h"
#include "chips/tarsa2x/mc/Tarsa21McControl.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The demo machine enumerated once per benchmark, its Tarsa21 memory controller at hand.
class Bench : public hvx::bench::DemoMachine {
public:
    Bench() : DemoMachine(1)
    {
        if (device)
            control = dynamic_cast<CTarsa21McControl*>(device->GetMcControl());
        if (control)
            control->EnsureSetUp();
    }

    CTarsa21McControl* control = nullptr;
};

// One MEM_Write and one MEM_Read, each holding the device's MM_REG lock across its three accesses.
void MemWriteReadPair(benchmark::State& state)
{
    Bench bench;
    if (!bench.control) {
        state.SkipWithError("no memory controller");
        return;
    }
    std::uint64_t address = 0x1000000;
    for (auto _ : state) {
        bench.control->MEM_Write(address, static_cast<std::uint32_t>(address));
        benchmark::DoNotOptimize(bench.control->MEM_Read(address));
        address = (address + 4) & 0xFFFFFFF;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MemWriteReadPair);

// The per-channel size test of the demo board (16 channels of 256 MB).
void DetectMemorySizePerChannel(benchmark::State& state)
{
    Bench bench;
    if (!bench.control) {
        state.SkipWithError("no memory controller");
        return;
    }
    for (auto _ : state) {
        const std::uint32_t size = bench.control->Detect_Memory_Size(-2);
        if (size != 4096)
            state.SkipWithError("unexpected size");
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(DetectMemorySizePerChannel)->Unit(benchmark::kMillisecond);

} // namespace
