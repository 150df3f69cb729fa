// Lane margining of the demo Tarsa21: the margin control's port discovery and details, the margining
// port's windows, PHY halves, link details and link-control save, the ESM25 counters, link check and
// preset, the port margining's parameters, dwell, readiness and patch, and the 2-D eye of the lanes
// against the PHY margining model, read back as a CSV report.
#include "Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21EPPort.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PCIMarginControl.h"
#include "chips/tarsa2x/Tarsa21PciePortMargin.h"
#include "controls/margin/MarginCsvReader.h"
#include "pci/PCICaps.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace hvx::test {
namespace {

using hvx::platform::sim::AccessKind;
using hvx::platform::sim::TraceFilter;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Keeps the run's console lines out of the test output (failure messages still show).
struct QuietCout {
    QuietCout() : old(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietCout() { std::cout.rdbuf(old); }
    std::ostringstream sink;
    std::streambuf* old;
};

class Tarsa21MarginTest : public DeviceModelTest {
protected:
    void SetUp() override
    {
        DeviceModelTest::SetUp();
        CPcieGen4PortMargin::s_marginResultPath.clear();
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_work.path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_oldCwd);
        DeviceModelTest::TearDown();
    }
    // demo.json changed by `change`, installed and enumerated; the demo Tarsa21.
    template <class Change>
    CGraphicsDevice* demo(Change change)
    {
        std::ifstream in(sourceDir() + "/sim/machines/demo.json");
        nlohmann::json machine = nlohmann::json::parse(in);
        change(machine);
        // The description names its images relative to its own directory.
        for (const auto& entry : std::filesystem::directory_iterator(sourceDir() + "/sim/machines"))
            if (entry.path().extension() != ".json" &&
                !std::filesystem::exists(m_work.path() + "/" + entry.path().filename().string()))
                std::filesystem::copy_file(entry.path(), m_work.path() + "/" + entry.path().filename().string());
        const std::string path = m_work.path() + "/demo-changed.json";
        std::ofstream(path) << machine.dump();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(path, m_builder);
        install();
        m_machine->trace().enable();
        CTool& tool = enumerate();
        return tool.GetGraphicsDeviceCount() ? tool.GetGraphicsDevice(0) : nullptr;
    }
    CGraphicsDevice* demo()
    {
        return demo([](nlohmann::json&) {});
    }
    hvx::platform::sim::RegisterSpace& smn() { return *m_machine->space("gpu-smn"); }
    std::uint32_t smnValue(std::uint32_t address)
    {
        std::uint64_t v = 0;
        smn().read(address, 4, v);
        return std::uint32_t(v);
    }
    CTarsa21PCIMarginControl* control(CGraphicsDevice* gpu)
    {
        return gpu ? dynamic_cast<CTarsa21PCIMarginControl*>(gpu->GetPCIEMarginControl()) : nullptr;
    }
    // The demo with the receiver entry of the switch port 01:00.0 changed; the control's port.
    template <class Change> CTarsa21EPPort* switchPort(Change change)
    {
        CTarsa21PCIMarginControl* c = control(demo([&](nlohmann::json& m) {
            for (auto& entry : m["laneMargining"])
                if (entry["function"] == "0000:01:00.0")
                    change(entry);
        }));
        return c ? c->GetPort(0) : nullptr;
    }
    // A margining object ready to step lanes 0-3 of receiver 1: ready, commands, lane parameters and the
    // receiver's error-count limit (`modelLimit`).
    std::unique_ptr<CTarsa21PciePortMargin> stepping(CTarsa21EPPort* port, std::uint8_t modelLimit)
    {
        auto margin = std::make_unique<CTarsa21PciePortMargin>(port);
        QuietCout quiet;
        EXPECT_TRUE(margin->InitCheck());
        margin->CreateAllCommands();
        EXPECT_EQ(margin->InvariantParametersLanes(1, {0, 1, 2, 3}), 0);
        EXPECT_EQ(margin->ErrorCountLimitLanes(1, {0, 1, 2, 3}, modelLimit), 0);
        return margin;
    }
    static std::vector<MarginTextPair> textPairs(CTarsa21PciePortMargin& margin, std::uint8_t lane)
    {
        std::vector<MarginTextPair> pairs;
        margin.GetResultRecord().GetLaneTextPairs(lane, pairs);
        return pairs;
    }
    std::uint64_t now() { return hvx::platform::Platform::current().clock().monotonicNanoseconds(); }
    static std::uint64_t At(unsigned bus, unsigned device, unsigned function, unsigned offset)
    {
        return hvx::platform::sim::configTraceAddress(0, bus, device, function, offset);
    }

    TempDir m_work;
    std::filesystem::path m_oldCwd;
};

TEST_F(Tarsa21MarginTest, TheDemoGpuHasOneMarginingPort)
{
    CTarsa21PCIMarginControl* c = control(demo());
    ASSERT_NE(c, nullptr);
    std::uint64_t count = 0;
    ASSERT_TRUE(c->GetPortCount(&count));
    EXPECT_EQ(count, 1u);
    struct Case {
        std::uint32_t item;
        std::uint32_t port;
        bool ok;
        std::uint32_t value;
    };
    const Case cases[] = {
        {0, 0, true, 0x010000}, {2, 0, true, 4}, {3, 0, true, 16}, {4, 0, true, 0}, {5, 0, true, 0x10},
        {8, 0, true, 16},       {1, 0, true, 0xABCD}, {6, 0, true, 0xABCD}, {9, 0, true, 0xABCD}, {0, 1, false, 0xABCD},
    };
    for (const Case& k : cases) {
        std::uint32_t value = 0xABCD;
        EXPECT_EQ(c->GetPortDetails(k.item, k.port, &value), k.ok) << k.item;
        EXPECT_EQ(value, k.value) << k.item;
    }
    EXPECT_FALSE(c->GetPortDetails(0, 0, nullptr));
    EXPECT_EQ(c->MarginPort(1, 1, 0xF, "x", 0), -1);
    EXPECT_EQ(c->MarginPort2D(1, 1, 0xF, "x", 0, 0, 0), -1);
    // The upstream port of the package switch, the grandparent of the GPU's function.
    ASSERT_NE(c->GetUpstreamPort(), nullptr);
    EXPECT_EQ(c->GetUpstreamPort()->GetDeviceID(), 0x1478);
}

TEST_F(Tarsa21MarginTest, MissingPiecesOnTheGpuPathRefuseTheControl)
{
    auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(demo());
    ASSERT_NE(gpu, nullptr);
    vestrel::CPCIDevice* function = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 3, 0, 0);
    ASSERT_NE(function, nullptr);
    vestrel::CPCIDeviceNode* parent = function->m_pParent;
    ASSERT_NE(parent, nullptr);
    vestrel::CPCIDeviceNode* grandparent = parent->m_pParent;
    ASSERT_NE(grandparent, nullptr);
    // Without the switch's downstream port above the GPU, then without its upstream port.
    function->m_pParent = nullptr;
    EXPECT_FALSE(CTarsa21PCIMarginControl(gpu).Init());
    function->m_pParent = parent;
    parent->m_pParent = nullptr;
    EXPECT_FALSE(CTarsa21PCIMarginControl(gpu).Init());
    parent->m_pParent = grandparent;
    EXPECT_TRUE(CTarsa21PCIMarginControl(gpu).Init());
    EXPECT_FALSE(CTarsa21PCIMarginControl(nullptr).Init());
}

TEST_F(Tarsa21MarginTest, AnotherCardsSwitchPortIsNotThisGpusPort)
{
    // A second package switch port (device 0x1478) elsewhere in the machine.
    CTarsa21PCIMarginControl* c = control(demo([](nlohmann::json& m) {
        nlohmann::json copy;
        for (const auto& f : m["pci"])
            if (f["address"] == "0000:01:00.0")
                copy = f;
        copy["address"] = "0000:00:07.0";
        copy["config"][1] = "000: 02 10 78 14 07 00 10 00 c1 00 04 06 00 00 01 00";
        copy["config"][2] = "010: 00 00 00 00 00 00 00 00 00 08 08 00 e1 e1 00 00";
        m["pci"].push_back(copy);
    }));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(vestrel::CPCIDeviceManager::Instance().GetDevice(0, 0, 7, 0), nullptr);
    std::uint64_t count = 0;
    ASSERT_TRUE(c->GetPortCount(&count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(c->GetPort(0)->m_nBus, 1);
}

TEST_F(Tarsa21MarginTest, PortWindowsPhyHalvesAndLinkDetails)
{
    CGraphicsDevice* gpu = demo();
    CTarsa21PCIMarginControl* c = control(gpu);
    ASSERT_NE(c, nullptr);
    CTarsa21EPPort* port = c->GetPort(0);
    ASSERT_NE(port, nullptr);
    // OR addressing of the indirect window.
    smn().poke(0x11180214, 0x12345678);
    EXPECT_EQ(port->SMNIND_RD(0x11180210, 4, 4), 0x12345678u);
    EXPECT_EQ(port->SMNIND_RD(0x11180214, 4, 4), 0x12345678u);
    // 16-bit PHY halves.
    smn().poke(0x11E00100, 0xAAAA5555);
    EXPECT_EQ(port->PHY_RD(gpu, 0, 0x11E00102, 2), 0xAAAAu);
    EXPECT_EQ(port->PHY_RD(gpu, 0, 0x11E00100, 2), 0x5555u);
    port->PHY_WR(gpu, 0, 0x11E00102, 2, 0x1234);
    EXPECT_EQ(smnValue(0x11E00100), 0x12345555u);
    port->PHY_WR(gpu, 0, 0x11E00100, 2, 0xBEEF);
    EXPECT_EQ(smnValue(0x11E00100), 0x1234BEEFu);
    EXPECT_EQ(port->PHY_RD(nullptr, 0, 0x11E00100, 2), 0u);
    // Link details by mask.
    LinkDetails d;
    d.linkSpeed = d.linkWidth = d.linkState = d.maxLinkWidth = 0xEE;
    port->GetLinkDetails(d, DETAIL_LINK_WIDTH);
    EXPECT_EQ(d.linkSpeed, 4);
    EXPECT_EQ(d.linkWidth, 16);
    EXPECT_EQ(d.linkState, 0xEE);
    port->GetLinkDetails(d, DETAIL_LINK_STATE);
    EXPECT_EQ(d.linkState, 0x10);
    port->GetLinkDetails(d, DETAIL_MAX_LINK_WIDTH);
    EXPECT_EQ(d.maxLinkWidth, 0xEE);
    for (auto [word, rate] : {std::pair<std::uint16_t, std::uint8_t>{0xC000, 19}, {0x9E00, 16}, {0x2A00, 0}})
        EXPECT_EQ(CTarsa21EPPort::EsmRateOf(word), rate) << word;
    std::uint8_t nbio = 9, core = 9, number = 9;
    port->GetPortDetails(nbio, core, number);
    EXPECT_EQ(nbio, 0);
    EXPECT_EQ(core, 0xFF);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(port->GetPCSBase(), 0x11AE0600u);
}

TEST_F(Tarsa21MarginTest, LinkControlIsSavedAndRestoredPerDevice)
{
    CGraphicsDevice* gpu = demo();
    CTarsa21EPPort* port = control(gpu)->GetPort(0);
    ASSERT_NE(port, nullptr);
    ASSERT_NE(port->GetParentPCIDevice(), nullptr);
    vestrel::CPCIECaps own(port->GetPortPCIDevice()), parent(port->GetParentPCIDevice());
    ASSERT_TRUE(own.m_bFound);
    ASSERT_TRUE(parent.m_bFound);
    // A restore without a set writes nothing.
    m_machine->trace().clear();
    port->RestoretRecvMarginTestReqFields();
    EXPECT_EQ(m_machine->trace().count(TraceFilter().kind(AccessKind::Config).writes()), 0u);

    own.WriteCapReg16(0x10, 0x0003);
    own.WriteCapReg16(0x30, 0x0004);
    parent.WriteCapReg16(0x10, 0x0002);
    parent.WriteCapReg16(0x30, 0x0003);
    port->SetRecvMarginTestReqFields();
    EXPECT_EQ(own.ReadCapReg16(0x10) & 0x203, 0x200);
    EXPECT_EQ(own.ReadCapReg16(0x30) & 0x20, 0x20);
    EXPECT_EQ(parent.ReadCapReg16(0x10) & 0x203, 0x200);
    port->RestoretRecvMarginTestReqFields();
    EXPECT_EQ(own.ReadCapReg16(0x10), 0x0003);
    EXPECT_EQ(own.ReadCapReg16(0x30), 0x0004);
    EXPECT_EQ(parent.ReadCapReg16(0x10), 0x0002);
    EXPECT_EQ(parent.ReadCapReg16(0x30), 0x0003);
}

TEST_F(Tarsa21MarginTest, Esm25CountersLaneSelectAndPreset)
{
    CGraphicsDevice* gpu = demo([](nlohmann::json& m) { m.erase("phyMargining"); });
    CTarsa21EPPort* port = control(gpu)->GetPort(0);
    ASSERT_NE(port, nullptr);
    // Lane select keeps bits 15:0; a lane beyond 15 is refused and nothing is written.
    struct Lane {
        std::uint32_t lane;
        bool ok;
        std::uint32_t after;
    };
    for (const Lane& k : {Lane{0, true, 0x00011234}, Lane{15, true, 0x80001234}, Lane{16, false, 0x00041234}}) {
        smn().poke(0x111804E4, 0x00041234);
        EXPECT_EQ(port->ESM25_pcie_select_lane(k.lane), k.ok);
        EXPECT_EQ(smnValue(0x111804E4), k.after) << k.lane;
    }
    // Upper parts 1, 0, 2 and lows 5, 0, 7; count 2 does not contribute.
    smn().poke(0x11180204, 0x00011830);
    smn().poke(0x11180208, 5);
    smn().poke(0x1118020C, 0);
    smn().poke(0x1118021C, 0x02002F01);
    smn().poke(0x11180220, 999);
    smn().poke(0x11180224, 7);
    QuietCout quiet;
    EXPECT_EQ(port->ESM25_pcie_get_errcnt(), 3 * 4294967296ull + 12);
    // A forced 8 GT/s preset 7; the best-settings register is not touched; a short array stays untouched.
    smn().poke(0x111402D8, (1u << 17) | (7u << 18));
    smn().poke(0x111402E4, 0x5);
    double out[4] = {-9, -9, -9, -9};
    m_machine->trace().clear();
    EXPECT_TRUE(port->ESM25_get_txeq(0, 0, out, 4, 3, 0.0));
    EXPECT_NEAR(out[0], -0.1, 1e-12);
    EXPECT_NEAR(out[1], 0.7, 1e-12);
    EXPECT_NEAR(out[2], -0.2, 1e-12);
    EXPECT_EQ(out[3], 7.0);
    EXPECT_EQ(m_machine->trace().count(TraceFilter().at(0x111402E4).writes()), 0u);
    double shortOut[3] = {-9, -9, -9};
    EXPECT_TRUE(port->ESM25_get_txeq(0, 0, shortOut, 3, 0, 6.25e-11));
    EXPECT_EQ(shortOut[0], -9.0);
    // A 16 GT/s preset of 10 is refused.
    smn().poke(0x11140374, (1u << 12) | (10u << 13));
    EXPECT_FALSE(port->ESM25_get_txeq(0, 0, out, 4, 4, 0.0));
    // The link check: bits 10:8 of 0x284, then the stored speed.
    std::string reason = "kept";
    smn().poke(0x11140284, 0x400);
    port->SetPortParam1(4);
    EXPECT_TRUE(port->ESM25_Check_Link_State(0, &reason));
    EXPECT_EQ(reason, "kept");
    port->SetPortParam1(5);
    EXPECT_FALSE(port->ESM25_Check_Link_State(0, &reason));
    EXPECT_EQ(reason, "Link speed downgrade happened");
    smn().poke(0x11140284, 0x300);
    EXPECT_FALSE(port->ESM25_Check_Link_State(0, &reason));
    EXPECT_EQ(reason, "LTTSM Power state not in L0");
}

TEST_F(Tarsa21MarginTest, ParametersDwellReadinessAndPatch)
{
    CGraphicsDevice* gpu = demo();
    CTarsa21PCIMarginControl* c = control(gpu);
    ASSERT_NE(c, nullptr);
    double ber = 12.9, bad = -1.0;
    EXPECT_TRUE(c->PCIEMarginSetParameter(0, &ber, 0));
    EXPECT_EQ(c->GetMarginBer(), 12u);
    EXPECT_TRUE(c->IsMarginBerSet());
    EXPECT_FALSE(c->PCIEMarginSetParameter(2, &bad, 0));
    EXPECT_EQ(c->GetErrorCount(), 5u);
    EXPECT_TRUE(c->PCIEMarginSetParameter(0, nullptr, 0));
    EXPECT_EQ(c->GetMarginBer(), 10u);
    EXPECT_FALSE(c->IsMarginBerSet());

    CTarsa21PciePortMargin margin(c->GetPort(0));
    // Dwell: BER 12 with limit 5, a user dwell of 2.5 s, the default.
    bool printed = true;
    const std::uint32_t twelve = 12;
    margin.SetMarginParameter(0, &twelve);
    EXPECT_EQ(margin.DwellMs(5, printed), 187500u);
    margin.SetMarginParameter(0, nullptr);
    const double dwell = 2.5;
    margin.SetMarginParameter(1, &dwell);
    EXPECT_EQ(margin.DwellMs(5, printed), 2500u);
    margin.SetMarginParameter(1, nullptr);
    EXPECT_EQ(margin.DwellMs(5, printed), 1875u);
    const double long_dwell = 5000000.0; // beyond 32-bit milliseconds
    margin.SetMarginParameter(1, &long_dwell);
    EXPECT_EQ(margin.DwellMs(5, printed), 5000000000ull);
    margin.SetMarginParameter(1, nullptr);

    // Readiness: twice on the same object keeps one list of the link's lanes.
    ASSERT_TRUE(margin.IsReadyFor2D());
    ASSERT_TRUE(margin.IsReadyFor2D());
    EXPECT_EQ(margin.GetActiveLanes().size(), 16u);

    // The patch: applied once, recognised afterwards.
    auto& space = smn();
    space.poke(0x111804D4, 0x1B);
    space.poke(0x111804D8, 0xF8000000);
    space.poke(0x11180300, 0);
    EXPECT_FALSE(margin.BIOSPatchApplied());
    margin.ApplyBIOSPatch();
    EXPECT_EQ(smnValue(0x111804D4), 0x4u);
    EXPECT_EQ(smnValue(0x111804D8), 0xF8064880u);
    EXPECT_EQ(smnValue(0x111804DC), 0x00780000u);
    EXPECT_EQ(smnValue(0x11180300) & 4, 4u);
    EXPECT_TRUE(margin.BIOSPatchApplied());
    m_machine->trace().clear();
    margin.ApplyBIOSPatch();
    EXPECT_EQ(m_machine->trace().count(TraceFilter().range(0x111804D4, 0x111804DC).writes()), 0u);
}

TEST_F(Tarsa21MarginTest, TwoDimensionalRunOfTheDemoLanes)
{
    CGraphicsDevice* gpu = demo();
    CTarsa21PCIMarginControl* c = control(gpu);
    ASSERT_NE(c, nullptr);
    double dwell = 0.001;
    ASSERT_TRUE(c->PCIEMarginSetParameter(1, &dwell, 0));
    CaptureStdout();
    EXPECT_EQ(c->MarginPort2D(0, 1, 0xF, "eye2d", 0, 0, 0), 0);
    GetCapturedStdout();
    CTarsa21PciePortMargin* margin = c->GetPortMargin(0);
    ASSERT_NE(margin, nullptr);
    const struct {
        float right, left, top, bottom;
        const char* verdict;
    } eyes[4] = {{9, -8, 20, -18, "Pass"}, {8, -9, 22, -17, "Pass"}, {10, -7, 19, -19, "Pass"}, {7, -8, 21, -20, "Pass"}};
    for (std::uint8_t lane = 0; lane < 4; ++lane) {
        std::vector<MarginLaneDetail> rows;
        ASSERT_TRUE(margin->GetResultRecord().GetLaneDetails(lane, rows)) << unsigned(lane);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].rightStep, eyes[lane].right) << unsigned(lane);
        EXPECT_EQ(rows[0].leftStep, eyes[lane].left) << unsigned(lane);
        EXPECT_EQ(rows[0].top, eyes[lane].top) << unsigned(lane);
        EXPECT_EQ(rows[0].bottom, eyes[lane].bottom) << unsigned(lane);
        EXPECT_EQ(rows[0].passFail, eyes[lane].verdict) << unsigned(lane);
        EXPECT_EQ(rows[0].failCauseRight, "Too many error");
    }
    std::string file;
    for (const auto& entry : std::filesystem::directory_iterator(m_work.path()))
        if (entry.path().filename().string().rfind("pcie_2dmargin_results_", 0) == 0)
            file = entry.path().string();
    ASSERT_FALSE(file.empty());
    EXPECT_NE(file.find("_B1_D0_F0_Gen4.csv"), std::string::npos) << file;
    // A lane beyond PHY lane 15 is refused before any PHY register is touched.
    m_machine->trace().clear();
    {
        QuietCout quiet;
        EXPECT_EQ(margin->MarginPerLane2D(16, 1), -1);
    }
    EXPECT_EQ(m_machine->trace().count(TraceFilter().range(0x11E00000, 0x11EFFFFF)), 0u);
    // A second run on the kept object keeps one row per lane.
    CaptureStdout();
    EXPECT_EQ(c->MarginPort2D(0, 1, 0x1, "again", 0, 0, 0), 0);
    GetCapturedStdout();
    std::vector<MarginLaneDetail> rows;
    margin->GetResultRecord().GetLaneDetails(0, rows);
    EXPECT_EQ(rows.size(), 1u);
    if (!HavePython())
        GTEST_SKIP() << "no python3";
    const auto csv = DataRows(ReadCsvLines(file, m_work.path()));
    ASSERT_GE(csv.size(), 4u);
    EXPECT_EQ(csv[0].cells[0], "0");
    EXPECT_EQ(csv[3].cells[0], "3");
}

TEST_F(Tarsa21MarginTest, SweepsSelectThePortLaneAndStopOnHugeCounts)
{
    CGraphicsDevice* gpu = demo();
    CTarsa21EPPort* port = control(gpu)->GetPort(0);
    ASSERT_NE(port, nullptr);
    port->SetPortParam1(4);
    PhyEyeState& eye = Tarsa21EyeState();
    eye.phy_acc_addr = 0x11E00000;
    eye.m_mcenter_code["center_slc_deh"] = 103;
    eye.m_mcenter_code["center_slc_del"] = 101;
    eye.m_mcenter_code["center_slc_doh"] = 105;
    eye.m_mcenter_code["center_slc_dol"] = 100;
    eye.m_mcenter_code["center_pmix"] = 40;
    // Lane 0 of PHY 0 is port lane 0: its own eye (up 20), counted on its own lane.
    std::string reason = "N/A";
    CaptureStdout();
    EXPECT_EQ(port->Tarsa21_E25_Vrtc_eye_swp_2p(gpu, 0, 0, 0, 1, 0.001, 1, reason, 0, 5), 20.0);
    EXPECT_EQ(reason, "Too many error");
    EXPECT_EQ(smnValue(0x111804E4) >> 16, 0x1u);
    // A step limit: the last target that passed.
    reason = "N/A";
    EXPECT_EQ(port->Tarsa21_E25_Vrtc_eye_swp_2p(gpu, 0, 0, 0, 2, 0.001, -1, reason, 4, 5), -8.0);
    EXPECT_EQ(reason, "Reached step limit");
    reason = "N/A";
    EXPECT_EQ(port->Tarsa21_E25_Hrzt_eye_swp_2p(gpu, 0, 0, 0, 0, 0.001, 1, -1, reason, 0, 5), -8.0);
    EXPECT_EQ(reason, "Too many error");
    // An error limit of 0: the centre already fails.
    reason = "N/A";
    EXPECT_EQ(port->Tarsa21_E25_Vrtc_eye_swp_2p(gpu, 0, 0, 0, 1, 0.001, 1, reason, 0, 0), 0.0);
    EXPECT_EQ(reason, "Too many error");
    GetCapturedStdout();
}

TEST_F(Tarsa21MarginTest, SweepsCountThePortLaneIn64Bits)
{
    CGraphicsDevice* gpu = demo([](nlohmann::json& m) { m.erase("phyMargining"); });
    CTarsa21EPPort* port = control(gpu)->GetPort(0);
    ASSERT_NE(port, nullptr);
    port->SetPortParam1(4);
    Tarsa21EyeState().phy_acc_addr = 0x11E00000;
    smn().poke(0x11140284, 0x400);
    // Receive-valid of lane 0 of PHY 1 (port lane 4).
    smn().poke(0x11E20000 + 0x2040, 0x20000);
    std::string reason = "N/A";
    CaptureStdout();
    EXPECT_EQ(port->Tarsa21_E25_Vrtc_eye_swp_2p(gpu, 1, 0, 0, 1, 0.001, 1, reason, 2, 5), 2.0);
    EXPECT_EQ(reason, "Reached step limit");
    EXPECT_EQ(smnValue(0x111804E4) >> 16, 0x10u);
    // 2^32 + 3 errors against a limit of 5: the very first step fails.
    smn().poke(0x11180204, 0x00011830);
    smn().poke(0x11180208, 3);
    reason = "N/A";
    EXPECT_EQ(port->Tarsa21_E25_Vrtc_eye_swp_2p(gpu, 1, 0, 0, 1, 0.001, 1, reason, 0, 5), 0.0);
    EXPECT_EQ(reason, "Too many error");
    reason = "N/A";
    EXPECT_EQ(port->Tarsa21_E25_Hrzt_eye_swp_2p(gpu, 1, 0, 0, 1, 0.001, 1, 1, reason, 0, 5), 0.0);
    EXPECT_EQ(reason, "Too many error");
    GetCapturedStdout();
}

TEST_F(Tarsa21MarginTest, ParallelRunsAndRestoreIsANoOpAtRate)
{
    CGraphicsDevice* gpu = demo();
    CTarsa21PCIMarginControl* c = control(gpu);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->PCIEMarginSetParameter(6, nullptr, 0));
    EXPECT_TRUE(c->IsParallel());
    QuietCout quiet;
    // The run of all lanes together answers 1 even when it refuses receiver 0; the control answers 0 for
    // anything but a negative result.
    EXPECT_EQ(c->MarginPort(0, 0, 0xF, "par", 0), 0);
    ASSERT_NE(c->GetPortMargin(0), nullptr);
    EXPECT_TRUE(c->GetPortMargin(0)->IsParallel());

    // The link at 16 GT/s in L0: nothing to restore and nothing written.
    CTarsa21EPPort* port = c->GetPort(0);
    std::uint32_t speed = 0;
    port->ReadPortRegister(0x290, &speed);
    ASSERT_EQ(speed & 0xC000, 0xC000u);
    m_machine->trace().clear();
    CTarsa21PciePortMargin margin(port);
    EXPECT_EQ(margin.RestoreLinkSpeed(), 0);
    EXPECT_EQ(m_machine->trace().count(TraceFilter().at(0x11140290).writes()), 0u);
}

// Receiver 1 of the demo's switch port: 16 timing steps over 40 % of a UI (0.2 UI is step 8), an eye of
// 9 steps right and 10 left, 16 errors a second for every step beyond it at 16 GT/s.
TEST_F(Tarsa21MarginTest, StepMarginUIJudgesEachStep)
{
    struct Case {
        const char* name;
        nlohmann::json receiver;  // changes to receiver 1's entry
        double errorRate;         // 0: as described
        double dwell;             // seconds; 0: the default dwell
        std::uint32_t errorLimit; // 0: unset (5)
        std::uint32_t stepLimit;  // 0: unset
        std::uint8_t step;
        int direction;
        std::int32_t result;
        const char* reason; // text pair of the lane, or none
        std::uint32_t errors;
    };
    const Case cases[] = {
        {"inside the eye", {}, 0, 0, 0, 0, 5, 1, 0, nullptr, 0},
        {"left inside the eye", {}, 0, 0, 0, 0, 10, 0, 0, nullptr, 0},
        {"one step beyond", {}, 0, 0, 0, 0, 10, 1, -1, "Too many error", 30},
        {"count equal to the limit", {}, 3.125e-10, 1.0, 5, 0, 10, 1, 0, nullptr, 5},
        {"one error over the limit", {}, 3.125e-10, 1.0, 4, 0, 10, 1, -1, "Too many error", 5},
        {"below the step limit", {}, 0, 0, 0, 4, 3, 1, 0, nullptr, 0},
        {"at the step limit", {}, 0, 0, 0, 4, 4, 1, -1, "Reached step limit", 0},
        {"state 3 below 0.2 UI", {{"nakTimingSteps", {7}}}, 0, 0, 0, 0, 7, 1, -1, nullptr, 0},
        {"state 3 at 0.2 UI", {{"nakTimingSteps", {8}}}, 0, 0, 0, 0, 8, 1, -1, "Too many error", 0},
        {"wrong direction", {}, 0, 0, 0, 0, 3, 2, -1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases)
            restart();
        CTarsa21EPPort* port = switchPort([&](nlohmann::json& entry) {
            if (c.receiver.is_object())
                entry["receivers"]["1"].update(c.receiver);
            if (c.errorRate > 0)
                entry["errorRate"] = c.errorRate;
        });
        ASSERT_NE(port, nullptr);
        auto margin = stepping(port, 63);
        if (c.dwell > 0)
            margin->SetMarginParameter(1, &c.dwell);
        if (c.errorLimit)
            margin->SetMarginParameter(2, &c.errorLimit);
        if (c.stepLimit)
            margin->SetMarginParameter(3, &c.stepLimit);
        m_machine->trace().clear();
        std::uint32_t errors = 99;
        {
            QuietCout quiet;
            EXPECT_EQ(margin->StepMarginUI(0, 1, c.step, 8, c.direction, errors), c.result);
        }
        if (c.direction == 0 || c.direction == 1) {
            EXPECT_EQ(errors, c.errors);
        }
        const auto pairs = textPairs(*margin, 0);
        if (c.reason) {
            ASSERT_EQ(pairs.size(), 1u);
            EXPECT_EQ(pairs[0], (MarginTextPair{"NA", c.reason}));
        } else {
            EXPECT_TRUE(pairs.empty());
        }
        // Lane 0's margining control register (0x460 + 8): the step command first, Go To Normal only when
        // the step held; nothing at all for a wrong direction.
        const auto writes = m_machine->trace().filter(
            TraceFilter().kind(AccessKind::Config).range(At(1, 0, 0, 0x468), At(1, 0, 0, 0x469)).writes());
        if (c.direction != 0 && c.direction != 1) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes[0].value, 0x0019u | std::uint32_t((c.direction == 0 ? 0x40 : 0) | c.step) << 8);
        const bool normal = std::any_of(writes.begin(), writes.end(), [](const auto& w) { return w.value == 0x0F11u; });
        EXPECT_EQ(normal, c.result == 0);
    }
}

TEST_F(Tarsa21MarginTest, StepMarginUIParallelMarksEachLaneAfterOneDwell)
{
    CTarsa21EPPort* port = switchPort([](nlohmann::json& entry) {
        entry["receivers"]["1"]["lanes"] = {{"2", {{"eye", {{"right", 12}}}}}};
    });
    ASSERT_NE(port, nullptr);
    auto margin = stepping(port, 4);
    CPcieGen4PortMargin::StatusTable status;
    std::uint32_t errors = 0;
    std::uint64_t start = now();
    {
        QuietCout quiet;
        EXPECT_EQ(margin->StepMarginUIParallel({0, 1, 2, 3}, 1, 10, 8, 1, errors, status), 1);
    }
    // One dwell (1875 ms) for all four lanes, not one per lane.
    const std::uint64_t spent = now() - start;
    EXPECT_GE(spent, 1875000000u);
    EXPECT_LT(spent, 2 * 1875000000u);
    EXPECT_EQ(status, (CPcieGen4PortMargin::StatusTable{{0, -1}, {1, -1}, {2, 0}, {3, -1}}));
    for (std::uint8_t lane : {0, 1, 3})
        EXPECT_EQ(textPairs(*margin, lane), (std::vector<MarginTextPair>{{"NA", "Too many error"}})) << unsigned(lane);
    EXPECT_TRUE(textPairs(*margin, 2).empty());

    // No lanes: nothing marked, no dwell.
    CPcieGen4PortMargin::StatusTable none;
    start = now();
    EXPECT_EQ(margin->StepMarginUIParallel({}, 1, 3, 8, 1, errors, none), 1);
    EXPECT_TRUE(none.empty());
    EXPECT_LT(now() - start, 1875000000u);
}

TEST_F(Tarsa21MarginTest, InitCheckReadsTheReadinessBits)
{
    CTarsa21EPPort* port = switchPort([](nlohmann::json&) {});
    ASSERT_NE(port, nullptr);
    struct Case {
        std::uint16_t capabilities, status;
        bool ready;
    };
    // Capabilities bit 0: the receiver uses driver software; status bit 0 ready, bit 1 software ready.
    const Case cases[] = {{0, 3, true},  {0, 1, true}, {0, 0, false}, {0, 2, false},
                          {1, 1, false}, {1, 3, true}, {1, 2, false}};
    auto* function = m_machine->pciFunction(0, 1, 0, 0);
    ASSERT_NE(function, nullptr);
    for (const Case& c : cases) {
        function->set16(0x464, c.capabilities);
        function->set16(0x466, c.status);
        CTarsa21PciePortMargin margin(port);
        CaptureStdout();
        EXPECT_EQ(margin.InitCheck(), c.ready) << c.capabilities << " " << c.status;
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(out.find("Margining not ready.") != std::string::npos, !c.ready) << out;
        // Whatever the bits say, the link's lanes are listed.
        EXPECT_EQ(margin.GetActiveLanes().size(), 16u);
    }
}

TEST_F(Tarsa21MarginTest, TwoRunsOnOneFamilyMeasureOneLaneAtATime)
{
    CGraphicsDevice* gpu = demo();
    CTarsa21PCIMarginControl* c = control(gpu);
    ASSERT_NE(c, nullptr);
    // Two margining objects of the same family on the same port, each measuring its own lane.
    CTarsa21PciePortMargin first(c->GetPort(0)), second(c->GetPort(0));
    const double dwell = 0.001;
    for (CTarsa21PciePortMargin* m : {&first, &second}) {
        m->SetMarginParameter(1, &dwell);
        ASSERT_TRUE(m->IsReadyFor2D());
    }
    m_machine->trace().clear();
    std::int32_t results[2] = {-9, -9};
    {
        QuietCout quiet;
        auto& threads = hvx::platform::Platform::current().threads();
        hvx::platform::Thread a, b;
        {
            // Both threads see time from the same instant.
            hvx::platform::Threads::TakingPart starting(threads);
            a = threads.start([&] { results[0] = first.MarginPerLane2D(0, 1); });
            b = threads.start([&] { results[1] = second.MarginPerLane2D(1, 1); });
        }
        a.join();
        b.join();
    }
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    // The PHY writes of the two lanes (lane 0 at 0x11E0xxxx with bits 10:9 clear, lane 1 with 01) come as
    // two blocks: one lane's measurement never runs inside the other's.
    std::vector<int> order;
    for (const auto& w : m_machine->trace().filter(TraceFilter().range(0x11E00000, 0x11E1FFFF).writes())) {
        const int lane = int((w.address >> 9) & 3);
        if (order.empty() || order.back() != lane)
            order.push_back(lane);
    }
    EXPECT_EQ(order.size(), 2u);
    // Each object holds its own lane's row, measured on the model's eye.
    std::vector<MarginLaneDetail> rows;
    ASSERT_TRUE(first.GetResultRecord().GetLaneDetails(0, rows));
    EXPECT_EQ(rows.back().rightStep, 9.0f);
    rows.clear();
    ASSERT_TRUE(second.GetResultRecord().GetLaneDetails(1, rows));
    EXPECT_EQ(rows.back().rightStep, 8.0f);
}

} // namespace
} // namespace hvx::test
