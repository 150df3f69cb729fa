// The TLP digest page: entries, kinds and labels from the device tree and the chipset, ECRC pieces over
// every function of a device, selection, enable writes through the capabilities or the chipset path, and
// a stop followed by a new show.
#include "PciePageFixture.h"

#include "pcie/TLPDigestWidget.h"
#include "ui_TLPDigestWidget.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class TestTLPPage : public CTLPDigestWidget {
public:
    using CTLPDigestWidget::m_nSelectedRow;
    using CTLPDigestWidget::m_pModel;
    using CTLPDigestWidget::m_vDeviceEntries;
    Ui::CTLPDigestWidgetClass& ui() { return *m_pUi; }
    QString cell(int row, int column) const { return m_pModel->index(row, column).data(Qt::EditRole).toString(); }
    int rowNamed(const QString& name) const
    {
        for (int r = 0; r < m_pModel->rowCount(); ++r)
            if (cell(r, 0) == name + QStringLiteral("  "))
                return r;
        return -1;
    }
    void select(int row)
    {
        m_pUi->treeView->selectionModel()->select(m_pModel->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

// A PCI Express function: capability list with the PCI Express capability at 0x40 (port type given),
// optionally AER at 0x100 (ECRC register at 0x118, enables writable) and Multicast at 0x140.
PciFunction& pcieFunction(MachineBuilder& b, unsigned bus, unsigned dev, unsigned fn, std::uint16_t vendor,
                          std::uint16_t id, std::uint8_t header, std::uint8_t portType, int ecrc = -1,
                          int regeneration = -1)
{
    auto& f = b.pci(0, bus, dev, fn).ids(vendor, id).classCode(header == 1 ? 0x060400 : 0x020000).configLength(4096);
    f.set8(0x0E, header).set16(0x06, 0x0010).set8(0x34, 0x40);
    f.set8(0x40, 0x10).set8(0x41, 0x00).set16(0x42, static_cast<std::uint16_t>(0x0002 | portType << 4));
    if (ecrc >= 0) {
        f.set32(0x100, 0x00010001u | (regeneration >= 0 ? 0x140u << 20 : 0u));
        f.set32(0x118, static_cast<std::uint32_t>(ecrc));
        f.writable(0x118, 1, 0x40).writable(0x119, 1, 0x01);
    }
    if (regeneration >= 0) {
        f.set32(0x140, 0x00010012u);
        f.set16(0x144, regeneration ? 0x8000 : 0x0000);
    }
    return f;
}

class TLPDigestTest : public PciePageTest {
protected:
    // A table-listed host (1002:5A10), a chipset bridge at 00:02.0 (no AER), a root port at 00:01.0
    // leading to bus 1 with a two-function endpoint (function 0 ECRC check and generation capable, function
    // 1 neither; Multicast with regeneration on function 0 only), and another vendor's switch upstream port
    // at 00:03.0 whose bridge function 1 has no AER.
    void build()
    {
        m_builder = MachineBuilder();
        m_builder.pci(0, 0, 0, 0).ids(0x1002, 0x5A10).classCode(0x060000);
        pcieFunction(m_builder, 0, 1, 0, 0x1022, 0x1453, 1, 4, 0x00A0).bridge(0, 1, 1);
        pcieFunction(m_builder, 0, 2, 0, 0x1002, 0x5A16, 1, 4).bridge(0, 2, 2).set32(0x168, 0x000000A0)
            .writable(0x168, 1, 0x40).writable(0x169, 1, 0x01);
        pcieFunction(m_builder, 1, 0, 0, 0x1AB4, 0x0010, 0x80, 0, 0x00A0, 1);
        pcieFunction(m_builder, 1, 0, 1, 0x1AB4, 0x0011, 0x00, 0, 0x0000, 0);
        pcieFunction(m_builder, 0, 3, 0, 0x10B5, 0x8724, 1, 5).bridge(0, 3, 3).set8(0x0E, 0x81);
        pcieFunction(m_builder, 0, 3, 1, 0x1002, 0x5A17, 1, 4).bridge(0, 4, 4).set32(0x168, 0x00000080)
            .writable(0x169, 1, 0x01);
        install();
    }
};

TEST_F(TLPDigestTest, EntriesLabelsAndPiecesFollowTheTreeAndTheChipset)
{
    build();
    TestTLPPage page;
    page.show();
    const int rootPort = page.rowNamed(QStringLiteral("RC - ROOT PORT"));
    const int device2 = page.rowNamed(QStringLiteral("RC - DEVICE2"));
    const int upstream = page.rowNamed(QStringLiteral("SW - UPSTREAM"));
    const int device3 = page.rowNamed(QStringLiteral("RC - DEVICE3"));
    const int endpoint = page.rowNamed(QStringLiteral("EP - NATIVE"));
    const int link = page.rowNamed(QStringLiteral("RC - NB-SB DEVICE8  "));
    const int southBridge = page.rowNamed(QStringLiteral("EP - SB  "));
    for (int row : {rootPort, device2, upstream, device3, endpoint, link, southBridge})
        ASSERT_GE(row, 0);
    EXPECT_EQ(page.m_pModel->rowCount(), 7) << "function 1 of the endpoint has no row of its own";
    EXPECT_EQ(page.m_vDeviceEntries.size(), 7u);
    EXPECT_EQ(page.m_pModel->headerData(4, Qt::Horizontal).toString(),
              QStringLiteral("                 ECRC Capabilities\nCheck    Generation    Regeneration"));

    // Columns 4 and 5 are joined from fixed-width pieces under the header words.
    const auto caps = [](const char* check, const char* generation, const char* regeneration) {
        return QString::fromLatin1(check) + QString(9, QLatin1Char(' ')) + QString::fromLatin1(generation) +
               QString(16, QLatin1Char(' ')) + QString::fromLatin1(regeneration);
    };
    const auto settings = [](const char* check, const char* generation) {
        return QString::fromLatin1(check) + QString(9, QLatin1Char(' ')) + QString::fromLatin1(generation);
    };
    struct Row {
        int row;
        const char *bus, *dev, *secondary;
        QString caps, settings;
        int kind;
    };
    for (const Row& r : {
             Row{rootPort, "0", "1", "1", caps("yes", "yes", "N/A"), settings("no  ", "no  "), 3},
             Row{device2, "0", "2", "2", caps("yes", "yes", "N/A"), settings("no  ", "no  "), 0},
             Row{upstream, "0", "3", "3", caps("no  ", "no  ", "N/A"), settings("no  ", "no  "), 3},
             Row{endpoint, "1", "0", "N/A", caps("no  ", "no  ", "no  "), settings("no  ", "no  "), 4},
         }) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(page.cell(r.row, 1), QString::fromLatin1(r.bus));
        EXPECT_EQ(page.cell(r.row, 2), QString::fromLatin1(r.dev));
        EXPECT_EQ(page.cell(r.row, 3), QString::fromLatin1(r.secondary));
        EXPECT_EQ(page.cell(r.row, 4), r.caps);
        EXPECT_EQ(page.cell(r.row, 5), r.settings);
        EXPECT_EQ(page.m_vDeviceEntries[static_cast<std::size_t>(r.row)].kind, r.kind);
    }
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(page.cell(southBridge, column), QStringLiteral("N/A"));
    EXPECT_EQ(page.m_vDeviceEntries[static_cast<std::size_t>(southBridge)].kind, 1);
    EXPECT_EQ(page.m_vDeviceEntries[static_cast<std::size_t>(link)].kind, 5);
    EXPECT_EQ(page.m_vDeviceEntries[static_cast<std::size_t>(device3)].devFn, (3 << 3) | 1)
        << "a bridge at function 1 keeps its own function";
    EXPECT_EQ(page.m_vDeviceEntries[static_cast<std::size_t>(endpoint)].aerCaps.size(), 2u);
    EXPECT_EQ(page.m_vDeviceEntries[static_cast<std::size_t>(endpoint)].aerOffset, 0x150);
}

TEST_F(TLPDigestTest, SelectionEnablesTheBoxesTheRowAllowsAndTheEnablesWriteThroughItsPath)
{
    build();
    TestTLPPage page;
    page.show();
    m_machine->trace().enable();

    // The endpoint whose second function cannot check: the check box stays disabled.
    const int endpoint = page.rowNamed(QStringLiteral("EP - NATIVE"));
    page.select(endpoint);
    EXPECT_EQ(page.m_nSelectedRow, endpoint);
    EXPECT_FALSE(page.ui().checkBox_ECRCCheck->isEnabled());
    EXPECT_FALSE(page.ui().checkBox_ECRCGeneration->isEnabled());
    EXPECT_EQ(page.ui().groupBox->title(), QStringLiteral("EP - NATIVE  "));

    // The root port: through its AER capability, a read-modify-write of bit 8.
    const int rootPort = page.rowNamed(QStringLiteral("RC - ROOT PORT"));
    page.select(rootPort);
    ASSERT_TRUE(page.ui().checkBox_ECRCCheck->isEnabled());
    EXPECT_FALSE(page.ui().checkBox_ECRCCheck->isChecked());
    page.ui().checkBox_ECRCCheck->click();
    // ECRC registers: 0x118 behind a capability, 0x168 on the chipset path (the host bridge's own
    // unhide writes of the link row's read are not counted).
    const auto ecrcWrites = [this] {
        std::vector<Access> found;
        for (const Access& a : m_machine->trace().filter(TraceFilter().kind(AccessKind::Config).writes()))
            if ((a.address & 0xFFC) == 0x118 || (a.address & 0xFFC) == 0x168)
                found.push_back(a);
        return found;
    };
    auto all = ecrcWrites();
    ASSERT_EQ(all.size(), 1u) << "only the selected entry is written";
    EXPECT_EQ(all[0].address, configTraceAddress(0, 0, 1, 0, 0x118));
    EXPECT_EQ(page.cell(rootPort, 5), QStringLiteral("yes") + QString(9, QLatin1Char(' ')) + QStringLiteral("no  "));

    // The chipset bridge without AER: the chipset path at 0x150 + 0x18 of its own function.
    const int device3 = page.rowNamed(QStringLiteral("RC - DEVICE3"));
    page.select(device3);
    ASSERT_TRUE(page.ui().checkBox_ECRCCheck->isEnabled());
    m_machine->trace().clear();
    page.ui().checkBox_ECRCCheck->click();
    all = ecrcWrites();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].address, configTraceAddress(0, 0, 3, 1, 0x168));
    EXPECT_EQ(all[0].value, 0x180u);
    EXPECT_EQ(page.cell(device3, 5), QStringLiteral("yes") + QString(9, QLatin1Char(' ')) + QStringLiteral("no  "));
    EXPECT_TRUE(page.ui().checkBox_ECRCCheck->isChecked());

    // Refresh drops the selection and disables the boxes.
    page.ui().pushButtonRefresh->click();
    EXPECT_EQ(page.m_nSelectedRow, -1);
    EXPECT_FALSE(page.ui().checkBox_ECRCCheck->isEnabled());
    EXPECT_EQ(page.ui().groupBox->title(), QStringLiteral("Device Selection"));
}

TEST_F(TLPDigestTest, AStopAndANewShowKeepOneRowPerEntry)
{
    build();
    TestTLPPage page;
    page.show();
    const int rows = page.m_pModel->rowCount();
    page.stop();
    EXPECT_TRUE(page.m_vDeviceEntries.empty());
    page.hide();
    page.show();
    EXPECT_EQ(page.m_pModel->rowCount(), rows);
    EXPECT_EQ(page.m_vDeviceEntries.size(), static_cast<std::size_t>(rows));
    page.select(rows - 1);
    EXPECT_EQ(page.m_nSelectedRow, rows - 1);
}

TEST_F(PciePageTest, TLPDigestOnTheDemoMachineHasNoChipsetRowsAndMarksTheGraphicsEndpoint)
{
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    TestTLPPage page;
    page.show();
    const int gfx = page.rowNamed(QStringLiteral("EP - ELN GFX"));
    ASSERT_GE(gfx, 0);
    EXPECT_EQ(page.cell(gfx, 1), QStringLiteral("3"));
    EXPECT_EQ(page.rowNamed(QStringLiteral("EP - SB  ")), -1);
    EXPECT_TRUE(logged("CTLPDigestWidget::DetectELNGfx() - ELN GFX device detected."));
    EXPECT_TRUE(logged("DetectELNGfx(), bn = 3, dn = 0, vendor ID = 0x1002"));
}

} // namespace
} // namespace hvx::test
