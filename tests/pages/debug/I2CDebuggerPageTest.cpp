// The I2C debugger page on simulated Tarsa21 boards with parts on their DDCVGA line: the device and line
// boxes, a refused line, the console, and the console mode with one or two GPUs.
#include "api/ApiFixture.h"
#include "debug/I2CDebuggerWidget.h"
#include "pages/clock/ClockPageFixture.h"

#include "Version.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace hvx::test {
namespace {

class TestI2CPage : public CI2CDebuggerWidget {
public:
    using CI2CDebuggerWidget::InitializeGUI;
    using CI2CDebuggerWidget::m_Devices;
    using CI2CDebuggerWidget::m_Lines;
    using CI2CDebuggerWidget::m_nCurrentDevice;
    using CI2CDebuggerWidget::m_nCurrentLine;
    using CI2CDebuggerWidget::m_sScriptFile;
    QComboBox* devices() { return m_pI2CUi->GetDeviceComboBox(); }
    QComboBox* lines() { return m_pI2CUi->GetLineComboBox(); }
    QPlainTextEdit* edit() { return m_pI2CUi->GetTextEdit(); }
};

class I2CDebuggerPageTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        ensureApplication();
        m_previousDialogs = hvx::app::InstallDialogs(&m_dialogs);
        hvx::app::SetOutputSink([this](const QString& text) { m_output += text.toStdString(); });
    }
    void TearDown() override
    {
        m_page.reset();
        hvx::app::SetOutputSink({});
        hvx::app::InstallDialogs(m_previousDialogs);
        ApiTest::TearDown();
    }
    // GPUs at buses 3, 4, ...; each has the display engine and on its DDCVGA line a temperature
    // controller at 0x98 and a sensor at 0x90 (the second GPU only the sensor).
    void start(int gpus)
    {
        for (int i = 0; i < gpus; ++i)
            addTarsa21(m_builder, 3 + i, 0xF0000000 + 0x1000000ull * i);
        install();
        for (int i = 0; i < gpus; ++i) {
            nlohmann::json bus = nlohmann::json::parse(R"({"engines": [{"kind": "display", "space": "gpu3",
                "referenceDividerValue": "0x0"}], "parts": [{"line": 9, "address": "0x90", "kind": "TMP102",
                "celsius": 38.25}]})");
            bus["engines"][0]["space"] = "gpu" + std::to_string(3 + i);
            if (i == 0)
                bus["parts"].push_back({{"line", 9}, {"address", "0x98"}, {"kind", "LM96163"}, {"celsius", 45.5}});
            m_machine->loadI2CBus("0000:0" + std::to_string(3 + i) + ":00.0", bus);
        }
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_handles = enumerateAll();
        ASSERT_EQ(m_handles.size(), static_cast<std::size_t>(gpus));
        m_page = std::make_unique<TestI2CPage>();
    }
    void enter(const QString& line)
    {
        QTest::keyClicks(m_page->edit(), line);
        QTest::keyClick(m_page->edit(), Qt::Key_Return);
    }
    // The console's last answer: the paragraph before the final prompt.
    QString lastAnswer()
    {
        QTextBlock block = m_page->edit()->document()->lastBlock().previous();
        return block.text();
    }

    DialogRecorder m_dialogs;
    hvx::app::Dialogs* m_previousDialogs = nullptr;
    std::string m_output;
    std::vector<DeviceData*> m_handles;
    std::unique_ptr<TestI2CPage> m_page;
};

TEST_F(I2CDebuggerPageTest, OneGpuDisablesTheDeviceBoxAndRefusedLinesStayUnselected)
{
    start(1);
    EXPECT_TRUE(m_page->IsSupported());
    m_page->InitializeGUI();
    EXPECT_FALSE(m_page->devices()->isEnabled());
    EXPECT_EQ(m_page->lines()->count(), 9);
    EXPECT_EQ(m_page->lines()->currentText(), QStringLiteral("DDC6"));
    EXPECT_EQ(m_page->m_nCurrentLine, 8);
    EXPECT_EQ(m_page->edit()->toPlainText(),
              QStringLiteral("Welcome to KYV's I2C debugger. Please type 'help' for additional information.\n> "));
    // The board has DDCVGA; it lacks DDC1, so that choice is refused and the box goes back.
    m_page->lines()->setCurrentIndex(1);
    EXPECT_EQ(m_page->m_nCurrentLine, 1);
    m_page->lines()->setCurrentIndex(3);
    EXPECT_EQ(m_page->m_nCurrentLine, 1);
    EXPECT_EQ(m_page->lines()->currentIndex(), 1);
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].kind, "critical");
    EXPECT_EQ(m_dialogs.shown[0].title, "I2C Debugger");
    EXPECT_EQ(m_dialogs.shown[0].text, "Failed to set I2C line selection");

    // The console reads the parts of the chosen line.
    enter(QStringLiteral("scan"));
    EXPECT_EQ(lastAnswer(), QStringLiteral("Addr = 0x90 Addr = 0x98 "));
    enter(QStringLiteral("r 98 fe"));
    EXPECT_EQ(lastAnswer(), QStringLiteral("= 01 "));
    // The board lacks DDC6: setlane refuses it and the box keeps DDCVGA.
    enter(QStringLiteral("setlane ddc6"));
    EXPECT_EQ(lastAnswer(), QStringLiteral("ERROR: Failed to set I2C line!"));
    EXPECT_EQ(m_page->lines()->currentIndex(), 1);
    enter(QStringLiteral("setlane ddcvga"));
    enter(QStringLiteral("g 91 2"));
    EXPECT_TRUE(lastAnswer().startsWith(QStringLiteral("= "))) << lastAnswer().toStdString();
}

TEST_F(I2CDebuggerPageTest, TwoGpusEnableTheDeviceBoxAndASwitchRebuildsTheLines)
{
    start(2);
    m_page->InitializeGUI();
    EXPECT_TRUE(m_page->devices()->isEnabled());
    EXPECT_EQ(m_page->devices()->count(), 2);
    m_page->lines()->setCurrentIndex(1);
    enter(QStringLiteral("scan"));
    EXPECT_EQ(lastAnswer(), QStringLiteral("Addr = 0x90 Addr = 0x98 "));
    m_page->devices()->setCurrentIndex(1);
    EXPECT_EQ(m_page->m_nCurrentDevice, 1);
    EXPECT_EQ(m_page->lines()->currentText(), QStringLiteral("DDC6"));
    EXPECT_EQ(m_page->m_nCurrentLine, 8);
    enter(QStringLiteral("setlane ddcvga"));
    enter(QStringLiteral("scan"));
    EXPECT_EQ(lastAnswer(), QStringLiteral("Addr = 0x90 "));
}

TEST_F(I2CDebuggerPageTest, ConsoleModeRunsTheScriptOncePerSelectedGpu)
{
    start(2);
    TempDir dir;
    const std::string script = dir.file("my script.txt");
    writeFile(script, "setlane ddcvga\nscan\n");
    EXPECT_FALSE(m_page->Parse({"halvex", "-x-i2cscript=a=b.txt"}) == false);
    EXPECT_EQ(m_page->m_sScriptFile, QStringLiteral("a=b.txt"));
    EXPECT_TRUE(m_page->Records()[1].recognised && m_page->Records()[1].consumed);
    EXPECT_FALSE(m_page->Parse({"halvex", "-I2CSCRIPT=x", "-i=0"}));

    // Without a device map nothing runs.
    ASSERT_TRUE(m_page->Parse({"halvex", QString::fromStdString("-i2cscript=" + script)}));
    EXPECT_FALSE(m_page->Execute({}));
    EXPECT_EQ(m_output, "");
    // A path with a blank runs, once per GPU of the map, each output ending with a line break.
    ASSERT_TRUE(m_page->Execute({{m_handles[0], 0}, {m_handles[1], 1}}));
    EXPECT_EQ(m_output, "> setlane ddcvga\n> scan\nAddr = 0x90 Addr = 0x98 \n"
                        "> setlane ddcvga\n> scan\nAddr = 0x90 \n");
    m_output.clear();
    ASSERT_TRUE(m_page->Parse({"halvex", "-i2cscript="}));
    EXPECT_TRUE(m_page->Execute({{m_handles[1], 1}}));
    EXPECT_EQ(m_output, "FAIL: Can't find  file!\n");
    QStringList usage;
    EXPECT_TRUE(m_page->GetUsage(usage));
    EXPECT_EQ(usage.size(), 5);
    EXPECT_EQ(usage[3], QStringLiteral("  -i2cscript=filename  Execute I2C debugger commands from script file."));
}

TEST_F(I2CDebuggerPageTest, NoDiscreteGpuMeansNoPageAndNoValidLine)
{
    install();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    m_page = std::make_unique<TestI2CPage>();
    EXPECT_FALSE(m_page->IsSupported());
    m_page->InitializeGUI();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.shown[0].text, "Cannot find supported device");
    EXPECT_EQ(m_page->lines()->count(), 0);
}

} // namespace
} // namespace hvx::test
