// The Tarsa21 memory controller on the demo machine: a frame-buffer word read and written through the
// locked MM_INDEX/MM_DATA window, and the per-channel memory size detection of the demo board.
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
class Bench {
public:
    Bench()
    {
        char pattern[] = "/tmp/hvx-mcbench-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir ? dir : "/tmp";
        m_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", m_dir.c_str(), 1);
        ::setenv("HALVEX_LOCK_PREFIX", ("hvxmcbench" + std::to_string(::getpid()) + "_").c_str(), 1);
        CToolLog::SetTargetPath(m_dir + "/");
        CToolLog::Instance().SetLevel(1);
        hvx::platform::sim::MachineBuilder b;
        hvx::platform::sim::loadDescription(std::string(HALVEX_SOURCE_DIR) + "/sim/machines/demo.json", b);
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
        RegisterChipDeviceClasses();
        CTool& tool = CTool::Instance();
        tool.EnumerateDevices();
        if (tool.GetGraphicsDeviceCount() > 0)
            control = dynamic_cast<CTarsa21McControl*>(tool.GetGraphicsDevice(0)->GetMcControl());
        if (control)
            control->EnsureSetUp();
    }
    ~Bench()
    {
        CTool::ResetForTests();
        vestrel::CPCIDeviceManager::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
        hvx::platform::Platform::install(nullptr);
        ::setenv("HOME", m_home.c_str(), 1);
        ::unsetenv("HALVEX_LOCK_PREFIX");
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;
    CTarsa21McControl* control = nullptr;

private:
    std::string m_dir, m_home;
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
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
