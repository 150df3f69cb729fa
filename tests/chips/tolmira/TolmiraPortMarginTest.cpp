// One-dimensional margining of the Vessar root ports over the receiver model of the simulated Vessar: the
// run and its refusals, lane groups, the stepping against the lanes' eyes, the link-speed restore, the
// parameters and the CSV report read back by Python's csv module.
#include "TolmiraSim.h"

#include "chips/tolmira/VSRPciePortMargin.h"
#include "controls/margin/MarginCsvReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace hvx::test {
namespace {

class TolmiraPortMarginTest : public TolmiraSimTest {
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
        m_margin.reset();
        std::filesystem::current_path(m_oldCwd);
        TolmiraSimTest::TearDown();
    }
    // vessar.json with its first margining entry changed, written to the scratch directory.
    template <class Change>
    void loadChanged(Change change)
    {
        std::ifstream in(sourceDir() + "/sim/machines/vessar.json");
        nlohmann::json machine = nlohmann::json::parse(in);
        change(machine["laneMargining"][0]);
        const std::string path = m_work.path() + "/vessar-changed.json";
        std::ofstream(path) << machine.dump();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(path, m_builder);
        Install();
        m_machine->trace().enable();
        m_regControl = std::make_unique<CTolmiraRegControl>(0, 0, 0, 0);
    }
    // The x4 port 00:01.1 with its endpoint functions as children, and its margining object.
    CVSRPciePortMargin& x4()
    {
        CVSRRCPort* p = port(0, 1, 1);
        p->AddChildPort(vestrel::CPCIDeviceManager::Instance().GetDevice(0, 1, 0, 0));
        p->AddChildPort(vestrel::CPCIDeviceManager::Instance().GetDevice(0, 1, 0, 1));
        m_margin = std::make_unique<CVSRPciePortMargin>(p);
        return *m_margin;
    }
    std::vector<float> margins(std::uint8_t lane)
    {
        std::vector<MarginValuePair> list;
        m_margin->GetResultRecord().GetLaneMargins(lane, list);
        std::vector<float> out;
        for (const auto& m : list)
            out.push_back(m.second);
        return out;
    }
    std::vector<std::uint32_t> steps(std::uint8_t lane)
    {
        std::vector<MarginStepPair> list;
        m_margin->GetResultRecord().GetLaneSteps(lane, list);
        std::vector<std::uint32_t> out;
        for (const auto& s : list)
            out.push_back(s.second);
        return out;
    }
    std::string report(const std::string& name) { return m_work.path() + "/pcie_margin_reports/" + name + "_B0_D1_F1.csv"; }
    std::uint16_t linkControl() { return m_machine->pciFunction(0, 0, 1, 1)->raw16(0x68); }

    TempDir m_work;
    std::filesystem::path m_oldCwd;
    std::unique_ptr<CVSRPciePortMargin> m_margin;
};

// Margins in UI of s steps on the model's receivers (16 steps over 50 % of a UI).
constexpr float ui(unsigned s)
{
    return float(s) * 50.0f / 1600.0f;
}

TEST_F(TolmiraPortMarginTest, ARunMarginsEveryLaneToItsEyeAndWritesTheReport)
{
    load("vessar.json", [](MachineBuilder& b) { b.pci(0, 0, 1, 1).set16(0x68, 0x0043); });
    CVSRPciePortMargin& margin = x4();
    EXPECT_EQ(margin.MarginLink(1, 0xFFFFFFFF, "run7", 12), 0);
    EXPECT_EQ(margin.GetActiveLanes().size(), 4u);
    // Lanes 0, 1 and 3 see the receiver's eye (9 right, 8 left); lane 2 its own (6 right, 7 left).
    for (std::uint8_t lane : {0, 1, 3}) {
        EXPECT_EQ(steps(lane), (std::vector<std::uint32_t>{9, 8})) << unsigned(lane);
        EXPECT_EQ(margins(lane), (std::vector<float>{ui(9), -ui(8)})) << unsigned(lane);
    }
    EXPECT_EQ(steps(2), (std::vector<std::uint32_t>{6, 7}));
    EXPECT_EQ(margins(2), (std::vector<float>{ui(6), -ui(7)}));
    // The link-control fields are back.
    EXPECT_EQ(linkControl(), 0x0043);

    ASSERT_TRUE(std::filesystem::exists(report("run7")));
    if (!HavePython())
        GTEST_SKIP() << "no python3";
    const auto rows = DataRows(ReadCsvLines(report("run7"), m_work.path()));
    ASSERT_EQ(rows.size(), 4u);
    for (const CsvRow& row : rows)
        ASSERT_EQ(row.cells.size(), 8u);
    EXPECT_EQ(rows[0].cells[0], "0");
    EXPECT_EQ(rows[0].numbers, (std::vector<double>{0.28, -0.25, 0.53}));
    EXPECT_EQ(rows[0].cells[4], "9");
    EXPECT_EQ(rows[0].cells[5], "8");
    EXPECT_EQ(rows[0].cells[6], "Pass");
    EXPECT_EQ(rows[0].cells[7].substr(0, 9), "01:00.1  ");
    EXPECT_NE(rows[0].cells[7].find("Vendor 1e5a  Device 5011"), std::string::npos);
    EXPECT_EQ(rows[2].numbers, (std::vector<double>{0.19, -0.22, 0.41}));
}

TEST_F(TolmiraPortMarginTest, RefusedReceiversTouchNothing)
{
    load("vessar.json");
    CVSRPciePortMargin& margin = x4();
    for (std::uint8_t receiver : {0, 6}) {
        m_machine->trace().clear();
        EXPECT_EQ(margin.MarginLink(receiver, 0xF, "r", 0), -4);
        EXPECT_EQ(WritesToFunction(0, 1, 1), 0u);
        EXPECT_EQ(WritesToFunction(1, 0, 0), 0u);
    }
    EXPECT_NE(Log().find(" Invalid Receiver specified 6"), std::string::npos);
}

TEST_F(TolmiraPortMarginTest, AnEmptyMaskMarginsNothingAndStillReports)
{
    load("vessar.json");
    CVSRPciePortMargin& margin = x4();
    EXPECT_EQ(margin.MarginLink(1, 0, "empty", 0), 0);
    EXPECT_EQ(margin.GetMarginBer(), 10);
    std::ifstream in(report("empty"));
    std::string header, blank, more;
    ASSERT_TRUE(std::getline(in, header));
    EXPECT_EQ(header.substr(0, 15), "   Lane Number,");
    ASSERT_TRUE(std::getline(in, blank));
    EXPECT_EQ(blank, "");
    EXPECT_FALSE(std::getline(in, more));
}

TEST_F(TolmiraPortMarginTest, TwoRunsOnOneObjectKeepOneSetOfEntriesAndTheBerIsBounded)
{
    load("vessar.json");
    CVSRPciePortMargin& margin = x4();
    EXPECT_EQ(margin.MarginLink(1, 0x1, "twice", 13), 0);
    EXPECT_EQ(margin.GetMarginBer(), 12);
    EXPECT_EQ(margin.MarginLink(1, 0x1, "twice", 12), 0);
    EXPECT_EQ(margin.GetActiveLanes().size(), 4u);
    EXPECT_EQ(steps(0), (std::vector<std::uint32_t>{9, 8}));
    EXPECT_EQ(margins(0).size(), 2u);
}

TEST_F(TolmiraPortMarginTest, ASpeedDropOnTheSecondLaneEndsTheRunWithWhatWasMeasured)
{
    loadChanged([](nlohmann::json& entry) {
        entry["dropSpeedAtStep"] = 3;
        entry["dropSpeedLane"] = 1;
    });
    CVSRPciePortMargin& margin = x4();
    m_machine->pciFunction(0, 0, 1, 1)->set16(0x68, 0x0042);
    EXPECT_EQ(margin.MarginLink(1, 0xF, "drop", 0), -7);
    EXPECT_EQ(steps(0), (std::vector<std::uint32_t>{9, 8}));
    EXPECT_EQ(steps(1), (std::vector<std::uint32_t>{3, 0}));
    EXPECT_EQ(margins(1), (std::vector<float>{ui(3), 0.0f}));
    EXPECT_TRUE(steps(2).empty());
    EXPECT_EQ(linkControl(), 0x0042);
    // The selected lanes were sent back to normal settings: Go To Normal on all four lanes last.
    const auto writes = Trace().filter(
        TraceFilter().kind(AccessKind::Config).range(At(0, 1, 1, 0x448), At(0, 1, 1, 0x457)).writes());
    ASSERT_GE(writes.size(), 4u);
    for (std::size_t i = writes.size() - 4; i < writes.size(); ++i)
        EXPECT_EQ(writes[i].value, 0x0F11u);
    if (!HavePython())
        GTEST_SKIP() << "no python3";
    const auto rows = DataRows(ReadCsvLines(report("drop"), m_work.path()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].cells[6], "Fail");
}

TEST_F(TolmiraPortMarginTest, StepsHoldUpToTheEdgeAndTheStateThreeRule)
{
    loadChanged([](nlohmann::json& entry) { entry["receivers"]["1"]["nakTimingSteps"] = {5, 6}; });
    CVSRPciePortMargin& margin = x4();
    margin.MarginLink(1, 0x1, "nak", 0);
    // 0.2 UI is 6 steps: a refusal at offset 5 fails the side, so the right side held up to 4.
    EXPECT_EQ(steps(0), (std::vector<std::uint32_t>{4, 4}));
    EXPECT_NE(Log().find(" StepMarginUI: Fail with margin payload resp[7:6]==0x3 .2UI step is the margin, Exit "),
              std::string::npos);

    // A refusal at offset 6 is accepted and the step fails after the dwell.
    std::uint32_t errors = 0;
    EXPECT_EQ(margin.StepMarginUI(0, 1, 6, 6, 1, errors), -1);
    EXPECT_NE(Log().find(" StepMarginUI: .2UI step is the margin "), std::string::npos);
    EXPECT_EQ(margin.StepMarginUI(0, 1, 3, 6, 2, errors), -1);
    EXPECT_NE(Log().find(" StepMarginUI: Wrong direction given 2"), std::string::npos);
}

TEST_F(TolmiraPortMarginTest, AFullWalkAndShortReceiversStoreTheLargestOffsetThatHeld)
{
    struct Case {
        unsigned timingSteps;
        unsigned edge;
        std::vector<std::uint32_t> steps;
    };
    for (const Case& c : {Case{16, 20, {15, 15}}, Case{1, 5, {0, 0}}, Case{0, 5, {0, 0}}}) {
        loadChanged([&](nlohmann::json& entry) {
            entry["receivers"]["1"]["timingSteps"] = c.timingSteps;
            entry["receivers"]["1"]["eye"]["right"] = c.edge;
            entry["receivers"]["1"]["eye"]["left"] = c.edge;
        });
        CVSRPciePortMargin& margin = x4();
        EXPECT_EQ(margin.MarginLink(1, 0x1, "walk", 0), 0) << c.timingSteps;
        EXPECT_EQ(steps(0), c.steps) << c.timingSteps;
        m_margin.reset();
        m_ports.clear();
    }
}

TEST_F(TolmiraPortMarginTest, LaneGroupCommandsGoOutLaneByLane)
{
    load("vessar.json");
    CVSRPciePortMargin& margin = x4();
    ASSERT_TRUE(margin.InitCheck());
    margin.CreateAllCommands();
    m_machine->trace().clear();
    EXPECT_EQ(margin.InvariantParametersLanes(1, {0, 1}), 0);
    const auto writes = Trace().filter(
        TraceFilter().kind(AccessKind::Config).range(At(0, 1, 1, 0x448), At(0, 1, 1, 0x44F)).writes());
    ASSERT_EQ(writes.size(), 36u);
    // Num Volt Steps on lane 0, No Command on lane 0, the same on lane 1, then Margin Cap.
    EXPECT_EQ(writes[0].address, At(0, 1, 1, 0x448));
    EXPECT_EQ(writes[0].value, 0x8909u);
    EXPECT_EQ(writes[1].value, 0x9C38u);
    EXPECT_EQ(writes[2].address, At(0, 1, 1, 0x44C));
    EXPECT_EQ(writes[2].value, 0x8909u);
    EXPECT_EQ(writes[4].value, 0x8809u);
    EXPECT_EQ(margin.GetLaneCaps().at(1).numTimingSteps, 16);

    m_machine->trace().clear();
    EXPECT_EQ(margin.GoToNormalAfterMarginLanes(1, {0}), 0);
    const auto normal = Trace().filter(
        TraceFilter().kind(AccessKind::Config).range(At(0, 1, 1, 0x448), At(0, 1, 1, 0x44B)).writes());
    ASSERT_EQ(normal.size(), 4u);
    EXPECT_EQ(normal[1].value, 0x5511u); // Clear Error Log
    EXPECT_EQ(normal[3].value, 0x0F11u); // Go To Normal last

    // Below 16 GT/s no error limit is sent.
    m_machine->pciFunction(0, 0, 1, 1)->set16(0x6A, 0x2043);
    m_machine->trace().clear();
    EXPECT_EQ(margin.ErrorCountLimitLanes(1, {0, 1}, 5), -7);
    EXPECT_EQ(WritesToFunction(0, 1, 1), 0u);
}

TEST_F(TolmiraPortMarginTest, RestoreLinkSpeedLeavesARecoveredLinkAlone)
{
    load("vessar.json");
    CVSRPciePortMargin& margin = x4();
    m_machine->trace().clear();
    EXPECT_EQ(margin.RestoreLinkSpeed(), 0);
    EXPECT_EQ(Trace().count(TraceFilter().kind(AccessKind::Smn).at(0x11140290).writes()), 0u);
    // At the rate but out of L0.
    smn().write(0x11140294, 4, 0x11);
    EXPECT_EQ(margin.RestoreLinkSpeed(), -7);
    EXPECT_EQ(Trace().count(TraceFilter().kind(AccessKind::Smn).at(0x11140290).writes()), 0u);
    // Below the rate and never trained back: three writes, then two seconds of polling.
    smn().write(0x11140290, 4, 0x4000);
    m_machine->trace().clear();
    const std::uint64_t start = hvx::platform::Platform::current().clock().monotonicNanoseconds();
    EXPECT_EQ(margin.RestoreLinkSpeed(), -7);
    const std::uint64_t waited = hvx::platform::Platform::current().clock().monotonicNanoseconds() - start;
    const auto writes = Trace().filter(TraceFilter().kind(AccessKind::Smn).at(0x11140290).writes());
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].value, 0x24000u);
    EXPECT_EQ(writes[1].value, 0x04000u);
    EXPECT_EQ(writes[2].value, 0x04400u);
    EXPECT_GE(waited, 2000000000u);
    EXPECT_LT(waited, 2100000000u);
    EXPECT_NE(Log().find(" Timed out trying to restore to Gen 4 speed "), std::string::npos);
}

TEST_F(TolmiraPortMarginTest, ALinkThatFellTo8GTsIsRetrainedTo16GTs)
{
    load("vessar.json");
    CVSRRCPort* p = port(0, 3, 1);
    CVSRPciePortMargin margin(p);
    auto& clock = hvx::platform::Platform::current().clock();
    // The link trains down to 8 GT/s through the port's Link Control 2 and Retrain Link.
    p->SetTargetLinkSpeedAndRetrain(3);
    clock.sleepMilliseconds(5);
    std::uint32_t control = 0;
    p->ReadPortRegister(0x290, &control, 4);
    ASSERT_EQ((control >> 14) & 3u, 2u);
    LinkDetails details;
    p->GetLinkDetails(details, DETAIL_LINK_SPEED);
    ASSERT_EQ(details.linkSpeed, 3);
    // The controller's speed change brings it back to 16 GT/s and L0.
    EXPECT_EQ(margin.RestoreLinkSpeed(), 0);
    p->GetLinkDetails(details, DETAIL_ALL);
    EXPECT_EQ(details.linkSpeed, 4);
    EXPECT_EQ(details.linkState, 0x10);
    p->ReadPortRegister(0x290, &control, 4);
    EXPECT_EQ((control >> 14) & 3u, 3u);
    EXPECT_EQ(control & (1u << 10), 0u);
}

TEST_F(TolmiraPortMarginTest, ParametersAreStoredOrReset)
{
    load("vessar.json");
    CVSRPciePortMargin& margin = x4();
    const double dwell = 2.5;
    const std::uint32_t limit = 9;
    margin.SetMarginParameter(ID_SET_PCIE_MARGIN_DWELL_TIME, &dwell);
    margin.SetMarginParameter(ID_SET_MARGIN_MAX_NUM_TIMING_STEPS, &limit);
    EXPECT_EQ(margin.GetDwellTime(), 2.5);
    EXPECT_EQ(margin.GetMaxTimingStep(), 9u);
    margin.SetMarginParameter(ID_SET_MARGIN_MAX_NUM_TIMING_STEPS, nullptr);
    EXPECT_EQ(margin.GetMaxTimingStep(), 0xFFFFFFu);
    margin.SetMarginParameter(ID_SET_MARGIN_PARALLEL, nullptr);
    EXPECT_TRUE(margin.GetParallel());
}

TEST_F(TolmiraPortMarginTest, TheTimingReportHasItsExactLayoutAndVerdicts)
{
    load("vessar.json");
    CVSRPciePortMargin& margin = x4();
    PCIEGen4PortMarginResult& record = margin.GetResultRecord();
    const auto lane = [&](std::uint8_t n, std::vector<float> margins, std::vector<std::uint32_t> steps) {
        for (float m : margins)
            record.AddLaneMargin(n, {0.0f, m});
        for (std::uint32_t s : steps)
            record.AddLaneStep(n, {0, s});
    };
    lane(0, {0.16f, -0.12f}, {5, 4}); // 0.28 UI: fails
    lane(1, {0.19f, -0.12f}, {6, 4}); // 0.31 UI: passes
    lane(2, {0.5f, -0.5f}, {9, 1});   // one step on the left: fails
    lane(3, {0.2f, -0.2f}, {});       // margins without steps: no verdict
    margin.WriteResultsCsv({0, 1, 2, 3, 4}, "layout");
    const std::string ep = R"(," 01:00.1  , NVM Express (NVMe) I/O controller  Vendor 1e5a  Device 5011",)";
    const std::string expected =
        "   Lane Number,  Right Margin,   Left Margin,  Total Margin,    Right Step,     Left Step,"
        "     Pass/Fail,     EP Device,\n"
        "            0 ,        0.16UI,       -0.12UI,        0.28UI,       5,             4,              Fail " + ep + "\n"
        "            1 ,        0.19UI,       -0.12UI,        0.31UI,       6,             4,              Pass " + ep + "\n"
        "            2 ,        0.50UI,       -0.50UI,        1.00UI,       9,             1,              Fail " + ep + "\n"
        "            3 ,        0.20UI,       -0.20UI,        0.40UI,\n"
        "\n"
        "\n";
    EXPECT_EQ(readFile(report("layout")), expected);
    if (!HavePython())
        GTEST_SKIP() << "no python3";
    const auto rows = DataRows(ReadCsvLines(report("layout"), m_work.path()));
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i].cells.size(), 8u) << i;
}

TEST_F(TolmiraPortMarginTest, ReportNamesThatLeaveTheDirectoryAreRefused)
{
    load("vessar.json");
    CVSRPciePortMargin& margin = x4();
    for (const char* name : {"../escape", "a/b", "a\\b", "tab\there"}) {
        margin.WriteResultsCsv({}, name);
        EXPECT_NE(Log().find(std::string(" Report name refused (it must name a file in the report directory): \"") +
                             name + "\""),
                  std::string::npos)
            << name;
    }
    EXPECT_FALSE(std::filesystem::exists(m_work.path() + "/escape_B0_D1_F1.csv"));
    std::size_t stamped = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_work.path() + "/pcie_margin_reports"))
        stamped += entry.path().filename().string().rfind("pcie_margin_results_", 0) == 0;
    EXPECT_GE(stamped, 1u);
    // No 2-D report for no lanes.
    margin.WriteResults2DCsv({}, "x");
    EXPECT_FALSE(std::filesystem::exists(m_work.path() + "/pcie_margin_results_B0_D1_F1.csv"));
}

} // namespace
} // namespace hvx::test
