// Fixture of the I2C engine tests: a simulated machine with one GPU's MMIO space and I2C bus, the device
// port onto them, and per-test lock names. Refuses to run unless the simulated machine is installed, so
// no engine test ever reaches a real board's I2C devices.
#pragma once

#include "../ControlsTestSupport.h"
#include "access/DevicePorts.h"
#include "access/ResourceManager.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/I2CBusModel.h"
#include "support/LockNames.h"

#include <memory>

namespace hvx::test {

// A graphics device reduced to its MMIO space, reference clock, graphics index and PCI location.
class I2CGpuPort : public hvx::access::GpuDevicePort {
public:
    explicit I2CGpuPort(hvx::platform::sim::RegisterSpace& mmio) : m_mmio(mmio) {}
    std::uint32_t MMRegRead32(std::uint32_t index) override { return m_mmio.read32(std::uint64_t(index) * 4); }
    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        m_mmio.write32(std::uint64_t(index) * 4, value);
        return true;
    }
    std::uint32_t ReadSMNReg32(std::uint32_t) override { return 0; }
    void WriteSMNReg32(std::uint32_t, std::uint32_t) override {}
    bool GetSecureASICState(std::uint32_t& state) override
    {
        state = 1;
        return true;
    }
    std::uint32_t GetGraphicsIndex() const override { return graphicsIndex; }
    hvx::access::SocClockSource* GetSocClockSource() override { return nullptr; }
    std::uint32_t GetReferenceClock() override { return referenceClock; }
    std::uint32_t GetBusNumber() const override { return 0x23; }
    std::uint32_t GetDevFn() const override { return 0x08; }

    std::uint32_t referenceClock = 10000;
    std::uint32_t graphicsIndex = 1;

private:
    hvx::platform::sim::RegisterSpace& m_mmio;
};

class I2CEngineTest : public ControlLogTest {
protected:
    void SetUp() override
    {
        ControlLogTest::SetUp();
        hvx::platform::sim::MachineBuilder b;
        hvx::platform::sim::SpaceOptions mm;
        mm.name = "gpu0-mmio";
        mm.kind = hvx::platform::sim::AccessKind::Mmio;
        m_mmio = &b.space(mm);
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
        ASSERT_TRUE(hvx::platform::Platform::isSimulated()) << "I2C engine tests run on the simulated machine only";
        m_bus = &m_machine->i2cBus("gpu0");
        m_port = std::make_unique<I2CGpuPort>(*m_mmio);
        m_locks = std::make_unique<CResourceManager>();
    }
    void TearDown() override
    {
        m_locks.reset();
        m_port.reset();
        hvx::platform::Platform::install(nullptr);
        m_machine.reset();
        ControlLogTest::TearDown();
    }
    std::uint64_t nowNs() { return m_machine->clock().monotonicNanoseconds(); }

    LockNamespace m_lockNames{"hvxi2c"};
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    hvx::platform::sim::RegisterSpace* m_mmio = nullptr;
    hvx::platform::sim::I2CBus* m_bus = nullptr;
    std::unique_ptr<I2CGpuPort> m_port;
    std::unique_ptr<CResourceManager> m_locks;
};

} // namespace hvx::test
