// The built program run as a process on the simulated demo machine.
#include "PageRegistry.h"
#include "Version.h"
#include "support/LockNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
    int status = 0;
    std::string out;
    std::string err;
    // The named locks the run left under its own prefix (removed since), and the unprefixed lock
    // names that appeared during the run.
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
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HALVEX_LOCK_PREFIX", QString::fromStdString(locks.prefix()));
    environment.insert("HALVEX_MACHINE", QString::fromStdString(hvx::test::sourceDir() + "/sim/machines/demo.json"));
    environment.insert("HOME", QString::fromStdString(home.path()));
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(HALVEX_PROGRAM), arguments);
    ProgramRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.status = -1000;
    } else {
        run.status = process.exitCode();
    }
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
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

TEST(Program, InstanceListShowsTheDemoDevice)
{
    const ProgramRun run = runProgram({"-i"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Instance             Description\n--------  ", 0), 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("       0  "), std::string::npos);
    EXPECT_NE(run.out.find("Tarsa21"), std::string::npos);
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
