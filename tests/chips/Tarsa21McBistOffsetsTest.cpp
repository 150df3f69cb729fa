// The Tarsa21 BIST training-value offsets and the TXCLK delay per lane on the simulated memory controller.
#include "McPowerDouble.h"
#include "Tarsa21McTuningSim.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class Tarsa21McBistOffsetsTest : public Tarsa21McTuningTest {
protected:
    void buildOne()
    {
        hvx::platform::sim::Gddr6McSpec spec;
        spec.umcCount = 2;
        spec.channelMask = 0xC; // UMC 1 only
        build(spec);
    }
};

TEST_F(Tarsa21McBistOffsetsTest, RxAndTxFramesBetweenForcedStates)
{
    McPowerDouble power;
    buildOne();
    m_control->m_rxOffset = 3; // as SetRxOffset left it
    m_mc->setSram(1, 0x9F0, 0x123456FF);
    EXPECT_TRUE(set(163, 0, 5));
    EXPECT_EQ(m_mc->sram(1, 0x9F0), 0x12345601u); // a phase wraps
    EXPECT_EQ(m_mc->sram(1, 0xA84), 0x30u + 9 + 10 + 20 - 1 + 2); // lane 8 of channel 1 byte 1
    EXPECT_EQ(m_mc->sram(1, 0xA38), 0x39u);                      // lane 9 words are not walked
    EXPECT_EQ(m_control->m_rxOffset, 5);
    EXPECT_EQ(power.forced, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}, {1, 3}}));
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 38u);
    EXPECT_EQ(log[0], "Force DPM 0");
    EXPECT_EQ(log[1], "SetRxBISTOffset (UMC1) (Addr:0x9f0) 0x123456ff - 0x12345601");
    EXPECT_EQ(log[37], "Force DPM 3");
    // The offset already applied still forces both states and rewrites every word unchanged.
    power.forced.clear();
    EXPECT_TRUE(set(163, 0, 5));
    EXPECT_EQ(power.forced.size(), 2u);
    EXPECT_EQ(lines()[1], "SetRxBISTOffset (UMC1) (Addr:0x9f0) 0x12345601 - 0x12345601");
    EXPECT_TRUE(set(164, 0, -1));
    EXPECT_EQ(m_mc->sram(1, 0xB24), 0x83u - 1);
    EXPECT_EQ(lines().size(), 38u);
}

TEST_F(Tarsa21McBistOffsetsTest, VrefFramesSkipZeroBytesAndRefuseCodesOutOfRange)
{
    McPowerDouble power;
    buildOne();
    for (std::uint32_t a = 0xCB0; a <= 0xCDC; a += 4)
        m_mc->setSram(1, a, 0x40404040);
    m_mc->setSram(1, 0xCB0, 0x00400040); // zero bytes stay 0
    m_mc->setSram(1, 0xCB8, 0x77000000); // a low-byte word with bits 7:0 = 0: not written
    m_mc->setSram(1, 0xCB4, 0);          // written back as 0
    EXPECT_TRUE(set(165, 0, 2));
    EXPECT_EQ(m_mc->sram(1, 0xCB0), 0x00420042u);
    EXPECT_EQ(m_mc->sram(1, 0xCBC), 0x42424242u);
    EXPECT_EQ(m_mc->sram(1, 0xCC4), 0x40404042u);
    EXPECT_EQ(m_mc->sram(1, 0xCB8), 0x77000000u);
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 15u);
    EXPECT_EQ(log[1], "UMCCONFIG_11 (UMC1) : 0x1000");
    EXPECT_EQ(log[4], "SetGPUVrefBISTOffset (UMC1) (Addr:0xcb8) 0x77000000 - 0x77000000");
    EXPECT_EQ(config(1, 11), 0x1000u);
    // From 2 to -66 would take 0x42 below 1: refused whole, nothing forced or written, the offset kept.
    power.forced.clear();
    EXPECT_FALSE(set(165, 0, -66));
    EXPECT_TRUE(power.forced.empty());
    EXPECT_EQ(m_mc->sram(1, 0xCBC), 0x42424242u);
    EXPECT_TRUE(lines().empty());
    EXPECT_NE(this->log().find("SetGPUVrefBISTOffset - an offset of -66 takes a Vref code of UMC1 out of its range"),
              std::string::npos);
    EXPECT_TRUE(set(165, 0, -63));
    EXPECT_EQ(m_mc->sram(1, 0xCBC), 0x01010101u);
    lines();
    // DRAM: bits 31:24, zero words unwritten, at most 95; UMCCONFIG_36 bit 0 keeps UMCCONFIG_11.
    setConfig(1, 36, 1);
    for (std::uint32_t a = 0x940; a <= 0x9CC; a += 4)
        m_mc->setSram(1, a, 0x50000011);
    m_mc->setSram(1, 0x9E8, 0x11);
    m_mc->setSram(1, 0x9EC, 0x5E123456);
    EXPECT_FALSE(set(166, 0, 2));
    EXPECT_TRUE(set(166, 0, 1));
    EXPECT_EQ(m_mc->sram(1, 0x9EC), 0x5F123456u);
    EXPECT_EQ(m_mc->sram(1, 0x9CC), 0x51000011u);
    EXPECT_EQ(m_mc->sram(1, 0x9E8), 0x11u);
    log = lines();
    ASSERT_EQ(log.size(), 40u);
    EXPECT_EQ(log[1], "SetDRAMVrefBISTOffset (UMC1) (Addr:0x9e8) 0x11 - 0x11");
    // Each control keeps its own last offset.
    std::unique_ptr<CMcControl> copy(m_control->Clone());
    auto* second = dynamic_cast<CTarsa21McControl*>(copy.get());
    ASSERT_NE(second, nullptr);
    second->m_tuning.dramVrefBistOffset = 0;
    EXPECT_TRUE(second->SetDRAMVrefBISTOffset(0));
    EXPECT_EQ(m_control->m_tuning.dramVrefBistOffset, 1);
}

TEST_F(Tarsa21McBistOffsetsTest, RefusedWithoutAForcedDpmState)
{
    buildOne();
    m_mc->setSram(1, 0x9F0, 0x10);
    {
        NoPowerControl none;
        EXPECT_FALSE(set(163, 0, 4));
        EXPECT_NE(log().find("SetRxBISTOffset - no power-management control"), std::string::npos);
    }
    // The device's own Gavrel control, without firmware, refuses the force.
    EXPECT_FALSE(set(163, 0, 4));
    EXPECT_NE(log().find("SetRxBISTOffset - forcing memory DPM state 0 failed"), std::string::npos);
    McPowerDouble power;
    power.forceResult = 1;
    EXPECT_FALSE(set(163, 0, 4));
    EXPECT_EQ(m_mc->sram(1, 0x9F0), 0x10u);
    EXPECT_EQ(m_control->m_rxOffset, 0);
    EXPECT_TRUE(lines().empty());
}

TEST_F(Tarsa21McBistOffsetsTest, TxclkDelaySaveSetAndRestore)
{
    McPowerDouble power;
    power.dpmEnabled = false;
    buildOne();
    const std::uint32_t lane3ch1 = 0x009 + 0xC0 + 0x1000;
    m_control->ApbPhyCsrWrite(lane3ch1, 0xA7, 1, 0xAA);
    std::int32_t untouched = 0x55;
    EXPECT_TRUE(get(148, 3, untouched));
    EXPECT_EQ(untouched, 0x55);
    EXPECT_TRUE(set(148, 3, 0x1F));
    EXPECT_EQ(m_mc->phy(1, 15, lane3ch1), 0xAFu);
    EXPECT_EQ(lines().back(), "SetTXCLKDelayPerLane - UMC1 CH1 Lane3 0x10c9(APHY) : 0xaf");
    EXPECT_TRUE(set(148, 3, -1));
    EXPECT_EQ(m_mc->phy(1, 15, lane3ch1), 0xA7u);
    EXPECT_EQ(lines().back(), "(Restore)SetTXCLKDelayPerLane - UMC1 CH1 Lane3 0x10c9(APHY) : 0xa7");
    // Kind 15 restores lanes 11 and 12 from a save of kind 11 and 12; a kind never saved is refused.
    EXPECT_FALSE(set(148, 15, -1));
    m_control->ApbPhyCsrWrite(0x2C9 + 0x800, 0x02, 1, 0xAA);
    m_control->ApbPhyCsrWrite(0x309 + 0x800, 0x03, 1, 0xAA);
    EXPECT_TRUE(get(148, 11, untouched));
    EXPECT_TRUE(get(148, 12, untouched));
    EXPECT_TRUE(set(148, 15, 9));
    EXPECT_EQ(m_mc->phy(1, 15, 0x309 + 0x800), 0x9u);
    EXPECT_EQ(lines().size(), 4u);
    EXPECT_TRUE(set(148, 15, -1));
    EXPECT_EQ(m_mc->phy(1, 15, 0x2C9 + 0x800), 0x2u);
    EXPECT_EQ(m_mc->phy(1, 15, 0x309 + 0x800), 0x3u);
    EXPECT_FALSE(set(148, 18, 1));
    EXPECT_FALSE(set(148, 16, -1));
    // Kinds 16 and 17: UMCCONFIG_41's byte pairs, with a retrain between the two writes.
    setConfig(1, 41, 0x11223344);
    EXPECT_TRUE(get(148, 17, untouched));
    lines();
    EXPECT_TRUE(set(148, 16, 0x5A));
    EXPECT_EQ(config(1, 41), 0x5A005A00u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"UMC1 UMCCONFIG_41 : 0x11003300", "Retrain.....",
                                                 "UMC1 UMCCONFIG_41 : 0x5a005a00"}));
    EXPECT_TRUE(set(148, 17, -1));
    EXPECT_EQ(config(1, 41), 0x11223344u);
    EXPECT_EQ(lines(), std::vector<std::string>{"(Restore)UMC1 UMCCONFIG_41 : 0x11223344"});
}

} // namespace
} // namespace hvx::test
