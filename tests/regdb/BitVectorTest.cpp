// Four-state bit vector: literals, text forms, fields, sizes, operators, and a cross-check with Icarus Verilog.
#include <functional>
#include <sstream>
#include <sys/stat.h>

#include "RegdbTestSupport.h"
#include "platform/Platform.h"
#include "regdb/BitVector.h"

using hvx::test::StdoutCapture;

namespace {

std::string bin(const BitVector& v)
{
    return v.getstring_veri(0);
}

std::string thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::string& text) {
        return text;
    }
    return "(nothing thrown)";
}

} // namespace

TEST(BitVectorTest, LiteralsOfEveryBase)
{
    struct {
        const char* literal;
        const char* binary;
    } cases[] = {{"8'h1F", "8'b00011111"},
                 {"4'b10xz", "4'b10xz"},
                 {"6'hFF", "6'b111111"},
                 {"16'd255", "16'b0000000011111111"},
                 {"12'o777", "12'b000111111111"},
                 {"8'hz", "8'b0000zzzz"},
                 {"8'b1_0_1", "8'b00000101"},
                 {"3'bX", "3'b00x"},
                 {"0'h0", "0'b"}};
    for (const auto& c : cases) {
        StdoutCapture quiet;
        EXPECT_EQ(bin(BitVector(c.literal)), c.binary) << c.literal;
    }
    EXPECT_EQ(BitVector("8'hAB").getstring_veri(1), "8'hab");
    BitVector wide("1186'h" + std::string(220, 'f'));
    EXPECT_EQ(wide.getbits(879, 876), 0xFu);
    EXPECT_EQ(wide.getbits(883, 880), 0u);
    EXPECT_EQ(thrown([] { BitVector("8'HFF"); }), "ParseBitVectorString : Unable To recognize BitVectorStringType");
    EXPECT_EQ(thrown([] { BitVector("8'h1G"); }), "ParseBit : Non Verilog Interger 0-9, A-F, X, Z character found : G");
    EXPECT_EQ(thrown([] { BitVector("4'b102"); }),
              "ParseBit : Non Verilog Interger 0-9, A-F, X, Z character found : 2");
}

TEST(BitVectorTest, TextForms)
{
    BitVector partial("6'b001111");
    partial.setbitsXZ(5, 4, 3); // bits 5..4 become z
    EXPECT_EQ(partial.getstring_veri(1), "6'hxf");
    EXPECT_EQ(BitVector("8'bzzzzzzzz").getstring_veri(1), "8'hzz");
    EXPECT_STREQ(BitVector(36u).gethexstring(), "0x000000000");
    BitVector xs("8'b000010x0");
    EXPECT_STREQ(xs.gethexstring(), "0x0a(02)");
    BitVector ten(32u, 10u);
    EXPECT_STREQ(ten.gethexstring(), "0x0000000a");
    std::ostringstream out;
    out << BitVector("40'h12_3456_789a") << " " << 255;
    EXPECT_EQ(out.str(), "40'h123456789a 255");
    char codes[8];
    EXPECT_EQ(std::string(BitVector("3'b101").getstdlogic(codes)), std::string("\x03\x02\x03"));
    EXPECT_EQ(std::string(static_cast<std::string>(BitVector("4'hc"))), "4'hc");
}

TEST(BitVectorTest, StringState)
{
    BitVector v;
    v.write("hello");
    EXPECT_TRUE(v.isstring());
    EXPECT_EQ(v.getstring_veri(1), "hello");
    StdoutCapture capture;
    BitVector copy = v.sub(0, 0);
    BitVector shifted = v.shiftR(1);
    EXPECT_TRUE(copy.isstring());
    EXPECT_EQ(capture.text(), "sub: ERROR - object contains string instead of data\n"
                              "shiftR: ERROR - object contains string instead of data\n");
    v.write("8'hA5");
    EXPECT_FALSE(v.isstring());
    EXPECT_EQ(v.GetUInt64(), 0xA5u);
}

TEST(BitVectorTest, WriteAlignsDigitsToTheWidth)
{
    BitVector v;
    v.write("8'h1");
    EXPECT_EQ(bin(v), "8'b00000001");
    v.write("4'b110011");
    EXPECT_EQ(bin(v), "4'b0011");
    StdoutCapture capture;
    v.write("4'd5");
    v.write(("2'b" + std::string(40, '1')).c_str());
    EXPECT_EQ(capture.text(), "ERROR: BitVector - write: invalid base 'd'\nERROR write() temp_size >=newdata_len!!!\n");
    EXPECT_EQ(bin(v), "4'b0011");
}

TEST(BitVectorTest, FieldsRangesAndSizes)
{
    BitVector chain(3906u);
    chain.SetBits(3905, 3900, 0x3F);
    chain.SetRange(3, 0, 5u);
    EXPECT_EQ(chain.getbits(3, 0), 5u);
    EXPECT_EQ(chain.getbits(3905, 3900), 0x3Fu);
    EXPECT_EQ(chain.getbits(7, 4), 0u);

    BitVector grows("8'h5A");
    grows.SetRange(15, 8, BitVector("8'b1x0z1111"));
    EXPECT_EQ(bin(grows), "16'b1x0z111101011010");
    grows.SetRange(3, 0, "4'hF");
    EXPECT_EQ(grows.getbits(3, 0), 0xFu);

    BitVector narrow(16u), wide("32'h12345678");
    narrow = wide;
    EXPECT_EQ(narrow.GetUInt64(), 0x5678u);
    BitVector big(512u);
    big = BitVector("8'hFF");
    EXPECT_EQ(big.length(), 512u);
    EXPECT_EQ(big.GetUInt64(), 0xFFu);

    BitVector s("8'hA5");
    s.setsize(4);
    EXPECT_EQ(bin(s), "4'b0101");
    StdoutCapture capture;
    s.setsize(0);
    s.setsize(32769);
    EXPECT_EQ(capture.text(), "ERROR - setsize:  invalid data size 0.  Must be between 1 and 32768\n"
                              "ERROR - setsize:  invalid data size 32769.  Must be between 1 and 32768\n");
    EXPECT_EQ(s.length(), 4u);

    EXPECT_EQ(bin(BitVector::concat(BitVector("4'hA"), BitVector("4'h5"))), "8'b10100101");
    EXPECT_EQ(bin(BitVector::concat(BitVector("1'b1"), BitVector("2'b0z"), BitVector("1'bx"))), "4'b10zx");
    EXPECT_EQ(bin(BitVector(3, BitVector("2'b10"))), "6'b101010");
    EXPECT_EQ(bin(BitVector(BitVector("4'h5"), BitVector("4'hA"))), "8'b10100101");
    EXPECT_EQ(bin(BitVector(BitVector("8'b1100xz01"), 5, 2)), "4'b00xz");
    EXPECT_EQ(bin(BitVector("8'b1100xz01")[2]), "1'bz");

    BitVector long64(10239u);
    long64.SetBits(63, 32, 0xDEADBEEF);
    long64.SetBits(31, 0, 0x01234567);
    EXPECT_EQ(long64.GetUInt64(), 0xDEADBEEF01234567ull);
    EXPECT_EQ(long64.getmydata(320), 0u);

    BitVector target(8u);
    EXPECT_EQ(thrown([&] { target.Range(3, 0, BitVector("8'hFF")); }),
              "BitVector::Range: Attempting to set size of BitVector with vector of smaller size");
    EXPECT_EQ(thrown([&] {
                  target = std::vector<uint32>{1, 2};
              }),
              "BitVector::operator= (const std::vector<uint32> &) : ERROR : assignment to BitVector with different "
              "size value");
}

TEST(BitVectorTest, OperatorEdgeCases)
{
    EXPECT_EQ(bin(BitVector("4'b1100") & BitVector("4'b1010")), "4'b1000");
    EXPECT_EQ(bin(~BitVector("4'b0000")), "4'b1111");
    EXPECT_EQ((~BitVector("4'b0000")).GetUInt64(), 15u);
    EXPECT_EQ(thrown([] { (void)(BitVector("4'h1") & BitVector("8'h1")); }),
              "BitVector::operator& : Sorry Unable to do logical Anding of Different size BitVectors ");
    EXPECT_EQ(thrown([] { (void)(BitVector("4'h1") | BitVector("8'h1")); }),
              "BitVector::operator& : Sorry Unable to do logical Oring of Different size BitVectors ");

    BitVector sum = BitVector("32'hFFFFFFFF") + BitVector("32'h1");
    EXPECT_EQ(sum.length(), 64u);
    EXPECT_EQ(sum.GetUInt64(), 0x100000000ull);
    BitVector ones("64'hFFFFFFFFFFFFFFFF");
    BitVector twice = ones + ones;
    EXPECT_EQ(twice.length(), 96u);
    EXPECT_EQ(twice.getbits(95, 64), 1u);
    EXPECT_EQ((BitVector("8'hFF") + BitVector("8'h01")).length(), 32u);
    EXPECT_EQ((BitVector("8'd5") - BitVector("8'd3")).getbits(7, 0), 2u);

    BitVector counter("8'hFF");
    BitVector old = counter++;
    EXPECT_EQ(old.GetUInt64(), 0xFFu);
    EXPECT_EQ(counter.GetUInt64(), 0u);
    --counter;
    EXPECT_EQ(counter.GetUInt64(), 0xFFu);

    BitVector product = BitVector("8'd3") * BitVector("8'd4");
    EXPECT_EQ(product.length(), 16u);
    EXPECT_EQ(product.GetUInt64(), 12u);
    EXPECT_EQ((BitVector("8'd3") * BitVector("8'd0")).GetUInt64(), 0u);
    // A huge multiplier does not take time in proportion to its value.
    EXPECT_EQ((BitVector("64'h1") * BitVector("64'hFFFFFFFFFFFFFFFF")).GetUInt64(), 0xFFFFFFFFFFFFFFFFull);

    EXPECT_TRUE(BitVector("8'h05") == BitVector("32'h5"));
    EXPECT_FALSE(BitVector("4'b000x") == BitVector("4'b000z"));
    EXPECT_TRUE(BitVector("4'b000x") == "4'b000x");
    EXPECT_TRUE(BitVector("8'h05") == 5u);
    EXPECT_FALSE(BitVector("4'b000x") < BitVector("4'b0001"));
    EXPECT_FALSE(BitVector("4'b0001") < BitVector("4'b000x"));
    EXPECT_TRUE(BitVector("64'h100000000") > BitVector("32'hFFFFFFFF"));
    EXPECT_FALSE(static_cast<bool>(BitVector("4'b000x")));
    EXPECT_TRUE(static_cast<bool>(BitVector("8'h01")));
    EXPECT_EQ(BitVector("42'h3_FFFF_F000_00").shiftR(20).getbits(19, 0), 0xFFFFFu);
    BitVector one(64u);
    one.SetBits(0, 0, 1);
    EXPECT_EQ(one.shiftL(33).GetUInt64(), 1ull << 33);
    EXPECT_EQ(BitVector("36'hFFFFFFFFF").shiftR(40).GetUInt64(), 0u);
}

// The same literals and operations computed by Icarus Verilog must give the same bits.
TEST(BitVectorTest, AgreesWithIcarusVerilog)
{
    const std::string iverilog = "/usr/bin/iverilog", vvp = "/usr/bin/vvp";
    struct stat st {};
    if (::stat(iverilog.c_str(), &st) != 0 || ::stat(vvp.c_str(), &st) != 0)
        GTEST_SKIP() << "iverilog not installed";

    struct Case {
        std::string verilog; // a Verilog expression
        unsigned width;      // result register width
        std::function<BitVector()> ours;
    };
    auto lit = [](const char* l) { return BitVector(l); };
    std::vector<Case> cases = {
        {"8'h1F", 8, [&] { return lit("8'h1F"); }},
        {"12'o7x5", 12, [&] { return lit("12'o7x5"); }},
        {"16'd4660", 16, [&] { return lit("16'd4660"); }},
        {"6'b10_xz_01", 6, [&] { return lit("6'b10_xz_01"); }},
        {"40'hdead_beef_1z", 40, [&] { return lit("40'hdead_beef_1z"); }},
        {"4'b10xz & 4'b1111", 4, [&] { return lit("4'b10xz") & lit("4'b1111"); }},
        {"4'b10xz & 4'b0000", 4, [&] { return lit("4'b10xz") & lit("4'b0000"); }},
        {"4'b10xz | 4'b0000", 4, [&] { return lit("4'b10xz") | lit("4'b0000"); }},
        {"4'b10xz | 4'b1111", 4, [&] { return lit("4'b10xz") | lit("4'b1111"); }},
        {"4'b1x0z ^ 4'b0101", 4, [&] { return lit("4'b1x0z") ^ lit("4'b0101"); }},
        {"~4'b10xz", 4, [&] { return ~lit("4'b10xz"); }},
        {"~70'h3_0000_ffff_0000_1234", 70, [&] { return ~lit("70'h3_0000_ffff_0000_1234"); }},
        {"8'h81 << 4", 8, [&] { return lit("8'h81").shiftL(4); }},
        {"8'h81 >> 4", 8, [&] { return lit("8'h81").shiftR(4); }},
        {"8'b1x0z_0110 >> 3", 8, [&] { return lit("8'b1x0z0110").shiftR(3); }},
        {"100'hf_0000_0000_0000_0000_0000_0001 << 37", 100,
         [&] { return lit("100'hf_0000_0000_0000_0000_0000_0001").shiftL(37); }},
        {"100'hf_0000_0000_0000_0000_0000_0001 >> 67", 100,
         [&] { return lit("100'hf_0000_0000_0000_0000_0000_0001").shiftR(67); }},
        {"32'hFFFF_FFFF + 32'h1", 64, [&] { return lit("32'hFFFFFFFF") + lit("32'h1"); }},
        {"64'h1234_5678_9abc_def0 + 64'hffff_0000_ffff_0000", 96,
         [&] { return lit("64'h123456789abcdef0") + lit("64'hffff0000ffff0000"); }},
        {"8'd5 - 8'd9", 8,
         [&] {
             BitVector r(8u);
             r = lit("8'd5") - lit("8'd9");
             return r;
         }},
        {"8'd200 * 8'd100", 16, [&] { return lit("8'd200") * lit("8'd100"); }},
        {"40'h12_3456_789a * 24'habcdef", 64, [&] { return lit("40'h123456789a") * lit("24'habcdef"); }},
        {"8'h05 === 32'h5", 1, [&] { return BitVector(1u, lit("8'h05") == lit("32'h5") ? 1u : 0u); }},
        {"4'b000x === 4'b000z", 1, [&] { return BitVector(1u, lit("4'b000x") == lit("4'b000z") ? 1u : 0u); }},
        {"8'h05 < 8'h06", 1, [&] { return BitVector(1u, lit("8'h05") < lit("8'h06") ? 1u : 0u); }},
        {"80'h1_0000_0000_0000_0000 > 64'hffff_ffff_ffff_ffff", 1,
         [&] { return BitVector(1u, lit("80'h10000000000000000") > lit("64'hffffffffffffffff") ? 1u : 0u); }},
        {"{4'hA, 2'b0z, 1'bx}", 7, [&] { return BitVector::concat(lit("4'hA"), lit("2'b0z"), lit("1'bx")); }},
        {"{3{2'b1x}}", 6, [&] { return BitVector(3, lit("2'b1x")); }},
    };

    hvx::test::TempDir dir;
    std::ostringstream source;
    source << "module check;\ninteger f;\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        source << "reg [" << cases[i].width - 1 << ":0] r" << i << ";\n";
    source << "initial begin\n  f = $fopen(\"" << dir.file("out.txt") << "\");\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        source << "  r" << i << " = " << cases[i].verilog << ";\n  $fdisplay(f, \"%b\", r" << i << ");\n";
    source << "  $fclose(f);\n  $finish;\nend\nendmodule\n";
    hvx::test::writeFile(dir.file("check.v"), source.str());

    auto& programs = hvx::platform::Platform::current().programs();
    int status = -1;
    ASSERT_EQ(programs.run(iverilog, {"iverilog", "-o", dir.file("check.vvp"), dir.file("check.v")}, status), 0);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(programs.run(vvp, {"vvp", "-n", dir.file("check.vvp")}, status), 0);
    ASSERT_EQ(status, 0);

    std::istringstream lines(hvx::test::readFile(dir.file("out.txt")));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string expected;
        ASSERT_TRUE(static_cast<bool>(std::getline(lines, expected))) << "no line for case " << i;
        BitVector ours = cases[i].ours();
        // Our arithmetic widens to whole words; compare the low bits Verilog computed.
        std::string digits = ours.getstring(0);
        if (digits.size() > cases[i].width)
            digits = digits.substr(digits.size() - cases[i].width);
        if (digits.size() < cases[i].width)
            digits.insert(0, cases[i].width - digits.size(), '0');
        EXPECT_EQ(digits, expected) << cases[i].verilog;
    }
}
