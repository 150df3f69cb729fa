// The Tarsa21 GDDR6 temperature paths and monitor, the frame-buffer backup and its file, and the training
// outlier loops with a recording collector.
#include "McPowerDouble.h"
#include "Tarsa21McSim.h"
#include "chips/tarsa2x/mc/McOutlierCollector.h"
#include "platform/sim/Machine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace hvx::test {
namespace {

// Runs the test body inside a scratch working directory (the tools write fixed file names there).
class WorkingDirectory {
public:
    WorkingDirectory()
    {
        char old[4096];
        if (::getcwd(old, sizeof old))
            m_old = old;
        EXPECT_EQ(::chdir(m_dir.path().c_str()), 0);
    }
    ~WorkingDirectory() { (void)::chdir(m_old.c_str()); }
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    TempDir m_dir;
    std::string m_old;
};

class RecordingCollector : public hvx::mc::McOutlierCollector {
public:
    explicit RecordingCollector(std::vector<std::string>& calls) : m_calls(calls) {}
    ~RecordingCollector() override { m_calls.push_back("destroyed"); }
    void TakeSample() override { m_calls.push_back("TakeSample"); }
    void TakeSamplerSample() override { m_calls.push_back("TakeSamplerSample"); }
    void WriteSamplerReport() override { m_calls.push_back("WriteSamplerReport"); }
    void TakeVrefSample() override { m_calls.push_back("TakeVrefSample"); }
    void WritePerBitVrefReport() override { m_calls.push_back("WritePerBitVrefReport"); }
    void WritePhaseReport(std::uint32_t) override { m_calls.push_back("WritePhaseReport"); }
    void DumpTrainData(std::uint32_t) override { m_calls.push_back("DumpTrainData"); }
    void TakeFrameSample() override { m_calls.push_back("TakeFrameSample"); }
    void WriteFrameReport() override { m_calls.push_back("WriteFrameReport"); }

private:
    std::vector<std::string>& m_calls;
};

class Tarsa21McMonitorTest : public Tarsa21McTest {
protected:
    void TearDown() override
    {
        hvx::mc::SetOutlierCollectorFactory(nullptr);
        Tarsa21McTest::TearDown();
    }
    hvx::platform::sim::SimConsole& console()
    {
        return dynamic_cast<hvx::platform::sim::Machine&>(hvx::platform::Platform::current()).simConsole();
    }
    void recordCollectors()
    {
        hvx::mc::SetOutlierCollectorFactory([this](const hvx::mc::McOutlierSetup& setup) {
            m_setups.push_back(setup);
            return std::make_unique<RecordingCollector>(m_calls);
        });
    }
    std::vector<std::string> m_calls;
    std::vector<hvx::mc::McOutlierSetup> m_setups;
};

TEST_F(Tarsa21McMonitorTest, TemperatureThroughTheMailboxAndMisc3)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.channelMask = 0xFFFC; // UMC 0 without channels
    build(spec);
    std::uint32_t t = 0;
    EXPECT_FALSE(m_control->ReadGddr6Temperature(0, &t));
    EXPECT_FALSE(m_control->ReadGddr6Temperature(8, &t));
    m_mc->setTemperature(3, 71);
    ASSERT_TRUE(m_control->ReadGddr6Temperature(3, &t));
    EXPECT_EQ(t, 71u);
    m_mc->silentTemperature(4);
    t = 5;
    EXPECT_FALSE(m_control->ReadGddr6Temperature(4, &t));
    EXPECT_EQ(t, 5u);
    // In PP mode 1 the temperature comes from MISC3 bits 23:16.
    McPowerDouble power;
    power.ppMode = 1;
    m_mc->temperatureInMisc3(true);
    ASSERT_TRUE(m_control->ReadGddr6Temperature(4, &t));
    EXPECT_EQ(t, 49u);
    // One-shot modes.
    EXPECT_TRUE(m_control->Gddr6TemperatureMonitor(1));
    EXPECT_EQ(out(), "    Reading GDDR6 temperature invalid\n");
    power.ppMode = 0;
    EXPECT_TRUE(m_control->Gddr6TemperatureMonitor(2));
    const std::string text = out();
    EXPECT_NE(text.find("    GDDR61 :  46\n    GDDR62 :  47\n    GDDR63 :  71\n    GDDR64 :  Invalid temperature value\n"), std::string::npos) << text;
}

TEST_F(Tarsa21McMonitorTest, TrainingCountersAndMemoryDpmState)
{
    build();
    for (unsigned u = 0; u < 8; ++u) {
        m_mc->setReg(u, 0x15056, 0x00030007);
        m_mc->setReg(u, 0x15057, 0x11);
    }
    ASSERT_TRUE(m_control->ClearTrainingCounters());
    for (unsigned u = 0; u < 8; ++u) {
        EXPECT_EQ(m_mc->reg(u, 0x15056), 0u) << u;
        EXPECT_EQ(m_mc->reg(u, 0x15057), 0u) << u;
    }
    // Without a power-management control: 127 and false.
    std::uint32_t state = 0;
    {
        NoPowerControl none;
        EXPECT_FALSE(m_control->GetMclkDpmState(&state));
        EXPECT_EQ(state, 127u);
    }
    // The device's own Gavrel control without firmware runs no memory DPM: 127 and true.
    state = 0;
    EXPECT_TRUE(m_control->GetMclkDpmState(&state));
    EXPECT_EQ(state, 127u);
    McPowerDouble power;
    power.dpmEnabled = false;
    ASSERT_TRUE(m_control->GetMclkDpmState(&state));
    EXPECT_EQ(state, 127u);
    power.dpmEnabled = true;
    power.level = 2;
    power.flag = 1;
    m_gpu.regs->reg(0x1507B * 4).value(1u << 19);
    ASSERT_TRUE(m_control->GetMclkDpmState(&state));
    EXPECT_EQ(state, 2u | 16u | 32u);
}

TEST_F(Tarsa21McMonitorTest, TemperatureMonitorRowsAndLimit)
{
    build();
    WorkingDirectory cwd;
    m_control->m_nTempMonDurationS = 1;
    m_control->m_nTempMonIntervalMs = 500;
    for (unsigned u = 0; u < 8; ++u)
        m_mc->setTemperature(u, 99);
    EXPECT_TRUE(m_control->Gddr6TemperatureMonitor(0));
    std::string header = "Temperature   ";
    std::string row(14, ' ');
    for (unsigned u = 0; u < 8; ++u) {
        header += "   GDDR6" + std::to_string(u) + "  ";
        row += "   099   ";
    }
    const std::string rows = row + "\n" + row + "\n" + row + "\n";
    EXPECT_EQ(readFile(cwd.file("gddr6_temp.log")), header + "\n" + rows + "==================\n");
    EXPECT_EQ(out(), "\nPress ESC to exit\n\n" + header + "\n" + rows + "==================\n");
    m_mc->setTemperature(6, 100);
    EXPECT_FALSE(m_control->Gddr6TemperatureMonitor(0));
    // A reading that fails shows dashes and fails the monitor.
    m_mc->setTemperature(6, 20);
    m_mc->silentTemperature(2);
    EXPECT_FALSE(m_control->Gddr6TemperatureMonitor(0));
    EXPECT_NE(out().find("   ---   "), std::string::npos);
    // Until ESC when no duration is set.
    m_control->m_nTempMonDurationS = 0;
    console().scriptKey('q');
    console().scriptKey(27, 1);
    m_control->Gddr6TemperatureMonitor(0);
    EXPECT_EQ(console().keysLeft(), 0u);
}

TEST_F(Tarsa21McMonitorTest, FrameBufferBackupRoundTrip)
{
    build();
    WorkingDirectory cwd;
    EXPECT_FALSE(m_control->FrameBufferBackup(1)); // nothing saved yet
    EXPECT_FALSE(m_control->FrameBufferBackup(3)); // no file yet
    for (std::uint32_t i = 0; i < 8192; i += 97)
        m_mc->setFbWord(i * 4, 0xA0000000u + i);
    ASSERT_TRUE(m_control->FrameBufferBackup(2));
    const std::string dump = readFile(cwd.file("mcl0ad.txt"));
    EXPECT_EQ(dump.substr(0, 11), "a0000000\n0\n");
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 8192);
    ASSERT_TRUE(m_control->FrameBufferBackup(0));
    for (std::uint32_t i = 0; i < 8192; i += 97)
        m_mc->setFbWord(i * 4, 1);
    ASSERT_TRUE(m_control->FrameBufferBackup(1));
    EXPECT_EQ(m_mc->fbWord(97 * 4), 0xA0000061u);
    for (std::uint32_t i = 0; i < 8192; i += 97)
        m_mc->setFbWord(i * 4, 2);
    ASSERT_TRUE(m_control->FrameBufferBackup(3));
    EXPECT_EQ(m_mc->fbWord(194 * 4), 0xA00000C2u);
    EXPECT_EQ(out().substr(0, 10), "\x1b[2J\x1b[1;1H");
    EXPECT_TRUE(m_control->FrameBufferBackup(7));
}

TEST_F(Tarsa21McMonitorTest, MalformedBackupFilesWriteNothing)
{
    build();
    WorkingDirectory cwd;
    std::string shortOfOne;
    for (int i = 0; i < 8191; ++i)
        shortOfOne += "7\n";
    struct Case {
        std::string text;
        const char* line;
    } cases[] = {{"1\n2\n", "line 3 "},
                 {shortOfOne, "line 8192 "},
                 {shortOfOne + "g\n", "line 8192 "},
                 {"zz\n", "line 1 "},
                 {"123456789\n", "line 1 "}};
    for (const Case& c : cases) {
        writeFile(cwd.file("mcl0ad.txt"), c.text);
        m_mc->setFbWord(0, 0x55);
        EXPECT_FALSE(m_control->FrameBufferBackup(3));
        EXPECT_EQ(m_mc->fbWord(0), 0x55u);
        EXPECT_NE(log().find(std::string("mcl0ad.txt ") + c.line + "is not a hexadecimal word"), std::string::npos)
            << c.line;
    }
}

TEST_F(Tarsa21McMonitorTest, OutlierLoopsWithARecordingCollector)
{
    build();
    // Without a collector the dump refuses.
    EXPECT_FALSE(m_control->DumpTrainingOutliers());
    EXPECT_NE(log().find("CTarsa21McControl::DumpTrainingOutliers - outlier collector not available"),
              std::string::npos);
    recordCollectors();
    m_control->m_nOutlierDurationS = 1;
    m_control->m_nOutlierIntervalMs = 200;
    ASSERT_TRUE(m_control->RunOutlierMonitor());
    EXPECT_EQ(std::count(m_calls.begin(), m_calls.end(), std::string("TakeSample")), 6);
    EXPECT_EQ(m_calls.back(), "destroyed");
    EXPECT_EQ(console().polls(), 0u);
    EXPECT_EQ(out(), "Start dumping outlier data...\n......\nPlease check log file 'mcoutlier.log'\n");
    ASSERT_EQ(m_setups.size(), 1u);
    EXPECT_EQ(m_setups[0].fileName, "mcoutlier.log");
    EXPECT_TRUE(m_setups[0].rawRows);
    EXPECT_EQ(m_setups[0].level, 5u);
    EXPECT_EQ(m_setups[0].umcCount, 8u);
    EXPECT_EQ(m_mc->mailboxFunctions(0).size(), 6u); // one retrain per sample

    // Until ESC: another key is consumed, ESC after the second sample ends it.
    m_calls.clear();
    m_control->m_nOutlierDurationS = 0;
    console().scriptKey('x');
    console().scriptKey(27);
    m_mc->setSram(2, 0xFE00 + 4 * 15, 0x10);
    ASSERT_TRUE(m_control->DumpSamplerOutliers());
    EXPECT_EQ(m_calls, (std::vector<std::string>{"TakeSamplerSample", "TakeSamplerSample", "WriteSamplerReport",
                                                 "destroyed"}));
    EXPECT_EQ(out(), "Start dumping outlier data, press ESC to exit.\n..\nPlease check log file "
                     "'mcsampleroutlier.log'\n");
    m_calls.clear();
    m_control->m_nOutlierDurationS = 1;
    m_control->m_nOutlierIntervalMs = 1000;
    ASSERT_TRUE(m_control->RunPerBitVrefMonitor());
    EXPECT_EQ(m_calls, (std::vector<std::string>{"TakeVrefSample", "TakeVrefSample", "WritePerBitVrefReport",
                                                 "destroyed"}));
}

} // namespace
} // namespace hvx::test
