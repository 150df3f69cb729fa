// The configuration explorer: table shapes and headers for every access width and space, selecting a
// register by cell or offset, writes and refused values, and the south bridge's indirect registers
// with the index put back after every pair.
#include "PciePageFixture.h"

#include "pcie/ExploreConfigWidget.h"
#include "ui_ExploreConfigWidget.h"

#include "access/RegFunctions.h"
#include "platform/sim/models/ChipsetModels.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class TestExplorer : public CExploreConfigWidget {
public:
    using CExploreConfigWidget::CExploreConfigWidget;
    using CExploreConfigWidget::m_bExtCfg;
    using CExploreConfigWidget::m_nAccessSize;
    using CExploreConfigWidget::m_nOffsetIndex;
    using CExploreConfigWidget::m_pCfgModel;
    Ui::CExploreConfigWidgetClass& ui() { return *m_pUi; }
    QString cell(int row, int column) const
    {
        const QStandardItem* item = m_pCfgModel->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QString header(Qt::Orientation orientation, int section) const
    {
        return m_pCfgModel->headerData(section, orientation).toString();
    }
};

class ExploreConfigTest : public PciePageTest {
protected:
    // The host bridge (chipset table or not), a function at 00:02.0 with a known pattern and writable
    // bytes 0x40-0x7F, and the south bridge's indirect bytes behind 0xCD6/0xCD7.
    void build(std::uint16_t hostVendor, std::uint16_t hostDevice)
    {
        m_builder = MachineBuilder();
        m_builder.pci(0, 0, 0, 0).ids(hostVendor, hostDevice).classCode(0x060000);
        auto& f = m_builder.pci(0, 0, 2, 0).ids(0x1022, 0x1234).classCode(0x060400).configLength(4096);
        for (unsigned o = 0x10; o < 0x1000; o += 4)
            f.set32(o, 0x01000000u * ((o >> 2) & 0xFF) + o);
        f.writable(0x40, 0x40);
        auto& pm = m_builder.space(SpaceOptions{"pm"});
        m_pm = std::make_unique<SouthBridgePm>(m_builder.ioPorts(), pm);
        for (unsigned i = 0; i < 256; i += 4)
            pm.reg(i).value(0x01010101u * 0x5A ^ (i | (i + 1) << 8 | (i + 2) << 16 | (i + 3u) << 24));
        m_pmSpace = &pm;
        install();
    }
    std::unique_ptr<SouthBridgePm> m_pm;
    RegisterSpace* m_pmSpace = nullptr;
};

TEST_F(ExploreConfigTest, TableShapesAndHeadersFollowTheAccessWidthAndTheSpace)
{
    build(0x1002, 0x5A10);
    TestExplorer page;
    page.show();
    page.ui().comboBox_DN->setCurrentIndex(2);
    struct Case {
        int accessIndex;
        bool ext;
        int rows, columns, offsets;
        const char* lastColumn;
        const char* lastRow;
        const char* lastOffset;
        int digits;
    };
    for (const Case& c : {Case{2, false, 16, 4, 64, "C", "   F0  ", "0xFC", 8},
                          Case{1, false, 16, 8, 128, "E", "   F0  ", "0xFE", 4},
                          Case{0, false, 16, 16, 256, "F", "   F0  ", "0xFF", 2},
                          Case{2, true, 256, 4, 1024, "C", "  FF0  ", "0xFFC", 8}}) {
        SCOPED_TRACE(testing::Message() << c.accessIndex << " ext " << c.ext);
        if (page.ui().checkBox_ExtCfg->isChecked() != c.ext)
            page.ui().checkBox_ExtCfg->click();
        page.ui().comboBox_AccessSize->setCurrentIndex(c.accessIndex);
        EXPECT_EQ(page.m_pCfgModel->rowCount(), c.rows);
        EXPECT_EQ(page.m_pCfgModel->columnCount(), c.columns);
        EXPECT_EQ(page.header(Qt::Horizontal, 0), QStringLiteral("0"));
        EXPECT_EQ(page.header(Qt::Horizontal, c.columns - 1), QString::fromLatin1(c.lastColumn));
        EXPECT_EQ(page.header(Qt::Vertical, 0), QStringLiteral("    0  "));
        EXPECT_EQ(page.header(Qt::Vertical, c.rows - 1), QString::fromLatin1(c.lastRow));
        EXPECT_EQ(page.ui().comboBox_RegOffset->count(), c.offsets);
        EXPECT_EQ(page.ui().comboBox_RegOffset->itemText(c.offsets - 1), QString::fromLatin1(c.lastOffset));
        EXPECT_EQ(page.ui().tableView_PciCfgData->columnWidth(0), 35 * (16 / c.columns));
        EXPECT_EQ(page.cell(0, 0).size(), c.digits);
    }
    // Byte access: the vendor id's low byte first; word access: the ids as words.
    page.ui().checkBox_ExtCfg->click();
    page.ui().comboBox_AccessSize->setCurrentIndex(1);
    EXPECT_EQ(page.cell(0, 0), QStringLiteral("1022"));
    EXPECT_EQ(page.cell(0, 1), QStringLiteral("1234"));
    // A function that is not there reads all ones.
    page.ui().comboBox_DN->setCurrentIndex(5);
    EXPECT_EQ(page.cell(0, 0), QStringLiteral("FFFF"));
}

TEST_F(ExploreConfigTest, ListsNumberEveryBusDeviceAndFunctionInHexadecimal)
{
    build(0x1002, 0x5A10);
    TestExplorer page;
    page.show();
    EXPECT_EQ(page.ui().comboBox_BN->count(), 256);
    EXPECT_EQ(page.ui().comboBox_BN->itemText(255), QStringLiteral("FF"));
    EXPECT_EQ(page.ui().comboBox_DN->count(), 32);
    EXPECT_EQ(page.ui().comboBox_DN->itemText(10), QStringLiteral("A"));
    EXPECT_EQ(page.ui().comboBox_FN->count(), 8);
    EXPECT_EQ(page.ui().comboBox_AccessSize->currentText(), QStringLiteral("dword"));
    EXPECT_EQ(page.cell(0, 0), QStringLiteral("5A101002")) << "the host bridge at bus 0, device 0";
    EXPECT_EQ(page.GetName(), QStringLiteral("PCI Configuration"));
    EXPECT_EQ(page.GetToolId(), 17);
}

TEST_F(ExploreConfigTest, ClickingACellSelectsItsOffsetAndShowsItsValue)
{
    build(0x1002, 0x5A10);
    TestExplorer page;
    page.show();
    page.ui().comboBox_DN->setCurrentIndex(2);
    QTableView* view = page.ui().tableView_PciCfgData;
    emit view->clicked(page.m_pCfgModel->index(2, 3));
    EXPECT_EQ(page.ui().comboBox_RegOffset->currentText(), QStringLiteral("0x2C"));
    EXPECT_EQ(page.m_nOffsetIndex, 0x2C / 4);
    EXPECT_EQ(page.ui().lineEdit_RegValue->text(), QStringLiteral("0B00002C"));
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(view->currentIndex().column(), 3);

    // Choosing an offset in the list moves the current cell with it.
    page.ui().comboBox_RegOffset->setCurrentIndex(0x14);
    EXPECT_EQ(page.ui().lineEdit_RegValue->text(), QStringLiteral("14000050"));
    EXPECT_EQ(view->currentIndex().row(), 5);
    EXPECT_EQ(view->currentIndex().column(), 0);
}

TEST_F(ExploreConfigTest, WritesTheValueFieldAtTheSelectedWidthAndRefusesWhatIsNotAValue)
{
    build(0x1002, 0x5A10);
    TestExplorer page;
    page.show();
    page.ui().comboBox_DN->setCurrentIndex(2);
    page.ui().comboBox_AccessSize->setCurrentIndex(1);
    page.ui().comboBox_RegOffset->setCurrentIndex(0x44 / 2);
    page.ui().lineEdit_RegValue->setText(QStringLiteral("ABCD"));
    m_machine->trace().enable();
    page.ui().pushButton_Write->click();
    const TraceFilter writes = TraceFilter().kind(AccessKind::Config).writes();
    ASSERT_EQ(m_machine->trace().count(writes), 1u);
    const auto w = *m_machine->trace().first(writes);
    EXPECT_EQ(w.address, configTraceAddress(0, 0, 2, 0, 0x44));
    EXPECT_EQ(w.width, 2u);
    EXPECT_EQ(w.value, 0xABCDu);
    EXPECT_EQ(page.cell(4, 2), QStringLiteral("ABCD")) << "the table shows the re-read value";
    EXPECT_EQ(page.ui().lineEdit_RegValue->text(), QStringLiteral("ABCD"));
    EXPECT_EQ(page.ui().comboBox_RegOffset->currentText(), QStringLiteral("0x44"));

    // Not hexadecimal, empty, or wider than the access: nothing written, the field shows the register.
    for (const char* text : {"XYZ", "", "1ABCD", "12 34", "-1"}) {
        SCOPED_TRACE(text);
        page.ui().lineEdit_RegValue->setText(QString::fromLatin1(text));
        m_machine->trace().clear();
        page.ui().pushButton_Write->click();
        EXPECT_EQ(m_machine->trace().count(writes), 0u);
        EXPECT_EQ(page.ui().lineEdit_RegValue->text(), QStringLiteral("ABCD"));
    }
}

TEST_F(ExploreConfigTest, IndirectSouthBridgeBytesPutTheIndexBackAndRestoreTheAccessType)
{
    build(0x1002, 0x5A10);
    TestExplorer page;
    page.show();
    ASSERT_FALSE(page.ui().checkBox_UseSbInd->isHidden());
    page.ui().checkBox_ExtCfg->click();
    page.ui().comboBox_AccessSize->setCurrentIndex(1);
    ASSERT_TRUE(page.m_bExtCfg);
    IO_writebyte(0xCD6, 0x77); // another user's index, left in place
    m_machine->trace().enable();
    page.ui().checkBox_UseSbInd->click();
    EXPECT_EQ(page.m_nAccessSize, 1);
    EXPECT_FALSE(page.ui().comboBox_AccessSize->isEnabled());
    EXPECT_FALSE(page.ui().comboBox_BN->isEnabled());
    EXPECT_FALSE(page.ui().comboBox_DN->isEnabled());
    EXPECT_FALSE(page.ui().comboBox_FN->isEnabled());
    EXPECT_FALSE(page.ui().checkBox_ExtCfg->isEnabled());
    EXPECT_FALSE(page.ui().checkBox_ExtCfg->isChecked());
    EXPECT_TRUE(page.m_bExtCfg) << "the extended choice is kept for later";
    EXPECT_EQ(page.m_pCfgModel->rowCount(), 16);
    EXPECT_EQ(page.m_pCfgModel->columnCount(), 16);
    EXPECT_EQ(page.ui().comboBox_RegOffset->count(), 256);
    EXPECT_EQ(page.cell(3, 4), QStringLiteral("%1").arg(0x34 ^ 0x5A, 2, 16, QLatin1Char('0')).toUpper());
    EXPECT_EQ(m_machine->trace().count(TraceFilter().kind(AccessKind::Config).writes()), 0u);
    // Every data access sits between a write of its index and a write of the old index.
    const auto io = m_machine->trace().filter(TraceFilter().kind(AccessKind::Io).range(0xCD6, 0xCD7));
    ASSERT_FALSE(io.empty());
    EXPECT_EQ(io.back().address, 0xCD6u);
    EXPECT_TRUE(io.back().write);
    EXPECT_EQ(io.back().value, 0x77u);
    EXPECT_EQ(m_pm->index(), 0x77);

    page.ui().comboBox_RegOffset->setCurrentIndex(0x21);
    page.ui().lineEdit_RegValue->setText(QStringLiteral("3C"));
    page.ui().pushButton_Write->click();
    EXPECT_EQ((m_pmSpace->peek(0x20) >> 8) & 0xFF, 0x3Cu);
    EXPECT_EQ(m_pm->index(), 0x77);
    EXPECT_EQ(page.cell(2, 1), QStringLiteral("3C"));
    page.ui().lineEdit_RegValue->setText(QStringLiteral("100"));
    page.ui().pushButton_Write->click();
    EXPECT_EQ((m_pmSpace->peek(0x20) >> 8) & 0xFF, 0x3Cu) << "a byte register takes no wider value";

    page.ui().checkBox_UseSbInd->click();
    EXPECT_EQ(page.ui().comboBox_AccessSize->currentIndex(), 1);
    EXPECT_EQ(page.m_nAccessSize, 2);
    EXPECT_TRUE(page.ui().checkBox_ExtCfg->isChecked());
    EXPECT_TRUE(page.ui().comboBox_BN->isEnabled());
    EXPECT_EQ(page.m_pCfgModel->rowCount(), 256);
}

TEST_F(ExploreConfigTest, IndirectAccessIsHiddenOffTheChipsetTableAndOnRequest)
{
    build(0x1AB4, 0x0001);
    TestExplorer offTable;
    offTable.show();
    EXPECT_TRUE(offTable.ui().checkBox_UseSbInd->isHidden());
    restart();
    build(0x1002, 0x5A10);
    TestExplorer hidden(nullptr, true);
    hidden.show();
    EXPECT_TRUE(hidden.ui().checkBox_UseSbInd->isHidden());
}

} // namespace
} // namespace hvx::test
