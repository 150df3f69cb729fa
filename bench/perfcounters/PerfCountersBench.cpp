// The counter list: Build on the demo machine and on a KT890-class machine with eight north bridges
// (each target under 20 ms), and one tick reading every counter of the demo list (under 1 ms).
#include "../support/DemoMachine.h"
#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "api/ELNDG_DeviceList.h"
#include "api/Vestrel.h"
#include "controls/i2c/NBDetect.h"
#include "perfcounters/ChipsetFlags.h"
#include "perfcounters/PCList.h"
#include "perfcounters/PerformanceCounters.h"
#include "platform/sim/Models.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The demo's graphics devices as the page hands them to the list.
struct DemoDevices {
    DemoDevices()
    {
        VESTREL_Initialize(nullptr);
        CELNDG_DeviceList list;
        for (std::uint32_t k = 0; k < list.GetCount(); ++k) {
            DeviceRecord* r = nullptr;
            if (list.GetDevice(k, &r))
                owned.push_back(std::make_unique<CELNDG_ResourceAccess>(*r));
        }
        for (auto& a : owned)
            pointers.push_back(a.get());
    }
    ~DemoDevices() { VESTREL_DeInitialize(); }
    std::vector<std::unique_ptr<CELNDG_ResourceAccess>> owned;
    std::vector<CELNDG_ResourceAccess*> pointers;
};

void BM_Build_DemoMachine(benchmark::State& state)
{
    hvx::bench::DemoMachine demo;
    CNBDetect::Instance().Detect();
    DemoDevices devices;
    ChipsetFlags flags{};
    FillChipsetFlags(flags);
    int groups = 0;
    for (auto _ : state) {
        CPC_List list;
        list.SetChipsetFlags(&flags);
        list.SetDevices(devices.pointers);
        list.Build();
        groups = list.GetCount();
    }
    state.counters["groups"] = groups;
}
BENCHMARK(BM_Build_DemoMachine)->Unit(benchmark::kMillisecond);

void BM_Build_KT890EightNorthBridges(benchmark::State& state)
{
    using namespace hvx::platform::sim;
    MachineBuilder b;
    for (unsigned n = 0; n < 8; ++n) {
        PciFunction& f = b.pci(0, n * 0x20, 0, 0).ids(0x1002, 0x5A10).classCode(0x060000).writable(0x40, 0xC0);
        b.pci(0, n * 0x20, 0, 1).ids(0x1002, 0x5A11).set32(0xE0, 0xA0000000);
        SpaceOptions o;
        o.name = "pcie-index-" + std::to_string(n);
        o.addressing = Addressing::Indexed;
        b.window(f, b.space(o), WindowSpec{0xE0, 0xE4, 0xFFFFFFFF, 0, 0});
    }
    CHWService::ResetForTests();
    hvx::platform::Platform::install(b.build());
    hvx::access::ResetPciePortAccessForTests();
    CNBDetect::Instance().Detect();
    ChipsetFlags flags{};
    FillChipsetFlags(flags);
    int groups = 0;
    for (auto _ : state) {
        CPC_List list;
        list.SetChipsetFlags(&flags);
        list.Build();
        groups = list.GetCount();
    }
    state.counters["groups"] = groups;
    CHWService::ResetForTests();
    hvx::access::ResetPciePortAccessForTests();
    hvx::platform::Platform::install(nullptr);
}
BENCHMARK(BM_Build_KT890EightNorthBridges)->Unit(benchmark::kMillisecond);

void BM_Tick_EveryDemoCounter(benchmark::State& state)
{
    hvx::bench::DemoMachine demo;
    CNBDetect::Instance().Detect();
    DemoDevices devices;
    ChipsetFlags flags{};
    FillChipsetFlags(flags);
    CPC_List list;
    list.SetChipsetFlags(&flags);
    list.SetDevices(devices.pointers);
    list.Build();
    int counters = 0;
    for (int g = 0; g < list.GetCount(); ++g) {
        CPerformanceCounters* group = nullptr;
        list.GetCounters(g, &group);
        for (int i = 0; i < group->GetNoOfCounters(); ++i, ++counters) {
            group->SetCounterEnabled(i, true);
            group->InitCounter(i);
        }
    }
    for (auto _ : state) {
        for (int g = 0; g < list.GetCount(); ++g) {
            CPerformanceCounters* group = nullptr;
            list.GetCounters(g, &group);
            for (int i = 0; i < group->GetNoOfCounters(); ++i) {
                std::uint32_t low = 0, high = 0;
                group->ReadCounter(i, &low, &high);
                benchmark::DoNotOptimize(low);
            }
        }
    }
    state.counters["counters"] = counters;
}
BENCHMARK(BM_Tick_EveryDemoCounter)->Unit(benchmark::kMicrosecond);

} // namespace
