// The link control page: the port list on the demo machine, its refresh and status dump, port selection
// with the width range and option rows, speed and width changes with their records, and Clear Errors.
#include "PciePageFixture.h"

#include "pcie/PCIELinkControlWidget.h"
#include "ui_PCIELinkControlWidget.h"

#include "links/PCIELink.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class TestLinkPage : public CPCIELinkControlWidget {
public:
    using CPCIELinkControlWidget::BuildPortList;
    using CPCIELinkControlWidget::ChangeLinkWidth;
    using CPCIELinkControlWidget::LogSpeedReconfig;
    using CPCIELinkControlWidget::LogWidthReconfig;
    using CPCIELinkControlWidget::LogWidthSpeedReconfig;
    using CPCIELinkControlWidget::RefreshPortList;
    using CPCIELinkControlWidget::m_CPUFamily;
    using CPCIELinkControlWidget::m_CurSelList;
    using CPCIELinkControlWidget::m_mapIndexToLinkSpeedMethod;
    using CPCIELinkControlWidget::m_pErrorLogModel;
    using CPCIELinkControlWidget::m_pPortListModel;
    using CPCIELinkControlWidget::m_pPortOptionsModel;
    using CPCIELinkControlWidget::m_vecELNResources;
    using CPCIELinkControlWidget::m_vecPCIELinks;
    Ui::CPCIELinkControlWidgetClass& form() { return *ui; }
    QString cell(int row, int column) const
    {
        return m_pPortListModel->index(row, column).data(Qt::EditRole).toString();
    }
    QString record(int row, int column) const
    {
        return m_pErrorLogModel->index(row, column).data(Qt::EditRole).toString();
    }
    int rowAt(unsigned bus, unsigned devFn) const
    {
        for (std::size_t i = 0; i < m_vecPCIELinks.size(); ++i)
            if (m_vecPCIELinks[i]->m_Bn == bus && m_vecPCIELinks[i]->m_nDevFn == devFn)
                return static_cast<int>(i);
        return -1;
    }
    void click(int row) { emit form().treeViewPortList->clicked(m_pPortListModel->index(row, 0)); }
    std::string dump() const
    {
        std::ostringstream out;
        for (int r = 0; r < m_pPortListModel->rowCount(); ++r) {
            for (int c = 0; c < 16; ++c)
                out << cell(r, c).toStdString() << "|";
            out << "\n";
        }
        return out.str();
    }
};

class LinkControlTest : public PciePageTest {
protected:
    void SetUp() override
    {
        PciePageTest::SetUp();
        installDescription("demo.json");
        RegisterChipDeviceClasses();
    }
};

TEST_F(LinkControlTest, ListsTheDemoPortsWithTheirWidthsAndSpeedsAndPairsTheEnds)
{
    TestLinkPage page;
    page.show();
    ASSERT_EQ(page.m_pPortListModel->rowCount(), 9) << page.dump();
    const int root = page.rowAt(0, 0x09);
    const int upstream = page.rowAt(1, 0);
    const int gpu = page.rowAt(3, 0);
    ASSERT_GE(root, 0);
    ASSERT_GE(upstream, 0);
    ASSERT_GE(gpu, 0);
    // Every port the demo has: the four root ports (Gen4 x16 twice, Gen3 x4 to the network card, x1 to the
    // legacy endpoint trained at 2.5 GT/s), the switch, both cards and the two plain endpoints.
    struct Row {
        int bus, devfn;
        const char* cells; // columns 0 to 15, joined by "|"
    };
    const Row rows[] = {
        {0, 0x09, "ELN RC|0|0|1|1|-|-|-|-|N/A|x|1|3|-|-|16 GT/s"},
        {0, 0x0A, "ELN RC|0|0|1|2|-|-|-|-|N/A|x|4|4|-|-|16 GT/s"},
        {0, 0x0B, "ELN RC|0|0|1|3|-|-|x|N/A|N/A|N/A|5|5|-|-|8 GT/s"},
        {0, 0x0C, "ELN RC|0|0|1|4|x|N/A|N/A|N/A|N/A|N/A|6|6|-|-|2.5 GT/s"},
        {5, 0x00, "EP - NATIVE|0|5|0|0|-|-|x|N/A|N/A|N/A|N/A|N/A|-|-|8 GT/s"},
        {6, 0x00, "EP - LEGACY|0|6|0|0|x|N/A|N/A|N/A|N/A|N/A|N/A|N/A|-|-|2.5 GT/s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cells);
        const int r = page.rowAt(row.bus, row.devfn);
        ASSERT_GE(r, 0);
        QStringList cells;
        for (int c = 0; c < 16; ++c)
            cells << page.cell(r, c).trimmed();
        EXPECT_EQ(cells.join(QLatin1Char('|')), QString::fromLatin1(row.cells));
    }
    const int third = page.rowAt(0, 0x0B);
    const int network = page.rowAt(5, 0);
    EXPECT_EQ(page.m_vecPCIELinks[static_cast<std::size_t>(third)]->m_pPartner,
              page.m_vecPCIELinks[static_cast<std::size_t>(network)]);
    EXPECT_EQ(page.rowAt(5, 1), -1) << "the network card's second function is not a link of its own";
    EXPECT_EQ(page.cell(gpu, 11), QStringLiteral("N/A")) << "an endpoint has no secondary bus";
    EXPECT_EQ(page.m_vecPCIELinks[static_cast<std::size_t>(root)]->m_pPartner,
              page.m_vecPCIELinks[static_cast<std::size_t>(upstream)]);
    EXPECT_EQ(page.m_vecPCIELinks[static_cast<std::size_t>(upstream)]->m_pPartner,
              page.m_vecPCIELinks[static_cast<std::size_t>(root)]);
    // The demo's host bridge is not a chipset-table host: no north/south-bridge rows, no graphics attach.
    for (CPCIELink* link : page.m_vecPCIELinks)
        EXPECT_EQ(link->m_Options.pGfxAccess, nullptr);
    EXPECT_EQ(page.m_vecELNResources.size(), 2u) << "the Tarsa21 and the Tarsa23 are the PCI Express records";
    EXPECT_EQ(page.m_CPUFamily, -1) << "the demo has no die nodes";

    // A second show builds nothing.
    page.hide();
    page.show();
    EXPECT_EQ(page.m_pPortListModel->rowCount(), 9);
}

TEST_F(LinkControlTest, EveryRefreshAppendsAStatusBlockWhileLogLinkStatusIsChecked)
{
    TestLinkPage page;
    page.show();
    page.RefreshPortList();
    EXPECT_FALSE(std::ifstream("LinkControlStatus.txt").good()) << "unchecked, the file is not touched";
    page.form().checkBoxLogStatus->setChecked(true);
    page.RefreshPortList();
    page.RefreshPortList();
    const QStringList lines = QString::fromStdString(readFile(m_work.file("LinkControlStatus.txt"))).split('\n');
    ASSERT_EQ(lines.size(), 2 * 11 + 1) << "stamp, header, nine ports, twice; then the last line end";
    const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}:\\d{2}:\\d{2}:\\d{2}$"));
    const QString header = QStringLiteral("Type          Seg   Bn    Dn    Fn    x1    x2    x4    x8    x12   x16   "
                                          "Sec Bn    Sub Bn    Short Recfg   Rand Req      Link Speed    ");
    for (int block = 0; block < 2; ++block) {
        EXPECT_TRUE(stamp.match(lines[block * 11]).hasMatch()) << lines[block * 11].toStdString();
        EXPECT_EQ(lines[block * 11 + 1], header);
    }
    const int root = page.rowAt(0, 0x09);
    EXPECT_EQ(lines[2 + root], QStringLiteral("%1").arg(page.cell(root, 0), -14) +
                                   QStringLiteral("    0         0     1     1     -     -     -     -     N/A   x     "
                                                  "1         3             -             -         16 GT/s       "));
    EXPECT_EQ(lines[22], QString());
}

TEST_F(LinkControlTest, SelectingAPortFillsTheHeaderTheWidthRangeTheOptionsAndTheSpeedControls)
{
    TestLinkPage page;
    page.show();
    const int root = page.rowAt(0, 0x09);
    CPCIELink* link = page.m_vecPCIELinks[static_cast<std::size_t>(root)];
    EXPECT_FALSE(page.form().checkBoxLinkSpeedGen1->isEnabled());
    EXPECT_FALSE(page.form().pushButtonClearErrors->isEnabled());
    page.click(root);
    EXPECT_EQ(page.m_CurSelList, root);
    char name[256] = {};
    link->GetLinkTypeName(name, sizeof name);
    EXPECT_EQ(page.form().groupBoxLinkStatus->title(), QString::fromLatin1(name));
    EXPECT_TRUE(page.form().pushButtonClearErrors->isEnabled());
    EXPECT_TRUE(page.form().checkBoxContinuousRun->isEnabled());
    // The first width range runs from x1 to the current width.
    EXPECT_TRUE(link->m_Options.bWidthListsInitialised);
    EXPECT_EQ(link->m_Options.LowerWidthSel, 1);
    EXPECT_EQ(link->m_Options.UpperWidthSel, link->GetPCIELinkWidth());
    EXPECT_EQ(page.form().comboBoxLinkWidthLower->currentText(), QStringLiteral("x1"));
    // Fresh options: only long reconfiguration (as the link chose it) and L0s off on the other side show.
    for (int r = 0; r < 15; ++r) {
        const bool checked = page.m_pPortOptionsModel->item(r)->checkState() == Qt::Checked;
        EXPECT_EQ(checked, (r == 7 && link->m_Options.bLongReconfig) || r == 13) << r;
    }
    int speed = 6;
    ASSERT_TRUE(link->GetPCIELinkSpeed(&speed));
    QCheckBox* gens[5] = {page.form().checkBoxLinkSpeedGen1, page.form().checkBoxLinkSpeedGen2,
                          page.form().checkBoxLinkSpeedGen3, page.form().checkBoxLinkSpeedGen4,
                          page.form().checkBoxLinkSpeedGen5};
    ASSERT_GE(speed, 0);
    ASSERT_LE(speed, 4);
    EXPECT_TRUE(gens[speed]->isChecked());
    EXPECT_TRUE(gens[0]->isEnabled());

    // The same row again changes nothing; a key release selects the current row.
    link->m_Options.LowerWidthSel = 2;
    page.click(root);
    EXPECT_EQ(link->m_Options.LowerWidthSel, 2);
    const int other = root == 0 ? 1 : 0;
    page.form().treeViewPortList->setCurrentIndex(page.m_pPortListModel->index(other, 0));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &release);
    EXPECT_EQ(page.m_CurSelList, other);
}

TEST_F(LinkControlTest, OptionRowsSetTheLinkAndLongReconfigurationIsAskedFirst)
{
    TestLinkPage page;
    page.show();
    const int root = page.rowAt(0, 0x09);
    const int upstream = page.rowAt(1, 0);
    CPCIELink* rootLink = page.m_vecPCIELinks[static_cast<std::size_t>(root)];
    CPCIELink* upLink = page.m_vecPCIELinks[static_cast<std::size_t>(upstream)];
    upLink->m_Options.bContinuousSpeedChange = true;
    page.click(root);
    QStandardItem* speedRow = page.m_pPortOptionsModel->item(1);
    if (speedRow->isEnabled()) {
        speedRow->setCheckState(Qt::Checked);
        EXPECT_TRUE(rootLink->m_Options.bContinuousSpeedChange);
        EXPECT_FALSE(upLink->m_Options.bContinuousSpeedChange) << "the other end's run is switched off";
        upLink->m_Options.bContinuousSpeedChange = true;
        speedRow->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(upLink->m_Options.bContinuousSpeedChange) << "unchecking leaves the other end alone";
    }
    page.m_pPortOptionsModel->item(12)->setCheckState(Qt::Checked);
    EXPECT_TRUE(rootLink->m_Options.bStopOnError);

    QStandardItem* longRow = page.m_pPortOptionsModel->item(7);
    longRow->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(rootLink->m_Options.bLongReconfig);
    EXPECT_TRUE(m_dialogs.shown.empty()) << "unchecking asks nothing";
    m_dialogs.questionAnswers = {false};
    longRow->setCheckState(Qt::Checked);
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].kind, "question");
    EXPECT_EQ(m_dialogs.shown[0].title, "Long Config\n");
    EXPECT_EQ(m_dialogs.shown[0].text, "Long Reconfig is used for internal debugging only, Would you like to continue?\n");
    EXPECT_FALSE(rootLink->m_Options.bLongReconfig);
    EXPECT_EQ(longRow->checkState(), Qt::Unchecked) << "the refused row shows unchecked again";
    m_dialogs.questionAnswers = {true};
    longRow->setCheckState(Qt::Checked);
    EXPECT_TRUE(rootLink->m_Options.bLongReconfig);
}

TEST_F(LinkControlTest, RecordsGoToTheTableAndToTheFileOrStandardOutputWithTheirOwnEndings)
{
    TestLinkPage page;
    page.show();
    const int root = page.rowAt(0, 0x09);
    page.click(root);
    CPCIELink* link = page.m_vecPCIELinks[static_cast<std::size_t>(root)];
    char name[256] = {};
    link->GetLinkTypeName(name, sizeof name);
    const std::string initiator = std::string(name) + " (0,1)";
    QString upperName = QString::fromLatin1(name).toUpper();

    // Outcomes as asked write nothing.
    EXPECT_EQ(page.LogSpeedReconfig(0, 2, 2, 4, 4, root), 1);
    EXPECT_EQ(page.LogWidthSpeedReconfig(4, 2, 2, 1, 1, root), 1);
    EXPECT_EQ(page.LogWidthReconfig(4, 2, 2, root), 1);
    EXPECT_EQ(page.m_pErrorLogModel->rowCount(), 0);
    EXPECT_FALSE(link->m_Options.bErrorRecorded);

    // A speed change that moved the width, to standard output: no line end; an unknown speed is "N/A".
    EXPECT_EQ(page.LogSpeedReconfig(6, 2, 2, 4, 3, root), 0);
    EXPECT_TRUE(link->m_Options.bErrorRecorded);
    const std::vector<const char*> speedRow = {"Speed Reconfig", nullptr, "N/A", "8 GT/s", "8 GT/s", "x8", "x4"};
    for (int c = 1; c < 8; ++c) {
        if (speedRow[static_cast<std::size_t>(c - 1)]) {
            EXPECT_EQ(page.record(0, c), QString::fromLatin1(speedRow[static_cast<std::size_t>(c - 1)])) << c;
        }
    }
    EXPECT_EQ(page.record(0, 2).toStdString(), initiator);
    const std::string stamp = page.record(0, 0).toStdString();
    EXPECT_EQ(m_output, stamp + " Speed Reconfig - Initiator " + initiator +
                            "  - from N/A - to 8 GT/s -> Link reconfigured in 8 GT/s- link width from x8 - to x4 ");

    // Long reconfiguration to the file: upper-case hexadecimal initiator, a line end, the newest on top.
    m_output.clear();
    page.form().checkBoxLogErrors->setChecked(true);
    link->m_Options.bLongReconfig = true;
    link->m_Options.bShortReconfig = false;
    EXPECT_EQ(page.LogWidthSpeedReconfig(4, 2, 2, 2, 1, root), 0);
    EXPECT_EQ(page.LogWidthReconfig(4, 5, 9, root), 0);
    EXPECT_TRUE(m_output.empty());
    EXPECT_EQ(page.m_pErrorLogModel->rowCount(), 3);
    EXPECT_EQ(page.record(0, 1), QStringLiteral("Long Reconfig"));
    EXPECT_EQ(page.record(0, 5), QStringLiteral("N/A"));
    EXPECT_EQ(page.record(1, 1), QStringLiteral("longReconfig Reconfig"));
    const std::string file = readFile(m_work.file("LinkControlErrors.txt"));
    const std::string upper = upperName.toStdString() + " (0,1)";
    const std::string first = page.record(1, 0).toStdString() + " longReconfig Reconfig - Initiator " + upper +
                              " - from x8 - to x2 -> link reconfigured in x2  - from link speed 8 GT/s - to 5 GT/s\n";
    const std::string second = page.record(0, 0).toStdString() + " Long Reconfig - Initiator " + upper +
                               " - from x8 - to x12 -> link reconfigured in N/A \n";
    EXPECT_EQ(file, first + second);

    // Clear Errors empties the table and clears the flag of every port.
    for (CPCIELink* each : page.m_vecPCIELinks)
        each->m_Options.bErrorRecorded = true;
    page.form().pushButtonClearErrors->click();
    EXPECT_EQ(page.m_pErrorLogModel->rowCount(), 0);
    for (CPCIELink* each : page.m_vecPCIELinks)
        EXPECT_FALSE(each->m_Options.bErrorRecorded);
}

TEST_F(LinkControlTest, ASpeedClickOnTheGraphicsLinkRetrainsItAndAMissedChangeIsRecorded)
{
    TestLinkPage page;
    page.show();
    const int root = page.rowAt(0, 0x09);
    page.click(root);
    CPCIELink* link = page.m_vecPCIELinks[static_cast<std::size_t>(root)];
    if (!page.form().checkBoxLinkSpeedGen3->isEnabled())
        GTEST_SKIP() << "the port offers no 8 GT/s";
    page.form().checkBoxLinkSpeedGen3->click();
    int speed = 6;
    ASSERT_TRUE(link->GetPCIELinkSpeed(&speed));
    if (speed == 2)
        EXPECT_TRUE(page.form().checkBoxLinkSpeedGen3->isChecked());
    else
        EXPECT_GE(page.m_pErrorLogModel->rowCount(), 1) << "a change that did not reach 8 GT/s is recorded";
}

} // namespace
} // namespace hvx::test
