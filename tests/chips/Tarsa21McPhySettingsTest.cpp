// The Tarsa21 D-PHY and DRAM mode-register settings on the simulated memory controller.
#include "Tarsa21McTuningSim.h"

#include <gtest/gtest.h>

#include <algorithm>
namespace hvx::test {
namespace {

using Tarsa21McPhySettingsTest = Tarsa21McTuningTest;

TEST_F(Tarsa21McPhySettingsTest, DphyWritesByUmcMask)
{
    build();
    // Above 254: one broadcast write reaching every UMC, one line.
    m_control->m_nUmcSelectMask = 0xFF;
    EXPECT_TRUE(set(106, 0, 0x7A));
    for (unsigned u = 0; u < 8; ++u)
        EXPECT_EQ(m_mc->phy(u, 16, 0x504), 0x3Au) << u;
    EXPECT_EQ(lines(), std::vector<std::string>{"SetGPUTermStrength - 0x504(DPHY) : 0x3a"});
    // 0xFE: UMCs 1 to 7 one by one.
    m_control->m_nUmcSelectMask = 0xFE;
    EXPECT_TRUE(set(111, 0, 0x1F));
    EXPECT_EQ(m_mc->phy(0, 16, 0x50C), 0u);
    for (unsigned u = 1; u < 8; ++u)
        EXPECT_EQ(m_mc->phy(u, 16, 0x50C), 0xFu) << u;
    EXPECT_EQ(lines().size(), 7u);
    std::int32_t value = 0;
    EXPECT_TRUE(get(111, 0, value)); // the Get reads six bits through the broadcast instance (UMC 0)
    EXPECT_EQ(value, 0);
    m_mc->setPhy(0, 30, 0x50C, 0x2F);
    EXPECT_TRUE(get(111, 0, value));
    EXPECT_EQ(value, 0x2F);
    // The drive strength reads back what it set (through the D-PHY); kind 2 writes nothing.
    m_control->m_nUmcSelectMask = 0xFFFF;
    EXPECT_TRUE(set(105, 3, 0x15));
    EXPECT_TRUE(get(105, 0, value));
    EXPECT_EQ(value, 0x15);
    EXPECT_TRUE(set(105, 1, 0x2A));
    EXPECT_TRUE(get(105, 1, value));
    EXPECT_EQ(value, 0x2A);
    lines();
    EXPECT_TRUE(set(105, 2, 0x3));
    EXPECT_TRUE(lines().empty());
}

TEST_F(Tarsa21McPhySettingsTest, DphyComposedWords)
{
    struct Case {
        std::uint32_t id, kind;
        std::int32_t value;
        std::uint32_t address, old, written;
        const char* line;
    };
    const Case cases[] = {
        {104, 0, 0x1B, 0x424, 0xF5, 0xEB, "SetGPUTxEqualizer - 0x424(DPHY) : 0xeb"},
        {104, 1, 0x1B, 0x424, 0xE5, 0xF5, "SetGPUTxEqualizer - 0x424(DPHY) : 0xf5"},
        {107, 0, 0x6, 0x498, 0xEF, 0xF2, "SetTXDEEMPStr - 0x498(DPHY) : 0xf2"},
        {108, 1, 0xD, 0x4A6, 0xF2, 0xFD, "SetGPURxEqualizer - 0x4a6(DPHY) : 0xfd"},
        {108, 0, 0xD, 0x4A6, 0xFE, 0x06, "SetGPURxEqualizer - 0x4a6(DPHY) : 0x6"},
        {126, 0, 0xD, 0x449, 0xF0, 0xF5, "SetTXCLKDelay - 0x449(DPHY)  0xf5"},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_mc->setPhy(0, 30, c.address, c.old);
        EXPECT_TRUE(set(c.id, c.kind, c.value));
        EXPECT_EQ(m_mc->phy(3, 16, c.address), c.written);
        EXPECT_EQ(lines(), std::vector<std::string>{c.line});
    }
    // The DFE switch writes five registers in order, and its Get reads the first tap's level.
    EXPECT_TRUE(set(110, 1, 0x25));
    const std::uint32_t taps[] = {0x4A8, 0x4A9, 0x4AA, 0x4AB, 0x4AF};
    const std::uint32_t on[] = {0x25, 0x05, 0x25, 0x05, 0xFF};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(m_mc->phy(2, 16, taps[i]), on[i]) << i;
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[4], "SetGPUDFE - 0x4af(DPHY) : 0xff");
    std::int32_t level = 0x77;
    EXPECT_TRUE(get(110, 0, level));
    EXPECT_EQ(level, 5);
    EXPECT_TRUE(set(110, 0, 0x25));
    EXPECT_EQ(m_mc->phy(2, 16, 0x4A8), 0u);
    EXPECT_EQ(m_mc->phy(2, 16, 0x4AF), 0xCu);
    EXPECT_EQ(lines()[4], "DisableGPUDFE - 0x4af(DPHY) : 0xc");
}

TEST_F(Tarsa21McPhySettingsTest, DramSettingsMapSignedOffsets)
{
    struct Case {
        std::int32_t value;
        std::uint32_t code3, code4;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {3, 3, 0}, {4, 0, 0}, {-1, 7, 15}, {-4, 4, 12},
                          {-5, 0, 11}, {-7, 0, 9}, {-8, 0, 0}, {7, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CTarsa21McControl::SignedCode3(c.value), c.code3) << c.value;
        EXPECT_EQ(CTarsa21McControl::SignedCode4(c.value), c.code4) << c.value;
    }
    build();
    // Through the model and back: the data termination offset -2 and the VREFC offset -1.
    EXPECT_TRUE(set(116, 0, -2));
    std::int32_t value = 0;
    EXPECT_TRUE(get(116, 0, value));
    EXPECT_EQ(value, -2);
    EXPECT_TRUE(set(125, 0, -1));
    EXPECT_TRUE(get(125, 0, value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(set(125, 0, 3));
    EXPECT_TRUE(get(125, 0, value));
    EXPECT_EQ(value, 0);
    // Per-UMC writes skip the UMCs the mask leaves out.
    m_control->m_nUmcSelectMask = 0x4;
    const std::size_t before = m_mc->commands(1).size();
    EXPECT_TRUE(set(119, 0, 9));
    EXPECT_EQ(m_mc->commands(1).size(), before);
    EXPECT_GT(m_mc->commands(2).size(), before);
    EXPECT_TRUE(lines().empty());
}

TEST_F(Tarsa21McPhySettingsTest, ModeRegisterTableLeavesAbsentUmcsOut)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.channelMask = 0xFF3F; // UMC 3 absent
    build(spec);
    m_control->DumpModeRegisters();
    const std::string table = out();
    EXPECT_EQ(table.substr(0, table.find('\n')),
              "       UMC0    UMC1    UMC2    UMC4    UMC5    UMC6    UMC7   ");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 13);
    EXPECT_NE(table.find("\nMR00  0x"), std::string::npos);
    EXPECT_NE(table.find("\nMR11  0x"), std::string::npos);
}

} // namespace
} // namespace hvx::test
