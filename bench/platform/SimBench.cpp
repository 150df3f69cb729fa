// Register access cost on the simulated machine: 32-bit loads and stores through a mapping.
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>

using namespace hvx::platform;
using namespace hvx::platform::sim;

namespace {

struct Aperture {
    std::shared_ptr<Machine> machine;
    std::unique_ptr<PhysicalDevice> device;
    std::unique_ptr<Mapping> mapping;

    Aperture()
    {
        MachineBuilder b;
        RegisterSpace& regs = b.mmio(0xF0000000, 0x400000, "gpu-registers");
        for (std::uint64_t i = 0; i < 4096; ++i)
            regs.reg(i * 4).value(i);
        machine = b.build();
        machine->openPhysical("/dev/mem", O_RDWR | O_SYNC, device);
        device->map(0xF0000000, 0x400000, MapRead | MapWrite, mapping);
    }
};

void SimMmioRead32(benchmark::State& state)
{
    Aperture a;
    std::size_t offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.mapping->read32(offset));
        offset = (offset + 4) & 0x3FFC;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SimMmioRead32);

void SimMmioWrite32(benchmark::State& state)
{
    Aperture a;
    std::size_t offset = 0;
    std::uint32_t value = 0;
    for (auto _ : state) {
        a.mapping->write32(offset, ++value);
        offset = (offset + 4) & 0x3FFC;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SimMmioWrite32);

// A read-modify-write pair on one register, as register sequences do.
void SimMmioReadWrite32(benchmark::State& state)
{
    Aperture a;
    for (auto _ : state) {
        std::uint32_t v = a.mapping->read32(0x100);
        a.mapping->write32(0x100, v + 1);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(SimMmioReadWrite32);

void SimMmioRead32Traced(benchmark::State& state)
{
    Aperture a;
    a.machine->trace().enable();
    unsigned count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.mapping->read32(0x100));
        if (++count % 65536 == 0) {
            state.PauseTiming();
            a.machine->trace().clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SimMmioRead32Traced);

} // namespace

// Virtual sleeps per second: a lone polling thread (returns at once), and eight threads of the
// simulation sleeping side by side (each sleep waits for the others, then time jumps): with one period
// all eight wake together (argument 0); with eight periods they wake one by one (argument 1).
void SimVirtualSleepsOneThread(benchmark::State& state)
{
    std::shared_ptr<Machine> machine = MachineBuilder().build();
    Clock& clock = machine->clock();
    for (auto _ : state)
        clock.sleepMicroseconds(100);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SimVirtualSleepsOneThread);

void SimVirtualSleepsEightThreads(benchmark::State& state)
{
    constexpr int kThreads = 8, kSleeps = 1000;
    std::shared_ptr<Machine> machine = MachineBuilder().build();
    Clock& clock = machine->clock();
    for (auto _ : state) {
        Thread parent = machine->threads().start([&] {
            std::vector<Thread> workers;
            for (int t = 0; t < kThreads; ++t)
                workers.push_back(machine->threads().start([&clock, t, &state] {
                    const std::uint64_t period = 100 + (state.range(0) ? t : 0);
                    for (int i = 0; i < kSleeps; ++i)
                        clock.sleepMicroseconds(period);
                }));
            for (Thread& worker : workers)
                worker.join();
        });
        parent.join();
    }
    state.SetItemsProcessed(state.iterations() * kThreads * kSleeps);
}
BENCHMARK(SimVirtualSleepsEightThreads)->Arg(0)->Arg(1)->UseRealTime();
