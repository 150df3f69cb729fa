// Page registry: the program's table, the page specification and the selection.
#include "Halvex.h"
#include "Version.h"
#include "support/TestPages.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>

using hvx::test::TestPage;
using hvx::test::TestPageTable;

TEST(PageTable, ProgramTableHoldsTheFortyTwoPagesInOrder)
{
    const auto& pages = HalvexPages();
    ASSERT_EQ(pages.size(), 42u);
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i].number, static_cast<int>(i + 1));
    // Shared tool ids and names are part of the table.
    EXPECT_EQ(pages[0].toolId, pages[38].toolId);
    EXPECT_EQ(pages[21].toolId, pages[23].toolId);
    EXPECT_STREQ(pages[4].name, pages[35].name);
}

TEST(PageTable, PagesNotYetBuiltNeverReachTheWindow)
{
    std::vector<PageEntry> table = HalvexPages();
    for (PageEntry& entry : table)
        if (entry.create)
            entry.create = {};
    Halvex window(nullptr, table);
    EXPECT_FALSE(window.SelectPages(QStringLiteral("all")));
    EXPECT_EQ(window.PageCount(), 42);
    for (int p = 0; p < 42; ++p)
        EXPECT_EQ(window.PageAt(p), nullptr);
    EXPECT_TRUE(window.Docks().isEmpty());
}

TEST(PageSpec, TableOfSpecifications)
{
    struct Case {
        const char* selection;
        bool ok;
        QList<int> selected;
    };
    const std::vector<Case> cases = {
        {"ALL", true, {}},
        {"All", true, {}},
        {"1-3,-2", true, {1, 2, 3, -2}},
        {"-2", true, {-2}},
        {"5,5", true, {5, 5}},
        {"99", true, {99}},
        {"3-1", false, {}},
        {"0-3", false, {}},
        {"1,,2", false, {}},
        {"gpuclock", true, {1}},
        {"GPU Clock", true, {1}},
        {"\"GPU Clock\"", true, {1}},
        {"GNBMiscStatus", true, {5, 36}},
        {"GNBLCLKDPM,gnb lclk dpm", true, {6, 7}},
        {"2,nosuchpage", false, {}},
    };
    Halvex window(nullptr, TestPageTable());
    ASSERT_TRUE(window.CreatePages());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        EXPECT_EQ(window.ParsePageSpec(QString::fromLatin1(c.selection)), c.ok);
        if (c.ok) {
            EXPECT_EQ(window.SelectedNumbers(), c.selected);
        }
    }
}

TEST(PageSelection, ListedPagesStayAndNegatedOnesGo)
{
    Halvex window(nullptr, TestPageTable());
    ASSERT_TRUE(window.SelectPages(QStringLiteral("1-3,-2")));
    EXPECT_NE(window.PageAt(0), nullptr);
    EXPECT_EQ(window.PageAt(1), nullptr);
    EXPECT_NE(window.PageAt(2), nullptr);
    EXPECT_EQ(window.PageAt(3), nullptr);
    ASSERT_EQ(window.Docks().size(), 2);
    EXPECT_EQ(window.Docks()[0]->objectName(), "dockwidget:GPU Clock");
    EXPECT_EQ(window.Docks()[1]->objectName(), "dockwidget:VCTF");
    EXPECT_EQ(window.PageAt(0)->ProductVersion(),
              QStringLiteral("Halvex v") + QString::fromLatin1(hvx::app::VersionText()));
}

TEST(PageSelection, SelectionsThatKeepNoPageFail)
{
    for (const char* selection : {"-2", "99", "1,,2"}) {
        Halvex window(nullptr, TestPageTable());
        EXPECT_FALSE(window.SelectPages(QString::fromLatin1(selection))) << selection;
        EXPECT_TRUE(window.Tools().isEmpty());
    }
}

TEST(PageSelection, UnsupportedPageUnderAllStaysUntilTheFirstShow)
{
    Halvex window(nullptr, TestPageTable({13}));
    ASSERT_TRUE(window.SelectPages(QStringLiteral("all")));
    EXPECT_NE(window.PageAt(12), nullptr);
    EXPECT_EQ(window.Docks().size(), 41);
    window.show();
    EXPECT_EQ(window.PageAt(12), nullptr);
    window.hide();
}

TEST(PageSelection, SharedNamesShareOneToolButKeepTwoDocks)
{
    Halvex window(nullptr, TestPageTable());
    ASSERT_TRUE(window.SelectPages(QStringLiteral("5,36")));
    ASSERT_EQ(window.Tools().size(), 1);
    EXPECT_EQ(window.Tools().first(), static_cast<ToolInterface*>(static_cast<TestPage*>(window.PageAt(35))));
    ASSERT_EQ(window.Docks().size(), 2);
    EXPECT_EQ(window.Docks()[0]->objectName(), window.Docks()[1]->objectName());
}

TEST(PageSelection, ConstructorFailureKeepsThePagesBuiltBefore)
{
    class Window : public Halvex {
    public:
        using Halvex::Halvex;
        QString shown;
        void ShowCritical(const QString& title, const QString& text) override { shown = title + ": " + text; }
    };
    auto table = hvx::test::SmallPageTable({{"One", 1}, {"Two", 2}, {"Three", 3}});
    table[1].create = []() -> HVXWidget* { throw std::runtime_error("no hardware"); };
    Window window(nullptr, table);
    EXPECT_TRUE(window.SelectPages(QStringLiteral("all")));
    EXPECT_EQ(window.shown, "Fatal Error: no hardware");
    EXPECT_EQ(window.PageCount(), 1);
    EXPECT_EQ(window.Docks().size(), 1);
}
