// The DPM test script parser as a table of texts and what they parse to, with the sample script and the
// error lines of texts that must never reach the hardware.
#include "debug/DPMScript.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int X = UNFORCE_LEVEL;

struct ParsedStep {
    std::map<int, int> levels;
    std::uint32_t delay;
    int line;
};

struct Case {
    const char* name;
    std::string text;
    std::vector<ParsedStep> steps;
    bool random = false;
    int repeat = 1;
    std::vector<std::string> errors = {};
};

// The device of the table has every scripted component but OSK (11).
bool present(int id)
{
    return id != 11;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"Empty", "", {}},
        {"OnlyComments", "# one\n\n   # two\n", {}},
        {"OrderLowerR", "order=r", {}, true},
        {"OrderS", "Order=S\nTime=200", {{{}, 200, 1}}},
        {"OrderWithBlankIsNoKey", "Order =R", {{{}, 100, 0}}, false, 1, {"Line 1: \"Order =R\" is not a script line"}},
        {"OrderOtherLetter", "Order=Q", {}, false, 1, {"Line 1: order \"Q\" is neither S nor R"}},
        {"OrderNothing", "Order=", {}, false, 1, {"Line 1: order \"\" is neither S nor R"}},
        {"RepeatEndlessAnyCase", "REPEAT", {}, false, -1},
        {"RepeatMinusOne", "Repeat=-1", {}, false, -1},
        {"RepeatThree", "Time=100\nRepeat=3", {{{}, 100, 0}}, false, 3},
        {"RepeatZeroLast", "Time=100\nRepeat=0", {{{}, 100, 0}}, false, 0},
        {"RepeatZeroThenStep", "Repeat=0\nTime=100", {{{}, 100, 1}}, false, 1},
        {"RepeatNotANumber", "Repeat=abc", {}, false, 0, {"Line 1: repeat count \"abc\" is not a whole number"}},
        {"RepeatLastWins", "Repeat=4\nRepeat=2", {}, false, 2},
        {"TimeBelowBound", "Time=50", {{{}, 100, 0}}},
        {"TimeAboveBound", "Time=10000000", {{{}, 9999999, 0}}},
        {"TimeNegative", "Time=-5", {{{}, 9999999, 0}}, false, 1,
         {"Line 1: delay \"-5\" is not a number of milliseconds"}},
        {"TimeNotANumber", "Time=soon", {{{}, 100, 0}}, false, 1,
         {"Line 1: delay \"soon\" is not a number of milliseconds"}},
        {"TimeMissing", "SCLK=1", {{{{2, 1}}, 100, 0}}},
        {"TimeTwiceLastWins", "Time=300, Time=400", {{{}, 400, 0}}},
        {"XForms", "SCLK=x, MCLK=X, PCIE=Xtra", {{{{2, X}, {3, X}, {4, X}}, 100, 0}}},
        {"LevelLetters", "SCLK=abc, MCLK=2", {{{{3, 2}}, 100, 0}}, false, 1,
         {"Line 1: level \"abc\" of SCLK is neither X nor a level number"}},
        {"LevelBlankX", "SCLK= X", {{{}, 100, 0}}, false, 1,
         {"Line 1: level \" X\" of SCLK is neither X nor a level number"}},
        {"BlankBeforeEquals", "SCLK =1, Time=200", {{{}, 200, 0}}, false, 1,
         {"Line 1: \"SCLK =1\" is not a key of the script"}},
        {"KeyOrderDoesNotMatter", "MCLK=1, SCLK=X", {{{{2, X}, {3, 1}}, 100, 0}}},
        {"AbsentComponentIgnored", "OSK=1, Time=300", {{{}, 300, 0}}},
        {"AbsentComponentBadValueIgnored", "OSK=zz", {{{}, 100, 0}}},
        {"CommentCutsTheLine", "SCLK=1 # MCLK=1", {{{{2, 1}}, 100, 0}}},
        {"LineNumbersCountEveryLine", "# c\n\nGFX=3, SOC=4, DCEFCLK=5, DISPCLK=6, FCLK=7, JOQ=1, JEZ=2, SAMU=0, ACP=9",
         {{{{5, 1}, {6, 2}, {7, 9}, {8, 0}, {9, 3}, {10, 4}, {14, 7}, {15, 5}, {16, 6}}, 100, 2}}},
        {"NoKeyLine", "hello world\n,,", {{{}, 100, 0}, {{}, 100, 1}}, false, 1,
         {"Line 1: \"hello world\" is not a script line", "Line 2: \",,\" is not a script line"}},
        {"CarriageReturns", "Time=200\r\nSCLK=1\r\n", {{{}, 200, 0}, {{{2, 1}}, 100, 1}}},
    };
    return table;
}

class DPMScriptTest : public testing::TestWithParam<Case> {};

TEST_P(DPMScriptTest, ParsesToStepsOrderRepeatAndErrors)
{
    const Case& c = GetParam();
    const DPMScript script = ParseDPMScript(QString::fromStdString(c.text), present);
    ASSERT_EQ(script.steps.size(), c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(script.steps[i].levels, c.steps[i].levels);
        EXPECT_EQ(script.steps[i].delayMs, c.steps[i].delay);
        EXPECT_EQ(script.steps[i].lineIndex, c.steps[i].line);
    }
    EXPECT_EQ(script.randomOrder, c.random);
    EXPECT_EQ(script.repeat, c.repeat);
    std::vector<std::string> errors;
    for (const QString& e : script.errors)
        errors.push_back(e.toStdString());
    EXPECT_EQ(errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(Table, DPMScriptTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(DPMSampleScript, ParsesToThreeStepsOfFivePasses)
{
    const QString sample = SampleDPMScript();
    const QStringList lines = sample.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].endsWith(QLatin1String("without ")));
    EXPECT_TRUE(lines[4].contains(QLatin1String("SCLK=0") + QString(28, QLatin1Char(' ')) + QLatin1String("#")));
    EXPECT_TRUE(lines[6].contains(QLatin1String("Repeat=5") + QString(44, QLatin1Char(' ')) + QLatin1String("#")));
    const DPMScript script = ParseDPMScript(sample, [](int) { return true; });
    EXPECT_TRUE(script.errors.isEmpty());
    EXPECT_FALSE(script.randomOrder);
    EXPECT_EQ(script.repeat, 5);
    ASSERT_EQ(script.steps.size(), 3u);
    EXPECT_EQ(script.steps[0].lineIndex, 3);
    EXPECT_EQ(script.steps[0].delayMs, 1000u);
    EXPECT_EQ(script.steps[0].levels,
              (std::map<int, int>{{2, X}, {3, X}, {4, X}, {5, X}, {6, X}, {7, X}, {8, X}}));
    EXPECT_EQ(script.steps[1].levels, (std::map<int, int>{{2, 0}}));
    EXPECT_EQ(script.steps[2].levels, (std::map<int, int>{{2, 1}, {3, 1}}));
    EXPECT_EQ(script.steps[2].delayMs, 3000u);
}

TEST(DPMComponentNames, ShortNamesByComponentId)
{
    const std::pair<int, const char*> rows[] = {{1, "LCLK"}, {2, "SCLK"}, {9, "GFX"},     {11, "OSK"},
                                                {16, "DISPCLK"}, {17, "JIR1"}, {90, "VDDC"}, {91, "VDDGFX"},
                                                {93, ""},     {0, ""},     {18, ""}};
    for (const auto& [id, name] : rows)
        EXPECT_EQ(DPMComponentName(id).toStdString(), name) << id;
}

} // namespace
