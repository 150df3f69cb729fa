// The Tarsa21 register unlock: the built-in stand-in image, and the unlock sequence against a test
// security processor (a micro-engine control whose trusted-application operations act on the simulated
// frame buffer and the protected registers).
#include "Tarsa21McSim.h"
#include "Tarsa21McUnlockImage.h"
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace hvx::test {
namespace {

constexpr std::uint32_t kProbeBefore = 0x15290, kProbeAfter = 0x15286, kLocked = 0xFFFFFFFFu;
constexpr std::uint64_t kCommandBuffer = 0x200000;

std::string standInPath()
{
    return sourceDir() + "/lib/chips/tarsa2x/mc/data/tarsa21-unlock-standin.bin";
}

TEST(Tarsa21McUnlockImage, StandInFileIsCurrentAndBuiltIn)
{
    const std::vector<std::uint8_t> built = tarsa21UnlockStandIn();
    if (std::getenv("HALVEX_WRITE_UNLOCK_IMAGE")) {
        std::ofstream out(standInPath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(built.data()), static_cast<std::streamsize>(built.size()));
    }
    std::ifstream in(standInPath(), std::ios::binary);
    const std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(committed == built) << standInPath()
                                    << " differs from what the builder makes; rewrite it with: "
                                       "HALVEX_WRITE_UNLOCK_IMAGE=1 build/test/tests/chips/test_chips "
                                       "--gtest_filter=Tarsa21McUnlockImage.*";
    std::uint32_t size = 0;
    const std::uint8_t* image = CTarsa21McControl::UnlockImage(&size);
    ASSERT_EQ(size, kUnlockImageBytes);
    EXPECT_TRUE(std::equal(image, image + size, built.begin()));
    EXPECT_TRUE(isTarsa21UnlockStandIn(image, size));
}

// The security processor of the tests: accepts the stand-in only, runs command 1 by lifting the protection
// of the simulated memory controller and answers a status in word 2 of the command record.
class TestSecurityProcessor : public CTarsa21MicroEngineControl {
public:
    TestSecurityProcessor(CTarsa21GraphicsDevice* device, hvx::platform::sim::Gddr6McModel& mc)
        : CTarsa21MicroEngineControl(device, nullptr), m_mc(mc)
    {
    }
    bool LoadTrustedApplicationWithAlloc(const std::uint8_t* image, std::uint32_t size, std::uint64_t* cmdAddress,
                                         std::uint32_t cmdSize, std::uint32_t* session) override
    {
        trace.push_back("load " + std::to_string(size) + " " + std::to_string(cmdSize) + " " +
                        std::to_string(*session));
        if (failLoad || !isTarsa21UnlockStandIn(image, size))
            return false;
        *cmdAddress = kCommandBuffer;
        *session = 9;
        return true;
    }
    bool InvokeTrustedApplicationCommand(std::uint32_t session, std::uint32_t command) override
    {
        trace.push_back("invoke " + std::to_string(session) + " " + std::to_string(command));
        record.clear();
        for (std::uint32_t i = 0; i < 383; ++i)
            record.push_back(m_mc.fbWord(kCommandBuffer + 4 * i));
        if (failInvoke)
            return false;
        m_mc.setFbWord(kCommandBuffer + 8, status);
        if (record[0] == 1 && unlocks)
            m_mc.setReg(0, kProbeAfter, 0);
        return true;
    }
    bool UnloadTrustedApplication(std::uint32_t session) override
    {
        trace.push_back("unload " + std::to_string(session));
        return true;
    }
    std::vector<std::string> trace;
    std::vector<std::uint32_t> record;
    bool failLoad = false, failInvoke = false, unlocks = true;
    std::uint32_t status = 0;

private:
    hvx::platform::sim::Gddr6McModel& m_mc;
};

class UnlockingMc : public CTarsa21McControl {
public:
    UnlockingMc(CGraphicsDevice* device, CTarsa21MicroEngineControl* host) : CTarsa21McControl(device), m_host(host) {}
    CTarsa21MicroEngineControl* TrustedApplicationHost() override { return m_host; }

private:
    CTarsa21MicroEngineControl* m_host;
};

class Tarsa21McUnlockTest : public Tarsa21McTest {
protected:
    void SetUp() override
    {
        Tarsa21McTest::SetUp();
        build();
        m_sp = std::make_unique<TestSecurityProcessor>(m_device, *m_mc);
        m_unlocking = std::make_unique<UnlockingMc>(m_device, m_sp.get());
        m_unlocking->InitMcControl();
        m_mc->setReg(0, kProbeBefore, kLocked);
        m_mc->setReg(0, kProbeAfter, kLocked);
        m_mc->setFbWord(kCommandBuffer, 0xDEAD);
        m_mc->setFbWord(kCommandBuffer + 4 * 382, 0xBEEF);
    }
    // The tool log's text since the last call.
    std::string debugLog()
    {
        const std::string all = log();
        const std::string text = all.substr(std::min(m_logRead, all.size()));
        m_logRead = all.size();
        return text;
    }

    std::unique_ptr<TestSecurityProcessor> m_sp;
    std::unique_ptr<UnlockingMc> m_unlocking;
    std::size_t m_logRead = 0;
};

TEST_F(Tarsa21McUnlockTest, UnlockPaths)
{
    struct Case {
        const char* name;
        std::uint32_t before;
        bool failLoad, failInvoke, unlocks;
        std::uint32_t status;
        bool answer;
        std::vector<std::string> trace;
        const char* log;
    };
    const Case cases[] = {
        {"unlocked", 0x12, false, false, true, 0, true, {}, "ASIC already unlocked"},
        {"success", kLocked, false, false, true, 0, true, {"load 12544 4096 5", "invoke 9 1", "unload 9"}, nullptr},
        {"load fails", kLocked, true, false, true, 0, false, {"load 12544 4096 5"}, "Trusted Application load failed"},
        {"invoke fails",
         kLocked,
         false,
         true,
         true,
         0,
         false,
         {"load 12544 4096 5", "invoke 9 1", "unload 9"},
         "TA command invocation failed"},
        {"status",
         kLocked,
         false,
         false,
         false,
         0x3A,
         false,
         {"load 12544 4096 5", "invoke 9 1", "unload 9"},
         "TA command invocation status : 0x3a"},
    };
    for (const Case& c : cases) {
        m_mc->setReg(0, kProbeBefore, c.before);
        m_mc->setReg(0, kProbeAfter, kLocked);
        m_sp->trace.clear();
        m_sp->failLoad = c.failLoad;
        m_sp->failInvoke = c.failInvoke;
        m_sp->unlocks = c.unlocks;
        m_sp->status = c.status;
        debugLog();
        EXPECT_EQ(m_unlocking->MiscFunctions(85, nullptr, nullptr), c.answer) << c.name;
        EXPECT_EQ(m_sp->trace, c.trace) << c.name;
        if (c.log != nullptr)
            EXPECT_NE(debugLog().find(std::string("CTarsa21McControl::UnlockRegisters - ") + c.log), std::string::npos)
                << c.name << ": " << debugLog();
        else
            EXPECT_EQ(debugLog().find("UnlockRegisters"), std::string::npos) << c.name << ": " << debugLog();
        if (c.trace.size() > 1) {
            // The command record: command 1 and zeros over the 1,532 bytes.
            ASSERT_EQ(m_sp->record.size(), 383u);
            EXPECT_EQ(m_sp->record[0], 1u);
            EXPECT_EQ(m_sp->record[382], 0u);
        }
    }
}

TEST_F(Tarsa21McUnlockTest, DeviceWithoutTrustedApplicationsAnswersFalse)
{
    m_mc->setReg(0, kProbeBefore, kLocked);
    // The demo device's micro-engine control has no library interface: the load fails.
    EXPECT_FALSE(m_control->MiscFunctions(85, nullptr, nullptr));
    EXPECT_NE(debugLog().find("Trusted Application load failed"), std::string::npos);
}

} // namespace
} // namespace hvx::test
