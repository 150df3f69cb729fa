// The eye image hand-out: label texts of every layout, the choice by parameter words, the size record and
// the bounded copies.
#include "controls/phyeye/PhyEyeParser.h"

#include "../ControlsTestSupport.h"
#include "PhyEyeTestSupport.h"

#include <gtest/gtest.h>

using namespace hvx::test;

namespace {

// A parser whose image is kEye-like and whose parameter words and measurements a test sets.
class PhyEyeLabels : public ControlLogTest {
protected:
    // Loads parameter words through an E32 parse (it copies all 30), then sets the image and sizes.
    void setWords(const std::vector<std::pair<int, std::int32_t>>& words, std::int32_t eh, std::int32_t ew)
    {
        std::vector<std::int32_t> b1{2, 2, 0, 0, 0, 0, 0};
        std::vector<std::int32_t> b2(30, 0);
        for (auto [n, v] : words) b2[n] = v;
        b2[15] = eh * 1000;
        b2[16] = ew * 1000;
        EyeParseArgs a;
        a.pbuffer1 = b1.data();
        a.words1 = b1.size();
        a.pbuffer2 = b2.data();
        a.words2 = b2.size();
        m_parser.E32_parse_phy_eye_image_from_buffer(a);
    }
    using Op = int (CPhyEyeParser::*)(const EyeImageOut&);
    std::pair<std::string, std::string> labels(Op op)
    {
        EyeImageOut out = output();
        EXPECT_EQ((m_parser.*op)(out), 1);
        return {m_top, m_bottom};
    }
    EyeImageOut output()
    {
        EyeImageOut out;
        out.pixels = m_pixels;
        out.pixelCapacity = 16;
        out.pSizeBuf = m_size;
        out.pImageLabelTop = m_top;
        out.topCapacity = sizeof m_top;
        out.pImageLabelBottom = m_bottom;
        out.bottomCapacity = sizeof m_bottom;
        return out;
    }
    CPhyEyeParser m_parser;
    EyePixel m_pixels[16];
    std::uint32_t m_size[10] = {};
    char m_top[kEyeLabelCapacity] = {};
    char m_bottom[kEyeLabelCapacity] = {};
};

TEST_F(PhyEyeLabels, BottomTextsPerLayout)
{
    struct Case {
        const char* name;
        Op op;
        std::int32_t word19;
        std::int32_t eh, ew;
        const char* bottom;
    };
    const Case cases[] = {
        {"E16 physical", &CPhyEyeParser::E16_GetEyeImage, 0xE16, 10, 30, "eh=12.5mV ew=0.86UI"},
        {"E16 LSB", &CPhyEyeParser::E16_GetEyeImage, 0, 10, 30, "eh=10LSB ew=0.86UI"},
        {"E25", &CPhyEyeParser::E25_GetEyeImage, 0xE16, 10, 30, "eh=10LSB ew=0.86UI"},
        {"generic", &CPhyEyeParser::GetEyeImage, 0, 10, 30, "eh=10LSB ew=0.71UI"},
        {"C10 by word 19", &CPhyEyeParser::GetEyeImage, 0xC1, 100, 30, "eh=11.7mV ew=0.71UI"},
    };
    for (const Case& c : cases) {
        setWords({{19, c.word19}}, c.eh, c.ew);
        EXPECT_EQ(labels(c.op).second, c.bottom) << c.name;
    }
}

TEST_F(PhyEyeLabels, TopTextsPerLayout)
{
    setWords({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, -6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}}, 1, 1);
    EXPECT_EQ(labels(&CPhyEyeParser::E25_GetEyeImage).first, "att=1 vga=2 boost=3 pole=4\ntap[1:5]=(5, -6, 7, 8, 9) fom=10\n");

    setWords({{1, 3}, {2, 7}, {7, 12}, {9, 40}, {4, 4}, {5, 3}, {19, 0xC1}}, 1, 1);
    EXPECT_EQ(labels(&CPhyEyeParser::GetEyeImage).first, "[ATT,DC] IQ = [3,7] -12\nFOM H[1..2] = 40 [4.1, 1.2] ");

    setWords({{0, -1500}, {1, 2000}, {2, 1500}, {3, 250}, {4, 1}, {5, 2}, {6, 3}, {23, 7000}}, 1, 1);
    EXPECT_EQ(labels(&CPhyEyeParser::E32_GetEyeImage).first,
              "[VGA,CTLEIDX] IQ = [-1 2]  1.5\nH0 H[1,2,3] EA= 0.25 [0.001, 0.002, 0.003] 7\n");
    setWords({{26, 0x59EED}, {27, 16000}}, 1, 1);
    const std::string top = labels(&CPhyEyeParser::E32_GetEyeImage).first;
    EXPECT_EQ(top.substr(0, top.find('\n')), "[VGA,CTLEIDX] IQ = [0 0]  0 Rate=16Gbps ");
    setWords({{20, 1500}, {21, -2500}, {13, 40000}, {14, 5000}, {11, 10000}, {12, 50000}}, 1, 1);
    EXPECT_EQ(labels(&CPhyEyeParser::E32_GetEyeImage).second, "topPk=1.5 botPk=-2.5 top=40 bot=5 left=10 right=50 ");
}

TEST_F(PhyEyeLabels, InvertedScaleLayout)
{
    // The measurements come from an inverted-scale parse: heights at rows 70 and 55, widths at 36 and 60.
    std::vector<std::int32_t> b1(3 + 127 * 96, 0), b2(127 * 96 + 17, 0);
    b1[0] = 127;
    b1[1] = 96;
    b1[3 + 70 * 96 + 48] = 5;
    b1[3 + 55 * 96 + 48] = 5;
    b2[63 * 96 + 36] = 5;
    b2[63 * 96 + 60] = 5;
    const std::int32_t words[17] = {10, 2, 5, 512, 1, 2, 3, 4, 5, 24, 5, 2, 1, 16000, 256, 4, 0};
    std::copy(std::begin(words), std::end(words), b2.begin() + 127 * 96);
    EyeParseArgs a;
    a.pbuffer1 = b1.data();
    a.words1 = b1.size();
    a.pbuffer2 = b2.data();
    a.words2 = b2.size();
    m_parser.INV_parse_phy_eye_image_from_buffer(a);
    EyePixel pixels[127 * 96];
    EyeImageOut out = output();
    out.pixels = pixels;
    out.pixelCapacity = 127 * 96;
    ASSERT_EQ(m_parser.INV_GetEyeImage(out), 1);
    EXPECT_EQ(std::string(m_top), "[VGA,POLE,DC] IQ=[10, 5, 2] 0.5 speed=16.0 gbps  link=4\n"
                                  "FOM h[0] h[1:5]=0.50 1.00 [ 1, 2, 3, 4, 5] \n");
    EXPECT_EQ(std::string(m_bottom), "eh=37.5 vmargin=17 ew=0.50 left=-0.25 right=0.25 ");
    EXPECT_EQ((std::vector<std::uint32_t>(m_size, m_size + 10)),
              (std::vector<std::uint32_t>{127, 96, 36, 63, 48, 70, 60, 63, 48, 55}));
    EXPECT_TRUE(logHas(" pImageLabelTop: [VGA,POLE,DC] IQ=[10, 5, 2] 0.5 speed=16.0"));

    // Without speed and link the first line ends after the DC figure; word 11 other than 2 picks the
    // generic layout, word 19 0xC1 then the C10 one.
    b2[127 * 96 + 13] = 0;
    b2[127 * 96 + 15] = 0;
    m_parser.INV_parse_phy_eye_image_from_buffer(a);
    ASSERT_EQ(m_parser.INV_GetEyeImage(out), 1);
    EXPECT_EQ(std::string(m_top).substr(0, std::string(m_top).find('\n')), "[VGA,POLE,DC] IQ=[10, 5, 2] 0.5 ");
    b2[127 * 96 + 11] = 0;
    m_parser.INV_parse_phy_eye_image_from_buffer(a);
    ASSERT_EQ(m_parser.INV_GetEyeImage(out), 1);
    EXPECT_EQ(std::string(m_top).rfind("att=10 vga=2", 0), 0u);
}

TEST_F(PhyEyeLabels, NullOutputsSmallCapacitiesAndNoImage)
{
    EyeImageOut out = output();
    EXPECT_EQ(m_parser.GetEyeImage(out), 0);  // no image yet
    EXPECT_EQ(std::string(m_top), "");
    setWords({{19, 0}}, 10, 30);
    out.pixels = nullptr;
    EXPECT_EQ(m_parser.E16_GetEyeImage(out), 0);
    EXPECT_EQ(m_size[0], 0u);  // nothing written without a pixel array
    // A pixel capacity below the image answers 0 after the size record, so callers can ask the size.
    out = output();
    out.pixelCapacity = 3;
    EXPECT_EQ(m_parser.E16_GetEyeImage(out), 0);
    EXPECT_EQ(m_size[0], 2u);
    EXPECT_EQ(m_size[1], 2u);
    // Absent label buffers are skipped; small ones end their text inside.
    out = output();
    out.pImageLabelTop = nullptr;
    out.bottomCapacity = 6;
    EXPECT_EQ(m_parser.E16_GetEyeImage(out), 1);
    EXPECT_EQ(std::string(m_bottom), "eh=10");
}

TEST_F(PhyEyeLabels, ZeroHeightImageCopiesNothing)
{
    setImage(m_parser, {});
    EyeImageOut out = output();
    m_size[0] = 77;
    EXPECT_EQ(m_parser.GetEyeImage(out), 1);
    EXPECT_EQ(m_size[0], 0u);
}

} // namespace
