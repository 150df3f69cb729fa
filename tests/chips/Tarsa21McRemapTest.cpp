// Bit and byte remapping through the memory tool's commands 61 and 62 on the simulated memory controller:
// the shows, the console entries with scripted answers (recorded in "bmap.log") and the applies of
// "bmap.log" in both key forms.
#include "Tarsa21McTuningSim.h"
#include "chips/tarsa2x/mc/Tarsa21McRemap.h"
#include "controls/mc/McInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace hvx::test {
namespace {

constexpr std::uint32_t kBitRemap = 0x143B7, kByteRemap = 0x143B6;

class Tarsa21McRemapTest : public Tarsa21McWorkDirTest {
protected:
    void TearDown() override
    {
        hvx::mc::SetIn(nullptr);
        Tarsa21McWorkDirTest::TearDown();
    }
    // Runs command 61 (bits) or 62 (bytes) with a selector and the console answers given.
    bool remap(std::uint32_t command, std::uint32_t selector, const std::string& answers = {})
    {
        m_in.clear();
        m_in.str(answers);
        hvx::mc::SetIn(&m_in);
        std::uint32_t p[1] = {selector};
        return m_control->MiscFunctions(command, p, nullptr);
    }
    std::string bmap() { return readFile(m_dir.file("bmap.log")); }
    void writeBmap(const std::string& text) { std::ofstream(m_dir.file("bmap.log"), std::ios::binary) << text; }
    std::istringstream m_in;
};

TEST_F(Tarsa21McRemapTest, ShowsPrintEveryRegisterOfTheActiveUmcs)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 3;
    build(spec);
    m_mc->setReg(2, kBitRemap + 1 + 0x400, 0x00FAC688);
    m_mc->setReg(1, kByteRemap + 0x400, 0x10);
    EXPECT_TRUE(remap(61, 1));
    const std::string bits = out();
    EXPECT_EQ(bits.rfind("Current BIOS Bit Map Setting:\n", 0), 0u);
    EXPECT_NE(bits.find("BitRemap1_CH1(UMC2) (MMREG:0x947b8) = 0x00fac688\n"), std::string::npos) << bits;
    EXPECT_NE(bits.find("BitRemap2_CH0(UMC0) (MMREG:0x143b9) = 0x"), std::string::npos);
    EXPECT_EQ(bits.find("(UMC3)"), std::string::npos);
    EXPECT_EQ(std::count(bits.begin(), bits.end(), '\n'), 1 + 3 * 6);
    EXPECT_TRUE(remap(62, 1));
    const std::string bytes = out();
    EXPECT_EQ(bytes.rfind("Current BIOS Byte Map Setting:\n", 0), 0u);
    EXPECT_NE(bytes.find("ByteRemap_CH1(UMC1) (MMREG:0x547b6) = 0x00000010\n"), std::string::npos) << bytes;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1 + 3 * 2);
    // Selectors outside 1..3 run nothing and answer false; so does a missing parameter array.
    for (std::uint32_t selector : {0u, 4u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(remap(61, selector)) << selector;
        EXPECT_FALSE(remap(62, selector)) << selector;
    }
    EXPECT_FALSE(m_control->MiscFunctions(61, nullptr, nullptr));
    EXPECT_EQ(out(), "");
}

TEST_F(Tarsa21McRemapTest, EntriesRecordTheirLineOrRefuseTheInput)
{
    build();
    struct Case {
        std::uint32_t command;
        const char* answers;
        const char* line; // null: refused
    };
    const Case cases[] = {
        {61, "5 1 15 14 13 12 11 10 9 8", "BitRemap1_D1(UMC2) (MMREG:0x947b8) = 0x00fac688\n"},
        // GPU DQ 0 wired to GDDR6 DQ 7, GPU DQ 7..1 to GDDR6 DQ 6..0: 7 | 6 << 21 | 5 << 18 | ...
        {61, "0 0 0 7 6 5 4 3 2 1", "BitRemap0_D0(UMC0) (MMREG:0x143b7) = 0x00d63447\n"},
        {61, "15 0 7 6 5 4 3 2 1 0", "BitRemap0_D1(UMC7) (MMREG:0x1d47b7) = 0x00fac688\n"},
        {61, "5 1 15 14 13 12 11 10 9 9", nullptr},  // a number repeated
        {61, "5 1 15 14 13 12 11 10 9 7", nullptr},  // outside 8..15
        {61, "5 2 15 14 13 12 11 10 9 8", nullptr},  // byte 2
        {61, "16 0 7 6 5 4 3 2 1 0", nullptr},       // channel beyond the active ones
        {61, "-1 0 7 6 5 4 3 2 1 0", nullptr},
        {61, "3 0 7 6 5 x", nullptr},                // not a number
        {61, "3 0 7 6", nullptr},                    // input ends
        {62, "0 12 3", "ByteRemap0(UMC0) (MMREG:0x143b6) = 0x00000001\n"},
        {62, "3 1 9", "ByteRemap1(UMC1) (MMREG:0x547b6) = 0x00000010\n"},
        {62, "0 16 3", nullptr},
        {62, "16 0 8", nullptr},
        {62, "2", nullptr},
    };
    std::string expected;
    for (const Case& c : cases) {
        EXPECT_TRUE(remap(c.command, 2, c.answers)) << c.answers;
        const std::string printed = out();
        if (c.line) {
            expected += c.line;
            EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
            EXPECT_EQ(printed.find("incorrect"), std::string::npos) << c.answers;
        } else {
            EXPECT_NE(printed.find("Input numbers are incorrect.\n"), std::string::npos) << c.answers;
        }
        EXPECT_EQ(bmap(), expected) << c.answers;
    }
    EXPECT_EQ(m_mc->reg(2, kBitRemap + 1 + 0x400), 0u); // the entries write no register
    // The prompts name the active channels and the DQ ranges.
    EXPECT_TRUE(remap(61, 2, "5 1 15 14 13 12 11 10 9 8"));
    const std::string printed = out();
    EXPECT_NE(printed.find("Channel (0-15): GPU Byte(0-1): GPU DQ number connected to GDDR6 DQ[31/23/15/07] (8-15) : "),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("GDDR6 DQ[24/16/08/00] (8-15) : "), std::string::npos);
    EXPECT_TRUE(remap(62, 2, "0 0 8"));
    EXPECT_NE(out().find("Channel(0-15): GPU any DQ number Connected to GDDR6 DQ[07:00] : GPU any DQ number "
                         "Connected to GDDR6 DQ[15:08] : "),
              std::string::npos);
}

TEST_F(Tarsa21McRemapTest, AppliesTakeBothKeyFormsFromBmapLog)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.umcCount = 4;
    build(spec);
    // Recorded by the entries, then lines in the listed key form, a line of the bit show (not applied),
    // a line without a blank, a line naming two registers and one longer than a reader's piece.
    ASSERT_TRUE(remap(61, 2, "5 1 15 14 13 12 11 10 9 8"));
    ASSERT_TRUE(remap(62, 2, "2 12 3"));
    out();
    std::ofstream(m_dir.file("bmap.log"), std::ios::app)
        << "BitRemapB0_D0(UMC3) = 0x123\n"
        << "ByteRemap_CH1(UMC0) (MMREG:0x147b6) = 0x10\n"
        << "BitRemap0_CH1(UMC1) (MMREG:0x547b7) = 0x00000777\n"
        << "ByteRemap_CH0(UMC3)=0x44\n"
        << "BitRemapB1_D0(UMC1) BitRemapB1_D1(UMC1) = 010\n"
        << "ByteRemap_CH0(UMC2) " << std::string(64, '-') << " 0x99 ByteRemap_CH1(UMC2) = 7\n"
        << "BitRemapB0_D0(UMC7) = 0x5\n";
    const std::string before = bmap();
    EXPECT_TRUE(remap(61, 3));
    EXPECT_EQ(out(), "BitRemap registers set according to bmap.log file.\n");
    EXPECT_TRUE(remap(62, 3));
    EXPECT_EQ(out(), "ByteRemap registers set according to bmap.log file.\n");
    EXPECT_EQ(bmap(), before);
    struct Expect {
        unsigned umc;
        std::uint32_t reg, value;
    };
    const Expect expects[] = {
        {2, kBitRemap + 1 + 0x400, 0x00FAC688}, // the entry's own form
        {1, kByteRemap, 0x01},                  // channel 2: UMC 1 channel 0
        {3, kBitRemap, 0x123},
        {0, kByteRemap + 0x400, 0x10},
        {1, kBitRemap + 0x400, 0},              // the show's form is not a key
        {3, kByteRemap, 0},                     // no blank
        {1, kBitRemap + 1, 8},                  // two keys, one value (octal)
        {1, kBitRemap + 1 + 0x400, 8},
        {2, kByteRemap, 0x99},                  // the first piece ends after 89 characters
        {2, kByteRemap + 0x400, 7},             // the rest is a piece of its own
    };
    for (const Expect& e : expects)
        EXPECT_EQ(m_mc->reg(e.umc, e.reg), e.value) << "UMC" << e.umc << " 0x" << std::hex << e.reg;
}

TEST_F(Tarsa21McRemapTest, MissingOrUnwritableBmapLog)
{
    build();
    m_mc->setReg(0, kByteRemap, 0x10);
    EXPECT_TRUE(remap(62, 3));
    EXPECT_EQ(out(), "Can not find correct [bmap.log] file.\n");
    EXPECT_TRUE(remap(61, 3));
    EXPECT_EQ(out(), "Can not find correct [bmap.log] file.\n");
    EXPECT_EQ(m_mc->reg(0, kByteRemap), 0x10u);
    // A "bmap.log" that cannot be appended to: the line is shown, the entry answers false.
    ASSERT_EQ(::mkdir(m_dir.file("bmap.log").c_str(), 0700), 0);
    EXPECT_FALSE(remap(62, 2, "0 12 3"));
    EXPECT_NE(out().find("Can not find correct [bmap.log] file.\n"), std::string::npos);
    EXPECT_FALSE(remap(61, 2, "0 0 7 6 5 4 3 2 1 0"));
    EXPECT_NE(out().find("Can not find correct [bmap.log] file.\n"), std::string::npos);
}

} // namespace
} // namespace hvx::test
