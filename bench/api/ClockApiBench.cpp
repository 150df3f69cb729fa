// Cost of the flat clock calls: one first-generation clock read through the whole chain (handle, guard,
// second-generation handle, frame, control) to a table-driven control, and the capability queries one
// clock-tree build makes on the demo machine's Tarsa21.
#include "access/HWService.h"
#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "chips/ChipRegistration.h"
#include "controls/ClockControl.h"
#include "controls/ClockControlSlots.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace hvx::platform;
using namespace hvx::platform::sim;

namespace {

// A clock control answering one domain read from a field.
class TableClock : public CClockControl, public CClockControlSlots {
public:
    bool GetDomain(std::uint32_t domain, std::uint32_t* frequency) override
    {
        *frequency = 80000 + domain;
        return true;
    }
};

class TableGpu : public CGraphicsDevice {
public:
    TableGpu() : CGraphicsDevice(0, 0, nullptr) {}
    CClockControl* GetClockControl() override { return &m_clock; }

private:
    TableClock m_clock;
};

// Everything process-wide, so that each benchmark sees its own machine.
void reset()
{
    hvx::api::resetForTests();
    CTool::ResetForTests();
    CTool::ResetSwitchesForTests();
    CGraphicsDevice::ResetSwitchesForTests();
    vestrel::CPCIDeviceManager::ResetForTests();
    CPlatformServiceHWService::Instance().ResetForTests();
    CHWService::ResetForTests();
    CToolLog::ResetForTests();
    CToolLog::Instance().SetLevel(0);
}

void BM_VestrelGetClockToATableControl(benchmark::State& state)
{
    reset();
    MachineBuilder builder;
    builder.platformDevice();
    Platform::install(builder.build());
    CTool::Instance().AdoptForTests(std::make_unique<TableGpu>());
    DeviceData* device = nullptr;
    if (VESTREL_Initialize(nullptr) != 0 || VESTREL_EnumerateDevices(&device) != 0) {
        state.SkipWithError("no device");
        return;
    }
    std::uint32_t frequency = 0;
    for (auto _ : state) {
        if (VESTREL_CLOCK_GetClock(device, 0, &frequency, 0) != 0)
            state.SkipWithError("read refused");
        benchmark::DoNotOptimize(frequency);
    }
    VESTREL_DeInitialize();
    reset();
    Platform::install(nullptr);
}
BENCHMARK(BM_VestrelGetClockToATableControl);

// The queries of one clock-tree build: every public id 12..137 once.
void BM_QueryClockTreeIdsOnTheDemoTarsa21(benchmark::State& state)
{
    reset();
    MachineBuilder builder;
    loadDescription(std::string(HALVEX_SOURCE_DIR) + "/sim/machines/demo.json", builder);
    Platform::install(builder.build());
    std::uint32_t gpu = 0;
    MQ2_CONFIG_SetFlags(MQ2_CONFIG_DV_DRIVER_DISABLED);
    if (MQ2_Initialize() != 0 || MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_GRAPHICS, 0, &gpu) != 0) {
        state.SkipWithError("no demo GPU");
        return;
    }
    std::uint32_t readable = 0;
    for (auto _ : state) {
        readable = 0;
        for (std::uint32_t id = 12; id <= 137; ++id) {
            std::uint32_t word = 0;
            if (MQ2_CLOCK_QueryClock(gpu, id, &word) == 0 && (word & 0x1))
                ++readable;
        }
        benchmark::DoNotOptimize(readable);
    }
    state.counters["readable"] = readable;
    MQ2_DeInitialize();
    reset();
    Platform::install(nullptr);
}
BENCHMARK(BM_QueryClockTreeIdsOnTheDemoTarsa21)->Unit(benchmark::kMicrosecond);

} // namespace
