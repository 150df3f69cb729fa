// The pages checked from outside with lspci: the link control page's port list (bus, device, function,
// secondary and subordinate bus, speed) against LnkSta and the bridge's bus line, on the demo machine's
// image through `lspci -F` and on this machine read-only; the configuration explorer's cells against
// `lspci -xxx` on this machine, as far as this user can read. Checks without their inputs are skipped.
#include "PciePageFixture.h"

#include "pcie/ExploreConfigWidget.h"
#include "pcie/PCIELinkControlWidget.h"
#include "ui_ExploreConfigWidget.h"

#include "links/PCIELink.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PciSim.h"
#include "pci/ReadOnlySysfsPlatform.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace hvx::test {
namespace {

// lspci's standard output for the arguments; empty when it cannot run.
std::string lspci(std::vector<std::string> arguments)
{
    int fds[2];
    if (::access("/usr/bin/lspci", X_OK) != 0 || ::pipe(fds) != 0)
        return {};
    arguments.insert(arguments.begin(), "/usr/bin/lspci");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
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

class OutsideLinkPage : public CPCIELinkControlWidget {
public:
    using CPCIELinkControlWidget::m_pPortListModel;
    using CPCIELinkControlWidget::m_vecPCIELinks;
    QString cell(int row, int column) const
    {
        return m_pPortListModel->index(row, column).data(Qt::EditRole).toString();
    }
};

class OutsideExplorer : public CExploreConfigWidget {
public:
    using CExploreConfigWidget::m_pCfgModel;
    Ui::CExploreConfigWidgetClass& form() { return *m_pUi; }
};

// Every row of a port on a real function against `lspci -vvv` of its address; returns the rows checked.
// `speedComparable`: whether the page's speed of a port can be held against LnkSta (false where the page
// reads it from a port controller the machine does not model, or through an index the read-only platform
// refuses to write).
unsigned checkPortList(OutsideLinkPage& page, const std::function<std::string(const std::string&)>& lspciOf,
                       const std::function<bool(CPCIELink*, const std::string&)>& speedComparable)
{
    unsigned checked = 0;
    for (std::size_t row = 0; row < page.m_vecPCIELinks.size(); ++row) {
        CPCIELink* link = page.m_vecPCIELinks[row];
        if (link->m_nDevFn == 0xFF || link->m_Bn == 0xFF)
            continue;
        const int r = static_cast<int>(row);
        char address[16];
        std::snprintf(address, sizeof address, "%04x:%02x:%02x.%u", unsigned(link->m_nSegment) & 0xFFFF,
                      unsigned(link->m_Bn), unsigned(link->m_nDevFn / 8u), unsigned(link->m_nDevFn % 8u));
        const std::string text = lspciOf(address);
        SCOPED_TRACE(address);
        if (text.empty()) {
            ADD_FAILURE() << "lspci shows nothing";
            continue;
        }
        EXPECT_EQ(page.cell(r, 2).toUInt(nullptr, 16), unsigned(link->m_Bn));
        EXPECT_EQ(page.cell(r, 3).toUInt(nullptr, 16) * 8 + page.cell(r, 4).toUInt(nullptr, 16),
                  unsigned(link->m_nDevFn));
        const std::string buses = field(text, "Bus: primary=");
        if (!buses.empty()) {
            unsigned primary = 0, secondary = 0, subordinate = 0;
            if (std::sscanf(buses.c_str(), "%x, secondary=%x, subordinate=%x", &primary, &secondary, &subordinate) !=
                3) {
                ADD_FAILURE() << buses;
                continue;
            }
            EXPECT_EQ(page.cell(r, 11).toUInt(nullptr, 16), secondary);
            EXPECT_EQ(page.cell(r, 12).toUInt(nullptr, 16), subordinate);
        }
        const std::string status = field(text, "LnkSta:");
        const QString speed = page.cell(r, 15).trimmed().remove(QLatin1Char(' '));
        if (!status.empty() && speed != QStringLiteral("N/A") && speedComparable(link, address)) {
            EXPECT_NE(status.find("Speed " + speed.toStdString()), std::string::npos)
                << status << " / " << speed.toStdString();
        }
        ++checked;
    }
    return checked;
}

class OutsideChecksTest : public PciePageTest {};

TEST_F(OutsideChecksTest, DemoPortListAgreesWithLspciOfTheDemoImage)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    // The demo's configuration dumps are in lspci's own format: one file of them is lspci's input.
    std::ifstream in(sourceDir() + "/sim/machines/demo.json");
    const nlohmann::json demo = nlohmann::json::parse(in);
    const std::string image = m_work.file("demo-image.txt");
    {
        std::ofstream out(image);
        for (const auto& function : demo.at("pci")) {
            for (const auto& line : function.at("config"))
                out << line.get<std::string>() << "\n";
            out << "\n";
        }
    }
    // The second root port's speed comes from its port controller's speed register, which the demo does
    // not model yet (it reads 0, "2.5 GT/s"); its buses are still checked.
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    OutsideLinkPage page;
    page.show();
    const unsigned checked = checkPortList(
        page,
        [&image](const std::string& address) {
            return lspci({"-F", image, "-n", "-vvv", "-s", address.substr(5)});
        },
        [](CPCIELink*, const std::string& address) { return address != "0000:00:01.2"; });
    EXPECT_EQ(checked, 5u);
}

class RealMachinePagesTest : public PciePageTest {
protected:
    void SetUp() override
    {
        PciePageTest::SetUp();
        m_platform = std::make_shared<hvx::test::pci::ReadOnlySysfsPlatform>();
        hvx::platform::Platform::install(m_platform);
        hvx::test::pci::ResetProcessObjects();
    }
    void TearDown() override
    {
        hvx::test::pci::ResetProcessObjects();
        PciePageTest::TearDown();
    }
    std::shared_ptr<hvx::test::pci::ReadOnlySysfsPlatform> m_platform;
};

TEST_F(RealMachinePagesTest, PortListAgreesWithLspci)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    if (::getuid() != 0)
        GTEST_SKIP() << "capabilities need root";
    OutsideLinkPage page;
    page.show();
    const unsigned checked = checkPortList(
        page,
        [](const std::string& address) {
            return lspci({"-n", "-vvv", "-s", address});
        },
        [this](CPCIELink* link, const std::string&) {
            const int before = m_platform->writes.load();
            int speed = 0;
            return link->GetPCIELinkSpeed(&speed) && m_platform->writes.load() == before;
        });
    if (checked == 0)
        GTEST_SKIP() << "no PCI Express port on this machine";
}

TEST_F(RealMachinePagesTest, ExplorerCellsAgreeWithLspci)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    auto& manager = vestrel::CPCIDeviceManager::Instance();
    manager.DetectDevices();
    OutsideExplorer page;
    page.show();
    page.form().comboBox_AccessSize->setCurrentIndex(0); // byte
    unsigned checked = 0;
    for (vestrel::CPCIDevice* d : manager.GetDeviceList()) {
        if (d->m_nSegment != 0 || checked >= 8)
            continue;
        char address[16];
        std::snprintf(address, sizeof address, "%02x:%02x.%u", unsigned(d->m_nBus), unsigned(d->m_nDevice),
                      unsigned(d->m_nFunction));
        SCOPED_TRACE(address);
        page.form().comboBox_BN->setCurrentIndex(d->m_nBus);
        page.form().comboBox_DN->setCurrentIndex(d->m_nDevice);
        page.form().comboBox_FN->setCurrentIndex(d->m_nFunction);
        // Lines "NN: xx xx ..." of what this user may read (64 bytes, or 256 as root).
        std::istringstream text(lspci({"-xxx", "-s", address}));
        std::string line;
        unsigned lines = 0;
        while (std::getline(text, line)) {
            unsigned offset = 0;
            if (line.size() < 3 + 16 * 3 || line[2] != ':' || line[3] != ' ' ||
                std::sscanf(line.c_str(), "%x:", &offset) != 1)
                continue;
            for (int i = 0; i < 16; ++i) {
                const QString expected = QString::fromStdString(line.substr(4 + 3 * static_cast<std::size_t>(i), 2));
                const QStandardItem* item = page.m_pCfgModel->item(static_cast<int>(offset / 16), i);
                ASSERT_NE(item, nullptr);
                // Bytes a driver changes under us (status, counters) may differ between the two reads.
                if (offset + static_cast<unsigned>(i) >= 0x04 && offset + static_cast<unsigned>(i) < 0x08)
                    continue;
                EXPECT_EQ(item->text().toUpper(), expected.toUpper()) << "offset " << offset + i;
            }
            ++lines;
        }
        if (lines > 0)
            ++checked;
    }
    EXPECT_EQ(m_platform->writes.load(), 0) << "the explorer only reads until asked to write";
    if (checked == 0)
        GTEST_SKIP() << "no function lspci can show";
}

} // namespace
} // namespace hvx::test
