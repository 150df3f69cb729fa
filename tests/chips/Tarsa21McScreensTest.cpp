// The Tarsa21 AC timing screen on the simulated memory controller.
#include "Tarsa21McSim.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class Tarsa21McScreensTest : public Tarsa21McTest {};

TEST_F(Tarsa21McScreensTest, AcTimingScreen)
{
    build();
    ASSERT_TRUE(m_control->DisplayAcParams("cl"));
    EXPECT_EQ(out(), "CAS Latency (Current=24): ");
    ASSERT_TRUE(m_control->DisplayAcParams("wl"));
    EXPECT_EQ(out(), "Write Latency (Current=4): ");
    ASSERT_TRUE(m_control->DisplayAcParams("xx"));
    EXPECT_EQ(out(), "");
    // DPM state 2's copies.
    m_mc->setReg(0, 0x14323, 2);
    m_mc->setReg(0, 0x14081 + 128, 0x3F2A1C17); // CL 0x17, tRAS 0x1C, tRCDRD 0x2A, tRCDWR 0x3F
    ASSERT_TRUE(m_control->DisplayAcParams(nullptr));
    const std::string screen = out();
    EXPECT_EQ(screen.rfind("Current AC Parameters Setting (", 0), 0u) << screen;
    EXPECT_NE(screen.find("   Bank Group        : Enabled\n   Gbps              : 12\n"
                          "   DRAM Clock        : 1600MHz\n   CL(CAS Latency)   = 23 Clock (ASIC)\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("   tRAS              = 28 \n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("   tRCDRD            = 42 \n   tRCDWR            = 63 \n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("   Burst Length      = 2 (ASIC) / 16 (DRAM)\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.substr(screen.size() - 26), "   tCCDMW            = 3 \n");
}

} // namespace
} // namespace hvx::test
