// The centre-eye search: filter passes, centring, candidates, fill, necks, measurement, report lines and
// criteria of the calculations.
#include "controls/phyeye/PhyEyeParser.h"

#include "../ControlsTestSupport.h"
#include "PhyEyeTestSupport.h"

#include <gtest/gtest.h>

using namespace hvx::test;

namespace {

class PhyEyeSearch : public ControlLogTest {
protected:
    void load(const std::vector<std::string>& rows)
    {
        setImage(m_parser, rows);
        m_parser.Classify(nullptr);
    }
    CPhyEyeParser m_parser;
};

// A 12 x 9 eye: rails top and bottom, edges left and right, open in between.
const std::vector<std::string> kEye = {
    "############",
    "############",
    "##........##",
    "##........##",
    "##........##",
    "##........##",
    "##........##",
    "############",
    "############",
};

TEST_F(PhyEyeSearch, AllBlackHasNoCentreEye)
{
    load(std::vector<std::string>(6, "........"));
    EXPECT_EQ(m_parser.FindEyeMiddleRow(), 3);
    EXPECT_EQ(m_parser.FindCenterColumn(), -1);
    std::string report;
    EXPECT_FALSE(m_parser.E25_CalculateCenterEyeFromImage(report, nullptr, "", 1, 0.1));
    EXPECT_EQ(report, "\nCan't find center eye\nEye center width: 0 units, 0.00 UI\nEye center height: 0 units\n"
                      "Eye opening area: 0 units\nEye max width: 0 units, 0.00 UI\nEye max height: 0 units\n"
                      "Eye size failed defined criteria\n");
}

TEST_F(PhyEyeSearch, CandidatesScoreByCentreAndLengthLeftWinsTies)
{
    // Width 11, half 5: runs 1-3 (mid 2) and 7-9 (mid 8) are equally far from 5 and equally long.
    load({"###########", "#...###...#", "###########"});
    EXPECT_EQ(m_parser.FindCenterColumn(), 2);
    load({"###########", "#..#.....##", "###########"});
    EXPECT_EQ(m_parser.FindCenterColumn(), 6);
    load({"###########", "#...####...", "###########"});  // an open run to the last column is no candidate
    EXPECT_EQ(m_parser.FindCenterColumn(), 2);
}

TEST_F(PhyEyeSearch, SmallComponentsFlipAtTheirThresholds)
{
    // A closed patch of 20 cells is removed, one of 21 stays.
    for (int cells : {20, 21}) {
        std::vector<std::string> rows(9, std::string(14, '.'));
        for (int i = 0; i < cells; ++i) rows[2 + i / 7][3 + i % 7] = '#';
        load(rows);
        const std::int32_t n = m_parser.LabelComponents(CPhyEyeParser::kClosed, 8);
        EXPECT_EQ(n, 1);
        m_parser.RemoveSmallComponents(n, CPhyEyeParser::kClosed, 20, false);
        EXPECT_EQ(mapRows(m_parser)[2][3], cells == 20 ? '.' : '#') << cells;
        EXPECT_EQ(m_parser.image().data[2 * 14 + 3].red, cells == 20 ? 0 : 200);
    }
    // An open patch of 15 cells: spared on the border, closed and painted inside.
    for (bool border : {true, false}) {
        std::vector<std::string> rows(9, std::string(12, '#'));
        for (int i = 0; i < 15; ++i) rows[(border ? 0 : 3) + i / 5][4 + i % 5] = '.';
        load(rows);
        const std::int32_t n = m_parser.LabelComponents(0, 4);
        m_parser.RemoveSmallComponents(n, 0, 15, true);
        const std::size_t at = static_cast<std::size_t>((border ? 0 : 3) * 12 + 4);
        EXPECT_EQ(m_parser.cells[at], border ? 0 : CPhyEyeParser::kClosed);
        const EyePixel p = m_parser.image().data[at];
        if (!border) {
            EXPECT_TRUE(p.red == 12 && p.green == 175 && p.blue == 240);
        }
    }
}

TEST_F(PhyEyeSearch, SliversSinglePixelsAndStreaks)
{
    // A two-cell open sliver inside a closed field is closed and painted from the pixel above it.
    load({"##########", "##########", "####..####", "##########", "##########"});
    m_parser.RemoveThinSlivers();
    EXPECT_EQ(mapRows(m_parser)[2], "##########");
    // A single closed cell among open neighbours opens; a single open cell among red neighbours closes.
    load({".....", ".....", "..#..", ".....", "....."});
    m_parser.FixSinglePixels(false);
    EXPECT_EQ(mapRows(m_parser)[2], ".....");
    load({"#####", "#####", "##.##", "#####", "#####"});
    m_parser.FixSinglePixels(true);
    EXPECT_EQ(mapRows(m_parser)[2], "##1##");
    EXPECT_EQ(m_parser.image().data[12].red, CPhyEyeParser::RampColour(200, 25, 25, 0, 1.0));
    // A short closed streak capped by open cells on its left is removed.
    load({"............", "............", "..###.......", "............", "............", "............",
          "............", "............", "............"});
    m_parser.RemoveShortStreaks(5);
    EXPECT_EQ(mapRows(m_parser)[2], "............");
    // A vertical open streak in a closed field with a closed cap above becomes 1.
    std::vector<std::string> field(12, std::string(12, '#'));
    field[2][3] = field[3][3] = '.';
    load(field);
    m_parser.RemoveShortStreaks(5);
    EXPECT_EQ(mapRows(m_parser)[2][3], '1');
    EXPECT_EQ(mapRows(m_parser)[3][3], '1');
}

TEST_F(PhyEyeSearch, CentringMovesTheSignalBothWays)
{
    // Column 0: 1 open row on top, 5 at the bottom: the picture moves down by (5 - 1) / 2 = 2.
    load({".", "#", "#", ".", ".", ".", ".", "."});
    m_parser.CenterVertically();
    EXPECT_EQ(mapRows(m_parser), (std::vector<std::string>{".", ".", ".", "#", "#", ".", ".", "."}));
    load({".", ".", ".", ".", ".", "#", "#", "."});
    m_parser.CenterVertically();
    EXPECT_EQ(mapRows(m_parser), (std::vector<std::string>{".", ".", ".", "#", "#", ".", ".", "."}));
    // The quarter form probes the middle column and moves by a quarter of the difference.
    load({"...", "...", "...", "...", "...", "...", "...", "...", ".#.", "..."});
    m_parser.CenterVerticallyQuarter();  // top 8, bottom 1: (1 - 8) / 4 = -1
    EXPECT_EQ(mapRows(m_parser)[7], ".#.");
    EXPECT_EQ(mapRows(m_parser)[9], "...");
}

TEST_F(PhyEyeSearch, NecksAreCutAndTheEyeRefilled)
{
    // Two open chambers joined by a one-row neck of three cells.
    const std::vector<std::string> rows = {
        "##############", "#....####....#", "#....####....#", "#............#",
        "#....####....#", "#....####....#", "##############"};
    load(rows);
    m_parser.FillEyeFromColumn(2, CPhyEyeParser::kFill);
    EXPECT_EQ(m_parser.image().area, 20 + 4 + 20);
    EXPECT_EQ(m_parser.CutThinNecks(), 1);
    m_parser.FillEyeFromColumn(2, CPhyEyeParser::kFill);
    EXPECT_EQ(m_parser.image().area, 20);
}

TEST_F(PhyEyeSearch, MeasureEyeRowsColumnsAndCentreSearchMode)
{
    // An eye whose tallest column is off-centre.
    const std::vector<std::string> rows = {
        "############", "##.#########", "##.......###", "##........##", "##........##", "##.......###",
        "##.#########", "############"};
    load(rows);
    m_parser.FillEyeFromMiddleRow(5, CPhyEyeParser::kFill);
    m_parser.MeasureEye();
    const EyeImage& e = m_parser.image();
    EXPECT_EQ(e.center_width, 8);  // row 4
    EXPECT_EQ(e.center_left, 2);
    EXPECT_EQ(e.max_width, 8);
    EXPECT_EQ((std::vector<int>{e.width_line[0], e.width_line[1], e.width_line[2], e.width_line[3]}),
              (std::vector<int>{2, 3, 9, 3}));
    EXPECT_EQ(e.max_height, 6);
    EXPECT_EQ(e.height_line[0], 2);
    EXPECT_EQ(e.center_height, 4);
    m_parser.SetCenterSearchMode(true);
    m_parser.MeasureEye();
    EXPECT_EQ(e.max_height, 4);  // only the middle column of the box, column 5
    EXPECT_EQ(e.height_line[0], 5);
}

TEST_F(PhyEyeSearch, ReportLinesAndCriteriaPerMember)
{
    struct Case {
        const char* name;
        std::int32_t word19;
        bool generic;
        std::string lines;
    };
    // The eye of kEye: 8 columns by 5 rows.
    const Case cases[] = {
        {"E16 physical", 3606, false, "Eye center width: 0.23 UI\nEye center height: 6.25 mV\n"},
        {"E16 units", 0, false,
         "Eye center width: 8 units, 0.23 UI\nEye center height: 5 units\nEye opening area: 40 units\n"
         "Eye max width: 8 units, 0.23 UI\nEye max height: 5 units\n"},
        {"generic", 0, true,
         "Eye center width: 8 units, 0.19 UI\nEye center height: 5 units\nEye opening area: 40 units\n"
         "Eye max width: 8 units, 0.19 UI\nEye max height: 5 units\n"},
    };
    for (const Case& c : cases) {
        CPhyEyeParser parser;
        // The word 19 travels in the E16 parameter words; an E16 parse of an empty scan sets it.
        std::vector<std::int32_t> b1{2, 2, 0, 0, 0, 0, 0};
        std::vector<std::int32_t> b2(24, 0);
        b2[4 + 19] = c.word19;
        EyeParseArgs a;
        a.pbuffer1 = b1.data();
        a.words1 = b1.size();
        a.pbuffer2 = b2.data();
        a.words2 = b2.size();
        parser.E16_parse_phy_eye_image_from_buffer(a);
        setImage(parser, kEye);
        std::string report;
        const bool passed = c.generic ? parser.CalculateCenterEyeFromImage(report, nullptr, "", 5, 8.0 / 42)
                                      : parser.E16_CalculateCenterEyeFromImage(report, nullptr, "", 5, 8.0 / 35);
        EXPECT_EQ(report, "\n" + c.lines + "Eye size passed defined criteria\n") << c.name;
        EXPECT_TRUE(passed);
        setImage(parser, kEye);
        EXPECT_FALSE(c.generic ? parser.CalculateCenterEyeFromImage(report, nullptr, "", 5, 8.01 / 42)
                               : parser.E16_CalculateCenterEyeFromImage(report, nullptr, "", 6, 0.1))
            << c.name;
        // No criteria when the minimum width is 0.0.
        setImage(parser, kEye);
        EXPECT_TRUE(parser.E16_CalculateCenterEyeFromImage(report, nullptr, "", 100, 0.0));
        EXPECT_EQ(report.find("criteria"), std::string::npos);
    }
}

TEST_F(PhyEyeSearch, ClassificationWritesOneDebugLinePerPixel)
{
    setImage(m_parser, {"#.", ".."});
    std::string report;
    m_parser.E16_CalculateCenterEyeFromImage(report, nullptr, "", 0, 0.0);
    EXPECT_TRUE(logHas("  CPhyEyeParser::E16_CalculateCenterEyeFromImage  :  y  0  x   0  OrigPixel.red 200"));
    EXPECT_TRUE(logHas("  CPhyEyeParser::E16_CalculateCenterEyeFromImage  :  y  1  x   1  OrigPixel.red 0"));
}

TEST_F(PhyEyeSearch, FilterChainCleansSpecklesAroundTheEye)
{
    // A wide eye with a few stray closed pixels inside it and a stray open hole in the rails.
    std::vector<std::string> rows(30, std::string(40, '#'));
    for (int y = 8; y < 22; ++y)
        for (int x = 4; x < 36; ++x) rows[y][x] = '.';
    rows[12][10] = '#';
    rows[15][20] = rows[15][21] = '#';
    rows[3][20] = '.';
    setImage(m_parser, rows);
    m_parser.EnableEyeFilter();
    m_parser.EnableEyeFilter();
    EXPECT_TRUE(m_parser.eyeFilter());
    std::string report;
    m_parser.E25_CalculateCenterEyeFromImage(report, nullptr, "", 0, 0.0);
    EXPECT_EQ(m_parser.image().area, 32 * 14);
    EXPECT_EQ(m_parser.image().max_width, 32);
    EXPECT_EQ(m_parser.image().max_height, 14);
}

} // namespace
