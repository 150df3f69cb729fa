// The built program with the thermal sensor page on the demo machine: its usage lines and page entry, the
// sensor-list export, a request that runs nothing, and an export file that cannot be written. (The logging
// loops wait for a stop on the program's fixed port; they run in process, on a port of the system's
// choice, in the pages' tests.)
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using hvx::test::ProgramRun;

ProgramRun runIn(const hvx::test::TempDir& here, const QStringList& arguments)
{
    hvx::test::TempDir home;
    return hvx::test::runProgram(arguments, hvx::test::programEnvironment(home.path()),
                                 QString::fromStdString(here.path()));
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ThermalProgram, UsageAndPageList)
{
    hvx::test::TempDir here;
    const ProgramRun help = runIn(here, {"-help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Thermal Sensors\n \n<options>:\n  -gfxstatuslog                  continuously generate GFX "
                            "status summary (csv) into \"gnbsummary.log\"\n"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("(see -exportsensorlist)\n"), std::string::npos);
    const ProgramRun list = runIn(here, {"-pagelist"});
    EXPECT_NE(list.out.find("   2 : Thermal Sensors (ThermalSensors)\n"), std::string::npos) << list.out;
}

TEST(ThermalProgram, ExportListsTheDemoSensorsAndLogRdiAloneEnds)
{
    hvx::test::TempDir here;
    const ProgramRun run = runIn(here, {"-export_sensor_list=s.txt", "-ignorewarnings"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string list = readFile(here.file("s.txt"));
    // The demo Tarsa21's board sensors on its P659 board, a rail and a clock counter.
    for (const char* line : {"0,\"External Temperature 0 via EMC 1412 (C)\"\n", "0,\"GDDR6 Temperature 1 via MAX31875 (C)\"\n",
                             "0,\"VDDGfx (V)\"\n", "0,\"GFXCLK Counter (MHz)\"\n"})
        EXPECT_NE(list.find(line), std::string::npos) << line << list;

    const ProgramRun rdi = runIn(here, {"-log_rdi", "-ignorewarnings"});
    EXPECT_EQ(rdi.status, 0) << rdi.err;
    EXPECT_EQ(rdi.out.find("Sensor logging started."), std::string::npos) << rdi.out;
}

TEST(ThermalProgram, AnExportFileThatCannotBeOpenedIsReported)
{
    hvx::test::TempDir here;
    const ProgramRun run = runIn(here, {"-export_sensor_list=no/such/dir/s.txt", "-ignorewarnings"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Thermal Sensors: cannot open the sensor list export file \"no/such/dir/s.txt\": No such "
                           "file or directory\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(readFile(here.file("TOOL.LOG")).find("cannot open the sensor list export file"), std::string::npos);
}

} // namespace
