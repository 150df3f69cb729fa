// Retraining of the Tarsa21 memory: the microcode, firmware and self-refresh forms with their time-outs
// and failure counts, microcode function calls and the microcode override file.
#include "McPowerDouble.h"
#include "Tarsa21McSim.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::Gddr6McModel;

class Tarsa21McRetrainTest : public Tarsa21McTest {
protected:
    std::uint64_t nowMs() { return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000000; }
};

TEST_F(Tarsa21McRetrainTest, MicrocodeFormTrainsEveryActiveUmcAndResetsTheOffsets)
{
    hvx::platform::sim::Gddr6McSpec spec;
    spec.channelMask = 0xFFCF; // UMC 2 without channels
    build(spec);
    m_control->m_rxOffset = 4;
    m_control->m_txOffset = -2;
    ASSERT_TRUE(m_control->MCUcodeTrain());
    for (unsigned u = 0; u < 8; ++u) {
        EXPECT_EQ(m_mc->mailboxFunctions(u), u == 2 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{1})
            << u;
        EXPECT_EQ(m_mc->reg(u, Gddr6McModel::kArg0), u == 2 ? 0u : 3u) << u;
    }
    EXPECT_EQ(m_mc->reg(0, Gddr6McModel::kMisc7), 1u);
    EXPECT_EQ(m_control->m_rxOffset, 0);
    EXPECT_EQ(m_control->m_txOffset, 0);
}

TEST_F(Tarsa21McRetrainTest, MicrocodeFormStopsAtAFailingOrSilentUmc)
{
    build();
    m_mc->failTraining(3);
    m_control->m_rxOffset = 4;
    EXPECT_FALSE(m_control->MCUcodeTrain());
    EXPECT_NE(log().find("CTarsa21McControl::MCUcodeTrain() - Failed on UMC3"), std::string::npos);
    EXPECT_TRUE(m_mc->mailboxFunctions(4).empty());
    EXPECT_EQ(m_control->m_rxOffset, 4);
    // A failure counted before a UMC's own turn is not its failure.
    restart();
    build();
    m_mc->setReg(5, Gddr6McModel::kMisc7, 0x00070000);
    EXPECT_TRUE(m_control->MCUcodeTrain());
    // A UMC that never answers: 100 reads 10 ms apart, then the failure.
    restart();
    build();
    m_mc->failTraining(1, true);
    const std::uint64_t start = nowMs();
    EXPECT_FALSE(m_control->MCUcodeTrain());
    EXPECT_GE(nowMs() - start, 1000u);
    EXPECT_NE(log().find("CTarsa21McControl::MCUcodeTrain() - Failed on UMC1"), std::string::npos);
}

TEST_F(Tarsa21McRetrainTest, FirmwareFormForcesTwoDpmStates)
{
    McPowerDouble power;
    build();
    EXPECT_TRUE(m_control->MCUcodeTrain());
    EXPECT_EQ(power.forced, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}, {1, 3}}));
    EXPECT_TRUE(m_mc->mailboxFunctions(0).empty());
    m_control->m_nOutlierPstateStart = 1;
    m_control->m_nOutlierPstateEnd = 2;
    power.forced.clear();
    EXPECT_TRUE(m_control->MCUcodeTrain());
    EXPECT_EQ(power.forced, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}, {1, 1}}));
    // A state the firmware refuses fails the retrain.
    power.forceResult = 1;
    EXPECT_FALSE(m_control->MCUcodeTrain());
    EXPECT_NE(log().find("CTarsa21McControl::MCUcodeTrain() - ForceDPMState failed"), std::string::npos);
    // Without memory DPM the microcode trains.
    power.dpmEnabled = false;
    EXPECT_TRUE(m_control->MCUcodeTrain());
    EXPECT_EQ(m_mc->mailboxFunctions(0), std::vector<std::uint32_t>{1});
}

TEST_F(Tarsa21McRetrainTest, SelfRefreshFormAndTheBroadcastRetrain)
{
    build();
    m_control->m_bDummyPStateSwitch = true;
    EXPECT_TRUE(m_control->MCUcodeTrain());
    EXPECT_TRUE(m_control->RetrainAllUmcs());
    for (unsigned u = 0; u < 8; ++u) {
        EXPECT_TRUE(m_mc->mailboxFunctions(u).empty()) << u;
        EXPECT_EQ(m_mc->reg(u, Gddr6McModel::kSelfRefresh), 0u) << u;
    }
    m_mc->neverSelfRefresh(6);
    EXPECT_FALSE(m_control->DummyPStateSwitch());
    EXPECT_NE(log().find("CTarsa21McControl::DummyPStateSwitch() - Self refresh enter failed on UMC6"),
              std::string::npos);

    m_control->m_bDummyPStateSwitch = false;
    m_control->m_rxOffset = 3;
    EXPECT_TRUE(m_control->RetrainAllUmcs());
    EXPECT_EQ(m_mc->mailboxFunctions(7), std::vector<std::uint32_t>{1});
    EXPECT_EQ(m_control->m_rxOffset, 0);
    // A silent UMC ends the wait with a failure instead of polling forever.
    m_mc->failTraining(4, true);
    m_control->m_rxOffset = 3;
    EXPECT_FALSE(m_control->RetrainAllUmcs());
    EXPECT_NE(log().find("CTarsa21McControl::RetrainAllUmcs() - no response from UMC4"), std::string::npos);
    EXPECT_EQ(m_control->m_rxOffset, 3);
}

TEST_F(Tarsa21McRetrainTest, MicrocodeFunctionCalls)
{
    build();
    std::uint32_t done = 9;
    EXPECT_TRUE(m_control->Call_McUcode_Function(2, &done));
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(m_mc->mailboxFunctions(5), std::vector<std::uint32_t>{2});
    // No microcode running: nothing sent.
    for (unsigned u = 0; u < 8; ++u)
        m_mc->setSram(u, 0xFE00 + 4 * 127, 0);
    done = 9;
    EXPECT_TRUE(m_control->Call_McUcode_Function(3, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(m_mc->mailboxFunctions(5), std::vector<std::uint32_t>{2});
    // A secured ASIC is not asked.
    m_control->m_bSecureAsic = true;
    EXPECT_TRUE(m_control->Call_McUcode_Function(3, &done));
    EXPECT_EQ(done, 0u);
}

TEST_F(Tarsa21McRetrainTest, MicrocodeOverrideFile)
{
    build();
    TempDir dir;
    writeFile(dir.file("mc.txt"), "{0x0000A5A5, 0x00000000}\n  5a, word\nzz\n\n0X1F\n");
    ASSERT_TRUE(m_control->OverrideMCUcode(dir.file("mc.txt").c_str()));
    EXPECT_EQ(m_control->m_vUcodeEntries, (std::vector<std::uint32_t>{0xA5A5, 0x5A, 0, 0x1F}));
    EXPECT_EQ(m_mc->reg(3, 0x15286), 6u); // window control after the words
    EXPECT_EQ(m_mc->reg(3, 0x15285), 0xFFFFu);
    writeFile(dir.file("mc.jtg"), "0x1\n");
    writeFile(dir.file("mc.JTG"), "0x2\n");
    EXPECT_FALSE(m_control->OverrideMCUcode(dir.file("mc.jtg").c_str()));
    EXPECT_FALSE(m_control->OverrideMCUcode(".jtg"));
    EXPECT_TRUE(m_control->OverrideMCUcode(dir.file("mc.JTG").c_str()));
    EXPECT_EQ(m_control->m_vUcodeEntries, std::vector<std::uint32_t>{2});
    EXPECT_FALSE(m_control->OverrideMCUcode(dir.file("missing.txt").c_str()));
    EXPECT_NE(log().find("CTarsa21McControl::OverrideMCUcode - File Open Error \"" + dir.file("missing.txt") + "\""),
              std::string::npos);
    writeFile(dir.file("empty.txt"), "\n\n");
    EXPECT_FALSE(m_control->OverrideMCUcode(dir.file("empty.txt").c_str()));
    EXPECT_NE(log().find("CTarsa21McControl::LoadMcUcode - m_nIoDebugPairs or m_nMcUcodeEntries is not initialized."),
              std::string::npos);
}

TEST_F(Tarsa21McRetrainTest, MicrocodeDump)
{
    build();
    TempDir dir;
    for (unsigned u = 0; u < 8; ++u)
        m_mc->setSram(u, 0, 0xC0DE);
    ASSERT_TRUE(m_control->DumpMCUcode(dir.file("ucode.txt").c_str()));
    const std::string dump = readFile(dir.file("ucode.txt"));
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 16384);
    EXPECT_EQ(dump.substr(0, 18), "0000c0de\n0000c0de\n");
    EXPECT_EQ(m_mc->reg(5, 0x15286), 6u);
    EXPECT_EQ(m_mc->reg(5, 0x15280), 0x80000000u);
    // No file: an Error line, false and no register sequence.
    m_mc->setReg(5, 0x15286, 0x99);
    EXPECT_FALSE(m_control->DumpMCUcode((dir.path() + "/no/such/dir/ucode.txt").c_str()));
    EXPECT_EQ(m_mc->reg(5, 0x15286), 0x99u);
    EXPECT_NE(log().find("CTarsa21McControl::DumpMCUcode() - cannot open"), std::string::npos);
}

TEST(Tarsa21McText, SplitTokens)
{
    std::vector<std::string> tokens{"old"};
    CTarsa21McControl::SplitTokens("{0x1, 2}\r\n", tokens, "{,} \r\n");
    EXPECT_EQ(tokens, (std::vector<std::string>{"0x1", "2"}));
    CTarsa21McControl::SplitTokens(",,,", tokens, ",");
    EXPECT_TRUE(tokens.empty());
    CTarsa21McControl::SplitTokens("a=b # c", tokens, "= #");
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
} // namespace hvx::test
