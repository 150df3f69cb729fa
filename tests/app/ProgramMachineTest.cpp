// The program and the machine description it is given: a relative name is taken from the user's
// directory, a bad description ends the program with one line and a failing status, warnings are shown.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>

namespace {

struct MachineRun {
    int status = 0;
    std::string err;
};

// Runs the program in `directory` with HALVEX_MACHINE=machine.
MachineRun runIn(const std::string& directory, const std::string& machine, const QStringList& arguments)
{
    hvx::test::TempDir home;
    QProcess process;
    QProcessEnvironment environment = hvx::test::programEnvironment(home.path());
    environment.insert("HALVEX_MACHINE", QString::fromStdString(machine));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(directory));
    process.start(QStringLiteral(HALVEX_PROGRAM), arguments);
    MachineRun run;
    // Unbounded: the test runner's timeout ends a program that never ends.
    if (!process.waitForFinished(-1)) {
        run.status = -1000;
    } else {
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    run.err = process.readAllStandardError().toStdString();
    return run;
}

TEST(ProgramMachine, BadOrMissingDescriptionsEndTheProgramWithOneLine)
{
    hvx::test::TempDir dir;
    const std::string where = std::filesystem::canonical(dir.path()).string();
    std::filesystem::create_directory(dir.file("sub"));
    hvx::test::writeFile(dir.file("sub/bad.json"), "null");
    struct Case {
        const char* machine;
        std::string line;
    } cases[] = {
        {"sub/bad.json",
         "Halvex: machine description " + where + "/sub/bad.json: top level: expected an object, not null\n"},
        {"none.json", "Halvex: machine description " + where + "/none.json: cannot read " + where +
                          "/none.json: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        const MachineRun run = runIn(dir.path(), c.machine, {"-i"});
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, -1) << "the program crashed";
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("json.exception"), std::string::npos) << run.err;
    }
}

TEST(ProgramMachine, DescriptionWarningsAreShown)
{
    hvx::test::TempDir dir;
    auto demo = nlohmann::json::parse(hvx::test::readFile(hvx::test::sourceDir() + "/sim/machines/demo.json"));
    auto& pci = demo["pci"];
    for (auto it = pci.begin(); it != pci.end(); ++it)
        if ((*it)["address"] == "0000:00:01.0") {
            pci.erase(it);
            break;
        }
    hvx::test::writeFile(dir.file("demo.json"), demo.dump(1));
    // The description names its image files relative to itself: they travel with the copy.
    for (const auto& w : demo.value("romWindows", nlohmann::json::array()))
        std::filesystem::copy_file(hvx::test::sourceDir() + "/sim/machines/" + w["file"].get<std::string>(),
                                   dir.file(w["file"].get<std::string>()));
    // -pagelist keeps the run in the console: without a display the window would refuse to open.
    const MachineRun run = runIn(dir.path(), dir.file("demo.json"), {"-version", "-pagelist"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("Halvex: warning: machine description " + dir.file("demo.json") +
                           ": pci 0000:00:01.1: no function 0 at 0000:00:01.0, so a scan never finds this function\n"),
              std::string::npos)
        << run.err;
}

} // namespace
