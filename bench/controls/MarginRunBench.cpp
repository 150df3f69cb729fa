// A full serial Gen5 margining run on the simulated Lane Margining port: 16 lanes, 32 timing and 64
// voltage steps per side with every step passing, parameters of both receivers, dwells on virtual time.
// The figure is the run's own cost in host time.
#include "../../tests/support/MarginTestChips.h"
#include "access/HWService.h"
#include "access/ToolLog.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/LaneMarginingModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <unistd.h>

using namespace hvx::platform::sim;

namespace {

// The process-wide hardware services bind to the installed machine on first use.
void resetServices()
{
    vestrel::CPCIDeviceManager::ResetForTests();
    CHWService::ResetForTests();
    CPlatformServiceHWService::Instance().ResetForTests();
}

std::shared_ptr<Machine> buildMachine()
{
    MachineBuilder b;
    b.platformDevice();
    b.cpus(CpuSpec{});
    b.msrDevice(true);
    auto& f = b.pci(0, 0, 1, 1);
    f.ids(0x1022, 0x1483).classCode(0x060400).bridge(0, 1, 1);
    f.set16(0x06, 0x0010).set8(0x34, 0x50);
    f.set16(0x50, 0x5801).set16(0x54, 0);
    f.set16(0x58, 0x0010).set16(0x5A, 0x0042);
    f.set32(0x64, 0x00000C05 | (16u << 4)).set16(0x68, 0);
    f.set16(0x6A, std::uint16_t(0x2000 | (16u << 4) | 5));
    f.set8(hvx::test::TestRCPort::kLtssm, 0x10);
    f.set32(0x100, 0x0001001E);
    auto machine = b.build();
    LaneMarginingSpec spec;
    for (MarginReceiverSpec* rx : {&spec.receiver1, &spec.receiver6}) {
        rx->timingSteps = 32;
        rx->maxTimingOffset = 50;
        rx->voltageSteps = 64;
        rx->maxVoltageOffset = 50;
        rx->eye = {32, 32, 64, 64};
    }
    LaneMarginingModel(machine->virtualClock(), *machine->pciFunction(0, 0, 1, 1), spec);
    return machine;
}

void SerialGen5Run(benchmark::State& state)
{
    CToolLog::ResetForTests();
    CToolLog::Instance().SetLevel(0);
    char pattern[] = "/tmp/halvex-margin-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    const auto old = std::filesystem::current_path();
    if (dir)
        std::filesystem::current_path(dir);
    std::streambuf* console = std::cout.rdbuf();
    std::ostringstream discard;
    std::cout.rdbuf(discard.rdbuf());
    double virtualSeconds = 0;
    std::int32_t result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto machine = buildMachine();
        hvx::platform::Platform::install(machine);
        resetServices();
        hvx::test::TestRCPort port(0, 1, 1);
        port.Init();
        hvx::test::TestGen5PortMargin margin(&port);
        margin.InitActiveLanes(16);
        const std::uint64_t start = machine->virtualClock().now();
        discard.str("");
        state.ResumeTiming();
        result = margin.MarginLink(1, 0xFFFF, "bench", 0);
        state.PauseTiming();
        virtualSeconds = double(machine->virtualClock().now() - start) * 1e-9;
        hvx::platform::Platform::install(nullptr);
        resetServices();
        state.ResumeTiming();
    }
    std::cout.rdbuf(console);
    state.counters["virtual_s"] = virtualSeconds;
    state.counters["result"] = result;
    std::filesystem::current_path(old);
    if (dir)
        std::filesystem::remove_all(dir);
    CToolLog::ResetForTests();
}

} // namespace

BENCHMARK(SerialGen5Run)->Unit(benchmark::kMillisecond)->Iterations(3);
