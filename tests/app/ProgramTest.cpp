// The built program run as a process on the simulated demo machine.
#include "PageRegistry.h"
#include "Version.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using hvx::test::ProgramRun;

ProgramRun runProgram(const QStringList& arguments)
{
    hvx::test::TempDir home;
    return hvx::test::runProgram(arguments, hvx::test::programEnvironment(home.path()));
}

bool anyPageBuilt()
{
    const auto& pages = HalvexPages();
    return std::any_of(pages.begin(), pages.end(), [](const PageEntry& e) { return bool(e.create); });
}

const char* kNoPages = "   Could not determine valid Halvex pages.";

} // namespace

TEST(Program, VersionAndSimulatedMachineNotice)
{
    const ProgramRun run = runProgram({"-version", "-pagelist"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(std::string("Halvex Version ") + hvx::app::VersionText() + "\n", 0), 0u) << run.out;
    const std::string notice = "Halvex runs on a simulated machine: ";
    ASSERT_NE(run.err.find(notice), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(notice), run.err.rfind(notice));
}

TEST(Program, PageListNamesTheBuiltPages)
{
    const ProgramRun run = runProgram({"-pagelist"});
    EXPECT_EQ(run.status, 0);
    std::string expected = "  Halvex pages available:\n\n";
    for (const PageEntry& page : HalvexPages()) {
        if (!page.create)
            continue;
        std::string bare = page.name;
        bare.erase(std::remove(bare.begin(), bare.end(), ' '), bare.end());
        char line[128];
        std::snprintf(line, sizeof line, "  %2d : %s (%s)\n", page.number, page.name, bare.c_str());
        expected += line;
    }
    EXPECT_EQ(run.out, expected);
}

TEST(Program, HelpPrintsTheEntryUsage)
{
    const ProgramRun run = runProgram({"-help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("  -debug=<verbosity>    Generate TOOL.LOG with debug log\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("  -version              Retrieve the version number.\n"), std::string::npos);
    if (!anyPageBuilt()) {
        EXPECT_NE(run.out.find(kNoPages), std::string::npos);
    }
}

TEST(Program, InstanceListShowsTheDemoDevice)
{
    const ProgramRun run = runProgram({"-i"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Instance             Description\n--------  ", 0), 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("       0  "), std::string::npos);
    EXPECT_NE(run.out.find("Tarsa21"), std::string::npos);
}

TEST(Program, UnknownOptionIsReported)
{
    const ProgramRun run = runProgram({"-nosuchoption"});
    if (anyPageBuilt()) {
        EXPECT_EQ(run.status, 255);
        EXPECT_NE(run.out.find("Error: command line argument \"-nosuchoption\" not recognized.\n"), std::string::npos)
            << run.out;
    } else {
        // Without a page the selection ends the run before any argument is looked at by a page.
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(kNoPages), std::string::npos) << run.out;
    }
}
