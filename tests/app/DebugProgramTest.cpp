// The built program with the debug pages on the demo machine: the DPM configuration run and the SMU
// message sender's console requests, each in its own process.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using hvx::test::ProgramRun;

ProgramRun runIn(const hvx::test::TempDir& here, const QStringList& arguments)
{
    hvx::test::TempDir home;
    return hvx::test::runProgram(arguments, hvx::test::programEnvironment(home.path()),
                                 QString::fromStdString(here.path()));
}

TEST(DebugProgram, ScriptConfigurationRunsItsPassesAndEnds)
{
    hvx::test::TempDir here;
    {
        // A section of the demo GPU's family (47) in the Script mode: force GFX Clk and MCLK, then release.
        std::ofstream file(here.file("demo.dcf"), std::ios::binary);
        file << "=======<<Another board>><<(ASIC Family ID: 47)>>=======\r\n\r\n"
                "<Test Mode         >,< Script    >\r\n\r\n"
                "<Script            >,< Time=1000, GFX=1, MCLK=2~Time=500, GFX=X, MCLK=X~Repeat=2 >\r\n\r\n";
    }
    const ProgramRun run = runIn(here, {"-loadAndRunCfg=demo.dcf", "-ignorewarnings"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;

    const ProgramRun missing = runIn(here, {"-loadAndRunCfg=none.dcf", "-ignorewarnings"});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.out.find("    Error: cannot load configuration file none.dcf.\n"), std::string::npos)
        << missing.out;
}

TEST(DebugProgram, SmuRequestsAnswerFromTheDemoCatalogue)
{
    hvx::test::TempDir here;
    const ProgramRun devices = runIn(here, {"-list_smu_devices", "-ignorewarnings"});
    EXPECT_EQ(devices.status, 0) << devices.err;
    EXPECT_NE(devices.out.find("      0 : Tarsa21\n"), std::string::npos) << devices.out;
    const ProgramRun list = runIn(here, {"-smu_msg_list=0", "-ignorewarnings"});
    EXPECT_NE(list.out.find("    TESTSMC_MSG_SetPptLimit\n"), std::string::npos) << list.out;
    const ProgramRun send = runIn(here, {"-smu_msg_send=0:TESTSMC_MSG_SetPptLimit:150", "-ignorewarnings"});
    EXPECT_EQ(send.status, 0) << send.err;
    EXPECT_NE(send.out.find("    Message TESTSMC_MSG_SetPptLimit was sent to SMU successfully.\n"), std::string::npos)
        << send.out;
    const ProgramRun unknown = runIn(here, {"-smu_msg_help=0:NoSuchMessage", "-ignorewarnings"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.out.find("    Unable to find specified SMU message.\n"), std::string::npos) << unknown.out;
    const ProgramRun hex = runIn(here, {"-smu_msg_send=0:TESTSMC_MSG_SetPptLimit:0x10", "-ignorewarnings"});
    EXPECT_NE(hex.status, 0);
    EXPECT_EQ(hex.out.find("was sent"), std::string::npos) << hex.out;
}

} // namespace
