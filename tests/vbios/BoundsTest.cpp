// Malformed images and tables: each run ends with its code and one Error line, reads nothing outside the
// image and never hangs; a randomized mutation run over synthetic images holds the same.
#include "VbiosTestSupport.h"

#include <functional>
#include <random>

#include "vbios/VbiosImage.h"

namespace hvx::test {
namespace {

using A = VbiosAsm;
constexpr std::uint16_t kDevice = 0x73AF;

struct BoundsCase {
    const char* name;
    std::function<void(VbiosImageBuilder&)> build; // table 1 is run
    std::size_t paramWords;
    std::int32_t result;
    std::uint32_t truncateTo = 0; // image cut to this many bytes (0: whole image)
};

std::function<void(VbiosImageBuilder&)> table(std::uint8_t work, std::uint8_t param, std::function<void(A&)> body)
{
    return [=](VbiosImageBuilder& b) {
        A a;
        body(a);
        b.commandTable(1, work, param, a);
    };
}

const BoundsCase kBounds[] = {
    {"OperandPastTableEnd", table(0, 4, [](A& a) { a.op(1 + kParam).u8(vbiosAttribute(kImm, 0)).u8(0).u16(1); }),
     1, 136},
    {"NoEndOfTable", table(0, 0, [](A& a) { a.op(90); }), 0, 136},
    {"JumpTargetOutsideTable", table(0, 0, [](A& a) { a.jump(67, 0x4000).end(); }), 0, 136},
    {"JumpTargetIntoHeader", table(0, 0, [](A& a) { a.jump(67, 2).end(); }), 0, 136},
    {"SkipDataPastTable", table(0, 0, [](A& a) { a.op(122).u16(100).end(); }), 0, 136},
    {"DataOperandOutsideImage",
     table(0, 4, [](A& a) { a.ins(A::MOVE, kParam, vbiosAttribute(kData, 0), 0, A::src(kData, 0xFFFE)).end(); }), 1,
     136},
    {"SwitchCaseListMalformed",
     table(0, 4, [](A& a) { a.op(66).u8(vbiosAttribute(kParam, 4)).u8(0).u8(0x11).u8(0).u16(6).u16(0x5A5A).end(); }),
     1, 136},
    {"CalledTablePastImage",
     [](VbiosImageBuilder& b) {
         A a;
         a.call(3).end();
         b.commandTable(1, 0, 0, a);
         b.commandEntry(3, 0xFFFE);
     },
     0, 136},
    {"TableCutByImageEnd",
     [](VbiosImageBuilder& b) {
         A a;
         for (int i = 0; i < 40; ++i)
             a.op(90);
         a.end();
         b.commandTable(1, 0, 0, a);
     },
     0, 136, 0x400 + 20},
    {"WorkIndexBeyondWorkSpace",
     table(8, 0, [](A& a) { a.ins(A::MOVE, kWork, vbiosAttribute(kImm, 0), 2, A::src(kImm, 1)).end(); }), 0, 137},
    {"ParamIndexBeyondCallerArray",
     table(0, 8, [](A& a) { a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 2, A::src(kImm, 1)).end(); }), 2, 137},
    {"ParamAccessWithoutParamSpace",
     table(0, 0, [](A& a) { a.ins(A::MOVE, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 1)).end(); }), 0, 137},
    {"DivideByZero", table(0, 4, [](A& a) { a.ins(A::DIV, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 0)).end(); }),
     1, 138},
    {"Divide64ByZero", table(4, 0, [](A& a) { a.op(126).u8(vbiosAttribute(kImm, 4)).u8(0).u8(0).end(); }), 0, 138},
    {"EndlessLoop", table(0, 0, [](A& a) { a.jump(67, 6).end(); }), 0, 139},
    {"EndlessPollWithDelays", table(0, 0, [](A& a) { a.delayMs(255).jump(67, 6).end(); }), 0, 139},
    {"RecursiveCall", table(0, 4, [](A& a) { a.call(1).end(); }), 1, 140},
    {"IndirectCodeAbove9",
     [](VbiosImageBuilder& b) {
         b.indirectPrograms({12, 0});
         A a;
         a.op(55).u16(1);
         a.ins(A::MOVE, kWork, vbiosAttribute(kReg, 0), 0, A::src(kReg, 0x10)).end();
         b.commandTable(1, 4, 0, a);
     },
     0, 136},
};

class Bounds : public VbiosTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(Bounds, StopsWithItsCodeAndOneErrorLine)
{
    const BoundsCase& c = GetParam();
    BranoxRunLimits limits;
    limits.instructions = 100000;
    limits.microseconds = 2000000;
    SetBranoxRunLimits(limits);
    VbiosImageBuilder builder(kDevice);
    c.build(builder);
    RecordingProvider p;
    p.delayAdvancesClock = true;
    p.image = builder.build();
    if (c.truncateTo)
        p.image.resize(c.truncateTo);
    std::vector<std::uint32_t> params(c.paramWords, 0);
    EXPECT_EQ(p.run(1, &params), c.result);
    EXPECT_EQ(count("RunCommandTable() - command table "), 1u) << log();
}

INSTANTIATE_TEST_SUITE_P(Interpreter, Bounds, ::testing::ValuesIn(kBounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VbiosTest, ScanWithoutIndirectTableReportsProgramNotFound)
{
    VbiosImageBuilder b(kDevice);
    A a;
    a.op(55).u16(1);
    a.ins(A::MOVE, kParam, vbiosAttribute(kReg, 0), 0, A::src(kReg, 0x10)).end();
    b.commandTable(1, 0, 4, a);
    RecordingProvider p;
    p.image = b.build();
    std::vector<std::uint32_t> params{7};
    EXPECT_EQ(p.run(1, &params), 0);
    EXPECT_EQ(params[0], 0u);
    EXPECT_EQ(count("RunIndirectProgram() - program 1 not found"), 1u);
}

TEST_F(VbiosTest, BlockWithoutImageSizeIsRefused)
{
    VbiosImageBuilder b(kDevice);
    b.commandTable(1, 0, 0, A().end());
    RecordingProvider p;
    p.image = b.build();
    BranoxExecParams exec{};
    exec.device = &p.table;
    exec.marker = BRANOX_PROVIDER_MARKER;
    exec.image = p.image.data();
    EXPECT_NE(RunCommandTable(&exec, 1), 0);
    EXPECT_EQ(count("carries no image size"), 1u);
}

TEST_F(VbiosTest, GettersStayInsideTheImage)
{
    VbiosImageBuilder b(kDevice, 0x800);
    b.dataEntry(25, 0x7FE);  // header would cross the end
    b.dataEntry(26, 0x5000); // past the end
    b.dataEntry(32, 0);
    const auto image = b.build();
    const std::uint8_t* d = image.data();
    const std::uint32_t n = static_cast<std::uint32_t>(image.size());
    EXPECT_EQ(BRANOXBIOS_GetDataTable25(d, n), nullptr);
    EXPECT_EQ(BRANOXBIOS_GetDataTable26(d, n), nullptr);
    EXPECT_EQ(BRANOXBIOS_GetVoltageObjectTable(d, n), nullptr);
    EXPECT_EQ(BRANOXBIOS_GetFirmwareInfo(d, n), d); // entry 0 gives the image start
    EXPECT_EQ(BRANOXBIOS_GetRomHeader(d, n), d + 0x100);
    EXPECT_EQ(BRANOXBIOS_GetMasterCmdTable(d, n), d + 0x144);
    EXPECT_EQ(BRANOXBIOS_GetMasterDataTable(d, n), d + 0x348);
    EXPECT_EQ(BRANOXBIOS_GetPciDataStructure(d, n), d + 0x80);
    // The ROM header offset pointing past the end leaves every getter null.
    EXPECT_EQ(BRANOXBIOS_GetRomHeader(d, 0x120), nullptr);
    EXPECT_EQ(BRANOXBIOS_GetMasterDataTable(d, 0x120), nullptr);
    EXPECT_EQ(BRANOXBIOS_GetFirmwareInfo(d, 0x120), nullptr);
}

// Random byte mutations of a small image with several tables: every run ends with a known code and the
// sanitizers see no read outside the (exactly sized) image.
TEST_F(VbiosTest, RandomMutationsNeverReadOutsideOrHang)
{
    BranoxRunLimits limits;
    limits.instructions = 20000;
    limits.nesting = 16;
    SetBranoxRunLimits(limits);
    VbiosImageBuilder b(kDevice, 0x800);
    b.vramUsage(0x40);
    b.indirectPrograms({1, 1, 2, 0x10, 0, 9, 6, 0, 1, 129, 8, 0, 0, 0, 3, 0x20, 0, 9, 12, 0, 0});
    A callee;
    callee.ins(A::ADD, kWork, vbiosAttribute(kImm, 4), 0, A::src(kImm, 1, 4));
    callee.ins(A::MOVE, kParam, vbiosAttribute(kWork, 0), 0, A::src(kWork, 0)).end();
    b.commandTable(2, 4, 4, callee);
    A a;
    a.op(55).u16(1);
    a.ins(A::MOVE, kWork, vbiosAttribute(kReg, 0), 0, A::src(kReg, 0x10));
    a.op(55).u16(0);
    a.ins(A::MOVE, kFb, vbiosAttribute(kWork, 0), 1, A::src(kWork, 0));
    a.op(102).u8(11);
    a.ins(A::MOVE, kParam, vbiosAttribute(kData, 0), 0, A::src(kData, 4));
    a.op(66).u8(vbiosAttribute(kParam, 4)).u8(0).u8(0x63).u8(1).u16(6).u16(0x5A5A);
    a.call(2).delayUs(3);
    a.ins(A::DIV, kParam, vbiosAttribute(kImm, 0), 0, A::src(kImm, 3)).end();
    b.commandTable(1, 8, 8, a);
    const auto original = b.build();
    std::mt19937 random(20261217);
    RecordingProvider p;
    for (int round = 0; round < 3000; ++round) {
        p.image = original;
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < flips; ++i) {
            // Mostly the tables, sometimes the headers and master entries.
            const std::uint32_t at = random() % 4 == 0 ? 0x100 + random() % 0x300 : 0x400 + random() % 0x100;
            p.image[at] = static_cast<std::uint8_t>(random());
        }
        if (random() % 8 == 0)
            p.image.resize(0x400 + random() % 0x100);
        std::vector<std::uint32_t> params{1, 2, 3};
        const std::int32_t result = p.run(1, &params);
        EXPECT_TRUE(result == 0 || (result >= 129 && result <= 140)) << "round " << round << " result " << result;
        p.ops.clear();
    }
}

} // namespace
} // namespace hvx::test
