// The built program run as a process on the simulated demo machine.
#include "PageRegistry.h"
#include "Version.h"
#include "support/LockNames.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A run of the program with the named locks it left under its own prefix (removed since), and the
// unprefixed lock names that appeared during the run.
struct ProgramRun : hvx::test::ProgramRun {
    std::vector<std::string> prefixedLocks;
    std::vector<std::string> sharedLocksAdded;
};

bool isProgramLockName(const std::string& name)
{
    for (const char* start : {"TOOLS_", "SMN_", "SMU_DATA_"})
        if (name.compare(0, std::char_traits<char>::length(start), start) == 0)
            return true;
    return false;
}

// Runs the program on the demo machine with a private home and a lock-name prefix of its own, whose
// names are removed afterwards.
ProgramRun runProgram(const QStringList& arguments)
{
    hvx::test::TempDir home;
    hvx::test::LockNamespace locks("hvxprog", false);
    const std::vector<std::string> sharedBefore = hvx::test::LockNamespace::systemLockNames();
    QProcessEnvironment environment = hvx::test::programEnvironment(home.path());
    environment.insert("HALVEX_LOCK_PREFIX", QString::fromStdString(locks.prefix()));
    ProgramRun run;
    static_cast<hvx::test::ProgramRun&>(run) = hvx::test::runProgram(arguments, environment);
    run.prefixedLocks = locks.names();
    for (const std::string& name : hvx::test::LockNamespace::systemLockNames())
        if (isProgramLockName(name) && std::find(sharedBefore.begin(), sharedBefore.end(), name) == sharedBefore.end())
            run.sharedLocksAdded.push_back(name);
    return run;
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

TEST(Program, InstanceListShowsTheDemoDevices)
{
    const ProgramRun run = runProgram({"-i"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Instance             Description\n--------  ", 0), 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("       0  "), std::string::npos);
    EXPECT_NE(run.out.find("Tarsa21"), std::string::npos);
    // The demo's second card, the Tarsa23 behind its own root port.
    EXPECT_NE(run.out.find("       1  "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Tarsa23"), std::string::npos) << run.out;
    // The device's locks were made under the test's prefix, never under the shared names.
    EXPECT_FALSE(run.prefixedLocks.empty());
    EXPECT_TRUE(run.sharedLocksAdded.empty()) << run.sharedLocksAdded.front();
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

// The program works where the user stands: a relative machine description, -log=<file> and TOOL.LOG are
// all the caller's directory's.
TEST(Program, RelativePathsAreTheCallersDirectory)
{
    hvx::test::TempDir home, here;
    QProcessEnvironment environment = hvx::test::programEnvironment(home.path());
    const std::filesystem::path machine = hvx::test::sourceDir() + "/sim/machines/demo.json";
    const std::string relative = std::filesystem::relative(machine, here.path()).string();
    ASSERT_NE(relative.front(), '/');
    environment.insert("HALVEX_MACHINE", QString::fromStdString(relative));
    const hvx::test::ProgramRun run =
        hvx::test::runProgram({"-log=out.txt", "-debug=3", "-i"}, environment, QString::fromStdString(here.path()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(hvx::test::readFile(here.file("out.txt")).rfind("Instance             Description\n", 0), 0u);
    EXPECT_NE(hvx::test::readFile(here.file("out.txt")).find("Tarsa21"), std::string::npos);
    EXPECT_NE(hvx::test::readFile(here.file("TOOL.LOG")), "");
}

// Without HOME the program still runs and writes nothing outside its directory.
TEST(Program, RunsWithoutAHome)
{
    hvx::test::TempDir home, here;
    QProcessEnvironment environment = hvx::test::programEnvironment(home.path());
    environment.remove("HOME");
    const bool rootWorkspaceBefore = std::filesystem::exists("/hvx_default.tmw");
    const hvx::test::ProgramRun run = hvx::test::runProgram({"-i"}, environment, QString::fromStdString(here.path()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Instance             Description\n", 0), 0u) << run.out << run.err;
    EXPECT_EQ(std::filesystem::exists("/hvx_default.tmw"), rootWorkspaceBefore);
}
