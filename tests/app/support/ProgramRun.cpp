// Child processes of the shell's tests.
#include "support/ProgramRun.h"

#include "support/TestSupport.h"

#include <QProcess>

namespace hvx::test {

namespace {

void append(QProcessEnvironment& environment, const QString& name, const QString& options)
{
    const QString before = environment.value(name);
    environment.insert(name, before.isEmpty() ? options : before + ":" + options);
}

} // namespace

QProcessEnvironment programEnvironment(const std::string& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HALVEX_MACHINE", QString::fromStdString(sourceDir() + "/sim/machines/demo.json"));
    environment.insert("HOME", QString::fromStdString(home));
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    append(environment, "ASAN_OPTIONS", "fast_unwind_on_malloc=0");
    append(environment, "LSAN_OPTIONS", QString::fromStdString("suppressions=" + sourceDir() + "/tests/lsan.supp"));
    return environment;
}

ProgramRun runProgram(const QStringList& arguments, const QProcessEnvironment& environment, const QString& directory,
                      const QString& program)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!directory.isEmpty())
        process.setWorkingDirectory(directory);
    process.start(program.isEmpty() ? QStringLiteral(HALVEX_PROGRAM) : program, arguments);
    ProgramRun run;
    // No bound of our own on the wall clock: a loaded machine may take long to start the program, and a
    // program that never ends is ended by the test runner's timeout.
    if (!process.waitForFinished(-1)) {
        run.status = -1000;
    } else {
        run.status = process.exitCode();
    }
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace hvx::test
