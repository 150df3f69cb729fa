// The video-block tabs of the classic view on the scripted device: DCLK and VCLK as clock domains or
// through the decoder PLL, the encoder PLL's clocks, the preference, and the PLLs' spread spectrum.
#include "ClockPageTestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class VideoTabsTest : public ClassicClockPageTest {
protected:
    ScriptedJOQPll& joq() { return *m_system.gpu.joqPll; }
    ScriptedJEZPll& jez() { return *m_system.gpu.jezPll; }
};

TEST_F(VideoTabsTest, SettableDomainsSetDclkThenVclkAndStopAtTheFirstFailure)
{
    clock().domains[4] = scriptedClock(0x3, 30000, 0);
    clock().domains[5] = scriptedClock(0x3, 35099, 0);
    startPage();
    // The tab reads both domains in whole MHz and has no PLL controls.
    EXPECT_EQ(form().spinBoxDCLK->value(), 300);
    EXPECT_EQ(form().spinBoxVCLK->value(), 350);
    EXPECT_FALSE(form().spinBoxMaxVCO->isVisibleTo(m_classic.get()));
    form().pushButtonSetJOQClocks->setEnabled(false);
    form().spinBoxDCLK->setValue(400);
    EXPECT_TRUE(form().pushButtonSetJOQClocks->isEnabled());
    form().spinBoxVCLK->setValue(500);
    clock().script.calls.clear();
    form().pushButtonSetJOQClocks->click();
    const auto sets = clock().script.callsOf("SetDomain");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].rfind("SetDomain(4,40000,", 0), 0u) << sets[0];
    EXPECT_EQ(sets[1].rfind("SetDomain(5,50000,", 0), 0u) << sets[1];
    EXPECT_TRUE(joq().script.callsOf("SetJOQCLK").empty());
    EXPECT_TRUE(takeBoxes().empty());

    clock().script.calls.clear();
    clock().script.answer("SetDomain", {0});
    form().pushButtonSetJOQClocks->click();
    EXPECT_EQ(clock().script.callsOf("SetDomain").size(), 1u) << "VCLK is not set after DCLK failed";
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"critical|JOQ Set Clock|Error setting DCLK!"});
}

TEST_F(VideoTabsTest, OnlyDclkSettableUsesThePllWithThePreferenceAndARefusedMaximumSkipsTheClocks)
{
    clock().domains[4] = scriptedClock(0x2, 30000, 0);
    joq().vclk = 50000;
    joq().dclk = 40099;
    joq().vco = 160000;
    joq().maxVco = 200000;
    startPage();
    EXPECT_EQ(form().spinBoxDCLK->value(), 400);
    EXPECT_EQ(form().spinBoxMaxVCO->value(), 2000);
    EXPECT_EQ(form().labelVCO->text(), QStringLiteral("VCO (Mhz): 1600.00"));
    EXPECT_TRUE(form().radioButtonNone->isChecked());

    form().radioButtonDCLK->setChecked(true);
    form().spinBoxVCLK->setValue(600);
    form().spinBoxDCLK->setValue(450);
    form().spinBoxMaxVCO->setValue(1800);
    joq().script.calls.clear();
    form().pushButtonSetJOQClocks->click();
    EXPECT_EQ(joq().script.callsOf("SetUPLLMaxVCO"), std::vector<std::string>{"SetUPLLMaxVCO(180000)"});
    // DCLK preferred: the flat call's 0x10, which the library passes on as its preference 1.
    EXPECT_EQ(joq().script.callsOf("SetJOQCLK"), std::vector<std::string>{"SetJOQCLK(60000,0,45000,0,1)"});
    EXPECT_EQ(joq().script.callsOf("UpdateUPLL"), std::vector<std::string>{"UpdateUPLL(1)"});
    EXPECT_EQ(form().spinBoxVCLK->value(), 600) << "the tab is read again";
    EXPECT_TRUE(takeBoxes().empty());

    joq().script.calls.clear();
    joq().script.answer("SetUPLLMaxVCO", {0});
    form().pushButtonSetJOQClocks->click();
    EXPECT_TRUE(joq().script.callsOf("SetJOQCLK").empty());
    EXPECT_EQ(joq().script.callsOf("UpdateUPLL").size(), 1u);
    EXPECT_TRUE(takeBoxes().empty());

    joq().script.answer("UpdateUPLL", {0});
    form().pushButtonSetJOQClocks->click();
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"critical|JOQ Set Clock|Error setting JOQ clocks!"});
}

TEST_F(VideoTabsTest, SpreadSpectrumTextThatIsNotANumberIsRefusedAndNothingIsSent)
{
    joq().spreadState = 1;
    joq().fs = 31;
    joq().ds = 0.5;
    startPage();
    EXPECT_EQ(form().lineEditUPLLSSFs->text(), QStringLiteral("31"));
    EXPECT_EQ(form().lineEditUPLLSSDs->text(), QStringLiteral("0.50"));
    EXPECT_TRUE(form().checkBoxEnableSS->isChecked());

    const std::pair<const char*, const char*> refused[] = {{"abc", "0.5"}, {"30", "half"}, {"", "0.5"}};
    for (const auto& [fs, ds] : refused) {
        form().lineEditUPLLSSFs->setText(QString::fromLatin1(fs));
        form().lineEditUPLLSSDs->setText(QString::fromLatin1(ds));
        joq().script.calls.clear();
        form().pushButtonUPLLSSApply->click();
        EXPECT_TRUE(joq().script.callsOf("SetUPLLSpreadSpectrum").empty()) << fs << " " << ds;
        EXPECT_EQ(takeBoxes(),
                  std::vector<std::string>{"critical|UPLL Spread Spectrum|Error setting UPLL SS settings!"});
    }
    form().lineEditUPLLSSFs->setText(QStringLiteral("40"));
    form().lineEditUPLLSSDs->setText(QStringLiteral("1.25"));
    form().pushButtonUPLLSSApply->click();
    EXPECT_EQ(joq().script.callsOf("SetUPLLSpreadSpectrum").size(), 1u);
    EXPECT_TRUE(takeBoxes().empty());

    form().lineEditJEZPLLSSFs->setText(QStringLiteral("x"));
    form().pushButtonJEZPLLSSApply->click();
    EXPECT_TRUE(jez().script.callsOf("SetJEZPLLSpreadSpectrum").empty());
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"critical|JEZPLL Spread Spectrum|Error setting JEZPLL SS settings!"});
}

TEST_F(VideoTabsTest, StateFourKeepsTheGroupAndARefusedEnableUnchecksOnlyItsBox)
{
    jez().spreadState = 3; // reported as 4: not available
    startPage();
    form().lineEditJEZPLLSSFs->setText(QStringLiteral("kept"));
    QMetaObject::invokeMethod(m_classic.get(), "on_pushButtonClocksRefresh_clicked");
    EXPECT_EQ(form().lineEditJEZPLLSSFs->text(), QStringLiteral("kept"));

    form().checkBoxEnableSS->setChecked(true);
    jez().script.answer("SetJEZPLLSpreadSpectrumStatus", {0});
    form().checkBoxEnableSSJEZ->click();
    EXPECT_EQ(jez().script.callsOf("SetJEZPLLSpreadSpectrumStatus"),
              std::vector<std::string>{"SetJEZPLLSpreadSpectrumStatus(1)"});
    EXPECT_FALSE(form().checkBoxEnableSSJEZ->isChecked());
    EXPECT_TRUE(form().checkBoxEnableSS->isChecked());
}

TEST_F(VideoTabsTest, AnyEncoderSpinBoxArmsItsSetButton)
{
    startPage();
    for (QSpinBox* box : {form().spinBoxEVCLK, form().spinBoxECCLK, form().spinBoxMaxVCOJEZ}) {
        form().pushButtonSetJEZClocks->setEnabled(false);
        box->setValue(box->value() + 1);
        EXPECT_TRUE(form().pushButtonSetJEZClocks->isEnabled()) << box->objectName().toStdString();
    }
}

} // namespace
} // namespace hvx::test
