// The command-table interpreter, driven through a recording provider: one row per behaviour.
#include "VbiosTestSupport.h"

#include <functional>

namespace hvx::test {
namespace {

using A = VbiosAsm;
constexpr std::uint16_t kDevice = 0x73AF;

struct OpcodeCase {
    const char* name;
    std::function<void(VbiosImageBuilder&)> build; // table 1 is run
    std::vector<std::uint32_t> params;
    std::map<std::uint32_t, std::uint32_t> regs;
    std::vector<std::uint32_t> expectedParams;
    std::vector<std::string> expectedOps; // empty: not checked
    std::int32_t result = 0;
};

// Shorthands for one table of code run as table 1 with 16 bytes of work space and 16 of parameters.
std::function<void(VbiosImageBuilder&)> code(std::function<void(A&)> body)
{
    return [body](VbiosImageBuilder& b) {
        A a;
        body(a);
        b.commandTable(1, 16, 16, a);
    };
}

const OpcodeCase kCases[] = {
    {"EndOnly", code([](A& a) { a.end(); }), {1, 2}, {}, {1, 2}, {}, 0},
    {"MoveImmediate32", code([](A& a) { a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0x12345678)).end(); }),
     {0, 0}, {}, {0x12345678, 0}, {}, 0},
    {"MoveImmediate16ToUpperHalf",
     code([](A& a) { a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 2, 2), 0, A::src(kImm, 0x1234, 2)).end(); }),
     {0xAAAABBBB}, {}, {0x1234BBBB}, {}, 0},
    {"MoveByteFieldFromParam",
     code([](A& a) { a.ins(A::MOVE, kParam, vbiosAttribute(kParam, 5, 3), 0, A::src(kParam, 1)).end(); }),
     {0x00FFFFFF, 0x0000AB00}, {}, {0xABFFFFFF, 0x0000AB00}, {}, 0},
    {"MoveRegisterAlignment0WritesWithoutReading",
     code([](A& a) { a.ins(A::MOVE, kReg, vbiosAttribute(kParam, 0), 0x20, A::src(kParam, 0)).end(); }),
     {0x55}, {}, {0x55}, {"W 0x20=0x55"}, 0},
    {"MoveRegisterFieldReadsFirstWithDummyRead",
     code([](A& a) { a.ins(A::MOVE, kReg, vbiosAttribute(kParam, 4, 1), 0x20, A::src(kParam, 0)).end(); }),
     {0x77}, {{0x20, 0x11223344}}, {0x77}, {"R 0x20", "R 0x0", "W 0x20=0x11227744"}, 0},
    {"RegisterBaseIsAdded",
     code([](A& a) {
         a.op(58).u16(0x100);
         a.ins(A::MOVE, kReg, vbiosAttribute(kImm, 0), 0x20, A::src(kImm, 1)).end();
     }),
     {}, {}, {}, {"W 0x120=0x1"}, 0},
    {"RegisterIndexZeroTakesFourTimesTheValue",
     code([](A& a) { a.ins(A::MOVE, kReg, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0x10)).end(); }),
     {}, {}, {}, {"W 0x0=0x40"}, 0},
    {"AndKeepsBitsOutsideField",
     code([](A& a) { a.ins(A::AND, kParam, vbiosAttribute(kImm, 4, 1), 0, A::src(kImm, 0x0F, 4)).end(); }),
     {0xFFFFFFFF}, {}, {0xFFFF0FFF}, {}, 0},
    {"OrXorPlaced",
     code([](A& a) {
         a.ins(A::OR, kParam, vbiosAttribute(kImm, 4, 3), 0, A::src(kImm, 0x0F, 4));
         a.ins(A::XOR, kParam, vbiosAttribute(kImm, 4, 0), 0, A::src(kImm, 0xFF, 4)).end();
     }),
     {0x1}, {}, {0x0F0000FE}, {}, 0},
    {"AddSubWrap",
     code([](A& a) {
         a.ins(A::ADD, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 2));
         a.ins(A::SUB, kParam, vbiosAttribute(kImm, 0), 1, A::src(kImm, 1)).end();
     }),
     {0xFFFFFFFF, 0}, {}, {1, 0xFFFFFFFF}, {}, 0},
    {"ShiftsTakeCountMod32",
     code([](A& a) {
         a.ins(A::SHL, kParam, vbiosAttribute(kImm, 4), 0, A::src(kImm, 36, 4));
         a.ins(A::SHR, kParam, vbiosAttribute(kImm, 4), 1, A::src(kImm, 4, 4)).end();
     }),
     {1, 0x100}, {}, {0x10, 0x10}, {}, 0},
    {"ShiftFieldStaysInField",
     code([](A& a) { a.op(A::SHL_FIELD + kParam).u8(vbiosAttribute(0, 5)).u8(0).u8(4).end(); }),
     {0x1234}, {}, {0x2034}, {}, 0},
    {"ClearField", code([](A& a) { a.op(A::CLEAR + kParam).u8(vbiosAttribute(0, 4)).u8(0).end(); }), {0x1234}, {},
     {0x1200}, {}, 0},
    {"MaskKeepsAndMergesField",
     code([](A& a) { a.op(A::MASK + kParam).u8(vbiosAttribute(kImm, 4)).u8(0).u8(0xF0).u8(0x05).end(); }),
     {0x1234}, {}, {0x1235}, {}, 0},
    {"MulLeavesProductInResultLow",
     code([](A& a) {
         a.ins(A::MOVE, kWork, vbiosAttribute(kImm, 0), 0, A::src(kImm, 6));
         a.ins(A::MUL, kWork, vbiosAttribute(kImm, 0), 0, A::src(kImm, 7));
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 0, A::src(kWork, 0x40));
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 1, A::src(kWork, 0)).end();
     }),
     {0, 0}, {}, {42, 6}, {}, 0},
    {"DivQuotientAndRemainder",
     code([](A& a) {
         a.ins(A::DIV, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 5));
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 0, A::src(kWork, 0x40));
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 1, A::src(kWork, 0x41)).end();
     }),
     {47, 0}, {}, {9, 2}, {}, 0},
    {"Mul64AndDiv64",
     code([](A& a) {
         a.op(123).u8(vbiosAttribute(kImm, 0)).u8(0).u32(0x10000);
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 1, A::src(kWork, 0x41));
         a.ins(A::MOVE, kWork, vbiosAttribute(kImm, 0), 0x40, A::src(kImm, 0));
         a.op(126).u8(vbiosAttribute(kImm, 0)).u8(0x40).u32(2);
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 2, A::src(kWork, 0x40));
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 3, A::src(kWork, 0x41)).end();
     }),
     {0x10000, 0, 0, 0}, {}, {0x10000, 1, 0x80000000, 0}, {}, 0},
    {"ShiftCountRegisters",
     code([](A& a) {
         a.ins(A::MOVE, kWork, vbiosAttribute(kImm, 0), 0x43, A::src(kImm, 5));
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 0, A::src(kWork, 0x44));
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 1, A::src(kWork, 0x45));
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 2, A::src(kWork, 0x43)).end();
     }),
     {0, 0, 9}, {}, {0x20, ~0x20u, 0}, {}, 0},
    {"CompareAndJumpEqual",
     code([](A& a) {
         a.ins(A::COMPARE, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 5));
         const std::uint16_t target = a.pos() + 3 + 7;
         a.jump(68, target);
         a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 1, A::src(kImm, 0xBAD)); // 7 bytes, skipped
         a.end();
     }),
     {5, 0}, {}, {5, 0}, {}, 0},
    {"TestWithoutCommonBitsJumpsEqual",
     code([](A& a) {
         a.ins(A::TEST, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0xF0));
         a.jump(68, a.pos() + 3 + 7);
         a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 1, A::src(kImm, 0xBAD));
         a.end();
     }),
     {0x0F, 0}, {}, {0x0F, 0}, {}, 0},
    {"JumpBelowNotTakenWhenAbove",
     code([](A& a) {
         a.ins(A::COMPARE, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 5));
         a.jump(69, a.pos() + 3 + 7);
         a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 1, A::src(kImm, 0x600D));
         a.end();
     }),
     {9, 0}, {}, {9, 0x600D}, {}, 0},
    {"JumpTargetSixRestartsTheTable",
     code([](A& a) {
         a.ins(A::ADD, kWork, vbiosAttribute(kImm, 4), 0, A::src(kImm, 1, 4));
         a.ins(A::COMPARE, kWork, vbiosAttribute(kImm, 4), 0, A::src(kImm, 3, 4));
         a.jump(69, 6);
         a.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 0, A::src(kWork, 0)).end();
     }),
     {0}, {}, {3}, {}, 0},
    {"SwitchMatchAndFallThrough",
     code([](A& a) {
         // Case list: 1 -> never, 7 -> the store of 0x77; no match falls through to the store of 0xEE.
         a.op(66).u8(vbiosAttribute(kParam, 4)).u8(0);
         const std::uint16_t afterList = a.pos() + 4 + 4 + 2;
         a.u8(0x63).u8(1).u16(6).u8(0x63).u8(7).u16(afterList + 7 + 1).u16(0x5A5A);
         a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 1, A::src(kImm, 0xEE)).end();
         a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 1, A::src(kImm, 0x77)).end();
     }),
     {7, 0}, {}, {7, 0x77}, {}, 0},
    {"SwitchWithoutMatchContinuesAfterMarker",
     code([](A& a) {
         a.op(66).u8(vbiosAttribute(kParam, 4)).u8(0);
         a.u8(0x63).u8(1).u16(6).u16(0x5A5A);
         a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 1, A::src(kImm, 0xEE)).end();
     }),
     {3, 0}, {}, {3, 0xEE}, {}, 0},
    {"SkipDataStepsOverEmbeddedBytes",
     code([](A& a) {
         a.op(122).u16(3).u8(0).u8(0xFF).u8(0xFF);
         a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0x5D)).end();
     }),
     {0}, {}, {0x5D}, {}, 0},
    {"DelaysOneCallEach", code([](A& a) { a.delayMs(255).delayUs(7).end(); }), {}, {}, {}, {"D 255000", "D 7"}, 0},
    {"NopAndIgnoreByte", code([](A& a) { a.op(90).op(98).u8(0xEE).op(121).u8(0).end(); }), {}, {}, {}, {}, 0},
    {"DataOperandThroughSelectedTable",
     [](VbiosImageBuilder& b) {
         Bytes body;
         body.put32(4, 0xCAFEF00D);
         b.dataTable(5, 1, 1, body);
         A a;
         a.op(102).u8(5);
         a.ins(A::MOVE, kParam, vbiosAttribute(kData, 0), 0, A::src(kData, 8)).end();
         b.commandTable(1, 0, 4, a);
     },
     {0}, {}, {0xCAFEF00D}, {}, 0},
    {"FrameBufferWordsFromTheReservation",
     [](VbiosImageBuilder& b) {
         b.vramUsage(0x100);
         A a;
         a.ins(A::MOVE, kFb, vbiosAttribute(kImm, 0), 3, A::src(kImm, 0xABCD));
         a.op(59).u8(vbiosAttribute(kImm, 0)).u32(0x10);
         a.ins(A::MOVE, kParam, vbiosAttribute(kFb, 0), 0, A::src(kFb, 0)).end();
         b.commandTable(1, 0, 4, a);
     },
     {0}, {}, {0}, {"MW 0x4000c=0xabcd", "MR 0x40010"}, 0},
    {"UnimplementedServicesGiveZero",
     code([](A& a) {
         a.op(56);
         a.ins(A::MOVE, kParam, vbiosAttribute(kReg, 0), 0, A::src(kReg, 0x10));
         a.ins(A::MOVE, kParam, vbiosAttribute(kPll, 0), 1, A::src(kPll, 1)).end();
     }),
     {9, 9}, {}, {0, 0}, {}, 0},
    {"UnsupportedOpcode", code([](A& a) { a.op(99).end(); }), {}, {}, {}, {}, 130},
    {"OpcodeZero", code([](A& a) { a.op(0).end(); }), {}, {}, {}, {}, 129},
    {"OpcodeAbove126", code([](A& a) { a.op(127).end(); }), {}, {}, {}, {}, 129},
};

class OpcodeTable : public VbiosTest, public ::testing::WithParamInterface<OpcodeCase> {};

TEST_P(OpcodeTable, RunsToTheExpectedState)
{
    const OpcodeCase& c = GetParam();
    VbiosImageBuilder builder(kDevice);
    c.build(builder);
    RecordingProvider p;
    p.image = builder.build();
    p.regs = c.regs;
    std::vector<std::uint32_t> params = c.params;
    EXPECT_EQ(p.run(1, &params), c.result);
    if (c.result == 0) {
        EXPECT_EQ(params, c.expectedParams);
        EXPECT_TRUE(p.lastParamPointerRestored);
    }
    if (!c.expectedOps.empty()) {
        EXPECT_EQ(p.ops, c.expectedOps);
    }
}

INSTANTIATE_TEST_SUITE_P(Interpreter, OpcodeTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VbiosTest, CalledTableSharesRegistersAndShiftsParameters)
{
    VbiosImageBuilder b(kDevice);
    A callee;
    callee.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0x77)); // caller's word 2
    callee.ins(A::MOVE, kWork, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0x99));  // its own work space
    callee.op(58).u16(0x300).end();                                                // register base stays
    b.commandTable(2, 4, 4, callee);
    A caller;
    caller.ins(A::MOVE, kWork, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0x11));
    caller.call(9); // absent: nothing happens
    caller.call(2);
    caller.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 0, A::src(kWork, 0));
    caller.ins(A::MOVE, kReg, vbiosAttribute(kImm, 0), 0x1, A::src(kImm, 5)).end();
    b.commandTable(1, 4, 8, caller);
    RecordingProvider p;
    p.image = b.build();
    std::vector<std::uint32_t> params{0, 0, 0, 0};
    ASSERT_EQ(p.run(1, &params), 0);
    EXPECT_EQ(params, (std::vector<std::uint32_t>{0x11, 0, 0x77, 0}));
    EXPECT_TRUE(p.lastParamPointerRestored);
    EXPECT_EQ(p.ops, std::vector<std::string>{"W 0x301=0x5"});
}

TEST_F(VbiosTest, UnimplementedServicesReportEachCall)
{
    VbiosImageBuilder b(kDevice);
    A a;
    a.op(57);
    a.ins(A::MOVE, kReg, vbiosAttribute(kImm, 4), 0x10, A::src(kImm, 1, 4));
    a.op(55).u16(0);
    a.ins(A::MOVE, 5, vbiosAttribute(kImm, 0), 2, A::src(kImm, 1)).end(); // destination kind 5: MC
    b.commandTable(1, 0, 0, a);
    RecordingProvider p;
    p.image = b.build();
    EXPECT_EQ(p.run(1), 0);
    EXPECT_TRUE(p.ops.empty());
    EXPECT_EQ(count("Call to unimplemented function ReadSysIOReg8() in hwserv_diag"), 1u);
    EXPECT_EQ(count("Call to unimplemented function WriteSysIOReg8() in hwserv_diag"), 1u);
    EXPECT_EQ(count("Call to unimplemented function WriteMC32() in hwserv_diag"), 1u);
}

TEST_F(VbiosTest, AbsentTableReturnsZeroWithoutTouchingAnything)
{
    VbiosImageBuilder b(kDevice);
    RecordingProvider p;
    p.image = b.build();
    EXPECT_EQ(p.run(40), 0);
    EXPECT_TRUE(p.ops.empty());
}

// Data table 23: program 1 reads register 0x50 into the accumulator; program 129 (the write form of 1)
// copies the written value and writes it to register 0x60 with bit 31 set.
std::vector<std::uint8_t> indirectPrograms()
{
    Bytes b;
    b.u8(1).u8(1).u8(2).u16(0x50).u8(9).u16(0); // distance patched below
    const std::size_t end1 = 5;
    b.put16(end1 + 1, static_cast<std::uint16_t>(end1 + 1)); // back to the first command
    b.u8(1).u8(129).u8(8).u8(0).u8(0).u8(0).u8(5).u8(1).u8(31).u8(3).u16(0x60).u8(9);
    const std::size_t end2 = b.size() - 1;
    b.u16(static_cast<std::uint16_t>(end2 + 1));
    b.u8(0);
    return b.data();
}

TEST_F(VbiosTest, IndirectProgramsServeReadsAndWrites)
{
    VbiosImageBuilder b(kDevice);
    b.indirectPrograms(indirectPrograms());
    A a;
    a.op(55).u16(1);
    a.ins(A::MOVE, kParam, vbiosAttribute(kReg, 0), 0, A::src(kReg, 0x10));
    a.ins(A::MOVE, kReg, vbiosAttribute(kImm, 0), 0x10, A::src(kImm, 0xAB));
    a.ins(A::MOVE, kParam, vbiosAttribute(kReg, 0), 1, A::src(kReg, 0x10)).end(); // scan found again
    b.commandTable(1, 0, 8, a);
    RecordingProvider p;
    p.image = b.build();
    p.regs[0x50] = 0x1234;
    std::vector<std::uint32_t> params{0, 0};
    ASSERT_EQ(p.run(1, &params), 0);
    EXPECT_EQ(params, (std::vector<std::uint32_t>{0x1234, 0x1234}));
    EXPECT_EQ(p.regs[0x60], 0x800000ABu);
    EXPECT_EQ(count("HWServDiag::WriteIndReg32 offset = 0x60, data = 0x800000ab"), 1u);
}

TEST_F(VbiosTest, WriteThroughProgramAbove127FindsNothingAndSaysSo)
{
    VbiosImageBuilder b(kDevice);
    b.indirectPrograms(indirectPrograms());
    A a;
    a.op(55).u16(200);
    a.ins(A::MOVE, kReg, vbiosAttribute(kImm, 0), 0x10, A::src(kImm, 0xAB)).end();
    b.commandTable(1, 0, 0, a);
    RecordingProvider p;
    p.image = b.build();
    EXPECT_EQ(p.run(1), 0);
    EXPECT_TRUE(p.ops.empty());
    EXPECT_EQ(count("RunIndirectProgram() - program 328 not found"), 1u);
}

TEST_F(VbiosTest, FailedFrameBufferReadGivesZeroAndWriteWithoutReservationIsReported)
{
    VbiosImageBuilder b(kDevice);
    b.vramUsage(0x10);
    A a;
    a.ins(A::MOVE, kParam, vbiosAttribute(kFb, 0), 0, A::src(kFb, 1)).end();
    b.commandTable(1, 0, 4, a);
    RecordingProvider p;
    p.image = b.build();
    p.memReadFails = true;
    p.fb[0x4004] = 0x1234;
    std::vector<std::uint32_t> params{0xFFFF};
    ASSERT_EQ(p.run(1, &params), 0);
    EXPECT_EQ(params[0], 0u);
    EXPECT_EQ(count("HWServDiag::ReadFrameBuffer32() - pDevice->MemRead failed. Index = 0x1"), 1u);

    VbiosImageBuilder noReservation(kDevice, 0x800);
    A w;
    w.ins(A::MOVE, kFb, vbiosAttribute(kImm, 0), 1, A::src(kImm, 5)).end();
    noReservation.commandTable(1, 0, 0, w);
    noReservation.dataEntry(11, 0xFFF0); // the VRAM usage table lies past the image
    RecordingProvider q;
    q.image = noReservation.build();
    ASSERT_EQ(q.run(1), 0);
    EXPECT_TRUE(q.ops.empty());
    EXPECT_EQ(count("HWServDiag::WriteFrameBuffer32() - no VBIOS reservation"), 1u);
}

} // namespace
} // namespace hvx::test
