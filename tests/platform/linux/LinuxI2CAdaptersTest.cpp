// This machine's I2C adapter nodes as the Linux backend lists them, against `i2cdetect -l`. Read-only:
// nothing is transferred; skipped where the machine has no adapter node.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

namespace hvx::platform {
namespace {

std::set<std::string> adapterNodes()
{
    std::vector<std::string> names;
    linuxPlatform()->fileSystem().listDirectory("/dev", names);
    std::set<std::string> adapters;
    for (const std::string& n : names)
        if (n.rfind("i2c-", 0) == 0)
            adapters.insert(n);
    return adapters;
}

TEST(LinuxI2CAdapters, NodesMatchI2cdetect)
{
    const std::set<std::string> nodes = adapterNodes();
    if (nodes.empty())
        GTEST_SKIP() << "no /dev/i2c-* adapter on this machine";
    FILE* pipe = ::popen("i2cdetect -l 2>/dev/null", "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> listed;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        if (name.rfind("i2c-", 0) == 0)
            listed.insert(name);
    }
    const int status = ::pclose(pipe);
    if (listed.empty() && status != 0)
        GTEST_SKIP() << "i2cdetect is not available";
    EXPECT_EQ(nodes, listed);
}

} // namespace
} // namespace hvx::platform
