// USB and 10G Ethernet margining bases driven by test chip classes that supply the pure operations.
#include "MarginCsvReader.h"
#include "controls/margin/USBPortMargin.h"
#include "controls/margin/XGBEPortMargin.h"
#include "pci/PciSim.h"

#include <filesystem>

namespace hvx::test {
namespace {

struct At : vestrel::CPCIDevice {
    At(std::uint8_t bus, std::uint8_t device, std::uint8_t function)
    {
        m_nBus = bus;
        m_nDevice = device;
        m_nFunction = function;
    }
};

class TestUSBPort : public CUSBPort {
public:
    TestUSBPort() : CUSBPort(nullptr, At(3, 0, 4)) {}
    bool Init() override { return true; }
    void SetPortLocation(const SerialPortLocation& location) override { m_location = location; }
    void GetLinkDetails(SerialLinkDetails&, std::uint8_t) override {}
    void GetPortDetails(std::uint8_t& port) override { port = 2; }
};

// Each direction records a margin of the lane's configured size; -3 on a chosen lane.
class TestUSBPortMargin : public CUSBPortMargin {
public:
    using CUSBPortMargin::CUSBPortMargin;
    std::int32_t QueryLaneCapabilites(const Lanes& lanes, std::uint8_t) override
    {
        queried = lanes;
        return queryResult;
    }
    std::int32_t StepMargin(std::uint8_t, std::uint8_t, std::uint8_t, int, std::uint32_t&) override { return 0; }
    std::int32_t MarginPerLaneRight(std::uint8_t lane, std::uint8_t) override
    {
        m_result.AddTimingMargin(lane, {0, 0.2f});
        return lane == downgradeLane ? -3 : 0;
    }
    std::int32_t MarginPerLaneLeft(std::uint8_t lane, std::uint8_t) override
    {
        m_result.AddTimingMargin(lane, {0, 0.1f});
        return 0;
    }
    std::int32_t MarginPerLaneHigh(std::uint8_t lane, std::uint8_t) override
    {
        m_result.AddVoltageMargin(lane, {0, 30.0f});
        return 0;
    }
    std::int32_t MarginPerLaneLow(std::uint8_t lane, std::uint8_t) override
    {
        m_result.AddVoltageMargin(lane, {0, 25.0f});
        return 0;
    }
    std::int32_t MarginPerLane(std::uint8_t lane, std::uint8_t target) override
    {
        const std::int32_t result = CUSBPortMargin::MarginPerLane(lane, target);
        return lane == downgradeLane ? -3 : result;
    }
    bool InitCheck() override { return true; }

    Lanes queried{99};
    std::int32_t queryResult = 0;
    int downgradeLane = -1;
};

class SerialMarginTest : public pci::PciSimTest {
protected:
    void SetUp() override
    {
        PciSimTest::SetUp();
        Install();
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_work.path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_old);
        PciSimTest::TearDown();
    }
    std::string run(const std::function<void()>& body)
    {
        testing::internal::CaptureStdout();
        body();
        return testing::internal::GetCapturedStdout();
    }
    TempDir m_work;
    std::filesystem::path m_old;
};

TEST_F(SerialMarginTest, UsbLaneSelection)
{
    const std::string usbFile = "usb_margin_reports/usb_margin_results_B3_D0_F4.csv";
    const std::string header = "   Lane Number,  Right Margin,   Left Margin,  Total Margin,     Pass/Fail \n";
    {
        TestUSBPort port;
        TestUSBPortMargin margin(&port);
        margin.InitActiveLanes(2);
        std::int32_t result = 1;
        const std::string out = run([&] { result = margin.MarginLink(0, 0); });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(margin.queried.empty());
        EXPECT_EQ(out, " Starting Margining Port: 2\n");
        EXPECT_EQ(readFile(m_work.file(usbFile)), header + "\n");
    }
    {
        TestUSBPort port;
        TestUSBPortMargin margin(&port);
        margin.InitActiveLanes(2);
        std::int32_t result = 0;
        const std::string out = run([&] { result = margin.MarginLink(3, 0); });
        EXPECT_EQ(result, -8);
        EXPECT_EQ(margin.queried, (CUSBPortMargin::Lanes{3}));
        EXPECT_NE(out.find("Error! Invalid Lane number."), std::string::npos);
    }
    {
        TestUSBPort port;
        TestUSBPortMargin margin(&port);
        margin.InitActiveLanes(1);
        std::int32_t result = 0;
        run([&] { result = margin.MarginLink(3, 0); });
        EXPECT_EQ(result, -1); // lane 0 margined: the base answers -1
        EXPECT_EQ(margin.queried, (CUSBPortMargin::Lanes{0}));
    }
    {
        TestUSBPort port;
        TestUSBPortMargin margin(&port);
        margin.InitActiveLanes(2);
        margin.queryResult = 4;
        std::int32_t result = 0;
        run([&] { result = margin.MarginLink(1, 0); });
        EXPECT_EQ(result, -1);
        EXPECT_NE(Log().find(" PCIE Margin: Querying capabilities failed! "), std::string::npos);
    }
    {
        TestUSBPort port;
        TestUSBPortMargin margin(&port);
        margin.InitActiveLanes(2);
        margin.downgradeLane = 0;
        std::filesystem::remove_all(m_work.file("usb_margin_reports"));
        std::int32_t result = 0;
        const std::string out = run([&] { result = margin.MarginLink(1, 0); });
        EXPECT_EQ(result, -3);
        EXPECT_NE(out.find(" Speed downgrade happened while margining lane: 0 Exiting margining "), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(m_work.file(usbFile)));
    }
}

TEST_F(SerialMarginTest, UsbTablesConversionsAndCommands)
{
    TestUSBPort port;
    TestUSBPortMargin margin(&port);
    margin.InitActiveLanes(2);
    margin.InitActiveLanes(2);
    EXPECT_EQ(margin.GetActiveLanes(), (CUSBPortMargin::Lanes{0, 1, 0, 1}));

    float value = -1;
    margin.TimingStepsToUI(1, 10, value);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(margin.CheckCapability(1, 0x0800), 0);
    margin.SetLaneCapability(0, 19, 20); // timing steps
    margin.SetLaneCapability(0, 20, 30); // maximum timing offset code
    margin.SetLaneCapability(0, 12, 32); // voltage steps
    margin.SetLaneCapability(0, 13, 3);  // maximum voltage offset code
    margin.SetLaneCapability(0, 23, 9);  // no such byte
    margin.TimingStepsToUI(0, 10, value);
    EXPECT_FLOAT_EQ(value, 0.25f);
    margin.VoltageStepsToMV(0, 16, value);
    EXPECT_FLOAT_EQ(value, 40.0f);
    EXPECT_EQ(margin.CheckCapability(0, 0x0800), 20);
    EXPECT_EQ(margin.CheckCapability(0, 0x4000), 0);
    EXPECT_EQ(margin.CheckCapability(0, 0x0003), 0);
    EXPECT_EQ(margin.CheckCapability(0, 0x8000), 0);

    margin.CreateAllCommands();
    margin.CreateAllCommands();
    EXPECT_EQ(margin.CommandCount(), 19u);
    EXPECT_EQ(margin.GetCommand(7)->GetConfig().name, "Step Volt High");
    EXPECT_EQ(margin.GetCommand(8)->GetConfig().name, "INVALID_COMMAND");
    EXPECT_EQ(margin.GetCommand(3), nullptr);
    CUSBMarginCommand::MarginConfig row;
    row.name = "kept";
    EXPECT_FALSE(CUSBMarginCommand::GetMarginConfig(3, row, 0, 0, 0));
    EXPECT_EQ(row.name, "kept");
    ASSERT_TRUE(CUSBMarginCommand::GetMarginConfig(7, row, 0, 0, 0));
    EXPECT_EQ(row.voltage, 1);
    EXPECT_EQ(row.direction, 1);
    std::uint32_t out = 7;
    EXPECT_EQ(margin.GetCommand(5)->Execute(0, 0, 0, out), -1);
    EXPECT_EQ(out, 0u);

    EXPECT_FALSE(margin.IsLinkFailure(-7));
    EXPECT_TRUE(margin.IsLinkFailure(-4));
    EXPECT_TRUE(margin.IsLinkFailure(-3));
}

TEST_F(SerialMarginTest, UsbRecordClearsListsButKeepsLanes)
{
    USBPortMarginResult record;
    std::vector<UsbMarginValue> values{{0, 5.0f}};
    record.ClearLane(4);
    EXPECT_FALSE(record.GetTimingMargins(4, values));
    EXPECT_EQ(values.size(), 1u);
    record.AddTimingMargin(0, {0, 0.25f});
    record.AddVoltageSteps(0, {0, 3});
    record.ClearLane(0);
    record.ClearLane(0);
    EXPECT_TRUE(record.GetTimingMargins(0, values));
    EXPECT_TRUE(values.empty());
    std::vector<UsbMarginSteps> steps;
    EXPECT_TRUE(record.GetVoltageSteps(0, steps));
    EXPECT_FALSE(record.GetTimingSteps(0, steps));
}

TEST_F(SerialMarginTest, UsbReportsReadBack)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    TestUSBPort port;
    TestUSBPortMargin margin(&port);
    margin.GetResultRecord().AddTimingMargin(0, {0, 0.25f});
    margin.GetResultRecord().AddTimingMargin(0, {0, -0.30f});
    margin.GetResultRecord().AddTimingMargin(1, {0, 0.1f});
    margin.GetResultRecord().AddTimingMargin(1, {0, 0.19f});
    margin.GetResultRecord().AddTimingMargin(2, {0, 0.15f});
    margin.GetResultRecord().AddTimingMargin(2, {0, 0.15f});
    margin.GenerateReport({1, 0, 2, 1, 5}, nullptr);
    margin.GenerateReport({}, nullptr); // appends a second header block
    const std::string path = m_work.file("usb_margin_reports/usb_margin_results_B3_D0_F4.csv");
    const auto lines = ReadCsvLines(path, m_work.path());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "H"), 2);
    const auto rows = DataRows(lines);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::string> lanes = {"1", "0", "2", "1"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].cells.front(), lanes[i]);
        ASSERT_EQ(rows[i].numbers.size(), 3u);
        const double total = std::fabs(rows[i].numbers[0]) + std::fabs(rows[i].numbers[1]);
        EXPECT_NEAR(rows[i].numbers[2], total, 0.01);
        EXPECT_EQ(rows[i].cells.back(), total >= 0.3 - 1e-6 ? "Pass" : "Fail");
    }
    EXPECT_EQ(rows[0].cells.back(), "Fail"); // 0.29
    EXPECT_EQ(rows[2].cells.back(), "Pass"); // 0.3 exactly

    MarginLaneDetail detail;
    detail.top = 40;
    detail.leftUI = 0.25f;
    detail.passFail = "Pass";
    margin.GetResultRecord().AddLaneDetail(0, detail);
    margin.WriteResults2DCsv({});
    EXPECT_FALSE(std::filesystem::exists(m_work.file("usb_margin_results_B3_D0_F4.csv")));
    margin.WriteResults2DCsv({0, 1});
    EXPECT_EQ(readFile(m_work.file("usb_margin_results_B3_D0_F4.csv")),
              "  USB Lane,top,bottom,eh,left, right, ew,  Pass/Fail,    \n\n"
              "            0 , 40.00,0.00 ,0.00 ,0.25 ,0.00 ,0.00 ,Pass ,\n\n");
}

class TestXGBEPort : public CXGBEPort {
public:
    TestXGBEPort() : CXGBEPort(nullptr, At(0x2A, 0, 1)) {}
    bool Init() override { return true; }
    void SetPortLocation(const SerialPortLocation& location) override { m_location = location; }
    void GetLinkDetails(SerialLinkDetails&, std::uint8_t) override {}
    void GetPortDetails(std::uint8_t& port) override { port = 1; }
};

class TestXGBEPortMargin : public CXGBEPortMargin {
public:
    using CXGBEPortMargin::CXGBEPortMargin;
    std::int32_t MarginPerLane(std::uint8_t lane) override
    {
        margined.push_back(lane);
        m_result.AddMargin(lane, {0, 0.2f});
        m_result.AddMargin(lane, {0, -0.2f});
        return lane == downgradeLane ? -3 : 0;
    }
    bool InitCheck() override { return true; }
    Lanes margined;
    int downgradeLane = -1;
};

TEST_F(SerialMarginTest, TenGigabitEthernetRunsAndReports)
{
    TestXGBEPort port;
    {
        TestXGBEPortMargin margin(&port);
        margin.InitActiveLanes(2);
        std::int32_t result = 0;
        const std::string out = run([&] { result = margin.MarginLink(0); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(out, " Starting Margining Port: 1\n");
        EXPECT_EQ(readFile(m_work.file("xgbe_margin_reports/xgbe_margin_results_B2a_D0_F1.csv")),
                  "   Lane Number,  Right Margin,   Left Margin,  Total Margin,     Pass/Fail \n\n");
    }
    {
        TestXGBEPortMargin margin(&port);
        margin.InitActiveLanes(2);
        margin.downgradeLane = 0;
        std::int32_t result = 0;
        run([&] { result = margin.MarginLink(3); });
        EXPECT_EQ(result, -3);
        EXPECT_EQ(margin.margined, (CXGBEPortMargin::Lanes{0}));
    }
    {
        TestXGBEPortMargin margin(&port);
        margin.InitActiveLanes(2);
        std::int32_t result = 1;
        run([&] { result = margin.MarginLink(3); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(margin.margined, (CXGBEPortMargin::Lanes{0, 1}));
        MarginLaneDetail detail;
        detail.top = 10;
        detail.bottom = -10;
        detail.eyeHeight = 20;
        detail.passFail = "Fail";
        margin.GetResultRecord().AddLaneDetail(1, detail);
        margin.GetResultRecord().AddLaneDetail(1, detail);
        margin.WriteResults2DCsv({1});
        const std::string text = readFile(m_work.file("xgbe_margin_results_B2a_D0_F1.csv"));
        EXPECT_NE(text.find("            1 , 18.00,-18.00,36.00,0.00 ,0.00 ,0.00 ,Fail ,\n"
                            "            1 , 18.00,-18.00,36.00,0.00 ,0.00 ,0.00 ,Fail ,\n\n"),
                  std::string::npos)
            << text;
        if (HavePython()) {
            const auto rows = DataRows(ReadCsvLines(
                m_work.file("xgbe_margin_reports/xgbe_margin_results_B2a_D0_F1.csv"), m_work.path()));
            ASSERT_EQ(rows.size(), 2u); // this run's lanes 0 and 1 after the earlier runs' empty reports
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].cells.front(), std::to_string(i));
                ASSERT_EQ(rows[i].numbers.size(), 3u);
                EXPECT_NEAR(rows[i].numbers[2], 0.4, 0.01);
                EXPECT_EQ(rows[i].cells.back(), "Pass");
            }
        }
        float value = 5;
        margin.TimingStepsToUI(0, 3, value);
        EXPECT_EQ(value, 0.0f);
    }
}

TEST_F(SerialMarginTest, ReportDirectoryInTheWayIsReportedNotThrown)
{
    writeFile(m_work.file("usb_margin_reports"), "a file");
    TestUSBPort port;
    TestUSBPortMargin margin(&port);
    margin.InitActiveLanes(1);
    std::int32_t result = 0;
    run([&] { result = margin.MarginLink(1, 0); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(Log().find("Margin report directory not available: "), std::string::npos);
    std::string dir;
    EXPECT_THROW(margin.GetReportDirectory(dir), std::filesystem::filesystem_error);
}

} // namespace
} // namespace hvx::test
