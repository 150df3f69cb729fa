// Tests of the file-backed settings registries against real files in scratch directories.
#include "access/SettingsRegistry.h"

#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

namespace {

using hvx::test::readFile;
using hvx::test::TempDir;
using hvx::test::writeFile;

class SettingsRegistryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CRegistryInFile::bPPWriteToFile = false;
        CRegistryInFile::bPRYSWriteToFile = false;
    }

    // A registry of the given type loaded from a file holding text.
    std::unique_ptr<CRegistryInFile> load(const std::string& text,
                                          CRegistryInFile::E_REG_TYPE type = CRegistryInFile::REG_TYPE_PRYS)
    {
        writeFile(m_dir.file("reg.dat"), text);
        return std::make_unique<CRegistryInFile>(type, m_dir.file("reg.dat").c_str());
    }

    TempDir m_dir;
};

struct NumberCase {
    const char* line;
    std::int32_t kind;
    std::uint64_t value;
};

TEST_F(SettingsRegistryTest, NumberLinesGiveTheirKindAndValue)
{
    const NumberCase cases[] = {
        {"Key = 0x1F\n", REG_VALUE_DWORD, 31},
        {"Key = 31\n", REG_VALUE_DWORD, 31},
        {"Key = 010\n", REG_VALUE_DWORD, 10},
        {"Key:31\n", REG_VALUE_DWORD, 31},
        {"Key 31\n", REG_VALUE_DWORD, 31},
        {"Key = 5 7\n", REG_VALUE_DWORD, 5},
        {"Key = 0x100000000\n", REG_VALUE_QWORD, 0x100000000ull},
        {"Key = <0a, ff >\n", REG_VALUE_DWORD, 0}, // "<" not a token of its own
        {"Key = abc\n", REG_VALUE_DWORD, 0},
        {"Key = 31\r\n", REG_VALUE_DWORD, 31}, // CR LF line end
        {"Key = 0x1f\r\n", REG_VALUE_DWORD, 31},
        {"Key = 42", REG_VALUE_DWORD, 42}, // no line end after the last line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto registry = load(c.line);
        const auto& entries = registry->Entries();
        ASSERT_EQ(entries.count("Key"), 1u);
        EXPECT_EQ(entries.at("Key").kind, c.kind);
        std::int32_t size = -1;
        EXPECT_TRUE(registry->GetValueSize("Key", &size));
        EXPECT_EQ(size, c.kind == REG_VALUE_DWORD ? 4 : 8);
        std::uint64_t qword = 0;
        EXPECT_TRUE(registry->ReadQword("Key", &qword, 99));
        EXPECT_EQ(qword, c.value);
        std::uint32_t dword = 1;
        EXPECT_TRUE(registry->ReadDword("Key", &dword, 99));
        EXPECT_EQ(dword, c.kind == REG_VALUE_DWORD ? c.value : 0u);
    }
}

TEST_F(SettingsRegistryTest, BinaryLinesAndTheirBufferRules)
{
    for (const char* text : {"Blob = < 0a, ff, 3 >\n", "Blob = < 0a, ff, 3 >\r\n", "Blob = < 0x0a, 0xff, 3 >"}) {
        SCOPED_TRACE(text);
        auto registry = load(text);
        std::int32_t size = 0;
        registry->GetValueSize("Blob", &size);
        EXPECT_EQ(size, 3);
        std::uint8_t buffer[4] = {0x55, 0x55, 0x55, 0x55};
        std::uint32_t length = 2;
        EXPECT_FALSE(registry->GetBinary("Blob", buffer, &length));
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(buffer[0], 0x55);
        length = 4;
        EXPECT_TRUE(registry->GetBinary("Blob", buffer, &length));
        EXPECT_EQ(length, 3u);
        EXPECT_EQ(buffer[0], 0x0A);
        EXPECT_EQ(buffer[1], 0xFF);
        EXPECT_EQ(buffer[2], 0x03);
        EXPECT_EQ(buffer[3], 0x55);
    }
    auto registry = load("Number = 5\n");
    std::uint8_t buffer[4];
    std::uint32_t length = 4;
    EXPECT_FALSE(registry->GetBinary("Number", buffer, &length));
    EXPECT_EQ(length, 0u);
    length = 4;
    EXPECT_FALSE(registry->GetBinary("Missing", buffer, &length));
}

TEST_F(SettingsRegistryTest, IgnoredLinesAndRepeatedKeys)
{
    auto registry = load("OnlyKey\n\n ,;:= \t\nA = 1\nA = 2\n");
    EXPECT_EQ(registry->Entries().size(), 1u);
    std::uint32_t value = 0;
    registry->ReadDword("A", &value, 0);
    EXPECT_EQ(value, 2u);
}

TEST_F(SettingsRegistryTest, MissingFileGivesEmptyRegistryAndReadersCreateKeys)
{
    CRegistryInFile registry(CRegistryInFile::REG_TYPE_PP, m_dir.file("absent.dat").c_str());
    EXPECT_TRUE(registry.Entries().empty());
    EXPECT_FALSE(registry.Load(nullptr));
    std::uint32_t value = 0;
    EXPECT_TRUE(registry.ReadDword("New", &value, 7));
    EXPECT_EQ(value, 7u);
    std::int32_t size = 0;
    registry.GetValueSize("New", &size);
    EXPECT_EQ(size, 4);
    std::uint64_t qword = 0;
    EXPECT_TRUE(registry.ReadQword("Wide", &qword, 0x123456789ull));
    registry.GetValueSize("Wide", &size);
    EXPECT_EQ(size, 8);
    registry.GetValueSize("Nothing", &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(registry.Entries().count("Nothing"), 0u);
}

TEST_F(SettingsRegistryTest, OverridesChangeReadsButNotTheWriteBack)
{
    CRegistryInFile::bPRYSWriteToFile = true;
    {
        auto registry = load("Dw = 0x10\nQw = 0x100000000\nBlob = < 01, 02 >\n");
        EXPECT_TRUE(registry->SetOverrideDword("Missing", 3));
        EXPECT_EQ(registry->Entries().count("Missing"), 0u);

        EXPECT_TRUE(registry->SetOverrideDword("Dw", 9));
        std::uint32_t value = 0;
        registry->ReadDword("Dw", &value, 0);
        EXPECT_EQ(value, 9u);
        EXPECT_TRUE(registry->SetOverrideDword("Qw", 5));
        EXPECT_TRUE(registry->SetOverrideQword("Blob", 0x200000000ull));
        std::uint64_t qword = 0;
        registry->ReadQword("Blob", &qword, 0);
        EXPECT_EQ(qword, 0x200000000ull);

        EXPECT_TRUE(registry->ClearOverride("Dw"));
        registry->ReadDword("Dw", &value, 0);
        EXPECT_EQ(value, 0x10u);
        EXPECT_TRUE(registry->ClearOverride("Blob"));
        std::uint8_t bytes[2];
        std::uint32_t length = 2;
        EXPECT_TRUE(registry->GetBinary("Blob", bytes, &length));
    }
    EXPECT_EQ(readFile(m_dir.file("reg.dat")), "Blob = < 01, 02 >\nDw = 0x10\nQw = 0x100000000\n");
}

TEST_F(SettingsRegistryTest, WriteBackFormatsByRegistryTypeAndReadsBackAlike)
{
    const std::string source = "b = < >\nc = < 0a, ff, 03 >\nd = 255\nq = 0x1ffffffff\n";
    struct Case {
        CRegistryInFile::E_REG_TYPE type;
        const char* expected;
    } cases[] = {
        {CRegistryInFile::REG_TYPE_PP, "a = 7\nb = < >\nc = < 0a, ff, 03 >\nd = 255\nq = 8589934591\n"},
        {CRegistryInFile::REG_TYPE_PRYS, "a = 0x7\nb = < >\nc = < 0a, ff, 03 >\nd = 0xff\nq = 0x1ffffffff\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CRegistryInFile::bPPWriteToFile = c.type == CRegistryInFile::REG_TYPE_PP;
        CRegistryInFile::bPRYSWriteToFile = c.type == CRegistryInFile::REG_TYPE_PRYS;
        {
            auto registry = load(source, c.type);
            std::uint32_t value = 0;
            registry->ReadDword("a", &value, 7);
        }
        const std::string written = readFile(m_dir.file("reg.dat"));
        EXPECT_EQ(written, c.expected);
        // What was written reads back as the same entries; no temporary file is left behind.
        auto again = load(written, c.type);
        EXPECT_EQ(again->Entries().size(), 5u);
        EXPECT_EQ(again->Entries().at("q").qwordValue, 0x1ffffffffull);
        EXPECT_EQ(again->Entries().at("c").bytes.size(), 3u);
    }
    std::vector<std::string> names;
    EXPECT_EQ(hvx::platform::Platform::current().fileSystem().listDirectory(m_dir.path(), names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"reg.dat"});
}

TEST_F(SettingsRegistryTest, SwitchOffLeavesTheFileAlone)
{
    {
        auto registry = load("A = 1");
        registry->SetDword("B", 2);
    }
    EXPECT_EQ(readFile(m_dir.file("reg.dat")), "A = 1");
}

TEST_F(SettingsRegistryTest, ListKeysNeverUsed)
{
    auto registry = load("A = 1\nB = 2\nCC = 3\n");
    std::uint32_t value = 0;
    registry->ReadDword("A", &value, 0);
    registry->SetDword("New", 1);
    char buffer[32];
    EXPECT_FALSE(registry->ListKeysNeverUsed(buffer, 0));
    EXPECT_TRUE(registry->ListKeysNeverUsed(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "B; CC; ");
    // "B; " fits in 4 bytes with its terminator, "CC; " then does not.
    EXPECT_FALSE(registry->ListKeysNeverUsed(buffer, 4));
    EXPECT_STREQ(buffer, "B; ");
}

TEST_F(SettingsRegistryTest, ProcessWideRegistriesLiveInTheWorkingDirectory)
{
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
    writeFile(m_dir.file("ppreg.dat"), "PowerGatingGfx = 1\n");
    CRegistryInFile::ResetForTests();

    CRegistryInFile& pp = CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PP);
    CRegistryInFile& prys = CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PRYS);
    EXPECT_NE(&pp, &prys);
    EXPECT_EQ(&pp, &CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PP));
    std::uint32_t value = 0;
    pp.ReadDword("PowerGatingGfx", &value, 0);
    EXPECT_EQ(value, 1u);
    prys.ReadDword("ClockGatingGfxMgcg", &value, 7);
    CRegistryInFile::bPRYSWriteToFile = true;
    CRegistryInFile::ResetForTests();

    EXPECT_EQ(readFile(m_dir.file("prysreg.dat")), "ClockGatingGfxMgcg = 0x7\n");
    EXPECT_EQ(readFile(m_dir.file("ppreg.dat")), "PowerGatingGfx = 1\n");
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace
