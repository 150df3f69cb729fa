// The PCIe pages on the KT890 chipset machine: the chipset's TLP digest kinds and AER paths, and the
// north/south-bridge rows of the link control page.
#include "PciePageFixture.h"

#include "pcie/PCIELinkControlWidget.h"
#include "pcie/TLPDigestWidget.h"
#include "ui_TLPDigestWidget.h"

#include "links/PCIELink.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <map>

namespace hvx::test {
namespace {

class KT890TLPPage : public CTLPDigestWidget {
public:
    using CTLPDigestWidget::m_pModel;
    using CTLPDigestWidget::m_vDeviceEntries;
};

class KT890LinkPage : public CPCIELinkControlWidget {
public:
    using CPCIELinkControlWidget::m_pNBSBDevice;
    using CPCIELinkControlWidget::m_pPortListModel;
    using CPCIELinkControlWidget::m_vecPCIELinks;
};

class ChipsetKT890Test : public PciePageTest {
protected:
    void SetUp() override
    {
        PciePageTest::SetUp();
        installDescription("chipset-kt890.json");
    }
};

TEST_F(ChipsetKT890Test, TLPDigestNamesTheChipsetKindsAndReadsTheirECRCRegisters)
{
    KT890TLPPage page;
    page.show();
    std::map<std::string, int> kinds;
    for (const TLPDeviceEntry& entry : page.m_vDeviceEntries)
        kinds[entry.name] = entry.kind;
    EXPECT_EQ(kinds["RC - DEVICE2"], 0);
    EXPECT_EQ(kinds["RC - DEVICE7"], 0);
    EXPECT_EQ(kinds["JH800 RC - 0"], 6);
    EXPECT_EQ(kinds["JH800 RC - 3"], 6);
    EXPECT_EQ(kinds["RC - NB-SB DEVICE8  "], 5);
    EXPECT_EQ(kinds["EP - SB  "], 1);
    for (const TLPDeviceEntry& entry : page.m_vDeviceEntries)
        EXPECT_EQ(entry.aerOffset, 0x150) << entry.name;
    // Device 2 without an AER capability: the chipset path at 0x168 (check and generation capable).
    for (int r = 0; r < page.m_pModel->rowCount(); ++r) {
        if (page.m_pModel->index(r, 0).data().toString() == QStringLiteral("RC - DEVICE2  ")) {
            EXPECT_EQ(page.m_pModel->index(r, 4).data().toString(),
                      QStringLiteral("yes") + QString(9, QLatin1Char(' ')) + QStringLiteral("yes") +
                          QString(16, QLatin1Char(' ')) + QStringLiteral("N/A"));
        }
        if (page.m_pModel->index(r, 0).data().toString() == QStringLiteral("JH800 RC - 1  ")) {
            EXPECT_EQ(page.m_pModel->index(r, 4).data().toString(),
                      QStringLiteral("yes") + QString(9, QLatin1Char(' ')) + QStringLiteral("no  ") +
                          QString(16, QLatin1Char(' ')) + QStringLiteral("N/A"));
        }
    }
}

TEST_F(ChipsetKT890Test, LinkControlListsTheChipsetPortsAndTheNorthSouthBridgeRows)
{
    KT890LinkPage page;
    page.show();
    EXPECT_NE(page.m_pNBSBDevice, nullptr) << "a chipset-table host that is no SoC gets the north/south-bridge link";
    bool port2 = false;
    for (CPCIELink* link : page.m_vecPCIELinks)
        if (link->m_Bn == 0 && link->m_nDevFn == 0x10)
            port2 = true;
    EXPECT_TRUE(port2);
    for (CPCIELink* link : page.m_vecPCIELinks)
        EXPECT_TRUE(link->m_Options.bSkipSettleWait) << "every link of a chipset-table host";
}

} // namespace
} // namespace hvx::test
