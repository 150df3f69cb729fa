// The Tarsa21 shmoo tuning parameters on the simulated memory controller: the dispatch, the captured
// defaults of the GPU and DRAM Vref lanes and of the strobe settings, their restores and log lines.
#include "Tarsa21McTuningSim.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

using hvx::mc::ParamSettingLog;

TEST_F(Tarsa21McTuningTest, GpuVrefCaptureOnceThenOffsetsClampAndRestore)
{
    build();
    seedGpuVref();
    m_mc->setReg(1, kVref, 0x13121105); // UMC 1 channel 0 byte 0 lane 0: code 0x05
    std::int32_t value = 7;
    EXPECT_TRUE(get(100, 0, value));
    EXPECT_EQ(value, -1);
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 16u);
    EXPECT_EQ(log[0], "GPU Vref - UMC0 CH0 Val: 0x10 0x11 0x12 0x13 0x14 0x15 0x16 0x17 0x18 0x19 0x1a 0x1b 0x1c "
                      "0x1d 0x1e 0x1f 0x20 0x21 0x22 0x23 ");
    EXPECT_EQ(log[2].substr(0, 29), "GPU Vref - UMC1 CH0 Val: 0x5 ");
    // Captured once: the buffer stays and nothing is logged.
    value = 7;
    EXPECT_TRUE(get(100, 0, value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(lines().empty());
    // Offset -8: 0x05 stays at 0 (not 0xFD); lane 9 untouched without the EDC-lane flag.
    EXPECT_TRUE(set(101, 0, 0xF8)); // the low byte as a signed offset
    EXPECT_EQ(m_mc->reg(1, kVref), 0x0B0A0900u);
    EXPECT_EQ(m_mc->reg(0, kVref + 2), 0xAB001910u);
    log = lines();
    ASSERT_EQ(log.size(), 32u);
    EXPECT_EQ(log[0], "SetGPUVrefOffset - UMC0 CH0 Byte0  Addr:0x546a0 Val:0xb0a0908  Addr:0x546a4 Val:0xf0e0d0c  "
                      "Addr:0x546a8 Val:0xab001910");
    // Clamped at 127 above; with the EDC-lane flag lane 9 moves too.
    m_control->m_aToolOptions[0] = true;
    EXPECT_TRUE(set(101, 0, 0x7F));
    EXPECT_EQ(m_mc->reg(0, kVref + 2), 0xAB007F7Fu);
    // Offset 0 restores exactly.
    EXPECT_TRUE(set(101, 0, 0));
    EXPECT_EQ(m_mc->reg(1, kVref), 0x13121105u);
    EXPECT_EQ(m_mc->reg(0, kVref + 2), 0xAB001918u);
}

TEST_F(Tarsa21McTuningTest, GpuVrefSetsWriteTheirLanes)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.channelMask = 0xFFFC; // UMC 0 absent
    build(spec);
    seedGpuVref();
    // Per bit: the running index counts present UMCs only; 9 is the EDC lane of byte 0, channel 0.
    EXPECT_TRUE(set(102, 9, 0x155));
    EXPECT_EQ(m_mc->reg(1, kVref + 2), 0xAB005518u);
    EXPECT_TRUE(set(102, 40 + 20 + 13, 0x22)); // UMC 2, channel 1, byte 1, lane 3
    EXPECT_EQ(m_mc->reg(2, kVref + 16 + 4), 0x22302F2Eu);
    EXPECT_TRUE(set(102, 40 * 7, 0x22)); // beyond the last lane: nothing
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 14u + 2u);
    EXPECT_EQ(log[14], "SetAbsoluteGPUVrefPerBit - Addr:0x546a8 Val:0xab005518");
    EXPECT_EQ(log[15], "SetAbsoluteGPUVrefPerBit - Addr:0x546f0 Val:0x22302f2e");
    EXPECT_EQ(m_mc->reg(0, kVref), 0x13121110u); // the absent UMC is never written

    // Absolute on the enabled channels only (UMC 1 channel 1): lanes 0 to 8, lane 9 kept.
    m_control->m_nChannelSelectMask = 1u << 3;
    EXPECT_TRUE(set(100, 0, 0x1C1));
    EXPECT_EQ(m_mc->reg(1, kVref + 16), 0x41414141u);
    EXPECT_EQ(m_mc->reg(1, kVref + 16 + 6), 0xAB003741u);
    EXPECT_EQ(m_mc->reg(1, kVref), 0x13121110u);
    log = lines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "SetAbsoluteGPUVref UMC1 CH1 Byte1  Addr:0x546f0 Val:0x41414141  Addr:0x546f4 Val:0x41414141  "
                      "Addr:0x546f8 Val:0xab003741");
    // EDC lanes only, then their restore.
    EXPECT_TRUE(set(135, 0, 0x33));
    EXPECT_EQ(m_mc->reg(1, kVref + 16 + 2), 0xAB003341u);
    EXPECT_EQ(lines()[0], "SetAbsoluteGPUVref UMC1 CH1 Byte0  Addr:0x546e8 Val:0xab003341");
    EXPECT_TRUE(set(135, 0, -1));
    EXPECT_EQ(m_mc->reg(1, kVref + 16 + 2), 0xAB002D41u);
    EXPECT_EQ(lines()[0], "SetGPUEDCVrefOffset - UMC1 CH1 Byte0  Addr:0x546e8 Val:0xab002d41");
    // Per lane: lanes 4 and 19 of the enabled channel; -1 restores every lane.
    EXPECT_TRUE(set(103, (1u << 4) | (1u << 19), 0x7E));
    EXPECT_EQ(m_mc->reg(1, kVref + 16 + 1), 0x4141417Eu);
    EXPECT_EQ(m_mc->reg(1, kVref + 16 + 6), 0xAB007E41u);
    log = lines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "SetAbsoluteGPUVrefPerLane - Addr:0x546e4 Val:0x4141417e");
    // Per lane offset: captured + offset, clamped; offset 0 restores all lanes whatever the mask.
    EXPECT_TRUE(set(152, 1u << 0, -100));
    EXPECT_EQ(m_mc->reg(1, kVref + 16), 0x41414100u);
    EXPECT_EQ(lines()[0], "SetGPUVrefOffsetPerBitChannel - Addr:0x546e0 Val:0x41414100");
    EXPECT_TRUE(set(152, 0, 0));
    EXPECT_EQ(m_mc->reg(1, kVref + 16), 0x27262524u);
    EXPECT_EQ(m_mc->reg(1, kVref + 16 + 1), 0x2B2A2928u);
    EXPECT_EQ(m_mc->reg(1, kVref + 16 + 6), 0xAB007E36u); // EDC lane kept without the flag
    EXPECT_TRUE(set(103, 0, -1));
    EXPECT_EQ(m_mc->reg(1, kVref + 16 + 6), 0xAB007E36u);
}

TEST_F(Tarsa21McTuningTest, DramVrefByGranularity)
{
    struct Case {
        std::uint32_t config50;
        const char* captured; // UMC 0's capture line
        std::vector<std::uint32_t> offsetTwo; // what an offset of +2 sends on UMC 0
    };
    const Case cases[] = {
        {0x2,
         "DRAM Vref - UMC0 : 0x30 0x32 0x34 0x36 0x38 0x3a 0x3c 0x3e 0x40 0x42 0x44 0x46 0x48 0x4a 0x4c 0x4e 0x50 "
         "0x52 0x31 0x33 0x35 0x37 0x39 0x3b 0x3d 0x3f 0x41 0x43 0x45 0x47 0x49 0x4b 0x4d 0x4f 0x51 0x53 ",
         {}},
        {0x8, "DRAM Vref - UMC0 : 0x30 0x32 0x31 0x33 ", {0x32, 0x34, 0x33, 0x35}},
        {0x80, "DRAM Vref - UMC0 : 0x28 0x29 ", {0x2A, 0x2B, 0x2A, 0x2B}},
        {0x0, "DRAM Vref - UMC0 : 0x5e 0x5e ", {0x5F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config50);
        restart();
        build();
        m_logRead = 0;
        ParamSettingLog::ResetForTests();
        ASSERT_TRUE(ParamSettingLog::Open(m_dir.file("Param_Setting.log")));
        for (unsigned u = 0; u < 8; ++u) {
            setConfig(u, 50, c.config50);
            setConfig(u, 21, 0x5E);
            for (std::uint32_t w = 0; w < 36; ++w)
                m_mc->setSram(u, 0x940 + 4 * w, (0x30 + (w % 2) + 2 * (w / 2)) << 24 | 0x1234);
            m_mc->setSram(u, 0x9E8, 0x28u << 24);
            m_mc->setSram(u, 0x9EC, 0x29u << 24);
        }
        std::int32_t value = 0;
        EXPECT_TRUE(get(112, 0, value));
        EXPECT_EQ(value, -1);
        const std::vector<std::string> log = lines();
        ASSERT_EQ(log.size(), 8u);
        EXPECT_EQ(log[0], c.captured);
        EXPECT_TRUE(set(113, 0, 2));
        const std::vector<std::uint32_t> sent = dramVrefSent(0);
        if (!c.offsetTwo.empty())
            EXPECT_EQ(sent, c.offsetTwo);
        else
            EXPECT_EQ(sent.size(), 36u); // one command per pin and channel
        if (c.config50 == 0x2) {
            EXPECT_EQ(sent[0], 0x32u);
            EXPECT_EQ(sent[18], 0x33u);
        }
        // Sums stay within 0..95: the per-UMC code 0x5E + 2 stops at 0x5F.
        const std::vector<std::string> offsetLog = lines();
        ASSERT_EQ(offsetLog.size(), 16u);
        if (c.config50 == 0) {
            EXPECT_EQ(offsetLog[0], "SetDRAMVrefOffset - UMC0 CH0 Val: 0x5f");
        }
    }
}

TEST_F(Tarsa21McTuningTest, DramVrefAbsoluteAndPerPin)
{
    build();
    for (unsigned u = 0; u < 8; ++u)
        setConfig(u, 21, 0x40);
    std::int32_t value = 200;
    EXPECT_TRUE(m_control->SetShmooParaFunctions(112, 0, &value));
    EXPECT_EQ(value, 95);
    EXPECT_EQ(dramVrefSent(0), (std::vector<std::uint32_t>{95}));
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[8], "CTarsa21McControl::SetAbsoluteDRAMVref - All bits, All Channels, Value : 0x5f");
    // -1 restores the captured per-UMC value and logs nothing.
    EXPECT_TRUE(set(112, 0, -1));
    EXPECT_EQ(dramVrefSent(3).back(), 0x40u);
    EXPECT_TRUE(lines().empty());
    // Per bit: pin 0 of channel 0 of the first present UMC, whatever the kind.
    const std::size_t before = dramVrefSent(1).size();
    EXPECT_TRUE(set(114, 7, 40));
    EXPECT_EQ(dramVrefSent(0).back(), 40u);
    EXPECT_EQ(dramVrefSent(1).size(), before);
    EXPECT_EQ(lines(), std::vector<std::string>{"SetAbsoluteDRAMVrefPerBit - UMC0 CH0 0Value:0x28"});
    // Per pin and channel, with the channel mask; offset clamped at 0.
    m_control->m_nChannelSelectMask = 1u << 5; // UMC 2 channel 1
    EXPECT_TRUE(set(115, (1u << 3) | (1u << 17), 0x21));
    EXPECT_EQ(lines(), (std::vector<std::string>{"SetAbsoluteDRAMVrefPerBitChannel - UMC2 CH1 Lane3 Value:0x21",
                                                 "SetAbsoluteDRAMVrefPerBitChannel - UMC2 CH1 Lane17 Value:0x21"}));
    EXPECT_TRUE(set(153, 1u << 3, -0x50));
    EXPECT_EQ(lines(), std::vector<std::string>{"SetDRAMVrefOffsetPerBitChannel - UMC2 CH1 Lane3 Value:0x0"});
    EXPECT_EQ(dramVrefSent(2).back(), 0u);
    EXPECT_TRUE(set(153, 1u << 3, 0));
    EXPECT_EQ(lines(), std::vector<std::string>{"SetDRAMVrefOffset - UMC2 CH1 Val: 0x40"});
}

TEST_F(Tarsa21McTuningTest, StrobesCaptureIntoTheirOwnStorage)
{
    build();
    seedGpuVref();
    for (unsigned u = 0; u < 8; ++u) {
        setConfig(u, 47, 0x0A << 21 | 0x0B << 14 | 0x0C << 7 | 0x0D);
        setConfig(u, 38, 0x11223344);
        setConfig(u, 39, 0x55667788);
    }
    std::int32_t value = 0;
    EXPECT_TRUE(get(156, 0, value));
    EXPECT_EQ(value, -1);
    std::vector<std::string> log = lines();
    ASSERT_EQ(log.size(), 16u);
    EXPECT_EQ(log[0], "GetGPUVrefStrobe - UMC0 CH0: UMCCONFIG_47 : 0xd");
    EXPECT_EQ(log[1], "GetGPUVrefStrobe - UMC0 CH1: UMCCONFIG_47 : 0xc");
    // The GPU Vref lanes still capture on their own and restore their own codes.
    value = 0;
    EXPECT_TRUE(get(100, 0, value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(set(101, 0, 0));
    EXPECT_EQ(m_mc->reg(4, kVref + 1), 0x17161514u);
    lines();
    // Set and restore of the GPU Vref strobe; a value wider than 7 bits is refused.
    EXPECT_TRUE(set(156, 0, 0x41));
    EXPECT_EQ(config(2, 47), (0x0Au << 21 | 0x0Bu << 14 | 0x41u << 7 | 0x41u));
    EXPECT_FALSE(set(156, 0, 0x80));
    EXPECT_EQ(config(2, 47), (0x0Au << 21 | 0x0Bu << 14 | 0x41u << 7 | 0x41u));
    EXPECT_TRUE(set(156, 0, -1));
    EXPECT_EQ(config(2, 47), (0x0Au << 21 | 0x0Bu << 14 | 0x0Cu << 7 | 0x0Du));
    log = lines();
    ASSERT_EQ(log.size(), 16u);
    EXPECT_EQ(log[0], "SetAbsoluteGPUVrefStrobe - UMC0 UMCCONFIG_47 : 0x142e0c1");
    EXPECT_EQ(log[8], "RestoreGPUVrefStrobe - UMC0 UMCCONFIG_47 : 0x142c60d");
    EXPECT_NE(this->log().find("SetAbsoluteGPUVrefStrobe - value 0x80 is wider than its field"), std::string::npos);

    // PTerm and D-PHY drive strength keep separate captures.
    EXPECT_TRUE(get(158, 0, value));
    EXPECT_EQ(lines()[0], "GetGPUPTermStrobe - UMC0: UMCCONFIG_38 : 0x33");
    value = 0;
    EXPECT_TRUE(get(159, 0, value));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(lines()[0], "GetGPUDphyDrvPNStrStrobe - UMC0: UMCCONFIG_38 : 0x22");
    EXPECT_TRUE(set(159, 0, 0x5A));
    EXPECT_EQ(config(0, 38), 0x5A5A3344u);
    EXPECT_TRUE(set(158, 0, 0x66));
    EXPECT_EQ(config(0, 38), 0x5A5A6644u);
    EXPECT_TRUE(set(159, 0, -1));
    EXPECT_EQ(config(0, 38), 0x22226644u);
    EXPECT_TRUE(set(158, 0, -1));
    EXPECT_EQ(config(0, 38), 0x22223344u);
    EXPECT_FALSE(set(158, 0, 0x100));
    // DRAM Vref strobe and the A-PHY drive strength.
    EXPECT_TRUE(get(157, 0, value));
    EXPECT_TRUE(set(157, 0, 0x7F));
    EXPECT_EQ(config(0, 47), (0x7Fu << 21 | 0x7Fu << 14 | 0x0Cu << 7 | 0x0Du));
    EXPECT_TRUE(set(157, 0, -1));
    EXPECT_EQ(config(0, 47), (0x0Au << 21 | 0x0Bu << 14 | 0x0Cu << 7 | 0x0Du));
    EXPECT_TRUE(get(160, 0, value));
    EXPECT_TRUE(set(160, 0, 0x12));
    EXPECT_EQ(config(5, 39), 0x12121212u);
    EXPECT_TRUE(set(160, 0, -1));
    EXPECT_EQ(config(5, 39), 0x77777777u);
    log = lines();
    EXPECT_EQ(log.back(), "RestoreGPUAphyDrvPNStrStrobe - UMC7 UMCCONFIG_39 : 0x77777777");
}

TEST_F(Tarsa21McTuningTest, DispatchAnswersForIdsItDoesNotServe)
{
    build();
    for (std::uint32_t id : {99u, 109u, 118u, 122u, 129u, 163u, 167u, 168u, 200u}) {
        std::int32_t value = 0x5A5A;
        EXPECT_TRUE(get(id, 0, value)) << id;
        EXPECT_EQ(value, 0x5A5A) << id;
    }
    for (std::uint32_t id : {99u, 109u, 118u, 167u, 168u}) {
        std::int32_t value = 0x5A;
        EXPECT_TRUE(m_control->SetShmooParaFunctions(id, 0, &value)) << id;
        EXPECT_EQ(value, 0x5A);
    }
    for (std::uint32_t id : {101u, 113u, 152u, 153u}) {
        std::int32_t value = 0x5A;
        EXPECT_TRUE(get(id, 0, value));
        EXPECT_EQ(value, 0) << id;
    }
    EXPECT_TRUE(lines().empty());
}

} // namespace
} // namespace hvx::test
