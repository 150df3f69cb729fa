// Outside check of the simulated Vessar: the real lspci decodes the margining ports' extended
// configuration space, with Lane Margining at the Receiver where the model placed it.
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/PciModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace hvx::test {
namespace {

// lspci -F <dump> -vvv, started without a shell; its standard output.
std::string lspciVerbose(const std::string& dump)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        const char* argv[] = {"/usr/bin/lspci", "-F", dump.c_str(), "-vvv", nullptr};
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

TEST(TolmiraLspci, TheMarginingPortsShowTheCapabilityAt440)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    auto machine = std::dynamic_pointer_cast<hvx::platform::sim::Machine>(
        hvx::platform::loadSimulatedMachine(sourceDir() + "/sim/machines/vessar.json"));
    ASSERT_TRUE(machine);
    TempDir dir;
    struct Case {
        unsigned device, function;
        bool margining;
    };
    for (const Case& c : {Case{1, 1, true}, Case{1, 2, false}, Case{3, 1, true}}) {
        auto* f = machine->pciFunction(0, 0, c.device, c.function);
        ASSERT_NE(f, nullptr);
        const std::string dump = dir.file("port.txt");
        char header[32];
        std::snprintf(header, sizeof header, "00:%02x.%u PCI bridge", c.device, c.function);
        writeFile(dump, hvx::platform::sim::formatConfigDump(f->image(), 4096, header));
        const std::string out = lspciVerbose(dump);
        EXPECT_NE(out.find("Express (v2) Root Port"), std::string::npos) << out;
        EXPECT_EQ(out.find("Capabilities: [440 v1] Lane Margining at the Receiver") != std::string::npos, c.margining)
            << out;
    }
}

} // namespace
} // namespace hvx::test
