// The Tarsa21 memory settings screen on the simulated memory controller, detailed and short.
#include "Tarsa21McTuningSim.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

std::string rowStarting(const std::vector<std::string>& rows, const std::string& label)
{
    for (const std::string& row : rows)
        if (row.rfind(label, 0) == 0)
            return row;
    return "(missing " + label + ")";
}

class Tarsa21McSettingsDisplayTest : public Tarsa21McTuningTest {
protected:
    void seed()
    {
        for (unsigned u = 0; u < 8; ++u) {
            const std::pair<std::uint32_t, std::uint32_t> dphy[] = {
                {0x504, 0x6A}, {0x503, 0x15}, {0x502, 0x3},  {0x418, 0x2},  {0x458, 0xC}, {0x424, 0x13}, {0x464, 0x5},
                {0x426, 0xD},  {0x466, 0x2},  {0x427, 0xC1}, {0x428, 0x3F}, {0x500, 0x4}, {0x50E, 0x5},  {0x4A1, 0x9}};
            for (const auto& [address, value] : dphy)
                for (std::uint32_t block : {30u, 29u, 27u, 23u})
                    m_mc->setPhy(u, block, address, value);
            const std::pair<std::uint32_t, std::uint32_t> aphy[] = {
                {0x1D03, 0x7}, {0x1D02, 0x21}, {0xACC, 0x0}, {0x80C, 0x10}, {0x1809, 0x1C},
                {0x1808, 0x3}, {2, 0x10},      {3, 0x1},     {9, 0x85},     {10, 0x0C}};
            for (const auto& [address, value] : aphy)
                m_mc->setPhy(u, 15, address, value);
            // MR1 (low) and MR2 (high): drive offsets 0 and -2; MR6 (high): TX EQ 0xa/0x3, Vref code 0x40;
            // MR7 (low): 50 %; MR9 (high): DFE 0x34/0x12; MR10 (low): offset -2.
            m_mc->setReg(u, 0x15050, 0x0006u << 16 | 0x0004);
            m_mc->setReg(u, 0x15051, 0x3A40u << 16);
            m_mc->setReg(u, 0x15052, 0x1234u << 16 | 0x0040);
            m_mc->setReg(u, 0x15053, 0x000E);
        }
        seedGpuVref();
    }
};

TEST_F(Tarsa21McSettingsDisplayTest, ShortScreen)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.channelMask = 0xFF3F;
    build(spec);
    seed();
    EXPECT_TRUE(m_control->DisplaySettings(0));
    const auto rows = linesOf(out());
    ASSERT_GE(rows.size(), 16u);
    const std::vector<std::string> head(rows.begin(), rows.begin() + 12);
    const std::vector<std::string> expected = {
        "",
        "============+==== DQ ====+===  WCK ===+==== CK ====+==== CA ====",
        " GPU P-TERM :    0x2a",
        "GPU PSTR_OFF:    0x15    |    0x15    |    0x7    |    0x7    ",
        "GPU NSTR_OFF:    0x3    |    0x3    |    0x21    |    0x21    ",
        "TXDEEMP_PSTR:    0x2     |    0x2     ",
        "TXDEEMP_NSTR:    0x3     |    0x3     ",
        " GPU TX EQ  :    Auto    |    0x5     |    0x0     |    Auto",
        " GPU CTLE   :   0x5(en)  |   0x2(dis) |",
        "  GPUDFE    :    0x1f",
    };
    EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 10), expected);
    EXPECT_EQ(rows[10].substr(0, 13), "  DRAM STR  :");
    EXPECT_EQ(rows[10].substr(rows[10].size() - 8), "(-0/+-2)");
    EXPECT_EQ(rows[11], " MEM TX EQ  :  0xa - 0x3 |  0xa - 0x3");
    EXPECT_EQ(rows[12], "  DRAM DFE  :Byte0 - 0x34  Byte1 - 0x12");
    EXPECT_EQ(rows[13], std::string(125, '-'));
    EXPECT_EQ(rows[14], "");
    EXPECT_EQ(rows[15], std::string(10, ' ') + "CH_A0  CH_A1  CH_B0  CH_B1  CH_C0  CH_C1  CH_E0  CH_E1  CH_F0  CH_F1  "
                                               "CH_G0  CH_G1  CH_H0  CH_H1  ");
    EXPECT_EQ(rows[16].substr(0, 11 + 14), "GPU VREF   0x10   0x24   ");
    EXPECT_EQ(rows[17].substr(0, 11), "DRAM VREF  ");
    EXPECT_EQ(rows.size(), 18u);
    for (const char* detailedOnly : {"  WRITE DLY :", "  READ DLY  :", "  TX PHASE  :", "  RX PHASE  :",
                                     "   VREF     :", "  MEM ODT   :", "  MEM VREF  :", "---"})
        EXPECT_EQ(rowStarting(head, detailedOnly), std::string("(missing ") + detailedOnly + ")");
}

TEST_F(Tarsa21McSettingsDisplayTest, DetailedScreen)
{
    build();
    seed();
    EXPECT_TRUE(m_control->DisplaySettings(1));
    const auto rows = linesOf(out());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], std::string(43, '-') + "  MISC  " + std::string(43, '-'));
    EXPECT_EQ(rowStarting(rows, "RX/TX Phase"), "RX/TX Phase Update Logic : On");
    EXPECT_EQ(rowStarting(rows, "RX CDR Mode"), "RX CDR Mode : Hybrid CDR  | TX CDR : Off             ");
    EXPECT_EQ(rowStarting(rows, "TX PI DCC"),
              "TX PI DCC : On            | RX DPI DCC : Off          | TX/RX VREF PI DCC : Off   | "
              "RX EPI DCC : On          ");
    EXPECT_EQ(rowStarting(rows, "ZCAL CSR CTRL"), "ZCAL CSR CTRL : On        | ZCAL Enable : On         ");
    EXPECT_EQ(rowStarting(rows, "ZCAL DQ"), "ZCAL DQ PSTR/NSTR : 0x05/0x0c | ZCAL CA PSTR/NSTR : 0x05/0x0c");
    EXPECT_EQ(rowStarting(rows, std::string(20, ' ') + "(1)"),
              std::string(20, ' ') + "(1) - (1) | " + std::string(20, ' ') + "(1) - (1)");
    const std::string screen = [&] {
        std::string all;
        for (const std::string& row : rows)
            all += row + "\n";
        return all;
    }();
    EXPECT_NE(screen.find("| VDD Range : 1.35          | Half VREFD"), std::string::npos) << screen;
    EXPECT_EQ(rowStarting(rows, "  WRITE DLY :"), "  WRITE DLY :" + std::string(26, ' ') + "    0xc     |    0xc     ");
    EXPECT_EQ(rowStarting(rows, "  READ DLY  :"), "  READ DLY  :" + std::string(26, ' ') + "    0x3     |    0x3     ");
    EXPECT_EQ(rowStarting(rows, " GPU RX EQ  :"), " GPU RX EQ  :   0x5(en)  |   0x2(dis) |");
    EXPECT_EQ(rowStarting(rows, "   VREF     :"), "   VREF     :   0x41");
    EXPECT_EQ(rowStarting(rows, "MEM STRENGTH:").substr(0, 13), "MEM STRENGTH:");
    EXPECT_EQ(rowStarting(rows, "  MEM VREF  :"), "  MEM VREF  :0x40(1.0935) |0x40(1.0935) |   50%(+-2)  |   50%(+-2)");
    EXPECT_EQ(rowStarting(rows, "  MEM DFE   :"), "  MEM DFE   :Byte0 - 0x34  Byte1 - 0x12");
    // The model never answers flag 27: the last LP row starts with MEM LP2.
    EXPECT_EQ(rowStarting(rows, "VDDQ"), "(missing VDDQ)");
    EXPECT_EQ(rowStarting(rows, "MEM LP2 : ").substr(0, 10), "MEM LP2 : ");
    // Every banner after the first follows an empty line.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].rfind("-----", 0) == 0 && rows[i].size() < 125) {
            EXPECT_EQ(rows[i - 1], "") << rows[i];
        }
    }
}

} // namespace
} // namespace hvx::test
