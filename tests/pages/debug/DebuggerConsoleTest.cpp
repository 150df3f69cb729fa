// The console page base driven with key events: input start, cursor rule, Backspace, Return, the
// 64-line history ring and Tab completion.
#include "debug/DebuggerWidget.h"
#include "pages/clock/ClockPageFixture.h"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class PlainUi : public CUi {
public:
    void setupUi(QWidget* page) override
    {
        auto* layout = new QVBoxLayout(page);
        m_edit = new QPlainTextEdit(page);
        m_edit->setObjectName(QStringLiteral("plainTextEdit"));
        layout->addWidget(m_edit);
        QMetaObject::connectSlotsByName(page);
    }
    QPlainTextEdit* GetTextEdit() override { return m_edit; }

private:
    QPlainTextEdit* m_edit = nullptr;
};

// Answers "ran <line>" (nothing for "quiet"), completes "sc" to "scan".
class EchoConsole : public CDebuggerWidget {
public:
    EchoConsole() : CDebuggerWidget("Echo", new PlainUi, QStringLiteral("> "), QStringLiteral("Hello\n")) {}
    int GetToolId() const override { return 99; }
    bool IsSupported() override { return true; }
    QString ProcessCommand(const QString& line) override
    {
        ran.push_back(line.toStdString());
        return line == QLatin1String("quiet") ? QString() : QStringLiteral("ran ") + line;
    }
    QString CompleteWord(const QString& word) override
    {
        return word == QLatin1String("sc") ? QStringLiteral("scan") : QString();
    }
    using CDebuggerWidget::InitializeGUI;
    using CDebuggerWidget::m_nInputStart;
    QPlainTextEdit* edit() { return m_pUi->GetTextEdit(); }
    std::vector<std::string> ran;
};

class DebuggerConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.InitializeGUI();
    }
    QString text() { return page.edit()->toPlainText(); }
    void type(const QString& keys) { QTest::keyClicks(page.edit(), keys); }
    void key(Qt::Key k) { QTest::keyClick(page.edit(), k); }
    void enter(const QString& line)
    {
        type(line);
        key(Qt::Key_Return);
    }
    QString inputLine() { return page.edit()->document()->lastBlock().text(); }
    int cursor() { return page.edit()->textCursor().position(); }

    // The application exists before the page is built.
    struct Application {
        Application() { ensureApplication(); }
    } m_application;
    EchoConsole page;
};

TEST_F(DebuggerConsoleTest, WelcomeThenPromptAndInputRules)
{
    EXPECT_EQ(text(), QStringLiteral("Hello\n> "));
    EXPECT_EQ(page.m_nInputStart, text().size());
    // Backspace right after the prompt deletes nothing; after typed text it deletes.
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), QStringLiteral("Hello\n> "));
    type(QStringLiteral("ab"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(inputLine(), QStringLiteral("> a"));
    // Left at the input start stays there; a click into old output goes to the end.
    key(Qt::Key_Left);
    EXPECT_EQ(cursor(), page.m_nInputStart);
    key(Qt::Key_Left);
    EXPECT_EQ(cursor(), page.m_nInputStart);
    QTextCursor old = page.edit()->textCursor();
    old.setPosition(2);
    page.edit()->setTextCursor(old);
    EXPECT_EQ(cursor(), text().size());
    // Return runs the line, shows the answer and a new prompt.
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("Hello\n> a\nran a\n> "));
    EXPECT_EQ(page.m_nInputStart, text().size());
    // An empty line runs too and is not kept; a quiet answer adds only the prompt.
    key(Qt::Key_Return);
    enter(QStringLiteral("quiet"));
    EXPECT_EQ(page.ran, (std::vector<std::string>{"a", "", "quiet"}));
    EXPECT_TRUE(text().endsWith(QStringLiteral("> \nran \n> quiet\n> ")));
    // The prompt text inside a line is removed before it runs.
    enter(QStringLiteral("x> y"));
    EXPECT_EQ(page.ran.back(), "xy");
    // Tab completes through the page and never types a tab.
    type(QStringLiteral("sc"));
    key(Qt::Key_Tab);
    EXPECT_EQ(inputLine(), QStringLiteral("> scan"));
    type(QStringLiteral(" zz"));
    key(Qt::Key_Tab);
    EXPECT_EQ(inputLine(), QStringLiteral("> scan zz"));
}

TEST_F(DebuggerConsoleTest, HistoryRingOfSixtyFourLines)
{
    // Up on a fresh console brings nothing back and leaves the input empty.
    type(QStringLiteral("typed"));
    key(Qt::Key_Up);
    EXPECT_EQ(inputLine(), QStringLiteral("> "));
    for (int i = 1; i <= 3; ++i)
        enter(QStringLiteral("c%1").arg(i));
    key(Qt::Key_Up);
    EXPECT_EQ(inputLine(), QStringLiteral("> c3"));
    key(Qt::Key_Up);
    EXPECT_EQ(inputLine(), QStringLiteral("> c2"));
    key(Qt::Key_Down);
    EXPECT_EQ(inputLine(), QStringLiteral("> c3"));
    // Down from the newest line starts again at the oldest.
    key(Qt::Key_Down);
    EXPECT_EQ(inputLine(), QStringLiteral("> c1"));
    EXPECT_EQ(cursor(), text().size());
    key(Qt::Key_Return);
    EXPECT_EQ(page.ran.back(), "c1");

    // 65 more commands: the ring holds the newest 64 and Up cycles through all of them.
    for (int i = 1; i <= 65; ++i)
        page.AddToHistory(QStringLiteral("n%1").arg(i));
    QStringList seen;
    for (int i = 0; i < 65; ++i)
        seen << page.PreviousHistoryEntry();
    EXPECT_EQ(seen.first(), QStringLiteral("n65"));
    EXPECT_EQ(seen.at(63), QStringLiteral("n2"));
    EXPECT_EQ(seen.at(64), QStringLiteral("n65"));
    EXPECT_FALSE(seen.contains(QStringLiteral("n1")));
}

} // namespace
} // namespace hvx::test
