// The main window as a user meets it: one dock per page, a dock arrangement saved, changed and restored.
#include "Halvex.h"
#include "support/TestPages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

using hvx::test::TestPage;

namespace {

struct Placement {
    Qt::DockWidgetArea area;
    bool floating;
    bool visible;
    bool operator==(const Placement& other) const
    {
        return area == other.area && floating == other.floating && visible == other.visible;
    }
};

std::ostream& operator<<(std::ostream& out, const Placement& p)
{
    return out << "area " << p.area << (p.floating ? " floating" : "") << (p.visible ? " shown" : " hidden");
}

struct WindowFixture : testing::Test {
    hvx::test::TempDir dir;
    const std::vector<std::pair<std::string, int>> table{{"GPU Clock", 2}, {"DPM Control", 1}, {"Thermal Monitor", 27}};

    void SetUp() override { QFile::remove(Halvex::DefaultWorkspacePath()); }
    void TearDown() override { QFile::remove(Halvex::DefaultWorkspacePath()); }

    static ToolDockWidget* dockOf(Halvex& window, const QString& name)
    {
        for (ToolDockWidget* dock : window.Docks())
            if (dock->windowTitle() == name)
                return dock;
        return nullptr;
    }
    static std::vector<Placement> placements(Halvex& window)
    {
        std::vector<Placement> result;
        for (ToolDockWidget* dock : window.Docks())
            result.push_back({window.dockWidgetArea(dock), dock->isFloating(), dock->isVisible()});
        return result;
    }
    // Labels the empty test pages so that a screenshot shows which page sits in which dock.
    static void label(Halvex& window)
    {
        for (int p = 0; p < window.PageCount(); ++p) {
            HVXWidget* page = window.PageAt(p);
            auto* layout = new QVBoxLayout(page);
            layout->addWidget(new QLabel(QStringLiteral("page ") + page->GetName(), page));
        }
    }
    // With HALVEX_SCREENSHOT naming a PNG file, saves the window (and, on a real display, the screen) at each
    // step, next to that name. To look at the window on a real X server:
    //   HALVEX_SCREENSHOT=/tmp/w.png xvfb-run -a test_app -platform xcb --gtest_filter='WindowFixture.*'
    static void screenshot(Halvex& window, const char* step)
    {
        const char* name = std::getenv("HALVEX_SCREENSHOT");
        if (!name || !*name)
            return;
        // A floating dock is a window of its own; on a real display wait until it is on the screen.
        for (ToolDockWidget* dock : window.Docks()) {
            if (dock->isFloating() && dock->isVisible()) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(dock, 2000));
            }
        }
        QApplication::processEvents();
        const QString base = QString::fromLocal8Bit(name).remove(QStringLiteral(".png"));
        window.grab().save(base + QStringLiteral("-") + QLatin1String(step) + QStringLiteral(".png"));
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(base + QStringLiteral("-") + QLatin1String(step) +
                                                                 QStringLiteral("-screen.png"));
    }
};

} // namespace

TEST_F(WindowFixture, DocksOfTheWorkspaceComeBackOnLoadAndAtTheNextStart)
{
    const std::vector<Placement> arranged = {
        {Qt::LeftDockWidgetArea, false, true},
        {Qt::RightDockWidgetArea, false, true},
        {Qt::BottomDockWidgetArea, false, true},
    };
    {
        Halvex window(nullptr, hvx::test::SmallPageTable(table));
        ASSERT_TRUE(window.SelectPages(QStringLiteral("all")));
        label(window);
        window.resize(900, 600);
        window.show();
        QApplication::processEvents();

        // Every page has its own dock, named after it, holding the page.
        ASSERT_EQ(window.Docks().size(), static_cast<int>(table.size()));
        for (int p = 0; p < window.PageCount(); ++p) {
            SCOPED_TRACE(p);
            ToolDockWidget* dock = dockOf(window, window.PageName(p));
            ASSERT_NE(dock, nullptr);
            EXPECT_EQ(dock->widget(), window.PageAt(p));
            EXPECT_EQ(dock->objectName(), QStringLiteral("dockwidget:") + window.PageName(p));
        }

        // Arrange the docks around the window and save that as the workspace.
        window.on_actionReset_workspace_triggered();
        for (std::size_t d = 0; d < arranged.size(); ++d)
            window.addDockWidget(arranged[d].area, window.Docks()[static_cast<int>(d)]);
        QApplication::processEvents();
        ASSERT_EQ(placements(window), arranged);
        screenshot(window, "arranged");
        window.SaveWorkspace(QString::fromStdString(dir.file("desk.tmw")));

        // Change the arrangement: all docks tabbed at the top, one floating, one closed.
        window.on_actionReset_workspace_triggered();
        window.Docks()[1]->setFloating(true);
        window.Docks()[1]->setGeometry(920, 40, 300, 200); // beside the window, where a user would drop it
        window.Docks()[2]->close();
        QApplication::processEvents();
        ASSERT_NE(placements(window), arranged);
        screenshot(window, "changed");

        window.LoadWorkspace(QString::fromStdString(dir.file("desk.tmw")));
        QApplication::processEvents();
        EXPECT_EQ(placements(window), arranged);
        for (ToolDockWidget* dock : window.Docks())
            EXPECT_TRUE(dock->Started());
        screenshot(window, "restored");

        // Closing the window keeps the arrangement as the default workspace.
        window.close();
        ASSERT_TRUE(QFile::exists(Halvex::DefaultWorkspacePath()));
    }

    // The next start opens the window with the default workspace's docks.
    Halvex window(nullptr, hvx::test::SmallPageTable(table));
    ASSERT_TRUE(window.SelectPages(QStringLiteral("all")));
    label(window);
    window.resize(900, 600);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(placements(window), arranged);
    screenshot(window, "next-start");
    window.hide();
}
