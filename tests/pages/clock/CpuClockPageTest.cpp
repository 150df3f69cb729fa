// The CPU clock page on the scripted CPU tree: die and core rows, the die filter, reading and setting
// core clocks, and the page's console behaviour.
#include "ClockPageFixture.h"

#include "clock/CPUClockWidget.h"
#include "clock/CoreClockItemWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

// The page with its rows and form in reach of the tests.
class TestCPUClockWidget : public CCPUClockWidget {
public:
    using CCPUClockWidget::m_bSupported;
    using CCPUClockWidget::m_ClockListItems;
    using CCPUClockWidget::m_CoreItems;
    using CCPUClockWidget::m_Dies;
    template <class T> T* widget(const char* name) { return findChild<T*>(QString::fromLatin1(name)); }
};

class CpuClockPageTest : public ClockPageTest {
protected:
    // One die of two CCDs with four cores each; core i runs at 3000 + i MHz.
    void SetUp() override
    {
        ClockPageTest::SetUp();
        m_system = ScriptedSystem(2, 4);
        for (std::uint32_t core = 0; core < 8; ++core)
            m_system.die.cpuClock->cores[core] = 3000 + core;
        start();
    }
    ScriptedCPUClockControl& cpu() { return *m_system.die.cpuClock; }
    QTreeWidget& tree(TestCPUClockWidget& page) { return *page.widget<QTreeWidget>("treeWidgetCoreClocks"); }
};

TEST_F(CpuClockPageTest, ListsEveryCoreOfTheDieUnderTheDieRowWithTheDiesHandle)
{
    TestCPUClockWidget page;
    page.show();
    ASSERT_TRUE(page.m_bSupported);
    ASSERT_EQ(page.m_Dies, std::vector<std::uint32_t>{m_system.dieHandle});
    ASSERT_EQ(tree(page).topLevelItemCount(), 1);
    QTreeWidgetItem* die = tree(page).topLevelItem(0);
    EXPECT_TRUE(die->isExpanded()) << "a single die is shown expanded";
    EXPECT_EQ(die->text(1), QString()) << "a die row shows nothing until it is set";
    ASSERT_EQ(die->childCount(), 8);
    ASSERT_EQ(page.m_CoreItems.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        CoreClockItemWidget* row = page.m_CoreItems[static_cast<std::size_t>(i)];
        EXPECT_EQ(row->item(), die->child(i));
        EXPECT_EQ(die->child(i)->text(0), QStringLiteral("Core %1").arg(i));
        EXPECT_EQ(row->handle(), m_system.dieHandle);
        EXPECT_EQ(row->coreIndex(), i);
        EXPECT_EQ(die->child(i)->text(1), QStringLiteral("        %1.00").arg(3000 + i));
        EXPECT_EQ(tree(page).itemWidget(die->child(i), 3)->property("text").toString(), QStringLiteral("Set Clock"));
    }
    // The filter box has one checked entry naming the die row.
    auto* model = qobject_cast<QStandardItemModel*>(page.widget<QComboBox>("clockComboBoxList")->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->item(0)->text(), die->text(0));
    EXPECT_EQ(model->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(page.widget<QCheckBox>("checkBoxClocksAutoRefresh")->isChecked());
}

TEST_F(CpuClockPageTest, ClearingADiesFilterEntryHidesItsRowsAndRefreshesSkipThem)
{
    TestCPUClockWidget page;
    page.show();
    auto* model = qobject_cast<QStandardItemModel*>(page.widget<QComboBox>("clockComboBoxList")->model());
    ASSERT_NE(model, nullptr);
    model->item(0)->setCheckState(Qt::Unchecked);
    QTreeWidgetItem* die = tree(page).topLevelItem(0);
    EXPECT_TRUE(die->isHidden());
    for (int i = 0; i < die->childCount(); ++i)
        EXPECT_TRUE(die->child(i)->isHidden()) << i;
    cpu().script.calls.clear();
    page.widget<QPushButton>("pushButtonClocksRefresh")->click();
    EXPECT_TRUE(cpu().script.callsOf("GetCoreClock").empty());

    model->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(die->isHidden());
    EXPECT_FALSE(die->child(5)->isHidden());
    cpu().cores[5] = 4100;
    page.widget<QPushButton>("pushButtonClocksRefresh")->click();
    EXPECT_EQ(cpu().script.callsOf("GetCoreClock").size(), 8u);
    EXPECT_EQ(die->child(5)->text(1), QStringLiteral("        4100.00"));
}

TEST_F(CpuClockPageTest, ADieRowSetsEveryCoreAndACoreRowItsOwnCore)
{
    TestCPUClockWidget page;
    page.show();
    QTreeWidgetItem* dieItem = tree(page).topLevelItem(0);
    auto* dieSpin = qobject_cast<QSpinBox*>(tree(page).itemWidget(dieItem, 2));
    auto* dieSet = qobject_cast<QPushButton*>(tree(page).itemWidget(dieItem, 3));
    ASSERT_TRUE(dieSpin && dieSet);
    EXPECT_FALSE(dieSet->isEnabled());
    EXPECT_EQ(dieSpin->specialValueText(), QStringLiteral("--"));
    EXPECT_EQ(dieSpin->maximum(), 10000);
    dieSpin->setValue(2500);
    EXPECT_TRUE(dieSet->isEnabled());
    dieSpin->setValue(0);
    EXPECT_FALSE(dieSet->isEnabled()) << "a target of 0 cannot be sent";
    dieSpin->setValue(2500);
    cpu().script.calls.clear();
    dieSet->click();
    // Core index 0 with the all-instances flag, then the die row reads core 0 back.
    EXPECT_EQ(cpu().script.callsOf("SetCoreClock"), std::vector<std::string>{"SetCoreClock(2500,0,0,1,0)"});
    EXPECT_EQ(dieItem->text(1), QStringLiteral("        2500.00"));

    CoreClockItemWidget* core3 = page.m_CoreItems[3];
    core3->spinBox()->setValue(1800);
    cpu().script.calls.clear();
    core3->setButton()->click();
    EXPECT_EQ(cpu().script.callsOf("SetCoreClock"), std::vector<std::string>{"SetCoreClock(1800,3,0,0,0)"});
    EXPECT_EQ(cpu().script.callsOf("GetCoreClock"), std::vector<std::string>{"GetCoreClock(3)"});
    EXPECT_EQ(core3->item()->text(1), QStringLiteral("        1800.00"));
}

TEST_F(CpuClockPageTest, AFailedReadShowsZeroAndTheTimerRefreshesOnlyWithAutoRefresh)
{
    TestCPUClockWidget page;
    page.show();
    cpu().cores.erase(6);
    cpu().script.calls.clear();
    QMetaObject::invokeMethod(&page, "TimerUpdate");
    EXPECT_TRUE(cpu().script.calls.empty()) << "auto refresh starts cleared";
    page.widget<QCheckBox>("checkBoxClocksAutoRefresh")->setChecked(true);
    QMetaObject::invokeMethod(&page, "TimerUpdate");
    EXPECT_EQ(cpu().script.callsOf("GetCoreClock").size(), 8u);
    EXPECT_EQ(page.m_CoreItems[6]->item()->text(1), QStringLiteral("        0.00"));
}

TEST_F(CpuClockPageTest, ClaimsNoOptionAndHasNoUsage)
{
    TestCPUClockWidget page;
    const QStringList arguments{"halvex", "-page=39", "-eng=800", "-help"};
    EXPECT_FALSE(page.Parse(arguments));
    ASSERT_EQ(page.Records().size(), 4u);
    for (const auto& record : page.Records())
        EXPECT_FALSE(record.recognised || record.consumed);
    QStringList usage;
    EXPECT_FALSE(page.GetUsage(usage));
    EXPECT_TRUE(usage.isEmpty());
    EXPECT_FALSE(page.StaysInConsole());
    EXPECT_EQ(page.GetToolId(), 2);
    EXPECT_EQ(page.GetName(), QStringLiteral("CPU Clock"));
    EXPECT_TRUE(page.IsSupported());
}

TEST_F(ClockPageTest, TheCpuPageWithoutADieWarnsOnFirstShowAndStaysEmpty)
{
    CCPUClockWidget page;
    EXPECT_FALSE(page.IsSupported());
    page.show();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.shown[0].title, "GPU Clock");
    EXPECT_EQ(m_dialogs.shown[0].text, "Cannot find supported device");
    EXPECT_EQ(page.findChild<QTreeWidget*>(QStringLiteral("treeWidgetCoreClocks"))->topLevelItemCount(), 0);
}

TEST(CoreClockItemWidgetText, FrequencyHasEightBlanksAndTwoDecimals)
{
    EXPECT_EQ(CoreClockItemWidget::FormatFrequency(3600), QStringLiteral("        3600.00"));
    EXPECT_EQ(CoreClockItemWidget::FormatFrequency(0.5), QStringLiteral("        0.50"));
}

} // namespace
} // namespace hvx::test
