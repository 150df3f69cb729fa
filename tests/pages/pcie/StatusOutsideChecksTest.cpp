// The port status and hot plug pages checked from outside with lspci: the status tree's Device Status and
// Link Status rows against DevSta and LnkSta, and the hot plug page's slot fields against SltCap and SltSta,
// on the demo machine's image (its configuration bytes as the machine holds them, through `lspci -F`) and on
// this machine read-only. Checks without their inputs are skipped.
#include "PciePageFixture.h"

#include "pcie/PCIEHotPlugWidget.h"
#include "pcie/PCIEPortStatusWidget.h"
#include "ui_PCIEHotPlugWidget.h"
#include "ui_PCIEPortStatusWidget.h"

#include "pci/PCIDevice.h"
#include "pci/PciSim.h"
#include "pci/ReadOnlySysfsPlatform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/PciModel.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace hvx::test {
namespace {

// The line of `text` holding `key`, from the key on; empty when there is none.
std::string lineOf(const std::string& text, const std::string& key)
{
    const auto at = text.find(key);
    if (at == std::string::npos)
        return {};
    return text.substr(at, text.find('\n', at) - at);
}

// lspci's flag in a line: 1 for "name+", 0 for "name-", -1 when absent.
int flag(const std::string& line, const std::string& name)
{
    for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
        const bool starts = at == 0 || line[at - 1] == ' ' || line[at - 1] == ':';
        const std::size_t end = at + name.size();
        if (starts && end < line.size() && (line[end] == '+' || line[end] == '-'))
            return line[end] == '+' ? 1 : 0;
    }
    return -1;
}

class OutsidePortStatus : public CPCIEPortStatusWidget {
public:
    using CPCIEPortStatusWidget::m_vecPorts;
    using CPCIEPortStatusWidget::m_vecStatusGroups;
    void select(int index) { ui->comboBoxPortSelect->setCurrentIndex(index); }
    bool bit(int group, int row) const
    {
        return m_vecStatusGroups[static_cast<std::size_t>(group)]->child(row)->checkState() == Qt::Checked;
    }
};

class OutsideHotPlug : public CPCIEHotPlugWidget {
public:
    using CPCIEHotPlugWidget::m_pCurrentPort;
    Ui::CPCIEHotPlugWidgetClass& ui() { return *m_pUi; }
};

std::string addressOf(const PortEntry& e)
{
    char address[16];
    std::snprintf(address, sizeof address, "%02x:%02x.%u", unsigned(e.bus), unsigned(e.devFn >> 3),
                  unsigned(e.devFn & 7));
    return address;
}

// Device and Link Status rows of every port with a function against DevSta and LnkSta; the ports checked.
unsigned checkStatusTree(OutsidePortStatus& page, const std::function<std::string(const std::string&)>& lspciOf)
{
    unsigned checked = 0;
    for (std::size_t i = 0; i < page.m_vecPorts.size(); ++i) {
        const PortEntry& e = page.m_vecPorts[i];
        if (!e.device || e.segment != 0)
            continue;
        const std::string text = lspciOf(addressOf(e));
        const std::string devSta = lineOf(text, "DevSta:");
        const std::string lnkSta = lineOf(text, "LnkSta:");
        if (devSta.empty() || lnkSta.empty())
            continue;
        SCOPED_TRACE(addressOf(e) + "\n" + devSta + "\n" + lnkSta);
        page.select(static_cast<int>(i));
        const struct {
            int group, row;
            const std::string* line;
            const char* name;
        } rows[] = {
            {1, 0, &devSta, "CorrErr"}, {1, 1, &devSta, "NonFatalErr"}, {1, 2, &devSta, "FatalErr"},
            {1, 3, &devSta, "UnsupReq"}, {1, 4, &devSta, "AuxPwr"},     {1, 5, &devSta, "TransPend"},
            {2, 1, &lnkSta, "SlotClk"},  {2, 2, &lnkSta, "DLActive"},   {2, 3, &lnkSta, "BWMgmt"},
            {2, 4, &lnkSta, "ABWMgmt"},
        };
        for (const auto& r : rows) {
            const int expected = flag(*r.line, r.name);
            if (expected >= 0) {
                EXPECT_EQ(page.bit(r.group, r.row), expected == 1) << r.name;
            }
        }
        ++checked;
    }
    return checked;
}

// The selected port's slot fields against SltCap and SltSta.
void checkSlot(OutsideHotPlug& page, const std::string& text)
{
    const std::string cap = lineOf(text, "SltCap:");
    const std::string capFlags = text.substr(text.find("SltCap:"), text.find("SltCtl:") - text.find("SltCap:"));
    const std::string status = lineOf(text, "SltSta:");
    ASSERT_FALSE(cap.empty()) << text;
    auto& ui = page.ui();
    const struct {
        QCheckBox* box;
        const char* name;
    } caps[] = {
        {ui.checkBoxSlotCapAttentionButton, "AttnBtn"},   {ui.checkBoxSlotCapPowerController, "PwrCtrl"},
        {ui.checkBoxSlotCapMRLSensor, "MRL"},             {ui.checkBoxSlotCapAttentionIndicator, "AttnInd"},
        {ui.checkBoxSlotCapPowerIndicator, "PwrInd"},     {ui.checkBoxSlotCapHotPlugCapable, "HotPlug"},
        {ui.checkBoxSlotCapHotPlugSurprise, "Surprise"},  {ui.checkBoxSlotCapElectroMechanicalInterlock, "Interlock"},
        {ui.checkBoxSlotCapNoCommandCompletedSupport, "NoCompl"},
    };
    for (const auto& c : caps) {
        const int expected = flag(capFlags, c.name);
        if (expected >= 0) {
            EXPECT_EQ(c.box->isChecked(), expected == 1) << c.name << "\n" << capFlags;
        }
    }
    // "PowerLimit 75W" or "PowerLimit 75.000W": the same number of watts.
    const std::string limit = lineOf(capFlags, "PowerLimit ");
    if (!limit.empty()) {
        const double watts = std::atof(limit.c_str() + 11);
        EXPECT_DOUBLE_EQ(watts, std::atof(ui.lineEditSlotPowerLimit->text().toStdString().c_str())) << limit;
    }
    const std::string statusLine = lineOf(status, "Status:");
    const int present = flag(statusLine, "PresDet");
    if (present >= 0) {
        EXPECT_EQ(ui.lineEditSlotStatusPresenceDetectState->text() == QStringLiteral("Card Present in Slot"),
                  present == 1)
            << status;
    }
    const int attention = flag(statusLine, "AttnBtn");
    if (attention >= 0) {
        EXPECT_EQ(ui.checkBoxSlotStatusAttentionButtonPressed->isChecked(), attention == 1) << status;
    }
}

class StatusOutsideChecksTest : public PciePageTest {
protected:
    // The demo machine's configuration bytes as the machine holds them now, in lspci's dump format.
    std::string writeImage()
    {
        const std::string image = m_work.file("demo-image.txt");
        std::ofstream out(image);
        for (hvx::platform::sim::PciFunction* f : m_machine->pci().functions()) {
            const auto& a = f->address();
            char line[80];
            std::snprintf(line, sizeof line, "%02x:%02x.%u Function\n", a.bus, a.device, a.function);
            out << line;
            for (unsigned offset = 0; offset < f->sysfsConfigLength(); offset += 16) {
                std::snprintf(line, sizeof line, "%03x:", offset);
                out << line;
                for (unsigned i = 0; i < 16; ++i) {
                    std::snprintf(line, sizeof line, " %02x", f->image()[offset + i]);
                    out << line;
                }
                out << "\n";
            }
            out << "\n";
        }
        return image;
    }
};

TEST_F(StatusOutsideChecksTest, DemoImageAgreesWithLspci)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    const std::string image = writeImage();
    const auto lspciOf = [&image](const std::string& address) {
        return runLspci({"-F", image, "-n", "-vvv", "-s", address});
    };
    {
        OutsidePortStatus page;
        page.show();
        EXPECT_GE(checkStatusTree(page, lspciOf), 3u);
    }
    OutsideHotPlug page;
    page.show();
    page.ui().comboBoxPortSelect->setCurrentIndex(
        page.ui().comboBoxPortSelect->findText(QStringLiteral("RC - DEVICE1 (00:01.2)")));
    ASSERT_NE(page.m_pCurrentPort, nullptr);
    checkSlot(page, lspciOf("00:01.2"));
}

class RealMachineStatusTest : public PciePageTest {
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

TEST_F(RealMachineStatusTest, StatusTreeAndSlotsAgreeWithLspci)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    if (::getuid() != 0)
        GTEST_SKIP() << "capabilities need root";
    const auto lspciOf = [](const std::string& address) { return runLspci({"-n", "-vvv", "-s", address}); };
    unsigned checked = 0;
    {
        OutsidePortStatus page;
        page.show();
        checked = checkStatusTree(page, lspciOf);
    }
    OutsideHotPlug page;
    page.show();
    for (int i = 0; i < page.ui().comboBoxPortSelect->count(); ++i) {
        page.ui().comboBoxPortSelect->setCurrentIndex(i);
        if (!page.m_pCurrentPort)
            continue;
        char address[16];
        std::snprintf(address, sizeof address, "%02x:%02x.%u", unsigned(page.m_pCurrentPort->m_nBus),
                      unsigned(page.m_pCurrentPort->m_nDevice), unsigned(page.m_pCurrentPort->m_nFunction));
        const std::string text = lspciOf(address);
        if (text.find("SltCap:") == std::string::npos)
            continue;
        SCOPED_TRACE(address);
        checkSlot(page, text);
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no PCI Express port lspci can show";
}

} // namespace
} // namespace hvx::test
