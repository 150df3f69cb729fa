// A root port 00:01.1 with a Gen4 link, an extended capability list and the Lane Margining model, and
// the test margin that runs on it; reports go to a scratch working directory.
#pragma once

#include "pci/PciSim.h"
#include "platform/sim/Machine.h"
#include "platform/sim/models/LaneMarginingModel.h"
#include "support/MarginTestChips.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace hvx::test {

using hvx::platform::sim::LaneMarginingModel;
using hvx::platform::sim::LaneMarginingSpec;
using hvx::platform::sim::MachineBuilder;
using hvx::platform::sim::PciFunction;

struct RootPortSpec {
    unsigned width = 4;         // maximum and negotiated
    unsigned speed = 4;         // Link Status speed
    std::uint16_t linkControl = 0;
    std::uint16_t pmcsr = 0;
    std::uint8_t ltssm = 0x10;
    bool margining = true;
    unsigned offset = 0x440;
};

class MarginRunTest : public pci::PciSimTest {
protected:
    void SetUp() override
    {
        PciSimTest::SetUp();
        CPCIEGen4MarginCommand::s_marginCapOffset = CPCIEGen4MarginCommand::kDefaultMarginCapOffset;
        CPcieGen4PortMargin::s_marginResultPath.clear();
        CPcieGen4PortMargin::s_marginResults.clear();
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_work.path());
    }
    void TearDown() override
    {
        m_margin.reset();
        m_port.reset();
        m_model.reset();
        std::filesystem::current_path(m_oldCwd);
        PciSimTest::TearDown();
    }

    void build(const RootPortSpec& s = RootPortSpec(), LaneMarginingSpec spec = LaneMarginingSpec())
    {
        auto& f = Fn(0, 1, 1);
        f.ids(0x1022, 0x1483).classCode(0x060400).bridge(0, 1, 1);
        f.set16(0x06, 0x0010).set8(0x34, 0x50);
        f.set16(0x50, 0x5801).set16(0x54, s.pmcsr).writable(0x54, 2);
        f.set16(0x58, 0x0010).set16(0x5A, 0x0042);
        f.set32(0x64, 0x00000C00 | (s.width << 4) | 4).set16(0x68, s.linkControl);
        f.set16(0x6A, std::uint16_t(0x2000 | (s.width << 4) | s.speed)).writable(0x68, 2);
        f.set8(TestRCPort::kLtssm, s.ltssm).writable(TestRCPort::kLtssm, 1);
        f.set32(0x100, 0x0001001E); // L1 PM Substates, end of list
        Install();
        if (s.margining) {
            spec.offset = s.offset;
            m_model = std::make_unique<LaneMarginingModel>(m_machine->virtualClock(), *m_machine->pciFunction(0, 0, 1, 1),
                                                           spec);
        }
        m_port = std::make_unique<TestRCPort>(0, 1, 1);
        m_port->Init();
        m_margin = std::make_unique<TestGen4PortMargin>(m_port.get());
        m_margin->InitActiveLanes(std::uint8_t(s.width));
    }
    PciFunction& port() { return *m_machine->pciFunction(0, 0, 1, 1); }
    void setLinkControl(std::uint16_t value) { port().set16(0x68, value); }
    void setPmcsr(std::uint16_t value) { port().set16(0x54, value); }
    void setLtssm(std::uint8_t value) { port().set8(TestRCPort::kLtssm, value); }
    std::size_t marginWrites()
    {
        return Trace().count(hvx::platform::sim::TraceFilter()
                                 .kind(hvx::platform::sim::AccessKind::Config)
                                 .range(At(0, 1, 1, 0x440), At(0, 1, 1, 0x4C8))
                                 .writes());
    }
    std::vector<MarginValuePair> margins(std::uint8_t lane)
    {
        std::vector<MarginValuePair> out;
        m_margin->GetResultRecord().GetLaneMargins(lane, out);
        return out;
    }
    std::vector<MarginStepPair> steps(std::uint8_t lane)
    {
        std::vector<MarginStepPair> out;
        m_margin->GetResultRecord().GetLaneSteps(lane, out);
        return out;
    }
    std::string reportPath(const std::string& name = "pcie_margin_results")
    {
        return m_work.path() + "/pcie_margin_reports/" + name + "_B0_D1_F1.csv";
    }

    TempDir m_work;
    std::filesystem::path m_oldCwd;
    std::unique_ptr<LaneMarginingModel> m_model;
    std::unique_ptr<TestRCPort> m_port;
    std::unique_ptr<TestGen4PortMargin> m_margin;
};

} // namespace hvx::test
