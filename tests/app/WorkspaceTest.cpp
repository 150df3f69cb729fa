// Workspace files: format, save / change / load round trip, damaged files, window actions.
#include "Halvex.h"
#include "support/TestPages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "access/ToolLog.h"

#include <QApplication>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using hvx::test::TestPage;

namespace {

struct WorkspaceFixture : testing::Test {
    hvx::test::TempDir dir;
    Halvex window{nullptr, hvx::test::SmallPageTable({{"Alpha", 1}, {"Beta", 2}, {"Gamma", 3}})};
    TestPage* page(int p) { return static_cast<TestPage*>(window.PageAt(p)); }
    ToolDockWidget* dock(int d) { return window.Docks()[d]; }

    void SetUp() override
    {
        QFile::remove(Halvex::DefaultWorkspacePath());
        ASSERT_TRUE(window.SelectPages(QStringLiteral("all")));
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        window.hide();
        QFile::remove(Halvex::DefaultWorkspacePath());
    }
    QString file(const char* name) { return QString::fromStdString(dir.file(name)); }
};

// The tool log written to a directory of its own for the life of the object.
struct LogCapture {
    hvx::test::TempDir logDir;
    LogCapture()
    {
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(logDir.path() + "/");
        CToolLog::Instance().SetLevel(2);
    }
    ~LogCapture() { CToolLog::ResetForTests(); }
    std::string text()
    {
        CToolLog::Instance().Flush();
        return hvx::test::readFile(logDir.file("TOOL.LOG"));
    }
};

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(WorkspaceFixture, FirstShowWithoutDefaultWorkspaceHidesEveryDock)
{
    for (ToolDockWidget* d : window.Docks())
        EXPECT_FALSE(d->isVisible());
    window.on_actionReset_workspace_triggered();
    for (ToolDockWidget* d : window.Docks()) {
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isFloating());
        EXPECT_TRUE(d->Started());
    }
}

TEST_F(WorkspaceFixture, SaveChangeLoadRoundTrip)
{
    window.on_actionReset_workspace_triggered();
    dock(1)->hide();
    page(0)->state = "alpha settings";
    window.SaveWorkspace(file("a.tmw"));

    const std::string bytes = hvx::test::readFile(dir.file("a.tmw"));
    ASSERT_EQ(bytes.rfind("main_window_state\n", 0), 0u);
    EXPECT_NE(bytes.find("Alpha\n14\nalpha settings"), std::string::npos);
    EXPECT_NE(bytes.find("Beta\n0\nGamma\n0\n"), std::string::npos);

    // Change the arrangement and the state, then load the file back.
    dock(1)->show();
    dock(2)->hide();
    page(0)->state = "changed";
    QApplication::processEvents();
    window.LoadWorkspace(file("a.tmw"));
    QApplication::processEvents();
    EXPECT_EQ(page(0)->state, "alpha settings");
    EXPECT_TRUE(dock(0)->isVisible());
    EXPECT_FALSE(dock(1)->isVisible());
    EXPECT_TRUE(dock(2)->isVisible());
    // The dock the workspace hides has its tool stopped.
    EXPECT_FALSE(dock(1)->Started());
}

TEST_F(WorkspaceFixture, DamagedFilesLoadWhatPrecedesTheDamage)
{
    struct Case {
        std::string bytes;
        QByteArray alpha;
        QByteArray beta;
    };
    const std::vector<Case> cases = {
        {"Nobody\n2\nzzAlpha\n1\nqBeta\n2\nrs", "q", "rs"}, // unknown record skipped
        {"Alpha\n1\nqBeta\n-5\nxx", "q", "b"},              // negative size
        {"Alpha\n99999999999\nabc", "a", "b"},              // size beyond the file
        {"Alpha\n4\nab", "a", "b"},                         // cut file
        {"Alpha\nxyz\nBeta\n1\nr", "", "r"},                // a size that is no number is 0
        {"", "a", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        page(0)->state = "a";
        page(1)->state = "b";
        hvx::test::writeFile(dir.file("bad.tmw"), c.bytes);
        window.LoadWorkspace(file("bad.tmw"));
        EXPECT_EQ(page(0)->state, c.alpha);
        EXPECT_EQ(page(1)->state, c.beta);
    }
    window.LoadWorkspace(file("missing.tmw"));
    EXPECT_EQ(page(1)->state, "b");
}

TEST_F(WorkspaceFixture, ActionsOnTheDefaultWorkspace)
{
    class Window : public Halvex {
    public:
        using Halvex::Halvex;
        int asked = 0;
        bool answer = false;
        bool ConfirmSaveDefault() override
        {
            ++asked;
            return answer;
        }
    };
    Window w(nullptr, hvx::test::SmallPageTable({{"Alpha", 1}}));
    ASSERT_TRUE(w.SelectPages(QStringLiteral("all")));
    // Save on exit is on at the start: saving the default asks first, and No saves nothing.
    w.onSaveDefault();
    EXPECT_EQ(w.asked, 1);
    EXPECT_FALSE(QFile::exists(Halvex::DefaultWorkspacePath()));
    w.answer = true;
    w.onSaveDefault();
    EXPECT_TRUE(QFile::exists(Halvex::DefaultWorkspacePath()));
    // Choosing the switch once turns it off, twice back on.
    w.on_actionSave_workspace_on_exit_triggered();
    EXPECT_FALSE(w.SaveOnExit());
    w.onSaveDefault();
    EXPECT_EQ(w.asked, 2);
    w.on_actionSave_workspace_on_exit_triggered();
    EXPECT_TRUE(w.SaveOnExit());
}

TEST_F(WorkspaceFixture, ClearStopsAndStartPageMatchesWithoutBlanks)
{
    window.on_actionReset_workspace_triggered();
    page(0)->show();
    window.onClearWorkspace();
    for (ToolDockWidget* d : window.Docks()) {
        EXPECT_FALSE(d->isVisible());
        EXPECT_FALSE(d->Started());
    }
    EXPECT_TRUE(window.RaiseStartPage(QStringLiteral("Beta")));
    EXPECT_FALSE(window.RaiseStartPage(QStringLiteral("beta")));
}

TEST_F(WorkspaceFixture, CloseSavesTheDefaultAndDeletesThePages)
{
    window.on_actionReset_workspace_triggered();
    window.close();
    EXPECT_TRUE(QFile::exists(Halvex::DefaultWorkspacePath()));
    EXPECT_EQ(window.PageAt(0), nullptr);
}

// A named pipe or a directory in place of a workspace is never opened: no wait, one Warning per attempt,
// and the layout stays as it is.
TEST_F(WorkspaceFixture, OnlyRegularFilesAreOpened)
{
    LogCapture log;
    ASSERT_EQ(::mkfifo(dir.file("pipe.tmw").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.tmw"));
    page(0)->state = "kept";
    for (const char* name : {"pipe.tmw", "folder.tmw"}) {
        SCOPED_TRACE(name);
        window.LoadWorkspace(file(name));
        window.SaveWorkspace(file(name));
        EXPECT_EQ(page(0)->state, "kept");
        const std::string text = log.text();
        EXPECT_EQ(count(text, "Halvex::LoadWorkspace() - cannot read " + dir.file(name) +
                                  ": not a regular file; the default layout is kept\n"),
                  1u)
            << text;
        EXPECT_EQ(count(text, "Halvex::SaveWorkspace() - cannot write " + dir.file(name) + ": not a regular file\n"),
                  1u)
            << text;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe.tmw")));
    // A file that is not there yet is no fault: the default layout, silently.
    window.LoadWorkspace(file("missing.tmw"));
    EXPECT_EQ(log.text().find("missing.tmw"), std::string::npos);
}

// Without a home there is no default workspace: nothing is loaded or saved (never "/hvx_default.tmw"),
// and the log says so once.
TEST_F(WorkspaceFixture, WithoutAHomeNoDefaultWorkspaceIsKept)
{
    LogCapture log;
    const std::string home = std::getenv("HOME");
    const bool rootWorkspaceBefore = std::filesystem::exists("/hvx_default.tmw");
    ::unsetenv("HOME");
    EXPECT_TRUE(Halvex::DefaultWorkspacePath().isEmpty());
    window.on_actionSave_workspace_on_exit_triggered(); // off: saving the default asks nothing
    window.onSaveDefault();
    window.onLoadDefault();
    window.on_actionSave_workspace_on_exit_triggered();
    window.close();
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(std::filesystem::exists("/hvx_default.tmw"), rootWorkspaceBefore);
    EXPECT_FALSE(QFile::exists(Halvex::DefaultWorkspacePath()));
    EXPECT_EQ(count(log.text(), "Halvex - HOME is not set: the default workspace is neither loaded nor saved\n"), 1u);
}
