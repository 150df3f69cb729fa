// The memory-controller base's own operations: GDDR5 part numbers and temperature texts, the Escape-key
// poll on the simulated console and on a real pseudo-terminal, and the console display mode.
#include "controls/mc/McControl.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Platform.h"
#include "platform/linux/LinuxConsole.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"

namespace hvx::test {
namespace {

// The base with every pure slot answering "no".
class BareMc : public CMcControl {
public:
    BareMc() : CMcControl(static_cast<CDevice*>(nullptr)) {}
    CMcControl* Clone() const override { return new BareMc(*this); }
    bool GetChannel(char*) override { return false; }
    bool SetChannel(std::uint32_t) override { return false; }
    bool ReadReg(std::uint32_t, std::uint32_t*) override { return false; }
    bool WriteReg(std::uint32_t, std::uint32_t) override { return false; }
    bool RegOffToName(std::uint32_t, std::uint32_t, std::uint32_t, char*) override { return false; }
    bool RegNameToOff(const char*, std::uint32_t*) override { return false; }
    bool GetRegList(std::uint32_t*, std::uint32_t*, bool, std::uint32_t*) override { return false; }
    using CMcControl::ReadRegList;
    bool ReadRegList(const std::uint32_t*, const std::uint32_t*, std::uint32_t, std::uint32_t*,
                     std::uint32_t*) override
    {
        return false;
    }
    bool WriteRegList(const std::uint32_t*, const std::uint32_t*, const std::uint32_t*, std::uint32_t*) override
    {
        return false;
    }
    bool ReadRegGroup(std::uint32_t, std::uint32_t*, std::uint32_t*, bool, std::uint32_t*, std::uint32_t*) override
    {
        return false;
    }
    bool WriteRegGroup(std::uint32_t, std::uint32_t, std::uint32_t*, std::uint32_t*, bool, std::uint32_t*) override
    {
        return false;
    }
    bool RegOffToGroupName(std::uint32_t, bool, char*) override { return false; }
    bool RegGroupNameToOff(const char*, std::uint32_t*, bool) override { return false; }
    bool GetConfig(std::uint32_t, void*) override { return false; }
    bool SetConfig(std::uint32_t, std::uint32_t) override { return false; }
    std::uint32_t MEM_Read(std::uint64_t) override { return 0; }
    void MEM_Write(std::uint64_t, std::uint32_t) override {}
    std::uint32_t IODEBUGIND_Read(std::uint32_t) override { return 0; }
    void IODEBUGIND_Write(std::uint32_t, std::uint32_t) override {}
    std::uint32_t Detect_Memory_Size(int) override { return 0; }
    bool Help(bool) override { return false; }
    bool DisplaySettings(std::uint32_t) override { return false; }
    bool DisplayAcParams(const char*) override { return false; }
    bool MiscFunctions(std::uint32_t, void*, void*) override { return false; }
};

TEST(McControlBase, Gddr5PartNumbers)
{
    struct Case {
        std::uint8_t vendor, revision;
        std::uint32_t density;
        const char* part;
    } cases[] = {
        {1, 15, 1024, "K4G10325FE"},   {1, 1, 1024, "K4G10325FG"},      {1, 2, 1024, ""},
        {1, 2, 8192, "K4G80325FB"},    {3, 9, 4096, "EDW4032BABG"},     {3, 0, 8192, "MT51J256M32HF"},
        {3, 1, 2048, "EDW2032BBBG"},   {15, 1, 8192, "MT51J256M32HFB"}, {15, 7, 8192, "MT51J256M32HF"},
        {15, 1, 4096, ""},             {6, 4, 2048, "H5GC(Q)2H24BFA"},  {6, 5, 2048, "H5GC(Q)2H24BFA"},
        {6, 5, 4096, "H5GC(Q)4H24MFR"}, {6, 6, 4096, "H5GC4H24AJR"},    {6, 7, 4096, ""},
        {6, 8, 8192, "H5GC(Q)8H24AJR"}, {6, 3, 8192, "H5GQ8H24MJR"},    {6, 1, 1024, "H5GQ1H24AFR"},
        {2, 0, 1024, ""},               {6, 0, 512, ""},
    };
    BareMc mc;
    for (const Case& c : cases)
        EXPECT_EQ(mc.GetDramPartNumber(c.vendor, c.revision, c.density), c.part)
            << int(c.vendor) << "/" << int(c.revision) << "/" << c.density;
}

TEST(McControlBase, TemperatureTexts)
{
    struct Case {
        const char* part;
        std::uint32_t raw;
        int source;
        bool appendRaw;
        const char* text;
    } cases[] = {
        {"EDW2032BBBG", 0x41, 0, false, "90'C"},
        {"EDW2032BBBG", 0x0A, 0, false, "-20'C"},
        {"MT51J256M32HFB", 0x1234532, 1, false, "60'C"}, // the low byte even from source 1
        {"H5GQ1H24AFR", 0x7000000, 1, true, "75'C Raw temp value:07000000"},
        {"H5GQ1H24AFR", 0x3F, 0, false, ">95'C"},
        {"H5GQ1H24AFR", 0x02, 0, false, ""},
        {"H5GQ2H24AFR", 0x1, 0, false, "<45'C"},
        {"H5GC4H24AJR", 0xF000000, 1, false, ">105'C"},
        {"H5GQ4H24AJR", 0x5, 0, true, " Raw temp value:00000005"},
        {"K4G41325FC", 0x41, 0, false, ""},
        {"K4G41325FC", 0xFF, 1, false, ""},
    };
    BareMc mc;
    for (const Case& c : cases)
        EXPECT_EQ(mc.GetDramTemperatureText(c.part, c.raw, c.source, c.appendRaw), c.text) << c.part << " " << c.raw;
}

class McConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hvx::platform::sim::MachineBuilder builder;
        m_machine = builder.build();
        hvx::platform::Platform::install(m_machine);
    }
    void TearDown() override { hvx::platform::Platform::install(nullptr); }
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    BareMc mc;
};

TEST_F(McConsoleTest, EscapeOnTheSimulatedConsole)
{
    auto& console = m_machine->simConsole();
    EXPECT_FALSE(mc.IsEscapePressed()); // nothing waiting
    EXPECT_FALSE(console.raw());
    console.scriptKey('x');
    console.scriptKey(27, 2);
    EXPECT_FALSE(mc.IsEscapePressed()); // 'x' consumed
    EXPECT_EQ(console.keysLeft(), 1u);
    EXPECT_FALSE(mc.IsEscapePressed());
    EXPECT_FALSE(mc.IsEscapePressed());
    EXPECT_TRUE(mc.IsEscapePressed());
    EXPECT_FALSE(console.raw());
    EXPECT_EQ(console.polls(), 5u);
}

TEST_F(McConsoleTest, DisplayModeOfTheVirtualConsole)
{
    auto& console = m_machine->simConsole();
    EXPECT_TRUE(mc.SetConsoleGraphicsMode());
    EXPECT_EQ(console.displayMode(), 1);
    EXPECT_TRUE(mc.SetConsoleTextMode());
    EXPECT_EQ(console.displayMode(), 0);
    console.failOpen();
    EXPECT_FALSE(mc.SetConsoleGraphicsMode());
    EXPECT_EQ(console.displayMode(), 0);
}

// The real console on a pseudo-terminal: the poll never waits, other keys are consumed, and canonical
// mode and echo are back after every poll.
TEST(McControlRealConsole, EscapeOnAPseudoTerminal)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal";
    hvx::platform::LinuxConsole console(slave, "/nonexistent/tty0");
    auto modes = [&] {
        termios t{};
        tcgetattr(slave, &t);
        return t.c_lflag & (ICANON | ECHO);
    };
    auto poll = [&] {
        EXPECT_EQ(console.setRawInput(true), 0);
        EXPECT_EQ(modes(), 0u);
        int key = 0;
        const int got = console.pollKey(key);
        EXPECT_EQ(console.setRawInput(false), 0);
        EXPECT_EQ(modes(), static_cast<tcflag_t>(ICANON | ECHO));
        return got == 1 ? key : -1;
    };
    EXPECT_EQ(poll(), -1);
    ASSERT_EQ(write(master, "a\x1b", 2), 2);
    EXPECT_EQ(poll(), 'a');
    EXPECT_EQ(poll(), 27);
    EXPECT_EQ(poll(), -1);
    EXPECT_NE(console.setDisplayMode(1), 0);
    close(master);
    close(slave);
}

} // namespace
} // namespace hvx::test
