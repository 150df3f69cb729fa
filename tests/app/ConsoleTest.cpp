// Console dispatch and usage with test pages.
#include "Halvex.h"
#include "support/TestPages.h"

#include <gtest/gtest.h>

using hvx::test::TestPage;

namespace {

struct ConsoleFixture : testing::Test {
    Halvex window{nullptr, hvx::test::SmallPageTable({{"Alpha", 1}, {"Beta", 2}})};
    TestPage* alpha = nullptr;
    TestPage* beta = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(window.SelectPages(QStringLiteral("all")));
        alpha = static_cast<TestPage*>(window.PageAt(0));
        beta = static_cast<TestPage*>(window.PageAt(1));
    }
    // Runs the dispatch with the entry having consumed the arguments in entryTakes.
    bool run(const QStringList& arguments, std::string& output, bool& error, const QStringList& entryTakes = {})
    {
        std::vector<bool> consumed(static_cast<std::size_t>(arguments.size()), false);
        for (int i = 1; i < arguments.size(); ++i)
            consumed[static_cast<std::size_t>(i)] = entryTakes.contains(arguments[i]);
        testing::internal::CaptureStdout();
        const bool ends = window.RunConsole(arguments, consumed, error, {});
        output = testing::internal::GetCapturedStdout();
        return ends;
    }
};

} // namespace

TEST_F(ConsoleFixture, NoPageOptionOpensTheWindow)
{
    std::string output;
    bool error = true;
    EXPECT_FALSE(run({"halvex", "-minimize"}, output, error, {"-minimize"}));
    EXPECT_FALSE(error);
    EXPECT_EQ(output, "");
}

TEST_F(ConsoleFixture, UnclaimedArgumentsAreReportedAndNoRequestRuns)
{
    alpha->takes = alpha->claims = QStringList{"-alpha"};
    std::string output;
    bool error = false;
    EXPECT_TRUE(run({"halvex", "-alpha", "-x", "-y"}, output, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(output, "Error: command line argument \"-x\" not recognized.\n"
                      "Error: command line argument \"-y\" not recognized.\n");
    EXPECT_EQ(alpha->executed, 0);
}

TEST_F(ConsoleFixture, ConsumedWithoutValidRecordsCountsAsUnclaimed)
{
    alpha->takes = QStringList{"-alpha"};
    alpha->validRecords = false;
    std::string output;
    bool error = false;
    EXPECT_TRUE(run({"halvex", "-alpha"}, output, error));
    EXPECT_TRUE(error);
    // Another page consuming it is enough.
    beta->takes = QStringList{"-alpha"};
    EXPECT_FALSE(run({"halvex", "-alpha"}, output, error));
    EXPECT_FALSE(error);
}

TEST_F(ConsoleFixture, ClaimedRequestsRunInDockOrder)
{
    alpha->takes = alpha->claims = QStringList{"-alpha"};
    beta->takes = beta->claims = QStringList{"-beta"};
    alpha->staysInConsole = false;
    beta->staysInConsole = false;
    alpha->executeResult = false;
    std::string output;
    bool error = false;
    EXPECT_FALSE(run({"halvex", "-beta", "-alpha"}, output, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(output, "Error: runtime error occurred while processing command line mode request for Alpha\n");
    EXPECT_EQ(alpha->executed, 1);
    EXPECT_EQ(beta->executed, 1);

    beta->staysInConsole = true;
    EXPECT_TRUE(run({"halvex", "-beta"}, output, error));
    EXPECT_FALSE(error);
    EXPECT_EQ(alpha->executed, 1);
}

TEST_F(ConsoleFixture, UsageOfEveryDockedPage)
{
    alpha->usage = QStringList{"  -alpha      first", "  -alpha2     second"};
    testing::internal::CaptureStdout();
    window.PrintUsage();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  -alpha      first\n  -alpha2     second\n\n");
}

TEST(PageBase, InitialisesOnceAndStopsOnlyWhenInitialised)
{
    TestPage page(QStringLiteral("Page"), 7);
    page.stop();
    EXPECT_EQ(page.deinitialized, 0);
    page.show();
    page.hide();
    page.show();
    EXPECT_EQ(page.initialized, 1);
    page.stop();
    EXPECT_EQ(page.deinitialized, 1);
    EXPECT_FALSE(page.IsInitialized());
    page.hide();
    page.show();
    EXPECT_EQ(page.initialized, 2);
}
