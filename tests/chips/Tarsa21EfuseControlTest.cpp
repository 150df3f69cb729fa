// The Tarsa2x fuse control over a built fuse image: bit ranges across registers, the dump, and both
// expected-values file checks with their printed lines; plus the Gray-code conversions.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/GrayCode.h"
#include "chips/tarsa2x/Tarsa21EfuseControl.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "platform/sim/models/FuseImage.h"
#include "support/TestSupport.h"

#include <fstream>
#include <random>

namespace hvx::test {
namespace {

using hvx::platform::sim::FuseImage;

class Tarsa21EfuseTest : public DeviceModelTest {
protected:
    void build(const FuseImage& fuses)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        fuses.apply(*m_gpu.regs);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_efuse = dynamic_cast<CTarsa21EfuseControl*>(m_device->GetEfuseControl());
        ASSERT_NE(m_efuse, nullptr);
    }
    std::string file(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir.path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // Standard output of one call.
    template <class F> std::string printed(F&& call, bool& result)
    {
        testing::internal::CaptureStdout();
        result = call();
        return testing::internal::GetCapturedStdout();
    }

    SimTarsa21 m_gpu;
    CTarsa21GraphicsDevice* m_device = nullptr;
    CTarsa21EfuseControl* m_efuse = nullptr;
    TempDir m_dir;
};

TEST_F(Tarsa21EfuseTest, ReadsFieldsAcrossRegisters)
{
    FuseImage fuses;
    fuses.set(33771, 33780, 0x2A5).set(30, 33, 0b1101).set(5, 5, 1).set(64, 127, 0x0123456789ABCDEFull);
    build(fuses);
    EXPECT_EQ(m_device->GetEfuseControl(), m_efuse);
    EXPECT_EQ(countLogged("== Efuse Control =="), 1u);
    // Bits 11..20 of fuse register 1055 (dword 0x1781F).
    EXPECT_EQ(m_gpu.regs->peek(0x1781F * 4), 0x2A5u << 11);
    struct Case {
        std::uint32_t first, last;
        bool ok;
        std::uint64_t value;
    } cases[] = {
        {33771, 33780, true, 0x2A5}, {30, 33, true, 0b1101}, {5, 0, true, 1},   {6, 5, false, 99},
        {64, 127, true, 0x0123456789ABCDEFull},               {64, 128, false, 99}, {0, 63, true, 0x40000020ull | (0x03ull << 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        std::uint64_t value = 99;
        EXPECT_EQ(m_efuse->ReadByIndex(c.first, c.last, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    EXPECT_TRUE(logged("CTarsa21EfuseControl::ReadByIndex() - start_bit is greater than end_bit"));
    bool ok = false;
    const std::string dump = printed([&] { return m_efuse->ReadEfuseDump(100); }, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(dump, "0x40000020\n0x00000003\n0x89ABCDEF\n");
}

TEST_F(Tarsa21EfuseTest, IndexFileComparesFieldsAndStopsAtBadFormat)
{
    FuseImage fuses;
    fuses.set(100, 103, 0b1010).set(200, 200, 1);
    build(fuses);
    const std::string red = "\x1b[1;31m", reset = "\x1b[0m";
    struct Case {
        const char* name;
        const char* text;
        bool stop, ok;
        std::string out;
    } cases[] = {
        {"match", "# comment\r\nA,1,100,103,1010\r\nB,2,200,200,FT\nC,3,200,0,1\n", false, true,
         red + "0" + reset + " INCORRECT MATCH(ES) OUT OF TOTAL 4 LINES.\n"},
        {"two mismatches", "A,1,100,103,1011\nB,2,200,200,0\nC,3,100,101,10\n", false, false,
         red + "ERROR(line#   1)" + reset + ": Read value[0xA] does NOT match the expected value[0xB]\n" + red +
             "ERROR(line#   2)" + reset + ": Read value[0x1] does NOT match the expected value[0x0]\n" + red + "2" +
             reset + " INCORRECT MATCH(ES) OUT OF TOTAL 3 LINES.\n"},
        {"stop", "A,1,100,103,1011\nB,2,200,200,0\n", true, false,
         red + "ERROR(line#   1)" + reset + ": Read value[0xA] does NOT match the expected value[0xB]\n"},
        {"bad field at line 4", "A,1,100,103,1010\n#\nB,2,200,200,1\nC,3,1x0,103,1010\nD,4,100,103,1\n", false,
         false,
         red + "ERROR(line#   4)" + reset +
             ": Invalid Format(\"1x0\") is detected.  Please correct them before proceeding!\n"},
        {"short line", "A,1,100,103,1010\nB,2,200\n", false, false,
         red + "ERROR(line#   2)" + reset +
             ": Invalid Format(\"200\") is detected.  Please correct them before proceeding!\n"},
        {"wide span", "A,1,0,64,1\n", false, false,
         red + "ERROR(line#   1)" + reset +
             ": Invalid Format(\"64\") is detected.  Please correct them before proceeding!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file("index.txt", c.text);
        bool ok = !c.ok;
        EXPECT_EQ(printed([&] { return m_efuse->ReadEfuseByIndexFile(path, c.stop, false); }, ok), c.out);
        EXPECT_EQ(ok, c.ok);
    }
    bool ok = true;
    EXPECT_EQ(printed([&] { return m_efuse->ReadEfuseByIndexFile(m_dir.path() + "/none", false, false); }, ok),
              red + "ERROR" + reset + ": The File is NOT Found!\n");
    EXPECT_FALSE(ok);
}

TEST_F(Tarsa21EfuseTest, RegisterFileValidatesEveryFieldBeforeWriting)
{
    FuseImage fuses;
    build(fuses);
    m_gpu.regs->reg(0x5000 * 4).value(0x00AB0000);
    const std::string red = "\x1b[1;31m", reset = "\x1b[0m";
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        std::string out;
        std::uint32_t scratch; // register 0x5004 afterwards
    } cases[] = {
        {"read and write-read", "0,5000,0,0,FF0000,AB\n1,5004,1234,5004,FFFF,1234\n", true,
         "TOTAL OF " + red + "0" + reset + " INCORRECT MATCHES.\n", 0x1234},
        {"mismatch", "0,5000,0,0,FF0000,AC\n", false,
         red + "ERROR(line#   1)" + reset + ": Read value[0xAB] does NOT match the expected value[0xAC]\n" +
             "TOTAL OF " + red + "1" + reset + " INCORRECT MATCHES.\n",
         0},
        {"typo in a write line", "1,5004,12G4,5004,FFFF,1234\n", false,
         red + "ERROR(line#   1)" + reset +
             ": Invalid Format(\"12G4\") is detected.  Please correct them before proceeding!\n",
         0},
        {"short line", "0,5000,0,0,FF0000,AB\n1,5004,1234\n", false,
         red + "ERROR(line#   2)" + reset +
             ": Invalid Format(\"1234\") is detected.  Please correct them before proceeding!\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_gpu.regs->poke(0x5004 * 4, 0);
        m_gpu.regs->poke(0, 0x77);
        const std::string path = file("regs.txt", c.text);
        bool ok = !c.ok;
        EXPECT_EQ(printed([&] { return m_efuse->ReadEfuseByFile(path, false); }, ok), c.out);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(m_gpu.regs->peek(0x5004 * 4), c.scratch);
        EXPECT_EQ(m_gpu.regs->peek(0), 0x77u); // MM_INDEX never written by a bad line
    }
}

TEST(GrayCode, ConvertsWordsAndBytes)
{
    struct Case {
        std::uint32_t gray, binary;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {2, 3}, {0x80000000u, 0xFFFFFFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(GrayToBinary(c.gray), c.binary) << c.gray;
    EXPECT_EQ(GrayToBinaryPerByte(0x02030180), 0x030201FFu);
    // Against the definition: the binary value's Gray code is b ^ (b >> 1).
    std::mt19937 random(15);
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t binary = random();
        ASSERT_EQ(GrayToBinary(binary ^ (binary >> 1)), binary);
    }
}

} // namespace
} // namespace hvx::test
