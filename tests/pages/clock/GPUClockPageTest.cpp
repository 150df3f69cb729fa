// The GPU clock page itself on the scripted device: device lists, first show, clock tab pages, device
// selection, the update cycle, teardown, and the form's connections by name.
#include "ClockPageFixture.h"

#include "device/Tool.h"
#include "ui_GPUClockWidget.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QTimer>

namespace hvx::test {
namespace {

// A CPU die of a given family (the internal family index its details answer).
class FamilyDie : public CCPUDevice {
public:
    FamilyDie(std::uint32_t index, std::uint32_t familyIndex)
        : CCPUDevice(CDEVICE_TYPE_DIE, index, nullptr), m_family(familyIndex)
    {
    }
    bool GetCPUDetails(std::int32_t item, std::uint32_t& value) override
    {
        if (item != 0)
            return false;
        value = m_family;
        return true;
    }

private:
    std::uint32_t m_family;
};

class GPUClockPageTest : public ClockPageTest {
protected:
    // The classic view of the scripted device: its first-generation handle in the graphics list.
    TestClockPage& classicPage()
    {
        page().scripted = true;
        page().graphics = {m_device};
        return page();
    }
    QStringList tabTitles()
    {
        QStringList titles;
        QTabWidget* tabs = page().Form()->tabWidgetMMClocks;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }
};

TEST_F(GPUClockPageTest, GraphicsDevicesWithAnMQ2HandleAndDiesOfTreeFamiliesGoToTheTreeList)
{
    m_system.adopt();
    // Family 9 (internal index 8) is not served; family 17 (internal index 16) is.
    CTool::Instance().AdoptForTests(std::make_unique<FamilyDie>(1, 8));
    auto* served = CTool::Instance().AdoptForTests(std::make_unique<FamilyDie>(2, 16));
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    EXPECT_TRUE(page().IsSupported());
    EXPECT_TRUE(page().m_GraphicsDevices.empty());
    EXPECT_EQ(page().m_TreeDevices, (std::vector<std::uint32_t>{gpu(), served->GetHandle()}));
    // Once supported, the lists stay as built.
    const auto calls = clock().script.calls.size();
    EXPECT_TRUE(page().IsSupported());
    EXPECT_EQ(page().m_TreeDevices.size(), 2u);
    EXPECT_EQ(clock().script.calls.size(), calls);
}

TEST_F(GPUClockPageTest, FirstShowWithoutADeviceWarnsAndStartsNoTimer)
{
    start();
    page().scripted = true;
    page().InitializeGUI();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.shown[0].title, "GPU Clock");
    EXPECT_EQ(m_dialogs.shown[0].text, "Cannot find supported device");
    EXPECT_FALSE(page().m_pUpdateTimer->isActive());
    EXPECT_EQ(page().Form()->comboBoxDeviceSelect->count(), 0);
    // Not supported: every call walks the lists again.
    const int builds = page().builds;
    page().IsSupported();
    EXPECT_EQ(page().builds, builds + 1);
    // The timer slot does nothing before the page is supported.
    clock().script.calls.clear();
    page().Tick();
    EXPECT_TRUE(clock().script.calls.empty());
}

TEST_F(GPUClockPageTest, ClockTabPagesComeBackWhereTheyWere)
{
    start();
    TestClockPage& p = page();
    QTabWidget* tabs = p.Form()->tabWidgetMMClocks;
    QWidget* eclk = tabs->widget(3);
    p.EnableClockPage(3, "JEZ Clock", false);
    EXPECT_EQ(tabs->count(), 16);
    EXPECT_EQ(tabs->indexOf(eclk), -1);
    p.EnableClockPage(3, "JEZ Clock", false); // disabling a disabled page changes nothing
    p.EnableClockPage(3, "JEZ Clock", true);
    EXPECT_EQ(tabs->indexOf(eclk), 3);
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("JEZ Clock"));
    // With fewer than three pages before it, the page goes to the end.
    for (int index = 1; index < 17; ++index)
        p.EnableClockPage(index, "x", false);
    ASSERT_EQ(tabs->count(), 1);
    p.EnableClockPage(3, "JEZ Clock", true);
    EXPECT_EQ(tabs->indexOf(eclk), 1);
    EXPECT_TRUE(m_dialogs.shown.empty());
    p.EnableClockPage(17, "Nowhere", true);
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, "MM Clocks");
    EXPECT_EQ(m_dialogs.shown[0].text,
              "Internal error. Cannot determine if page \"Nowhere\" is enabled. \nThis page will not be available.");
}

TEST_F(GPUClockPageTest, TabPagesFollowTheDeviceCapabilities)
{
    clock().domains[19] = ScriptedClock{0x3, 96000, 0, 0, 0.0, {}, {}, {}, {}, "SOCCLK"};
    clock().domains[2] = ScriptedClock{0x3, 60000, 0, 0, 0.0, {}, {}, {}, {}, "LCLK"};
    clock().domains[9] = ScriptedClock{0x1, 60000, 0, 0, 0.0, {}, {}, {}, {}, "DISPCLK"}; // readable only
    clock().domains[4] = ScriptedClock{0x3, 80000, 0, 0, 0.0, {}, {}, {}, {}, "DCLK"};
    start();
    classicPage().InitializeGUI();
    EXPECT_EQ(page().Form()->ClockStackedWidget->currentIndex(), 0);
    // SOC, the JOQ tab through its clock domains, the scripted JEZ PLL and LCLK.
    EXPECT_EQ(tabTitles(), (QStringList{"SOC Clock", "JOQ Clock", "JEZ PLL Clock", "LCLK"}));
    EXPECT_FALSE(page().Form()->spinBoxMaxVCO->isVisibleTo(&page()));
    EXPECT_FALSE(page().Form()->groupBoxPreferential->isVisibleTo(&page()));
    EXPECT_FALSE(page().Form()->SOCClkDSProfGroupBox->isVisibleTo(&page()));
    EXPECT_FALSE(page().Form()->pushButtonSetSOCCLK->isEnabled());
    EXPECT_FALSE(page().Form()->pushButtonSetLCLK->isEnabled());
    EXPECT_TRUE(page().Form()->checkBoxSameClockSettingsForAll->isEnabled() == false);
    EXPECT_TRUE(page().m_pUpdateTimer->isActive());
    EXPECT_EQ(page().m_pUpdateTimer->interval(), 1000);
    // The tree selection boxes belong to the tree view.
    EXPECT_FALSE(page().Form()->clockComboBoxList->isVisibleTo(&page()));
    EXPECT_TRUE(page().Form()->checkBoxClocksAutoRefresh->isChecked());
}

TEST_F(GPUClockPageTest, SelectionSwitchesViewsAndIgnoresTheSameEntry)
{
    start();
    TestClockPage& p = classicPage();
    p.tree = {gpu()};
    p.InitializeGUI();
    QComboBox* box = p.Form()->comboBoxDeviceSelect;
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(p.m_nCurrentDevice, 0);
    EXPECT_FALSE(p.m_bTreeDeviceSelected);
    EXPECT_EQ(p.GetSelectedMQ2Handle(), gpu());
    box->setCurrentIndex(1);
    EXPECT_EQ(p.m_nCurrentDevice, 1);
    EXPECT_TRUE(p.m_bTreeDeviceSelected);
    EXPECT_EQ(p.Form()->ClockStackedWidget->currentIndex(), 1);
    EXPECT_TRUE(p.Form()->clockComboBoxList->isVisibleTo(&p));
    EXPECT_FALSE(p.Form()->checkBoxClocksAutoRefresh->isChecked());
    EXPECT_EQ(p.GetSelectedMQ2Handle(), gpu());
    // The same entry again does nothing.
    clock().script.calls.clear();
    p.SelectDevice(1);
    EXPECT_TRUE(clock().script.calls.empty());
    // Indexes past both lists change nothing.
    p.SelectDevice(2);
    p.SelectDevice(-1);
    EXPECT_EQ(p.m_nCurrentDevice, 1);
    // The classic view again: the labels of the previous device are gone.
    p.Form()->labelCurrentACLK->setText(QStringLiteral("123.00"));
    box->setCurrentIndex(0);
    EXPECT_EQ(p.Form()->ClockStackedWidget->currentIndex(), 0);
    EXPECT_EQ(p.Form()->labelCurrentACLK->text(), QStringLiteral("-"));
}

TEST_F(GPUClockPageTest, StopLeavesNoTimerRunning)
{
    start();
    TestClockPage& p = classicPage();
    p.show();
    ASSERT_TRUE(p.IsInitialized());
    ASSERT_TRUE(p.m_pUpdateTimer->isActive());
    p.m_pProfileTimer->start(10);
    p.stop();
    EXPECT_FALSE(p.m_pUpdateTimer->isActive());
    EXPECT_FALSE(p.m_pProfileTimer->isActive());
    EXPECT_EQ(p.Form()->comboBoxDeviceSelect->count(), 0);
}

// Every slot named on_<object>_<signal> finds exactly one form object with that signal; the slot table has
// its 76 entries in order.
TEST_F(GPUClockPageTest, EverySlotConnectsByNameToOneObjectAndSignal)
{
    const QMetaObject& meta = CGPUClockWidget::staticMetaObject;
    std::vector<QMetaMethod> slotList;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            slotList.push_back(meta.method(i));
    ASSERT_EQ(slotList.size(), 76u);
    EXPECT_EQ(slotList[0].methodSignature(), QByteArray("onClkListModelDataChanged(QModelIndex,QModelIndex)"));
    EXPECT_EQ(slotList[1].methodSignature(), QByteArray("onViewListModelDataChanged(QModelIndex,QModelIndex)"));
    EXPECT_EQ(slotList[47].methodSignature(), QByteArray("on_checkBoxClockCountersEnableObervation_clicked(bool)"));
    EXPECT_EQ(slotList[70].methodSignature(), QByteArray("on_comboBoxDeviceSelect_currentIndexChanged(int)"));
    EXPECT_EQ(slotList[74].methodSignature(), QByteArray("TimerUpdate()"));
    EXPECT_EQ(slotList[75].methodSignature(), QByteArray("ProfTimerUpdate()"));
    CGPUClockWidget page;
    int byName = 0;
    for (const QMetaMethod& slot : slotList) {
        const QByteArray signature = slot.methodSignature();
        if (!signature.startsWith("on_"))
            continue;
        ++byName;
        SCOPED_TRACE(signature.toStdString());
        const QByteArray name = slot.name();
        const int split = name.lastIndexOf('_');
        const QString object = QString::fromLatin1(name.mid(3, split - 3));
        const QByteArray signal = name.mid(split + 1) + signature.mid(signature.indexOf('('));
        const QList<QObject*> objects = page.findChildren<QObject*>(object);
        ASSERT_EQ(objects.size(), 1);
        EXPECT_GE(objects[0]->metaObject()->indexOfSignal(signal.constData()), 0);
    }
    EXPECT_EQ(byName, 72);
}

} // namespace
} // namespace hvx::test
