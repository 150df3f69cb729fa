// The built program with the GPU clock page on the demo machine: usage, page list, the page's console
// options, an empty machine, and the refusal to open the window without a display.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <filesystem>
#include <string>

namespace {

using hvx::test::ProgramRun;

ProgramRun runIn(const hvx::test::TempDir& here, const QStringList& arguments,
                 const QProcessEnvironment* environment = nullptr)
{
    hvx::test::TempDir home;
    return hvx::test::runProgram(arguments, environment ? *environment : hvx::test::programEnvironment(home.path()),
                                 QString::fromStdString(here.path()));
}

// The value of a "NAME = <MHz> Mhz" line of the clock summary; -1 when the line is missing.
double summaryValue(const std::string& out, const std::string& name)
{
    const QRegularExpression line(QStringLiteral("^%1 = (\\d+\\.\\d\\d) Mhz$")
                                      .arg(QRegularExpression::escape(QString::fromStdString(name))),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromStdString(out));
    return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
}

TEST(ClockProgram, HelpAndPageListShowTheGpuClockPage)
{
    hvx::test::TempDir here;
    const ProgramRun help = runIn(here, {"-help"});
    EXPECT_EQ(help.status, 0);
    const std::size_t entry = help.out.find("  -version              Retrieve the version number.\n");
    const std::size_t page = help.out.find("GPU clock controls\n\n<options>\n  -eng=<#>      Set eng clock to new value # (MHz)\n");
    ASSERT_NE(entry, std::string::npos) << help.out;
    ASSERT_NE(page, std::string::npos) << help.out;
    EXPECT_LT(entry, page);
    EXPECT_NE(help.out.find("  -lc_reset             Reset latency/underflow status\n"), std::string::npos);

    const ProgramRun list = runIn(here, {"-pagelist"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("   1 : GPU Clock (GPUClock)\n"), std::string::npos) << list.out;
}

// The console runs ignore the warning about other copies of the program (tests run side by side).
TEST(ClockProgram, ConsoleOptionsPrintTheDemoGpuClocks)
{
    hvx::test::TempDir here;
    const ProgramRun status = runIn(here, {"-page=1", "-clkstat", "-ignorewarnings"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(status.out.rfind("Current Clock Settings:\nSCLK = ", 0), 0u) << status.out;
    for (const char* name : {"SCLK", "MCLK", "SOCCLK", "CLKB_0 PLL", "CLKB_0 PLL Refclk", "CLKC2_0PLL"})
        EXPECT_GT(summaryValue(status.out, name), 0.0) << name << "\n" << status.out;

    // The single readings agree with the summary.
    const ProgramRun engine = runIn(here, {"-page=1", "-eng", "-ignorewarnings"});
    EXPECT_EQ(engine.out, QString::asprintf("Engine: %.2f Mhz\n", summaryValue(status.out, "SCLK")).toStdString());
    const ProgramRun memory = runIn(here, {"-page=1", "-mem", "-ignorewarnings"});
    EXPECT_EQ(memory.out, QString::asprintf("Memory: %.2f Mhz\n", summaryValue(status.out, "MCLK")).toStdString());
    const ProgramRun soc = runIn(here, {"-page=1", "-socclk", "-ignorewarnings"});
    EXPECT_EQ(soc.out, QString::asprintf("    Current SOC CLK           : %.2f MHz\n", summaryValue(status.out, "SOCCLK"))
                           .toStdString());
    const ProgramRun log = runIn(here, {"-page=1", "-clklog", "-ignorewarnings"});
    EXPECT_EQ(log.status, 0);
    // With more than one GPU the log file carries the instance number (the demo's Tarsa21 is instance 0).
    EXPECT_FALSE(std::filesystem::exists(here.file("ELNCLK.LOG")));
    EXPECT_EQ(hvx::test::readFile(here.file("ELNCLK0.LOG")),
              QString::asprintf("\nCurrent Clock Settings:\n\tEngine: %.2f Mhz\n\tMemory: %.2f Mhz\n",
                                summaryValue(status.out, "SCLK"), summaryValue(status.out, "MCLK"))
                  .toStdString());
}

TEST(ClockProgram, UnknownOptionAndEmptyMachine)
{
    hvx::test::TempDir here, home;
    const ProgramRun bogus = runIn(here, {"-page=1", "-bogus"});
    EXPECT_EQ(bogus.status, 255);
    EXPECT_NE(bogus.out.find("Error: command line argument \"-bogus\" not recognized.\n"), std::string::npos);
    hvx::test::writeFile(here.file("empty.json"), "{}");
    QProcessEnvironment environment = hvx::test::programEnvironment(home.path());
    environment.insert("HALVEX_MACHINE", QString::fromStdString(here.file("empty.json")));
    const ProgramRun empty = runIn(here, {"-page=1", "-clkstat"}, &environment);
    EXPECT_EQ(empty.status, 0);
    EXPECT_NE(empty.out.find("   Could not determine valid Halvex pages."), std::string::npos) << empty.out;
}

TEST(ClockProgram, WithoutADisplayTheWindowIsRefusedWithOneLine)
{
    hvx::test::TempDir here;
    const ProgramRun run = runIn(here, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Halvex: no display is available to open the window (neither DISPLAY nor WAYLAND_DISPLAY is "
                           "set); console options (-help) still work.\n"),
              std::string::npos)
        << run.err;
    // A platform the user chose is kept: an unknown one is Qt's to refuse, and no display line is written.
    hvx::test::TempDir home;
    QProcessEnvironment environment = hvx::test::programEnvironment(home.path());
    environment.insert("QT_QPA_PLATFORM", "nosuchplatform");
    const ProgramRun chosen = runIn(here, {"-pagelist"}, &environment);
    EXPECT_NE(chosen.status, 0);
    EXPECT_NE(chosen.err.find("nosuchplatform"), std::string::npos) << chosen.err;
    EXPECT_EQ(chosen.err.find("no display is available"), std::string::npos);
    // The caller's offscreen platform is kept too: console runs work on it.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const ProgramRun offscreen = runIn(here, {"-pagelist"}, &environment);
    EXPECT_EQ(offscreen.status, 0);
    EXPECT_NE(offscreen.out.find("GPU Clock"), std::string::npos);
}

} // namespace
