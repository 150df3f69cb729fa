// The Tarsa21 memory controller's console help and DRAM timing dump on a simulated GPU.
#include "Tarsa21McSim.h"
#include "api/VestrelMC.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

using hvx::platform::sim::Gddr6McModel;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

class Tarsa21McHelpTest : public Tarsa21McTest {};

TEST_F(Tarsa21McHelpTest, PublicHelpAloneOrWithTheInternalLines)
{
    build();
    EXPECT_TRUE(m_control->Help(false));
    const std::vector<std::string> shown = lines(out());
    ASSERT_EQ(shown.size(), 24u);
    EXPECT_EQ(shown.front(), "UMC Functions");
    EXPECT_EQ(shown[1], " ");
    EXPECT_EQ(shown[13], "  -mcedcmon=<r|w>   Reset the EDC performance counters for read/write cmds and redc/wedc "
                         "regardless of r or w option");
    EXPECT_EQ(shown.back(), "  -mceccerrcntr Display ECC Error Counter");
    EXPECT_EQ(VESTREL_MC_Help(m_device->GetVestrelHandle(), 1), 0);
    const std::vector<std::string> all = lines(out());
    ASSERT_EQ(all.size(), 24u + 22u);
    EXPECT_EQ(all[24], " ");
    EXPECT_EQ(all[25], "KYV Internal Only:");
    EXPECT_EQ(all[27], "  -mcapbr aphy|mphy|dphy addr [UMC]:  APB PHY CSR read for the spcified UMC or UMC0");
    EXPECT_EQ(all.back(), "  -mcoutlierpstateend=<val>        Set end memory pstate for retrain (should be used along "
                          "with -mcoutlierpstatestart option)");
}

TEST_F(Tarsa21McHelpTest, DramTimingDumpReadsTheCurrentStatesCopy)
{
    build();
    // The copy of DPM state 3 (64 registers per state): configuration 0x150, DramTiming1 CL 24.
    const std::uint32_t copy = 3 * 64;
    m_mc->setReg(0, 0x14087 + copy, 0xABC00000u | 3u << 15 | 5u); // DramTiming7: tMAW, tCRCRWL, tPPD
    m_mc->setReg(0, 0x14098 + copy, 0x7FF);                       // TrfcTimingCS01
    m_mc->setReg(0, 0x14087, 0); // another state's copy is not read
    EXPECT_EQ(VESTREL_MC_MiscFunctions(m_device->GetVestrelHandle(), 58, nullptr, nullptr), 0);
    const std::vector<std::string> shown = lines(out());
    ASSERT_EQ(shown.size(), 2u + 64u);
    EXPECT_EQ(shown[0], "Bank Group Enabled");
    EXPECT_EQ(shown[1], "DRAM Clock = 4000");
    EXPECT_EQ(shown[2], "DRAMTIMING1.TCL (CL) = 24");
    EXPECT_EQ(shown[2 + 17], "DRAMTIMING7.TPPD (tPPD) = 5");
    EXPECT_EQ(shown[2 + 20], "DRAMTIMING7.TCRCRWL (tCRCRWL) = 3");
    EXPECT_EQ(shown[2 + 21], "DRAMTIMING7.TRCPAGE (tMAW) = 2748");
    EXPECT_EQ(shown.back(), "TRFCTIMNGCS01.TRFC (tRFC) = 2047");
    // A board without bank groups at another DPM state.
    m_mc->setDpmState(0);
    m_mc->setReg(0, 0x14080, 0x020);
    m_control->DumpDramTimings();
    const std::vector<std::string> state0 = lines(out());
    ASSERT_GE(state0.size(), 2u);
    EXPECT_EQ(state0[0], "Bank Group Disabled");
    EXPECT_EQ(state0[1], "DRAM Clock = 1600");
}

} // namespace
} // namespace hvx::test
