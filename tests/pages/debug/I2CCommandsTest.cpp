// The I2C command language on a recorded bus: every command's calls and answer, the number rules, the
// status texts, the write checks, loop and script with their nesting limit.
#include "debug/I2CCommands.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

std::string hex2(unsigned value)
{
    static const char digits[] = "0123456789abcdef";
    return std::string{digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// A bus that records every flat call and keeps 256 registers per slave (line id, write address).
class RecordedBus : public I2CFlatCalls {
public:
    std::vector<std::string> calls;
    std::set<std::uint32_t> refusedLines;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::array<std::uint8_t, 256>> slaves;
    // Forced answers of the transfer calls: a result of 1, or a stored status.
    std::int32_t result = 0;
    std::uint32_t status = 0;
    std::uint32_t clock = 100;
    bool clockReadable = true;

    void addSlave(std::uint32_t line, std::uint8_t address)
    {
        auto& registers = slaves[{line, address}];
        for (unsigned i = 0; i < 256; ++i)
            registers[i] = static_cast<std::uint8_t>(i);
    }
    std::string joined() const
    {
        std::string text;
        for (const std::string& call : calls)
            text += (text.empty() ? "" : ";") + call;
        return text;
    }

    std::int32_t SetLine_Debug(DeviceData*, std::uint32_t line) override
    {
        calls.push_back("line " + std::to_string(line));
        if (refusedLines.count(line))
            return 1;
        m_line = line;
        return 0;
    }
    std::int32_t SetData(DeviceData*, std::int16_t count, std::uint8_t* data, std::uint32_t width,
                         std::uint32_t* out) override
    {
        std::string call = "set";
        for (int i = 0; i < count; ++i)
            call += " " + hex2(data[i]);
        calls.push_back(call + " w" + std::to_string(width));
        if (result != 0)
            return result;
        auto* registers = slave(data[0]);
        if (status != 0 || registers == nullptr) {
            *out = status != 0 ? status : 1;
            return 0;
        }
        m_pointer = count > 1 ? data[1] : m_pointer;
        for (int i = 2; i < count; ++i)
            (*registers)[static_cast<std::uint8_t>(m_pointer + i - 2)] = data[i];
        *out = 0;
        return 0;
    }
    std::int32_t GetData(DeviceData*, std::uint8_t address, std::int16_t count, std::uint8_t* buffer,
                         std::uint32_t width, std::uint32_t* out) override
    {
        calls.push_back("get " + hex2(address) + " " + std::to_string(count) + " w" + std::to_string(width));
        return read(address, m_pointer, count, buffer, out);
    }
    std::int32_t ReadDataFromOffset(DeviceData*, std::uint8_t address, std::uint8_t offset, std::int16_t count,
                                    std::uint8_t* buffer, std::uint32_t width, std::uint32_t* out) override
    {
        calls.push_back("rdo " + hex2(address) + " " + hex2(offset) + " " + std::to_string(count) + " w" +
                        std::to_string(width));
        return read(address, offset, count, buffer, out);
    }
    std::int32_t GetI2CClock(DeviceData*, std::uint32_t* value) override
    {
        calls.push_back("clock?");
        if (!clockReadable)
            return 1;
        *value = clock;
        return 0;
    }
    std::int32_t SetI2CClock(DeviceData*, std::uint32_t value, std::uint32_t* now) override
    {
        calls.push_back("clock " + std::to_string(value));
        clock = value;
        *now = value;
        return 0;
    }
    std::int32_t RequestLock(DeviceData*) override
    {
        calls.push_back("lock");
        return 0;
    }
    std::int32_t ReleaseLock(DeviceData*) override
    {
        calls.push_back("unlock");
        return 0;
    }

private:
    std::array<std::uint8_t, 256>* slave(std::uint8_t address)
    {
        auto it = slaves.find({m_line, static_cast<std::uint8_t>(address & 0xFE)});
        return it == slaves.end() ? nullptr : &it->second;
    }
    std::int32_t read(std::uint8_t address, std::uint8_t offset, std::int16_t count, std::uint8_t* buffer,
                      std::uint32_t* out)
    {
        if (result != 0)
            return result;
        auto* registers = slave(address);
        if (status != 0 || registers == nullptr) {
            *out = status != 0 ? status : 1;
            return 0;
        }
        for (int i = 0; i < count; ++i)
            buffer[i] = (*registers)[static_cast<std::uint8_t>(offset + i)];
        *out = 0;
        return 0;
    }

    std::uint32_t m_line = 0xFFFF;
    std::uint8_t m_pointer = 0;
};

// The page's side: the line table with DDC6 current, as the page leaves it after a device change.
class TestConsole : public I2CConsole {
public:
    explicit TestConsole(RecordedBus& bus) : commands(*this, &bus) {}

    CI2CCommands commands;
    bool valid = true;
    int position = 8;
    int clears = 0;
    std::vector<std::string> history;

    DeviceData* CurrentDevice() const override { return reinterpret_cast<DeviceData*>(0x1000); }
    bool HasValidLine() const override { return valid; }
    std::uint16_t CurrentLineId() const override { return I2CLineTable().at(static_cast<std::size_t>(position)).id; }
    void ShowLine(int row) override { position = row; }
    QString RunCommand(const QString& line) override { return commands.Process(line); }
    void ClearScreen() override { ++clears; }
    void AddToHistory(const QString& line) override { history.push_back(line.toStdString()); }
    QString Prompt() const override { return QStringLiteral("> "); }
};

const char* const kUnsupported = "ERROR: Unsupported request! - type 'help' for a list of commands.";
const char* const kSyntax = "ERROR: Incorrect command syntax!";

std::string manyBytes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " 01";
    return text;
}

std::string zeroBytes(int count, int first = 0)
{
    std::string text = "= ";
    for (int i = 0; i < count; ++i) {
        std::string digits = hex2(static_cast<unsigned>(first + i) & 0xFF);
        for (char& c : digits)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text += digits + " ";
    }
    return text;
}

struct Case {
    std::string line;
    std::string calls;
    std::string answer;
    int position = 8; // the current line (row of the line table)
    std::int32_t result = 0;
    std::uint32_t status = 0;
};

class I2CCommandTable : public ::testing::TestWithParam<Case> {};

TEST_P(I2CCommandTable, CallsTheBusAndAnswers)
{
    const Case& c = GetParam();
    RecordedBus bus;
    bus.addSlave(6, 0xA0);  // DDC6
    bus.addSlave(8, 0x98);  // DDCVGA
    bus.result = c.result;
    bus.status = c.status;
    TestConsole console(bus);
    console.position = c.position;
    EXPECT_EQ(console.commands.Process(QString::fromStdString(c.line)).toStdString(), c.answer);
    EXPECT_EQ(bus.joined(), c.calls);
}

const std::string kRead = "line 6;lock;rdo a1 10 1 w0;unlock";
const std::string kGet = "line 6;get a1 1 w0";
const std::string kWrite = "line 6;set a0 10 01 w0";

INSTANTIATE_TEST_SUITE_P(
    Commands, I2CCommandTable,
    ::testing::Values(
        // Dispatch: empty line, prefixes, letter case, every matching row runs.
        Case{"", "", kUnsupported}, Case{"xyz", "", kUnsupported},
        Case{"R a0 10", kRead, "= 10 "}, Case{"getclock", "clock?", "I2C Clock = 100 kHz"},
        // r: counts, syntax, the DDCVGA path (write the offset, then read).
        Case{"r a0 10 3", "line 6;lock;rdo a1 10 3 w0;unlock", "= 10 11 12 "},
        Case{"r 0xa0 0x10", kRead, "= 10 "}, Case{"r a0", "", kSyntax}, Case{"r a0 10 1 2", "", kSyntax},
        Case{"r zz 10", "", kSyntax}, Case{"r a0 10 x", "", kSyntax},
        Case{"r 98 fe", "line 8;lock;set 98 fe w1;get 99 1 w0;unlock", "= FE ", 1},
        // g: byte count rules and the low 8 bits of the address.
        Case{"g a0 0", kGet, "= 00 "}, Case{"g a0 300", "line 6;get a1 256 w0", zeroBytes(256)},
        Case{"g a0 65536", kGet, "= 00 "}, Case{"g 1a0 1", kGet, "= 00 "}, Case{"g a0", "", kSyntax},
        Case{"g a0 -1", "", kSyntax},
        // w: two-byte form, byte limits, the address and offset checks, the 32-byte limit.
        Case{"w a0 10", "line 6;set a0 10 w0", ""}, Case{"w a0 10 01", kWrite, ""},
        Case{"w a0 10 100", "", kSyntax}, Case{"w 1a0 10 01", "", kSyntax}, Case{"w a0 110 01", "", kSyntax},
        Case{"w a0", "", kSyntax}, Case{"w a0 10 zz", "", kSyntax},
        Case{"w a0 10" + manyBytes(33), "", "ERROR: Maximum 32 data bytes for one transfer!"},
        Case{"w a0 10" + manyBytes(32), "line 6;set a0 10" + manyBytes(32) + " w0", ""},
        // Transfer status texts per command.
        Case{"r a0 10", kRead, "FAIL: No ACK!", 8, 1}, Case{"r a0 10", kRead, "FAIL: No ACK!", 8, 0, 1},
        Case{"r a0 10", kRead, "FAIL: TIMEOUT!", 8, 0, 2},
        Case{"r a0 10", kRead, "FAIL: SW polling TIMEOUT!", 8, 0, 4},
        Case{"r a0 10", kRead, "FAIL: I2C_LINE_INVALID!", 8, 0, 8},
        Case{"r a0 10", kRead, "FAIL: Unknown Error! (code = 0x1a)", 8, 0, 26},
        Case{"g a0 1", kGet, "FAIL: No ACK!", 8, 1}, Case{"g a0 1", kGet, "FAIL: TIMEOUT!", 8, 0, 2},
        Case{"g a0 1", kGet, "FAIL: SW polling TIMEOUT!", 8, 0, 4},
        Case{"g a0 1", kGet, "FAIL: I2C_LINE_INVALID!", 8, 0, 8},
        Case{"g a0 1", kGet, "FAIL: Unknown Error! (code = 26)", 8, 0, 26},
        Case{"w a0 10 01", kWrite, "FAIL: No ACK!", 8, 1}, Case{"w a0 10 01", kWrite, "FAIL: TIMEOUT!", 8, 0, 2},
        Case{"w a0 10 01", kWrite, "FAIL: SW polling TIMEOUT!", 8, 0, 4},
        Case{"w a0 10 01", kWrite, "FAIL: I2C_LINE_INVALID!", 8, 0, 8},
        Case{"w a0 10 01", kWrite, "FAIL: Unknown Error! (code = 0x1a)", 8, 0, 26},
        Case{"r 98 fe", "line 8;lock;set 98 fe w1;unlock", "FAIL: TIMEOUT!", 1, 0, 2},
        // setlane: letter case, unknown names, syntax.
        Case{"setlane DDC2", "line 1", ""}, Case{"setlane ddc7", "", "ERROR: Invalid I2C interface!"},
        Case{"setlane", "", kSyntax}, Case{"setlane ddc1 ddc2", "", kSyntax},
        // Clocks.
        Case{"setclock 400", "clock?;clock 400", "Old I2C Clock = 100 kHz\nNew I2C Clock = 400 kHz"},
        Case{"setclock x", "", kSyntax}, Case{"setclock", "", kSyntax},
        // loop: repetitions, separators, counts.
        Case{"loop 3 getclock", "clock?;clock?;clock?",
             "I2C Clock = 100 kHz\nI2C Clock = 100 kHz\nI2C Clock = 100 kHz"},
        Case{"loop 3 w a0 10 01", kWrite + ";" + kWrite + ";" + kWrite, ""},
        Case{"loop x r a0 00", "", "ERROR: Invalid count number."},
        Case{"loop 2", "", std::string(kUnsupported) + "\n" + kUnsupported}, Case{"loop", "", ""},
        Case{"loop 0 getclock", "", ""}, Case{"loop -2 getclock", "", ""},
        Case{"script", "", kSyntax}, Case{"script a b", "", kSyntax}, Case{"cls", "", "clear screen"}),
    [](const ::testing::TestParamInfo<Case>& info) { return paramName(info.param.line, info.index); });

TEST(I2CCommands, HelpListsEveryCommandAndAnyPrefixRunsIt)
{
    RecordedBus bus;
    TestConsole console(bus);
    const std::string help = console.commands.Process(QStringLiteral("helpme")).toStdString();
    EXPECT_EQ(help.rfind("r\tr [Address] [Offset] [No. of Bytes] \t... Read bytes from specificed register offset\n",
                         0),
              0u);
    EXPECT_NE(help.find("\nscan\tscan \t\t... Scan the current I2C line\n"), std::string::npos);
    EXPECT_NE(help.find("\ncls\tclear screen\nhelp\tdisplay help information\n"), std::string::npos);
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 11);
    EXPECT_TRUE(bus.calls.empty());
}

TEST(I2CCommands, ScanSetlaneAndClearingWorkOnThePageState)
{
    RecordedBus bus;
    bus.addSlave(6, 0xA0);
    bus.addSlave(6, 0x30);
    bus.addSlave(8, 0x98);
    bus.addSlave(8, 0x90);
    TestConsole console(bus);
    EXPECT_EQ(console.commands.Process(QStringLiteral("scan")).toStdString(), "Addr = 0x30 Addr = 0xA0 ");
    EXPECT_EQ(bus.calls.size(), 256u); // a line selection and a 1-byte read per even address
    EXPECT_EQ(console.commands.Process(QStringLiteral("setlane ddcvga")).toStdString(), "");
    EXPECT_EQ(console.position, 1);
    EXPECT_EQ(console.commands.Process(QStringLiteral("scan")).toStdString(), "Addr = 0x90 Addr = 0x98 ");
    EXPECT_EQ(console.commands.Process(QStringLiteral("setlane ddc1")).toStdString(), "");
    EXPECT_EQ(console.commands.Process(QStringLiteral("scan")).toStdString(), "");
    // A refused line keeps the current one.
    bus.refusedLines.insert(1);
    EXPECT_EQ(console.commands.Process(QStringLiteral("setlane ddc2")).toStdString(), "ERROR: Failed to set I2C line!");
    EXPECT_EQ(console.position, 3);
    EXPECT_EQ(console.commands.Process(QStringLiteral("cls")).toStdString(), "clear screen");
    EXPECT_EQ(console.clears, 1);
    // A clock that cannot be read counts as 0.
    bus.clockReadable = false;
    EXPECT_EQ(console.commands.Process(QStringLiteral("getclock")).toStdString(), "");
    EXPECT_EQ(console.commands.Process(QStringLiteral("setclock 50")).toStdString(),
              "Old I2C Clock = 0 kHz\nNew I2C Clock = 50 kHz");
}

TEST(I2CCommands, WithoutAValidLineTheTransfersRefuseAndTouchNothing)
{
    RecordedBus bus;
    TestConsole console(bus);
    console.valid = false;
    for (const char* line : {"r a0 00", "g a0 1", "w a0 00 01", "scan", "setlane ddc1"})
        EXPECT_EQ(console.commands.Process(QString::fromLatin1(line)).toStdString(), "ERROR: No valid I2C line!")
            << line;
    EXPECT_EQ(console.commands.Process(QStringLiteral("g a0")).toStdString(), kSyntax);
    EXPECT_TRUE(bus.calls.empty());
    // A refused line selection is status 8 and takes no lock.
    console.valid = true;
    bus.refusedLines.insert(6);
    EXPECT_EQ(console.commands.Process(QStringLiteral("r a0 00")).toStdString(), "FAIL: I2C_LINE_INVALID!");
    EXPECT_EQ(bus.joined(), "line 6");
}

class I2CScriptTest : public ::testing::Test {
protected:
    RecordedBus bus;
    TestConsole console{bus};
    TempDir dir;
    QString run(const std::string& line) { return console.commands.Process(QString::fromStdString(line)); }
};

TEST_F(I2CScriptTest, EchoesEachLineWithThePromptRunsItAndKeepsItInTheHistory)
{
    bus.addSlave(0, 0xA0);
    writeFile(dir.file("a.txt"), "setlane ddc1\nr a0 05\n\ngetclock");
    const std::string expected = std::string("> setlane ddc1\n") + "> r a0 05\n= 05 " + "> \n" + kUnsupported +
                                 "> getclock\nI2C Clock = 100 kHz";
    EXPECT_EQ(run("script " + dir.file("a.txt")).toStdString(), expected);
    EXPECT_EQ(console.history, (std::vector<std::string>{"setlane ddc1", "r a0 05", "", "getclock"}));
    EXPECT_EQ(console.position, 3);
    EXPECT_EQ(run("script " + dir.file("missing.txt")).toStdString(),
              "FAIL: Can't find " + dir.file("missing.txt") + " file!");
    // A directory exists but cannot be read as a text file.
    EXPECT_EQ(run("script " + dir.path()).toStdString(), "FAIL: Can't open " + dir.path() + " file!");
}

TEST_F(I2CScriptTest, LongLinesAreReadInPiecesAndCrLfEndsLines)
{
    writeFile(dir.file("long.txt"), "getclock\r\n" + std::string(1500, 'x') + "\n");
    const std::string answer = run("script " + dir.file("long.txt")).toStdString();
    EXPECT_EQ(answer.rfind("> getclock\nI2C Clock = 100 kHz> ", 0), 0u);
    ASSERT_EQ(console.history.size(), 3u);
    EXPECT_EQ(console.history[1].size(), 1023u);
    EXPECT_EQ(console.history[2].size(), 477u);
}

TEST_F(I2CScriptTest, ScriptsAndLoopsNestAtMostSixteenDeep)
{
    const std::string self = dir.file("self.txt");
    writeFile(self, "script " + self + "\n");
    const std::string answer = run("script " + self).toStdString();
    std::size_t echoes = 0;
    for (std::size_t at = answer.find("> script"); at != std::string::npos; at = answer.find("> script", at + 1))
        ++echoes;
    EXPECT_EQ(echoes, 16u);
    EXPECT_NE(answer.find("ERROR: Script or loop nested deeper than 16!"), std::string::npos);

    std::string loops;
    for (int i = 0; i < 16; ++i)
        loops += "loop 1 ";
    EXPECT_EQ(run(loops + "getclock").toStdString(), "I2C Clock = 100 kHz");
    EXPECT_EQ(run("loop 1 " + loops + "getclock").toStdString(), "ERROR: Script or loop nested deeper than 16!");
    // The limit is on depth, not on the number of runs.
    EXPECT_EQ(run("loop 40 getclock").toStdString().size(), 40 * std::string("I2C Clock = 100 kHz").size() + 39);
}

} // namespace
} // namespace hvx::test
