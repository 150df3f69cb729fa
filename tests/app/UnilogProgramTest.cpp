// The built program with the unified log page on the demo machine: the console run's file, the listings
// and their end with status 0, and the page's usage.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <sstream>

namespace {

using hvx::test::ProgramRun;

ProgramRun runIn(const hvx::test::TempDir& here, const QStringList& arguments)
{
    hvx::test::TempDir home;
    return hvx::test::runProgram(arguments, hvx::test::programEnvironment(home.path()),
                                 QString::fromStdString(here.path()));
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

TEST(UnilogProgram, CountedRunLogsThePmTableOfTheDemoGpu)
{
    hvx::test::TempDir here;
    const ProgramRun run = runIn(here, {"-unilog=PM", "-unilogallgroups", "-unilogcount=20", "-unilogperiod=200"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[ ...START UNILOG DATA LOGGING... ]\n< ...PRESS CTRL+C TO STOP........ >\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("End Unilog data collection.\n"), std::string::npos) << run.out;
    const std::vector<std::string> csv = lines(hvx::test::readFile(here.file("unilog.csv")));
    ASSERT_EQ(csv.size(), 21u);
    EXPECT_EQ(csv[0].rfind("Time Stamp,GPU0 (0x73af) [FW ", 0), 0u) << csv[0];
    EXPECT_NE(csv[0].find(",GPU0 Temperature Edge,"), std::string::npos);
    const auto cells = [](const std::string& line) { return std::count(line.begin(), line.end(), ','); };
    const QRegularExpression stamp(QStringLiteral("^--\\[ \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\] --,GPU0 \\(0x73af\\),"));
    for (std::size_t i = 1; i < csv.size(); ++i) {
        EXPECT_EQ(cells(csv[i]), cells(csv[0])) << i;
        EXPECT_TRUE(stamp.match(QString::fromStdString(csv[i])).hasMatch()) << csv[i];
    }
    // Twenty lines 200 ms apart in virtual time: the last is 3.8 s after the first.
    auto millis = [](const std::string& line) {
        const int h = std::stoi(line.substr(15, 2)), m = std::stoi(line.substr(18, 2)), s = std::stoi(line.substr(21, 2)),
                  ms = std::stoi(line.substr(24, 3));
        return ((h * 60 + m) * 60 + s) * 1000 + ms;
    };
    EXPECT_EQ((millis(csv[20]) - millis(csv[1]) + 86400000) % 86400000, 3800);
}

TEST(UnilogProgram, ListingsEndWithStatusZero)
{
    hvx::test::TempDir here;
    const ProgramRun devices = runIn(here, {"-uniloglistdevices"});
    EXPECT_EQ(devices.status, 0) << devices.err;
    EXPECT_EQ(devices.out.rfind("Device#0 GPU0: ", 0), 0u) << devices.out;
    EXPECT_NE(devices.out.find(", DID: 0x73af,  FW: "), std::string::npos) << devices.out;
    const ProgramRun groups = runIn(here, {"-uniloglistgroups"});
    EXPECT_EQ(groups.status, 0) << groups.err;
    EXPECT_EQ(groups.out.rfind("---------GPU0---------\nroot/GPU0/", 0), 0u) << groups.out;
    EXPECT_NE(groups.out.find("\nroot/GPU0/Temperature\n"), std::string::npos) << groups.out;
    const ProgramRun bad = runIn(here, {"-unilogdevice=5", "-unilog=pm"});
    EXPECT_EQ(bad.status, 0);
    EXPECT_NE(bad.out.find("Unilog Error: Unsupported device index - must be 0 - 1.\n"), std::string::npos) << bad.out;
    const ProgramRun help = runIn(here, {"-help"});
    EXPECT_NE(help.out.find("Unified log (Unilog)\n\n<options>\n  NOTE: Not every ASIC supports all components\n"),
              std::string::npos);
}
