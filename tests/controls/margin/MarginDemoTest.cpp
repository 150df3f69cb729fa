// The demo machine's root port and switch upstream port carry a Lane Margining capability served by the
// model: the margining parameter query finds and reads it, and the real lspci decodes it in the images.
#include "MarginRunFixture.h"
#include "platform/sim/PciModel.h"

#include <sys/wait.h>

namespace hvx::test {
namespace {

std::string run(const std::vector<std::string>& argv)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

class MarginDemoTest : public MarginRunTest {
protected:
    void SetUp() override
    {
        MarginRunTest::SetUp();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        Install();
    }
};

TEST_F(MarginDemoTest, BothPortsAnswerTheParameterQueryOfTheirReceivers)
{
    struct Case {
        std::uint8_t bus, device, function, receiver, timingSteps, maxOffset;
    };
    for (const Case& c : {Case{0, 1, 1, 1, 20, 50}, Case{0, 1, 1, 6, 16, 40}, Case{1, 0, 0, 1, 16, 40},
                          Case{1, 0, 0, 6, 20, 50}}) {
        SCOPED_TRACE(int(c.bus) * 100 + c.receiver);
        TestRCPort port(c.bus, c.device, c.function);
        TestGen4PortMargin margin(&port);
        margin.InitActiveLanes(16);
        margin.CreateAllCommands();
        std::uint32_t offset = 0;
        ASSERT_TRUE(margin.FindMarginCapability(offset));
        EXPECT_EQ(offset, 0x460u);
        ASSERT_EQ(margin.InvariantParametersLanes(c.receiver, {0, 15}), 0);
        const LaneCaps& caps = margin.GetLaneCaps().at(15);
        EXPECT_EQ(caps.capFlags, 7);
        EXPECT_EQ(caps.numTimingSteps, c.timingSteps);
        EXPECT_EQ(caps.maxTimingOffset, c.maxOffset);
        EXPECT_EQ(caps.numVoltageSteps, 32);
    }
}

TEST_F(MarginDemoTest, LspciNamesTheCapabilityAtItsOffset)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    for (auto [bus, device, function] : {std::tuple{0u, 1u, 1u}, std::tuple{1u, 0u, 0u}}) {
        const std::string path = m_work.file("dump");
        char header[32];
        std::snprintf(header, sizeof header, "%02x:%02x.%u Device", bus, device, function);
        writeFile(path, hvx::platform::sim::formatConfigDump(
                            m_machine->pciFunction(0, bus, device, function)->image(), 4096, header));
        const std::string out = run({"/usr/bin/lspci", "-F", path, "-vvv"});
        EXPECT_NE(out.find("Capabilities: [460 v1] Lane Margining at the Receiver"), std::string::npos) << out;
    }
}

} // namespace
} // namespace hvx::test
