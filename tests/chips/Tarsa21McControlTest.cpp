// The Tarsa21 memory-controller control on a simulated GPU: set-up and geometry, helpers, register
// list, channel map, the frame-buffer window, memory size detection and the configuration ids.
#include "Tarsa21McSim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform/Platform.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::Gddr6McSpec;

TEST(Tarsa21McHelpers, PaddingGrayCodesAndByteRanges)
{
    std::stringstream s;
    s << "abc";
    EXPECT_EQ(CTarsa21McControl::PadStreamText(s, 6), "abc   ");
    EXPECT_EQ(CTarsa21McControl::PadStreamText(s, 2), "abc");
    EXPECT_EQ(CTarsa21McControl::PadStreamText(s, -1), "abc");
    EXPECT_EQ(s.str(), "abc");
    EXPECT_EQ(CTarsa21McControl::PadRight("ab", 4), "ab  ");
    EXPECT_EQ(CTarsa21McControl::PadRight("abcdef", 4), "abcdef");
    struct Gray {
        std::uint32_t in, out;
    } grays[] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {7, 5}, {0x80000000u, 0xFFFFFFFFu}};
    for (const Gray& g : grays)
        EXPECT_EQ(CTarsa21McControl::GrayToBinary(g.in), g.out) << g.in;
    EXPECT_EQ(CTarsa21McControl::GrayToBinaryBytes(0x03070001), 0x02050001u);
    struct Range {
        std::uint32_t value, min, max, result;
    } ranges[] = {{0x10200530, 32, 0, 0x00050030}, {0x01010101, 0, 0xFF, 0x000000FF}, {0xFF000000, 0x80, 0x10, 0x00FF}};
    for (const Range& r : ranges)
        EXPECT_EQ(CTarsa21McControl::ByteRange(r.value, r.min, r.max), r.result) << std::hex << r.value;
}

class Tarsa21McControlTest : public Tarsa21McTest {};

TEST_F(Tarsa21McControlTest, UmcCountAndChannelPairsByChip)
{
    struct Case {
        std::uint16_t id;
        unsigned umcs;
        const char* name;
    } cases[] = {{kTarsa21Id, 8, "Tarsa21"}, {kTarsa22Id, 6, "Tarsa22"}, {kTarsa23Id, 4, "Tarsa23"},
                 {kTarsa24Id, 2, "Tarsa24"}};
    for (const Case& c : cases) {
        restart();
        Gddr6McSpec spec;
        spec.umcCount = c.umcs;
        build(spec, c.id);
        EXPECT_EQ(m_control->m_nUmcCount, c.umcs) << c.name;
        std::uint32_t pairs = 0;
        ASSERT_TRUE(m_control->GetConfig(38, &pairs));
        EXPECT_EQ(pairs, c.umcs * 2) << c.name;
        EXPECT_EQ(m_control->nTotalActiveChannels, c.umcs * 2) << c.name;
        char name[16] = "untouched";
        EXPECT_TRUE(m_control->GetAsicName(name));
        EXPECT_STREQ(name, c.name);
    }
}

TEST_F(Tarsa21McControlTest, GeometryFromTheAddressConfiguration)
{
    build();
    m_mc->setReg(0, 0x1400C, 0x00321500);
    m_mc->setReg(0, 0x14010, 0x21043210);
    m_mc->setReg(0, 0x14014, 0x00000010);
    m_control->m_aChannelSwizzle.clear();
    m_control->InitMemoryConfig();
    EXPECT_EQ(m_control->m_nRowBitsLo, 15u);
    EXPECT_EQ(m_control->m_nRowBitsHi, 1u);
    EXPECT_EQ(m_control->m_nColBits, 7u);
    EXPECT_EQ(m_control->m_nBankBits, 6u);
    EXPECT_EQ(m_control->m_aBankBitPos[0], 5);
    EXPECT_EQ(m_control->m_aBankBitPos[4], 9);
    EXPECT_EQ(m_control->m_aRowBitPos0[0], 13);
    EXPECT_EQ(m_control->m_aRowBitPos1[15], 2 + 24 + 15);
    EXPECT_EQ(m_control->m_aColBitPos[1], 3);
    EXPECT_EQ(m_control->m_aChannelSwizzle.size(), 16u);
    // No video BIOS image: both table values fall back.
    EXPECT_EQ(m_control->m_nVbiosMemValueA, 10000u);
    EXPECT_EQ(m_control->m_nVbiosMemValueB, 10000u);
    EXPECT_FALSE(m_control->m_bSecureAsic);
    // A copy shares the GDDR6 model; each is destroyed once.
    std::unique_ptr<CMcControl> copy(m_control->Clone());
    EXPECT_EQ(static_cast<CTarsa21McControl*>(copy.get())->m_pGddr6, m_control->m_pGddr6);
    EXPECT_EQ(m_control->m_pGddr6.use_count(), 2);
    ASSERT_NE(m_control->m_pPerfMonitor, nullptr);
    EXPECT_NE(static_cast<CTarsa21McControl*>(copy.get())->m_pPerfMonitor, m_control->m_pPerfMonitor);
}

TEST_F(Tarsa21McControlTest, RegisterListLookups)
{
    build();
    m_mc->setReg(0, 0x14323, 5);
    m_mc->setReg(0, 0x141C1, 0xCAFE);
    m_mc->setReg(0, 0x14003, 0xBEEF);
    std::uint32_t value = 0;
    EXPECT_TRUE(m_control->ReadReg(0x50204, &value)); // DramTiming1, channel copy of state 5
    EXPECT_EQ(value, 0xCAFEu);
    EXPECT_TRUE(m_control->ReadReg(0x5000C, &value)); // no row: the plain dword
    EXPECT_EQ(value, 0xBEEFu);
    EXPECT_TRUE(m_control->WriteReg(0x5000C, 0x1234));
    EXPECT_EQ(m_mc->reg(7, 0x14003), 0x1234u); // through the broadcast window
    const std::uint32_t offsets[2] = {0x50100, 0x50100}, types[2] = {15, 0};
    std::uint32_t values[2] = {}, count = 2;
    EXPECT_FALSE(m_control->ReadRegList(offsets, types, 0, values, &count));
    EXPECT_EQ(count, 1u);
    std::uint32_t listed[200], listedTypes[200];
    count = 200;
    ASSERT_TRUE(m_control->GetRegList(listed, listedTypes, false, &count));
    EXPECT_EQ(count, 45u);
    count = 200;
    ASSERT_TRUE(m_control->GetRegList(listed, listedTypes, true, &count));
    EXPECT_EQ(count, 123u);
    count = 10;
    ASSERT_TRUE(m_control->GetRegList(listed, listedTypes, true, &count));
    EXPECT_EQ(count, 10u);
    char name[30] = {};
    EXPECT_TRUE(m_control->RegOffToName(0x50E44, 15, 30, name));
    EXPECT_STREQ(name, "UMC_PHY_CNTL1");
    EXPECT_TRUE(m_control->RegOffToName(0x1D1A, 31, 30, name)); // listed twice: the first row
    EXPECT_STREQ(name, "TG6PHY_MPHY_APHY_CLK_GATE_DIS");
    EXPECT_FALSE(m_control->RegOffToName(0x50E44, 0, 30, name));
    std::uint32_t offset = 0;
    EXPECT_TRUE(m_control->RegNameToOff("dramtiming36", &offset));
    EXPECT_EQ(offset, 0x50290u);
    EXPECT_FALSE(m_control->RegNameToOff("NoSuchRegister", &offset));
    EXPECT_FALSE(m_control->RegOffToGroupName(0x50100, true, name));
    EXPECT_FALSE(m_control->RegGroupNameToOff("unknown group", &offset, true));
    // A group read of an ungrouped register gives that register alone.
    std::uint32_t groupOffsets[4], groupTypes[4], groupValues[4];
    count = 4;
    EXPECT_TRUE(m_control->ReadRegGroup(0x50204, groupOffsets, groupTypes, false, groupValues, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(groupValues[0], 0xCAFEu);
    count = 4;
    EXPECT_FALSE(m_control->ReadRegGroup(0x54910, groupOffsets, groupTypes, false, groupValues, &count)); // internal
    EXPECT_EQ(count, 0u);
    // Tiles.
    EXPECT_FALSE(m_control->REG_Read_Tile(0x18000, &value, 1));
    m_mc->setReg(0, 0x18000 & 0x17FFF, 0);
    m_mc->setReg(1, 0x14010, 0x77);
    EXPECT_TRUE(m_control->REG_Read_Tile(0x14010, &value, 1)); // channel 2: UMC 1's first channel
    EXPECT_EQ(value, 0x77u);
}

TEST_F(Tarsa21McControlTest, ChannelTexts)
{
    struct Case {
        std::uint32_t mask;
        const char* text;
        std::uint32_t umcs;
    } cases[] = {{0xFFFF, "A0A1B0B1C0C1D0D1E0E1F0F1G0G1H0H1", 8}, {0x00FF, "A0A1B0B1C0C1D0D1", 4}, {0x0020, "C1", 1},
                 {0x0000, "", 0}};
    for (const Case& c : cases) {
        restart();
        Gddr6McSpec spec;
        spec.channelMask = c.mask;
        build(spec);
        char text[40];
        std::memset(text, 'x', sizeof text);
        ASSERT_TRUE(m_control->GetChannel(text));
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(m_control->GetMCDTileCount(), c.umcs);
    }
}

TEST_F(Tarsa21McControlTest, FrameBufferWindowUnderTheLockFromTwoThreads)
{
    build();
    m_control->MEM_Write(0x123456780ull, 0xA5A5A5A5u);
    EXPECT_EQ(m_mc->fbWord(0x123456780ull), 0xA5A5A5A5u);
    EXPECT_EQ(m_control->MEM_Read(0x123456780ull), 0xA5A5A5A5u);
    // Two threads with their own words: every read sees the thread's own value.
    std::atomic<int> mixed{0};
    auto worker = [&](std::uint64_t base, std::uint32_t tag) {
        for (std::uint32_t i = 0; i < 300; ++i) {
            m_control->MEM_Write(base + i * 4, tag | i);
            if (m_control->MEM_Read(base + i * 4) != (tag | i))
                ++mixed;
        }
    };
    auto& threads = hvx::platform::Platform::current().threads();
    auto a = threads.start([&] { worker(0x1000000, 0x10000000); });
    auto b = threads.start([&] { worker(0x2000000, 0x20000000); });
    a.join();
    b.join();
    EXPECT_EQ(mixed.load(), 0);
}

TEST_F(Tarsa21McControlTest, ConfigurationIds)
{
    build();
    struct Case {
        std::uint32_t id, value;
    } cases[] = {{1, 4096}, {3, 4096}, {6, 6}, {7, 13}, {8, 16}, {9, 4}, {11, 2}, {12, 16}, {13, 8}, {17, 12},
                 {18, 5}, {23, 6}, {24, 7}, {31, 2}, {34, 0}, {38, 16}};
    for (const Case& c : cases) {
        std::uint32_t value = 0xDEAD;
        EXPECT_TRUE(m_control->GetConfig(c.id, &value)) << c.id;
        EXPECT_EQ(value, c.value) << c.id;
    }
    for (std::uint32_t id : {10u, 22u, 25u, 32u, 33u, 39u, 40u, 41u, 0u}) {
        std::uint32_t value = 0xDEAD;
        EXPECT_FALSE(m_control->GetConfig(id, &value)) << id;
    }
    char text[64];
    ASSERT_TRUE(m_control->GetConfig(29, text));
    EXPECT_STREQ(text, "SK HYNIX");
    ASSERT_TRUE(m_control->GetConfig(28, text));
    EXPECT_STREQ(text, "1");
    std::uint32_t probe = 0x50DF4;
    EXPECT_TRUE(m_control->GetConfig(36, &probe));
    probe = 0x50DF5;
    EXPECT_FALSE(m_control->GetConfig(36, &probe));
    probe = 0x4FFFF;
    EXPECT_FALSE(m_control->GetConfig(36, &probe));
    EXPECT_FALSE(m_control->GetConfig(1, nullptr));
}

TEST_F(Tarsa21McControlTest, GeometryChangesScaleFromTheCurrentGeometry)
{
    build();
    // Columns 6 -> 7 -> 8: the size register doubles each time.
    EXPECT_FALSE(m_control->SetConfig(6, 11));
    ASSERT_TRUE(m_control->SetConfig(6, 7));
    EXPECT_EQ(m_control->m_nColBits, 7u);
    std::uint32_t size = 0;
    ASSERT_TRUE(m_control->GetConfig(1, &size));
    EXPECT_EQ(size, 8192u);
    ASSERT_TRUE(m_control->SetConfig(6, 8));
    ASSERT_TRUE(m_control->GetConfig(1, &size));
    EXPECT_EQ(size, 16384u);
    for (unsigned u = 0; u < 8; ++u)
        EXPECT_EQ((m_mc->reg(u, 0x1440C) >> 16) & 0xF, 3u) << u;
    EXPECT_FALSE(m_control->SetConfig(7, m_control->m_nRowBitsLo));
    EXPECT_FALSE(m_control->SetConfig(9, 6));
    EXPECT_FALSE(m_control->SetConfig(2, 1));
}

TEST_F(Tarsa21McControlTest, FrameBufferMoveReplacesTheLocationField)
{
    build();
    m_gpu.regs->reg(0x3ACA * 4).value(0x7F123456);
    ASSERT_TRUE(m_control->SetConfig(4, 0x12));
    EXPECT_EQ(m_gpu.regs->peek(0x3ACA * 4), 0x12123456u);
    EXPECT_EQ(m_gpu.regs->peek(0xF60 * 4), 0x120000u);
    EXPECT_EQ(m_gpu.regs->peek(0x1A86C * 4), 0x12u);
}

TEST_F(Tarsa21McControlTest, PhyAccessOfAnotherTargetLeavesTheAphyTargets)
{
    build();
    m_control->ApbPhyCsrWrite(0x1D00, 0x5A, 2, 0xAA);
    EXPECT_EQ(m_mc->phy(2, 15, 0x1D00), 0x5Au);
    m_control->ApbPhyCsrWrite(0x427, 0x33, 2, 0xDD);
    EXPECT_EQ(m_mc->phy(2, 16, 0x427), 0x33u);
    m_mc->setPhy(2, 30, 0x427, 0x44);
    EXPECT_EQ(m_control->ApbPhyCsrRead(0x427, 2, 0xDD), 0x44u);
    m_control->ApbPhyCsrWrite(0x10, 0x77, 2, 19);
    EXPECT_EQ(m_mc->phy(2, 19, 0x10), 0x77u);
    // The next A-PHY access reaches the A-PHY again.
    m_control->ApbPhyCsrWrite(0x1D02, 0x11, 2, 0xAA);
    EXPECT_EQ(m_mc->phy(2, 15, 0x1D02), 0x11u);
    EXPECT_EQ(m_mc->phy(2, 19, 0x1D02), 0u);
    // UMCCONFIG words and the microcode version.
    std::uint32_t version = 0;
    char text[16] = {};
    ASSERT_TRUE(m_control->GetMcUcodeVersion(&version, text));
    EXPECT_EQ(version, 0x00210034u);
    EXPECT_STREQ(text, "0x210034");
    m_control->m_bSecureAsic = true;
    EXPECT_FALSE(m_control->GetMcUcodeVersion(&version, text));
}

TEST_F(Tarsa21McControlTest, SizeDetectionRestoresMemory)
{
    build();
    m_mc->setFbWord(0x4010000, 0x11111111);
    m_mc->setFbWord(100 * (1ull << 20) - 256, 0x22222222);
    EXPECT_EQ(m_control->Detect_Memory_Size(0), 4096u);
    EXPECT_EQ(m_control->Detect_Memory_Size(-2), 4096u);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(m_control->Detect_Memory_Size(-1), 4096u);
    EXPECT_EQ(out(), "detected memory size:  4096 MB\n"
                     "                       256MB(A0), 256MB(A1), 256MB(B0), 256MB(B1)\n"
                     "                       256MB(C0), 256MB(C1), 256MB(D0), 256MB(D1)\n"
                     "                       256MB(E0), 256MB(E1), 256MB(F0), 256MB(F1)\n"
                     "                       256MB(G0), 256MB(G1), 256MB(H0), 256MB(H1)\n");
    EXPECT_EQ(m_mc->fbWordsStored(), 2u);
    EXPECT_EQ(m_mc->fbWord(0x4010000), 0x11111111u);
    EXPECT_EQ(m_mc->fbWord(100 * (1ull << 20) - 256), 0x22222222u);
}

TEST_F(Tarsa21McControlTest, SizeDetectionFailures)
{
    // A low word that does not hold: size 0, nothing beyond the low test written, memory restored.
    Gddr6McSpec spec;
    build(spec);
    m_mc->stuckWord(0x4010010, 0x12345678);
    EXPECT_EQ(m_control->Detect_Memory_Size(0), 0u);
    EXPECT_NE(log().find("CTarsa21McControl failed memory write/read test in low 64MB at offset 4010010"),
              std::string::npos);
    EXPECT_EQ(m_mc->fbWordsStored(), 1u); // the stuck word itself, restored to what it read
    EXPECT_EQ(m_mc->fbWord(0x4010010), 0x12345678u);
    // Memory that exists only up to 1 GB aliases above: the whole-memory test stops where aliasing
    // overwrites a tested word.
    restart();
    spec.populatedMB = 1024;
    build(spec);
    const std::uint32_t size = m_control->Detect_Memory_Size(0);
    EXPECT_LT(size, 4096u);
    EXPECT_GE(size, 1024u);
    EXPECT_EQ(m_mc->fbWordsStored(), 0u);
    // Large channels: the summed size is capped before the test.
    restart();
    spec = {};
    spec.channelSizeMB = 4096;
    build(spec);
    EXPECT_EQ(m_control->Detect_Memory_Size(0), 32768u);
}

} // namespace
} // namespace hvx::test
