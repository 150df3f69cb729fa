// The EDC error-injection page on a scripted GDDR5 device: the console options (order, last wins,
// substring match, letter case, bad numbers, -1), the usage lines, the form's Read and Apply, and the
// locked state of a device whose injection cannot be read.
#include "MemoryPageFixture.h"

#include "memory/EDCErrorInjectWidget.h"
#include "ui_EDCErrorInjectWidget.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class EDCErrorInjectPageTest : public MemoryPageTest {
protected:
    void SetUp() override
    {
        MemoryPageTest::SetUp();
        mc().memoryTypeCode = 5;
        m_system.gpu.edcInjection = std::make_unique<ScriptedEdcInjection>();
    }
    void TearDown() override
    {
        m_inject.reset();
        MemoryPageTest::TearDown();
    }
    CEDCErrorInjectWidget& page()
    {
        if (!m_inject)
            m_inject = std::make_unique<CEDCErrorInjectWidget>();
        return *m_inject;
    }
    ScriptedEdcInjection& injection() { return *m_system.gpu.edcInjection; }
    std::vector<std::string> sets()
    {
        std::vector<std::string> out;
        for (const std::string& call : injection().script.calls)
            if (call.rfind("Set", 0) == 0)
                out.push_back(call);
        return out;
    }
    std::unique_ptr<CEDCErrorInjectWidget> m_inject;
};

TEST_F(EDCErrorInjectPageTest, ConsoleOptionsParseAndExecute)
{
    start();
    struct Case {
        std::vector<const char*> arguments;
        bool parsed;
        std::vector<std::string> writes;
    } cases[] = {
        {{"-edc_err_inject_read_ch1=7", "-edc_err_inject_read_ch0=5"}, true, {"SetRead(5,0)"}},
        {{"-edc_err_inject_read_ch0=5", "-edc_err_inject_read_ch1=7"}, true, {"SetRead(7,0)"}},
        {{"-edc_err_inject_write_ch1=12"}, true, {"SetWrite(12,1)"}},
        {{"x-edc_err_inject_read_ch0=3"}, true, {"SetRead(3,0)"}},
        {{"-EDC_ERR_INJECT_READ_CH0=3"}, false, {}},
        {{"-edc_err_inject_read_ch0=abc"}, true, {"SetRead(0,0)"}},
        {{"-edc_err_inject_read_ch0="}, true, {"SetRead(0,0)"}},
        {{"-edc_err_inject_read_ch0=4=5"}, true, {"SetRead(0,0)"}},
        {{"-edc_err_inject_read_ch0=2147483648"}, true, {"SetRead(0,0)"}},
        {{"-edc_err_inject_write_ch0=-1", "-other"}, true, {"SetWrite(4294967295,0)"}},
    };
    for (const Case& c : cases) {
        QStringList arguments{"halvex"};
        for (const char* argument : c.arguments)
            arguments << argument;
        SCOPED_TRACE(arguments.join(' ').toStdString());
        m_inject.reset();
        injection().script.calls.clear();
        EXPECT_EQ(page().Parse(arguments), c.parsed);
        for (int i = 1; i < arguments.size(); ++i)
            EXPECT_EQ(page().Records()[static_cast<std::size_t>(i)].consumed, arguments[i] != "-other" && c.parsed);
        EXPECT_TRUE(page().Execute(DeviceInstanceMap{{m_device, 0}}));
        EXPECT_EQ(sets(), c.writes);
    }
    // A device the map does not select is left alone.
    m_inject.reset();
    injection().script.calls.clear();
    page().Parse({"halvex", "-edc_err_inject_read_ch0=1"});
    EXPECT_TRUE(page().Execute(DeviceInstanceMap{}));
    EXPECT_TRUE(sets().empty());

    QStringList usage;
    EXPECT_TRUE(page().GetUsage(usage));
    EXPECT_EQ(usage, (QStringList{"EDC Error Inject controls", "", "<options>",
                                  "  -edc_err_inject_read_ch0=<#>\tSet EDC read error inject counter at SEQ channel 0",
                                  "  -edc_err_inject_read_ch1=<#>\tSet EDC read error inject counter at SEQ channel 1",
                                  "  -edc_err_inject_write_ch0=<#>\tSet EDC write error inject counter at SEQ channel 0",
                                  "  -edc_err_inject_write_ch1=<#>\tSet EDC write error inject counter at SEQ channel 1"}));
}

TEST_F(EDCErrorInjectPageTest, FormReadsAppliesAndLocks)
{
    injection().read = {9, 1};
    injection().write = {4, 0};
    start();
    page().show();
    auto& form = *page().Form();
    EXPECT_EQ(form.lineEditEDCReadErrorCounter->text().toStdString(), "9");
    EXPECT_EQ(form.comboBoxEDCReadSeqChannel->currentIndex(), 1);
    EXPECT_EQ(form.lineEditEDCWriteErrorCounter->text().toStdString(), "4");
    EXPECT_TRUE(form.pushButtonApply->isEnabled());

    form.lineEditEDCReadErrorCounter->setText("N/A");
    form.lineEditEDCWriteErrorCounter->setText("21");
    form.comboBoxEDCWriteSeqChannel->setCurrentIndex(1);
    injection().script.calls.clear();
    form.pushButtonApply->click();
    EXPECT_EQ(sets(), (std::vector<std::string>{"SetRead(0,1)", "SetWrite(21,1)"}));
    EXPECT_EQ(form.lineEditEDCWriteErrorCounter->text().toStdString(), "21");

    // A refused read: "N/A", channel 0 and only the device selector usable.
    injection().accepted = false;
    page().on_comboBoxDeviceSelect_currentIndexChanged(0);
    EXPECT_EQ(form.lineEditEDCReadErrorCounter->text().toStdString(), "N/A");
    EXPECT_EQ(form.lineEditEDCWriteErrorCounter->text().toStdString(), "N/A");
    EXPECT_EQ(form.comboBoxEDCReadSeqChannel->currentIndex(), 0);
    EXPECT_FALSE(form.pushButtonApply->isEnabled());
    EXPECT_FALSE(form.lineEditEDCReadErrorCounter->isEnabled());
    EXPECT_TRUE(form.comboBoxDeviceSelect->isEnabled());
    EXPECT_TRUE(form.labelDeviceSelect->isEnabled());
    injection().accepted = true;
    page().on_comboBoxDeviceSelect_currentIndexChanged(0);
    EXPECT_TRUE(form.pushButtonApply->isEnabled());
}

TEST_F(EDCErrorInjectPageTest, NoGddr5DeviceWarnsAndTouchesNothing)
{
    mc().memoryTypeCode = 7;
    start();
    EXPECT_FALSE(page().IsSupported());
    page().show();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, "EDC Error Injection Control");
    EXPECT_EQ(m_dialogs.shown[0].text, "Cannot find supported device");
    page().Form()->pushButtonApply->click();
    page().Form()->pushButtonRead->click();
    EXPECT_TRUE(injection().script.calls.empty());
}

} // namespace
} // namespace hvx::test
