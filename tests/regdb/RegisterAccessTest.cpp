// Register expressions: the parser's table of forms, resolution, reads, writes and indirect access.
#include <map>

#include "RegdbTestSupport.h"
#include "regdb/RAIWrapper.h"
#include "regdb/RegisterAccess.h"

using hvx::test::RegdbTest;
using hvx::test::StdoutCapture;

namespace {

// A register file in memory; the memory-mapped one also models the SMC index/data pair at 0x200/0x204.
class FakeRegRW : public CREGRW {
public:
    explicit FakeRegRW(std::int32_t type) : CREGRW(type) {}
    bool Read(std::uint32_t offset, std::uint32_t& value) override
    {
        reads.push_back(offset);
        if (fail)
            return false;
        value = offset == 0x204 && indirect ? smc[regs[0x200]] : regs[offset];
        return true;
    }
    bool Write(std::uint32_t offset, std::uint32_t value) override
    {
        writes.emplace_back(offset, value);
        if (offset == 0x204 && indirect)
            smc[regs[0x200]] = value;
        else
            regs[offset] = value;
        return !fail;
    }
    std::map<std::uint32_t, std::uint32_t> regs, smc;
    std::vector<std::uint32_t> reads;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    bool indirect = false;
    bool fail = false;
};

} // namespace

struct ParseCase {
    const char* expression;
    bool ok;
    const char* space;
    const char* reg;
    const char* field;
    const char* value;
    int instance;
    bool range;
    int high, low;
    const char* logged; // text on the Error stream, or null for none
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << "expression " << c.expression;
}

class ExpressionParseTest : public RegdbTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ExpressionParseTest, Parses)
{
    const ParseCase& c = GetParam();
    RegisterExpressionInfo info;
    EXPECT_EQ(CRegisterAccess::ParseRegisterExpression(c.expression, info), c.ok);
    if (c.ok) {
        EXPECT_EQ(info.space, c.space);
        EXPECT_EQ(info.reg, c.reg);
        EXPECT_EQ(info.field, c.field);
        EXPECT_EQ(info.value, c.value);
        EXPECT_EQ(info.write, c.value[0] != '\0');
        EXPECT_EQ(info.instance, c.instance);
        EXPECT_EQ(info.bitRange, c.range);
        EXPECT_EQ(info.bitHigh, c.high);
        EXPECT_EQ(info.bitLow, c.low);
    }
    std::string text = log();
    if (c.logged)
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    else
        EXPECT_EQ(text.find("ParseRegisterExpression"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ExpressionParseTest,
    ::testing::Values(ParseCase{"  REG  ", true, "", "REG", "", "", 0, false, 0, 0, nullptr},
                      ParseCase{"reg.field=On", true, "", "REG", "FIELD", "On", 0, false, 0, 0, nullptr},
                      ParseCase{"SMCIND:REG(1)", true, "SMCIND", "REG", "", "", 1, false, 0, 0, nullptr},
                      ParseCase{"GPUF0PCIE : REG . F = ENABLE", true, "GPUF0PCIE", "REG", "F", "ENABLE", 0, false, 0, 0,
                                nullptr},
                      ParseCase{"REG[5]", true, "", "REG", "", "", 0, true, 5, 5, nullptr},
                      ParseCase{"REG.F[7:4]=0x5", true, "", "REG", "F", "0x5", 0, true, 7, 4, nullptr},
                      ParseCase{"", false, "", "", "", "", 0, false, 0, 0,
                                "CRegisterAccess::ParseRegisterExpression - expression incomplete : \n"},
                      ParseCase{"SMCIND:REG(", false, "", "", "", "", 0, false, 0, 0,
                                "CRegisterAccess::ParseRegisterExpression - expression incomplete : SMCIND:REG("},
                      ParseCase{"REG(1", false, "", "", "", "", 0, false, 0, 0, "expression incomplete : REG(1"},
                      ParseCase{"REG(x)", false, "", "", "", "", 0, false, 0, 0,
                                "CRegisterAccess::ParseRegisterExpression - error in boost::lexical_cast<int> : "},
                      ParseCase{"REG[a]", false, "", "", "", "", 0, false, 0, 0, "for field offset : bad lexical cast"},
                      ParseCase{"REG[5", false, "", "", "", "", 0, false, 0, 0, nullptr},
                      ParseCase{"REG[5:]", false, "", "", "", "", 0, false, 0, 0, nullptr},
                      ParseCase{"REG[5:4", false, "", "", "", "", 0, false, 0, 0, "expression incomplete : REG[5:4"},
                      ParseCase{"REG[5:4)", false, "", "", "", "", 0, false, 0, 0, "expression incomplete : REG[5:4)"},
                      ParseCase{"REG=5 ;", false, "", "", "", "", 0, false, 0, 0,
                                "Cannot see end of tokens, this is unexpected : <REG> <=> <5> <;> \n"},
                      ParseCase{"A-B", false, "", "", "", "", 0, false, 0, 0,
                                "Cannot see end of tokens, this is unexpected : <A> <B> \n"}),
    [](const auto& info) { return hvx::test::paramName(info.param.expression, info.index); });

class RegisterAccessTest : public RegdbTest {
protected:
    void SetUp() override
    {
        RegdbTest::SetUp();
        StdoutCapture capture;
        ASSERT_TRUE(m_wrapper.OpenRAIFile(hvx::test::sourceDir() + "/sim/rai/tarsa21.rai"));
        m_mm.indirect = true;
        m_access = std::make_unique<CRegisterAccess>(&m_wrapper, std::vector<CREGRW*>{&m_cfg, &m_io, &m_mm});
    }
    bool evaluate(const std::string& expression, std::uint32_t& value, std::string& name)
    {
        std::uint32_t offset = 0;
        bool read = false;
        return m_access->EvaluateExpression(expression, offset, value, name, read);
    }

    CRAIWrapper m_wrapper;
    FakeRegRW m_cfg{REGRW_CFG}, m_io{REGRW_IO}, m_mm{REGRW_MM};
    std::unique_ptr<CRegisterAccess> m_access;
};

TEST_F(RegisterAccessTest, AccessorsPerSpace)
{
    std::vector<std::string> names;
    for (CREGRW* rw : m_access->GetRegRWList())
        names.push_back(rw->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"GPUF0REG", "GPUF0PCIE", "GPUBLOCKIO", "SMCSMUIND"}));
    EXPECT_EQ(m_access->GetRegRW("smcsmuind")->GetType(), REGRW_INDIRECT);
    EXPECT_THROW(m_access->GetRegRW("SMCIND"), std::runtime_error);
}

TEST_F(RegisterAccessTest, ReadsAndWritesFieldsByReadModifyWrite)
{
    std::uint32_t value = 0;
    std::string name;
    m_cfg.regs[0x4] = 0xABCD0001;
    ASSERT_TRUE(evaluate("GPUF0PCIE:PCIE_COMMAND.MEM_ACCESS_EN=enable", value, name));
    EXPECT_EQ(m_cfg.regs[0x4], 0xABCD0003u);
    ASSERT_TRUE(evaluate("GPUF0PCIE:PCIE_COMMAND.BUS_MASTER_EN", value, name));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(name, "DISABLE");
    ASSERT_TRUE(evaluate("gpuf0pcie:pcie_command.status", value, name));
    EXPECT_EQ(value, 0xABCDu);
    EXPECT_EQ(name, "");

    m_mm.writes.clear();
    EXPECT_FALSE(evaluate("GPUF0PCIE:PCIE_COMMAND.MEM_ACCESS_EN=MAYBE", value, name));
    EXPECT_TRUE(m_cfg.writes.size() == 1); // only the earlier write

    struct {
        const char* expression;
        std::uint32_t offset, before, after;
    } writes[] = {{"SCRATCH=7", 0x8, 0xFFFFFFFF, 7},
                  {"SCRATCH(2)=0x1f", 0x10, 0, 0x1f},
                  {"SCRATCH(3).VALUE=abc0x10", 0x14, 5, 0x10},
                  {"SCRATCH(1).VALUE[7:4]=12", 0xC, 0xFFFFFFFF, 0xFFFFFFCF},
                  {"SCRATCH(1).VALUE[40]=1", 0xC, 0x5, 0x5}}; // a range starting beyond bit 31 changes nothing
    for (const auto& w : writes) {
        m_mm.regs[w.offset] = w.before;
        EXPECT_TRUE(evaluate(w.expression, value, name)) << w.expression;
        EXPECT_EQ(m_mm.regs[w.offset], w.after) << w.expression;
    }
    EXPECT_TRUE(logged("CRegisterAccess::EvaluateExpression - field_end ends up being too large (40) for register "
                       "expression : SCRATCH(1).VALUE[40]=1"));
    EXPECT_TRUE(logged("Reg Write : GPUF0REG: 0x14 = 0x10"));
    EXPECT_TRUE(logged("Reg Read  : GPUF0PCIE:0x4 = 0xabcd0003"));

    // A bit range without a field is not applied on reads.
    m_mm.regs[0x8] = 0x12345678;
    ASSERT_TRUE(evaluate("SCRATCH[3:0]", value, name));
    EXPECT_EQ(value, 0x12345678u);
}

TEST_F(RegisterAccessTest, IndirectSpaceGoesThroughIndexAndData)
{
    m_mm.regs[0x200] = 0;
    m_mm.smc[0x3F000] = 0x00430012;
    std::uint32_t value = 0;
    std::string name;
    ASSERT_TRUE(evaluate("SMCSMUIND:SMU_FIRMWARE_VERSION.MAJOR", value, name));
    EXPECT_EQ(value, 0x43u);
    EXPECT_EQ(m_mm.regs[0x200], 0x3F000u); // the index is left as set
    ASSERT_TRUE(evaluate("SMCSMUIND:SMU_THM_CTRL.THM_ENABLE=ON", value, name));
    EXPECT_EQ(m_mm.smc[0x59800], 0x100u);
}

TEST_F(RegisterAccessTest, FailuresAreReportedAndNothingIsWritten)
{
    std::uint32_t value = 0;
    std::string name;
    EXPECT_FALSE(evaluate("SMCIND:ANY", value, name));
    EXPECT_TRUE(logged("CRegisterAccess::EvaluateExpression - exception : GetRegRW(): cannot find matching register "
                       "space - SMCIND for register space = SMCIND"));
    EXPECT_FALSE(evaluate("NOT_A_REGISTER", value, name));
    m_mm.fail = true;
    EXPECT_FALSE(evaluate("SCRATCH", value, name));
    EXPECT_TRUE(m_io.writes.empty());
}

TEST_F(RegisterAccessTest, ResolvingWithoutAccess)
{
    struct {
        const char* expression;
        bool ok;
        std::uint32_t id, offset, low, high;
    } cases[] = {{"SMCSMUIND:SMU_FIRMWARE_VERSION.MAJOR", true, REGSPACE_SMCIND, 0x3F000, 16, 31},
                 {"MMREG:SCRATCH(1)[3:0]", true, REGSPACE_GPUREG, 0xC, 0, 3},
                 {"GPUF0PCIE:PCIE_COMMAND.STATUS[7:4]", true, REGSPACE_GPUF0PCIE, 0x4, 20, 23},
                 {"GPUBLOCKIO:IO_SCRATCH", false, 0, 0x10, 0, 31},
                 {"SCRATCH(9)", false, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        std::uint32_t id = 99, offset = 0, low = 0, high = 0;
        EXPECT_EQ(m_access->RetrieveRegisterDetails(c.expression, id, offset, low, high), c.ok) << c.expression;
        EXPECT_EQ(id, c.id) << c.expression;
        if (c.ok) {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(low, c.low);
            EXPECT_EQ(high, c.high);
        }
    }
    EXPECT_TRUE(logged("Unknown register space : GPUBLOCKIO"));
    EXPECT_TRUE(logged("Cannot obtain register offset : reg_space = GPUF0REG, name = SCRATCH, instance = 9"));
    EXPECT_TRUE(m_mm.reads.empty());
}

TEST_F(RegisterAccessTest, DumpAndNamingOfCapturedValues)
{
    m_cfg.regs[0x4] = 0x00100006;
    std::uint32_t offset = 0, reg = 0;
    std::vector<std::string> fields, names;
    std::vector<std::uint32_t> values;
    ASSERT_TRUE(m_access->DumpRegisterDetails("GPUF0PCIE:PCIE_COMMAND", offset, reg, fields, values, names));
    EXPECT_EQ(fields, (std::vector<std::string>{"IO_ACCESS_EN", "MEM_ACCESS_EN", "BUS_MASTER_EN", "STATUS"}));
    EXPECT_EQ(values, (std::vector<std::uint32_t>{0, 1, 1, 0x10}));
    EXPECT_EQ(names, (std::vector<std::string>{"DISABLE", "ENABLE", "ENABLE", ""}));
    EXPECT_FALSE(m_access->DumpRegisterDetails("GPUF0PCIE:PCIE_COMMAND=1", offset, reg, fields, values, names));

    std::uint32_t value = 0;
    std::string name;
    ASSERT_TRUE(m_access->EvaluateExpressionUsingFieldValue("MP1_C2PMSG_90.CONTENT", 0xFF, value, name));
    EXPECT_EQ(name, ""); // value 0xFF has a name but the walk stops at the first unnamed value
    ASSERT_TRUE(m_access->EvaluateExpressionUsingFieldValue("MP1_C2PMSG_90.CONTENT", 1, value, name));
    EXPECT_EQ(name, "OK");
}

TEST_F(RegisterAccessTest, IndirectSpaceWithoutDataNamesReusesTheIndexNames)
{
    hvx::test::TempDir dir;
    auto chip = [&](const char* indexReg) {
        return std::string(
                   "SECTION_START CHIP_INFO DESCRIPTION = \"c\" ; RELEASE = \"1\" ; SECTION_END\n"
                   "SECTION_START CHIP_SPACES\n"
                   " CHIP_SPACE GPUF0REG { TYPE = MM ; DESCRIPTION = \"r\" ; BASE = FIXED 0 ; SIZE = 4096 ; } ;\n"
                   " CHIP_SPACE XIND { TYPE = INDIRECT ; SIZE = 4096 ; INDEX_FLD_BLOCK_NAME = \"SMCIND\" ;"
                   " INDEX_FLD_REG_NAME = \"") +
               indexReg +
               "\" ; INDEX_FLD_NAME = \"X_INDEX\" ; DATA_FLD_BLOCK_NAME = \"SMCIND\" ; } ;\nSECTION_END\n"
               "SECTION_START BLOCK_INFO DESCRIPTION = \"b\" ; SECTION_END\nSECTION_START BLOCK_REGISTERS\n"
               " SMC_IND_INDEX_11 < GPUF0REG : 0x200 > 32 { X_INDEX 31 : 0 NUM ; } ;\n"
               " MM_IDX < GPUF0REG : 0x208 > 32 { X_INDEX 31 : 0 NUM ; } ;\n"
               " SMC_IND_DATA < GPUF0REG : 0x204 > 32 { X_DATA 31 : 0 NUM ; } ;\nSECTION_END\n";
    };
    for (auto [indexReg, built] : {std::pair{"SMC_IND_INDEX_11", true}, std::pair{"MM_IDX", false}}) {
        hvx::test::writeFile(dir.file("x.rai"), chip(indexReg));
        CRAIWrapper wrapper;
        {
            StdoutCapture capture;
            ASSERT_TRUE(wrapper.OpenRAIFile(dir.file("x.rai")));
        }
        CRegisterAccess access(&wrapper, {&m_mm});
        EXPECT_EQ(access.GetRegRWList().size(), built ? 2u : 1u) << indexReg;
    }
    EXPECT_TRUE(logged("CRegisterAccess::BuildRegRWList() - Indirect Space \"XIND\" is missing indirect space data "
                       "register name. Attempting to reuse index register name"));
    EXPECT_TRUE(logged("\"XIND\" is missing indirect space data register field name. Attempting to reuse index "
                       "register field name"));
    EXPECT_TRUE(logged("CRegisterAccess::BuildRegRWList() - attempt to reuse index register name for data register "
                       "failed"));
}
