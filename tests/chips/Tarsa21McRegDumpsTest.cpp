// The Tarsa21 register dumps on the simulated memory controller: the PHY indirect dump, the UMC and PHY
// list dumps, the fixed APB dumps and the APB range table, read back from the working directory.
#include "Tarsa21McTuningSim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace hvx::test {
namespace {

using Tarsa21McRegDumpsTest = Tarsa21McWorkDirTest;

std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

std::string pad(const std::string& text, std::size_t width)
{
    return CTarsa21McControl::PadRight(text, width);
}

std::string hexCell(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x  ", value);
    return text;
}

// The line of a dump that starts with a label, or an empty text.
std::string rowOf(const std::vector<std::string>& rows, const std::string& label)
{
    for (const std::string& row : rows)
        if (row.rfind(label + " ", 0) == 0)
            return row;
    return {};
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

hvx::platform::sim::Gddr6McSpec withoutUmc3()
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.channelMask = 0xFF3F;
    return spec;
}

TEST_F(Tarsa21McRegDumpsTest, PhyIndirectDumpGroupsAndColumns)
{
    build(withoutUmc3());
    const std::string allUmcs = std::string(38, ' ') + "   UMC0        UMC1        UMC2        UMC4     "
                                                       "   UMC5        UMC6        UMC7     ";
    struct Case {
        std::uint32_t mask, selector;
        std::size_t lines;
        std::string header;
        std::size_t columns;
    };
    const Case cases[] = {
        {0, 0xFFFF, 1 + 1 + 175, allUmcs, 7},
        {0xFFF, 0xFFFF, 1 + 12 + 188 + 1 + 175, allUmcs, 7},
        {0xF000, 0x12345, 1 + 1 + 175, allUmcs, 7},
        {0x3, 2, 1 + 2 + 20 + 1 + 175, std::string(38, ' ') + "   UMC2     ", 1},
        {0x800, 3, 1 + 1 + 12 + 1 + 175, std::string(38, ' '), 0}, // UMC 3 is disabled
        {0x1, 8, 1 + 1 + 8 + 1 + 175, std::string(38, ' '), 0},
    };
    for (const Case& c : cases) {
        std::uint32_t p[2] = {c.mask, c.selector};
        EXPECT_TRUE(m_control->MiscFunctions(60, p, nullptr));
        EXPECT_EQ(out(), "Register dump file : PHY_IND_DUMP\n");
        const auto rows = fileLines(m_dir.file("PHY_IND_DUMP.txt"));
        ASSERT_EQ(rows.size(), c.lines) << c.mask;
        EXPECT_EQ(rows[0], c.header) << c.mask;
        std::size_t banners = 0;
        std::set<std::string> labels;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i][0] == '-') {
                ++banners;
                continue;
            }
            labels.insert(rows[i].substr(0, rows[i].find(' ')));
            EXPECT_EQ(rows[i].size(), 37 + 12 * c.columns) << rows[i];
        }
        // Every register of a dump has its own label.
        EXPECT_EQ(labels.size(), rows.size() - 1 - banners) << c.mask;
    }
    // The fixed block follows the 50-dash separator in every dump.
    const auto rows = fileLines(m_dir.file("PHY_IND_DUMP.txt"));
    EXPECT_EQ(rows[rows.size() - 176], std::string(50, '-'));
}

TEST_F(Tarsa21McRegDumpsTest, PhyIndirectDumpReadsEachRowsRegister)
{
    build();
    const std::pair<const char*, std::uint32_t> rows[] = {
        {"ACMD_TX_EQ_BOOSTER_CH0", 0x1512F},
        {"ACMD_TX_EQ_BOOSTER_CH1", 0x1513F},
        {"DQB1H_TX_EQ_BOOSTER_CH1", 0x15135},
        {"ADD0_RXCLKDLY_CH1", 0x151B3},
        {"ADDR2_TXCLKDLY_CH0", 0x151CB},
        {"DQB0_CNTL_TX_SELF_PT_CH0", 0x1510A},
        {"DQB0_CNTL_TX_SELF_PT_CH1", 0x1511A},
        {"ADDR1_TX_SELF_PT_CH0", 0x15167},
        {"DQB1_CNTL_OFFSET_DAC_3_CTRL_CH0", 0x151EE},
        {"EDC_OFFSET_DAC_3_CTRL_CH1", 0x150F3},
        {"DQB1H_RX_BIAS_CTRL_CH1", 0x15237},
        {"DQB0_CNTL_RX_BIAS_CTRL_CH0", 0x1520B},
        {"ADDR2_PHYC_TESTMODE_CH0", 0x151EB},
        {"ACMD_PHYS_TESTMODE_CH1", 0x1511F},
        {"DQB1L_TRN_RESULT_REG_OFFSET_CH1", 0x150F4},
        {"DQB0H_OFFSET_DAC_2_CTRL_CH0", 0x151E1},
        {"DQB1_CNTL_DLANE_PWR_CTRL_CH1", 0x1515E},
        {"DQB0L_CM_DAC_23_CTRL_CH1", 0x150B8},
        {"DQB1H_RX_ATB_SEL_CH0", 0x1522D},
        {"DQB0_CNTL_TESTMODE_CH1", 0x15112},
    };
    for (const auto& [label, address] : rows) {
        m_mc->setReg(0, address, address ^ 0xA5000000u);
        m_mc->setReg(5, address, 0x1F);
    }
    std::uint32_t p[2] = {0xFFF, 0xFFFF};
    ASSERT_TRUE(m_control->MiscFunctions(60, p, nullptr));
    const auto dump = fileLines(m_dir.file("PHY_IND_DUMP.txt"));
    for (const auto& [label, address] : rows) {
        const std::string row = rowOf(dump, label);
        ASSERT_FALSE(row.empty()) << label;
        EXPECT_EQ(row.substr(0, 37 + 12), pad(label, 37) + hexCell(address ^ 0xA5000000u)) << label;
        EXPECT_EQ(row.substr(37 + 5 * 12, 12), "0x0000001f  ") << label;
    }
    // The phase rows read the lanes' phase registers.
    const std::string phase = rowOf(dump, "UMC_PHY_IND_DQB0_CNTL_RXPHASE_MR_CH1");
    EXPECT_EQ(phase.substr(37, 12), hexCell(m_control->UMCReg_Read_UMC(0x1519A, 0)));
    // The dump begins as the groups' bit order has it.
    EXPECT_EQ(dump[1], "------------------------ ADDRTXEQ ------------------------");
    EXPECT_EQ(dump[2].substr(0, 37), pad("ACMD_TX_EQ_BOOSTER_CH0", 37));
    EXPECT_EQ(dump[10], "------------------------ TXEQ ------------------------");
    EXPECT_EQ(dump[11].substr(0, 37), pad("DQB0_CNTL_TX_EQ_BOOSTER_CH0", 37));
}

TEST_F(Tarsa21McRegDumpsTest, DumpsThatCannotCreateTheirFileAnswerFalse)
{
    build();
    struct Case {
        std::uint32_t command;
        const char* file;
    };
    const Case cases[] = {{60, "PHY_IND_DUMP.txt"},
                          {73, "UMC_DUMP.log"},
                          {30, "APB_dump_MPHY.log"},
                          {74, "PHY_CSR_DUMP.log"},
                          {64, "MPLL_DUMP.log"}};
    writeFile(m_dir.file("QN21_UMC_Reg_List.txt"), "REG 0x1400C\n");
    writeFile(m_dir.file("phy.txt"), "1 REG 0x255\n");
    char list[] = "phy.txt";
    for (const Case& c : cases) {
        ASSERT_EQ(::mkdir(m_dir.file(c.file).c_str(), 0700), 0);
        std::uint32_t p[2] = {0, 0xFFFF};
        EXPECT_FALSE(m_control->MiscFunctions(c.command, p, list)) << c.command;
        EXPECT_NE(out().find(std::string("Cannot create ") + c.file + "\n"), std::string::npos) << c.command;
        ASSERT_EQ(::rmdir(m_dir.file(c.file).c_str()), 0);
    }
}

TEST_F(Tarsa21McRegDumpsTest, UmcDumpBlocksAndMethods)
{
    build(withoutUmc3());
    writeFile(m_dir.file("QN21_UMC_Reg_List.txt"), "# comment 0x1400C\n"
                                                   "\n"
                                                   "Single\n"
                                                   "PRE_BLOCK, 0x14051, ignored\n"
                                                   "== Registers from G6SHIM block ==\n"
                                                   "G6_REG 0x15050\n"
                                                   "Registers from UMCMP block\n"
                                                   "MP_REG ,0x17C01\n"
                                                   "Registers from UMCCH block\n"
                                                   "CH_REG,0x14051\r\n");
    const std::uint32_t channels = m_control->nTotalActiveChannels;
    ASSERT_EQ(channels, 14u);
    for (std::uint32_t c = 0; c < 16; ++c)
        m_control->UMCCHReg_Write_CH(0x14051, 0x100 + c, c);
    for (unsigned u = 0; u < 8; ++u) {
        m_mc->setReg(u, 0x15050, 0x50 + u);
        m_control->SramWrite(0x80000004, 0xC0DE00 + u, u);
    }
    EXPECT_TRUE(m_control->MiscFunctions(73, nullptr, nullptr));
    EXPECT_EQ(out(), "Dumping all UMC registers to a file...\nAll UMC registers are dumped to UMC_DUMP.log\n");
    const auto rows = fileLines(m_dir.file("UMC_DUMP.log"));
    std::string perChannel, perUmc, sram, channelHeads, umcHeads;
    // The channels of the channel map: UMC 3's two are not among them.
    for (std::uint32_t i = 0; i < channels; ++i) {
        const std::uint32_t c = m_control->ChannelList[i];
        EXPECT_NE(c / 2, 3u);
        perChannel += hexCell(0x100 + c);
        char head[32];
        std::snprintf(head, sizeof head, "   CH%02u     ", c);
        channelHeads += head;
    }
    for (unsigned u : {0, 1, 2, 4, 5, 6, 7}) {
        perUmc += hexCell(0x50 + u);
        sram += hexCell(0xC0DE00 + u);
        umcHeads += "   UMC" + std::to_string(u) + "     ";
    }
    const std::vector<std::string> expected = {
        pad("PRE_BLOCK", 50) + perChannel,
        std::string(128, '='),
        "Registers from G6SHIM block",
        std::string(128, '='),
        std::string(50, ' ') + umcHeads,
        pad("G6_REG", 50) + perUmc,
        std::string(128, '='),
        "Registers from UMCMP block",
        std::string(128, '='),
        std::string(50, ' ') + umcHeads,
        pad("MP_REG", 50) + sram,
        std::string(224, '='),
        "Registers from UMCCH block",
        std::string(224, '='),
        std::string(50, ' ') + channelHeads,
        pad("CH_REG", 50) + perChannel,
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(Tarsa21McRegDumpsTest, UmcDumpListByChip)
{
    build({}, kTarsa23Id);
    EXPECT_FALSE(m_control->MiscFunctions(73, nullptr, nullptr));
    EXPECT_EQ(out(), "QN23_UMC_Reg_List.txt file not found\n");
    EXPECT_EQ(readFile(m_dir.file("UMC_DUMP.log")), "");
}

TEST_F(Tarsa21McRegDumpsTest, PhyListDumpSelectors)
{
    build(withoutUmc3());
    m_mc->setPhy(0, 15, 0x270, 0x1B);
    m_mc->setPhy(2, 15, 0x270, 0x2B);
    m_mc->setPhy(0, 30, 0x255, 0xD0);
    m_mc->setPhy(7, 30, 0x255, 0xD7);
    writeFile(m_dir.file("phy.txt"), "1,MC_MPHY_REFCLK,0x270,extra\n"
                                     "2 DPHY_CTRL 0x255\r\n"
                                     "3,short\n"
                                     "\n");
    char list[] = "phy.txt";
    EXPECT_TRUE(m_control->MiscFunctions(74, nullptr, list));
    EXPECT_EQ(out(), "Registers are dumped to PHY_CSR_DUMP.log\n");
    const auto rows = fileLines(m_dir.file("PHY_CSR_DUMP.log"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], std::string(45, ' ') + "   UMC0        UMC1        UMC2        UMC4        UMC5     "
                                              "   UMC6        UMC7     ");
    EXPECT_EQ(rows[1].substr(0, 45 + 36), pad("MC_MPHY_REFCLK", 45) + hexCell(0x1B) + hexCell(0) + hexCell(0x2B));
    EXPECT_EQ(rows[2].substr(0, 45 + 12), pad("DPHY_CTRL", 45) + hexCell(0xD0));
    EXPECT_EQ(rows[2].substr(45 + 6 * 12), hexCell(0xD7));
    char missing[] = "none.txt";
    EXPECT_FALSE(m_control->MiscFunctions(74, nullptr, missing));
    EXPECT_EQ(out(), "none.txt file not found\n");
    EXPECT_EQ(fileLines(m_dir.file("PHY_CSR_DUMP.log")).size(), 1u);
    EXPECT_FALSE(m_control->MiscFunctions(74, nullptr, nullptr));
}

TEST_F(Tarsa21McRegDumpsTest, FixedApbDumps)
{
    build();
    m_mc->setPhy(0, 15, 0x800, 0xAB);
    m_mc->setPhy(0, 15, 0x38D, 0x5);
    m_mc->setPhy(0, 30, 0x744, 0x7E);
    EXPECT_TRUE(m_control->MiscFunctions(30, nullptr, nullptr));
    EXPECT_EQ(out(), "APHY registers dumped to APB_dump_APHY.log\n"
                     "MPHY registers dumped to APB_dump_MPHY.log\n"
                     "DPHY registers dumped to APB_dump_DPHY.log\n");
    const auto aphy = fileLines(m_dir.file("APB_dump_APHY.log"));
    const auto mphy = fileLines(m_dir.file("APB_dump_MPHY.log"));
    const auto dphy = fileLines(m_dir.file("APB_dump_DPHY.log"));
    ASSERT_EQ(aphy.size(), 1307u);
    ASSERT_EQ(mphy.size(), 910u);
    ASSERT_EQ(dphy.size(), 1861u);
    EXPECT_EQ(aphy.front(), "addr:0x800 read:0xab");
    EXPECT_EQ(aphy.back(), "addr:0xd1a read:0x0");
    EXPECT_EQ(mphy.front(), "addr:0x0 read:0x0");
    EXPECT_EQ(mphy.back(), "addr:0x38d read:0x5");
    EXPECT_EQ(dphy.back(), "addr:0x744 read:0x7e");
}

TEST_F(Tarsa21McRegDumpsTest, ApbRangeTable)
{
    build(withoutUmc3());
    m_mc->setPhy(2, 27, 0x10, 0x27);
    m_mc->setPhy(2, 27, 0x11, 0x28);
    m_mc->setPhy(2, 15, 0x10, 0xAA);
    struct Case {
        std::uint32_t p[4];
        bool answer;
        std::string text;
    };
    const Case cases[] = {
        {{27, 0x10, 0x11, 2}, true, std::string(8, ' ') + "   UMC2     \n0x0010  0x00000027  \n0x0011  0x00000028  \n"},
        {{27, 5, 4, 0xFFFF},
         true,
         std::string(8, ' ') +
             "   UMC0        UMC1        UMC2        UMC4        UMC5        UMC6        UMC7     \n"},
        {{27, 0x10, 0x10, 3}, true, std::string(8, ' ') + "\n0x0010  \n"},
        {{27, 0xFFFF0, 0x1000000, 2}, false, ""},
        {{27, 0, 0x10000, 2}, false, ""},
    };
    for (const Case& c : cases) {
        std::uint32_t p[4] = {c.p[0], c.p[1], c.p[2], c.p[3]};
        EXPECT_EQ(m_control->MiscFunctions(76, p, nullptr), c.answer) << c.p[1];
        EXPECT_EQ(out(), c.text) << c.p[1];
    }
    // The A-PHY access has its own target back afterwards.
    EXPECT_EQ(m_control->ApbPhyCsrRead(0x10, 2, CTarsa21McControl::kAphy), 0xAAu);
}

} // namespace
} // namespace hvx::test
