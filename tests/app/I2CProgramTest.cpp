// The built program's I2C debugger console mode on the demo machine: a script that selects the DDCVGA
// line, scans it and reads the temperature controller's manufacturer id.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(I2CProgram, ScriptOnTheDemoGpuScansTheDdcVgaLine)
{
    hvx::test::TempDir here;
    {
        std::ofstream file(here.file("i2c script.txt"));
        file << "setlane ddcvga\nscan\nr 98 fe\n";
    }
    hvx::test::TempDir home;
    const hvx::test::ProgramRun run =
        hvx::test::runProgram({"-i2cscript=i2c script.txt", "-ignorewarnings"},
                              hvx::test::programEnvironment(home.path()), QString::fromStdString(here.path()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("> setlane ddcvga\n> scan\nAddr = 0x90 Addr = 0x98 > r 98 fe\n= 01 \n"), std::string::npos)
        << run.out;
}

} // namespace
