// A one-dimensional margining run of the x16 root port of the simulated Vessar through the die's margin
// control: 16 lanes, 16 timing steps per side, dwells and settle times on virtual time. The figure is the
// run's own cost in host time; the virtual time it spans is reported beside it.
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "chips/tolmira/TolmiraDieDevice.h"
#include "chips/tolmira/VSRPCIMarginControl.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

void resetServices()
{
    vestrel::CPCIDeviceManager::ResetForTests();
    CHWService::ResetForTests();
    CPlatformServiceHWService::Instance().ResetForTests();
}

void VessarX16Run(benchmark::State& state)
{
    CToolLog::ResetForTests();
    CToolLog::Instance().SetLevel(0);
    // The run's SMN accesses would take the machine-wide SMN lock; the simulated die needs none.
    CResourceManager::m_bDisabled = true;
    char pattern[] = "/tmp/halvex-vessar-bench-XXXXXX";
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
        hvx::platform::sim::MachineBuilder b;
        hvx::platform::sim::loadDescription(std::string(HALVEX_SOURCE_DIR) + "/sim/machines/vessar.json", b);
        auto machine = b.build();
        hvx::platform::Platform::install(machine);
        resetServices();
        auto die = std::make_unique<CTolmiraDieDevice>(
            0, CTolmiraDieDevice::kVessar,
            std::vector<vestrel::CPCIDevice*>{vestrel::CPCIDeviceManager::Instance().GetDevice(0, 0, 0, 0)});
        auto* control = dynamic_cast<CVSRPCIMarginControl*>(die->GetPCIEMarginControl());
        const std::uint64_t start = hvx::platform::Platform::current().clock().monotonicNanoseconds();
        state.ResumeTiming();
        result = control ? control->MarginPort(1, 1, 0xFFFF, "bench", 0) : -100;
        state.PauseTiming();
        virtualSeconds = double(hvx::platform::Platform::current().clock().monotonicNanoseconds() - start) * 1e-9;
        die.reset();
        resetServices();
        hvx::platform::Platform::install(nullptr);
        state.ResumeTiming();
    }
    std::cout.rdbuf(console);
    std::filesystem::current_path(old);
    if (dir)
        std::filesystem::remove_all(dir);
    CResourceManager::m_bDisabled = false;
    state.counters["virtual_s"] = virtualSeconds;
    state.counters["result"] = result;
}
BENCHMARK(VessarX16Run)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
