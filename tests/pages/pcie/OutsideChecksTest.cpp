// The pages checked from outside with lspci: the link control page's port list (bus, device, function,
// secondary and subordinate bus, speed) against LnkSta and the bridge's bus line, on the demo machine's
// image through `lspci -F` and on this machine read-only; the configuration explorer's cells against
// `lspci -xxx` on this machine, as far as this user can read; the ASPM page's columns against LnkCap,
// LnkCtl, L1SubCap and L1SubCtl1 and the TLP digest's ECRC pieces against AERCap, on the demo's image.
// Checks without their inputs are skipped.
#include "PciePageFixture.h"

#include "pcie/ASPMPage.h"
#include "pcie/ExploreConfigWidget.h"
#include "pcie/PCIELinkControlWidget.h"
#include "pcie/TLPDigestWidget.h"
#include "ui_ExploreConfigWidget.h"

#include "links/PCIELink.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PciSim.h"
#include "pci/ReadOnlySysfsPlatform.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace hvx::test {
namespace {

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

class OutsideASPMPage : public CASPMPage {
public:
    using CASPMPage::m_pModel;
    QString cell(int row, int column) const { return m_pModel->index(row, column).data(Qt::EditRole).toString(); }
};

class OutsideTLPPage : public CTLPDigestWidget {
public:
    using CTLPDigestWidget::m_pModel;
    QString cell(int row, int column) const { return m_pModel->index(row, column).data(Qt::EditRole).toString(); }
};

// Whether `flag` followed by '+' stands in `line`; false when the line does not name it.
bool plus(const std::string& line, const std::string& flag)
{
    return line.find(flag + "+") != std::string::npos;
}

// The words of lspci's ASPM piece of a LnkCap or LnkCtl line ("ASPM L0s L1, ...", "ASPM L1 Enabled; ...").
std::string aspmWords(const std::string& line)
{
    const auto at = line.find("ASPM ");
    if (at == std::string::npos)
        return {};
    const auto end = line.find_first_of(",;", at);
    return line.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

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

class OutsideChecksTest : public PciePageTest {
protected:
    // The demo's configuration dumps are in lspci's own format: one file of them is lspci's input.
    std::string demoImage()
    {
        std::ifstream in(sourceDir() + "/sim/machines/demo.json");
        const nlohmann::json demo = nlohmann::json::parse(in);
        const std::string image = m_work.file("demo-image.txt");
        std::ofstream out(image);
        for (const auto& function : demo.at("pci")) {
            for (const auto& line : function.at("config"))
                out << line.get<std::string>() << "\n";
            out << "\n";
        }
        return image;
    }
};

TEST_F(OutsideChecksTest, DemoPortListAgreesWithLspciOfTheDemoImage)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    const std::string image = demoImage();
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    OutsideLinkPage page;
    page.show();
    const unsigned checked = checkPortList(
        page,
        [&image](const std::string& address) {
            return runLspci({"-F", image, "-n", "-vvv", "-s", address.substr(5)});
        },
        [](CPCIELink*, const std::string&) { return true; });
    EXPECT_EQ(checked, 9u);
}

TEST_F(OutsideChecksTest, DemoASPMColumnsAgreeWithLspciOfTheDemoImage)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    const std::string image = demoImage();
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    OutsideASPMPage page;
    page.show();
    const auto yes = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    unsigned substates = 0;
    for (int r = 0; r < page.m_pModel->rowCount(); ++r) {
        const std::string address = page.cell(r, 2).rightJustified(2, QLatin1Char('0')).toLower().toStdString() +
                                    ":" + page.cell(r, 3).rightJustified(2, QLatin1Char('0')).toLower().toStdString() +
                                    "." + page.cell(r, 4).toStdString();
        SCOPED_TRACE(address);
        const std::string text = runLspci({"-F", image, "-vvv", "-s", address});
        ASSERT_FALSE(text.empty());
        const std::string capable = " " + aspmWords(field(text, "LnkCap:")) + " ";
        const std::string enabled = " " + aspmWords(field(text, "LnkCtl:")) + " ";
        EXPECT_EQ(page.cell(r, 6), yes(capable.find(" L0s ") != std::string::npos)) << capable;
        EXPECT_EQ(page.cell(r, 7), yes(capable.find(" L1 ") != std::string::npos)) << capable;
        EXPECT_EQ(page.cell(r, 10), yes(enabled.find(" L0s ") != std::string::npos)) << enabled;
        EXPECT_EQ(page.cell(r, 11), yes(enabled.find(" L1 ") != std::string::npos)) << enabled;
        const std::string subCap = field(text, "L1SubCap:");
        const std::string subCtl = field(text, "L1SubCtl1:");
        EXPECT_EQ(page.cell(r, 8), yes(plus(subCap, "ASPM_L1.1")));
        EXPECT_EQ(page.cell(r, 9), yes(plus(subCap, "ASPM_L1.2")));
        EXPECT_EQ(page.cell(r, 12), yes(plus(subCtl, "ASPM_L1.1")));
        EXPECT_EQ(page.cell(r, 13), yes(plus(subCtl, "ASPM_L1.2")));
        if (!subCap.empty())
            ++substates;
    }
    EXPECT_EQ(page.m_pModel->rowCount(), 8);
    EXPECT_EQ(substates, 3u) << "the graphics switch, the network card's root port and its function 0 have "
                                "L1 PM Substates";
}

TEST_F(OutsideChecksTest, DemoTLPDigestPiecesAgreeWithLspciOfTheDemoImage)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    const std::string image = demoImage();
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    OutsideTLPPage page;
    page.show();
    unsigned withAer = 0;
    for (int r = 0; r < page.m_pModel->rowCount(); ++r) {
        // The row's function and the functions after it on its device (the page walks the next-function
        // chain from the row's function): a piece is "yes" only when all of them say '+'. A bridge row's
        // function is the one whose secondary bus the row shows; an endpoint row starts at its lowest.
        char device[8];
        std::snprintf(device, sizeof device, "%02x:%02x", page.cell(r, 1).toUInt(), page.cell(r, 2).toUInt());
        SCOPED_TRACE(device);
        struct Function {
            unsigned number = 0, secondary = 0x100;
            std::string aer;
        };
        std::vector<Function> functions;
        std::istringstream text(runLspci({"-F", image, "-vvv", "-s", device}));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line[0] != '\t' && line[0] != ' ') {
                functions.emplace_back();
                functions.back().number = static_cast<unsigned>(line[6] - '0');
            } else if (!functions.empty() && line.find("AERCap:") != std::string::npos) {
                functions.back().aer = line;
            } else if (!functions.empty() && line.find("Bus: primary=") != std::string::npos) {
                std::sscanf(line.c_str() + line.find("secondary=") + 10, "%x", &functions.back().secondary);
            }
        }
        ASSERT_FALSE(functions.empty());
        unsigned first = functions.front().number;
        if (page.cell(r, 3) != QStringLiteral("N/A"))
            for (const Function& f : functions)
                if (f.secondary == page.cell(r, 3).toUInt())
                    first = f.number;
        std::vector<std::string> aer;
        for (const Function& f : functions)
            if (f.number >= first && !f.aer.empty())
                aer.push_back(f.aer);
        // Without AER the demo's host answers from its chipset register, which lspci does not show.
        if (aer.empty())
            continue;
        const auto piece = [&aer](const char* flag) {
            for (const std::string& line : aer)
                if (!plus(line, flag))
                    return std::string("no  ");
            return std::string("yes");
        };
        const QString caps = page.cell(r, 4);
        const QString enables = page.cell(r, 5);
        const std::string capable = piece("ECRCChkCap") + std::string(9, ' ') + piece("ECRCGenCap");
        EXPECT_EQ(caps.left(static_cast<int>(capable.size())).toStdString(), capable)
            << "row " << r << " from function " << first;
        EXPECT_EQ(enables.toStdString(), piece("ECRCChkEn") + std::string(9, ' ') + piece("ECRCGenEn"));
        ++withAer;
        if (std::string(device) == "05:00") {
            EXPECT_EQ(aer.size(), 2u) << "both functions of the network card have AER";
            EXPECT_TRUE(caps.endsWith(QStringLiteral("yes"))) << "its Multicast capability regenerates ECRC";
        }
    }
    EXPECT_EQ(withAer, 7u) << "the four root ports, both graphics cards and the network card";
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
            return runLspci({"-n", "-vvv", "-s", address});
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
        std::istringstream text(runLspci({"-xxx", "-s", address}));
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
