// The Tarsa21's firmware data path on the simulated demo machine: a firmware table read through the tools
// area and from the host copy, a graphics register read inside the GFXOFF bracket against a direct register
// read, and one power-management variable once its cached table has expired. Host time per operation.
#include "access/HWService.h"
#include "access/ToolLog.h"
#include "chips/ChipRegistration.h"
#include "chips/tarsa2x/Tarsa21GfxRegAccess.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>

#include <semaphore.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace hvx::platform::sim;

namespace {

constexpr std::uint32_t kGfxRegister = 0x2004;

// The demo machine installed, its Tarsa21 detected, with a private home for the lock files and a lock
// prefix of this process; everything removed again at the end.
class DemoGpu {
public:
    explicit DemoGpu(bool gfxOff)
    {
        char pattern[] = "/tmp/halvex-chips-bench-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            m_home = made;
        m_prefix = "hvxbench" + std::to_string(::getpid()) + "_";
        ::setenv("HOME", m_home.c_str(), 1);
        ::setenv("HALVEX_LOCK_PREFIX", m_prefix.c_str(), 1);
        CToolLog::ResetForTests();
        CToolLog::Instance().SetLevel(0);
        MachineBuilder builder;
        loadDescription(std::string(HALVEX_SOURCE_DIR) + "/sim/machines/demo.json", builder);
        m_machine = builder.build();
        hvx::platform::Platform::install(m_machine);
        resetServices();
        RegisterChipDeviceClasses();
        CTool& tool = CTool::Instance();
        tool.EnumerateDevices();
        device = tool.GetGraphicsDeviceCount() ? dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0))
                                               : nullptr;
        smc = device ? dynamic_cast<CTarsa21SMCControl*>(device->GetSmcControl()) : nullptr;
        if (smc) {
            // Feature bit of GFXOFF in the firmware's table 0, set before the GFX access decides once.
            std::uint8_t features = gfxOff ? 0x10 : 0x00;
            smc->CopyTableBytesToSMC(0, 6, 1, &features, 0);
        }
    }
    ~DemoGpu()
    {
        CTool::ResetForTests();
        hvx::platform::Platform::install(nullptr);
        resetServices();
        CToolLog::ResetForTests();
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("sem." + m_prefix, 0) == 0)
                ::sem_unlink(name.substr(4).c_str());
        }
        if (!m_home.empty())
            std::filesystem::remove_all(m_home, ignored);
    }
    bool ready() const { return smc != nullptr; }
    Machine& machine() { return *m_machine; }

    CTarsa21GraphicsDevice* device = nullptr;
    CTarsa21SMCControl* smc = nullptr;

private:
    static void resetServices()
    {
        vestrel::CPCIDeviceManager::ResetForTests();
        CHWService::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
    }

    std::shared_ptr<Machine> m_machine;
    std::string m_home;
    std::string m_prefix;
};

void Table0FromFirmware(benchmark::State& state)
{
    DemoGpu gpu(true);
    std::uint8_t bytes[64] = {};
    if (!gpu.ready() || !gpu.smc->CopyTableBytesFromSMC(0, 0, sizeof bytes, bytes, 0, 0)) {
        state.SkipWithError("table 0 not available");
        return;
    }
    // Time stands still on the simulated machine: move it on so that a copy of age 0 is stale.
    for (auto _ : state) {
        state.PauseTiming();
        gpu.machine().virtualClock().advance(1000000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(gpu.smc->CopyTableBytesFromSMC(0, 0, sizeof bytes, bytes, 0, 0));
    }
}

void Table0FromCache(benchmark::State& state)
{
    DemoGpu gpu(true);
    std::uint8_t bytes[64] = {};
    if (!gpu.ready() || !gpu.smc->CopyTableBytesFromSMC(0, 0, sizeof bytes, bytes, 0, 0)) {
        state.SkipWithError("table 0 not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(gpu.smc->CopyTableBytesFromSMC(0, 0, sizeof bytes, bytes, 0, 60000));
}

// Argument 1: GFXOFF enabled (each read sends the disallow/allow pair); 0: the bracket sends nothing.
void GfxRegisterRead(benchmark::State& state)
{
    DemoGpu gpu(state.range(0) != 0);
    if (!gpu.ready()) {
        state.SkipWithError("no Tarsa21 on the demo machine");
        return;
    }
    CTarsa21GfxRegAccess gfx(gpu.device);
    std::uint32_t value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gfx.ReadRegister32(kGfxRegister, &value, false));
    state.counters["gfxoff"] = gfx.IsGfxOffEnabled() ? 1 : 0;
}

void DirectRegisterRead(benchmark::State& state)
{
    DemoGpu gpu(true);
    if (!gpu.ready()) {
        state.SkipWithError("no Tarsa21 on the demo machine");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(gpu.device->MMRegRead32(kGfxRegister));
}

// One variable of the power-management table with the 1 ms cache expired before every read.
void PmVariableAfterExpiry(benchmark::State& state)
{
    DemoGpu gpu(true);
    std::uint32_t raw = 0;
    if (!gpu.ready() || !gpu.smc->GetSmuPMData("T_hotspot", raw)) {
        state.SkipWithError("power-management table not available");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        gpu.machine().virtualClock().advance(2000000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(gpu.smc->GetSmuPMData("T_hotspot", raw));
    }
}

} // namespace

BENCHMARK(Table0FromFirmware)->Unit(benchmark::kMicrosecond);
BENCHMARK(Table0FromCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(GfxRegisterRead)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectRegisterRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(PmVariableAfterExpiry)->Unit(benchmark::kMicrosecond);
