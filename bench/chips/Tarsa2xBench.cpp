// The Tarsa2x PHY eye collection of one C10 lane (172,032 counts) and the RLC run check, on the demo
// machine's Tarsa21 with the log at Error level: host time per collection and per count.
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

// The demo machine installed and its devices detected; everything put back at the end.
class DemoMachine {
public:
    DemoMachine()
    {
        char pattern[] = "/tmp/hvx-tarsa2x-bench-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir ? dir : "/tmp";
        m_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", m_dir.c_str(), 1);
        // The collection writes its result files into the working directory.
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr)
            m_cwd = cwd;
        if (::chdir(m_dir.c_str()) != 0)
            m_cwd.clear();
        ::setenv("HALVEX_LOCK_PREFIX", ("hvxtarsabench" + std::to_string(::getpid()) + "_").c_str(), 1);
        CResourceManager::m_bDisableBoostResourceLocker = true;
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
            device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        CToolLog::Instance().SetLevel(1);
    }
    ~DemoMachine()
    {
        CTool::ResetForTests();
        vestrel::CPCIDeviceManager::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
        hvx::platform::Platform::install(nullptr);
        ::setenv("HOME", m_home.c_str(), 1);
        if (!m_cwd.empty() && ::chdir(m_cwd.c_str()) != 0)
            m_cwd.clear();
        ::unsetenv("HALVEX_LOCK_PREFIX");
        CResourceManager::m_bDisableBoostResourceLocker = false;
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    CTarsa21GraphicsDevice* device = nullptr;

private:
    std::string m_dir, m_home, m_cwd;
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
};

void EyeCollectionOneLane(benchmark::State& state)
{
    DemoMachine demo;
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
    DemoMachine demo;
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
