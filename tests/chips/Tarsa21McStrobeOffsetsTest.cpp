// The Tarsa21 strobe delay offsets, configuration switches, CDR bandwidths, SDLL code and ZCal offsets
// on the simulated memory controller.
#include "McPowerDouble.h"
#include "Tarsa21McTuningSim.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::Gddr6McModel;

class Tarsa21McStrobeOffsetsTest : public Tarsa21McTuningTest {
protected:
    std::uint64_t nowUs() { return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000; }
};

TEST_F(Tarsa21McStrobeOffsetsTest, WriteOffsetTargetsAndRange)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 2;
    spec.channelMask = 0xF;
    build(spec);
    setConfig(0, 32, 0xAB000ACD); // channel 0: positive part 10
    setConfig(0, 34, 0xEF0500CD); // channel 1: negative part 5, positive 0
    setConfig(1, 32, 0x00000000);
    setConfig(1, 34, 0x00000100);
    EXPECT_FALSE(set(146, 0, 6));
    EXPECT_EQ(out(), "Target Write delay offset is outside the valid range (-0xf - 0xf) for UMC0CH0\n");
    EXPECT_EQ(config(0, 32), 0xAB000ACDu);
    EXPECT_EQ(config(0, 34), 0xEF0006CDu);
    EXPECT_EQ(config(1, 34), 0x00000700u);
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "SetStrobeWriteOffset UMC0 -  UMCCONFIG_34 : 0xef0006cd");
    EXPECT_EQ(log[1], "SetStrobeWriteOffset UMC1 - UMCCONFIG_32 : 0x600");
    // A negative target goes to the negative part and clears the positive one.
    EXPECT_TRUE(set(146, 0, -9));
    EXPECT_EQ(config(1, 32), 0x00030000u);
    EXPECT_EQ(config(0, 32), 0xAB0001CDu);
}

TEST_F(Tarsa21McStrobeOffsetsTest, ReadOffsetSharesThePositivePart)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 1;
    spec.channelMask = 0x3;
    build(spec);
    setConfig(0, 32, 0x1234567F);
    setConfig(0, 34, 0x00AB0004); // channel 1 holds a negative part
    EXPECT_TRUE(set(147, 0, 1)); // target 2
    EXPECT_EQ(config(0, 32), 0x22345600u);
    EXPECT_EQ(config(0, 34), 0x00AB0000u); // the negative part cleared
    EXPECT_EQ(lines(), (std::vector<std::string>{"SetStrobeReadOffset UMC0 - UMCCONFIG_32 : 0x22345600",
                                                 "SetStrobeReadOffset UMC0 - UMCCONFIG_34 : 0xab0000"}));
    // Target 2 again: channel 1 is already clear and stays untouched.
    EXPECT_TRUE(set(147, 0, 0));
    EXPECT_EQ(lines().size(), 1u);
    // Target -2 writes both entries' negative parts.
    EXPECT_TRUE(set(147, 0, -4));
    EXPECT_EQ(config(0, 32), 0x02345602u);
    EXPECT_EQ(config(0, 34), 0x00AB0002u);
    EXPECT_EQ(lines().size(), 2u);
    // Out of range: both channels reported, nothing written.
    EXPECT_FALSE(set(147, 0, 16));
    EXPECT_EQ(out(), "Target Read delay offset is outside the valid range (-0xf - 0xf) for UMC0CH0\n"
                     "Target Read delay offset is outside the valid range (-0xf - 0xf) for UMC0CH1\n");
    EXPECT_EQ(config(0, 32), 0x02345602u);
    EXPECT_TRUE(lines().empty());
}

TEST_F(Tarsa21McStrobeOffsetsTest, RawFieldsAndSwitches)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.channelMask = 0xFFFC; // UMC 0 absent
    build(spec);
    setConfig(0, 32, 0x9A786512);
    std::int32_t value = 0;
    const std::pair<std::uint32_t, std::int32_t> gets[] = {{131, 0x65}, {132, 0x78}, {133, 0x9}, {134, 0x12}};
    for (const auto& [id, expected] : gets) {
        EXPECT_TRUE(get(id, 0, value));
        EXPECT_EQ(value, expected) << id;
    }
    m_control->m_nUmcSelectMask = 0x6;
    setConfig(1, 32, 0x0FFFFFFF);
    EXPECT_TRUE(set(133, 0, 0x1F));
    EXPECT_EQ(config(1, 32), 0xFFFFFFFFu);
    EXPECT_EQ(config(2, 32), 0xF0000000u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"UMC1  UMCCONFIG_32 : 0xffffffff", "UMC2  UMCCONFIG_32 : 0xf0000000"}));
    EXPECT_TRUE(set(131, 0, 0x1AB));
    EXPECT_EQ(config(2, 34), 0xAB00u);
    EXPECT_EQ(lines().size(), 4u);
    // The pattern: every present UMC whatever the mask; another value writes 0.
    EXPECT_TRUE(set(129, 0, -1));
    EXPECT_EQ(config(7, 43), 0x41414141u);
    EXPECT_EQ(lines().size(), 7u * 9u);
    EXPECT_TRUE(set(129, 0, 5));
    EXPECT_EQ(config(7, 35), 0u);
    lines();
    // Bit 29 moves for 0 and 1 only; bit 30 for any non-zero value.
    setConfig(1, 31, 0x1);
    EXPECT_TRUE(set(130, 0, 1));
    EXPECT_EQ(config(1, 31), 0x20000001u);
    EXPECT_TRUE(set(130, 0, 7));
    EXPECT_EQ(config(1, 31), 0x20000001u);
    EXPECT_TRUE(set(143, 0, 7));
    EXPECT_EQ(config(1, 31), 0x60000001u);
    EXPECT_TRUE(set(130, 0, 0));
    EXPECT_TRUE(set(143, 0, 0));
    EXPECT_EQ(config(1, 31), 0x1u);
    EXPECT_EQ(lines().back(), "UMC2 UMCCONFIG_31 : 0x0");
}

TEST_F(Tarsa21McStrobeOffsetsTest, CdrBandwidthsAndSdll)
{
    build();
    m_mc->setPhy(0, 30, 0x50D, 0xA5);
    // The EDC and BIT forms refuse a value wider than their four bits.
    EXPECT_FALSE(set(161, 0, 0x1F));
    EXPECT_EQ(m_mc->phy(0, 16, 0x50D), 0u);
    EXPECT_NE(log().find("SetEDCCDRBW - value 0x1f is wider than its field"), std::string::npos);
    EXPECT_FALSE(set(162, 0, 0x10));
    EXPECT_TRUE(set(161, 0, 0x3));
    EXPECT_EQ(m_mc->phy(4, 16, 0x50D), 0xA3u);
    EXPECT_TRUE(set(144, 0, 0x1F));
    EXPECT_EQ(m_mc->phy(4, 16, 0x50D), 0xAFu);
    EXPECT_TRUE(set(162, 0, 0x2));
    EXPECT_EQ(m_mc->phy(4, 16, 0x50D), 0x2Fu);
    EXPECT_TRUE(set(145, 0, 0x13));
    EXPECT_EQ(lines(), (std::vector<std::string>{"SetEDCCDRBW - 0x50d(DPHY) : 0xa3", "SetByteCDRBW - 0x50d(DPHY)  0xaf",
                                                 "SetBITCDRBW - 0x50d(DPHY) : 0x2f",
                                                 "SetBitHybridCDRBW - 0x50d(DPHY)  0x3f"}));
    std::int32_t value = 0;
    EXPECT_TRUE(get(145, 0, value));
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(get(161, 0, value));
    EXPECT_EQ(value, 0xF);
    // SDLL: 0 is a negative zero; -3 reads back.
    m_mc->setPhy(0, 30, 0x255, 0xE0);
    EXPECT_TRUE(set(151, 0, 0));
    EXPECT_EQ(m_mc->phy(0, 16, 0x255), 0xF0u);
    EXPECT_TRUE(get(151, 0, value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(set(151, 0, -3));
    EXPECT_TRUE(get(151, 0, value));
    EXPECT_EQ(value, -3);
    EXPECT_TRUE(set(151, 0, 0x17));
    EXPECT_EQ(m_mc->phy(0, 16, 0x255), 0xE7u);
    EXPECT_EQ(lines().back(), "SetSDLLCode - 0x255(DPHY)  0xe7");
}

TEST_F(Tarsa21McStrobeOffsetsTest, ZcalOffsetsAndTheirTakeUp)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 2;
    spec.channelMask = 0xF;
    build(spec);
    for (unsigned u = 0; u < 2; ++u)
        setConfig(u, 30, 0x3FFFFFFF);
    std::int32_t value = 0;
    EXPECT_TRUE(get(149, 1, value));
    EXPECT_EQ(value, 0x3F);
    EXPECT_EQ(lines(), std::vector<std::string>{"GetGPUDQDrvNstrZcalOffset UMCCONFIG_30 : 0x3fffffff"});
    value = 9;
    EXPECT_TRUE(get(149, 4, value));
    EXPECT_EQ(value, 9);
    // DQ P with 0x41 writes 1 into bits 17:12; the microcode echoes the message on both UMCs.
    const std::uint64_t start = nowUs();
    EXPECT_TRUE(set(149, 0, 0x41));
    EXPECT_EQ(config(1, 30), 0x3FFC1FFFu);
    EXPECT_EQ(m_mc->reg(1, Gddr6McModel::kMsg5), 7u);
    EXPECT_GE(nowUs() - start, 20000u);
    EXPECT_LT(nowUs() - start, 30000u);
    EXPECT_EQ(lines(), (std::vector<std::string>{"SetGPUDQDrvPstrZcalOffset UMCCONFIG_30 : 0x3ffc1fff",
                                                 "UMC_MP_MSG5 : 0x7 for umc: 0", "UMC_MP_MSG5 : 0x7 for umc: 1"}));
    // A UMC that never confirms: given up after a second, with an Error line.
    m_mc->silentMsg5(1);
    m_mc->setReg(1, Gddr6McModel::kMsg5Echo, 0);
    const std::uint64_t before = nowUs();
    EXPECT_TRUE(set(150, 0, 0x2A));
    EXPECT_EQ(config(0, 30), 0x2AFC1FFFu);
    EXPECT_GE(nowUs() - before, 1000000u);
    EXPECT_LT(nowUs() - before, 1100000u);
    EXPECT_NE(log().find("CTarsa21McControl::ApplyZcalOffset() - UMC1 did not take up the ZCal offsets"),
              std::string::npos);
    // With memory DPM the firmware takes them up: no message and no wait, retrains switch P-states.
    McPowerDouble power;
    lines();
    const std::uint64_t dpm = nowUs();
    EXPECT_TRUE(set(149, 3, 0x5));
    EXPECT_LT(nowUs() - dpm, 25000u);
    EXPECT_TRUE(m_control->m_bDummyPStateSwitch);
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(Tarsa21McStrobeOffsetsTest, EdcReplayOnEnabledChannels)
{
    hvx::platform::sim::Gddr6McSpec spec;
    build(spec);
    for (unsigned u = 0; u < 8; ++u)
        for (unsigned s = 0; s < 2; ++s) {
            m_mc->setReg(u, 0x14048 + s * Gddr6McModel::kChannelStride, 0xF0);
            m_mc->setReg(u, 0x14054 + s * Gddr6McModel::kChannelStride, 0xF1);
        }
    EXPECT_TRUE(m_control->SetEdcReplay(true));
    EXPECT_EQ(m_mc->reg(2, 0x14048 + Gddr6McModel::kChannelStride), 0xF3u);
    EXPECT_EQ(m_mc->reg(2, 0x14054 + Gddr6McModel::kChannelStride), 0xF6u);
    EXPECT_TRUE(m_control->SetEdcReplay(false));
    EXPECT_EQ(m_mc->reg(2, 0x14054), 0xF0u);
    EXPECT_TRUE(lines().empty());
}

} // namespace
} // namespace hvx::test
