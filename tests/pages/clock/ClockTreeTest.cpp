// The clock tree view on the scripted device: rows from the PLL tables, the selection boxes, the refresh
// and its filters, and the row widget's readouts and set request.
#include "ClockPageFixture.h"

#include "clock/ClockItemWidget.h"
#include "ui_GPUClockWidget.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeWidget>

namespace hvx::test {
namespace {

// Control ids of public PLLs 94 and 95; the children are by-id clocks whose control ids equal their public ids.
constexpr std::uint32_t kPllA = 95, kPllB = 96;

class ClockTreeTest : public ClockPageTest {
protected:
    void SetUp() override
    {
        ClockPageTest::SetUp();
        clock().plls[kPllA] = ScriptedPll{0x1, 300000, 10000, 0x2 | 0x10 | 0x8, 0, 0.0, "PLLA", {{24, 0}, {25, 0}, {27, 0}}};
        clock().plls[kPllB] = ScriptedPll{0x1, 200000, 2500, 0x4, 0, 0.0, "PLLB", {{28, 0}, {29, 0}}};
        for (std::uint32_t id : {24u, 25u, 27u, 28u, 29u}) {
            ScriptedClock child{0x3, 10000 * id, 0, 0, 0.0, {}, {}, {}, {id}, "CLK" + std::to_string(id)};
            clock().clocks[id] = child;
        }
        clock().clocks[25].capability = 0x1; // read-only
        clock().clocks[27].status = 0x8;     // off
        clock().clocks[28].status = 0x10;    // bypassed
        clock().domains[1] = ScriptedClock{0x3, 123456, 0, 0, 0.0, {}, {}, {}, {}, "MCLK"};
        start();
    }
    TestClockPage& treePage()
    {
        page().scripted = true;
        page().tree = {gpu()};
        page().InitializeGUI();
        return page();
    }
    QTreeWidget* tree() { return page().Form()->treeWidgetClocks; }
    std::vector<std::string> callsNaming(const std::string& text)
    {
        std::vector<std::string> found;
        for (const std::string& call : clock().script.calls)
            if (call.find(text) != std::string::npos)
                found.push_back(call);
        return found;
    }
};

TEST_F(ClockTreeTest, PllsWithTheirChildrenAndTheMemoryClockMakeTheRows)
{
    TestClockPage& p = treePage();
    ASSERT_EQ(p.m_ClockItems.size(), 8u);
    const std::vector<std::pair<std::string, int>> rows = {{"PLLA  ", 1}, {"CLK24  ", 2}, {"CLK25  ", 2},
                                                           {"CLK27  ", 2}, {"PLLB  ", 1}, {"CLK28  ", 2},
                                                           {"CLK29  ", 2}, {"MCLK  ", 0}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(p.m_ClockItems[i]->Item()->text(0).toStdString(), rows[i].first);
        EXPECT_EQ(p.m_ClockItems[i]->RowKind(), rows[i].second);
    }
    EXPECT_EQ(tree()->topLevelItemCount(), 3);
    EXPECT_TRUE(tree()->topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree()->topLevelItem(0)->childCount(), 3);
    ASSERT_NE(p.m_pClockListModel, nullptr);
    EXPECT_EQ(p.m_pClockListModel->rowCount(), 5);
    EXPECT_EQ(p.m_pClockListModel->item(3)->text(), QStringLiteral("CLK28"));
    EXPECT_EQ(p.m_pViewListModel->rowCount(), 5);
    EXPECT_EQ(p.m_pViewListModel->item(4)->text(), QStringLiteral("Counter(MHz)"));
    // Readouts: PLL power texts joined without blanks, frequencies in MHz after eight blanks.
    EXPECT_EQ(tree()->topLevelItem(0)->text(1), QStringLiteral("POWERED(Bypass)(Full Speed)"));
    EXPECT_EQ(tree()->topLevelItem(0)->text(2), QStringLiteral("        3000.00"));
    EXPECT_EQ(tree()->topLevelItem(0)->text(4), QStringLiteral("        100.00"));
    EXPECT_EQ(tree()->topLevelItem(1)->text(1), QStringLiteral("POWERED DOWN"));
    EXPECT_EQ(tree()->topLevelItem(2)->text(2), QStringLiteral("        1234.56"));
    QTreeWidgetItem* clk24 = tree()->topLevelItem(0)->child(0);
    EXPECT_EQ(clk24->text(2), QStringLiteral("        2400.00"));
    EXPECT_TRUE(clk24->text(5).startsWith(QStringLiteral("        "))); // the counter, in MHz
    EXPECT_EQ(tree()->topLevelItem(0)->child(2)->text(1), QStringLiteral("OFF"));
    EXPECT_EQ(tree()->topLevelItem(1)->child(0)->text(1), QStringLiteral("BYPASS"));
    // Editors only for settable instances.
    EXPECT_NE(p.m_ClockItems[1]->SetButton(), nullptr);
    EXPECT_EQ(p.m_ClockItems[2]->SetButton(), nullptr);
    EXPECT_EQ(tree()->itemWidget(clk24, 8), p.m_ClockItems[1]->SetButton());
}

TEST_F(ClockTreeTest, HiddenRowsAndColumnsAskTheLibraryNothing)
{
    TestClockPage& p = treePage();
    // Unchecking a clock entry hides its row; checking it shows it again.
    p.m_pClockListModel->item(0)->setCheckState(Qt::Unchecked);
    QTreeWidgetItem* clk24 = tree()->topLevelItem(0)->child(0);
    EXPECT_TRUE(clk24->isHidden());
    clock().script.calls.clear();
    QMetaObject::invokeMethod(&p, "on_pushButtonClocksRefresh_clicked", Qt::DirectConnection);
    EXPECT_TRUE(callsNaming("(24").empty());
    EXPECT_FALSE(callsNaming("(25").empty());
    p.m_pClockListModel->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(clk24->isHidden());
    // Every column unchecked: no reads at all.
    for (int row = 0; row < 5; ++row)
        p.m_pViewListModel->item(row)->setCheckState(Qt::Unchecked);
    for (int column = 1; column <= 5; ++column)
        EXPECT_TRUE(tree()->isColumnHidden(column));
    clock().script.calls.clear();
    QMetaObject::invokeMethod(&p, "on_pushButtonClocksRefresh_clicked", Qt::DirectConnection);
    EXPECT_TRUE(clock().script.calls.empty()) << clock().script.calls.front();
}

TEST_F(ClockTreeTest, TimerRefreshesRowsOnlyWhileAutoRefreshIsChecked)
{
    TestClockPage& p = treePage();
    clock().script.calls.clear();
    p.Tick();
    EXPECT_TRUE(clock().script.calls.empty());
    p.Form()->checkBoxClocksAutoRefresh->setChecked(true);
    clock().clocks[24].frequency = 250000;
    p.Tick();
    EXPECT_EQ(tree()->topLevelItem(0)->child(0)->text(2), QStringLiteral("        2500.00"));
}

TEST_F(ClockTreeTest, ARebuildReplacesRowsAndListsAndFreesTheOldOnes)
{
    TestClockPage& p = treePage();
    QPointer<QStandardItemModel> oldClockList = p.m_pClockListModel;
    QPointer<QStandardItemModel> oldViewList = p.m_pViewListModel;
    QPointer<ClockItemWidget> oldRow = p.m_ClockItems.front();
    p.m_pViewListModel->item(0)->setCheckState(Qt::Unchecked);
    clock().plls.erase(kPllB);
    p.BuildClockTree();
    EXPECT_TRUE(oldClockList.isNull());
    EXPECT_TRUE(oldViewList.isNull());
    EXPECT_TRUE(oldRow.isNull());
    EXPECT_EQ(p.m_ClockItems.size(), 5u);
    EXPECT_EQ(p.m_ClockListItems.size(), 3u);
    EXPECT_EQ(p.m_pClockListModel->rowCount(), 3);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(p.m_pViewListModel->item(row)->checkState(), Qt::Checked);
    EXPECT_FALSE(tree()->isColumnHidden(1));
}

TEST_F(ClockTreeTest, TheRowSetsItsInstanceAndReportsFailures)
{
    TestClockPage& p = treePage();
    ClockItemWidget* row = p.m_ClockItems[1]; // CLK24, settable
    QSpinBox* spin = row->TargetSpinBox();
    QPushButton* set = row->SetButton();
    ASSERT_NE(spin, nullptr);
    EXPECT_FALSE(set->isEnabled());
    EXPECT_EQ(spin->specialValueText(), QStringLiteral("--"));
    spin->setValue(10000);
    EXPECT_TRUE(set->isEnabled());
    EXPECT_TRUE(row->ModeSelector()->isEnabled() || row->ModeSelector()->count() == 0);
    clock().script.calls.clear();
    set->click();
    ASSERT_EQ(clock().script.callsOf("SetClk").size(), 1u);
    EXPECT_EQ(clock().script.callsOf("SetClk")[0].rfind("SetClk(24,1000000,", 0), 0u);
    EXPECT_TRUE(m_dialogs.shown.empty());
    EXPECT_EQ(tree()->topLevelItem(0)->child(0)->text(2), QStringLiteral("        10000.00"));
    // Refused by the clock check (5) and failed (1): a box each, then a refresh.
    clock().refused.insert(24);
    set->click();
    clock().refused.clear();
    clock().script.answers["SetClk"] = {0};
    set->click();
    ASSERT_EQ(m_dialogs.shown.size(), 2u);
    EXPECT_EQ(m_dialogs.shown[0].title, "Set Clock");
    EXPECT_EQ(m_dialogs.shown[0].text, "Clock setting pre conditions not met.\n\nPlease check the TOOL log file for errors.!");
    EXPECT_EQ(m_dialogs.shown[1].text, "Failed to set the clock successfully!");
    // Back to 0: the editors are disarmed.
    spin->setValue(0);
    EXPECT_FALSE(set->isEnabled());
}

TEST_F(ClockTreeTest, TargetModesFollowTheCapabilityWord)
{
    TestClockPage& p = treePage();
    // Control capability bits 0x1000 ACG, 0x8000 AFLL, 0x10000 all instances, 0x40000 DFLL, 0x80000 GCEA.
    clock().domains[0] = ScriptedClock{0x3 | 0x1000 | 0x8000 | 0x10000 | 0x40000 | 0x80000, 80000, 0, 0, 0.0,
                                       {}, {}, {}, {}, "SCLK"};
    ClockItemWidget engine(gpu(), tree(), tree()->topLevelItem(0), 0, ClockItemWidget::kInstance, "GFX", 0);
    ASSERT_NE(engine.ModeSelector(), nullptr);
    QStringList modes;
    for (int i = 0; i < engine.ModeSelector()->count(); ++i)
        modes << engine.ModeSelector()->itemText(i);
    EXPECT_EQ(modes, (QStringList{"All Instances", "ACG", "AFLL", "DFLL", "GCEA"}));
    EXPECT_EQ(tree()->itemWidget(engine.Item(), 7), engine.ModeSelector());
    // Another clock offers at most "All Instances"; none of the bits: the selector stays out of the tree.
    ClockItemWidget plain(gpu(), tree(), tree()->topLevelItem(0), 24, ClockItemWidget::kInstance, "X", 0);
    ASSERT_NE(plain.ModeSelector(), nullptr);
    EXPECT_EQ(plain.ModeSelector()->count(), 0);
    EXPECT_EQ(tree()->itemWidget(plain.Item(), 7), nullptr);
    (void)p;
}

} // namespace
} // namespace hvx::test
