// Outside check: the real lspci decodes every configuration image we ship as our model reports it.
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hvx::platform;
using namespace hvx::platform::sim;

namespace {

const char* kLspci = "/usr/bin/lspci";

// Runs argv without a shell and returns its standard output; exit status through `status`.
std::string capture(const std::vector<std::string>& argv, int& status)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(pid, &status, 0);
    return out;
}

std::vector<std::string> filesIn(const std::string& directory, const std::string& suffix)
{
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                files.push_back(directory + "/" + name);
        }
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Identity {
    unsigned vendor = 0, device = 0, classCode = 0; // class: base and sub class, as lspci -n prints it
};

// "01:00.0 0300: 1002:73af (rev c1)"
bool lspciIdentity(const std::string& dumpPath, Identity& id)
{
    int status = 0;
    std::string out = capture({kLspci, "-F", dumpPath, "-n"}, status);
    unsigned a, b, c;
    char slotEnd = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(out.c_str(), "%x:%x.%x%c %x: %x:%x", &a, &b, &c, &slotEnd, &id.classCode, &id.vendor,
                       &id.device) == 7;
}

class SimLspciCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(kLspci, X_OK) != 0)
            GTEST_SKIP() << "lspci is not installed";
    }
};

TEST_F(SimLspciCheck, MachineImagesDecodeAsTheModelReports)
{
    hvx::test::TempDir dir;
    auto machines = filesIn(hvx::test::sourceDir() + "/sim/machines", ".json");
    ASSERT_FALSE(machines.empty());
    unsigned checked = 0;
    for (const std::string& path : machines) {
        auto machine = std::dynamic_pointer_cast<Machine>(loadSimulatedMachine(path));
        ASSERT_TRUE(machine) << path;
        for (PciFunction* f : machine->pci().functions()) {
            if (f->isVirtualFunction())
                continue; // a VF's identity lives in its PF; lspci reads the raw all-ones
            const PciAddress& a = f->address();
            char header[48]; // lspci wants text after the slot
            if (a.segment == 0)
                std::snprintf(header, sizeof header, "%02x:%02x.%u Device", a.bus, a.device, a.function);
            else
                std::snprintf(header, sizeof header, "%04x:%02x:%02x.%u Device", a.segment, a.bus, a.device,
                              a.function);
            std::string dump = dir.file("function.txt");
            hvx::test::writeFile(dump, formatConfigDump(f->image(), 256, header));
            Identity id;
            ASSERT_TRUE(lspciIdentity(dump, id)) << path << " " << a.name();
            EXPECT_EQ(id.vendor, f->sysfsVendor()) << path << " " << a.name();
            EXPECT_EQ(id.device, f->sysfsDevice()) << path << " " << a.name();
            EXPECT_EQ(id.classCode, f->sysfsClass() >> 8) << path << " " << a.name();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
}

TEST_F(SimLspciCheck, FixtureDumpsDecodeAsOurParserReads)
{
    auto dumps = filesIn(hvx::test::fixturePath("pci"), ".txt");
    ASSERT_FALSE(dumps.empty());
    for (const std::string& path : dumps) {
        auto image = parseConfigDump(hvx::test::readFile(path));
        Identity id;
        ASSERT_TRUE(lspciIdentity(path, id)) << path;
        EXPECT_EQ(id.vendor, unsigned(image[0] | image[1] << 8)) << path;
        EXPECT_EQ(id.device, unsigned(image[2] | image[3] << 8)) << path;
        EXPECT_EQ(id.classCode, unsigned(image[10] | image[11] << 8)) << path;
    }
}

} // namespace
