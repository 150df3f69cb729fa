// The built program run as a child process, with the leak-check settings the shell's processes need.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace hvx::test {

struct ProgramRun {
    int status = 0; // the exit code; -1000 when the program did not end in time or did not start
    std::string out;
    std::string err;
};

// The caller's environment with a private HOME, no display and the demo machine, plus whole allocation
// stacks and the library suppressions for LeakSanitizer (appended to what the caller set).
QProcessEnvironment programEnvironment(const std::string& home);

// Runs `program` (the built halvex when empty) in `directory` (the caller's when empty) and waits for it.
ProgramRun runProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                      const QString& directory = QString(), const QString& program = QString());

} // namespace hvx::test
