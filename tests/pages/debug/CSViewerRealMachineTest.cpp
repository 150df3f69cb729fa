// The configuration-space viewer on this machine, read-only: for every function it lists, each register
// button shows the bytes `lspci -xxx` shows (`lspci -xxxx` for the extended space where the function has
// 4 KiB), and nothing is ever written. Functions lspci cannot show are skipped.
#include "debug/CSViewer.h"
#include "pages/pcie/PciePageFixture.h"

#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PciSim.h"
#include "pci/ReadOnlySysfsPlatform.h"
// The register database names a member "slots", which Qt defines as a keyword.
#pragma push_macro("slots")
#undef slots
#include "regdb/Chip.h"
#pragma pop_macro("slots")
#include "ui_CSViewer.h"

#include <QComboBox>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <unistd.h>

namespace hvx::test {
namespace {

class RealViewer : public CSViewer {
public:
    using CSViewer::InitializeGUI;
    using CSViewer::m_Devices;
    using CSViewer::m_RegisterButtons;
    Ui::CSViewerClass& form() { return *ui; }
};

// The bytes lspci shows for one function, by offset; empty when it cannot run.
std::map<unsigned, unsigned> lspciBytes(const QString& address, bool extended)
{
    QProcess lspci;
    lspci.start(QStringLiteral("/usr/bin/lspci"),
                {extended ? QStringLiteral("-xxxx") : QStringLiteral("-xxx"), QStringLiteral("-s"), address});
    std::map<unsigned, unsigned> bytes;
    if (!lspci.waitForFinished(60000))
        return bytes;
    std::istringstream text(lspci.readAllStandardOutput().toStdString());
    std::string line;
    while (std::getline(text, line)) {
        const std::size_t colon = line.find(": ");
        unsigned offset = 0;
        if (colon == std::string::npos || colon > 3 || std::sscanf(line.c_str(), "%x:", &offset) != 1)
            continue;
        std::istringstream values(line.substr(colon + 2));
        unsigned value = 0;
        for (unsigned i = 0; i < 16 && (values >> std::hex >> value); ++i)
            bytes[offset + i] = value;
    }
    return bytes;
}

class CSViewerRealMachineTest : public PciePageTest {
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

TEST_F(CSViewerRealMachineTest, RegisterButtonsShowWhatLspciShows)
{
    if (::access("/usr/bin/lspci", X_OK) != 0)
        GTEST_SKIP() << "lspci is not installed";
    RealViewer viewer;
    viewer.InitializeGUI();
    unsigned checked = 0;
    for (std::size_t i = 0; i < viewer.m_Devices.size() && checked < 8; ++i) {
        vestrel::CPCIDevice* d = viewer.m_Devices[i];
        if (d->m_nSegment != 0)
            continue;
        char address[16];
        std::snprintf(address, sizeof address, "%02x:%02x.%u", unsigned(d->m_nBus), unsigned(d->m_nDevice),
                      unsigned(d->m_nFunction));
        SCOPED_TRACE(address);
        viewer.form().comboBox->setCurrentIndex(static_cast<int>(i));
        const std::map<unsigned, unsigned> bytes = lspciBytes(QString::fromLatin1(address), true);
        if (bytes.empty())
            continue;
        unsigned registers = 0;
        for (CRegisterButton* button : viewer.m_RegisterButtons) {
            const unsigned offset = button->m_pBlock->GetBaseOffset() + button->m_pRegister->getFirstOffset()->getOffset();
            const unsigned size = button->m_pRegister->getSize() / 8;
            std::uint32_t expected = 0;
            bool known = true;
            for (unsigned b = 0; b < size; ++b) {
                auto it = bytes.find(offset + b);
                known = known && it != bytes.end();
                if (known)
                    expected |= it->second << (8 * b);
            }
            // Bytes lspci cannot read, and the status word a driver changes under us, are not compared.
            if (!known || (offset >= 0x04 && offset < 0x08))
                continue;
            const QString text = button->text();
            const QString shown = text.mid(text.lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
            EXPECT_EQ(shown.toUInt(nullptr, 16), expected)
                << text.toStdString() << " at 0x" << std::hex << offset;
            ++registers;
        }
        if (registers > 0)
            ++checked;
    }
    EXPECT_EQ(m_platform->writes.load(), 0) << "the viewer only reads";
    if (checked == 0)
        GTEST_SKIP() << "no function lspci can show";
}

} // namespace
} // namespace hvx::test
