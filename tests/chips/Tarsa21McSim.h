// A simulated Tarsa2x GPU with its GDDR6 memory controller, and the fixture the memory-controller tests
// share: the device enumerated, its memory-controller control at hand, console text captured.
#pragma once

#include "Tarsa21SimMachine.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/mc/Tarsa21McControl.h"
#include "controls/mc/McOutput.h"
#include "platform/sim/models/Gddr6McModel.h"

#include <memory>
#include <sstream>

namespace hvx::test {

class Tarsa21McTest : public DeviceModelTest {
protected:
    void TearDown() override
    {
        hvx::mc::SetOut(nullptr);
        DeviceModelTest::TearDown();
    }
    // Builds the machine, enumerates it and takes the device's memory-controller control.
    void build(hvx::platform::sim::Gddr6McSpec spec = {}, std::uint16_t deviceId = kTarsa21Id)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, deviceId);
        m_mc = hvx::platform::sim::Gddr6McModel::attach(*m_gpu.regs, *m_gpu.smn, spec);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_control = dynamic_cast<CTarsa21McControl*>(m_device->GetMcControl());
        ASSERT_NE(m_control, nullptr);
        m_control->EnsureSetUp();
        hvx::mc::SetOut(&m_out);
    }
    std::string out()
    {
        std::string text = m_out.str();
        m_out.str({});
        return text;
    }

    SimTarsa21 m_gpu;
    std::shared_ptr<hvx::platform::sim::Gddr6McModel> m_mc;
    CTarsa21GraphicsDevice* m_device = nullptr;
    CTarsa21McControl* m_control = nullptr;
    std::ostringstream m_out;
};

} // namespace hvx::test
