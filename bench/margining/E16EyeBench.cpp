// The E16 eye margining of lane 0 of the simulated Vessar's x4 port: one sweep step with the default
// dwell (1.875 s of virtual time, about 187,500 polls of the link check and the error counters), and a
// whole 2-D lane (four sweeps) with a 1 ms dwell. The figures are host time; the virtual time spanned is
// reported beside them.
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "chips/tolmira/TolmiraRegControl.h"
#include "chips/tolmira/VSRPciePortMargin.h"
#include "chips/tolmira/VSRRCPort.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>

namespace {

struct VessarLane {
    VessarLane()
    {
        CToolLog::ResetForTests();
        CToolLog::Instance().SetLevel(0);
        CResourceManager::m_bDisabled = true;
        hvx::platform::sim::MachineBuilder b;
        hvx::platform::sim::loadDescription(std::string(HALVEX_SOURCE_DIR) + "/sim/machines/vessar.json", b);
        machine = b.build();
        hvx::platform::Platform::install(machine);
        vestrel::CPCIDeviceManager::ResetForTests();
        CHWService::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
        regControl = std::make_unique<CTolmiraRegControl>(0, 0, 0, 0);
        auto* bridge = dynamic_cast<vestrel::CPCIDeviceType1*>(
            vestrel::CPCIDeviceManager::Instance().GetDevice(0, 0, 1, 1));
        port = std::make_unique<CVSRRCPort>(regControl.get(), bridge, 0);
        port->Init();
        port->SetLinkSpeedSetting(4);
        console = std::cout.rdbuf(discard.rdbuf());
    }
    ~VessarLane()
    {
        std::cout.rdbuf(console);
        port.reset();
        regControl.reset();
        vestrel::CPCIDeviceManager::ResetForTests();
        hvx::platform::Platform::install(nullptr);
        CResourceManager::m_bDisabled = false;
    }
    double virtualSeconds(std::uint64_t start) const
    {
        return double(hvx::platform::Platform::current().clock().monotonicNanoseconds() - start) * 1e-9;
    }

    std::shared_ptr<hvx::platform::sim::Machine> machine;
    std::unique_ptr<CTolmiraRegControl> regControl;
    std::unique_ptr<CVSRRCPort> port;
    std::ostringstream discard;
    std::streambuf* console = nullptr;
};

void E16SweepStepDefaultDwell(benchmark::State& state)
{
    VessarLane lane;
    PhyEyeState& eye = VessarEyeState();
    eye.phy_acc_addr = 0x11A00000;
    eye.m_mcenter_code["center_slc_deh"] = 100;
    eye.m_mcenter_code["center_slc_del"] = 98;
    eye.m_mcenter_code["center_slc_doh"] = 102;
    eye.m_mcenter_code["center_slc_dol"] = 97;
    double seconds = 0;
    for (auto _ : state) {
        std::string text = "N/A";
        const std::uint64_t start = hvx::platform::Platform::current().clock().monotonicNanoseconds();
        // Step limit 1: two steps of 1.875 s each (the centre and one code up).
        lane.port->VSR_E16_Vrtc_eye_swp_2p(0, 0, 0, 1, 1, 1.875, text, 1, 1, 0);
        seconds = lane.virtualSeconds(start);
    }
    state.counters["virtual_s"] = seconds;
    state.counters["steps"] = 2;
}
BENCHMARK(E16SweepStepDefaultDwell)->Unit(benchmark::kMillisecond)->Iterations(3);

void E16TwoDimensionalLane(benchmark::State& state)
{
    VessarLane lane;
    CVSRPciePortMargin margin(lane.port.get());
    const double dwell = 0.001;
    margin.SetMarginParameter(ID_SET_PCIE_MARGIN_DWELL_TIME, &dwell);
    double seconds = 0;
    for (auto _ : state) {
        const std::uint64_t start = hvx::platform::Platform::current().clock().monotonicNanoseconds();
        margin.MarginPerLane2D(0, 1);
        seconds = lane.virtualSeconds(start);
    }
    state.counters["virtual_s"] = seconds;
}
BENCHMARK(E16TwoDimensionalLane)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
