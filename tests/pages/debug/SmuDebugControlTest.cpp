// The SMU message sender on the scripted devices: discovery and the tree, the message list, argument
// widgets and their bits, send and refresh, and the console requests.
#include "api/ScriptedApiFixture.h"
#include "debug/SmuDebugControlWidget.h"
#include "pages/clock/ClockPageFixture.h"
#include "ui_SmuDebugControlWidget.h"

#include "device/Tool.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class TestSmuPage : public CSmuDebugControlWidget {
public:
    using CSmuDebugControlWidget::CSmuDebugControlWidget;
    using CSmuDebugControlWidget::m_pTimer;
    Ui::CSmuDebugControlWidgetClass& form() { return *ui; }
};

ScriptedSmuDebug::Row row(std::uint32_t id, const char* name, bool output,
                          std::vector<SMUDebugArgumentDesc> arguments = {})
{
    ScriptedSmuDebug::Row r;
    r.id = id;
    r.name = name;
    r.description = std::string("About ") + name;
    r.hasOutput = output;
    r.arguments = std::move(arguments);
    return r;
}

class SmuDebugPageTest : public ClockPageTest {
protected:
    // The scripted devices under a platform node: platform → package → die → 2 CCDs → 2 cores each. The die
    // and the graphics device carry catalogues.
    void startTree()
    {
        m_system.die.smuDebug->rows = {row(0x10, "DieHello", false)};
        m_system.gpu.smuDebug->rows = {row(0x21, "TestMessage", true), row(0x22, "Quiet", false),
                                       row(0x23, "SetLevel", false, {{1, 0, 0, 0, false, 4}, {3, 25, 0, 0, false, 16}})};
        m_system.adopt();
        CTool& tool = CTool::Instance();
        auto* platform = static_cast<CCPUDevice*>(
            tool.AdoptForTests(std::make_unique<ScriptedCPUNode>(CDevice::CDEVICE_TYPE_PLATFORM, 0, nullptr)));
        platform->AddChild(static_cast<CCPUDevice*>(tool.GetDeviceFromHandle(m_system.packageHandle)));
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_device = enumerateAll().at(0);
    }
    TestSmuPage& page()
    {
        if (!m_smu) {
            m_smu = std::make_unique<TestSmuPage>();
            EXPECT_TRUE(m_smu->IsSupported());
            m_smu->show();
        }
        return *m_smu;
    }
    void TearDown() override
    {
        m_smu.reset();
        ClockPageTest::TearDown();
    }
    std::string console(const QStringList& arguments, bool expected = true)
    {
        TestSmuPage fresh;
        takeOutput();
        const bool parsed = fresh.Parse(QStringList{"halvex"} + arguments);
        EXPECT_TRUE(parsed) << arguments.join(' ').toStdString();
        EXPECT_EQ(fresh.Execute({}), expected) << arguments.join(' ').toStdString();
        return takeOutput();
    }
    std::unique_ptr<TestSmuPage> m_smu;
};

TEST_F(SmuDebugPageTest, TreeShowsPlatformSocketAndDieThenGraphics)
{
    startTree();
    QTreeWidget& tree = *page().form().treeWidget_Devices;
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* platform = tree.topLevelItem(0);
    EXPECT_EQ(platform->text(0), QStringLiteral("KYV_CPU_PLATFORM 0"));
    EXPECT_EQ(platform->type(), 1000);
    ASSERT_EQ(platform->childCount(), 1);
    QTreeWidgetItem* socket = platform->child(0);
    EXPECT_EQ(socket->text(0), QStringLiteral("KYV_CPU_SOCKET 0"));
    ASSERT_EQ(socket->childCount(), 1);
    EXPECT_EQ(socket->child(0)->text(0), QStringLiteral("KYV_CPU_DIE 0"));
    EXPECT_EQ(socket->child(0)->childCount(), 0); // CCDs and what lies below them are not shown
    EXPECT_EQ(tree.topLevelItem(1)->type(), 2000);
    EXPECT_EQ(page().form().textEdit_HelpDescription->toPlainText(), QStringLiteral("Please select device from the tree."));
}

TEST_F(SmuDebugPageTest, MessagesArgumentsSendAndRefresh)
{
    startTree();
    TestSmuPage& p = page();
    auto& f = p.form();
    f.treeWidget_Devices->topLevelItem(1)->setSelected(true);
    ASSERT_EQ(f.listWidget_SmuMessage->count(), 3);
    EXPECT_EQ(f.textEdit_HelpDescription->toPlainText(), QStringLiteral("Please select message from the list."));
    // A message with output shows its response text and offers refresh and Auto.
    f.listWidget_SmuMessage->setCurrentRow(0);
    f.listWidget_SmuMessage->item(0)->setSelected(true);
    EXPECT_EQ(f.textEdit_HelpDescription->toPlainText(), QStringLiteral("About TestMessage"));
    EXPECT_TRUE(f.pushButton_Refresh->isEnabled());
    EXPECT_TRUE(f.checkBox_AutoRefresh->isEnabled());
    EXPECT_TRUE(f.groupBox_InputArguments->isHidden());
    const QString status = f.lineEdit_CurrentStatus->text();
    EXPECT_NE(status, QStringLiteral("N\\A"));
    // Send without arguments: word 0, the success box, then the refreshed status.
    f.pushButton_Apply->click();
    ASSERT_FALSE(m_dialogs.shown.empty());
    EXPECT_EQ(m_dialogs.shown.back().kind, "information");
    EXPECT_EQ(m_dialogs.shown.back().text, "Message was sent to SMU successfully. ");
    EXPECT_EQ(m_system.gpu.smuDebug->script.callsOf("SendMessage").back(), "SendMessage(33,0)");
    // Auto refresh runs until another device is chosen.
    f.checkBox_AutoRefresh->click();
    EXPECT_TRUE(p.m_pTimer->isActive());
    f.treeWidget_Devices->clearSelection();
    f.treeWidget_Devices->topLevelItem(1)->setSelected(true);
    EXPECT_FALSE(p.m_pTimer->isActive());
    EXPECT_FALSE(f.checkBox_AutoRefresh->isChecked());
    // Two arguments: a choice left at "Select Value" is refused; then Enable (bit 4) and SHUBCLK at 16.
    f.listWidget_SmuMessage->setCurrentRow(2);
    f.listWidget_SmuMessage->item(2)->setSelected(true);
    EXPECT_FALSE(f.groupBox_InputArguments->isHidden());
    EXPECT_EQ(f.lineEdit_CurrentStatus->text(), QStringLiteral("N\\A"));
    f.pushButton_Apply->click();
    EXPECT_EQ(m_dialogs.shown.back().text, "Selection is not valid. Please verify input parameters");
    auto* choice = qobject_cast<QComboBox*>(f.horizontalLayout1->itemAt(0)->widget());
    ASSERT_NE(choice, nullptr);
    choice->setCurrentIndex(1);
    QComboBox* list = nullptr;
    for (int i = 0; i < f.horizontalLayout2->count(); ++i)
        if (auto* box = qobject_cast<QComboBox*>(f.horizontalLayout2->itemAt(i)->widget()))
            list = box;
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(5);
    f.pushButton_Apply->click();
    EXPECT_EQ(m_system.gpu.smuDebug->script.callsOf("SendMessage").back(), "SendMessage(35,2," + std::to_string(0x50010) + ",0)");
    // A refused send: its box, the status untouched.
    m_system.gpu.smuDebug->script.answers["SendMessage"] = {0};
    f.pushButton_Apply->click();
    EXPECT_EQ(m_dialogs.shown.back().kind, "critical");
    EXPECT_EQ(m_dialogs.shown.back().text, "Failed to sent message to SMU.");
}

TEST_F(SmuDebugPageTest, AFailedQueryEndsTheMessageList)
{
    // The third message's argument query fails.
    struct FailingThird : ScriptedSmuDebug {
        bool GetArgumentInfo(std::uint32_t r, std::uint32_t argument, SMUDebugArgumentDesc* info) override
        {
            return r != 2 && ScriptedSmuDebug::GetArgumentInfo(r, argument, info);
        }
    };
    m_system.gpu.smuDebug = std::make_unique<FailingThird>();
    startTree();
    auto& f = page().form();
    f.treeWidget_Devices->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(f.listWidget_SmuMessage->count(), 2);
    EXPECT_EQ(f.textEdit_HelpDescription->toPlainText(), QStringLiteral("Please select device from the tree."));
}

TEST(SmuArguments, BitsOfEachInputKind)
{
    ensureApplication();
    QWidget box;
    auto* layout = new QHBoxLayout(&box);
    struct Row {
        const char* name;
        std::uint32_t kind, type, minimum, maximum, hex, shift;
        std::function<void(CInputParameterUI&)> set;
        bool valid;
        std::uint32_t bits;
    } rows[] = {
        {"ChoiceUnset", 1, 0, 0, 0, 0, 3, [](CInputParameterUI&) {}, false, 0},
        {"ChoiceEnable", 1, 0, 0, 0, 0, 3, [](CInputParameterUI& a) { a.ChoiceBox()->setCurrentIndex(1); }, true, 8},
        {"ChoiceDisable", 1, 18, 0, 0, 0, 3, [](CInputParameterUI& a) { a.ChoiceBox()->setCurrentIndex(2); }, true, 0},
        {"ListShub", 3, 25, 0, 0, 0, 16, [](CInputParameterUI& a) { a.ListBox()->setCurrentIndex(5); }, true, 0x50000},
        {"ListWithoutItems", 3, 19, 0, 0, 0, 0, [](CInputParameterUI&) {}, true, 0},
        {"HexAll", 2, 0, 0, 0xFFFFFFFF, 1, 0, [](CInputParameterUI& a) { a.HexBox()->setValue(4294967295.0); }, true,
         0xFFFFFFFF},
        {"DecimalShifted", 2, 1, 0, 100, 0, 36, [](CInputParameterUI& a) { a.DecimalBox()->setValue(5); }, true, 80},
        {"NoInput", 0, 0, 0, 4, 0, 16, [](CInputParameterUI&) {}, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CInputParameterUI argument(layout, 0, r.kind, r.type, r.minimum, r.maximum, r.hex, r.shift);
        argument.BuildInputWidgets();
        r.set(argument);
        EXPECT_EQ(argument.IsInputValid(), r.valid);
        EXPECT_EQ(argument.GetArgumentBits(), r.bits);
    }
    // Labels: the unit after the input, the name before it; later arguments start with four blanks.
    CInputParameterUI level(layout, 0, 2, 16, 0, 9, 0, 0);
    level.BuildInputWidgets();
    EXPECT_EQ(level.NameLabel()->text(), QStringLiteral("Level:"));
    level.ClearInputWidgets();
    CInputParameterUI second(layout, 1, 2, 1, 0, 9, 0, 0);
    second.BuildInputWidgets();
    EXPECT_EQ(second.NameLabel()->text(), QStringLiteral("    "));
    EXPECT_EQ(second.UnitLabel()->text(), QStringLiteral("ms"));
    EXPECT_EQ(layout->itemAt(0)->widget(), second.NameLabel());
    EXPECT_EQ(layout->itemAt(2)->widget(), second.UnitLabel());
}

TEST(SmuArguments, HexadecimalBoxReadsAndWritesHex)
{
    ensureApplication();
    HexaDecimalSpinBox box;
    box.setDecimals(0);
    box.setPrefix(QStringLiteral("0x"));
    box.setRange(0, 4294967295.0);
    struct Row {
        const char* typed;
        QValidator::State state;
        const char* text;
        double value;
    } rows[] = {
        {"ffffffff", QValidator::Acceptable, "0xFFFFFFFF", 4294967295.0},
        {"0x1a", QValidator::Acceptable, "0x1A", 26},
        {"0x", QValidator::Acceptable, "0x", 0},
        {"zz", QValidator::Invalid, "0xZZ", 0},
        {"100000000", QValidator::Invalid, "0x100000000", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        QString text = QString::fromLatin1(r.typed);
        int position = text.size();
        EXPECT_EQ(box.validate(text, position), r.state);
        EXPECT_EQ(text, QString::fromLatin1(r.text));
        EXPECT_EQ(box.valueFromText(text), r.value);
    }
    EXPECT_EQ(box.textFromValue(4294967295.0), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(box.textFromValue(26.7), QStringLiteral("1A"));
}

TEST_F(SmuDebugPageTest, ConsoleNumbersPathsRequestsAndFailures)
{
    // CPU nodes depth first with messages (the die), then the graphics device.
    startTree();
    QStringList usage;
    TestSmuPage fresh;
    EXPECT_TRUE(fresh.GetUsage(usage));
    EXPECT_EQ(usage.size(), 7);
    EXPECT_EQ(usage[6], QStringLiteral("  -smu_msg_send=<device:msg[:arg]> Send SMU message to selected device ."));
    EXPECT_EQ(console({"-list_smu_devices"}), "      0 : SOCKET 0 : DIE 0\n      1 : " + [this] {
        char text[256] = {};
        MQ2_GetDeviceIDString(m_system.gpuHandle, text, 255);
        return std::string(text);
    }() + "\n");
    EXPECT_EQ(console({"-SMU_MSG_LIST=1"}), "    TestMessage\n    Quiet\n    SetLevel\n");
    EXPECT_EQ(console({"-smu_msg_help=1:Quiet"}), "    About Quiet\n");
    // Help and send together: only help, with the last one's device and name.
    EXPECT_EQ(console({"-smu_msg_help=1:Quiet", "-smu_msg_send=0:DieHello"}), "    About DieHello\n");
    EXPECT_EQ(console({"-smu_msg_send=1:TestMessage:16"}).rfind("    Message TestMessage was sent to SMU successfully.\n"
                                                               "    Message status : ", 0),
              0u);
    // The catalogue's message takes no words, so none reaches the firmware.
    EXPECT_EQ(m_system.gpu.smuDebug->script.callsOf("SendMessage").back(), "SendMessage(33,0)");
    EXPECT_EQ(console({"-smu_msg_send=0:DieHello"}), "    Message DieHello was sent to SMU successfully.\n");
    EXPECT_EQ(m_system.die.smuDebug->script.callsOf("SendMessage").back(), "SendMessage(16,0)");
    EXPECT_EQ(console({"-smu_msg_list=2"}, false), "    Not valid device specified.\n");
    EXPECT_EQ(console({"-smu_msg_help=1:quiet"}, false), "    Unable to find specified SMU message.\n");
    m_system.gpu.smuDebug->script.answers["SendMessage"] = {0};
    EXPECT_EQ(console({"-smu_msg_send=1:Quiet"}, false), "    Failed to send message Quiet to SMU.\n");
    // Words and numbers that are not unsigned decimal ones are not guessed: the argument is not claimed.
    for (const char* argument : {"-smu_msg_send=1:Quiet:0x10", "-smu_msg_list=one", "-smu_msg_help=-1:Quiet"}) {
        TestSmuPage refusing;
        EXPECT_FALSE(refusing.Parse({"halvex", argument})) << argument;
        EXPECT_FALSE(refusing.Records()[1].recognised) << argument;
    }
    // Nothing asked.
    TestSmuPage idle;
    EXPECT_TRUE(idle.Execute({}));
    EXPECT_EQ(takeOutput(), "    Error: specified command was not processed.\n\n");
}

} // namespace
} // namespace hvx::test
