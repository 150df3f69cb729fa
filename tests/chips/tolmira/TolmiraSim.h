// The simulated Vessar and Wyndral machines for the Tolmira margining tests: a description file loaded
// per test, a private home for the lock files, per-test lock names and the die's register control.
#pragma once

#include "access/ResourceManager.h"
#include "chips/tolmira/TolmiraRegControl.h"
#include "chips/tolmira/VSRRCPort.h"
#include "pci/PciSim.h"
#include "platform/sim/Machine.h"
#include "support/LockNames.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace hvx::test {

using hvx::platform::sim::AccessKind;
using hvx::platform::sim::MachineBuilder;
using hvx::platform::sim::TraceFilter;

class TolmiraSimTest : public pci::PciSimTest {
protected:
    void SetUp() override
    {
        m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", m_home.path().c_str(), 1);
        m_lockNames = std::make_unique<LockNamespace>("hvxtolm");
        CResourceManager::m_bDisabled = false;
        CResourceManager::m_bDisableBoostResourceLocker = true;
        PciSimTest::SetUp();
    }
    void TearDown() override
    {
        m_ports.clear();
        m_regControl.reset();
        PciSimTest::TearDown();
        ::setenv("HOME", m_oldHome.c_str(), 1);
        m_lockNames.reset();
        CResourceManager::m_bDisableBoostResourceLocker = false;
    }

    // Loads sim/machines/<file> (the builder's own set-up is replaced), lets `adjust` change it and
    // installs it with the trace on.
    template <class Adjust>
    void load(const std::string& file, Adjust adjust)
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/" + file, m_builder);
        adjust(m_builder);
        Install();
        m_machine->trace().enable();
        m_regControl = std::make_unique<CTolmiraRegControl>(0, 0, 0, 0);
    }
    void load(const std::string& file)
    {
        load(file, [](MachineBuilder&) {});
    }
    hvx::platform::sim::RegisterSpace& smn() { return m_machine->smn(0); }
    std::uint32_t smnValue(std::uint32_t address)
    {
        std::uint64_t value = 0;
        smn().read(address, 4, value);
        return std::uint32_t(value);
    }
    vestrel::CPCIDeviceType1* bridge(unsigned bus, unsigned device, unsigned function)
    {
        return dynamic_cast<vestrel::CPCIDeviceType1*>(
            vestrel::CPCIDeviceManager::Instance().GetDevice(0, std::uint8_t(bus), std::uint8_t(device),
                                                             std::uint8_t(function)));
    }
    // A Vessar (or Wyndral) port on the function, initialised; Init's answer in `ok`.
    template <class Port = CVSRRCPort>
    Port* port(unsigned bus, unsigned device, unsigned function, bool* ok = nullptr)
    {
        auto made = std::make_unique<Port>(m_regControl.get(), bridge(bus, device, function), 0);
        const bool result = made->Init();
        if (ok)
            *ok = result;
        m_ports.push_back(std::move(made));
        return static_cast<Port*>(m_ports.back().get());
    }

    TempDir m_home;
    std::string m_oldHome;
    std::unique_ptr<LockNamespace> m_lockNames;
    std::unique_ptr<CTolmiraRegControl> m_regControl;
    std::vector<std::unique_ptr<CVSRRCPort>> m_ports;
};

} // namespace hvx::test
