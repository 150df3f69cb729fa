// Checks of the layouts against the system compilers: the member declarations of every built-in and test
// layout (the thermal-monitor layouts of the Tarsa2x chips included), compiled as a packed C structure, sit at the offsets and sizes the parser gives them; and the
// configuration source generated from an external layout compiles and holds the layout's lines. Skipped
// when the machine has no compiler.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/power/Tarsa21ThermalLayouts.h"
#include "data/DataLayout.h"
#include "data/PMFDataControl.h"
#include "data/layouts/BuiltInLayouts.h"
#include "support/TestSupport.h"

extern char** environ;

using namespace hvx::data;

namespace {

constexpr int kNoProgram = -1;

// Runs a program (looked up on PATH) with an argument vector, its output and errors into a file.
// kNoProgram when it cannot be started; otherwise its exit status.
int RunProgram(const std::vector<std::string>& argv, const std::string& outputPath)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return kNoProgram;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return 128;
    return WEXITSTATUS(status) == 127 ? kNoProgram : WEXITSTATUS(status);
}

// A layout and the traits it is parsed with.
struct NamedText {
    std::string name;
    const LayoutTraits* traits;
    std::vector<std::string> lines;
};

std::vector<std::string> Lines(const char* const* text)
{
    std::vector<std::string> lines;
    for (; *text && std::strlen(*text) > 2; ++text)
        lines.emplace_back(*text);
    return lines;
}

// A PM-format test layout covering arrays in both directions, grids, hidden members and every type word
// whose declaration C spells the same size.
const std::vector<std::string> kTestLayout = {
    "//$$ ASIC = Tarsa21",
    "//$$ VERSION = 0x003A0006",
    "float Freq[5];          //$$ Thermal Entities | DPM Frequencies | DPM[-5] | UCLK | 0 | 0 | no | no | float | d",
    "uint8_t Flag;           //$$ Chip | MISC | Flag | | 0 | 0 | no | no | uint8 | d",
    "double Energy;          //$$ Thermal Entities | Power | Energy | | 0 | 3 | no | yes | double | d",
    "uint16_t Pad[3];        //$$ Chip | Pad | Padding[3] | | 0 | 0 | no | hide | uint16 | d",
    "float Grid[12];         //$$ Thermal Entities | Grid | Row[3] | Group[4] | 0 | 1 | no | no | float | d",
    "int64_t Small;          //$$ Chip | MISC | Small | | 0 | 0 | no | no | int64 | d",
    "uint64_t Big;           //$$ Chip | MISC | Big | | 0 | 0 | no | no | uint64 | d",
    "int8_t Offset;          //$$ Voltage Domains | VDD | Offset | | 0 | 0 | no | no | int8 | d",
    "char Name[16];          //$$ Chip | MISC | Name | | 0 | 0 | no | no | buffer[16] | d",
    "uint32_t Version;       //$$ Chip | MISC | Version | | 0 | 3 | no | no | version | d",
    "int32_t Input[2];       //$$ Chip | PMF I/O | Application | Input[2] | 0 | 0 | no | yes | int32 | d",
};

// The declaration part of every member line of a layout, in text order.
std::vector<std::string> Declarations(const std::vector<std::string>& lines)
{
    std::vector<std::string> declarations;
    for (const auto& line : lines) {
        const auto marker = line.find("//$$");
        if (marker == std::string::npos)
            continue;
        const std::string annotation = line.substr(marker);
        if (annotation.find("ASIC =") != std::string::npos || annotation.find("VERSION =") != std::string::npos)
            continue;
        const std::string declaration = line.substr(0, marker);
        if (declaration.find(';') != std::string::npos)
            declarations.push_back(declaration.substr(0, declaration.find(';') + 1));
    }
    return declarations;
}

class OutsideCompilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_dir.path() + "/");
    }
    void TearDown() override { CToolLog::ResetForTests(); }
    hvx::test::TempDir m_dir;
};

TEST_F(OutsideCompilerTest, PackedStructuresMatchTheParsedOffsets)
{
    std::vector<NamedText> texts;
    texts.push_back({"test", &kPMTraits, kTestLayout});
    for (std::size_t i = 0; pmf_data_struct_list[i]; ++i)
        texts.push_back({"pmf" + std::to_string(i + 1), &kPMFTraits, Lines(pmf_data_struct_list[i])});
    const char* const* const* clockLists[] = {tarsa2x_clock_data_struct_list, tarsa3x_clock_data_struct_list,
                                              tarsa4x_clock_data_struct_list};
    for (auto list : clockLists)
        for (; *list; ++list)
            texts.push_back({"clock" + std::to_string(TextVersion(*list)), &kClockTraits, Lines(*list)});
    for (std::size_t i = 0; tarsa2x_thermal_data_struct_list[i]; ++i)
        texts.push_back({"tmon" + std::to_string(TextVersion(tarsa2x_thermal_data_struct_list[i])), &kThermalTraits,
                         Lines(tarsa2x_thermal_data_struct_list[i])});

    std::string source = "#include <stdint.h>\n#include <stddef.h>\n#include <stdbool.h>\n\n";
    int asserts = 0;
    for (const auto& text : texts) {
        LayoutModel model(*text.traits);
        std::vector<const char*> pointers;
        for (const auto& l : text.lines)
            pointers.push_back(l.c_str());
        pointers.push_back("");
        LineSource lines(pointers.data());
        char error[256] = "";
        ASSERT_TRUE(model.Parse(lines, error, nullptr)) << text.name << ": " << error;
        // Each member's extent: its first descriptor's offset up to the end of its last one.
        std::map<std::string, std::pair<std::int32_t, std::int32_t>> extent;
        for (const auto& d : model.descriptors) {
            auto [it, fresh] = extent.try_emplace(d.VariableName, d.Offset, d.Offset + d.Size);
            if (!fresh) {
                it->second.first = std::min(it->second.first, d.Offset);
                it->second.second = std::max(it->second.second, d.Offset + d.Size);
            }
        }
        source += "struct __attribute__((packed)) layout_" + text.name + " {\n";
        for (const auto& declaration : Declarations(text.lines))
            source += "    " + declaration + "\n";
        source += "};\n";
        const std::string type = "struct layout_" + text.name;
        source += "_Static_assert(sizeof(" + type + ") == " + std::to_string(model.totalSize) + ", \"" + text.name +
                  " size\");\n";
        for (const auto& [member, span] : extent) {
            source += "_Static_assert(offsetof(" + type + ", " + member + ") == " + std::to_string(span.first) +
                      ", \"" + text.name + " " + member + " offset\");\n";
            source += "_Static_assert(sizeof(((" + type + " *)0)->" + member + ") == " +
                      std::to_string(span.second - span.first) + ", \"" + text.name + " " + member + " size\");\n";
            asserts += 2;
        }
    }
    EXPECT_EQ(texts.size(), 1u + 14u + 7u + 4u);
    EXPECT_GT(asserts, 60);
    const std::string path = m_dir.file("layouts.c");
    hvx::test::writeFile(path, source);
    const int status = RunProgram({"cc", "-std=c11", "-fsyntax-only", path}, m_dir.file("cc.log"));
    if (status == kNoProgram)
        GTEST_SKIP() << "no C compiler";
    EXPECT_EQ(status, 0) << hvx::test::readFile(m_dir.file("cc.log")) << source;
}

TEST_F(OutsideCompilerTest, GeneratedSourceCompilesAndHoldsTheLines)
{
    const std::vector<std::string> layout = {
        "//$$ ASIC = Tarsa21              // chip",
        "//$$ VERSION = 0x003A0006      // version",
        "float Gfx[2]; //$$ Thermal Entities | Power \"quoted\" | DPM[2] | | 0 | 2 | no | yes | float | back\\slash",
        "uint32_t Counter;   //$$ Chip | MISC | Counter | | 0 | 0 | no | no | uint32 | counts",
        "float Grid[4];      //$$ Thermal Entities | Grid | Row[2] | Group[2] | 0 | 1 | no | no | float | grid",
    };
    std::string file;
    for (const auto& l : layout)
        file += l + "\n";
    const std::string layoutPath = m_dir.file("layout.txt");
    hvx::test::writeFile(layoutPath, file);

    static const InterfaceTexts kPMTexts = {"PM", "SMU", "_smu_pm_config", "_pm_config", "_pm_data_map",
                                            "CSMUPMControl::PM_PARAMETER_PAIR  ",
                                            "-pmLoadExternSpec and -pmGenerateSpec", false};
    LayoutModel model(kPMTraits);
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
    char error[256] = "";
    const bool parsed = ParseLayoutInput(model, kPMTexts, layoutPath.c_str(), nullptr, true, "unknown", error);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(parsed) << error;
    ASSERT_FALSE(hvx::test::readFile(m_dir.file("unknown_smu_pm_config.cpp")).empty());

    // A stub of the control's enumeration and pair record, built from the enumerator names, and a program
    // that prints the generated array's lines and map.
    std::string program = "#include <cstdio>\nstruct CSMUPMControl {\n    enum PM_PARAMETER_ID {\n";
    std::vector<std::string> names;
    for (const auto& d : model.descriptors) {
        std::string name = MakeEnumName(d);
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    // A grid's value columns share their enumerator names, as the generated map does.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const auto& name : names)
        program += "        " + name + ",\n";
    program += "    };\n    struct PM_PARAMETER_PAIR { PM_PARAMETER_ID id; int index; };\n};\n"
               "#include \"unknown_smu_pm_config.cpp\"\n"
               "int main()\n{\n"
               "    for (const char* const* line = unknown_pm_config; **line; ++line)\n"
               "        std::printf(\"%s\\n\", *line);\n"
               "    std::printf(\"map %zu\\n\", sizeof unknown_pm_data_map / sizeof unknown_pm_data_map[0]);\n"
               "    return 0;\n}\n";
    hvx::test::writeFile(m_dir.file("main.cpp"), program);
    const std::string binary = m_dir.file("generated");
    const int status = RunProgram({"c++", "-std=c++17", "-o", binary, m_dir.file("main.cpp")}, m_dir.file("cxx.log"));
    if (status == kNoProgram)
        GTEST_SKIP() << "no C++ compiler";
    ASSERT_EQ(status, 0) << hvx::test::readFile(m_dir.file("cxx.log"))
                         << hvx::test::readFile(m_dir.file("unknown_smu_pm_config.cpp"));
    ASSERT_EQ(RunProgram({binary}, m_dir.file("out.txt")), 0);
    // The heading comment is not a string; the array holds every annotated line as written, then the map.
    std::string expected;
    for (const auto& l : layout)
        expected += l + "\n";
    expected += "map " + std::to_string(model.descriptors.size()) + "\n";
    EXPECT_EQ(hvx::test::readFile(m_dir.file("out.txt")), expected);
}

} // namespace
