// This machine, read-only: the generic link and ASPM entry of every PCI Express function against
// lspci -vvv. Skipped where no function has a PCI Express capability.
#include "links/ASPMBase.h"
#include "links/PCIELink.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PciSim.h"
#include "pci/ReadOnlySysfsPlatform.h"

#include <sys/wait.h>
#include <unistd.h>

namespace hvx::test {
namespace {

std::string lspciOf(const std::string& address)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        const char* argv[] = {"/usr/bin/lspci", "-s", address.c_str(), "-vvv", nullptr};
        ::execv(argv[0], const_cast<char* const*>(argv));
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

// The text after `key` on its line, or empty.
std::string field(const std::string& text, const std::string& key)
{
    const auto at = text.find(key);
    if (at == std::string::npos)
        return {};
    const auto end = text.find('\n', at);
    return text.substr(at + key.size(), end - at - key.size());
}

class RealMachineLinksTest : public hvx::test::pci::PciSimTest {};

TEST_F(RealMachineLinksTest, GenericLinksAgreeWithLspci)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    if (::getuid() != 0)
        GTEST_SKIP() << "capabilities need root";
    auto platform = std::make_shared<hvx::test::pci::ReadOnlySysfsPlatform>();
    hvx::platform::Platform::install(platform);
    hvx::test::pci::ResetProcessObjects();
    auto& manager = vestrel::CPCIDeviceManager::Instance();
    manager.DetectDevices();
    static const char* speeds[] = {"2.5GT/s", "5GT/s", "8GT/s", "16GT/s", "32GT/s"};
    static const unsigned lanes[] = {0, 1, 2, 4, 8, 12, 16, 32};
    unsigned checked = 0;
    for (vestrel::CPCIDevice* d : manager.GetDeviceList()) {
        vestrel::CPCIECaps caps(d);
        if (!caps.m_bFound)
            continue;
        char address[16];
        std::snprintf(address, sizeof address, "%04x:%02x:%02x.%u", d->m_nSegment, d->m_nBus, d->m_nDevice,
                      d->m_nFunction);
        const std::string text = lspciOf(address);
        SCOPED_TRACE(address);
        CPCIELinkGeneric link(d);
        const int max = link.GetMaxLinkSpeed();
        if (max <= 4) {
            EXPECT_NE(field(text, "LnkCap:").find(std::string("Speed ") + speeds[max]), std::string::npos) << text;
        }
        const int width = link.GetPCIELinkWidth();
        if (width != 9) {
            EXPECT_NE(field(text, "LnkSta:").find("Width x" + std::to_string(lanes[width])), std::string::npos);
        }
        CASPMGeneric aspm(d);
        const std::string control = field(text, "LnkCtl:");
        const bool l0s = aspm.IsASPML0sEnabled(), l1 = aspm.IsASPML1Enabled();
        const std::string expected = l0s && l1 ? "ASPM L0s L1 Enabled"
                                     : l0s     ? "ASPM L0s Enabled"
                                     : l1      ? "ASPM L1 Enabled"
                                               : "ASPM Disabled";
        EXPECT_NE(control.find(expected), std::string::npos) << control;
        if (aspm.IsASPML11Supported()) {
            EXPECT_NE(field(text, "L1SubCap:").find("ASPM_L1.1+"), std::string::npos);
        }
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no function has a PCI Express capability";
    EXPECT_EQ(platform->writes.load(), 0);
}

} // namespace
} // namespace hvx::test
