// The Tarsa21 Rx/Tx phase tuning on the simulated memory controller: captures, offsets through the UMC
// step registers and the D-PHY lanes, restores, per-lane and SRAM offsets, the CDR wrappers and PPT.
#include "Tarsa21McTuningSim.h"
#include "platform/sim/models/Gddr6PhyLanes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hvx::test {
namespace {

using hvx::platform::sim::Gddr6McModel;
using hvx::platform::sim::Gddr6PhyLanes;

class Tarsa21McPhaseTuningTest : public Tarsa21McTuningTest {
protected:
    int rxMoved(unsigned u, unsigned c, unsigned b, unsigned l)
    {
        return static_cast<std::int8_t>(m_mc->lanes(u).rx(c, b, l) - Gddr6PhyLanes::InitialRx(c, b, l));
    }
    int txMoved(unsigned u, unsigned c, unsigned b, unsigned l)
    {
        return static_cast<std::int8_t>(m_mc->lanes(u).tx(c, b, l) - Gddr6PhyLanes::InitialTx(c, b, l));
    }
    bool contains(const std::vector<std::string>& log, const std::string& line)
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(Tarsa21McPhaseTuningTest, UmcModeStepsTheLanesAndRestoreReturnsThem)
{
    build();
    std::int32_t value = 5;
    EXPECT_TRUE(get(128, 0, value));
    EXPECT_EQ(value, 0);
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 32u);
    // Channel 0 byte 0 of UMC 0: lanes 0x30..0x39 in Gray code; addresses are register numbers.
    EXPECT_EQ(log[0], "RxPhase - UMC0 CH0 Byte0  Addr:0x15188 Val:0x2a2b2928  Addr:0x15189 Val:0x2c2d2f2e  "
                      "Addr:0x1518a Val:0x2524");
    EXPECT_EQ(log[4].substr(0, 42), "RxPhase - UMC1 CH0 Byte0  Addr:0x55188 Val");
    EXPECT_TRUE(get(127, 0, value));
    EXPECT_EQ(lines()[4].substr(0, 43), "TxPhase - UMC1 CH0 Byte0  Addr:0x154600 Val");
    EXPECT_TRUE(set(128, 0, 3));
    EXPECT_EQ(m_control->m_rxOffset, 3);
    for (unsigned l = 0; l < 9; ++l)
        EXPECT_EQ(rxMoved(6, 1, 1, l), 3) << l;
    EXPECT_EQ(rxMoved(6, 1, 1, 9), 0); // the EDC lane without the flag
    log = lines();
    ASSERT_EQ(log.size(), 32u);
    EXPECT_EQ(log[0], "SetRxOffset (3 steps) - UMC0 CH0 Byte0  Addr:0x545a0 Val:0x40404040  Addr:0x545a4 "
                      "Val:0x40404040  Addr:0x545a8 Val:0x3940");
    // Tx: lines count "times"; only the enabled channels move.
    m_control->m_nChannelSelectMask = 1u << 5;
    EXPECT_TRUE(set(127, 0, -2));
    EXPECT_EQ(txMoved(2, 1, 0, 4), -2);
    EXPECT_EQ(txMoved(2, 0, 0, 4), 0);
    log = lines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].substr(0, 39), "SetTxOffset (2 times) - UMC2 CH1 Byte0 ");
    // The same value again does nothing.
    EXPECT_TRUE(set(127, 0, -2));
    EXPECT_TRUE(lines().empty());
    // Restores return every lane and zero the tracked offsets.
    EXPECT_TRUE(set(128, static_cast<std::uint32_t>(-1), 0));
    EXPECT_TRUE(set(127, static_cast<std::uint32_t>(-1), 0));
    for (unsigned u = 0; u < 8; ++u)
        for (unsigned l = 0; l < 9; ++l) {
            EXPECT_EQ(rxMoved(u, 1, 1, l), 0);
            EXPECT_EQ(txMoved(u, 1, 0, l), 0);
        }
    EXPECT_EQ(m_control->m_rxOffset, 0);
    EXPECT_EQ(m_control->m_txOffset, 0);
}

TEST_F(Tarsa21McPhaseTuningTest, ChangesBeyondSixtyThreeStepsAndUncapturedRestoresAreRefused)
{
    build();
    EXPECT_FALSE(set(128, static_cast<std::uint32_t>(-1), 0)); // nothing captured yet
    EXPECT_NE(log().find("RestoreRxPhase - the phases were never captured"), std::string::npos);
    std::int32_t value = 0;
    EXPECT_TRUE(get(128, 0, value));
    lines();
    EXPECT_TRUE(set(128, 1, 10));
    EXPECT_FALSE(set(128, 1, 74));
    EXPECT_FALSE(set(128, 0, -54));
    EXPECT_FALSE(set(136, 0, -60));
    EXPECT_EQ(m_control->m_rxOffset, 10);
    EXPECT_EQ(rxMoved(0, 0, 0, 0), 10);
    EXPECT_NE(log().find("SetRxOffset - a change of 64 steps is more than 63 steps"), std::string::npos);
    EXPECT_TRUE(set(128, 1, 73));
    EXPECT_EQ(rxMoved(0, 0, 0, 0), 73);
}

TEST_F(Tarsa21McPhaseTuningTest, DphyModeMovesTheEdcLaneAndItsRestoreToo)
{
    build();
    std::int32_t value = 0;
    EXPECT_TRUE(get(137, 0, value));
    lines();
    m_control->m_aToolOptions[0] = true;
    EXPECT_TRUE(set(128, 1, -2));
    for (unsigned l = 0; l < 10; ++l)
        EXPECT_EQ(rxMoved(4, 1, 0, l), -2) << l;
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 32u);
    EXPECT_EQ(log[2].substr(0, 79),
              "SetRxOffset (2 steps) - UMC0 CH1 Byte0    0x2(DPHY) : 0x80    0x42(DPHY) : 0x80");
    EXPECT_NE(log[2].find("    0x242(DPHY) : 0x80"), std::string::npos);
    // The D-PHY access is given its targets back.
    m_control->ApbPhyCsrWrite(0x427, 0x33, 2, 0xDD);
    EXPECT_EQ(m_mc->phy(2, 16, 0x427), 0x33u);
    EXPECT_TRUE(set(128, static_cast<std::uint32_t>(-1), 0));
    for (unsigned l = 0; l < 10; ++l)
        EXPECT_EQ(rxMoved(4, 1, 0, l), 0) << l;
    // Tx: nine lanes through the Tx step registers.
    EXPECT_TRUE(get(138, 0, value));
    EXPECT_TRUE(set(127, 1, 4));
    EXPECT_EQ(txMoved(7, 0, 1, 8), 4);
    EXPECT_TRUE(set(127, static_cast<std::uint32_t>(-1), 0));
    EXPECT_EQ(txMoved(7, 0, 1, 8), 0);
}

TEST_F(Tarsa21McPhaseTuningTest, BroadcastModeWalksUmcZeroOnly)
{
    build();
    m_gpu.smn->reg(0x906C7A4).value(0x800000FF);
    m_control->m_bSecureAsic = true;
    EXPECT_TRUE(set(128, 1, 1));
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "SetRxOffset : Broadcast to all UMCs");
    EXPECT_EQ(rxMoved(0, 0, 0, 0), 1);
    EXPECT_EQ(rxMoved(3, 0, 0, 0), 0); // the simulated UMC 0 access reaches UMC 0 alone
}

TEST_F(Tarsa21McPhaseTuningTest, PerLaneOffsetsRestoreTheLatestMaskOfTheirControl)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 2;
    spec.channelMask = 0xF;
    build(spec);
    std::int32_t value = 2;
    EXPECT_TRUE(m_control->SetShmooParaFunctions(137, (1u << 3) | (1u << 19), &value));
    EXPECT_EQ(rxMoved(1, 1, 0, 3), 2);
    EXPECT_EQ(rxMoved(1, 1, 1, 9), 2);
    EXPECT_EQ(rxMoved(1, 1, 0, 4), 0);
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0].substr(0, 43), "SetRxOffsetPerLane (2 times) - UMC0 CH0  Ad");
    // A later sweep with another mask: its lanes are the ones restored.
    value = 3;
    EXPECT_TRUE(m_control->SetShmooParaFunctions(137, 1u << 5, &value));
    EXPECT_EQ(rxMoved(0, 0, 0, 5), 1);
    value = 9;
    EXPECT_TRUE(m_control->SetShmooParaFunctions(137, static_cast<std::uint32_t>(-1), &value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(rxMoved(0, 0, 0, 5), -2);
    EXPECT_EQ(m_control->m_rxOffset, 0);
    // Tx with an unchanged value writes nothing but logs every lane, UMC and channel.
    value = 0;
    EXPECT_TRUE(m_control->SetShmooParaFunctions(138, 1u << 17, &value));
    log = lines();
    EXPECT_EQ(log.back().substr(0, 39), "SetTxOffsetPerLane (0 times) - UMC1 CH1");
    EXPECT_EQ(txMoved(1, 1, 1, 8), 0);
    value = 65;
    EXPECT_FALSE(m_control->SetShmooParaFunctions(138, 1u << 17, &value));
}

TEST_F(Tarsa21McPhaseTuningTest, SramOffsetsAreLoadedByTheNextTraining)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 1;
    spec.channelMask = 0x3;
    build(spec);
    std::int32_t value = 7;
    EXPECT_TRUE(get(155, 0, value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(lines().empty());
    m_mc->setSram(0, 0x9F0, 0xAB000030);
    EXPECT_TRUE(set(155, 0, 5));
    EXPECT_EQ(m_mc->sram(0, 0x9F0), 0xAB000035u);
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 36u);
    EXPECT_EQ(log[0], "SetRxOffset - UMC0 SRAM Addr: 0x9f0 Val: 0xab000035");
    EXPECT_EQ(log[8], "SetRxOffset - UMC0 SRAM Addr: 0xA30 Val: 0x0000003d");
    // Tx: written, PPT switched off, and the retrain loads the words into the lanes.
    EXPECT_TRUE(set(154, 0, -3));
    EXPECT_EQ(txMoved(0, 1, 1, 8), -3);
    EXPECT_EQ(rxMoved(0, 0, 1, 2), 5);
    log = lines();
    EXPECT_TRUE(contains(log, "SetTxOffsetPPT - UMC0 SRAM Addr: 0xB24 Val: 0x00000080"));
    EXPECT_TRUE(contains(log, "SetTxOffsetPPT - Disable PPT"));
    // PPT busy: false without the retrain.
    m_mc->setReg(0, 0x15304, 0x800);
    const std::size_t trainings = m_mc->mailboxFunctions(0).size();
    EXPECT_FALSE(set(154, 0, 0));
    EXPECT_EQ(m_mc->mailboxFunctions(0).size(), trainings);
    EXPECT_EQ(m_mc->reg(0, 0x15300) & 1, 0u);
}

TEST_F(Tarsa21McPhaseTuningTest, CdrWrapperRunsInItsOrder)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 1;
    spec.channelMask = 0x3;
    build(spec);
    m_mc->setPhy(0, 30, 0x50E, 0x1F);
    setConfig(0, 3, 1u << 23); // PPT on in DPM state 3
    setConfig(0, 127, 0x80010300);
    m_mc->setReg(0, 0x15240, 0x5A);
    setConfig(0, 6, 0x01000000);
    std::int32_t value = 0;
    EXPECT_TRUE(get(139, 0, value));
    lines();
    m_control->m_rxOffset = 2; // zeroed by the retrain: the whole value is applied
    EXPECT_TRUE(set(139, 0, 3));
    EXPECT_EQ(rxMoved(0, 0, 0, 0), 3);
    const std::vector<std::string> log = lines();
    const std::vector<std::string> expected = {"Retrain.....",
                                               "  PPT enabled",
                                               "  SpazCtrl:0x00000001",
                                               "  PPT Disabled",
                                               "  SpazCtrl:0x00000000",
                                               "UMCCONFIG_0  UMC0 : 0x20000",
                                               "UMCCONFIG_1  UMC0 : 0x20000",
                                               "UMCCONFIG_2  UMC0 : 0x20000",
                                               "  Enable Tx_CDR :0x0000001f",
                                               "SetRxOffsetCDR - Retrain...",
                                               "SetRxOffsetCDR - (Store) - 0x50e(DPHY) : 0x1f",
                                               "SetRxOffsetCDR - 0x50e(DPHY) : 0x18"};
    ASSERT_GE(log.size(), expected.size() + 5);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + expected.size()), expected);
    EXPECT_EQ(log[expected.size()].substr(0, 37), "SetRxOffset (3 steps) - UMC0 CH0 Byte");
    EXPECT_EQ(log.back(), "SetRxOffsetCDR (Restore) - 0x50e(DPHY) : 0x1f");
    EXPECT_EQ(m_mc->reg(0, 0x15240), 0u); // cleared while UMCCONFIG_6 bits 31:24 are set
    // The restore puts the saved register back and PPT on again.
    setConfig(0, 3, 1u << 23);
    EXPECT_TRUE(m_control->RestorePPT());
    EXPECT_EQ(m_mc->reg(0, 0x15240), 0x5Au);
    EXPECT_EQ(m_mc->reg(0, 0x15300) & 1, 1u);
    EXPECT_EQ(m_mc->reg(0, 0x1501E), 0xF0F0F0F0u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"  PPT Enabled", "  Disable Tx_CDR :0x0000001d"}));
}

TEST_F(Tarsa21McPhaseTuningTest, RestorePptBeforeAnyStoreIsRefused)
{
    build();
    setConfig(0, 127, 0x80010300);
    m_mc->setReg(0, 0x15240, 0x77);
    EXPECT_FALSE(m_control->RestorePPT());
    EXPECT_EQ(m_mc->reg(0, 0x15240), 0x77u);
    EXPECT_NE(log().find("RestorePPT - nothing was stored"), std::string::npos);
}

} // namespace
} // namespace hvx::test
