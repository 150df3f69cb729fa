// The memory margining page on the scripted device: device list and channel count, the check-box rules,
// the start sequence with its workload program and 120-second wait, and the plot action's arguments.
#include "MemoryPageFixture.h"

#include "memory/MemoryMarginingUI.h"
#include "ui_MemoryMarginingUI.h"

#include <gtest/gtest.h>

#include <atomic>

namespace hvx::test {
namespace {

class MemoryMarginingPageTest : public MemoryPageTest {
protected:
    void TearDown() override
    {
        m_margin.reset();
        MemoryPageTest::TearDown();
    }
    CMemoryMarginingUI& page()
    {
        if (!m_margin) {
            m_margin = std::make_unique<CMemoryMarginingUI>();
            m_margin->show();
        }
        return *m_margin;
    }
    Ui::CMemoryMarginWidget& form() { return *page().Form(); }
    std::vector<std::vector<std::string>> callsOf(const std::string& program)
    {
        std::vector<std::vector<std::string>> calls;
        for (const auto& call : programCalls())
            if (call.first == program)
                calls.push_back(call.second);
        return calls;
    }
    std::unique_ptr<CMemoryMarginingUI> m_margin;
};

TEST_F(MemoryMarginingPageTest, ListsGddr6DevicesAndCountsTheirChannels)
{
    mc().channelText = "A0A1B0B1C0C1D0D1";
    start();
    EXPECT_TRUE(page().IsSupported());
    EXPECT_EQ(form().SelectDeviceComboBox->count(), 1);
    EXPECT_EQ(page().ChannelCount(), 8u);
    EXPECT_TRUE(m_dialogs.shown.empty());
    EXPECT_EQ(page().GetToolId(), 51);
    EXPECT_EQ(page().GetName().toStdString(), "Memory Margining");
    EXPECT_EQ(form().EDCThresholdLineEdit->text().toStdString(), "50");
    EXPECT_FALSE(form().StartMarginTestButton->isEnabled());
    EXPECT_FALSE(form().PlotDiagram->isEnabled());
}

TEST_F(MemoryMarginingPageTest, NoGddr6DeviceWarnsAndTheStartTouchesNothing)
{
    mc().memoryTypeCode = 6; // HBM
    start();
    EXPECT_FALSE(page().IsSupported());
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.shown[0].title, "Memory Margining");
    EXPECT_EQ(m_dialogs.shown[0].text, "Cannot find device");
    EXPECT_EQ(form().SelectDeviceComboBox->count(), 0);
    form().RXCheckBox->setChecked(true);
    mc().script.calls.clear();
    form().StartMarginTestButton->click();
    form().PlotDiagram->click();
    EXPECT_TRUE(runCalls().empty());
    EXPECT_TRUE(programCalls().empty());
}

TEST_F(MemoryMarginingPageTest, UnreadableChannelNamesWarnAndKeepTheCount)
{
    mc().channelTextKnown = false;
    start();
    page();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, "Memory Margining");
    EXPECT_EQ(m_dialogs.shown[0].text, "Cannot find channels");
    EXPECT_EQ(page().ChannelCount(), 0u);
}

TEST_F(MemoryMarginingPageTest, CheckBoxRules)
{
    start();
    auto& f = form();
    f.GPUVrefLineEdit->setText("4");
    f.DRAMVrefOffsetLineEdit->setText("5");
    f.PhaseOffsetLineEdit->setText("6");

    // Run To Max alone: nothing changes, start stays disabled.
    f.RunToMaxCheckBox->setChecked(true);
    EXPECT_FALSE(f.StartMarginTestButton->isEnabled());
    EXPECT_EQ(f.GPUVrefLineEdit->text().toStdString(), "4");
    EXPECT_FALSE(f.PhaseOffsetLineEdit->isReadOnly());
    f.RunToMaxCheckBox->setChecked(false);

    f.RXCheckBox->setChecked(true);
    EXPECT_TRUE(f.StartMarginTestButton->isEnabled());
    EXPECT_TRUE(f.DRAMVrefOffsetLineEdit->isReadOnly());
    EXPECT_TRUE(f.DRAMVrefOffsetLineEdit->text().isEmpty());
    EXPECT_FALSE(f.TXCheckBox->isEnabled());
    EXPECT_EQ(f.GPUVrefLineEdit->text().toStdString(), "4");

    f.RunToMaxCheckBox->setChecked(true);
    EXPECT_TRUE(f.StartMarginTestButton->isEnabled());
    for (QLineEdit* field : {f.GPUVrefLineEdit, f.DRAMVrefOffsetLineEdit, f.PhaseOffsetLineEdit}) {
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_TRUE(field->text().isEmpty());
    }
    f.RunToMaxCheckBox->setChecked(false);
    for (QLineEdit* field : {f.GPUVrefLineEdit, f.DRAMVrefOffsetLineEdit, f.PhaseOffsetLineEdit})
        EXPECT_FALSE(field->isReadOnly());
    EXPECT_TRUE(f.StartMarginTestButton->isEnabled());

    f.RXCheckBox->setChecked(false);
    EXPECT_FALSE(f.StartMarginTestButton->isEnabled());
    EXPECT_TRUE(f.TXCheckBox->isEnabled());

    f.GPUVrefLineEdit->setText("3");
    f.TXCheckBox->setChecked(true);
    EXPECT_TRUE(f.StartMarginTestButton->isEnabled());
    EXPECT_TRUE(f.GPUVrefLineEdit->isReadOnly());
    EXPECT_TRUE(f.GPUVrefLineEdit->text().isEmpty());
    EXPECT_FALSE(f.RXCheckBox->isEnabled());
    f.TXCheckBox->setChecked(false);
    EXPECT_FALSE(f.GPUVrefLineEdit->isReadOnly());
    EXPECT_TRUE(f.RXCheckBox->isEnabled());
    EXPECT_FALSE(f.StartMarginTestButton->isEnabled());

    // The validators: steps 0..16, threshold 0..100.
    int position = 0;
    QString text = "17";
    EXPECT_NE(f.PhaseOffsetLineEdit->validator()->validate(text, position), QValidator::Acceptable);
    text = "100";
    EXPECT_EQ(f.EDCThresholdLineEdit->validator()->validate(text, position), QValidator::Acceptable);
}

TEST_F(MemoryMarginingPageTest, WorkloadIsOneProgramStartedOnceAndWaitedForInVirtualTime)
{
    start();
    const std::string program = workFile("my work load");
    std::atomic<int> runs{0};
    setProgram(program, [&runs](const std::vector<std::string>&) {
        ++runs;
        return 0;
    });
    form().RXCheckBox->setChecked(true);
    form().PhaseOffsetLineEdit->setText("1");
    form().WorkloadCommandLine->setText(QString::fromStdString(program));

    std::uint64_t before = nowSeconds();
    form().StartMarginTestButton->click();
    page().Workload()->wait();
    EXPECT_GE(nowSeconds() - before, 120u);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(callsOf(program), (std::vector<std::vector<std::string>>{{program}}));
    EXPECT_TRUE(exists("MarginResult.csv"));
    EXPECT_TRUE(form().PlotDiagram->isEnabled());

    // An empty field: no program, no wait.
    form().WorkloadCommandLine->clear();
    before = nowSeconds();
    form().StartMarginTestButton->click();
    EXPECT_LT(nowSeconds() - before, 120u);
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(MemoryMarginingPageTest, PlotArgumentsAndThePython3FallBack)
{
    m_system.gpu.serialId = std::make_unique<ScriptedSerialId>();
    m_system.gpu.serialId->setBytes({0x12, 0xAB});
    start();
    setProgram("python", [](const std::vector<std::string>&) { return 3; });
    page();
    form().PlotDiagram->setEnabled(true);
    form().PlotDiagram->click();
    EXPECT_EQ(callsOf("python"), (std::vector<std::vector<std::string>>{{"python", "marginingplot.py", "ab12"}}));
    EXPECT_TRUE(callsOf("python3").empty());

    // Only "python3" present, and no serial id: the line on standard output and no serial argument.
    setProgram("python", nullptr);
    setProgram("python3", [](const std::vector<std::string>&) { return 0; });
    m_system.gpu.serialId.reset();
    takeOutput();
    form().PlotDiagram->click();
    EXPECT_EQ(callsOf("python3"), (std::vector<std::vector<std::string>>{{"python3", "marginingplot.py"}}));
    EXPECT_EQ(callsOf("python").size(), 2u);
    EXPECT_EQ(takeOutput(), "ASIC Serial ID does not exist. Cannot decode serial ID.\n");
}

TEST_F(MemoryMarginingPageTest, AnEarlierResultEnablesThePlotAtTheFirstShow)
{
    start();
    std::ofstream(workFile("MarginResult.csv")) << "earlier\n";
    EXPECT_TRUE(form().PlotDiagram->isEnabled());
}

} // namespace
} // namespace hvx::test
