// The PCIe margin reports read back with Python's csv module: rows per lane, totals, verdicts, file
// names, appending, and the failures of the report directory and file.
#include "MarginCsvReader.h"
#include "MarginRunFixture.h"

#include <cmath>
#include <cstdlib>

namespace hvx::test {
namespace {

class MarginReportTest : public MarginRunTest {
protected:
    void SetUp() override
    {
        MarginRunTest::SetUp();
        build();
    }
    void margins(std::uint8_t lane, std::vector<float> values)
    {
        for (float v : values)
            m_margin->GetResultRecord().AddLaneMargin(lane, {0.0f, v});
    }
};

TEST_F(MarginReportTest, TimingReportRowsTotalsAndVerdicts)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    margins(3, {0.15f, -0.15f}); // exactly 0.3: passes
    margins(0, {0.15f, -0.14f}); // 0.29: fails
    margins(7, {0.25f, -0.4f});
    m_margin->WriteResultsCsv({3, 1, 0, 7}, nullptr); // lane 1 has no margins: no row
    const auto lines = ReadCsvLines(reportPath(), m_work.path());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "H");
    EXPECT_EQ(lines.back(), "#");
    const auto rows = DataRows(lines);
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::string> lanes = {"3", "0", "7"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(lanes[i]);
        const CsvRow& row = rows[i];
        EXPECT_EQ(row.cells.front(), lanes[i]);
        ASSERT_EQ(row.numbers.size(), 3u);
        const double total = std::fabs(row.numbers[0]) + std::fabs(row.numbers[1]);
        EXPECT_NEAR(row.numbers[2], total, 0.01);
        EXPECT_EQ(row.cells.back(), std::fabs(row.numbers[2]) >= 0.3 - 1e-9 ? "Pass" : "Fail");
    }
    EXPECT_EQ(rows[0].cells.back(), "Pass");
    EXPECT_EQ(rows[1].cells.back(), "Fail");
    // The fixed cells: 12 blanks and the lane in 2, margins with 7 blanks and 2 decimals.
    EXPECT_NE(readFile(reportPath()).find("            3 ,        0.15UI,       -0.15UI,        0.30UI,        Pass "),
              std::string::npos)
        << readFile(reportPath());
}

TEST_F(MarginReportTest, EmptyListsNamesAndAppending)
{
    m_margin->WriteResultsCsv({}, "mine");
    m_margin->WriteResultsCsv({}, "mine");
    const std::string text = readFile(m_work.path() + "/pcie_margin_reports/mine_B0_D1_F1.csv");
    const std::string header = "   Lane Number,  Right Margin,   Left Margin,  Total Margin,     Pass/Fail \n\n";
    EXPECT_EQ(text, header + header);
    // The 2-D writer makes no file for an empty list, and ignores the name.
    m_margin->WriteResults2DCsv({}, "ignored");
    EXPECT_FALSE(std::filesystem::exists(m_work.file("pcie_margin_results_B0_D1_F1.csv")));
    MarginLaneDetail detail;
    detail.top = 12;
    detail.bottom = -10;
    detail.eyeHeight = 22;
    detail.leftUI = -0.2f;
    detail.rightUI = 0.2f;
    detail.eyeWidthUI = 0.4f;
    detail.passFail = "Pass";
    m_margin->GetResultRecord().AddLaneDetail(2, detail);
    m_margin->WriteResults2DCsv({2}, "ignored");
    const std::string twoD = readFile(m_work.file("pcie_margin_results_B0_D1_F1.csv"));
    EXPECT_NE(twoD.find(" PCIe Lane,top,bottom,eh,left, right, ew,  Pass/Fail,    \n\n"), std::string::npos) << twoD;
    EXPECT_NE(twoD.find("            2 , 12.00,-10.00,22.00,-0.20,0.20 ,0.40 ,Pass ,\n"), std::string::npos) << twoD;
}

TEST_F(MarginReportTest, ExtendedReportCarriesStepsAndExitReasons)
{
    margins(1, {0.2f, -0.1f});
    m_margin->GetResultRecord().AddLaneStep(1, {0, 8});
    m_margin->GetResultRecord().AddLaneStep(1, {0, 4});
    m_margin->GetResultRecord().AddLaneTextPair(1, {"NA", "Too many error"});
    m_margin->GenerateReportEx({1, 2}, "ext");
    const std::string text = readFile(m_work.path() + "/pcie_margin_reports/ext_B0_D1_F1.csv");
    EXPECT_NE(text.find("            1 ,        0.20UI,       -0.10UI,        0.30UI,        Pass ,        8,      "
                        "       4,             Too many error,      \n\n\n"),
              std::string::npos)
        << text; // lane 2 has no results: an empty line
    if (!HavePython())
        return;
    const auto lines = ReadCsvLines(m_work.path() + "/pcie_margin_reports/ext_B0_D1_F1.csv", m_work.path());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "H");
    EXPECT_EQ(lines[2], "#");
    const CsvRow row = ParseRow(lines[1]);
    EXPECT_EQ(row.cells, (std::vector<std::string>{"1", "0.20UI", "-0.10UI", "0.30UI", "Pass", "8", "4",
                                                   "Too many error"}));
    ASSERT_EQ(row.numbers.size(), 3u);
    EXPECT_NEAR(row.numbers[2], std::fabs(row.numbers[0]) + std::fabs(row.numbers[1]), 0.01);
}

TEST_F(MarginReportTest, ConfiguredResultPathIsUsedAsItIs)
{
    const std::string dir = m_work.file("results");
    std::filesystem::create_directory(dir);
    CPcieGen4PortMargin::s_marginResultPath = dir;
    margins(0, {0.1f, -0.1f});
    m_margin->WriteResultsCsv({0}, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir + "/pcie_margin_results_B0_D1_F1.csv"));
    EXPECT_FALSE(std::filesystem::exists(m_work.file("pcie_margin_reports")));

    // A path that does not exist is not created: the file cannot be opened, and the log says so.
    CPcieGen4PortMargin::s_marginResultPath = m_work.file("missing");
    m_margin->WriteResultsCsv({0}, nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_work.file("missing")));
    EXPECT_NE(Log().find("Cannot open margin report " + m_work.file("missing") +
                         "/pcie_margin_results_B0_D1_F1.csv: No such file or directory"),
              std::string::npos);
}

TEST_F(MarginReportTest, ReportDirectoryThatCannotBeMadeLeavesTheRunsResult)
{
    writeFile(m_work.file("pcie_margin_reports"), "a file where the directory should be");
    LaneMarginingSpec spec;
    spec.receiver1.eye = {4, 4, 10, 10};
    TearDown();
    m_builder = MachineBuilder();
    MarginRunTest::SetUp();
    build(RootPortSpec(), spec);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->MarginLink(1, 0x1, nullptr, 0), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(Log().find("Margin report directory not available: "), std::string::npos);
}

TEST(MarginNumbers, BitCountsRatesAndSteps)
{
    struct Case {
        bool kz200;
        std::uint32_t errors, exponent;
        double bits;
    };
    for (const Case& c : {Case{false, 5, 10, 3.0e10}, Case{false, 20, 12, 2.906e13}, Case{false, 7, 10, 3.0e10},
                          Case{false, 0, 10, 3.0e10}, Case{false, 21, 1, 302.4}, Case{true, 3, 12, 8.42e12},
                          Case{true, 11, 10, 1.03e11}, Case{true, 0, 0, 2.99}}) {
        double bits = 0;
        EXPECT_TRUE(c.kz200 ? CPcieGen4PortMargin::GetRequiredBitCountKZ200(c.errors, c.exponent, bits)
                            : CPcieGen4PortMargin::GetRequiredBitCount(c.errors, c.exponent, bits));
        EXPECT_NEAR(bits, c.bits, c.bits * 1e-12) << c.errors << " " << c.exponent;
    }
    EXPECT_EQ(CPcieGen4PortMargin::Step02UI(20, 50), 8);
    EXPECT_EQ(CPcieGen4PortMargin::Step02UI(16, 50), 6);
    EXPECT_EQ(CPcieGen4PortMargin::Step02UI(20, 0), 0);
}

TEST_F(MarginReportTest, TimeTextsComeFromThePlatformClock)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::uint64_t target = 1728138602; // Sat 5 Oct 2024 14:30:02 UTC
    m_machine->virtualClock().set((target - hvx::platform::sim::VirtualClock::kEpochSeconds) * 1000000000ull);
    EXPECT_EQ(CPcieGen4PortMargin::GetTimeString(), "Sat_Oct__5_14_30_02_2024");
    EXPECT_EQ(CPcieGen4PortMargin::GetDateTimeStamp(), "20241005_143002");
}

TEST_F(MarginReportTest, ResultSetDirectoriesAndTheirFileList)
{
    EXPECT_TRUE(CPcieGen4PortMargin::SetMarginResultPath("run1"));
    EXPECT_TRUE(std::filesystem::is_directory(m_work.file("Margin_Results/run1")));
    CPcieGen4PortMargin::AddMarginResult("a.csv");
    EXPECT_TRUE(CPcieGen4PortMargin::SetMarginResultPath("run2"));
    CPcieGen4PortMargin::AddMarginResult("b.csv");
    EXPECT_EQ(CPcieGen4PortMargin::GetMarginResults(), std::list<std::string>{"Margin_Results/run2/b.csv"});
    EXPECT_EQ(CPcieGen4PortMargin::GetMarginResultPath(), "Margin_Results/run2");
    margins(0, {0.1f});
    m_margin->WriteResultsCsv({0}, "set");
    EXPECT_TRUE(std::filesystem::exists(m_work.file("Margin_Results/run2/set_B0_D1_F1.csv")));
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// A margin that measures a fixed eye per lane in its 2-D pass.
class TwoDMargin : public TestGen4PortMargin {
public:
    using TestGen4PortMargin::TestGen4PortMargin;
    bool IsReadyFor2D() override { return ready; }
    std::int32_t MarginPerLane2D(std::uint8_t lane, std::uint8_t) override
    {
        MarginLaneDetail d;
        d.top = 12;
        d.failCauseTop = "N/A";
        d.bottom = -10;
        d.failCauseBottom = "N/A";
        d.eyeHeight = 22;
        d.leftStep = -7.6f;
        d.leftUI = d.leftStep / 35;
        d.failCauseLeft = "Too many error";
        d.rightStep = 7;
        d.rightUI = 0.2f;
        d.failCauseRight = "Reached limit";
        d.eyeWidthUI = d.rightUI - d.leftUI;
        d.eyeWidthStep = 14;
        d.passFail = "Pass";
        GetResultRecord().AddLaneDetail(lane, d);
        return lane;
    }
    bool ready = true;
};

TEST_F(MarginReportTest, TwoDimensionalRunsAndTheirReports)
{
    TwoDMargin margin(m_port.get());
    margin.InitActiveLanes(4);
    testing::internal::CaptureStdout();
    EXPECT_EQ(margin.MarginLink2D(1, 0x6, "ignored", 15), 2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(margin.GetWaitTime(), 12);
    EXPECT_NE(out.find(" Margin BER range max is 12. Setting margin BER to max: 12."), std::string::npos);
    EXPECT_NE(out.find(" Tx Eq data collection  .  . "), std::string::npos);
    const std::string text = readFile(m_work.file("pcie_margin_results_B0_D1_F1.csv"));
    EXPECT_NE(text.find("            1 , 12.00,-10.00,22.00,-0.22,0.20 ,0.42 ,Pass ,\n"
                        "            2 , 12.00,-10.00,22.00,-0.22,0.20 ,0.42 ,Pass ,\n\n"),
              std::string::npos)
        << text;

    testing::internal::CaptureStdout();
    EXPECT_EQ(margin.MarginLink2D(1, 0x0, nullptr, 0), -1); // no lane ran
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(margin.GetWaitTime(), 10);
    margin.ready = false;
    EXPECT_EQ(margin.MarginLink2D(1, 0x1, nullptr, 0), -1);

    ::setenv("TZ", "UTC", 1);
    ::tzset();
    m_machine->virtualClock().set((1706711130ull - hvx::platform::sim::VirtualClock::kEpochSeconds) * 1000000000ull);
    m_port->SetLinkSpeedSetting(4);
    margin.Generate2DMarginReportEx({2, 3}, "only logged");
    const std::string twoD = readFile(m_work.file("pcie_2dmargin_results_20240131_142530_B0_D1_F1_Gen4.csv"));
    EXPECT_EQ(twoD.rfind("PCIe Lane, top,Fail Cause Top,bottom,    Fail Cause Bottom,eh,left UI,   left Step, ", 0), 0u)
        << twoD;
    EXPECT_NE(twoD.find("\n            2 , 12.00,N/A  ,-10.00,N/A  ,22.00,-0.22,-7   ,Too many error,0.20 ,7    ,"
                        "Reached limit,0.42 ,14   ,Pass ,\n\n"),
              std::string::npos)
        << twoD;
}

TEST_F(MarginReportTest, WaitTimeByRunKind)
{
    testing::internal::CaptureStdout();
    m_margin->MarginLink(1, 0x0, nullptr, 15);
    EXPECT_EQ(m_margin->GetWaitTime(), 15);
    m_margin->MarginLink(1, 0x0, nullptr, -3);
    EXPECT_EQ(m_margin->GetWaitTime(), 100);
    m_margin->MarginLinkParallel(1, 0x0, nullptr, 0, 5);
    EXPECT_EQ(m_margin->GetWaitTime(), 100);
    m_margin->MarginLinkParallel(1, 0x0, nullptr, 15, 5);
    EXPECT_EQ(m_margin->GetWaitTime(), 15);
    testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace hvx::test
