// The configuration-space viewer and its field dialog on simulated functions: the device list, the
// diagram's geometry, texts and colours, unknown blocks, collapse and hide, the dialog's editors and its
// writes (write-1-to-clear bits keep their state), and the block's bit access.
#include "debug/CSViewer.h"
#include "debug/Regfield.h"
#include "pages/pcie/PciePageFixture.h"

#include "pci/ConfigSpaceDescription.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
// The register database names a member "slots", which Qt defines as a keyword.
#pragma push_macro("slots")
#undef slots
#include "regdb/Chip.h"
#pragma pop_macro("slots")
#include "ui_CSViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::PciFunction;

class TestViewer : public CSViewer {
public:
    using CSViewer::InitializeGUI;
    using CSViewer::m_ConfigSpace;
    using CSViewer::m_Devices;
    using CSViewer::m_FieldLabelRows;
    using CSViewer::m_FieldValueRows;
    using CSViewer::m_nShown;
    using CSViewer::m_pTable;
    using CSViewer::m_UnsupportedBlockRows;
    Ui::CSViewerClass& form() { return *ui; }
    // The buttons of one table row's register area, left to right.
    std::vector<QPushButton*> rowButtons(int row)
    {
        std::vector<QPushButton*> buttons;
        if (QWidget* container = m_pTable->cellWidget(row, 2))
            for (QObject* child : container->children())
                if (auto* button = qobject_cast<QPushButton*>(child))
                    buttons.push_back(button);
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton* a, QPushButton* b) { return a->geometry().x() < b->geometry().x(); });
        return buttons;
    }
    QString cellText(int row, int column)
    {
        auto* button = qobject_cast<QPushButton*>(m_pTable->cellWidget(row, column));
        return button ? button->text() : QString();
    }
    // The row of the register button with this text prefix, -1 when none.
    int rowOf(const QString& prefix)
    {
        for (int row = 0; row < m_pTable->rowCount(); ++row)
            for (QPushButton* button : rowButtons(row))
                if (button->text().startsWith(prefix))
                    return row;
        return -1;
    }
    QPushButton* button(int row, const QString& prefix)
    {
        for (QPushButton* b : rowButtons(row))
            if (b->text().startsWith(prefix))
                return b;
        return nullptr;
    }
    // The open field dialogs.
    std::vector<CRegfield*> dialogs()
    {
        const QList<CRegfield*> found = findChildren<CRegfield*>();
        return std::vector<CRegfield*>(found.begin(), found.end());
    }
};

class CSViewerTest : public PciePageTest {
protected:
    // 00:00.0 host bridge (listed first); 00:01.0 a bridge; 01:00.0 a display function with a PCI Express
    // capability at 0x50, capability 0x11 (undescribed) at 0x70 and extended capability 0x2b version 2;
    // 00:02.0 a second display function without a capability list; 00:03.0 a CardBus header (type 2);
    // 00:04.0 a network function whose status and error-status registers hold write-1-to-clear bits.
    void buildTree()
    {
        m_builder.pci(0, 0, 1, 0).ids(0x1022, 0x1483).classCode(0x060400).bridge(0, 1, 1);
        PciFunction& gpu = m_builder.pci(0, 1, 0, 0).ids(0x1002, 0x73af).classCode(0x030000).configLength(4096);
        gpu.set16(0x06, 0x0010).set8(0x34, 0x50).set32(0x50, 0x00027010).set32(0x54, 0x12345678);
        gpu.set32(0x70, 0x00000011).set32(0x100, 0x0002002b);
        m_builder.pci(0, 0, 2, 0).ids(0x1002, 0x1636).classCode(0x030000);
        m_builder.pci(0, 0, 3, 0).ids(0x1217, 0x7135).classCode(0x060700).set8(0x0E, 0x02);
        PciFunction& nic = m_builder.pci(0, 0, 4, 0).ids(0x8086, 0x1533).classCode(0x020000).configLength(4096);
        nic.set16(0x04, 0x0006).set16(0x06, 0x0010).set8(0x34, 0x40).set32(0x40, 0x00020010);
        nic.set32(0x100, 0x00010001);
        nic.w1c(0x104, 4);
        nic.writable(0x108, 4);
        install();
        m_nic = &nic;
    }
    TestViewer& viewer()
    {
        if (!m_viewer) {
            m_viewer = std::make_unique<TestViewer>();
            m_viewer->InitializeGUI();
        }
        return *m_viewer;
    }
    void select(const QString& textPart)
    {
        QComboBox* box = viewer().form().comboBox;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).contains(textPart)) {
                box->setCurrentIndex(i);
                return;
            }
        FAIL() << textPart.toStdString();
    }
    std::uint32_t config32(unsigned bus, unsigned dev, unsigned offset)
    {
        std::uint64_t value = 0;
        m_machine->pci().find(0, bus, dev, 0)->read(offset, 4, value);
        return static_cast<std::uint32_t>(value);
    }
    void TearDown() override
    {
        m_viewer.reset();
        PciePageTest::TearDown();
    }

    PciFunction* m_nic = nullptr;
    std::unique_ptr<TestViewer> m_viewer;
};

TEST_F(CSViewerTest, ListsType0And1FunctionsAndShowsTheLastDisplayFunction)
{
    buildTree();
    QComboBox* box = viewer().form().comboBox;
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    EXPECT_TRUE(entries.contains(QStringLiteral("[Type 0] Device: ID:0x1480, Bn:0x00, Dn:0x00, Fn:0x0. [Bridge]")));
    EXPECT_TRUE(entries.contains(QStringLiteral("[Type 1] Device: ID:0x1483, Bn:0x00, Dn:0x01, Fn:0x0. [Bridge]")));
    EXPECT_TRUE(entries.contains(QStringLiteral("[Type 0] Device: ID:0x73af, Bn:0x01, Dn:0x00, Fn:0x0. [Display]")));
    EXPECT_TRUE(entries.contains(QStringLiteral("[Type 0] Device: ID:0x1533, Bn:0x00, Dn:0x04, Fn:0x0. [Network]")));
    EXPECT_FALSE(entries.join(QLatin1Char('|')).contains(QStringLiteral("0x7135")));
    EXPECT_EQ(entries.size(), 5);
    // The last display function listed is current and shown at start.
    const int last = std::max(entries.indexOf(QStringLiteral("[Type 0] Device: ID:0x73af, Bn:0x01, Dn:0x00, Fn:0x0. [Display]")),
                              entries.indexOf(QStringLiteral("[Type 0] Device: ID:0x1636, Bn:0x00, Dn:0x02, Fn:0x0. [Display]")));
    EXPECT_EQ(box->currentIndex(), last);
    EXPECT_EQ(viewer().m_nShown, last);
    ASSERT_NE(viewer().m_pTable, nullptr);
    EXPECT_EQ(CSViewer::GetPCIClassName(0), QStringLiteral("Unknown"));
    EXPECT_EQ(CSViewer::GetPCIClassName(17), QStringLiteral("Data acquisition and signal processing"));
    EXPECT_EQ(CSViewer::GetPCIClassName(18), QStringLiteral("Unknown"));
    // A second initialisation starts over instead of doubling the list.
    viewer().InitializeGUI();
    EXPECT_EQ(box->count(), 5);
}

TEST_F(CSViewerTest, NoFunctionMeansOneEntryAndNoTable)
{
    m_builder = MachineBuilder();
    install();
    EXPECT_EQ(viewer().form().comboBox->count(), 1);
    EXPECT_EQ(viewer().form().comboBox->itemText(0), QStringLiteral("No device detected."));
    EXPECT_EQ(viewer().m_pTable, nullptr);
}

TEST_F(CSViewerTest, TheDiagramOfADisplayFunction)
{
    buildTree();
    select(QStringLiteral("ID:0x73af"));
    TestViewer& v = viewer();
    QTableWidget* table = v.m_pTable;
    // The header block's first row: VENDOR_ID and DEVICE_ID, both columns naming the group's last register.
    EXPECT_EQ(v.rowButtons(0).at(0)->text(), QStringLiteral("PCIE_HEADER_TYPE_0"));
    EXPECT_EQ(v.rowButtons(0).at(0)->geometry(), QRect(0, 0, 640, 30));
    EXPECT_EQ(table->rowHeight(0), 30);
    EXPECT_EQ(table->rowHeight(1), 25);
    EXPECT_EQ(table->rowHeight(2), 18);
    EXPECT_EQ(v.cellText(1, 0), QStringLiteral("0x2"));
    EXPECT_EQ(v.cellText(1, 1), QStringLiteral("0x2"));
    std::vector<QPushButton*> ids = v.rowButtons(1);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0]->text(), QStringLiteral("VENDOR_ID (1002)"));
    EXPECT_EQ(ids[1]->text(), QStringLiteral("DEVICE_ID (73af)"));
    EXPECT_EQ(ids[1]->geometry(), QRect(320, 0, 320, 25));
    EXPECT_EQ(ids[0]->toolTip(), QStringLiteral("offset=0x0"));
    EXPECT_EQ(v.rowButtons(3).at(0)->text(), QStringLiteral("1002")); // the value row, no prefix
    // The four 8-bit registers at 0x8..0xb: 0xb in both columns, 160 px each.
    const int revision = v.rowOf(QStringLiteral("REVISION_ID"));
    ASSERT_GT(revision, 0);
    EXPECT_EQ(v.cellText(revision, 0), QStringLiteral("0xb"));
    EXPECT_EQ(v.cellText(revision, 1), QStringLiteral("0xb"));
    std::vector<QPushButton*> bytes = v.rowButtons(revision);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0]->geometry(), QRect(0, 0, 160, 25));
    EXPECT_EQ(bytes[3]->geometry().x(), 480);
    // COMMAND's first field: "IO" (two characters per bit), 20 px, RW green; an RO field orange.
    const int command = v.rowOf(QStringLiteral("COMMAND"));
    QPushButton* io = v.rowButtons(command + 1).at(0);
    EXPECT_EQ(io->text(), QStringLiteral("IO"));
    EXPECT_EQ(io->geometry(), QRect(0, 0, 20, 18));
    EXPECT_TRUE(io->styleSheet().contains(QStringLiteral("rgb(153,204,153)")));
    EXPECT_TRUE(io->toolTip().startsWith(QStringLiteral("IO_ACCESS_EN [0:0]\nI/O space enable ")));
    QPushButton* special = v.rowButtons(command + 1).at(3);
    EXPECT_TRUE(special->styleSheet().contains(QStringLiteral("rgb(255,153,102)")));
    // The reserved bits of COMMAND: dark grey, no value text.
    QPushButton* reserved = v.rowButtons(command + 2).at(11);
    EXPECT_TRUE(reserved->styleSheet().contains(QStringLiteral("rgb(100,100,100)")));
    EXPECT_EQ(reserved->text(), QString());

    // The capability at 0x50: columns 0x54 and 0x4 for its register at 0x4, tool tip offset=0x54.
    const int devcap = v.rowOf(QStringLiteral("DEVICE_CAT"));
    ASSERT_GT(devcap, 0) << "the PCI Express capability's device capabilities register";
    EXPECT_EQ(v.cellText(devcap, 0), QStringLiteral("0x54"));
    EXPECT_EQ(v.cellText(devcap, 1), QStringLiteral("0x4"));
    EXPECT_EQ(v.rowButtons(devcap).at(0)->toolTip(), QStringLiteral("offset=0x54"));
    EXPECT_TRUE(v.rowButtons(devcap).at(0)->text().endsWith(QStringLiteral("(12345678)")));

    // Undescribed capability 0x11 (the list's last) and extended capability 0x2b version 2.
    ASSERT_EQ(v.m_UnsupportedBlockRows.size(), 2u);
    EXPECT_EQ(v.rowButtons(v.m_UnsupportedBlockRows[0]).at(0)->text(),
              QStringLiteral("UNKNOW CAP BLOCK - [CAP_ID: 0x 11, NEXT_PTR: 0x 0]"));
    EXPECT_EQ(v.rowButtons(v.m_UnsupportedBlockRows[1]).at(0)->text(),
              QStringLiteral("UNKNOW EXTENDED CAP BLOCK - [CAP_ID: 0x 2b, VERSION: 2, NEXT_PTR: 0x 0]"));
}

TEST_F(CSViewerTest, CollapseHideAndAFunctionWithoutCapabilityList)
{
    buildTree();
    select(QStringLiteral("ID:0x73af"));
    TestViewer& v = viewer();
    QTableWidget* table = v.m_pTable;
    // Hide field labels, then collapse and expand the header: its label rows show again.
    v.form().btn_hideFieldLabel->setChecked(true);
    EXPECT_TRUE(table->isRowHidden(v.m_FieldLabelRows.at(0)));
    QPushButton* header = v.rowButtons(0).at(0);
    header->click();
    EXPECT_TRUE(table->isRowHidden(1));
    EXPECT_FALSE(table->isRowHidden(0));
    header->click();
    EXPECT_FALSE(table->isRowHidden(1));
    EXPECT_FALSE(table->isRowHidden(v.m_FieldLabelRows.at(0)));
    // Unknown blocks: a click does nothing; the check box hides them.
    const int unknown = v.m_UnsupportedBlockRows.at(0);
    const int rows = table->rowCount();
    v.rowButtons(unknown).at(0)->click();
    EXPECT_EQ(table->rowCount(), rows);
    v.form().btn_hideUnsupportedBlock->setChecked(true);
    EXPECT_TRUE(table->isRowHidden(unknown));
    v.form().btn_hideUnsupportedBlock->setChecked(false);
    EXPECT_FALSE(table->isRowHidden(unknown));
    // Hidden values stay hidden only for the function they were hidden on.
    v.form().btn_hideFieldValue->setChecked(true);
    select(QStringLiteral("ID:0x1636"));
    EXPECT_NE(v.m_pTable, table);
    EXPECT_FALSE(v.m_pTable->isRowHidden(v.m_FieldValueRows.at(0)));
    // Without a capability list only the header is shown.
    int blocks = 0;
    for (int row = 0; row < v.m_pTable->rowCount(); ++row)
        if (v.m_pTable->rowHeight(row) == 30)
            ++blocks;
    EXPECT_EQ(blocks, 1);
    EXPECT_TRUE(m_dialogs.shown.empty());
    // Quick help, text as the page has always shown it.
    v.form().btn_quickHelp->click();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, "Quick Help");
    EXPECT_NE(m_dialogs.shown[0].text.find("Green field boxes are non-writable fields.\nOrange field boxes are writable."),
              std::string::npos);
}

TEST_F(CSViewerTest, DialogWritesKeepPendingWriteOneToClearBits)
{
    buildTree();
    select(QStringLiteral("ID:0x1533"));
    TestViewer& v = viewer();
    // Pending status bits: received master abort (13) and detected parity error (15).
    m_nic->image()[0x07] |= 0xA0;
    m_nic->image()[0x104] = 0x10; // an uncorrectable error status bit (4)
    v.UpdateValues();
    const int command = v.rowOf(QStringLiteral("COMMAND"));
    v.button(command, QStringLiteral("COMMAND"))->click();
    ASSERT_EQ(v.dialogs().size(), 1u);
    CRegfield* dialog = v.dialogs()[0];
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("COMMAND [0x4]"));
    EXPECT_EQ(dialog->ValueField()->text(), QStringLiteral("0x6"));
    // Clear bus mastering: COMMAND changes, STATUS keeps its pending bits.
    QLineEdit* busMaster = dialog->NumericEditor(2);
    ASSERT_NE(busMaster, nullptr);
    busMaster->setText(QStringLiteral("0"));
    dialog->WriteButton()->click();
    EXPECT_EQ(config32(0, 4, 0x04), 0xA0100002u);
    EXPECT_EQ(dialog->ValueField()->text(), QStringLiteral("0x2"));
    // The page was refreshed by the write.
    EXPECT_EQ(v.button(command, QStringLiteral("COMMAND"))->text(), QStringLiteral("COMMAND (2)"));

    // STATUS's own dialog: the shown 1s are not written back unless the user asks for one.
    v.button(command, QStringLiteral("STATUS"))->click();
    CRegfield* status = v.dialogs().back();
    EXPECT_EQ(status->windowTitle(), QStringLiteral("STATUS [0x6]"));
    status->WriteButton()->click();
    EXPECT_EQ(config32(0, 4, 0x04) >> 16, 0xA010u);
    // Field 13 (received master abort, bit 13) typed as 1: that bit alone is cleared.
    int masterAbort = -1;
    for (int i = 0; i < CRegfield::kMaxFields && status->NumericEditor(i); ++i)
        if (status->NumericEditor(i)->isEnabled() && status->NumericEditor(i)->text() == QLatin1String("1"))
            masterAbort = masterAbort < 0 ? i : masterAbort;
    ASSERT_GE(masterAbort, 0);
    status->NumericEditor(masterAbort)->setText(QStringLiteral("1"));
    emit status->NumericEditor(masterAbort)->textEdited(QStringLiteral("1"));
    status->WriteButton()->click();
    EXPECT_EQ(config32(0, 4, 0x04) >> 16, 0x8010u);
    // Read shows the refreshed values and forgets the user's change.
    status->ReadButton()->click();
    EXPECT_EQ(status->NumericEditor(masterAbort)->text(), QStringLiteral("0"));

    // Switching the function closes the dialogs, which then never touch the old blocks.
    select(QStringLiteral("ID:0x73af"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(v.dialogs().empty());
}

TEST_F(CSViewerTest, TheResourceIsTheBuiltInDescription)
{
    CSViewer page; // registers the program's resources
    QFile resource(QStringLiteral(":/Halvex/Resources/pcie_cs_definition.xml"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(resource.readAll().toStdString(), std::string(BuiltInConfigSpaceDescription()));
}

// A described block on a plain function: a 16-bit register at 0x2 and a register with a 12-bit
// enumerated field, a write-1-to-clear field and an enumerated field whose value has no name.
const char* const kTestDescription = R"(<?xml version="1.0"?>
<block>
  <regblock name="PCIE_HEADER_TYPE_0">
    <register name="LOW" offset="0x0" size="16">
      <field name="LOW" startBit="0" endBit="15" valueType="num" access="RW">low half</field>
    </register>
    <register name="HIGH" offset="0x2" size="16">
      <field name="A" startBit="0" endBit="7" valueType="num" access="RW">a</field>
      <field name="B" startBit="8" endBit="15" valueType="num" access="RO">b</field>
    </register>
    <register name="MIXED" offset="0x4" size="32">
      <field name="WIDE" startBit="0" endBit="11" valueType="alpha" access="RW">wide
        <alpha value="0x3" name="Three"/><alpha value="0x3ff" name="Top"/><alpha value="0x400" name="Beyond"/>
      </field>
      <field name="FLAG" startBit="12" endBit="12" valueType="num" access="RW1C">flag</field>
      <field name="MODE" startBit="13" endBit="14" valueType="alpha" access="RW">mode
        <alpha value="0x1" name="One"/><alpha value="0x2" name="Two"/>
      </field>
      <field name="REST" startBit="15" endBit="31" valueType="num" access="RW">rest</field>
    </register>
  </regblock>
</block>)";

class RegfieldTest : public PciePageTest {
protected:
    void SetUp() override
    {
        PciePageTest::SetUp();
        m_parentWidget = std::make_unique<QWidget>();
        m_function = &m_builder.pci(0, 0, 9, 0).ids(0x1234, 0x5678).classCode(0xFF0000);
        m_function->writable(0x00, 8).w1c(0x05, 1, 0x10);
        install();
        m_device = std::make_unique<vestrel::CPCIDevice>(0, 0, 9, 0);
        ASSERT_TRUE(LoadConfigSpaceDescription(&m_chip, kTestDescription));
        m_block = std::make_unique<PCIE_RegBlock>(0, 0, m_device.get(), m_chip.findBlock("PCIE_HEADER_TYPE_0"));
    }
    void TearDown() override
    {
        m_block.reset();
        m_device.reset();
        m_parentWidget.reset();
        PciePageTest::TearDown();
    }
    cREGISTER* reg(const char* name) { return m_block->m_pDefinition->findRegister(name); }
    std::uint32_t dword(unsigned offset)
    {
        std::uint64_t value = 0;
        m_function->read(offset, 4, value);
        return static_cast<std::uint32_t>(value);
    }
    std::unique_ptr<CRegfield> open(const char* name)
    {
        m_block->RefreshFieldValues();
        return std::make_unique<CRegfield>(QString::fromLatin1(name), &parent(), reg(name), m_block.get());
    }

    PciFunction* m_function = nullptr;
    std::unique_ptr<vestrel::CPCIDevice> m_device;
    cCHIP m_chip;
    std::unique_ptr<PCIE_RegBlock> m_block;
    std::unique_ptr<QWidget> m_parentWidget;
    QWidget& parent() { return *m_parentWidget; }
};

TEST_F(RegfieldTest, BitAccessRows)
{
    m_function->set32(0x00, 0xA1B2C3D4).set32(0x04, 0x11223344);
    struct Row {
        std::uint32_t offset, start, end, value;
    } rows[] = {{0x2, 0, 15, 0xA1B2}, {0x5, 0, 23, 0x112233}, {0x0, 0, 31, 0xA1B2C3D4},
                {0x1, 4, 7, 0xC},     {0x4, 3, 3, 0},         {0x6, 0, 7, 0x22}};
    for (const Row& row : rows)
        EXPECT_EQ(m_block->ReadBits(row.offset, row.start, row.end), row.value) << row.offset << " " << row.start;
    EXPECT_EQ(m_block->GetBaseOffset(), 0u);
    // (0x2, 0, 15, v) writes bits 16..31 of the dword at 0 only.
    m_block->WriteBits(0x2, 0, 15, 0x5A5A);
    EXPECT_EQ(dword(0), 0x5A5AC3D4u);
    // (0x4, 3, 3, 1): bit 3 set; the pending write-1-to-clear bit 12 of the dword is written as 0.
    m_function->image()[0x05] |= 0x10;
    m_block->WriteBits(0x4, 3, 3, 1);
    EXPECT_EQ(dword(4), 0x1122334Cu | 0x1000u);
    // A value wider than the field never reaches the neighbours.
    m_block->WriteBits(0x0, 0, 3, 0xFF);
    EXPECT_EQ(dword(0) & 0xFF, 0xDFu);
}

TEST_F(RegfieldTest, ACapabilityAt0x70IsReachedRelativeToItsStart)
{
    m_function->set16(0x06, 0x0010).set8(0x34, 0x70).set32(0x70, 0x00000010).set32(0x74, 0xCAFEF00D);
    PCIE_RegBlock capability(1, 0x10, m_device.get(), nullptr, 0x70);
    EXPECT_EQ(capability.GetBaseOffset(), 0x70u);
    EXPECT_EQ(capability.ReadReg32(0x4), 0xCAFEF00Du);
    EXPECT_EQ(capability.ReadBits(0x6, 0, 15), 0xCAFEu);
}

TEST_F(RegfieldTest, SixteenBitRegisterAtTwoWritesTheUpperHalfOnly)
{
    m_function->set32(0x00, 0x33441234);
    auto dialog = open("HIGH");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("HIGH [0x2]"));
    EXPECT_EQ(dialog->ValueField()->text(), QStringLiteral("0x3344"));
    EXPECT_FALSE(dialog->ValueField()->isEnabled());
    EXPECT_TRUE(dialog->NumericEditor(0)->isEnabled());
    EXPECT_FALSE(dialog->NumericEditor(1)->isEnabled()); // RO, still written back with its value
    dialog->NumericEditor(0)->setText(QStringLiteral("7f"));
    dialog->WriteButton()->click();
    EXPECT_EQ(dword(0), 0x337F1234u);
    EXPECT_EQ(dialog->ValueField()->text(), QStringLiteral("0x337f"));
    // Empty writes 0.
    dialog->NumericEditor(0)->setText(QString());
    dialog->WriteButton()->click();
    EXPECT_EQ(dword(0), 0x33001234u);
}

TEST_F(RegfieldTest, EditorsEnumerationsAndReadAfterWrite)
{
    m_function->set32(0x04, 0x00004005); // WIDE 5 (no name), MODE 2
    auto dialog = open("MIXED");
    QComboBox* wide = dialog->EnumeratedEditor(0);
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(wide->count(), 2); // values below 0x400 with names only
    EXPECT_EQ(wide->itemText(0), QStringLiteral("3 = Three"));
    EXPECT_EQ(wide->itemText(1), QStringLiteral("3ff = Top"));
    EXPECT_EQ(wide->currentIndex(), 0); // 5 has no name: the first entry
    EXPECT_EQ(dialog->EnumeratedEditor(2)->currentText(), QStringLiteral("2 = Two"));
    // Editor limits: a 17-bit field takes 1FFFF, not 20000; a 1-bit field takes 1, not 2.
    QLineEdit* rest = dialog->NumericEditor(3);
    struct Entry {
        QLineEdit* edit;
        const char* text;
        bool accepted;
    } entries[] = {{rest, "1ffff", true}, {rest, "20000", false}, {rest, "xyz", false},
                   {dialog->NumericEditor(1), "1", true}, {dialog->NumericEditor(1), "2", false}};
    for (const Entry& e : entries) {
        QString text = QString::fromLatin1(e.text);
        int position = 0;
        EXPECT_EQ(e.edit->validator()->validate(text, position) == QValidator::Acceptable, e.accepted) << e.text;
    }
    // Write: the first entry's value goes into WIDE, the rest as shown.
    dialog->WriteButton()->click();
    EXPECT_EQ(dword(4), 0x00004003u);
    m_block->RefreshFieldValues();
    dialog->ReadButton()->click();
    EXPECT_EQ(dialog->ValueField()->text(), QStringLiteral("0x4003"));
    EXPECT_EQ(wide->currentIndex(), 0);
}

TEST_F(RegfieldTest, ARegisterWithMoreThanAHundredFieldsShowsTheFirstHundred)
{
    std::string text = "<block><regblock name=\"PCIE_HEADER_TYPE_0\"><register name=\"MANY\" offset=\"0x0\" size=\"32\">";
    for (int i = 0; i < 101; ++i)
        text += "<field name=\"F" + std::to_string(i) + "\" startBit=\"0\" endBit=\"0\" valueType=\"num\" access=\"RW\">f</field>";
    text += "</register></regblock></block>";
    cCHIP chip;
    ASSERT_TRUE(LoadConfigSpaceDescription(&chip, text.c_str()));
    PCIE_RegBlock block(0, 0, m_device.get(), chip.findBlock("PCIE_HEADER_TYPE_0"));
    CRegfield dialog(QStringLiteral("MANY"), &parent(), block.m_pDefinition->findRegister("MANY"), &block);
    EXPECT_NE(dialog.NumericEditor(99), nullptr);
    EXPECT_TRUE(logged("has more than 100 fields; the first 100 are shown"));
    dialog.NumericEditor(0)->setText(QStringLiteral("1"));
    dialog.WriteButton()->click();
    EXPECT_EQ(dword(0) & 1, 1u);
}

} // namespace
} // namespace hvx::test
