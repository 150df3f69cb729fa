// Whole bring-ups on the sample machines: a KZ300 of four AIDs (secure-OS boot, the native set, every
// die started, the SMU table buffer) and a Tarsa48 on its own IP table (boot, the 37-id order, autoload
// wait, program counters, doorbells). Each iteration loads the description into a fresh machine outside
// the timing; the virtual time of the simulated waits is reported beside the wall time.
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "kmd/Brundle.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/loaders/KZ300MicrocodeLoader.h"
#include "kmd/loaders/Tarsa4xMicrocodeLoader.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace hvx::platform::sim;

// The sample machine of a description with its bring-up device at 0000:03:00.0.
class SampleMachine {
public:
    explicit SampleMachine(const std::string& description)
    {
        char pattern[] = "/tmp/hvx-familybench-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir ? dir : "/tmp";
        m_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", m_dir.c_str(), 1);
        ::setenv("HALVEX_LOCK_PREFIX", ("hvxfamilybench" + std::to_string(::getpid()) + "_").c_str(), 1);
        CResourceManager::m_bDisableBoostResourceLocker = true;
        CToolLog::SetTargetPath(m_dir + "/");
        CToolLog::Instance().SetLevel(1);
        MachineBuilder b;
        loadDescription(std::string(HALVEX_SOURCE_DIR) + "/sim/machines/" + description, b);
        kmd::SetStdOutForTests(&m_stdout);
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
        KmdDeviceContext c;
        c.regApertureSize = 0x100000;
        c.regBaseAddress = 0xF0000000;
        c.memBaseAddress = 0x4000000000ull;
        c.memAperSize = 0x10000000;
        KmdPciAddress a;
        a.bus = 3;
        std::uint64_t handle = 0;
        if (CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, c, handle))
            device = CBRUNDLE::GetInstance().GetDevice(handle);
    }
    ~SampleMachine()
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

private:
    std::string m_dir, m_home;
    std::shared_ptr<Machine> m_machine;
    std::ostringstream m_stdout;
};

template <typename Loader, typename Run>
void BringUp(benchmark::State& state, const char* description, Run run)
{
    double virtualNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto machine = std::make_unique<SampleMachine>(description);
        auto* loader = machine->device ? dynamic_cast<Loader*>(machine->device->GetMicrocodeLoader()) : nullptr;
        if (!loader) {
            state.SkipWithError("no loader for the sample machine");
            return;
        }
        const std::uint64_t start = machine->virtualNow();
        state.ResumeTiming();
        const bool ok = run(*loader);
        state.PauseTiming();
        virtualNs += static_cast<double>(machine->virtualNow() - start);
        if (!ok) {
            state.SkipWithError("bring-up failed");
            return;
        }
        machine.reset();
        state.ResumeTiming();
    }
    state.counters["virtual_ms"] = benchmark::Counter(virtualNs / 1e6, benchmark::Counter::kAvgIterations);
}

void KZ300FourAidBringUp(benchmark::State& state)
{
    BringUp<CKZ300MicrocodeLoader>(state, "kmd-kz300.json",
                                   [](CKZ300MicrocodeLoader& l) { return l.LoadMicroEngineUcodes(0x3FFFFFFF, 0); });
}
void Tarsa48BringUp(benchmark::State& state)
{
    BringUp<CTarsa4xMicrocodeLoader>(state, "kmd-tarsa4x.json", [](CTarsa4xMicrocodeLoader& l) {
        return l.LoadMicroEngineUcodes(0x3FFFFFFF, 0) && l.StartMicroEngines(0x3FFFFFFF, 0);
    });
}
BENCHMARK(KZ300FourAidBringUp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Tarsa48BringUp)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
