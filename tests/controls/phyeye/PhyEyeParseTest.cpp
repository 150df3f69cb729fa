// The eye parser's buffer parses: colour ramp, image sizes and offsets, floors, E32, C10, inverted scale,
// reference-file checks and the refusal of headers that do not fit their buffers.
#include "controls/phyeye/PhyEyeParser.h"

#include "../ControlsTestSupport.h"
#include "PhyEyeTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace hvx::test;

namespace {

class PhyEyeParse : public ControlLogTest {
protected:
    EyeParseArgs args(const std::vector<std::int32_t>& b1, const std::vector<std::int32_t>* b2)
    {
        EyeParseArgs a;
        a.pbuffer1 = b1.data();
        a.words1 = b1.size();
        if (b2) {
            a.pbuffer2 = b2->data();
            a.words2 = b2->size();
        }
        a.result = &m_result;
        a.pass = &m_pass;
        a.reportText = m_report;
        a.reportCapacity = sizeof m_report;
        return a;
    }
    EyePixel pixel(std::uint32_t x, std::uint32_t y) const
    {
        return m_parser.image().data[y * m_parser.image().width_raw + x];
    }
    static bool same(EyePixel p, int r, int g, int b) { return p.red == r && p.green == g && p.blue == b; }

    CPhyEyeParser m_parser;
    EyeMeasurement m_result;
    std::int32_t m_pass = -1;
    char m_report[kEyeReportCapacity] = {};
};

struct RampCase {
    std::int64_t v, n;
    int a, b;
    double f;
    int expected;
};

TEST(PhyEyeRamp, RisesFallsSaturatesAndClamps)
{
    const RampCase cases[] = {
        {245, 246, 245, 255, 1.0, 254},  // high ramp red at the threshold
        {245, 246, 210, 90, 1.6, 90},    // a falling ramp saturating at its end byte
        {244, 246, 100, 250, 1.4, 250},  // factor 1.4 saturates at five sevenths of the range
        {5, 7, 100, 250, 1.4, 250},      // exactly five sevenths
        {4, 7, 100, 250, 1.4, 219},      // 1.4 * 4/7 * 150 lands just below 120 and truncates
        {-3, 10, 0, 25, 1.0, 0},         // below the range clamps to 0
        {50, 10, 0, 25, 1.0, 25},        // above the range clamps to n
        {1, 246, 250, 230, 1.0, 250},    // truncated toward zero on a falling ramp
    };
    for (const RampCase& c : cases)
        EXPECT_EQ(CPhyEyeParser::RampColour(c.v, c.n, c.a, c.b, c.f), c.expected) << c.v << "/" << c.n;
}

TEST_F(PhyEyeParse, E16TapOffsetMovesOneSetAndSizesTheImage)
{
    struct Case {
        std::int32_t tap;
        std::uint32_t height;
        std::uint32_t rowOfSet1, rowOfSet2;
    };
    // One count of 100 at level 1, phase 2 in each set: 100 + 100 in the same cell when the tap is 0.
    for (const Case& c : {Case{3, 6 + 5, 7, 1}, Case{-3, 6 + 5, 1, 7}, Case{0, 5, 1, 1}}) {
        TwoSetScan scan(6, 5);
        TwoSetScan::put(scan.set1, 5, 1, 2, 100);
        TwoSetScan::put(scan.set2, 5, 1, 2, 100);
        scan.params[4] = c.tap;
        const auto b1 = scan.buffer1(), b2 = scan.buffer2();
        m_parser.E16_parse_phy_eye_image_from_buffer(args(b1, &b2));
        EXPECT_EQ(m_result.height_raw, c.height) << c.tap;
        EXPECT_EQ(m_result.width_raw, 4u);
        EXPECT_NE(pixel(2, c.rowOfSet1).red, 0) << c.tap;
        EXPECT_NE(pixel(2, c.rowOfSet2).red, 0) << c.tap;
        EXPECT_EQ(m_parser.parameters()[4], c.tap);
        if (c.tap == 0) {
            EXPECT_TRUE(same(pixel(2, 1), 19, 250, 235));  // 100 + 100 in one cell, low ramp
        }
    }
}

TEST_F(PhyEyeParse, FloorsFollowTheScanModeAndTheSecondBuffer)
{
    struct Case {
        std::int32_t mode;
        bool second;
        std::int32_t floor;  // the largest black count
    };
    for (const Case& c : {Case{3, true, 1}, Case{4, true, 5}, Case{3, false, 70}, Case{4, false, 50}}) {
        for (std::int32_t count : {c.floor, c.floor + 1}) {
            TwoSetScan scan(4, 3);
            scan.mode = c.mode;
            TwoSetScan::put(scan.set1, 3, 1, 0, count);
            TwoSetScan::put(scan.set1, 3, 1, 1, 1000);  // a peak for the high ramp
            const auto b1 = scan.buffer1(), b2 = scan.buffer2();
            m_parser.E16_parse_phy_eye_image_from_buffer(args(b1, c.second ? &b2 : nullptr));
            const EyePixel p = pixel(0, 1);
            const bool black = p.red == 0 && p.green == 0 && p.blue == 0;
            EXPECT_EQ(black, count == c.floor) << "mode " << c.mode << " second " << c.second << " count " << count;
        }
    }
    // A floor of its own replaces the defaults; 0 restores them.
    TwoSetScan scan(4, 3);
    TwoSetScan::put(scan.set1, 3, 1, 0, 8);
    const auto b1 = scan.buffer1(), b2 = scan.buffer2();
    m_parser.SetNoiseFloor(8);
    m_parser.E16_parse_phy_eye_image_from_buffer(args(b1, &b2));
    EXPECT_TRUE(same(pixel(0, 1), 0, 0, 0));
    m_parser.SetNoiseFloor(0);
    m_parser.E16_parse_phy_eye_image_from_buffer(args(b1, &b2));
    EXPECT_FALSE(same(pixel(0, 1), 0, 0, 0));
}

TEST_F(PhyEyeParse, CountsAroundTheThresholdTakeTheirRamps)
{
    // F = 5, T = 250, peak 250: 6 is blue with red 0, 15 is the first red, 249 low ramp, 250 high ramp.
    const std::pair<std::int32_t, EyePixel> cases[] = {
        {6, EyePixel{0, 100, 250}}, {15, EyePixel{1, 108, 250}}, {249, EyePixel{24, 250, 231}}, {250, EyePixel{254, 90, 1}}};
    TwoSetScan scan(3, 5);
    for (std::int32_t i = 0; i < 4; ++i) TwoSetScan::put(scan.set1, 5, 0, i, cases[i].first);
    const auto b1 = scan.buffer1(), b2 = scan.buffer2();
    m_parser.E16_parse_phy_eye_image_from_buffer(args(b1, &b2));
    for (std::int32_t i = 0; i < 4; ++i) {
        const EyePixel p = pixel(static_cast<std::uint32_t>(i), 0);
        EXPECT_TRUE(same(p, cases[i].second.red, cases[i].second.green, cases[i].second.blue))
            << cases[i].first << ": " << int(p.red) << "," << int(p.green) << "," << int(p.blue);
    }
}

TEST_F(PhyEyeParse, E32ReversesRowsWithAFixedFloor)
{
    const std::int32_t R = 3, C = 3;
    std::vector<std::int32_t> b1{R, C, 0, 1, 2, 200, 0, 0, 0, 0, 0, -5};
    std::vector<std::int32_t> b2(30, 0);
    b2[16] = 128000;
    b2[15] = 3000;
    m_parser.SetNoiseFloor(100);  // not used on this path
    m_parser.E32_parse_phy_eye_image_from_buffer(args(b1, &b2));
    EXPECT_EQ(m_result.width_raw, 3u);
    EXPECT_EQ(m_result.height_raw, 3u);
    EXPECT_TRUE(same(pixel(0, 2), 0, 0, 0));          // count 1 on buffer row 0 lands on image row 2
    EXPECT_TRUE(same(pixel(1, 2), 0, 101, 250));      // 2: low ramp, green factor 2.4
    EXPECT_TRUE(same(pixel(2, 2), 255, 90, 1));       // 200: high ramp, red factor 10
    EXPECT_TRUE(same(pixel(2, 0), 0, 0, 0));          // negative counts are 0
    EXPECT_EQ(m_result.max_width, 128u);
    EXPECT_EQ(m_result.max_height, 3u);
}

TEST_F(PhyEyeParse, E32WidthCriterionUsesSixtyFourColumnsPerUI)
{
    std::vector<std::int32_t> b1{2, 2, 0, 0, 0, 0, 0};
    std::vector<std::int32_t> b2(30, 0);
    b2[16] = 128000;
    b2[15] = 40000;
    for (const auto& [minWidth, pass] : {std::pair{2.0, 1}, std::pair{2.01, 0}}) {
        auto a = args(b1, &b2);
        a.minHeight = 10;
        a.minWidthUI = minWidth;
        m_parser.E32_parse_phy_eye_image_from_buffer(a);
        EXPECT_EQ(m_pass, pass) << minWidth;
        EXPECT_NE(std::string(m_report).find(pass ? "Eye size passed defined criteria" : "Eye size failed defined criteria"),
                  std::string::npos);
    }
}

TEST_F(PhyEyeParse, HeadersThatDoNotFitTheBuffersAreRefused)
{
    using Parse = int (CPhyEyeParser::*)(const EyeParseArgs&);
    struct Case {
        const char* name;
        Parse parse;
        std::vector<std::int32_t> b1, b2;
        bool second;
    };
    std::vector<std::int32_t> c10a(3 + 2 * 21504, 0), c10b(2 * 21504 + 20, 0);
    c10a[0] = 256;
    c10a[1] = 84;
    std::vector<std::int32_t> c10wrong(c10a);
    c10wrong[1] = 83;
    std::vector<std::int32_t> c10taps(c10b);
    c10taps[2 * 21504 + 4] = 300;  // maxtap beyond half the grid
    const std::vector<Case> cases = {
        {"R below 2", &CPhyEyeParser::E16_parse_phy_eye_image_from_buffer, {1, 5, 0, 0, 0, 0, 0, 0}, {}, false},
        {"C below 2", &CPhyEyeParser::E25_parse_phy_eye_image_from_buffer, {5, 1, 0, 0, 0, 0, 0, 0}, {}, false},
        {"counts beyond buffer 1", &CPhyEyeParser::parse_phy_eye_image_from_buffer, {1000, 1000, 0, 1, 2}, {}, false},
        {"counts beyond buffer 2", &CPhyEyeParser::E16_parse_phy_eye_image_from_buffer, {2, 2, 0, 1, 1, 0, 0},
         std::vector<std::int32_t>(4 + 19, 0), true},
        {"huge tap", &CPhyEyeParser::E16_parse_phy_eye_image_from_buffer, {2, 2, 0, 1, 1, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, -2147483647 - 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"E32 without parameters", &CPhyEyeParser::E32_parse_phy_eye_image_from_buffer, {2, 2, 0, 1, 1, 1, 1}, {}, false},
        {"C10 without buffer 2", &CPhyEyeParser::C10_parse_phy_eye_image_from_buffer, c10a, {}, false},
        {"C10 not 256 x 84", &CPhyEyeParser::C10_parse_phy_eye_image_from_buffer, c10wrong, c10b, true},
        {"C10 short buffer 2", &CPhyEyeParser::C10_parse_phy_eye_image_from_buffer, c10a,
         std::vector<std::int32_t>(2 * 21504, 0), true},
        {"C10 taps leave no height", &CPhyEyeParser::C10_parse_phy_eye_image_from_buffer, c10a, c10taps, true},
        {"INV below the fixed centre", &CPhyEyeParser::INV_parse_phy_eye_image_from_buffer,
         [] { std::vector<std::int32_t> b{63, 96, 0}; b.resize(3 + 63 * 96); return b; }(), {}, false},
        {"INV row short of column 48", &CPhyEyeParser::INV_parse_phy_eye_image_from_buffer,
         [] { std::vector<std::int32_t> b{70, 48, 0}; b.resize(3 + 70 * 48); return b; }(), {}, false},
    };
    CToolLog::Instance().SetLevel(1);
    for (const Case& c : cases) {
        // A good parse first, so the refusal has an image to drop.
        TwoSetScan scan(4, 4);
        TwoSetScan::put(scan.set1, 4, 1, 1, 500);
        const auto g1 = scan.buffer1(), g2 = scan.buffer2();
        m_parser.E16_parse_phy_eye_image_from_buffer(args(g1, &g2));
        ASSERT_TRUE(m_parser.hasImage());
        m_pass = 1;
        m_result.width_raw = 99;
        EXPECT_EQ((m_parser.*c.parse)(args(c.b1, c.second ? &c.b2 : nullptr)), 1) << c.name;
        EXPECT_EQ(m_pass, 0) << c.name;
        EXPECT_EQ(m_result.width_raw, 0u) << c.name;
        EXPECT_EQ(m_result.height_raw, 0u) << c.name;
        EXPECT_FALSE(m_parser.hasImage()) << c.name;
        EyePixel pixels[16];
        EyeImageOut out;
        out.pixels = pixels;
        out.pixelCapacity = 16;
        EXPECT_EQ(m_parser.E16_GetEyeImage(out), 0) << c.name;
    }
    EXPECT_TRUE(logHas("CPhyEyeParser::C10_parse_phy_eye_image_from_buffer: header R 256 C 83 is not 256 x 84"));
}

TEST_F(PhyEyeParse, ReportFileNamesAndTheWriteFlag)
{
    TempDir dir;
    EyeParseArgs a;
    a.writeReport = false;
    a.fileStem = "x";
    EXPECT_EQ(CPhyEyeParser::ReportFileName(a), "");
    a.writeReport = true;
    a.fileStem = nullptr;
    EXPECT_EQ(CPhyEyeParser::ReportFileName(a), "pcieeyebw.txt");
    a.lane = 0;
    EXPECT_EQ(CPhyEyeParser::ReportFileName(a), "pcieeyebw_lane0.txt");
    a.lane = 3;
    EXPECT_EQ(CPhyEyeParser::ReportFileName(a), "pcieeyebw_lane3.txt");

    TwoSetScan scan(4, 4);
    const auto b1 = scan.buffer1(), b2 = scan.buffer2();
    const std::string stem = dir.file("eye");
    auto p = args(b1, &b2);
    p.writeReport = true;
    p.fileStem = stem.c_str();
    p.trailer = "lane 7 trailer";
    m_parser.parse_phy_eye_image_from_buffer(p);
    EXPECT_EQ(readFile(stem + ".txt"), std::string(m_report) + "\nlane 7 trailer\n");
    EXPECT_EQ(std::string(m_report).rfind("\nCan't find center eye\n", 0), 0u);

    // No file without the flag, but the outputs still come.
    const std::string stem2 = dir.file("none");
    p.writeReport = false;
    p.fileStem = stem2.c_str();
    m_pass = -1;
    m_parser.parse_phy_eye_image_from_buffer(p);
    EXPECT_EQ(readFile(stem2 + ".txt"), "");
    EXPECT_EQ(m_pass, 1);
    EXPECT_NE(std::string(m_report).find("Eye opening area: 0 units"), std::string::npos);

    // The report text ends inside a small capacity.
    char small[8];
    p.reportText = small;
    p.reportCapacity = sizeof small;
    m_parser.parse_phy_eye_image_from_buffer(p);
    EXPECT_EQ(std::string(small), "\nCan't ");
}

TEST_F(PhyEyeParse, C10ReadCdfe2WritesTenRowsPerLevel)
{
    std::vector<std::int32_t> set(21504, 0), grid(2560 * 84, -1);
    for (int k = 0; k < 256; ++k) set[256 * 5 + k] = 1000 - 3 * k;  // group 5 falls by 3 per level
    set[256 * 6 + 10] = 7;                                          // group 6 rises at level 9: 0 there
    m_parser.C10_read_cdfe2(set.data(), grid.data());
    EXPECT_EQ(grid[0 * 84 + 5], 3);
    EXPECT_EQ(grid[2549 * 84 + 5], 3);
    EXPECT_EQ(grid[2550 * 84 + 5], -1);  // rows 2550 on are not the conversion's
    EXPECT_EQ(grid[90 * 84 + 6], 0);
    EXPECT_EQ(grid[100 * 84 + 6], 7);
    EXPECT_EQ(grid[109 * 84 + 6], 7);
    EXPECT_EQ(grid[110 * 84 + 6], 0);
}

TEST_F(PhyEyeParse, CdfFileChecksStopAtOneSampleSet)
{
    TempDir dir;
    std::vector<std::int32_t> set(21505);
    for (std::size_t i = 0; i < set.size(); ++i) set[i] = static_cast<std::int32_t>(i * 7);
    auto write = [&](const std::string& name, std::size_t lines, bool withBlank) {
        std::ofstream f(dir.file(name));
        for (std::size_t i = 0; i < lines; ++i) {
            if (withBlank && i == 3) f << "\n";
            f << (i % 2 ? "0x" : "") << std::hex << set[i] << "\n";
        }
        return dir.file(name);
    };
    EXPECT_TRUE(m_parser.CompareWithCdfFile(set.data(), set.size(), write("a", 21503, true)));
    EXPECT_FALSE(m_parser.CompareWithCdfFile(set.data(), set.size(), write("b", 21504, false)));
    EXPECT_TRUE(logHas(" Entry matched in cdf_file. counter exceed limit: counter 21504  filename " + dir.file("b")));
    const std::string c = write("c", 5, false);
    set[2] = 1;
    EXPECT_FALSE(m_parser.CompareWithCdfFile(set.data(), set.size(), c));
    EXPECT_TRUE(logHas("Only for single lane run check: Entry did not matched in cdf_file. cnt 14  pSlice[counter]  1    counter 2"));
    EXPECT_FALSE(m_parser.CompareWithCdfFile(set.data(), set.size(), dir.file("missing")));
    EXPECT_TRUE(logHas("File not found!"));
}

// A C10 scan: the four sets fall by `drop` per level over levels [lo, hi] of every phase except the open
// middle band, and parameter words 4 and 5 hold the tap codes.
struct C10Scan {
    std::vector<std::int32_t> b1 = std::vector<std::int32_t>(3 + 2 * 21504, 0);
    std::vector<std::int32_t> b2 = std::vector<std::int32_t>(2 * 21504 + 20, 0);
    C10Scan(std::int32_t w4, std::int32_t w5)
    {
        b1[0] = 256;
        b1[1] = 84;
        b2[2 * 21504 + 4] = w4;
        b2[2 * 21504 + 5] = w5;
        b2[2 * 21504 + 19] = 0xC1;
    }
    std::int32_t* set(int s) { return s < 2 ? b1.data() + 3 + s * 21504 : b2.data() + (s - 2) * 21504; }
    void level(int s, int k, std::int32_t n, int fromPhase = 0, int toPhase = 83)
    {
        for (int c = fromPhase; c <= toPhase; ++c)
            for (int j = 0; j <= k; ++j) set(s)[256 * c + j] += n;
    }
};

TEST_F(PhyEyeParse, C10TapsShiftTheFourSets)
{
    CToolLog::Instance().SetLevel(1);
    struct Case {
        std::int32_t w4, w5;
        std::uint32_t height;
        std::int32_t maxtap, off01;
    };
    for (const Case& c : {Case{0, 0, 2558, 1, 0}, Case{1, 0, 2548, 6, 5}, Case{1, 1, 2544, 8, 3}}) {
        C10Scan scan(c.w4, c.w5);
        scan.level(1, 100, 300, 10, 10);  // set 01, level 100 at phase 10: grid rows 1000 to 1009
        m_parser.C10_parse_phy_eye_image_from_buffer(args(scan.b1, &scan.b2));
        ASSERT_EQ(m_result.height_raw, c.height);
        EXPECT_EQ(m_result.width_raw, 84u);
        // Sum row ehm - 1 - y takes grid row y + maxtap + tap01.
        const std::int32_t yFirst = 1000 - c.maxtap - c.off01;
        const std::uint32_t top = c.height - 1 - static_cast<std::uint32_t>(yFirst + 9);
        const std::uint32_t bottom = c.height - 1 - static_cast<std::uint32_t>(yFirst);
        EXPECT_TRUE(same(pixel(10, top), 254, 90, 1)) << c.w4 << "," << c.w5;
        EXPECT_TRUE(same(pixel(10, bottom), 254, 90, 1));
        EXPECT_TRUE(same(pixel(10, top - 1), 0, 0, 0));
        EXPECT_TRUE(same(pixel(10, bottom + 1), 0, 0, 0));
        EXPECT_EQ(m_parser.parameters()[19], 0xC1);
    }
}

TEST_F(PhyEyeParse, C10MeasuresAnOpenEyeInMillivolts)
{
    CToolLog::Instance().SetLevel(1);
    C10Scan scan(0, 0);
    // Closed bands: levels 0-9 and 200-255 on every phase (the signal rails), phases 0-1 and 82-83 on
    // every level (the eye's edges). Between them the eye is open.
    for (int s = 0; s < 4; ++s) {
        for (int k = 0; k < 255; ++k) {
            const bool rail = k < 10 || k >= 200;
            if (rail) scan.level(s, k, 100);
            else {
                scan.level(s, k, 100, 0, 1);
                scan.level(s, k, 100, 82, 83);
            }
        }
    }
    auto a = args(scan.b1, &scan.b2);
    a.minHeight = 20;
    a.minWidthUI = 1.8;
    m_parser.C10_parse_phy_eye_image_from_buffer(a);
    // Open rows: grid rows 100..1999 map to image rows 2557-1999+1 .. 2557-100+1.
    EXPECT_EQ(m_result.max_width, 80u);
    EXPECT_EQ(m_result.max_height, 1900u);
    EXPECT_EQ(m_result.area, 80u * 1900u);
    const std::string report(m_report);
    EXPECT_NE(report.find("Eye max width: 80 units, 1.90 UI\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Eye max height: 222.30 mV\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Eye size passed defined criteria"), std::string::npos);
    EXPECT_EQ(m_pass, 1);
    a.minHeight = 223;
    m_parser.C10_parse_phy_eye_image_from_buffer(a);
    EXPECT_EQ(m_pass, 0);
}

// An inverted-scale scan of R 127, C 96: counts above 0 on column 48 at rows 70 and 55 and on row 63 at
// columns 30 and 70.
struct InvScan {
    std::vector<std::int32_t> b1 = std::vector<std::int32_t>(3 + 127 * 96, 0);
    std::vector<std::int32_t> b2 = std::vector<std::int32_t>(127 * 96 + 17, 0);
    InvScan(std::int32_t speedIndex, std::int32_t rate)
    {
        b1[0] = 127;
        b1[1] = 96;
        b1[3 + 70 * 96 + 48] = 5;
        b1[3 + 55 * 96 + 48] = 5;
        b2[63 * 96 + 30] = 5;
        b2[63 * 96 + 70] = 5;
        b2[127 * 96 + 10] = speedIndex;
        b2[127 * 96 + 11] = 2;
        b2[127 * 96 + 12] = 1;
        b2[127 * 96 + 13] = rate;
    }
};

TEST_F(PhyEyeParse, InvertedScaleMeasuresOnTheCountGrid)
{
    InvScan scan(5, 16000);
    auto a = args(scan.b1, &scan.b2);
    a.minHeight = 30;
    a.minWidthUI = 0.8;
    m_parser.INV_parse_phy_eye_image_from_buffer(a);
    EXPECT_EQ(m_result.max_height, 37u);
    EXPECT_EQ(m_result.max_width, 40u);
    const std::string report(m_report);
    EXPECT_NE(report.find("Eye max height: 37.50 units\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Eye max width: 40 units, 0.83 UI\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("criteria"), std::string::npos);  // 16 Gbit/s: verdict only in the flag
    EXPECT_EQ(m_pass, 1);

    InvScan at8(5, 8000);
    auto b = args(at8.b1, &at8.b2);
    b.minHeight = 38;
    b.minWidthUI = 0.8;
    m_parser.INV_parse_phy_eye_image_from_buffer(b);
    EXPECT_EQ(m_pass, 0);
    EXPECT_NE(std::string(m_report).find("Eye size failed defined criteria\nEye size pass criteria: eh 38\n"
                                         "Eye size pass criteria: ew 0.80\n"),
              std::string::npos)
        << m_report;

    // A speed index without a factor takes 1.0 with a Warning line.
    InvScan odd(9, 16000);
    m_parser.INV_parse_phy_eye_image_from_buffer(args(odd.b1, &odd.b2));
    EXPECT_EQ(m_result.max_height, 37u);
    EXPECT_TRUE(logHas("speed index 9 has no factor, 1.0 taken"));
}

TEST_F(PhyEyeParse, InvertedScaleEdgesAndBottomRow)
{
    InvScan scan(5, 0);
    scan.b1[3 + 63 * 96 + 48] = 1;  // V(63) = 1 is not above the floor of the colours, but above 0
    scan.b1[3 + 126 * 96 + 10] = 900;  // row R - 1 is never summed
    m_parser.INV_parse_phy_eye_image_from_buffer(args(scan.b1, &scan.b2));
    EXPECT_EQ(m_parser.image().center_top, 63);
    EXPECT_TRUE(same(pixel(10, 126), 0, 0, 0));
    EXPECT_TRUE(same(pixel(48, 63), 0, 0, 0));  // a sum of 1 is black with floor 0 counted as 1
}

} // namespace
