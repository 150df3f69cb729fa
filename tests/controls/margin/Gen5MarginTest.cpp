// Gen5 margining on the Lane Margining model: side order and choice, the step-limit count, voltage per
// lane with its one-time retry, joint voltage stepping and the Gen5 reports.
#include "MarginCsvReader.h"
#include "MarginRunFixture.h"

#include <cmath>

namespace hvx::test {
namespace {

class Gen5MarginTest : public MarginRunTest {
protected:
    void TearDown() override
    {
        m_margin5.reset();
        MarginRunTest::TearDown();
    }
    // A Gen5 x4 link; N = 20, M = 50; V = 10, W = 5 unless a case says otherwise.
    void build5(LaneMarginingSpec spec = base(), unsigned speed = 5)
    {
        RootPortSpec port;
        port.speed = speed;
        build(port, spec);
        m_margin5 = std::make_unique<TestGen5PortMargin>(m_port.get());
        m_margin5->InitActiveLanes(4);
    }
    static LaneMarginingSpec base()
    {
        LaneMarginingSpec spec;
        spec.receiver1.timingSteps = 20;
        spec.receiver1.maxTimingOffset = 50;
        spec.receiver1.voltageSteps = 10;
        spec.receiver1.maxVoltageOffset = 5;
        spec.receiver1.capabilities = 0x07;
        spec.receiver1.eye = {8, 6, 4, 3};
        return spec;
    }
    std::vector<MarginValuePair> timing(std::uint8_t lane)
    {
        std::vector<MarginValuePair> out;
        m_margin5->GetGen5Result().GetLaneMargins(lane, out);
        return out;
    }
    std::vector<MarginStepPair> timingSteps(std::uint8_t lane)
    {
        std::vector<MarginStepPair> out;
        m_margin5->GetGen5Result().GetLaneSteps(lane, out);
        return out;
    }
    std::vector<MarginValue> volts(std::uint8_t lane)
    {
        std::vector<MarginValue> out;
        m_margin5->GetGen5Result().GetVoltageMargins(lane, out);
        return out;
    }
    std::vector<MarginTextPair> reasons(std::uint8_t lane)
    {
        std::vector<MarginTextPair> out;
        m_margin5->GetGen5Result().GetLaneTextPairs(lane, out);
        return out;
    }
    std::int32_t run(std::uint32_t mask, const char* name = "gen5")
    {
        testing::internal::CaptureStdout();
        const std::int32_t result = m_margin5->MarginLink(1, mask, name, 0);
        m_stdout = testing::internal::GetCapturedStdout();
        return result;
    }
    std::unique_ptr<TestGen5PortMargin> m_margin5;
    std::string m_stdout;
};

TEST_F(Gen5MarginTest, SerialRunMeasuresTimingAndVoltageOfTheEye)
{
    build5();
    m_port->SetPortDevId(0x14AA);
    EXPECT_EQ(run(0x3), 0);
    EXPECT_NE(m_stdout.find(" Starting Margining NBIO: 0 Core: 0 Port: 1"), std::string::npos);
    EXPECT_NE(m_stdout.find(" Results : B:0x0 ,D:0x1 ,F:0x1, Port:0x1 [RIGHT: 0.2 ,LEFT: -0.15 ,EW: 0.35 ,TOP: 20 "
                            ",BOT: -15 ,EH: 35 ]  [RIGHT: 8 ,LEFT: 6 ,TOP: 4 ,BOT: 3 ]  ]"),
              std::string::npos)
        << m_stdout;
    for (std::uint8_t lane : {0, 1}) {
        ASSERT_EQ(timing(lane).size(), 2u);
        EXPECT_FLOAT_EQ(timing(lane)[0].second, 0.2f);
        EXPECT_FLOAT_EQ(timing(lane)[1].second, -0.15f);
        ASSERT_EQ(volts(lane).size(), 2u);
        EXPECT_FLOAT_EQ(volts(lane)[0].second, 20.0f); // 4 steps x W 5 / V 10, in 10 mV
        EXPECT_FLOAT_EQ(volts(lane)[1].second, -15.0f);
    }
    // The Gen4 record of the base stays untouched: Gen5 results live in the Gen5 record.
    std::vector<MarginValuePair> gen4;
    EXPECT_FALSE(m_margin5->CPcieGen4PortMargin::GetResultRecord().GetLaneMargins(0, gen4));
    EXPECT_TRUE(std::filesystem::exists(reportPath("gen5")));
}

TEST_F(Gen5MarginTest, BannersByDeviceId)
{
    struct Case {
        std::uint32_t id;
        const char* banner;
    };
    for (const Case& c : {Case{0x7408, " Starting Margining Core: 0 Port: 1"},
                          Case{0x14BE, " Starting Margining Core: 0 Port: 1"},
                          Case{0x1234, " Starting Margining Port: 1"}}) {
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
        build5();
        m_port->SetPortDevId(c.id);
        m_margin5->m_skipVoltage = true;
        EXPECT_EQ(run(0x1), 0);
        EXPECT_NE(m_stdout.find(c.banner), std::string::npos) << m_stdout;
        EXPECT_TRUE(volts(0).empty()); // skipVoltage: no voltage margining at all
    }
}

TEST_F(Gen5MarginTest, SideOrderAndSideChoice)
{
    build5();
    m_margin5->m_skipVoltage = true;
    m_margin5->m_leftFirst = true;
    EXPECT_EQ(run(0x1), 0);
    ASSERT_EQ(timing(0).size(), 2u);
    EXPECT_FLOAT_EQ(timing(0)[0].second, -0.15f);
    EXPECT_FLOAT_EQ(timing(0)[1].second, 0.2f);

    m_margin5->m_leftFirst = false;
    m_margin5->m_marginBothSides = false;
    m_margin5->m_marginRightOnly = true;
    EXPECT_EQ(run(0x2), 0);
    ASSERT_EQ(timing(1).size(), 2u);
    EXPECT_FLOAT_EQ(timing(1)[0].second, 0.2f);
    EXPECT_EQ(timing(1)[1].second, 0.0f);
    EXPECT_EQ(timingSteps(1)[1].second, 0u);
    ASSERT_EQ(reasons(1).size(), 1u);
    EXPECT_EQ(reasons(1)[0], (MarginTextPair{"Left", "Margin skipped"}));
}

TEST_F(Gen5MarginTest, StepLimitExitsCountAsPassedSteps)
{
    build5();
    m_margin5->m_skipVoltage = true;
    m_margin5->stepLimit = 5; // right side: fails at 5 with one "Reached step limit" -> 4 + 1
    EXPECT_EQ(run(0x1), 0);
    ASSERT_EQ(timingSteps(0).size(), 2u);
    EXPECT_EQ(timingSteps(0)[0].second, 5u);
    // The left side passes over the right side's reason and counts its own: 4 + 1 as well.
    EXPECT_EQ(timingSteps(0)[1].second, 5u);
}

TEST_F(Gen5MarginTest, FirstUpwardStepIsRetriedOncePerLaneAndProcess)
{
    CPcieGen5PortMargin::s_mvStepRetry.fill(true);
    LaneMarginingSpec spec = base();
    spec.receiver1.nakVoltageSteps = {0};
    build5(spec);
    EXPECT_EQ(run(0x8), 0);
    EXPECT_EQ(m_margin5->upStepCalls[0], 2u); // tried, then retried once
    EXPECT_EQ(volts(3)[0].second, 0.0f);
    EXPECT_FALSE(CPcieGen5PortMargin::s_mvStepRetry[3]);
    EXPECT_TRUE(CPcieGen5PortMargin::s_mvStepRetry[2]);
    EXPECT_EQ(run(0x8), 0);
    EXPECT_EQ(m_margin5->upStepCalls[0], 3u); // no retry in a later run
    CPcieGen5PortMargin::s_mvStepRetry.fill(true);
}

TEST_F(Gen5MarginTest, NoVoltageStepsGiveZeroMillivolts)
{
    LaneMarginingSpec spec = base();
    spec.receiver1.voltageSteps = 0;
    build5(spec);
    EXPECT_EQ(run(0x1), 0);
    ASSERT_EQ(volts(0).size(), 2u);
    EXPECT_EQ(volts(0)[0].second, 0.0f);
    EXPECT_EQ(volts(0)[1].second, 0.0f);
}

TEST_F(Gen5MarginTest, JointVoltageSteppingFindsEachLanesEdge)
{
    LaneMarginingSpec spec = base();
    spec.receiver1.voltageSteps = 8;
    spec.receiver1.maxVoltageOffset = 8;
    spec.receiver1.eye = {20, 20, 8, 8};
    spec.receiver1.laneEyes[2] = {20, 20, 3, 8};
    build5(spec);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin5->MarginLinkParallel(1, 0xF, "joint", 0, 5), 1);
    testing::internal::GetCapturedStdout();
    for (std::uint8_t lane = 0; lane < 4; ++lane) {
        std::vector<MarginStepPair> steps;
        ASSERT_TRUE(m_margin5->GetGen5Result().GetVoltageStepPairs(lane, steps));
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[0].second, lane == 2 ? 3u : 8u);
        EXPECT_EQ(steps[1].second, 8u);
        EXPECT_EQ(timingSteps(lane)[0].second, 20u);
    }
    // The parallel report holds what the run measured.
    const std::string text = readFile(reportPath("joint"));
    EXPECT_NE(text.find("            2 ,        0.50UI,       -0.50UI,        1.00UI,        Pass "), std::string::npos)
        << text;
}

TEST_F(Gen5MarginTest, SpeedDowngradeDuringTheRightSide)
{
    LaneMarginingSpec spec = base();
    spec.dropSpeedAtStep = 2;
    spec.dropSpeedLane = 0;
    build5(spec);
    EXPECT_EQ(run(0x3), -7);
    ASSERT_EQ(timing(0).size(), 2u);
    EXPECT_EQ(timing(0)[1].second, 0.0f);
    EXPECT_TRUE(volts(0).empty());
    EXPECT_TRUE(timing(1).empty());
    EXPECT_FALSE(std::filesystem::exists(reportPath("gen5")));
}

struct ReportCase {
    const char* name;
    unsigned speed;
    std::uint32_t deviceId;
    std::vector<float> timing, voltage;
    bool pass;
    bool voltageColumns;
};

TEST_F(Gen5MarginTest, ReportVerdictsByLinkSpeedAndDevice)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    const std::vector<ReportCase> cases = {
        {"32 GT/s one side below 0.1", 5, 0, {0.15f, -0.09f}, {20, -20}, false, true},
        {"32 GT/s passes", 5, 0, {0.15f, -0.1f}, {10, -10}, true, true},
        {"32 GT/s eye height short", 5, 0, {0.15f, -0.15f}, {10, -9}, false, true},
        {"16 GT/s needs 0.3 and 30", 4, 0, {0.15f, -0.14f}, {20, -20}, false, true},
        {"16 GT/s passes", 4, 0, {0.15f, -0.15f}, {15, -15}, true, true},
        {"device without voltage columns", 5, 0x7408, {0.15f, -0.15f}, {1, -1}, true, false},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
        build5(base(), c.speed);
        m_port->SetPortDevId(c.deviceId);
        m_margin5->CreateAllCommands();
        for (float t : c.timing)
            m_margin5->GetGen5Result().AddLaneMargin(1, {0.0f, t});
        for (float v : c.voltage)
            m_margin5->GetGen5Result().AddVoltageMargin(1, {0, v});
        m_margin5->GetGen5Result().AddLaneStep(1, {0, 4});
        m_margin5->GetGen5Result().AddLaneStep(1, {0, 3});
        m_margin5->GetGen5Result().AddVoltageStepPair(1, {0, 7});
        const std::string name = "verdict" + std::to_string(&c - cases.data());
        m_margin5->GenerateReportEx({1}, name.c_str());
        const auto rows = DataRows(ReadCsvLines(reportPath(name), m_work.path()));
        ASSERT_EQ(rows.size(), 1u);
        const CsvRow& row = rows[0];
        EXPECT_EQ(row.cells.front(), "1");
        const std::size_t expected = c.voltageColumns ? 6u : 3u;
        ASSERT_EQ(row.numbers.size(), expected);
        const double ew = std::fabs(row.numbers[0]) + std::fabs(row.numbers[1]);
        EXPECT_NEAR(row.numbers[2], ew, 0.01);
        bool pass = std::fabs(row.numbers[0]) >= 0.1 && std::fabs(row.numbers[1]) >= 0.1 &&
                    ew >= (c.speed == 5 ? 0.2 : 0.3) - 1e-6;
        if (c.voltageColumns) {
            const double eh = std::fabs(row.numbers[3]) + std::fabs(row.numbers[4]);
            EXPECT_NEAR(row.numbers[5], eh, 0.01);
            pass = pass && eh >= (c.speed == 5 ? 20 : 30);
        }
        EXPECT_EQ(pass, c.pass);
        const bool written = std::find(row.cells.begin(), row.cells.end(), "Pass") != row.cells.end();
        EXPECT_EQ(written, c.pass);
        // Voltage step cells only where the device has them.
        EXPECT_EQ(std::find(row.cells.begin(), row.cells.end(), "7") != row.cells.end(), c.voltageColumns);
    }
}

TEST_F(Gen5MarginTest, SixteenGigaTransferThresholdsStayForALaterSlowerReport)
{
    build5(base(), 4);
    m_margin5->CreateAllCommands();
    m_margin5->GenerateReportEx({}, "t");
    EXPECT_FLOAT_EQ(m_margin5->m_ewPassFail, 0.3f);
    EXPECT_EQ(m_margin5->m_ehPassFail, 30u);
    port().set16(0x6A, 0x2043); // 8 GT/s
    m_margin5->GenerateReportEx({}, "t");
    EXPECT_FLOAT_EQ(m_margin5->m_ewPassFail, 0.3f);
    EXPECT_EQ(m_margin5->m_ehPassFail, 30u);
}

} // namespace
} // namespace hvx::test
