// The table-layout parser, the trees and selection, the value formatter and the column placement.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "access/ToolLog.h"
#include "data/DataLayout.h"
#include "support/TestSupport.h"

using namespace hvx::data;

namespace {

// The tool log writes into a temporary directory for the whole run.
class LogEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_dir.path() + "/");
        CToolLog::Instance().SetLevel(4);
    }
    void TearDown() override { CToolLog::ResetForTests(); }

private:
    hvx::test::TempDir m_dir;
};
const auto* const kLog = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// Parses lines with the traits; the model keeps the result.
struct Parsed {
    explicit Parsed(const LayoutTraits& traits = kPMTraits) : model(traits) {}
    bool parse(std::vector<std::string> lines)
    {
        m_lines = std::move(lines);
        m_text.clear();
        for (const auto& l : m_lines)
            m_text.push_back(l.c_str());
        m_text.push_back("");
        LineSource source(m_text.data());
        error[0] = 'x';
        error[1] = '\0';
        return model.Parse(source, error, nullptr);
    }
    LayoutModel model;
    char error[256];
    std::vector<std::string> m_lines;
    std::vector<const char*> m_text;
};

std::string Row(const std::string& decl, const std::string& tree, const std::string& group, const std::string& param,
                const std::string& value, const std::string& column, const std::string& precision,
                const std::string& once, const std::string& ext, const std::string& type,
                const std::string& extra = "")
{
    return decl + " //$$ " + tree + " | " + group + " | " + param + " | " + value + " | " + column + " | " +
           precision + " | " + once + " | " + ext + " | " + type + " | description" + extra;
}

} // namespace

TEST(LayoutParser, ExpandsParametersAndValueColumns)
{
    Parsed p;
    ASSERT_TRUE(p.parse({
        "//$$ ASIC = Tarsa21              // chip",
        "//$$ VERSION = 0x003A0006      // version",
        Row("float Uclk_state_freq[5];", "Thermal Entities", "DPM Frequencies", "DPM[-5]", "UCLK", "0", "0", "no",
            "no", "float"),
        Row("float Gfx[16];", "Thermal Entities", "State Residencies", "DPM[16]", "GFXCLK", "0", "2", "no", "yes",
            "float"),
        Row("float PADDING[2];", "Thermal Entities", "Pad", "Padding[2]", " ", "0", "2", "no", "hide", "float"),
        Row("uint32_t AppInput[2];", "Chip", "PMF I/O", "Application", "Input[2]", "0", "0", "no", "yes", "uint32"),
        Row("uint64_t Big;", "Chip", "MISC", "Big", " ", "0", "0", "no", "no", "uint64"),
        Row("int64_t Small;", "Chip", "MISC", "Small", " ", "0", "0", "no", "no", "int64"),
        Row("float Grid[100];", "Thermal Entities", "Grid", "Row[10]", "Group[10]", "0", "1", "no", "no", "float"),
    }));
    const auto& d = p.model.descriptors;
    ASSERT_EQ(p.model.Count(), 5 + 16 + 2 + 2 + 100);
    EXPECT_STREQ(d[0].ParameterLabel, "DPM4");
    EXPECT_STREQ(d[4].ParameterLabel, "DPM0");
    EXPECT_STREQ(d[0].IndexedName, "Uclk_state_freq[0]");
    EXPECT_STREQ(d[4].IndexedName, "Uclk_state_freq[4]");
    EXPECT_EQ(d[4].Offset, 16);
    EXPECT_STREQ(d[5 + 15].ParameterLabel, "DPM15");
    EXPECT_STREQ(d[5 + 15].IndexedName, "Gfx[15]");
    // The hidden padding takes 8 bytes and no index; the grid (Thermal Entities) comes before Chip.
    const auto& grid0 = d[21];
    EXPECT_STREQ(grid0.ParameterLabel, "Row0");
    EXPECT_STREQ(grid0.ValueLabel, "Group0 ");
    // The grid follows the Chip lines in the text: its offset and index count them.
    EXPECT_EQ(grid0.Offset, 20 + 64 + 8 + 8 + 8 + 8);
    EXPECT_EQ(grid0.Index, 25);
    EXPECT_STREQ(d[21 + 19].IndexedName, "Grid[9]");
    EXPECT_EQ(d[21 + 19].Column, 9);
    const auto& input0 = d[121];
    EXPECT_STREQ(input0.TreeLabel, "Chip");
    EXPECT_STREQ(input0.ValueLabel, "Input0 ");
    EXPECT_STREQ(d[122].ValueLabel, "Input1 ");
    EXPECT_EQ(d[122].Column, 1);
    EXPECT_EQ(d[123].Type, kUInt64);
    EXPECT_EQ(d[124].Type, kInt64);
    EXPECT_EQ(p.model.totalSize, 20 + 64 + 8 + 400 + 8 + 16);
    EXPECT_EQ(p.model.maxParamSize, 8);
    EXPECT_STREQ(p.error, "");
}

TEST(LayoutParser, FailsALineWithItsNumberAndText)
{
    struct Case {
        const char* name;
        std::string line;
        const LayoutTraits* traits;
        const char* error;
    };
    const std::string ok = Row("float A;", "Chip", "G", "P", " ", "0", "3", "no", "no", "float");
    const std::vector<Case> cases = {
        {"no name", " ; //$$ Chip | G | P | V | 0 | 3 | no | no | float | d", &kPMTraits, "(Line 2)"},
        {"columns missing", "float A; //$$ Chip | G | P | V | 0 | 3 | no", &kPMTraits, "(Line 2)"},
        {"column letter", Row("float A;", "Chip", "G", "P", " ", "x", "3", "no", "no", "float"), &kPMTraits, "(Line 2)"},
        {"precision above 64", Row("float A;", "Chip", "G", "P", " ", "0", "65", "no", "no", "float"), &kPMTraits,
         "(Line 2)"},
        {"read once", Row("float A;", "Chip", "G", "P", " ", "0", "3", "maybe", "no", "float"), &kPMTraits, "(Line 2)"},
        {"external", Row("float A;", "Chip", "G", "P", " ", "0", "3", "no", "maybe", "float"), &kPMTraits, "(Line 2)"},
        {"type", Row("float A;", "Chip", "G", "P", " ", "0", "3", "no", "no", "pointer"), &kPMTraits, "(Line 2)"},
        {"buffer empty", Row("char A[4];", "Chip", "G", "P", " ", "0", "3", "no", "no", "buffer[]"), &kPMTraits,
         "(Line 2)"},
        {"buffer zero", Row("char A[4];", "Chip", "G", "P", " ", "0", "3", "no", "no", "buffer[0]"), &kPMTraits,
         "(Line 2)"},
        {"buffer huge", Row("char A[4];", "Chip", "G", "P", " ", "0", "3", "no", "no", "buffer[65537]"), &kPMTraits,
         "(Line 2)"},
        {"count huge", Row("float A[5000];", "Chip", "G", "P[5000]", " ", "0", "3", "no", "no", "float"), &kPMTraits,
         "(Line 2)"},
        {"table huge", Row("float A[4000];", "Chip", "G", "P[4000]", "V[4000]", "0", "3", "no", "no", "float"),
         &kPMTraits, "(Line 2)"},
        {"version in thermal", Row("uint32_t A;", "Thermal Entities", "G", "P", " ", "0", "3", "no", "no", "version"),
         &kThermalTraits, "ERROR: TMON Interface configuration failed (Line 2)."},
        {"clock without instance", Row("float A;", "Thermal Entities", "G", "P", " ", "0", "3", "no", "yes", "float"),
         &kClockTraits, "ERROR: CLOCK Interface configuration failed (Line 2)."},
        {"MP2 without tree", "float A; //$$ ", &kMP2Traits, "ERROR:MP2 Interface configuration failed (Line 2)."},
        {"MP2 without group", "float A; //$$ Chip", &kMP2Traits, "ERROR: MP2 Interface configuration failed (Line 2)."},
    };
    for (const auto& c : cases) {
        Parsed p(*c.traits);
        EXPECT_FALSE(p.parse({"// plain comment", c.line, ok})) << c.name;
        EXPECT_NE(std::string(p.error).find(c.error), std::string::npos) << c.name << ": " << p.error;
    }
}

TEST(LayoutParser, InterfaceRules)
{
    // Clock: the eleventh column is the instance, and only "Thermal Entities" stays.
    Parsed clock(kClockTraits);
    ASSERT_TRUE(clock.parse({Row("float GFXCLK;", "Thermal Entities", "Clock Frequency", "GFXCLK", " ", "0", "3",
                                 "no", "yes", "float", " | 2"),
                             Row("float X;", "Chip", "Other", "X", " ", "0", "3", "no", "yes", "float", " | 0"),
                             Row("char C;", "Thermal Entities", "Clock Frequency", "C", " ", "0", "0", "no", "yes",
                                 "char", " | 0")}));
    ASSERT_EQ(clock.model.Count(), 2);
    EXPECT_EQ(clock.model.instances[0], 2);
    EXPECT_EQ(clock.model.maxParamSize, 4) << "no 16-byte minimum for the clock interface";
    EXPECT_EQ(clock.model.totalSize, 9);
    // PM: a char raises the largest size to 16; a line without ";" and the end at a short line.
    Parsed pm;
    ASSERT_TRUE(pm.parse({"//$$ Thermal Entities | no semicolon here", Row("char C;", "Chip", "G", "C", " ", "0",
                                                                             "0", "no", "no", "char"),
                          "ab", Row("float Later;", "Chip", "G", "L", " ", "0", "0", "no", "no", "float")}));
    EXPECT_EQ(pm.model.Count(), 1);
    EXPECT_EQ(pm.model.maxParamSize, 16);
    // A second parse starts over instead of appending.
    ASSERT_TRUE(pm.parse({Row("char C;", "Chip", "G", "C", " ", "0", "0", "no", "no", "char")}));
    EXPECT_EQ(pm.model.Count(), 1);
}

TEST(LayoutParser, VersionLineAndTrimming)
{
    const char* text[] = {"// comment", "//$$ VERSION = 0x003A0006   // Revision\x01\x80  ", ""};
    EXPECT_EQ(TextVersion(text), 0x003A0006u);
    const char* none[] = {"//$$ ASIC = Tarsa21", "", "//$$ VERSION = 0x5"};
    EXPECT_EQ(TextVersion(none), 0u);
    char line[] = "abc \x0f\xff ";
    TrimTrailingBlanks(line);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(TrimSpaces("  a b \t"), "a b");
}

TEST(ValueFormat, ByTypeAndPrecision)
{
    struct Case {
        std::int32_t type;
        std::int32_t precision;
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    auto bytesOf = [](auto value) {
        std::vector<std::uint8_t> out(sizeof value);
        std::memcpy(out.data(), &value, sizeof value);
        return out;
    };
    const std::vector<Case> cases = {
        {kFloat, 3, bytesOf(1.5f), "1.500"},
        {kUInt32, 0, bytesOf(4294967295u), "4294967295"},
        {kInt16, 0, bytesOf(std::int16_t{-2}), "-2"},
        {kUInt64, 0, bytesOf(std::uint64_t{18446744073709551615ull}), "18446744073709551615"},
        {kVersion, 3, bytesOf(0x00051A02u), "5.26.2"},
        {kVersion, 4, bytesOf(0x00051A02u), "0.5.26.2"},
        {kVersion, 3, bytesOf(0x01051A02u), "1.5.26.2"},
        {kBool, 0, {7}, "1"},
        {kBuffer, 0, {'a', 'b', 'c', 'd'}, "abcd"},
        {kBuffer, 0, {'a', 0, 'c', 'd'}, "a"},
    };
    for (const auto& c : cases) {
        char out[256];
        ASSERT_TRUE(FormatValue(c.type, c.precision, c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), out,
                                sizeof out));
        EXPECT_STREQ(out, c.text) << c.type;
    }
    // An unterminated buffer longer than the text capacity is cut at 255 characters.
    std::vector<std::uint8_t> longBuffer(400, 'x');
    char out[300];
    ASSERT_TRUE(FormatValue(kBuffer, 0, longBuffer.data(), 400, out, sizeof out));
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_FALSE(FormatValue(6, 0, longBuffer.data(), 4, out, sizeof out));

    char v[16];
    FormatVersion3(v, sizeof v, 0x00010203);
    EXPECT_STREQ(v, "1.2.3");
    FormatVersion3(v, 4, 0x00010203);
    EXPECT_STREQ(v, "1.2");
    FormatVersion4(v, sizeof v, 0x01020304);
    EXPECT_STREQ(v, "1.2.3.4");
}

TEST(ColumnPlacement, EdgeCases)
{
    auto e = [](const char* label, std::int32_t position = 0) {
        TreeColumnEntry entry;
        entry.label = label;
        entry.position = position;
        entry.readOnce = 0;
        return entry;
    };
    TreeColumnEntry filler;
    filler.filler = 1;
    auto labels = [](const std::vector<TreeColumnEntry>& list) {
        std::string out;
        for (const auto& entry : list)
            out += entry.filler ? "_" : entry.label;
        return out;
    };
    struct Case {
        std::vector<std::string> start;
        std::int32_t position;
        bool replace;
        const char* result;
    };
    const std::vector<Case> cases = {
        {{}, 0, true, "N"},          {{}, 0, false, "N"},         {{}, 3, false, "___N"},
        {{"A", "B"}, 2, true, "ABN"}, {{"A", "B"}, 2, false, "ABN"}, {{"A", "B"}, 5, true, "AB___N"},
        {{"A", "B", "C", "D"}, 1, true, "ANCD"}, {{"A", "B", "C", "D"}, 1, false, "ANBCD"},
        {{"A", "B", "C", "D"}, 3, false, "ABCND"}, {{"A", "B", "C", "D"}, 0, false, "NABCD"},
        {{"A", "B"}, -1, false, "AB"},
    };
    for (const auto& c : cases) {
        std::vector<TreeColumnEntry> list;
        for (const auto& s : c.start)
            list.push_back(e(s.c_str(), 1));
        const bool placed = PlaceColumnEntry(list, c.position, e("N", c.position), filler, c.replace);
        EXPECT_EQ(placed, c.position >= 0);
        EXPECT_EQ(labels(list), c.result) << c.position << " " << c.replace;
    }
    // Fillers are separate copies; moved entries keep their position field.
    std::vector<TreeColumnEntry> list;
    TreeColumnEntry entry = e("N", 3);
    PlaceColumnEntry(list, 3, entry, filler, false);
    list[0].label = "changed";
    entry.label = "later";
    EXPECT_EQ(list[1].label, "");
    EXPECT_EQ(filler.label, "");
    EXPECT_EQ(list[3].label, "N");
    EXPECT_EQ(list[0].position, 0);
    PlaceColumnEntry(list, 0, e("M", 7), filler, false);
    EXPECT_EQ(list[4].position, 3);
}

TEST(LayoutTrees, GridPlaceholdersAndSelection)
{
    Parsed p;
    ASSERT_TRUE(p.parse({
        Row("float MaxEdge;", "Thermal Entities", "Temperature Gradient", "Maximum", "Max To Edge", "0", "3", "no",
            "yes", "float"),
        Row("float MaxMin;", "Thermal Entities", "Temperature Gradient", "Maximum", "Max To Min", "1", "3", "no", "no",
            "float"),
        Row("float AvgEdge;", "Thermal Entities", "Temperature Gradient", "Average", "Max To Edge", "0", "3", "no",
            "no", "float"),
        Row("float AvgMin;", "Thermal Entities", "Temperature Gradient", "Average", "Max To Min", "1", "3", "no", "no",
            "float"),
        Row("float Far;", "Thermal Entities", "Sparse", "Far", " ", "3", "3", "no", "no", "float"),
        Row("float Twice;", "Chip", "Sparse", "Twice", " ", "0", "3", "no", "no", "float"),
    }));
    ASSERT_TRUE(p.model.InitTrees());
    const auto& gradient = p.model.trees[0].groups[0];
    ASSERT_EQ(gradient.parameters.size(), 3u);
    const auto& header = gradient.parameters[0];
    ASSERT_EQ(header.cells.size(), 3u);
    EXPECT_TRUE(header.cells[1].header);
    EXPECT_EQ(header.columnTexts[1], "Max To Edge");
    EXPECT_EQ(header.columnTexts[2], "Max To Min");
    EXPECT_EQ(gradient.parameters[1].name, "Maximum");
    EXPECT_EQ(gradient.parameters[1].cells[1].variableIndex, 0);
    EXPECT_EQ(gradient.parameters[2].cells[2].variableIndex, 3);
    const auto& sparse = p.model.trees[0].groups[1].parameters[0];
    ASSERT_EQ(sparse.cells.size(), 5u);
    EXPECT_TRUE(sparse.cells[1].filler && sparse.cells[2].filler && sparse.cells[3].filler);
    EXPECT_EQ(sparse.cells[4].variableIndex, 4);
    // "Sparse" in both trees: two flat groups, selected together by name.
    ASSERT_EQ(p.model.flatGroups.size(), 3u);
    const char names[2][64] = {"Sparse", "Missing"};
    std::string message;
    EXPECT_FALSE(p.model.SetSelection(names, 2, &message, false));
    EXPECT_EQ(message, "Selected group 'Missing' is not supported by device \n");
    EXPECT_TRUE(p.model.descriptors[4].Selected);
    EXPECT_TRUE(p.model.descriptors[5].Selected);
    EXPECT_FALSE(p.model.descriptors[0].Selected);
    std::string header2;
    p.model.Header(header2, "PM", false);
    EXPECT_EQ(header2, "PM Sparse Far ,PM Sparse Twice ");
    // External only: only the gradient group has an external variable.
    ASSERT_TRUE(p.model.SelectAllGroups(&message, true));
    char got[64][64];
    std::int32_t count = 0;
    ASSERT_TRUE(p.model.GetSelection(got, &count));
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(got[0], "Temperature Gradient");
    std::string info;
    EXPECT_TRUE(p.model.GetVariablesInfo(&info, "x", "*", false));
    EXPECT_EQ(info.rfind("x/Temperature Gradient/Maximum/Max To Edge", 0), 0u);
    EXPECT_EQ(info.find("description"), 64u);
    // A group name that fills its 64-character slot is read to the slot's end only.
    char full[1][64];
    std::memset(full[0], 'G', 64);
    EXPECT_FALSE(p.model.SetSelection(full, 1, &message, false));
    EXPECT_EQ(message.find(std::string(65, 'G')), std::string::npos);
}

TEST(LayoutTrees, UnknownTreeFails)
{
    Parsed p;
    ASSERT_TRUE(p.parse({Row("float V;", "Voltage Domains", "G", "P", " ", "0", "3", "no", "no", "float")}));
    EXPECT_FALSE(p.model.InitTrees());
    EXPECT_FALSE(p.model.treesBuilt);
}

// Mutated layout lines never read or write outside a buffer (the sanitizers watch); bounded by count.
TEST(LayoutParser, SurvivesMutatedLines)
{
    const std::string seed = Row("float Gfx[16];", "Thermal Entities", "State Residencies", "DPM[16]",
                                 "Group[4] (x)", "0", "2", "no", "yes", "buffer[12]", " | 0");
    std::mt19937 random(12345);
    const char alphabet[] = "[]|;/$ -0123456789abcXYZ\t\x80\xff";
    for (int round = 0; round < 800; ++round) {
        std::string line = seed;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < edits && !line.empty(); ++i) {
            const std::size_t at = random() % line.size();
            switch (random() % 3) {
            case 0: line[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
            case 1: line.erase(at, 1 + random() % 4); break;
            default: line.insert(at, std::string(1 + random() % 3, alphabet[random() % (sizeof alphabet - 1)]));
            }
        }
        for (const LayoutTraits* traits : {&kPMTraits, &kClockTraits, &kPMFTraits}) {
            Parsed p(*traits);
            p.parse({line, line});
            if (p.model.Count() > 0) {
                p.model.InitTrees();
                char out[256];
                std::vector<std::uint8_t> table(static_cast<std::size_t>(p.model.totalSize) + 1, 0x41);
                for (const auto& d : p.model.descriptors)
                    FormatValue(d.Type, d.Precision, table.data() + d.Offset, d.Size, out, sizeof out);
            }
        }
    }
}

#include "data/PMFDataControl.h"

TEST(PMFDataControl, FailsWithoutTheLibraryAndChoosesItsTexts)
{
    auto& pmf = CPMFDataControl::GetInstance();
    EXPECT_EQ(&pmf, &CPMFDataControl::GetInstance());
    EXPECT_FALSE(pmf.Initialize(nullptr, false));
    EXPECT_FALSE(pmf.IsDeviceSupported(nullptr));
    std::uint32_t version = 7;
    EXPECT_FALSE(pmf.GetPMFTableVersion(&version));
    EXPECT_EQ(version, 0u);
    EXPECT_FALSE(pmf.StartPMFDataSampling());
    EXPECT_FALSE(pmf.RequestDataTable(1));
    EXPECT_TRUE(pmf.AllowsExternalParameters());
    char error[256] = "x";
    EXPECT_FALSE(pmf.GetConfigStructure(0, error));
    EXPECT_STREQ(error, "Invalid PMF Data structure version.\n");
    EXPECT_FALSE(pmf.GetConfigStructure(15, error));
    EXPECT_STREQ(error, "");
    ASSERT_TRUE(pmf.GetConfigStructure(14, error));
    ASSERT_TRUE(pmf.ParseConfigFile(error));
    EXPECT_EQ(pmf.GetVariableCount(), 13);
    ASSERT_TRUE(pmf.InitPMFTrees());
    char names[32][64];
    std::int32_t count = 0;
    ASSERT_TRUE(pmf.GetAllGroupNames(names, &count));
    EXPECT_EQ(count, 13);
    EXPECT_STREQ(names[12], "NPU Info");
    std::string message, sample;
    ASSERT_TRUE(pmf.SelectAllGroups(&message));
    EXPECT_FALSE(pmf.GetSample(&sample)) << "no refresh without the library";
    std::string header;
    ASSERT_TRUE(pmf.GetHeader(&header, "PMF"));
    EXPECT_EQ(header.rfind("PMF Device State Lid State ,", 0), 0u);
}

TEST(PMFDataControl, GroupNamesAreLimitedTo32)
{
    LayoutModel model(kPMFTraits);
    for (int i = 0; i < 33; ++i) {
        GroupRecord group;
        group.name = "G" + std::to_string(i);
        model.flatGroups.push_back(group);
    }
    char names[64][64];
    std::int32_t count = 0;
    EXPECT_FALSE(model.GetAllGroupNames(names, &count, false));
    model.flatGroups.pop_back();
    EXPECT_TRUE(model.GetAllGroupNames(names, &count, false));
    EXPECT_EQ(count, 32);
}
