// The clock tree on the demo machine's Tarsa21: its rows and frequencies are the clock blocks the machine
// models, PLL by PLL and slice by slice.
#include "ClockPageFixture.h"

#include "api/ApiFixture.h"
#include "clock/ClockItemWidget.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/ClockBlockModel.h"
#include "ui_GPUClockWidget.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTreeWidget>

#include <unistd.h>

namespace hvx::test {
namespace {

class ClockTreeDemoTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        ensureApplication();
        ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
        m_previousDialogs = hvx::app::InstallDialogs(&m_dialogs);
    }
    void TearDown() override
    {
        m_page.reset();
        hvx::app::InstallDialogs(m_previousDialogs);
        (void)::chdir(sourceDir().c_str());
        ApiTest::TearDown();
    }
    static QString number(std::uint32_t tenKilohertz)
    {
        return QStringLiteral("        %1").arg(tenKilohertz / 100.0, 0, 'f', 2);
    }

    TempDir m_work;
    DialogRecorder m_dialogs;
    hvx::app::Dialogs* m_previousDialogs = nullptr;
    std::unique_ptr<TestClockPage> m_page;
};

TEST_F(ClockTreeDemoTest, TreeRowsAreTheModelledPllsAndSlices)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    m_page = std::make_unique<TestClockPage>();
    m_page->InitializeGUI();
    ASSERT_TRUE(m_page->m_bTreeDeviceSelected);
    EXPECT_TRUE(m_dialogs.shown.empty());
    hvx::platform::sim::RegisterSpace* regs = m_machine->space("gpu-registers");
    ASSERT_NE(regs, nullptr);
    QTreeWidget* tree = m_page->Form()->treeWidgetClocks;
    int plls = 0, slices = 0;
    bool memory = false;
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem* item = tree->topLevelItem(t);
        const std::string name = item->text(0).trimmed().toStdString();
        SCOPED_TRACE(name);
        if (name == "MCLK") {
            memory = true;
            EXPECT_EQ(item->childCount(), 0);
            continue;
        }
        auto model = hvx::platform::sim::ClockBlockModel::find(*regs, name);
        ASSERT_NE(model, nullptr);
        ++plls;
        EXPECT_EQ(item->text(2), number(model->vco()));
        ASSERT_EQ(static_cast<std::size_t>(item->childCount()), model->spec().slices.size());
        for (int c = 0; c < item->childCount(); ++c) {
            EXPECT_EQ(item->child(c)->text(2), number(model->sliceOutput(static_cast<std::size_t>(c)))) << c;
            EXPECT_GT(model->sliceOutput(static_cast<std::size_t>(c)), 0u);
            ++slices;
        }
    }
    EXPECT_GT(plls, 0);
    EXPECT_EQ(slices, m_page->m_pClockListModel->rowCount());
    EXPECT_TRUE(memory);
}

} // namespace
} // namespace hvx::test
