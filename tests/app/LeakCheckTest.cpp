// Leak detection stays on for the shell: the suppressions cover only libraries we do not own, so a Qt
// object our own code loses still fails the run.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <cstdlib>

namespace {

const char* const kLeakChild = "HALVEX_TEST_LEAK_CHILD";

// Out of line, so no copy of the pointer stays in the caller's frame.
[[gnu::noinline]] void loseAnObject()
{
    QObject* lost = new QObject();
    lost->setObjectName(QStringLiteral("lost by the shell's leak test"));
}

} // namespace

TEST(LeakCheck, AQObjectOurCodeLosesFailsTheRun)
{
    if (std::getenv(kLeakChild)) {
        loseAnObject();
        return;
    }
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leaks are detected in the sanitized build";
#endif
    hvx::test::TempDir home;
    QProcessEnvironment environment = hvx::test::programEnvironment(home.path());
    environment.insert(kLeakChild, "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const hvx::test::ProgramRun run =
        hvx::test::runProgram({"--gtest_filter=LeakCheck.AQObjectOurCodeLosesFailsTheRun"}, environment, QString(),
                              QCoreApplication::applicationFilePath());
    EXPECT_NE(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("loseAnObject"), std::string::npos) << run.err;
    // Qt's own memory, kept by the offscreen plugin, is not reported: no stack frame names the plugin.
    EXPECT_EQ(run.err.find("libqoffscreen.so+"), std::string::npos) << run.err;
}
