// The bring-up library on the simulated machine: register reads through the MMIO and SMN accessors,
// staging a 1,247,308-byte image through the aperture and through the register window, looking up the
// page pool through the window (cleared once, at its first placement), and a whole Tarsa21 bring-up
// with the run after it that finds the firmware loaded.
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "kmd/Brundle.h"
#include "kmd/KMDDev.h"
#include "kmd/MemAccess.h"
#include "kmd/MemManager.h"
#include "kmd/KmdLog.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/Tarsa21MicrocodeLoader.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/BringupGpu.h"
#include "platform/sim/models/OskEngineModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace hvx::platform::sim;

// One simulated bring-up GPU and its device, built once per benchmark.
class Bench {
public:
    // A Tarsa22 by default; with `osk` a Tarsa21 with its security processor.
    explicit Bench(bool osk = false)
    {
        char pattern[] = "/tmp/hvx-kmdbench-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir ? dir : "/tmp";
        m_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", m_dir.c_str(), 1);
        ::setenv("HALVEX_LOCK_PREFIX", ("hvxkmdbench" + std::to_string(::getpid()) + "_").c_str(), 1);
        CResourceManager::m_bDisableBoostResourceLocker = true;
        CToolLog::SetTargetPath(m_dir + "/");
        CToolLog::Instance().SetLevel(1);
        MachineBuilder b;
        b.platformDevice();
        b.cpus(CpuSpec{});
        b.msrDevice(true);
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        BringupGpuSpec spec;
        spec.deviceId = osk ? 0x73AF : 0x73C2;
        m_gpu = addBringupGpu(b, spec);
        if (osk)
            engine = addOskEngine(m_gpu, spec);
        kmd::SetStdOutForTests(&m_stdout);
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
        KmdDeviceContext c;
        c.regApertureSize = static_cast<std::uint32_t>(spec.registerSize);
        c.regBaseAddress = spec.registerBase;
        c.memBaseAddress = spec.fbBase;
        c.memAperSize = spec.fbBarSize;
        KmdPciAddress a;
        a.bus = spec.bus;
        std::uint64_t handle = 0;
        if (CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, c, handle))
            device = CBRUNDLE::GetInstance().GetDevice(handle);
    }
    ~Bench()
    {
        CBRUNDLE::ResetForTests();
        kmd::SetStdOutForTests(nullptr);
        vestrel::CPCIDeviceManager::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
        hvx::platform::Platform::install(nullptr);
        ::setenv("HOME", m_home.c_str(), 1);
        ::unsetenv("HALVEX_LOCK_PREFIX");
        CResourceManager::m_bDisableBoostResourceLocker = false;
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::uint64_t virtualNow() { return m_machine->virtualClock().now(); }
    CKMDDev* device = nullptr;
    std::shared_ptr<OskEngine> engine;

private:
    std::string m_dir, m_home;
    BringupGpu m_gpu;
    std::shared_ptr<Machine> m_machine;
    std::ostringstream m_stdout;
};

void MMRegRead(benchmark::State& state)
{
    Bench bench;
    if (!bench.device) {
        state.SkipWithError("no device");
        return;
    }
    MMRegAccess* mmio = bench.device->GetRegAccessor()->GetMMRegAccess();
    std::uint32_t value = 0;
    for (auto _ : state) {
        mmio->ReadRegister32(0xDE3, value, false);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MMRegRead);

void SmnRead(benchmark::State& state)
{
    Bench bench;
    if (!bench.device) {
        state.SkipWithError("no device");
        return;
    }
    CSMNRegAccess* smn = bench.device->GetRegAccessor()->GetSMNRegAccess();
    std::uint32_t value = 0;
    for (auto _ : state) {
        smn->ReadRegister32(0x3B10024, value, false);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SmnRead);

void StageImage(benchmark::State& state, bool window)
{
    Bench bench;
    if (!bench.device) {
        state.SkipWithError("no device");
        return;
    }
    CMemAccess* access = bench.device->GetMemAccess();
    access->SetForceWindow(window);
    std::vector<std::uint8_t> image(1247308);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (auto _ : state) {
        const bool ok = access->WriteFb(0x100000, image.data(), static_cast<std::uint32_t>(image.size()), 4);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}
void StageThroughAperture(benchmark::State& state)
{
    StageImage(state, false);
}
void StageThroughWindow(benchmark::State& state)
{
    StageImage(state, true);
}
BENCHMARK(StageThroughAperture)->Unit(benchmark::kMillisecond);
BENCHMARK(StageThroughWindow)->Unit(benchmark::kMillisecond);

void PlacePoolThroughWindow(benchmark::State& state)
{
    Bench bench;
    if (!bench.device) {
        state.SkipWithError("no device");
        return;
    }
    bench.device->GetMemAccess()->SetForceWindow(true);
    FbBlockRecord record;
    for (auto _ : state) {
        const bool ok = bench.device->GetMemManager()->GetAllocationInfo(FB_BLOCK_POOL, record);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(PlacePoolThroughWindow)->Unit(benchmark::kMillisecond);

// A Tarsa21 from cold: secure-OS boot, the SMU, every native image, autoload and unhalt; then a second
// run on the same device, which finds the firmware loaded. Each iteration builds a fresh machine outside
// the timing; the virtual time the simulated waits account for is reported beside the wall time.
void Tarsa21BringUp(benchmark::State& state, bool second)
{
    double virtualNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<Bench>(true);
        auto* loader = bench->device ? dynamic_cast<CTarsa21MicrocodeLoader*>(bench->device->GetMicrocodeLoader())
                                     : nullptr;
        if (!loader) {
            state.SkipWithError("no Tarsa21 loader");
            return;
        }
        if (second && !loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0)) {
            state.SkipWithError("bring-up failed");
            return;
        }
        const std::uint64_t start = bench->virtualNow();
        state.ResumeTiming();
        const bool ok = loader->LoadMicroEngineUcodes(0x3FFFFFFF, 0);
        state.PauseTiming();
        virtualNs += static_cast<double>(bench->virtualNow() - start);
        if (!ok) {
            state.SkipWithError("bring-up failed");
            return;
        }
        bench.reset();
        state.ResumeTiming();
    }
    state.counters["virtual_ms"] = benchmark::Counter(virtualNs / 1e6, benchmark::Counter::kAvgIterations);
}
void Tarsa21FullBringUp(benchmark::State& state)
{
    Tarsa21BringUp(state, false);
}
void Tarsa21SecondRunSkips(benchmark::State& state)
{
    Tarsa21BringUp(state, true);
}
BENCHMARK(Tarsa21FullBringUp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Tarsa21SecondRunSkips)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
