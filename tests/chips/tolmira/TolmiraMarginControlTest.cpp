// The Vessar and Wyndral margin controls made by the Tolmira die on the simulated machines: root-port
// discovery and relations, port details, parameters, margining through the control and the lane owners.
#include "TolmiraSim.h"

#include "chips/tolmira/TolmiraDieDevice.h"
#include "chips/tolmira/VSRPCIMarginControl.h"
#include "chips/tolmira/VSRPciePortMargin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace hvx::test {
namespace {

class TolmiraControlTest : public TolmiraSimTest {
protected:
    void SetUp() override
    {
        TolmiraSimTest::SetUp();
        CPcieGen4PortMargin::s_marginResultPath.clear();
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_work.path());
    }
    void TearDown() override
    {
        m_die.reset();
        std::filesystem::current_path(m_oldCwd);
        TolmiraSimTest::TearDown();
    }
    // The die of the loaded machine with the host bridge 00:00.0 (none when `bridges` is false).
    CTolmiraDieDevice& die(std::uint32_t kind, bool bridges = true)
    {
        std::vector<vestrel::CPCIDevice*> list;
        if (bridges)
            list.push_back(vestrel::CPCIDeviceManager::Instance().GetDevice(0, 0, 0, 0));
        m_die = std::make_unique<CTolmiraDieDevice>(0, kind, list);
        return *m_die;
    }
    CVSRPCIMarginControl* control(std::uint32_t kind)
    {
        return dynamic_cast<CVSRPCIMarginControl*>(die(kind).GetPCIEMarginControl());
    }
    std::size_t count(const std::string& text)
    {
        const std::string log = Log();
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    TempDir m_work;
    std::filesystem::path m_oldCwd;
    std::unique_ptr<CTolmiraDieDevice> m_die;
};

TEST_F(TolmiraControlTest, DiscoveryKeepsTheMarginingPortsInOrderWithTheirRelations)
{
    load("vessar.json");
    CVSRPCIMarginControl* c = control(17);
    ASSERT_NE(c, nullptr);
    std::uint64_t ports = 0;
    ASSERT_TRUE(c->GetPortCount(&ports));
    ASSERT_EQ(ports, 2u);
    // 00:01.2 has no margining capability: logged and left out.
    EXPECT_EQ(count("Port Init Failed: PCIEDevice,  ( BN = 0,DN=1, FN = 0x2)"), 1u);
    EXPECT_EQ(count(" INVALID, LANE MARGNING capability donot exist: PCIEDevice, BN = (0,DN=1)"), 1u);
    CVSRRCPort* x4 = c->GetPort(0);
    CVSRRCPort* x16 = c->GetPort(1);
    EXPECT_EQ(x4->m_nDevice, 1);
    EXPECT_EQ(x16->m_nDevice, 3);
    // Function-0 children only; the switch contributes the endpoint behind its downstream port.
    ASSERT_EQ(x4->GetChildPorts().size(), 1u);
    EXPECT_EQ(x4->GetChildPorts().front()->m_nBus, 1);
    ASSERT_EQ(x16->GetChildPorts().size(), 1u);
    EXPECT_EQ(x16->GetChildPorts().front()->m_nBus, 5);
    // The two ports sit on different cores.
    EXPECT_TRUE(x4->GetSiblingPorts().empty());
    EXPECT_TRUE(x16->GetSiblingPorts().empty());
    // The die keeps the one control.
    EXPECT_EQ(m_die->GetPCIEMarginControl(), c);
}

TEST_F(TolmiraControlTest, EnumerateRCDevicesAnswersEachDetail)
{
    load("vessar.json");
    CVSRPCIMarginControl* c = control(17);
    ASSERT_NE(c, nullptr);
    struct Case {
        std::uint32_t id;
        std::uint32_t port;
        std::uint32_t expected;
    };
    for (const Case& e : {Case{0, 0, 0x000101}, Case{0, 1, 0x000301}, Case{1, 0, 0xEEEE}, Case{2, 1, 4},
                          Case{3, 1, 16}, Case{4, 0, 0}, Case{5, 0, 0x10}, Case{6, 1, 16}, Case{7, 0, 0xEEEE}}) {
        std::uint32_t value = 0xEEEE;
        EXPECT_TRUE(c->EnumerateRCDevices(e.id, e.port, &value)) << e.id;
        EXPECT_EQ(value, e.expected) << "detail " << e.id << " port " << e.port;
    }
    std::uint32_t value = 0xEEEE;
    EXPECT_FALSE(c->EnumerateRCDevices(0, 2, &value));
    EXPECT_EQ(value, 0xEEEEu);
    EXPECT_FALSE(c->EnumerateRCDevices(0, 0, nullptr));
    EXPECT_EQ(c->MarginPort(2, 1, 0xF, "x", 0), -1);
    EXPECT_EQ(c->MarginPort2D(2, 1, 0xF, "x", 0, 0, 0), -1);
}

TEST_F(TolmiraControlTest, ParametersAreCheckedAndOnlyTheSetOnesHandedOn)
{
    load("vessar.json");
    CVSRPCIMarginControl* c = control(17);
    ASSERT_NE(c, nullptr);
    // Right after construction only the step limits are handed on.
    // An empty lane mask: the parameters are handed on, no lane is measured (-1).
    EXPECT_EQ(c->MarginPort2D(0, 1, 0x0, "twoD", 0, 0, 0), -1);
    CVSRPciePortMargin* margin = c->GetPortMargin(0);
    ASSERT_NE(margin, nullptr);
    EXPECT_EQ(margin->GetMaxTimingStep(), 25u);
    EXPECT_EQ(margin->GetMaxVoltageStep(), 100u);
    EXPECT_EQ(margin->GetDwellTime(), 0.0);
    EXPECT_EQ(margin->GetErrorCount(), 1u);

    double v = 12.7;
    EXPECT_TRUE(c->PCIEMarginSetParameter(0, &v, 0));
    EXPECT_EQ(c->GetMarginBer(), 12);
    EXPECT_TRUE(c->PCIEMarginSetParameter(3, nullptr, 0));
    EXPECT_EQ(c->GetMaxTimingSteps(), 25);
    EXPECT_TRUE(c->IsMaxTimingStepsSet());
    EXPECT_TRUE(c->PCIEMarginSetParameter(4, nullptr, 0));
    EXPECT_EQ(c->GetMaxVoltageSteps(), 100);
    EXPECT_FALSE(c->IsMaxVoltageStepsSet());
    struct Refused {
        std::uint32_t id;
        double value;
    };
    for (const Refused& r : {Refused{0, std::nan("")}, Refused{2, -1.0}, Refused{3, 2147483648.0},
                             Refused{1, std::numeric_limits<double>::infinity()}, Refused{1, -0.5},
                             Refused{5, -std::numeric_limits<double>::infinity()}}) {
        double value = r.value;
        EXPECT_FALSE(c->PCIEMarginSetParameter(r.id, &value, 0)) << r.id << " " << r.value;
    }
    EXPECT_EQ(c->GetMarginBer(), 12);
    EXPECT_EQ(c->GetErrorCount(), 5);
    EXPECT_EQ(c->GetMaxTimingSteps(), 25);
    EXPECT_EQ(c->GetDwellTime(), 1.0);
    EXPECT_EQ(count("out of range; unchanged"), 6u);
    v = 2.5;
    EXPECT_TRUE(c->PCIEMarginSetParameter(1, &v, 0));
    v = 7;
    EXPECT_TRUE(c->PCIEMarginSetParameter(9, &v, 0)); // accepted, changes nothing
    c->MarginPort2D(0, 1, 0x0, "twoD", 0, 0, 0);
    EXPECT_EQ(margin->GetDwellTime(), 2.5);
    EXPECT_EQ(margin->GetMarginBer(), 12);
}

TEST_F(TolmiraControlTest, GetPciePortBDFNamesThePortAndTheEndpointOfALane)
{
    load("vessar.json");
    CVSRPCIMarginControl* c = control(17);
    ASSERT_NE(c, nullptr);
    std::uint32_t portBdf = 1, portIds = 1, epBdf = 1, epIds = 1;
    std::string vendorClass = "x";
    ASSERT_TRUE(c->GetPciePortBDF(0, 2, &portBdf, &portIds, &epBdf, &epIds, vendorClass));
    EXPECT_EQ(portBdf, 0x000101u);
    EXPECT_EQ(portIds, 0x102214B8u);
    EXPECT_EQ(epBdf, 0x010000u);
    EXPECT_EQ(epIds, 0x1E5A5010u);
    EXPECT_NE(vendorClass.find("NVM Express (NVMe) I/O controller"), std::string::npos) << vendorClass;
    // Behind the switch.
    ASSERT_TRUE(c->GetPciePortBDF(1, 5, &portBdf, &portIds, &epBdf, &epIds, vendorClass));
    EXPECT_EQ(portBdf, 0x000301u);
    EXPECT_EQ(portIds, 0x102214BAu);
    EXPECT_EQ(epBdf, 0x050000u);
    // Lane 4 of core 0 belongs to the port that failed its initialisation.
    ASSERT_TRUE(c->GetPciePortBDF(0, 4, &portBdf, &portIds, &epBdf, &epIds, vendorClass));
    EXPECT_EQ(portBdf | portIds | epBdf | epIds, 0u);
    EXPECT_TRUE(vendorClass.empty());
    EXPECT_FALSE(c->GetPciePortBDF(1, 16, &portBdf, &portIds, &epBdf, &epIds, vendorClass));
    EXPECT_EQ(count("GetPciePortBDF  "), 1u);
}

TEST_F(TolmiraControlTest, MarginingThroughTheDieMatchesTheReceiversEdges)
{
    load("vessar.json");
    CVSRPCIMarginControl* c = control(17);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->MarginPort(0, 1, 0xF, "e2e", 0), 0);
    CVSRPciePortMargin* margin = c->GetPortMargin(0);
    EXPECT_EQ(c->MarginPort(0, 1, 0x1, "e2e", 0), 0);
    EXPECT_EQ(c->GetPortMargin(0), margin); // one margining object per port
    std::vector<MarginStepPair> steps;
    ASSERT_TRUE(margin->GetResultRecord().GetLaneSteps(2, steps));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].second, 6u);
    EXPECT_EQ(steps[1].second, 7u);
    EXPECT_TRUE(std::filesystem::exists(m_work.path() + "/pcie_margin_reports/e2e_B0_D1_F1.csv"));
}

TEST_F(TolmiraControlTest, OtherChipsAndBrokenDiesGetNoControl)
{
    load("vessar.json");
    CTolmiraDieDevice& other = die(5);
    EXPECT_EQ(other.GetPCIEMarginControl(), nullptr);
    EXPECT_EQ(other.GetPCIEMarginControl(), nullptr);
    EXPECT_EQ(count("== PCIE Margin Control ==\n"), 2u); // asked again

    CTolmiraDieDevice& lonely = die(17, false);
    EXPECT_EQ(lonely.GetPCIEMarginControl(), nullptr);
    EXPECT_EQ(lonely.GetPCIEMarginControl(), nullptr);
    EXPECT_EQ(count("Initialization failure in VSR DeviceManager"), 1u); // not tried again
}

TEST_F(TolmiraControlTest, TheWyndralControlFindsItsPortsAndRefusesTheOneDimensionalRun)
{
    load("wyndral.json");
    auto* c = dynamic_cast<CWDLPCIMarginControl*>(die(23).GetPCIEMarginControl());
    ASSERT_NE(c, nullptr);
    std::uint64_t ports = 0;
    c->GetPortCount(&ports);
    ASSERT_EQ(ports, 2u);
    EXPECT_EQ(c->GetPort(1)->GetRCPort(), 3);
    // Both ports are on the one core.
    EXPECT_EQ(c->GetPort(0)->GetSiblingPorts().count(3), 1u);
    EXPECT_EQ(c->MarginPort(0, 1, 0xF, "w", 0), -1);
    EXPECT_EQ(c->GetPortMargin(0), nullptr);
}

} // namespace
} // namespace hvx::test
