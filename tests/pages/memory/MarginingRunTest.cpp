// The memory margining run on the scripted device: the controller calls in order, the stop rule, the
// limits and flags, the Vref method, failed channel reads, the refused set-up and both report files.
#include "MemoryPageFixture.h"

#include "api/Vestrel.h"
#include "memory/MarginingRun.h"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace hvx::test {

using namespace std::string_literals;
namespace {

using hvx::memory::MarginCell;
using hvx::memory::MarginingRun;
using hvx::memory::MarginSetup;

class MarginingRunTest : public MemoryPageTest {
protected:
    void SetUp() override
    {
        MemoryPageTest::SetUp();
        mc().channelText = "A0A1";
        // Every read counts a million bursts each way; errors grow past the knob's edge (5 steps on the
        // RX phase, 3 on the GPU Vref, never on the write side unless a test says so).
        mc().counterValues = [this](std::uint32_t channel) {
            const std::int32_t rx = std::abs(mc().offsets[163]);
            const std::int32_t vref = std::max(std::abs(mc().offsets[165]), std::abs(mc().offsets[167]));
            std::uint64_t readErrors = 0;
            if (rx >= rxEdge)
                readErrors = channel == 0 ? 1000 : 10;
            if (vref >= vrefEdge)
                readErrors = 1000;
            const std::int32_t tx = std::abs(mc().offsets[164]);
            const std::uint64_t writeErrors = tx >= txEdge ? 2000 : 0;
            return std::vector<std::uint64_t>{1000000, readErrors + extraErrors, 1000000, writeErrors, 7};
        };
        start();
    }
    int run(bool rx, bool tx, bool toMax, std::int32_t phase, std::int32_t gpuVref, std::int32_t dramVref,
            std::int32_t threshold)
    {
        MarginSetup setup;
        setup.device = m_device;
        setup.channels = static_cast<std::uint32_t>(mc().channelText.size() / 2);
        setup.rxOnly = rx;
        setup.txOnly = tx;
        setup.runToMax = toMax;
        return m_run.Run(setup, phase, gpuVref, dramVref, threshold);
    }
    // The steps at which a point's cells of a channel were measured (bursts not 0).
    std::vector<std::uint32_t> measuredSteps(std::uint32_t point, std::uint32_t channel = 0) const
    {
        std::vector<std::uint32_t> steps;
        for (std::uint32_t step = 1; step <= 16; ++step)
            if (m_run.Table().At(point, step, channel).bursts != 0)
                steps.push_back(step);
        return steps;
    }
    static std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last)
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = first; i <= last; ++i)
            out.push_back(i);
        return out;
    }

    std::int32_t rxEdge = 100, vrefEdge = 100, txEdge = 100;
    std::uint64_t extraErrors = 0;
    std::string output;
    MarginingRun m_run{std::string(), [this](const std::string& text) { output += text; }};
};

TEST(MarginPassRule, OneRuleForTheRunAndBothFiles)
{
    struct Row {
        std::uint64_t errors, bursts;
        std::int32_t threshold;
        bool passes;
    } rows[] = {
        {0, 0, 50, false},          // nothing carried: FAIL
        {3, 0, 50, false},
        {0, 1000, 0, true},         // no error passes even at threshold 0
        {1, 1000000, 0, false},     // threshold 0: one error fails
        {2, 1000000, 50, true},     // rate 2
        {500, 1000000, 50, false},  // rate 500
        {50, 10000000, 50, true},   // rate 5: the same verdict everywhere now
        {50, 1000000, 50, false},   // rate 50 is not below 50
        {~0ull, 1, 100, false},     // a huge count does not wrap into a small rate
    };
    for (const Row& row : rows) {
        MarginCell cell;
        cell.errors = row.errors;
        cell.bursts = row.bursts;
        EXPECT_EQ(hvx::memory::CellPasses(cell, row.threshold), row.passes)
            << row.errors << "/" << row.bursts << " at " << row.threshold;
    }
    MarginCell huge;
    huge.errors = ~0ull;
    huge.bursts = 1;
    EXPECT_EQ(hvx::memory::ErrorRatePPM(huge), ~0ull);
}

TEST_F(MarginingRunTest, RefusedCounterSetUpCallsOnly83And65AndLeavesNoFile)
{
    std::ofstream(workFile("MarginResult.csv")) << "old";
    std::ofstream(workFile("MarginResultDetail.csv")) << "old";
    mc().script.answer("Misc65", {0});
    EXPECT_EQ(run(true, false, false, 3, 3, 0, 50), 1);
    EXPECT_EQ(runCalls(), (std::vector<std::string>{"Misc83(none)", "Misc65(0)"}));
    EXPECT_EQ(output, "Could not setup counters! Aborting the test\n");
    EXPECT_FALSE(exists("MarginResult.csv"));
    EXPECT_FALSE(exists("MarginResultDetail.csv"));
}

TEST_F(MarginingRunTest, FirstPassCallsInOrderAndLaterPassesOnlyPrepareAndTearDown)
{
    mc().ioDebug = {{31, 0x11}, {8, 0x22}, {15, 0}};
    ASSERT_EQ(run(true, false, false, 1, 0, 0, 50), 0);
    const std::vector<std::string> calls = runCalls();
    const std::vector<std::string> prepare = {
        "Misc82(0)",
        "IODebugRead(31,4294967295)",
        "IODebugRead(8,4294967295)",
        "IODebugRead(15,4294967295)",
        "IODebugWrite(31,2147483665,4294967295)",
        "IODebugWrite(8,536870946,4294967295)",
    };
    const std::vector<std::string> teardown = {"Misc82(1)", "IODebugWrite(31,17,4294967295)",
                                               "IODebugWrite(8,34,4294967295)"};
    std::vector<std::string> expected = {"Misc83(none)", "Misc65(0)", "UMC10(4294967295)"};
    expected.insert(expected.end(), prepare.begin(), prepare.end());
    const std::vector<std::string> rx = {
        "UMC10(4294967295)", "Shmoo163(1,1)", "UMC5(0)", "UMC5(1)",
        "UMC10(4294967295)", "Shmoo163(1,-1)", "UMC5(0)", "UMC5(1)", "Shmoo163(1,0)",
        "Shmoo163(1,0)",
    };
    expected.insert(expected.end(), rx.begin(), rx.end());
    expected.insert(expected.end(), teardown.begin(), teardown.end());
    for (int pass = 2; pass <= 16; ++pass) {
        // The registers read are the ones written back by the pass before.
        expected.insert(expected.end(), prepare.begin(), prepare.end());
        expected.insert(expected.end(), teardown.begin(), teardown.end());
    }
    EXPECT_EQ(calls, expected);
}

TEST_F(MarginingRunTest, LimitsFlagsAndFailuresDecideWhatIsMeasured)
{
    // Phase limit 3, GPU Vref 0: points 1 and 2 at steps 1-3, points 3 and 4 never.
    ASSERT_EQ(run(true, false, false, 3, 0, 0, 50), 0);
    EXPECT_EQ(measuredSteps(1), range(1, 3));
    EXPECT_EQ(measuredSteps(2), range(1, 3));
    EXPECT_TRUE(measuredSteps(3).empty());
    EXPECT_TRUE(measuredSteps(5).empty());
    EXPECT_EQ(mc().callsOf({"Misc"}).size(), 2u + 32u); // 83, 65 and 82 twice per pass

    // A point failing at step 5 keeps its cells of steps 1-5 only; the other direction goes on.
    rxEdge = 5;
    ASSERT_EQ(run(true, false, false, 8, 0, 0, 50), 0);
    EXPECT_EQ(measuredSteps(1), range(1, 5));
    EXPECT_EQ(measuredSteps(2), range(1, 5));
    EXPECT_EQ(m_run.Table().At(1, 5, 0).errors, 1000u);

    // Threshold 0 stops a point at its first error.
    rxEdge = 2;
    ASSERT_EQ(run(true, false, false, 8, 0, 0, 0), 0);
    EXPECT_EQ(measuredSteps(1), range(1, 2));

    // Run to max with TX only: points 5-8 for sixteen steps, the limits passed in ignored.
    rxEdge = 100;
    ASSERT_EQ(run(false, true, true, 1, 1, 1, 50), 0);
    for (std::uint32_t point = 5; point <= 8; ++point)
        EXPECT_EQ(measuredSteps(point), range(1, 16)) << point;
    EXPECT_TRUE(measuredSteps(1).empty());
}

TEST_F(MarginingRunTest, RegisterFifteenBitEightSelectsTheTsmVrefFunctions)
{
    mc().ioDebug[15] = 0x100;
    ASSERT_EQ(run(true, false, false, 1, 1, 0, 50), 0);
    EXPECT_FALSE(mc().callsOf({"Shmoo"}).empty());
    for (const std::string& call : mc().callsOf({"Shmoo"}))
        EXPECT_TRUE(call.rfind("Shmoo163(", 0) == 0 || call.rfind("Shmoo167(0,", 0) == 0) << call;
    mc().script.calls.clear();
    ASSERT_EQ(run(false, true, false, 1, 0, 1, 50), 0);
    for (const std::string& call : mc().callsOf({"Shmoo"}))
        EXPECT_TRUE(call.rfind("Shmoo164(", 0) == 0 || call.rfind("Shmoo168(0,", 0) == 0) << call;
}

TEST_F(MarginingRunTest, AChannelThatNeverReadsLeavesZeroCellsAndFailsNothing)
{
    mc().unreadableChannels = {1};
    rxEdge = 100;
    extraErrors = 0;
    ASSERT_EQ(run(true, false, false, 4, 0, 0, 50), 0);
    EXPECT_EQ(measuredSteps(1, 0), range(1, 4));
    EXPECT_TRUE(measuredSteps(1, 1).empty());
    const std::string result = readFile("MarginResult.csv");
    EXPECT_NE(result.find("RX Phase Right (+1),                      PASS,     FAIL,     \n"), std::string::npos)
        << result;
}

TEST_F(MarginingRunTest, DisabledChannelsAreReadByTheNumberTheirNameGives)
{
    // Controller A's second sub-channel is disabled: the names A0 B0 B1 stand for channels 0, 2 and 3.
    mc().channelText = "A0B0B1";
    ASSERT_EQ(run(true, false, false, 1, 0, 0, 50), 0);
    const std::vector<std::string> reads = mc().callsOf({"UMC"});
    std::vector<std::string> fives;
    for (const std::string& call : reads)
        if (call.rfind("UMC5(", 0) == 0)
            fives.push_back(call);
    EXPECT_EQ(fives, (std::vector<std::string>{"UMC5(0)", "UMC5(2)", "UMC5(3)", "UMC5(0)", "UMC5(2)", "UMC5(3)"}));
}

TEST_F(MarginingRunTest, MoreThanTwentyFourChannelsMeasureTheFirstTwentyFour)
{
    std::string names;
    for (int c = 0; c < 30; ++c) {
        names += static_cast<char>('A' + c / 2);
        names += static_cast<char>('0' + c % 2);
    }
    mc().channelText = names;
    ASSERT_EQ(run(true, false, false, 1, 0, 0, 50), 0);
    std::size_t fives = 0;
    for (const std::string& call : mc().callsOf({"UMC"}))
        fives += call.rfind("UMC5(", 0) == 0;
    EXPECT_EQ(fives, 2u * 24u);
    EXPECT_TRUE(logged("the first 24 are measured"));
}

std::string sp(std::size_t blanks)
{
    return std::string(blanks, ' ');
}

// The final files of a small run, byte for byte: two channels, RX only, phase and GPU Vref limit 2,
// threshold 50; at RX phase 2 the channels count 20 and 10 errors per million (both pass), the GPU Vref
// fails both channels at step 2.
TEST_F(MarginingRunTest, FinalFilesByteForByte)
{
    rxEdge = 2;
    vrefEdge = 2;
    mc().counterValues = [this, inner = mc().counterValues](std::uint32_t channel) {
        std::vector<std::uint64_t> values = inner(channel);
        if (std::abs(mc().offsets[163]) >= 2)
            values[1] = channel == 0 ? 20 : 10;
        return values;
    };
    ASSERT_EQ(run(true, false, false, 2, 2, 0, 50), 0);

    const std::time_t start = m_run.StartTime();
    std::tm local{};
    ::localtime_r(&start, &local);
    char stamp[64] = {};
    ::asctime_r(&local, stamp);
    char name[256] = {};
    ASSERT_EQ(VESTREL_GetDeviceIDString(m_device, name, 255), 0);
    const std::string duration = "Test duration : 0 Hours 0 Minutes 0 Seconds\n";
    const std::string pass = "PASS,"s + sp(5), fail = " FAIL(0x3e8),";
    std::string result = "\nTOOL VERSION: 1.00\n\n";
    result += name;
    result += "\nTraining mode test\n";
    result += stamp + duration + "\n";
    result += "*** READ Result ***\n";
    result += "Margin Point Test Type (RX TX DRAMVref GPUVref), CH_A0,"s + sp(5) + "CH_A1,"s + sp(5) + "\n";
    result += "RX Phase Right (+1),"s + sp(22) + pass + pass + "\n";
    result += "RX Phase Right (+2),"s + sp(22) + pass + pass + "\n";
    result += "RX Phase Left  (-1),"s + sp(22) + pass + pass + "\n";
    result += "RX Phase Left  (-2),"s + sp(22) + pass + pass + "\n";
    result += "GPU Vref High (+1),"s + sp(26) + pass + pass + "\n";
    result += "GPU Vref High (+2),"s + sp(26) + fail + fail + "\n";
    result += "GPU Vref Low (-1),"s + sp(26) + pass + pass + "\n";
    result += "GPU Vref Low (-2),"s + sp(26) + fail + fail + "\n";
    EXPECT_EQ(readFile("MarginResult.csv"), result);

    std::string detail = "\nMHz - Training mode test\n";
    detail += stamp + duration + "\n";
    detail += "Test Type (RX TX DRAMVref GPUVref),"s + sp(11) + "CH_A0,"s + sp(9) + "CH_A1,"s + sp(9) + "\n";
    const std::string clean = "0/1000000,"s + sp(6);
    detail += "RX Phase Right (+1),"s + sp(18) + clean + clean + "\n";
    detail += "RX Phase Right (+2),"s + sp(18) + "20/1000000,"s + sp(5) + "10/1000000,"s + sp(5) + "\n";
    detail += "RX Phase Left  (-1),"s + sp(18) + clean + clean + "\n";
    detail += "RX Phase Left  (-2),"s + sp(18) + "20/1000000,"s + sp(5) + "10/1000000,"s + sp(5) + "\n";
    detail += "GPU Vref High (+1),"s + sp(22) + clean + clean + "\n";
    detail += "GPU Vref High (+2),"s + sp(22) + "1000/1000000,"s + sp(3) + "1000/1000000,"s + sp(3) + "\n";
    detail += "GPU Vref Low (-1),"s + sp(22) + clean + clean + "\n";
    detail += "GPU Vref Low (-2),"s + sp(22) + "1000/1000000,"s + sp(3) + "1000/1000000,"s + sp(3) + "\n";
    EXPECT_EQ(readFile("MarginResultDetail.csv"), detail);
}

// The report texts on a table of their own: the progress section of a pass, unmeasured rows of the final
// report, the duration line and the title lines without channel names.
TEST(MarginReport, ProgressSectionAndFinalEdgeCases)
{
    hvx::memory::MarginTable table;
    table.Clear();
    table.At(1, 3, 0) = MarginCell{1048576, 3};    // rate 2: PASS
    table.At(2, 3, 0) = MarginCell{1000000, 500};  // rate 500: FAIL(0x1f4)
    table.At(1, 3, 1) = MarginCell{10000000, 50};  // rate 5: PASS in every file
    hvx::memory::MarginReportContext context;
    context.deviceName = "Tarsa21";
    context.namesKnown = true;
    context.channelNames = "A0A1";
    context.channels = 2;
    context.rxOnly = true;
    context.phaseLimit = 8;
    context.threshold = 50;
    context.start = 0;
    context.now = 3725;

    std::ostringstream result, detail;
    hvx::memory::WriteProgressSection(result, detail, context, table, 3);
    const std::string head = "\nTOOL VERSION: 1.00\n\nTarsa21\nTraining mode test\nThu Jan  1 00:00:00 1970\n"
                             "Test duration : 1 Hours 2 Minutes 5 Seconds\n\n";
    std::string expected = head + "*** READ Result ***\n";
    expected += "Margin Point"s + sp(12) + ","s + sp(9) + "CH_A0,"s + sp(9) + "CH_A1\n";
    expected += "RX Phase Right (+3)"s + sp(8) + ", PASS , PASS \n";
    expected += "RX Phase Left  (-3)"s + sp(8) + ", FAIL(0x1f4), FAIL\n";
    expected += "GPU Vref High   (+3)"s + sp(8) + ", FAIL, FAIL\n";
    expected += "GPU Vref Low    (-3)"s + sp(8) + ", FAIL, FAIL\n";
    expected += "\n\n";
    EXPECT_EQ(result.str(), expected);
    std::string expectedDetail = "\nMHz - Training mode test\nThu Jan  1 00:00:00 1970\n"
                                 "Test duration : 1 Hours 2 Minutes 5 Seconds\n\n*** READ Result ***\n";
    expectedDetail += "Margin Point"s + sp(12) + ","s + sp(9) + "CH_A0,"s + sp(9) + "CH_A1\n";
    expectedDetail += "RX Phase Right (+3)"s + sp(8) + ",3/1048576,50/10000000\n";
    expectedDetail += "RX Phase Left  (-3)"s + sp(8) + ",500/1000000,0/0\n";
    expectedDetail += "GPU Vref High   (+3)"s + sp(8) + ",0/0,0/0\n";
    expectedDetail += "GPU Vref Low    (-3)"s + sp(8) + ",0/0,0/0\n\n\n";
    EXPECT_EQ(detail.str(), expectedDetail);

    // Final report: phase limit 8, nothing measured past step 3; names unreadable leave the titles out.
    context.namesKnown = false;
    context.channelNames.clear();
    context.now = 0;
    std::ostringstream finalResult, finalDetail;
    hvx::memory::WriteFinalReport(finalResult, finalDetail, context, table);
    const std::string text = finalResult.str();
    EXPECT_NE(text.find("*** READ Result ***\nMargin Point \nRX Phase Right (+1),"), std::string::npos) << text;
    EXPECT_NE(text.find("RX Phase Right (+3),"s + sp(22) + "PASS,     PASS,     \n"), std::string::npos) << text;
    EXPECT_NE(text.find("RX Phase Left  (-3),"s + sp(22) + " FAIL(0x1f4),FAIL,     \n"), std::string::npos) << text;
    EXPECT_NE(text.find("RX Phase Right (+8),"s + sp(22) + "FAIL,     FAIL,     \n"), std::string::npos) << text;
    EXPECT_EQ(text.find("(+9)"), std::string::npos);
    EXPECT_EQ(text.find("GPU Vref"), std::string::npos); // GPU Vref limit 0
    const std::string details = finalDetail.str();
    EXPECT_NE(details.find("0 Seconds\n\n\nRX Phase Right (+1),"s + sp(18) + "0/0,"s + sp(12) + "0/0,"s + sp(12) + "\n"),
              std::string::npos)
        << details;
}

// Both files of a real run read back by Python's csv module: every row of the result file has the
// label and one field per channel (and the trailing empty one).
TEST_F(MarginingRunTest, FilesReadBackByPythonCsv)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3";
    ASSERT_EQ(run(true, false, false, 3, 2, 0, 50), 0);
    const std::string script = workFile("check.py");
    std::ofstream(script) << "import csv, sys\n"
                             "rows = [r for r in csv.reader(open(sys.argv[1])) if r and r[0].startswith(('RX', 'GPU'))]\n"
                             "assert len(rows) == 10, rows\n"
                             "assert all(len(r) == 4 and r[1].strip() == 'PASS' and r[2].strip() == 'PASS' and r[3].strip() == '' for r in rows), rows\n"
                             "d = [r for r in csv.reader(open(sys.argv[2])) if r and r[0].startswith(('RX', 'GPU'))]\n"
                             "assert len(d) == 10 and all(r[1].strip() == '0/1000000' for r in d), d\n";
    const std::string command = "python3 '"s + script + "' '"s + workFile("MarginResult.csv") + "' '"s +
                                workFile("MarginResultDetail.csv") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace
} // namespace hvx::test
