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

#include <functional>
#include <memory>
#include <optional>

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

    // The SMC control's services: its presence, the firmware's bus grant and the table transfer.
    bool HasSmcControl() override { return hasSmc; }
    bool ObtainI2CBusControl() override
    {
        ++grants;
        if (grantRefused)
            return false;
        if (onGrant)
            onGrant(true);
        return true;
    }
    bool ReleaseI2CBusControl() override
    {
        ++releases;
        if (onGrant)
            onGrant(false);
        return !releaseRefused;
    }
    bool CopyTableBytesToSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                             const std::uint8_t* data, std::uint32_t readBackLength) override
    {
        return hasSmc && onTable && onTable(table, offset, length, const_cast<std::uint8_t*>(data), readBackLength);
    }
    bool GetGavrelPPMode(std::uint32_t* mode) override
    {
        if (!ppMode)
            return false;
        *mode = *ppMode;
        return true;
    }
    bool GetGavrelModeValue(std::uint32_t* value) override
    {
        if (!modeValue)
            return false;
        *value = *modeValue;
        return true;
    }

    std::uint32_t referenceClock = 10000;
    std::uint32_t graphicsIndex = 1;
    bool hasSmc = true;
    bool grantRefused = false;
    bool releaseRefused = false;
    unsigned grants = 0;
    unsigned releases = 0;
    std::function<void(bool)> onGrant;
    std::function<bool(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*, std::uint32_t)> onTable;
    std::optional<std::uint32_t> ppMode;
    std::optional<std::uint32_t> modeValue;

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
