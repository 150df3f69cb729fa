// The Tarsa21 GDDR6 information report and the MPLL register dump on the simulated memory controller.
#include "Tarsa21McTuningSim.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace hvx::test {
namespace {

using Tarsa21McInfoDumpTest = Tarsa21McWorkDirTest;

TEST(Tarsa21McDfs, DividerDecodes)
{
    const std::pair<std::uint32_t, double> cases[] = {{0x08, 2},  {0x0A, 2.5}, {0x40, 16}, {0x41, 16.5},
                                                      {0x60, 32}, {0x7E, 62},  {0x7F, 128}, {0x80, 0},
                                                      {0x1FF, 0}, {0x100, 0}};
    for (const auto& [control, divider] : cases)
        EXPECT_DOUBLE_EQ(CTarsa21McControl::DfsDivider(control), divider) << control;
}

TEST_F(Tarsa21McInfoDumpTest, MpllDumpFile)
{
    build();
    m_mc->setReg(0, 0x17272, 10000);
    m_mc->setReg(0, 0x17273, 5009);
    m_mc->setReg(0, 0x1723F, 0x0A);
    m_mc->setReg(0, 0x17249, 0x08);
    m_mc->setPhy(0, 15, 0x270, 0x1B);
    m_mc->setPhy(0, 15, 0x273, 0x7);
    m_mc->setPhy(0, 30, 0x5B3, 0xC4);
    std::uint32_t p[1] = {};
    EXPECT_TRUE(m_control->MiscFunctions(64, p, nullptr));
    EXPECT_EQ(out(), "MPLL Dump file : MPLL_DUMP.log\n");
    const std::string dump = readFile(m_dir.file("MPLL_DUMP.log"));
    std::vector<std::string> rows;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 5u + 1u + 14u + 7u);
    EXPECT_EQ(rows[0], CTarsa21McControl::PadRight("CLK1_CLK0_CURRENT_CNT_n0 (UCLK)", 37) + "1000MHz     ");
    EXPECT_EQ(rows[1], CTarsa21McControl::PadRight("CLK1_CLK1_CURRENT_CNT_n0 (UCLK_div)", 37) + "500MHz      ");
    EXPECT_EQ(rows[2], CTarsa21McControl::PadRight("CLK1_CLK0_DFS_CNTL_n0 (UCLK)", 37) + "2.5         ");
    EXPECT_EQ(rows[3], CTarsa21McControl::PadRight("CLK1_CLK1_DFS_CNTL_n0 (UCLK)", 37) + "2           ");
    EXPECT_EQ(rows[4], CTarsa21McControl::PadRight("N", 37) + "500         ");
    EXPECT_EQ(rows[5], "");
    EXPECT_EQ(rows[7], "MPHY_MPLL_REFCLK_DIV     0x1b      0x0       0x0       0x7       ");
    EXPECT_EQ(rows[19].substr(0, 25), "ACPLL_LF_C               ");
    EXPECT_EQ(rows[26], "BG_IBIAS_EN              0x0       0x0       0x0       0xc4      ");
    // A divider of 0 has no N; a file that cannot be made answers false.
    m_mc->setReg(0, 0x17249, 0x80);
    EXPECT_TRUE(m_control->DumpMPLLRegisters());
    EXPECT_NE(readFile(m_dir.file("MPLL_DUMP.log")).find(CTarsa21McControl::PadRight("N", 37) + "n/a"),
              std::string::npos);
    out();
    ASSERT_EQ(::unlink(m_dir.file("MPLL_DUMP.log").c_str()), 0);
    ASSERT_EQ(::mkdir(m_dir.file("MPLL_DUMP.log").c_str(), 0700), 0);
    EXPECT_FALSE(m_control->MiscFunctions(64, p, nullptr));
    EXPECT_EQ(out(), "Cannot create MPLL_DUMP.log\n");
    ASSERT_EQ(::rmdir(m_dir.file("MPLL_DUMP.log").c_str()), 0);
}

TEST_F(Tarsa21McInfoDumpTest, Gddr6InformationLines)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.channelMask = 0x00C9; // A0, B1, D0, D1
    spec.vendor = 6;
    spec.revision = 1;
    build(spec);
    m_gpu.regs->reg(0x50 * 4).value(0x316);
    m_mc->setTemperature(1, 52);
    m_mc->silentTemperature(3);
    std::uint32_t p[1] = {};
    EXPECT_TRUE(m_control->MiscFunctions(57, p, nullptr));
    const std::string report = out();
    std::vector<std::string> rows;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 5u) << report;
    EXPECT_EQ(rows[0].rfind("GDDR6 Information (", 0), 0u);
    EXPECT_EQ(rows[2].substr(0, 30), "CH B1: VID=0x00000006 SK HYNIX");
    EXPECT_EQ(rows[2].substr(rows[2].size() - 30), " Rev:0x1 Density:8Gb FIFO:6 52");
    EXPECT_EQ(rows[3].substr(0, 6), "CH D0:");
    EXPECT_EQ(rows[4].substr(rows[4].size() - 11), " FIFO:6 N/A");
}

} // namespace
} // namespace hvx::test
