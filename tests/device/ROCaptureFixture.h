// A graphics device on a simulated register window for the ring-oscillator capture tests: scripted clock,
// thermal and current controls, a DPM state that can move between two readings, and the definition
// directory pointed at a scratch directory.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "access/PciTestFixture.h"
#include "device/ROCapture.h"
#include "device/Tool.h"
#include "platform/sim/MachineBuilder.h"
#include "support/ScriptedDevice.h"
#include "support/TestSupport.h"

namespace hvx::test {

// DPM states answered in turn (the last one repeats).
struct SteppedDpm : CGavrelDpmSlots {
    std::deque<std::uint32_t> states{0};
    std::uint32_t GetCurrentDPMState(std::uint32_t) override
    {
        const std::uint32_t state = states.front();
        if (states.size() > 1)
            states.pop_front();
        return state;
    }
};

struct ROTestDevice : CGraphicsDevice, CGavrelDpmSource {
    static constexpr std::uint64_t kBase = 0xE0000000;
    ROTestDevice()
        : CGraphicsDevice(kBase, 0, CTool::Instance().GetFactory().CreateDeviceAccess(kBase, 0))
    {
        controls.clock->engine = 200000; // 2000 MHz
        controls.clock->memory = 87500;
        controls.current->currents[0] = 12.5;
        for (int sensor = 30; sensor <= 36; ++sensor)
            controls.thermal->sensors[sensor] = {{"t", 40.0 + sensor + 0.75}};
    }
    CClockControl* GetClockControl() override { return controls.clock.get(); }
    CThermalControl* GetThermalControl() override { return controls.thermal.get(); }
    CVoltageControl* GetVoltageControl() override { return nullptr; }
    CCurrentControl* GetCurrentControl() override { return controls.current.get(); }
    CGavrelDpmSlots* GetGavrelDpm() override { return &dpm; }
    std::uint64_t GetTickCount() override { return ticks += 1500; }

    ScriptedGraphicsControls controls;
    SteppedDpm dpm;
    std::uint64_t ticks = 0;
};

class ROCaptureFixture : public SimulatedPciTest {
protected:
    void SetUp() override
    {
        SimulatedPciTest::SetUp();
        CTool::ResetForTests();
        hvx::platform::sim::MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
        m_regs = &b.mmio(ROTestDevice::kBase, 0x10000, "gpu");
        configure(b);
        install(b);
        m_savedDirectory = CROCaptureControl::m_sROConfigDirectory;
        CROCaptureControl::m_sROConfigDirectory = m_config.path();
    }
    void TearDown() override
    {
        CROCaptureControl::m_sROConfigDirectory = m_savedDirectory;
        CTool::ResetForTests();
        SimulatedPciTest::TearDown();
    }
    // Models a test adds to the machine before it is installed.
    virtual void configure(hvx::platform::sim::MachineBuilder&) {}

    std::size_t count(const std::string& text)
    {
        const std::string all = log();
        std::size_t n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }

    hvx::platform::sim::RegisterSpace* m_regs = nullptr;
    TempDir m_config;
    TempDir m_out;
    std::string m_savedDirectory;
};

} // namespace hvx::test
