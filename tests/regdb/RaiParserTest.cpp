// Register-description reader: the fixture chip read whole, numbered error reports, lexical rules, modes.
#include <cstring>
#include <string>

#include "RegdbTestSupport.h"
#include "regdb/RaiText.h"

using hvx::test::raiFixture;
using hvx::test::RegdbTest;
using hvx::test::StdoutCapture;

namespace {

const cADDRSPACE* space(const cCHIP& chip, const char* name)
{
    return chip.findAddrSpace(name);
}

std::string text(const char* s)
{
    return s != nullptr ? s : "(null)";
}

} // namespace

class RaiParserTest : public RegdbTest {};

TEST_F(RaiParserTest, FixtureChipReadsEverySection)
{
    cCHIP chip;
    StdoutCapture capture;
    bool ok = ar_openChip(&chip, raiFixture("chip.rai").c_str(), kParseAll);
    std::string out = capture.text();
    ASSERT_TRUE(ok) << out;
    EXPECT_NE(out.find("   Reading include file <" + raiFixture("inc/spaces.rai") + ">....\n"), std::string::npos);
    EXPECT_NE(out.find("\n  WARNING:  Skipping section 'SHARED_INFO' (unrecognized)....\n\n"), std::string::npos);
    EXPECT_EQ(out.find("error"), std::string::npos) << out;

    EXPECT_EQ(chip.testFlag(0xA), 0xAu);
    EXPECT_EQ(text(chip.getName()), "  Demo Chip");
    EXPECT_EQ(text(chip.getDescription()), "Demo chip for the register database");
    EXPECT_EQ(text(chip.getRelease()), "r1.0 "); // stored as read
    EXPECT_EQ(chip.getVendorId(), 0x1002);
    ASSERT_NE(chip.getFirstDeviceId(), nullptr);
    EXPECT_EQ(chip.getFirstDeviceId()->id, 0x73AFu);
    EXPECT_EQ(chip.getFirstDeviceId()->next->id, 0x73BFu);

    const cADDRSPACE* mm = space(chip, "MM");
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(mm->spaceType, 3u);
    EXPECT_EQ(mm->baseKind, 2u);
    EXPECT_EQ(mm->base, 0xF0000000u);
    EXPECT_EQ(mm->size, 4u << 20);
    EXPECT_EQ(mm->firstTrapRange->high, 0x100u);
    EXPECT_EQ(mm->firstTrapRange->low, 0x10u);
    EXPECT_EQ(mm->spaceFlags, 0x10u);
    const cADDRSPACE* cfg = space(chip, "CFG");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->size, 0xFFFFFFFFu);
    EXPECT_EQ(cfg->spaceFlags, 0x1u | 0x2u | 0x10u);
    EXPECT_EQ(cfg->firstTrapRange->high, 0xFFFFFFFFu);
    EXPECT_EQ(text(cfg->getDocToken()), "PCICFG");
    const cADDRSPACE* io = space(chip, "IO");
    EXPECT_EQ(io->baseKind, 4u);
    EXPECT_EQ(text(io->baseRefName.c_str()), "MM");
    EXPECT_EQ(io->firstTrapRange->high, 0xFFu);
    const cADDRSPACE* ap = space(chip, "APERTURE");
    EXPECT_TRUE(ap->hasBaseCalc);
    EXPECT_EQ(ap->allocate, 4096u);
    EXPECT_EQ(ap->baseLeftShiftBits, 12);
    EXPECT_EQ(ap->baseOffset, 0x10u);
    const cADDRSPACE* ind = space(chip, "IND");
    EXPECT_EQ(ind->spaceType, 9u);
    EXPECT_EQ(ind->subType, 3u);
    EXPECT_EQ(text(ind->getIndexRegName()), "GFX_INDEX");
    EXPECT_EQ(text(ind->getDataFieldName()), "GFX_DATA");
    EXPECT_STREQ(ind->getTypeName(), "<UNKNOWN>");

    const cDATA_STREAM* s = chip.getFirstStream();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->streamId, 0u);
    EXPECT_TRUE(s->isInput());
    EXPECT_EQ(text(s->type.c_str()), "RAW");
    EXPECT_EQ(s->next->streamId, 7u);
    EXPECT_STREQ(s->next->getDirectionName(), "STRM_DIR_BIDIRECTIONAL");

    const cMEMORY* sram = chip.findSharedMemory("SRAM");
    const cMEMORY* lut = chip.findSharedMemory("LUT");
    const cMEMORY* tiny = chip.findSharedMemory("TINY");
    ASSERT_TRUE(sram && lut && tiny);
    EXPECT_EQ(sram->getScaledSize(), 4096u);
    EXPECT_EQ(sram->memoryId, 0u);
    EXPECT_EQ(lut->entryCount, 1024u);
    EXPECT_EQ(lut->entryWidth, 32u);
    EXPECT_EQ(lut->size, 4096u);
    EXPECT_STREQ(lut->getAccessName(), "READ_ONLY");
    EXPECT_EQ(tiny->size, 32u);
    EXPECT_EQ(tiny->memoryId, 9u);

    const cBOARD_CFG* board = chip.getFirstBoardCfg();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(text(board->getConfigId()), "CFG_A");
    EXPECT_EQ(text(board->next->getConfigText()), "second \x16quoted\x16 board");

    const cBLOCK* gfx = chip.findBlock("GFX");
    ASSERT_NE(gfx, nullptr);
    EXPECT_EQ(text(gfx->getDescription()), "graphics block ");
    const cREGISTER* cntl = gfx->findRegister("GFX_CNTL");
    ASSERT_NE(cntl, nullptr);
    EXPECT_EQ(cntl->getWidth(), 32u);
    EXPECT_EQ(cntl->getAttributes(), 3u);
    EXPECT_EQ(cntl->getOffsetCount(), 3u);
    const cOFFSET* o = cntl->getFirstOffset();
    EXPECT_EQ(text(o->getDecode()) + ":" + std::to_string(o->getOffset()), "MM:16");
    EXPECT_EQ(text(o->getName()), "GFX_CNTL");
    EXPECT_EQ(text(o->next->next->getDecode()), "IO");

    const cFIELD* enable = cntl->findField("ENABLE");
    EXPECT_EQ(enable->getWidth(), 1u);
    EXPECT_EQ(enable->getAttributes(), 3u);
    const cFIELD* mode = cntl->findField("MODE");
    EXPECT_EQ(mode->getType(), 2u);
    EXPECT_EQ(mode->getValue(), 2u);
    EXPECT_EQ(text(mode->getAlphaTable()->getAlpha(4)), "FAST");
    EXPECT_EQ(text(mode->getAlphaTable()->getAlpha(5)), "TURBO");
    EXPECT_TRUE(mode->getAlphaTable()->isReserved(2));
    EXPECT_EQ(text(cntl->findField("LEVEL")->getAlphaMacroName()), "LEVEL_NAMES");
    const cFIELD* fixed = cntl->findField("FIXED_BITS");
    EXPECT_EQ(fixed->getAttributes(), 0x1u | 0x800u | 0x2000000u);
    EXPECT_EQ(fixed->getValue(), 0xA5u);
    EXPECT_EQ(fixed->getZeroBits(), 0xF000u);
    EXPECT_EQ(fixed->getSetBits(), 0x200u);
    EXPECT_EQ(cntl->findField("RESET")->getAttributes(), 0x2u | 0x2000000u | 0x4000000u);
    EXPECT_EQ(gfx->findIndex("GFX_IND"), gfx->findRegister("GFX_INDEX")->getFirstField());
    EXPECT_EQ(gfx->findData("GFX_IND"), gfx->findRegister("GFX_DATA")->getFirstField());
    EXPECT_EQ(gfx->findRegister("GFX_DATA")->getAttributes(), 0x4000000u);

    const cBLOCK* second = gfx->getNext();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->findRegister("GFX_CNTL")->getWidth(), 16u);
    const cREGISTER* typeReg = second->findRegister("TYPE"); // a keyword may name a register and a field
    ASSERT_NE(typeReg, nullptr);
    EXPECT_EQ(typeReg->getOffsetCount(), 2u);
    EXPECT_NE(typeReg->findField("SIZE"), nullptr);
}

struct ErrorCase {
    const char* file;
    bool result;
    const char* expected; // $ stands for the fixture's path
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.file;
}

class RaiErrorTest : public RaiParserTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RaiErrorTest, ReportsWithItsMessage)
{
    const ErrorCase& c = GetParam();
    std::string path = raiFixture(std::string("errors/") + c.file);
    std::string expected = c.expected;
    for (std::size_t at; (at = expected.find('$')) != std::string::npos;)
        expected.replace(at, 1, path);
    cCHIP chip;
    StdoutCapture capture;
    EXPECT_EQ(ar_openChip(&chip, path.c_str(), kParseAll), c.result);
    std::string out = capture.text();
    EXPECT_NE(out.find(expected), std::string::npos) << "output:\n" << out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RaiErrorTest,
    ::testing::Values(
        ErrorCase{"no_spaces.rai", false, "  $ (2): error -> A CHIP_SPACES section is required in this file.\n"},
        ErrorCase{"redefined_info.rai", false, "  ERROR:  CHIP_INFO redefined on line 4\n"},
        ErrorCase{"bad_keyword.rai", false, "$(4): error a1024: Asic: 'OWNER' illegal/unexpected keyword.\n\n"},
        ErrorCase{"regs_before_block.rai", false, "  ERROR: readBlockRegisters() Block object is null\n"},
        ErrorCase{"bad_width.rai", false, "  ERROR:  Registers must be byte-widths wide.\n"},
        ErrorCase{"missing_semicolon.rai", false, "$(3): error s779: Syntax: ';' expected\n\n"},
        ErrorCase{"unclosed_quote.rai", false, "$(2): error s772: Syntax: '\"' missing closing quote\n\n"},
        ErrorCase{"bad_number.rai", false, "$(3): error s780: Syntax: 'ABC' number expected\n\n"},
        ErrorCase{"bad_def.rai", false, "$(3): error a1059: Asic: "},
        ErrorCase{"missing_include.rai", true, "/errors/nowhere.rai' for reading!!!\n\n"},
        ErrorCase{"bad_space.rai", false,
                  "'SP' SPARSE spaces cannot have a defined SIZE in the CHIP_SPACES section.\n"},
        ErrorCase{"bad_space.rai", false,
                  "KORVELT_IRQ and KORVELT_IRQ_DEFAULT can only be specified for configuration (CFG) spaces.\n"
                  "readChipSpaces(): Error reading rai file\n"},
        ErrorCase{"bad_stream.rai", false, "): error -> 'S1' - Illegal stream direction 'ENABLE' specified.\n"},
        ErrorCase{"bad_alpha.rai", false, "  ERROR:  Index 2 exceeds alpha definition width\n"},
        ErrorCase{"not_section.rai", false,
                  "$(1): error a1536: Asic: 'CHIP_INFO' Expected section start token 'SECTION_START'.\n\n"},
        ErrorCase{"unterminated_comment.rai", false, "error s257: Syntax: Unexpected END of FILE\n\n"}),
    [](const auto& info) {
        const std::string file = info.param.file;
        return hvx::test::paramName(file.substr(0, file.find('.')), info.index);
    });

TEST_F(RaiParserTest, OnlyTheFirstNumberedErrorOfTheProcessIsPrintedInFull)
{
    std::string path = raiFixture("errors/bad_keyword.rai");
    cCHIP first, second;
    StdoutCapture capture;
    EXPECT_FALSE(parseCHIP(&first, path.c_str(), kParseAll));
    EXPECT_FALSE(parseCHIP(&second, path.c_str(), kParseAll));
    std::string out = capture.text();
    std::size_t full = out.find("a1024");
    ASSERT_NE(full, std::string::npos);
    EXPECT_EQ(out.find("a1024", full + 1), std::string::npos);
    EXPECT_NE(out.find("\nERRHnd() FATAL ERROR\n"), std::string::npos);
}

TEST_F(RaiParserTest, MissingFileLeavesOnlyTheOpenedFlag)
{
    cCHIP chip;
    StdoutCapture capture;
    EXPECT_FALSE(ar_openChip(&chip, "/nonexistent/chip.rai", kParseAll));
    EXPECT_EQ(capture.text(), "ERROR:  Can't find '/nonexistent/chip.rai'.\n");
    EXPECT_EQ(chip.flags, 0x2u);
}

TEST_F(RaiParserTest, ModesStopEarly)
{
    cCHIP infoOnly, noBlocks;
    StdoutCapture capture;
    EXPECT_TRUE(parseCHIP(&infoOnly, raiFixture("chip.rai").c_str(), kParseChipInfo));
    EXPECT_EQ(infoOnly.getFirstSpace(), nullptr);
    EXPECT_NE(infoOnly.getDescription(), nullptr);
    EXPECT_TRUE(parseCHIP(&noBlocks, raiFixture("chip.rai").c_str(), kParseNoBlocks));
    EXPECT_NE(noBlocks.getFirstBoardCfg(), nullptr);
    EXPECT_EQ(noBlocks.getFirstBlock(), nullptr);
}

// Lexical rules: each text replaces the CHIP_INFO section of a minimal file.
struct LexCase {
    const char* info;
    bool result;
    const char* name;        // expected chip name, or null to skip
    const char* description; // expected description, or null to skip
    const char* printed;     // a text the output must hold, or null
};

void PrintTo(const LexCase& c, std::ostream* os)
{
    *os << "text " << std::string(c.info).substr(0, 20);
}

class RaiLexTest : public RaiParserTest, public ::testing::WithParamInterface<LexCase> {};

TEST_P(RaiLexTest, Reads)
{
    const LexCase& c = GetParam();
    std::string file =
        std::string("SECTION_START CHIP_INFO\n") + c.info + "\nSECTION_END\nSECTION_START CHIP_SPACES SECTION_END\n";
    cCHIP chip;
    std::string out;
    EXPECT_EQ(parseText(file, chip, out), c.result) << out;
    if (c.name) {
        EXPECT_EQ(text(chip.getName()), c.name);
    }
    if (c.description) {
        EXPECT_EQ(text(chip.getDescription()), c.description);
    }
    if (c.printed) {
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RaiLexTest,
    ::testing::Values(
        // Operators split words; blanks around them are optional.
        LexCase{"DESCRIPTION=\"d\";RELEASE=\"r\";CHIP_NAME=\"n\";", true, "n", "d", nullptr},
        // A statement over several lines with a comment between = and its value.
        LexCase{"DESCRIPTION\n=\n/* c */ \"d\"\n;\nRELEASE = \"r\" ;", true, nullptr, "d", nullptr},
        // A quoted text continues on the next line; its line end becomes a blank.
        LexCase{"DESCRIPTION = \"one\ntwo\" ;\nRELEASE = \"r\" ;", true, nullptr, "one two", nullptr},
        // Escapes: \n, \t, \\ and \" (which becomes 0x16); an odd quote count pulls in the next line.
        LexCase{"DESCRIPTION = \"a\\nb\\tc\\\\d\\\"e\" ;\nRELEASE = \"r\" ; // \"", true, nullptr,
                "a\nb\tc\\d\x16"
                "e",
                nullptr},
        // An empty name is one blank; leading blanks stay, trailing ones go.
        LexCase{"CHIP_NAME = \"\" ; DESCRIPTION = \"d\" ; RELEASE = \"r\" ;", true, " ", nullptr, nullptr},
        LexCase{"CHIP_NAME = \"  A  \" ; DESCRIPTION = \"d\" ; RELEASE = \"r\" ;", true, "  A", nullptr, nullptr},
        // Without CHIP_NAME the name is a single blank.
        LexCase{"DESCRIPTION = \"d\" ; RELEASE = \"r\" ;", true, " ", nullptr, nullptr},
        // A line comment with an odd number of quotes swallows the next line: RELEASE is lost.
        LexCase{"DESCRIPTION = \"d\" ; // it is \"odd\nRELEASE = \"r ;", false, nullptr, nullptr,
                "No RELEASE has been defined for this ASIC in the CHIP_INFO section.\n"},
        // A keyword in lower case is a word, which ends the section as failed.
        LexCase{"description = \"d\" ;", false, nullptr, nullptr, nullptr},
        // A # not followed by include is dropped.
        LexCase{"# DESCRIPTION = \"d\" ; RELEASE = \"r\" ;", true, nullptr, "d", nullptr},
        // Redefinitions are reported, the later value counts and the section fails.
        LexCase{"DESCRIPTION = \"a\" ;\nDESCRIPTION = \"b\" ; RELEASE = \"r\" ;", false, nullptr, "b",
                "  ERROR:  Chip DESCRIPTION redefined on line 3\n"}),
    [](const auto& info) { return hvx::test::paramName(info.param.info, info.index); });

TEST_F(RaiParserTest, SpaceSizeUnitMustStandApart)
{
    const char* head = "SECTION_START CHIP_INFO DESCRIPTION = \"d\" ; RELEASE = \"r\" ; SECTION_END\n"
                       "SECTION_START CHIP_SPACES CHIP_SPACE S { TYPE = MM ; DESCRIPTION = \"s\" ; "
                       "BASE = FIXED 0 ; SIZE = ";
    for (auto [size, expected] : {std::pair{"4KB", 4u}, std::pair{"4 KB", 4096u}, std::pair{"2 MB", 2u << 20}}) {
        cCHIP chip;
        std::string out;
        EXPECT_TRUE(parseText(std::string(head) + size + " ; } ; SECTION_END\n", chip, out)) << out;
        ASSERT_NE(chip.getFirstSpace(), nullptr);
        EXPECT_EQ(chip.getFirstSpace()->size, expected) << size;
    }
}

TEST_F(RaiParserTest, RegisterTerminators)
{
    const char* head = "SECTION_START BLOCK_INFO DESCRIPTION = \"b\" ; SECTION_END\nSECTION_START BLOCK_REGISTERS\n";
    cCHIP chip;
    std::string out;
    // A register name right after the body (no ';') is refused unless it is a keyword.
    EXPECT_FALSE(
        parseText(std::string(head) + "A < MM : 0 > 32 { F 0 NUM ; } B < MM : 4 > 32 { } ; SECTION_END", chip, out));
    cCHIP other;
    parseText(std::string(head) + "A < MM : 0 > 32 { F 0 NUM ; } R < MM : 4 > 32 { } ; SECTION_END", other, out);
    ASSERT_NE(other.getFirstBlock(), nullptr);
    // R is a keyword: it ended register A instead of naming a register.
    EXPECT_EQ(other.getFirstBlock()->findRegister("R"), nullptr);
}

TEST_F(RaiParserTest, TokenizerPushBackAndNumbers)
{
    hvx::test::writeFile(m_scratch.file("tokens.rai"), "A ; B\nC\n");
    RaiStream* in = openRaiStream(m_scratch.file("tokens.rai"));
    ASSERT_NE(in, nullptr);
    EXPECT_STREQ(popToken(in, 0), "A");
    const char* semi = popToken(in, 0);
    pushToken(semi, in);
    EXPECT_STREQ(popToken(in, 0), ";");
    EXPECT_STREQ(popToken(in, 0), "B");
    EXPECT_STREQ(popToken(in, 0), "C");
    EXPECT_EQ(in->lineNumber, 2u);
    EXPECT_EQ(popToken(in, 0), nullptr);
    closeRaiChain(in);

    struct {
        const char* text;
        std::uint32_t value;
        bool reported;
    } numbers[] = {{"0x10", 16, false},
                   {"010", 10, false},
                   {"0XfF", 255, false},
                   {"12abc", 12, false},
                   {"4294967295", 0xFFFFFFFF, false},
                   {"4294967296", 0, true},
                   {"ABC", 0, true},
                   {"0x", 0, true}};
    for (const auto& n : numbers) {
        hvx::regdb::test::resetErrorLatch();
        StdoutCapture capture;
        EXPECT_EQ(getNumber(nullptr, n.text), n.value) << n.text;
        EXPECT_EQ(capture.text() == std::string("error s780: Syntax: '") + n.text + "' number expected\n\n", n.reported)
            << n.text;
    }
    EXPECT_EQ(findKey("ALIGNMENT")->id, 79u);
    EXPECT_EQ(findKey("x")->id, 37u);
    EXPECT_EQ(findKey("X"), nullptr);
    int rows = 0;
    while (asicKeys[rows].text != nullptr)
        ++rows;
    EXPECT_EQ(rows, 222);
}

TEST_F(RaiParserTest, TextUtilities)
{
    StdoutCapture capture;
    const char* bare = "name.rai";
    EXPECT_EQ(stripPath(bare), bare);
    EXPECT_STREQ(stripPath("/a/b/"), "");
    EXPECT_STREQ(filePath("/a"), "");
    EXPECT_STREQ(filePath("chip.rai"), "");
    EXPECT_STREQ(filePath("/data/rai/chip.rai"), "/data/rai/");
    EXPECT_STREQ(filePath("c:\\rai\\chip.rai"), "c:\\rai\\");
    EXPECT_STREQ(fileExtension("chip", "rai"), "chip.rai");
    EXPECT_STREQ(fileExtension("a.b.c", "x"), "a.b.x");
    EXPECT_STREQ(extractFileName("/d/chip.v1.rai"), "chip");
    EXPECT_STREQ(extractUpperFileName("/d/tarsa21.rai"), "TARSA21");
    EXPECT_STREQ(stripTrailingSpace("   "), " ");
    EXPECT_STREQ(stripTrailingSpace("a b  "), "a b");
    EXPECT_STREQ(stripTail("   "), "");
    EXPECT_NE(stripTrailingSpace(std::string(4094, 'a').c_str()), nullptr);
    EXPECT_EQ(stripTrailingSpace(std::string(4095, 'a').c_str()), nullptr);
    unsigned char seen = 0;
    EXPECT_FALSE(checkRedefinition(seen, "Chip NAME", 7));
    EXPECT_TRUE(checkRedefinition(seen, "Chip NAME", static_cast<unsigned short>(65537u & 0xFFFF)));
    std::string out = capture.text();
    EXPECT_NE(out.find("  ERROR: stripTrailingSpace() input + 1 >= 4096\n"), std::string::npos);
    EXPECT_NE(out.find("  ERROR:  Chip NAME redefined on line 1\n"), std::string::npos);
}

TEST_F(RaiParserTest, LongRunsOfCommentsAndDroppedHashesDoNotExhaustTheStack)
{
    std::string file;
    for (int i = 0; i < 200000; ++i)
        file += "// comment\n/* block */\n";
    file += std::string(100000, '#') + " SECTION_START CHIP_INFO DESCRIPTION = \"d\" ; RELEASE = \"r\" ; SECTION_END\n";
    file += "SECTION_START CHIP_SPACES SECTION_END\n";
    cCHIP chip;
    std::string out;
    EXPECT_TRUE(parseText(file, chip, out)) << out.substr(0, 500);
}
