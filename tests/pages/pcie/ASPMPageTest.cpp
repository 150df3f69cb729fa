// The ASPM page: rows and cells from the entries of the ASPM device list, the timer texts, controls that
// load an entry without writing, writes that reach only the selected entry, and the page on the demo
// machine.
#include "PciePageFixture.h"

#include "pcie/ASPMPage.h"
#include "ui_ASPMPage.h"

#include "links/ASPMDeviceList.h"
#include "pci/PCIDevice.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

// An entry with its answers in fields; every write is recorded (and changes what it reads back).
class ScriptedASPM : public CASPMBase {
public:
    explicit ScriptedASPM(std::string name) : m_name(std::move(name)) {}
    bool supported[4] = {true, true, true, true};
    bool enabled[4] = {false, false, false, false};
    bool timers = true;
    bool currentKnown = true;
    int l0sCode = 1, l1Code = 2;
    bool throwOnName = false;
    std::uint8_t secondary = 0xFF;
    std::vector<std::string> writes;

    bool IsASPML0sSupported() override { return supported[0]; }
    bool IsASPML1Supported() override { return supported[1]; }
    bool IsASPML11Supported() override { return supported[2]; }
    bool IsASPML12Supported() override { return supported[3]; }
    void SetASPML0sEnable(bool e) override { set(0, e, "L0s"); }
    void SetASPML1Enable(bool e) override { set(1, e, "L1"); }
    bool SetASPML11Enable(bool e) override { return set(2, e, "L1.1"); }
    bool SetASPML12Enable(bool e) override { return set(3, e, "L1.2"); }
    bool IsASPML0sEnabled() override { return enabled[0]; }
    bool IsASPML1Enabled() override { return enabled[1]; }
    bool IsASPML11Enabled() override { return enabled[2]; }
    bool IsASPML12Enabled() override { return enabled[3]; }
    bool SetASPML1InactivityTimer(unsigned code) override
    {
        writes.push_back("L1Timer=" + std::to_string(code));
        l1Code = static_cast<int>(code);
        return true;
    }
    bool SetASPML0sInactivityTimer(unsigned code) override
    {
        writes.push_back("L0sTimer=" + std::to_string(code));
        l0sCode = static_cast<int>(code);
        return true;
    }
    bool GetASPML1InactivityTimer(int* code, std::int32_t* value) override { return current(true, l1Code, code, value); }
    bool GetASPML0sInactivityTimer(int* code, std::int32_t* value) override
    {
        return current(false, l0sCode, code, value);
    }
    bool IsInactivityTimerSupported() override { return timers; }
    void GetName(char* buffer, std::size_t capacity) override
    {
        if (throwOnName)
            throw std::runtime_error("entry went away");
        std::strncpy(buffer, m_name.c_str(), capacity - 1);
    }
    bool GetSecondaryBusNumber(std::uint8_t* bus) override
    {
        *bus = secondary;
        return secondary != 0xFF;
    }
    void withTables()
    {
        m_L0sInactivityTable = {{0, 40}, {1, 1000}, {2, -1}};
        m_L1InactivityTable = {{0, 999}, {1, 999999}, {2, 1000000}, {3, 4000000}};
    }

private:
    bool set(int state, bool e, const char* name)
    {
        writes.push_back(std::string(name) + (e ? "=on" : "=off"));
        enabled[state] = e;
        return true;
    }
    bool current(bool l1, int code, int* out, std::int32_t* value)
    {
        if (!timers || !currentKnown)
            return false;
        *out = code;
        return l1 ? GetASPML1InactivityEntry(code, value) : GetASPML0sInactivityEntry(code, value);
    }
    std::string m_name;
};

// The page with the entries of the test in its list (besides those the machine has).
class TestASPMPage : public CASPMPage {
public:
    std::vector<CASPMBase*> entries; // handed to the list, which owns them
    using CASPMPage::m_bListBuilt;
    using CASPMPage::m_pASPMDeviceList;
    using CASPMPage::m_pModel;
    using CASPMPage::m_vGfxDevices;
    Ui::CASPMPageClass& ui() { return *m_pUi; }
    QString cell(int row, int column) const { return m_pModel->index(row, column).data(Qt::EditRole).toString(); }
    void click(int row) { emit m_pUi->treeView->clicked(m_pModel->index(row, 0)); }

protected:
    CASPMDeviceList* CreateDeviceList() override
    {
        auto* list = new CASPMDeviceList();
        list->m_ASPMDevices = entries;
        entries.clear();
        return list;
    }
};

class ASPMPageTest : public PciePageTest {
protected:
    void SetUp() override
    {
        PciePageTest::SetUp();
        install(); // a host bridge and nothing else: the list holds the test's entries only
    }
};

TEST(ASPMTimerText, FollowsTheUnitRule)
{
    struct Case {
        std::uint32_t time;
        const char* text;
    };
    for (const Case& c : {Case{0xFFFFFFFFu, "Disabled"}, Case{40, "40 ns"}, Case{999, "999 ns"}, Case{1000, "1 us"},
                          Case{999999, "999 us"}, Case{1000000, "1 ms"}, Case{1500000, "1 ms"},
                          Case{4000000, "4 ms"}})
        EXPECT_EQ(CASPMPage::TimerText(c.time), QString::fromLatin1(c.text)) << c.time;
}

TEST_F(ASPMPageTest, RowsShowEveryEntrysNumbersCapabilitiesEnablesAndTimers)
{
    TestASPMPage page;
    auto* timed = new ScriptedASPM("RC GFX");
    timed->withTables();
    timed->m_nSegment = 1;
    timed->m_nBus = 0x1A;
    timed->m_nDevFn = (3 << 3) | 1;
    timed->secondary = 0x1B;
    timed->enabled[1] = true;
    auto* generic = new ScriptedASPM("Generic");
    generic->timers = false;
    generic->supported[2] = generic->supported[3] = false;
    auto* absent = new ScriptedASPM("NB-SB");
    absent->withTables();
    absent->currentKnown = false;
    page.entries = {timed, generic, absent};
    page.show();

    ASSERT_EQ(page.m_pModel->rowCount(), 3);
    ASSERT_EQ(page.m_pModel->columnCount(), 16);
    EXPECT_EQ(page.m_pModel->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Sec Bn"));
    EXPECT_EQ(page.m_pModel->headerData(15, Qt::Horizontal).toString(), QStringLiteral("L1 Timer"));
    EXPECT_EQ(page.ui().treeView->columnWidth(8), 60);
    const std::vector<std::vector<const char*>> expected = {
        {"RC GFX", "1", "1A", "3", "1", "1B", "yes", "yes", "yes", "yes", "no", "yes", "no", "no", "1 us", "1 ms"},
        {"Generic", "0", "N/A", "N/A", "N/A", "N/A", "yes", "yes", "no", "no", "no", "no", "no", "no", "N/A", "N/A"},
        {"NB-SB", "0", "N/A", "N/A", "N/A", "N/A", "yes", "yes", "yes", "yes", "no", "no", "no", "no", "N/A", "N/A"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(page.cell(r, c), QString::fromLatin1(expected[r][c])) << r << "," << c;

    // Row 0 is loaded into the controls without a write.
    EXPECT_TRUE(timed->writes.empty());
    EXPECT_TRUE(page.ui().checkBoxL1Enabled->isChecked());
    EXPECT_FALSE(page.ui().checkBoxL0sEnabled->isChecked());
    ASSERT_EQ(page.ui().comboBoxL0sInactivityTimer->count(), 3);
    EXPECT_EQ(page.ui().comboBoxL0sInactivityTimer->itemText(2), QStringLiteral("Disabled"));
    EXPECT_EQ(page.ui().comboBoxL0sInactivityTimer->currentIndex(), 1);
    EXPECT_EQ(page.ui().comboBoxL1InactivityTimer->currentText(), QStringLiteral("1 ms"));
}

TEST_F(ASPMPageTest, SelectingARowLoadsItsControlsAndEachControlWritesOnlyThatEntry)
{
    TestASPMPage page;
    auto* first = new ScriptedASPM("A");
    first->withTables();
    first->enabled[0] = first->enabled[2] = true;
    auto* second = new ScriptedASPM("B");
    second->timers = false;
    second->supported[0] = second->supported[3] = false;
    page.entries = {first, second};
    page.show();
    ASSERT_TRUE(page.ui().checkBoxL0sEnabled->isChecked());

    page.click(1);
    EXPECT_TRUE(first->writes.empty());
    EXPECT_TRUE(second->writes.empty()) << "loading a row writes nothing to either entry";
    EXPECT_FALSE(page.ui().checkBoxL0sEnabled->isEnabled()) << "no state of the previous row is carried over";
    EXPECT_FALSE(page.ui().checkBoxL0sEnabled->isChecked());
    EXPECT_FALSE(page.ui().checkBoxL1_2Enabled->isEnabled());
    EXPECT_TRUE(page.ui().checkBoxL1Enabled->isEnabled());
    EXPECT_FALSE(page.ui().comboBoxL0sInactivityTimer->isEnabled());
    EXPECT_EQ(page.ui().comboBoxL1InactivityTimer->count(), 0);

    page.ui().checkBoxL1Enabled->click();
    EXPECT_EQ(second->writes, std::vector<std::string>{"L1=on"});
    EXPECT_EQ(page.cell(1, 11), QStringLiteral("yes"));
    page.ui().checkBoxL1_1Enabled->click();
    EXPECT_EQ(second->writes.back(), "L1.1=on");

    page.click(0);
    page.ui().comboBoxL1InactivityTimer->setCurrentIndex(3);
    page.ui().checkBoxL1_2Enabled->click();
    page.ui().checkBoxL0sEnabled->click();
    EXPECT_EQ(first->writes, (std::vector<std::string>{"L1Timer=3", "L1.2=on", "L0s=off"}));
    EXPECT_EQ(page.cell(0, 15), QStringLiteral("4 ms"));
    EXPECT_EQ(second->writes.size(), 2u);

    // Refresh reloads the controls from the entry, again without writing.
    first->enabled[0] = true;
    page.ui().pushButtonRefresh->click();
    EXPECT_TRUE(page.ui().checkBoxL0sEnabled->isChecked());
    EXPECT_EQ(first->writes.size(), 3u);
}

TEST_F(ASPMPageTest, AnEmptyListLeavesTheControlsDisabledAndASecondShowBuildsNothing)
{
    TestASPMPage page;
    page.show();
    EXPECT_EQ(page.m_pModel->rowCount(), 0);
    EXPECT_FALSE(page.ui().checkBoxL1Enabled->isEnabled());
    EXPECT_FALSE(page.ui().comboBoxL1InactivityTimer->isEnabled());
    page.ui().pushButtonRefresh->click();
    EXPECT_EQ(page.m_pModel->rowCount(), 0);

    TestASPMPage again;
    again.entries = {new ScriptedASPM("A"), new ScriptedASPM("B")};
    again.show();
    ASSERT_EQ(again.m_pModel->rowCount(), 2);
    CASPMDeviceList* list = again.m_pASPMDeviceList;
    again.stop();
    again.hide();
    again.show();
    EXPECT_EQ(again.m_pASPMDeviceList, list);
    EXPECT_EQ(again.m_pModel->rowCount(), 2);
}

TEST_F(ASPMPageTest, AnExceptionDuringTheBuildKeepsTheRowsSoFarAndIsLogged)
{
    TestASPMPage page;
    auto* broken = new ScriptedASPM("broken");
    broken->throwOnName = true;
    page.entries = {new ScriptedASPM("A"), broken, new ScriptedASPM("C")};
    page.show();
    EXPECT_TRUE(page.m_bListBuilt);
    EXPECT_EQ(page.m_pModel->rowCount(), 1);
    EXPECT_EQ(page.cell(0, 0), QStringLiteral("A"));
    EXPECT_TRUE(logged("CASPMPage::showEvent() - building the ASPM device list failed: entry went away"));
}

TEST_F(PciePageTest, ASPMPageListsTheDemoMachinesLinkEndsAndItsGraphicsEndpoint)
{
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    CASPMPage page;
    page.show();
    auto* model = page.findChild<QTreeView*>(QStringLiteral("treeView"))->model();
    ASSERT_GE(model->rowCount(), 2);
    bool gpu = false;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString().contains(QStringLiteral("GFX 3:0:0")))
            gpu = true;
    std::string rows;
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < 6; ++c)
            rows += model->index(r, c).data().toString().toStdString() + (c == 5 ? "\n" : " ");
    EXPECT_TRUE(gpu) << "the graphics device at 03:00.0 has its entry:\n" << rows;
    EXPECT_TRUE(logged("CASPMPage::DetectELNGfx() - ELN GFX device detected."));
    EXPECT_TRUE(logged("DetectELNGfx(), seg = 0, bn = 3, dn = 0, vendor ID = 0x1002"));
}

} // namespace
} // namespace hvx::test
