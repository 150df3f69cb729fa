// A fresh simulated machine per chipset test: hardware service, tool log, locks and the process-wide
// state of the register functions reset around it; a GPU stand-in over the service's MMIO.
#pragma once

#include "PciTestFixture.h"
#include "access/ASICDetect.h"
#include "access/DeviceAccess.h"
#include "access/DevicePorts.h"
#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/ResourceManager.h"
#include "access/SouthBridgeAB.h"
#include "support/LockNames.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace hvx::test {

// A graphics device as the access layer sees it: registers through the service's MMIO at the aperture
// base, SMN straight into the machine's SMN space of die 0.
class SimGpu : public hvx::access::GpuDevicePort {
public:
    SimGpu(std::uint64_t base, hvx::platform::sim::RegisterSpace* smn, std::uint32_t index = 0)
        : m_access(base, 0), m_smn(smn), m_index(index)
    {
    }
    std::uint32_t MMRegRead32(std::uint32_t index) override
    {
        std::uint32_t v = 0xFFFFFFFFu;
        m_access.ReadMMIO32(index * 4, &v);
        return v;
    }
    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        return m_access.WriteMMIO32(index * 4, value);
    }
    std::uint32_t ReadSMNReg32(std::uint32_t address) override
    {
        std::uint64_t v = 0;
        m_smn->read(address, 4, v);
        return static_cast<std::uint32_t>(v);
    }
    void WriteSMNReg32(std::uint32_t address, std::uint32_t value) override { m_smn->write(address, 4, value); }
    bool GetSecureASICState(std::uint32_t& state) override
    {
        state = secured ? 2 : 1;
        return true;
    }
    std::uint32_t GetGraphicsIndex() const override { return m_index; }
    hvx::access::SocClockSource* GetSocClockSource() override { return nullptr; }
    bool secured = false;

private:
    CDeviceAccessQuenby m_access;
    hvx::platform::sim::RegisterSpace* m_smn;
    std::uint32_t m_index;
};

// The PCI fixture plus a private home directory, per-test lock names and the register functions'
// process-wide state.
class ChipsetTest : public SimulatedPciTest {
protected:
    void SetUp() override
    {
        m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", m_home.path().c_str(), 1);
        m_lockNames = std::make_unique<LockNamespace>("hvxchip");
        CResourceManager::m_bDisabled = false;
        CResourceManager::m_bDisableBoostResourceLocker = true;
        resetChipsetState();
        SimulatedPciTest::SetUp();
    }
    void TearDown() override
    {
        resetChipsetState();
        SimulatedPciTest::TearDown();
        ::setenv("HOME", m_oldHome.c_str(), 1);
        m_lockNames.reset();
        CResourceManager::m_bDisableBoostResourceLocker = false;
    }
    static void resetChipsetState()
    {
        hvx::access::ResetPciePortAccessForTests();
        hvx::access::ResetRegFunctionsForTests();
        hvx::access::ResetSouthBridgeDetectionForTests();
        SB_ABRegBar::ResetForTests();
    }
    // Everything process-wide, for tests that start over inside one case.
    static void resetAll()
    {
        resetChipsetState();
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
    }
    // The host bridge at 00:00.0 with its index/data pairs (0x40-0xC0) writable.
    static hvx::platform::sim::PciFunction& host(hvx::platform::sim::MachineBuilder& b)
    {
        return b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000).writable(0x40, 0xC0);
    }
    // A configuration-space address of segment 0 as the access trace records it.
    static std::uint64_t cfg(unsigned bus, unsigned dev, unsigned fn, unsigned off)
    {
        return hvx::platform::sim::configTraceAddress(0, bus, dev, fn, off);
    }
    std::size_t countLogged(const std::string& text)
    {
        const std::string all = log();
        std::size_t n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }

    TempDir m_home;
    std::string m_oldHome;
    std::unique_ptr<LockNamespace> m_lockNames;
};

} // namespace hvx::test
