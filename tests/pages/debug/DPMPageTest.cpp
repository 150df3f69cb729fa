// The per-component DPM page on the scripted device: the component records, the table and its editors, the
// test modes' sweep settings.
#include "DPMPageFixture.h"

#include "platform/Platform.h"

#include <QSpinBox>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

// Power-state indexes of the components: GFX Clk and SCLK 0, MCLK 1, VDDC 2, PCIE 4, SOC Clk 13.
constexpr std::uint32_t kGfx = 0, kMclk = 1, kVddc = 2, kPcie = 4, kSoc = 13;

TEST_F(DPMPageTest, ComponentsInProbingOrderWithNamesLevelsAndState)
{
    gavrel().indexes[kVddc] = dpmIndex(2);
    gavrel().indexes[kGfx] = dpmIndex(3, 2);
    gavrel().indexes[kMclk] = dpmIndex(5, 1);
    gavrel().indexes[kMclk].activeLevels.erase(3);
    gavrel().indexes[kMclk].unforced = 0;
    gavrel().indexes[kMclk].stateByte = 0;
    m_system.gpu.voltage->rails[5].caps = 1; // voltage id 4 (rail 5) reports itself as VDDNB
    TestDPMPage& page = openPage();
    ASSERT_EQ(page.m_nComponentCount, 3);
    EXPECT_EQ(page.m_nMaxLevelCount, 5u);
    const DPMComponent* c = page.m_Components;
    // GFX Clk has levels, so SCLK (the same firmware index here) is never listed; LCLK answers no levels.
    EXPECT_EQ(c[0].displayName, QStringLiteral(" VDDNB "));
    EXPECT_TRUE(c[0].isVoltageRail);
    EXPECT_EQ(c[1].componentId, 9);
    EXPECT_EQ(c[1].displayName, QStringLiteral(" GFX Clk "));
    EXPECT_EQ(c[1].levelTexts, (QStringList{"100 MHz", "200 MHz", "300 MHz"}));
    EXPECT_EQ(c[1].currentLevel, 2);
    EXPECT_TRUE(c[1].dpmEnabled);
    EXPECT_TRUE(c[1].forceSupported);
    EXPECT_FALSE(c[1].forced);
    EXPECT_TRUE(c[1].levelMaskEditable);
    EXPECT_EQ(c[2].componentId, 3);
    EXPECT_EQ(c[2].levelEnabled, (std::vector<bool>{true, true, true, false, true}));
    EXPECT_TRUE(c[2].forced);
    EXPECT_FALSE(c[2].levelMaskEditable);
    // Sweep settings belong to the position: a rebuild without reset keeps them even when the list shrinks.
    page.m_Components[1].sweepBase = 55;
    page.m_Components[2].sweepBase = 77;
    page.m_Components[2].sweepEnabled = true;
    gavrel().indexes.erase(kVddc);
    page.BuildComponentList(false);
    ASSERT_EQ(page.m_nComponentCount, 2);
    EXPECT_EQ(page.m_Components[1].componentId, 3);
    EXPECT_EQ(page.m_Components[1].sweepBase, 55);
    EXPECT_EQ(page.m_Components[2].sweepBase, 77);
    // Without the capability bit the rail is VDDC.
    gavrel().indexes[kVddc] = dpmIndex(2);
    m_system.gpu.voltage->rails[5].caps = 0;
    page.BuildComponentList(false);
    EXPECT_EQ(page.m_Components[0].displayName, QStringLiteral(" VDDC "));
    page.BuildComponentList(true);
    EXPECT_EQ(page.m_Components[1].sweepBase, 30);
    EXPECT_FALSE(page.m_Components[1].sweepEnabled);
    // Nothing with levels: no columns and no level rows.
    gavrel().indexes.clear();
    page.BuildComponentList(false);
    EXPECT_EQ(page.m_nComponentCount, 0);
    EXPECT_EQ(page.m_nMaxLevelCount, 0u);
}

TEST_F(DPMPageTest, AFailedLevelTextIsEmptyNotThePreviousOne)
{
    gavrel().indexes[kGfx] = dpmIndex(3);
    gavrel().indexes[kGfx].infoTexts.resize(1);
    TestDPMPage& page = openPage();
    ASSERT_EQ(page.m_nComponentCount, 1);
    EXPECT_EQ(page.m_Components[0].levelTexts, (QStringList{"100 MHz", "", ""}));
    EXPECT_EQ(page.m_Components[0].displayName, QStringLiteral(" GFX Clk "));
}

TEST_F(DPMPageTest, TableRowsCellsMarksAndNestButtons)
{
    gavrel().indexes[kGfx] = dpmIndex(3, 1);
    gavrel().indexes[kMclk] = dpmIndex(5);
    gavrel().indexes[kMclk].activeLevels.erase(4);
    gavrel().indexes[kMclk].stateByte = 0;
    gavrel().indexes[kMclk].off = 1; // no force
    TestDPMPage& page = openPage();
    QStandardItemModel& model = *page.m_pModel;
    ASSERT_EQ(model.rowCount(), 10);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral(" GFX Clk "));
    EXPECT_EQ(model.headerData(4, Qt::Vertical).toString(), QStringLiteral("DPM Level 4"));
    EXPECT_EQ(model.headerData(5, Qt::Vertical).toString(), QStringLiteral("Sweep Interval Base"));
    EXPECT_EQ(model.headerData(9, Qt::Vertical).toString(), QStringLiteral("Force to DPM Level"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("300 MHz"));
    EXPECT_EQ(model.item(3, 0), nullptr);
    EXPECT_EQ(model.item(1, 0)->background().color(), QColor(Qt::green));
    EXPECT_EQ(model.item(4, 1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(model.item(4, 1)->foreground().color(), QColor(Qt::darkRed));
    EXPECT_FALSE(model.item(4, 1)->isEnabled());
    EXPECT_TRUE(model.item(4, 0 + 0) == nullptr);
    EXPECT_EQ(cell(5, 0), QStringLiteral("0 msec")); // Random mode: no sweep, no interval
    EXPECT_EQ(cell(8, 0), QStringLiteral("Enabled"));
    EXPECT_EQ(cell(9, 0), QStringLiteral("Unforced"));
    EXPECT_FALSE(model.item(9, 1)->isEnabled());
    EXPECT_TRUE(page.form().radioButton_Nest1->isEnabled());
    // One component: the nested modes need two.
    gavrel().indexes.erase(kMclk);
    page.AutoRefresh();
    EXPECT_FALSE(page.form().radioButton_Nest1->isEnabled());
    EXPECT_FALSE(page.form().radioButton_Nest2->isEnabled());
    // An editable level unchecked sends the level switch and keeps the new mask.
    gavrel().script.calls.clear();
    model.item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(gavrel().script.calls, (std::vector<std::string>{"SetDPMStateEnable(0,0,0)"}));
    EXPECT_FALSE(page.m_Components[0].levelEnabled[0]);
}

TEST_F(DPMPageTest, ForcedLevelPickActsAtOnceWaitsAndCommits)
{
    gavrel().indexes[kGfx] = dpmIndex(3);
    TestDPMPage& page = openPage();
    DPMDelegate* delegate = static_cast<DPMDelegate*>(page.form().tableView_DPMStates->itemDelegate());
    const QModelIndex force = page.m_pModel->index(3 + 4, 0);
    QWidget* editor = delegate->createEditor(page.form().tableView_DPMStates->viewport(), QStyleOptionViewItem(),
                                             force);
    auto* combo = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(combo, nullptr);
    gavrel().script.calls.clear();
    delegate->setEditorData(editor, force);
    EXPECT_FALSE(page.m_pRefreshTimer->isActive());
    EXPECT_TRUE(takeCalls().empty()); // filling and the first index do not act
    auto& clock = hvx::platform::Platform::current().clock();
    const std::uint64_t before = clock.monotonicNanoseconds();
    combo->setCurrentIndex(3);
    EXPECT_GE(clock.monotonicNanoseconds() - before, 300000000u);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"ForceDPMState(0,2)"}));
    EXPECT_EQ(page.m_pModel->item(2, 0)->background().color(), QColor(Qt::green));
    delegate->setModelData(editor, page.m_pModel, force);
    EXPECT_EQ(page.m_Components[0].currentLevel, 2);
    EXPECT_FALSE(page.m_Components[0].dpmEnabled);
    EXPECT_EQ(cell(7, 0), QStringLiteral("300 MHz"));
    EXPECT_TRUE(page.m_pRefreshTimer->isActive());
    // "Unforced" releases.
    combo->setCurrentIndex(0);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"UnForceDPMState(0)"}));
    delete editor;
    // A refused force shows its box.
    gavrel().script.answers["ForceDPMState"] = {1};
    page.ForceDPMLevel(9, 1);
    ASSERT_FALSE(m_dpmDialogs.shown.empty());
    EXPECT_EQ(m_dpmDialogs.shown.back().text, "Unable to force dpm state");
    EXPECT_EQ(m_dpmDialogs.shown.back().title, "Halvex");
}

TEST_F(DPMPageTest, IntervalEditStoresTheValueAndAbandonRestartsTheRefresh)
{
    gavrel().indexes[kGfx] = dpmIndex(3);
    TestDPMPage& page = openPage();
    page.m_Components[0].sweepEnabled = true;
    page.ApplyTestMode(true);
    DPMDelegate* delegate = static_cast<DPMDelegate*>(page.form().tableView_DPMStates->itemDelegate());
    const QModelIndex base = page.m_pModel->index(3, 0);
    QWidget* editor = delegate->createEditor(page.form().tableView_DPMStates->viewport(), QStyleOptionViewItem(),
                                             base);
    auto* spin = qobject_cast<QSpinBox*>(editor);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 10000);
    delegate->setEditorData(editor, base);
    EXPECT_EQ(spin->value(), 30);
    spin->setValue(250);
    delegate->setModelData(editor, page.m_pModel, base);
    EXPECT_EQ(page.m_Components[0].sweepBase, 250);
    EXPECT_EQ(cell(3, 0), QStringLiteral("250 msec"));
    EXPECT_TRUE(page.m_bIntervalsEdited);
    EXPECT_TRUE(page.m_pRefreshTimer->isActive());
    // Escape: the editor closes without a commit and the refresh runs again.
    delegate->setEditorData(editor, base);
    EXPECT_FALSE(page.m_pRefreshTimer->isActive());
    emit delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    EXPECT_TRUE(page.m_pRefreshTimer->isActive());
    EXPECT_EQ(page.m_Components[0].sweepBase, 250);
    delete editor;
}

TEST_F(DPMPageTest, ModesDeriveSweepBasesAndRanges)
{
    gavrel().indexes[kGfx] = dpmIndex(2);
    gavrel().indexes[kMclk] = dpmIndex(3);
    TestDPMPage& page = openPage();
    ASSERT_EQ(page.m_nComponentCount, 2);
    page.m_Components[0].sweepEnabled = true;
    page.m_Components[1].sweepEnabled = true;
    struct Row {
        QRadioButton* mode;
        std::int32_t first, second;
    } rows[] = {
        {page.form().radioButton_Nest1, 30, 120},
        {page.form().radioButton_Nest2, 180, 30},
        {page.form().radioButton_Random, 30, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode->text().toStdString());
        row.mode->setChecked(true);
        EXPECT_EQ(page.m_Components[0].sweepBase, row.first);
        EXPECT_EQ(page.m_Components[1].sweepBase, row.second);
        EXPECT_EQ(page.m_Components[0].sweepRange, 0);
    }
    // Nest I: only the first sweeping component's base cell is enabled.
    page.form().radioButton_Nest1->setChecked(true);
    EXPECT_TRUE(page.m_pModel->item(3, 0)->isEnabled());
    EXPECT_FALSE(page.m_pModel->item(3, 1)->isEnabled());
    page.form().radioButton_Script->setChecked(true);
    EXPECT_FALSE(page.m_Components[0].sweepEnabled);
    EXPECT_EQ(page.m_Components[1].sweepBase, 0);
    EXPECT_TRUE(page.form().pushButton_Step->isEnabled());
}

TEST_F(DPMPageTest, LongNestedChainsStopAtTheLargestInterval)
{
    // Nine chained components of 16 enabled levels: 30 × 32^8 overflows 32 bits many times over.
    const std::uint32_t indexes[] = {kGfx, kMclk, kPcie, 5, 6, 7, kSoc, 17, 18};
    for (std::uint32_t index : indexes)
        gavrel().indexes[index] = dpmIndex(16);
    TestDPMPage& page = openPage();
    ASSERT_EQ(page.m_nComponentCount, 9);
    for (int i = 0; i < 9; ++i)
        page.m_Components[i].sweepEnabled = true;
    page.form().radioButton_Nest1->setChecked(true);
    EXPECT_EQ(page.m_Components[0].sweepBase, 30);
    EXPECT_EQ(page.m_Components[1].sweepBase, 960);
    for (int i = 2; i < 9; ++i)
        EXPECT_EQ(page.m_Components[i].sweepBase, 10000) << i;
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

TEST_F(DPMPageTest, UnusableDeviceOffersEnablePageAndTheRefreshKeepsTheClickedCell)
{
    gavrel().indexes[0] = dpmIndex(3);
    start();
    TestDPMPage page(nullptr, 0);
    page.show();
    auto& f = page.form();
    // No firmware state to confirm the device: disabled, with "Enable Page" and no refresh.
    ASSERT_EQ(f.comboBox_DeviceSelect->count(), 1);
    EXPECT_FALSE(f.pushButton_Start->isEnabled());
    EXPECT_FALSE(f.pushButton_Enable->isHidden());
    EXPECT_EQ(f.pushButton_Enable->text(), QStringLiteral("Enable Page"));
    EXPECT_FALSE(page.m_pRefreshTimer->isActive());
    EXPECT_EQ(page.m_nComponentCount, 0);
    // The sample script is in the editor.
    EXPECT_EQ(f.plainTextEdit_Script->toPlainText(), SampleDPMScript());
    f.pushButton_Enable->click();
    EXPECT_EQ(f.pushButton_Enable->text(), QStringLiteral("Disable Page"));
    EXPECT_TRUE(page.m_pRefreshTimer->isActive());
    EXPECT_EQ(page.m_pRefreshTimer->interval(), 0);
    page.AutoRefresh();
    EXPECT_EQ(page.m_nComponentCount, 1);
    EXPECT_EQ(page.m_pRefreshTimer->interval(), 750);
    // A clicked cell is selected again after each refresh while it lies inside the table.
    const QModelIndex clicked = page.m_pModel->index(2, 0);
    QMetaObject::invokeMethod(&page, "on_tableView_DPMStates_clicked", Qt::DirectConnection,
                              Q_ARG(QModelIndex, clicked));
    page.AutoRefresh();
    EXPECT_TRUE(f.tableView_DPMStates->selectionModel()->isSelected(page.m_pModel->index(2, 0)));
    f.pushButton_Enable->click();
    EXPECT_EQ(f.pushButton_Enable->text(), QStringLiteral("Enable Page"));
    EXPECT_EQ(page.m_pModel->rowCount(), 0);
    EXPECT_FALSE(page.m_pRefreshTimer->isActive());
    EXPECT_TRUE(page.IsSupported());
}

TEST_F(DPMPageTest, ADeviceWithoutGfxOrSclkLevelsIsNotListed)
{
    start();
    TestDPMPage page(nullptr, 0);
    EXPECT_FALSE(page.IsSupported());
    page.show();
    EXPECT_EQ(page.form().comboBox_DeviceSelect->count(), 0);
    EXPECT_TRUE(page.form().plainTextEdit_Script->toPlainText().isEmpty());
    EXPECT_TRUE(page.form().pushButton_Enable->isHidden());
}

} // namespace
} // namespace hvx::test
