// The GPU clock page's classic view on the scripted first-generation device: engine and memory clocks and
// their set flags, the clock information box, the clock-stretcher labels, the current-clock readouts, the
// per-clock set controls and the PLL list.
#include "ClockPageTestSupport.h"

#include "api/Vestrel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

namespace hvx::test {
namespace {

// Control-level capability bits as the scripted clock control holds them.
constexpr std::uint32_t kReadSet = 0x3, kAcg = 0x1000, kBypassFfc = 0x2000, kAfll = 0x8000;

class ClassicViewTest : public ClassicClockPageTest {
protected:
    void SetUp() override
    {
        ClassicClockPageTest::SetUp();
        clock().domains[0] = scriptedClock(kReadSet | kAcg | kAfll, 0, 0);
        clock().domains[1] = scriptedClock(kReadSet | kBypassFfc, 0, 0);
        clock().engine = 80000;
        clock().memory = 100000;
    }
    // The recorded set of a direct call with the given arguments, for comparison with the page's.
    std::string directSetClocks(std::uint32_t engine, std::uint32_t memory, std::uint32_t flags)
    {
        clock().script.calls.clear();
        std::uint32_t a = 0, b = 0;
        VESTREL_CLOCK_SetClocks(m_device, engine, &a, memory, &b, flags);
        const auto calls = clock().script.callsOf("SetClocks");
        return calls.empty() ? std::string() : calls.back();
    }
    std::vector<std::string> pageSetClocks()
    {
        clock().script.calls.clear();
        form().pushButtonSetClocks->click();
        return clock().script.callsOf("SetClocks");
    }
};

TEST_F(ClassicViewTest, SetClocksIsArmedByEitherTargetAndCarriesTheCheckedFlags)
{
    startPage();
    EXPECT_TRUE(form().groupBoxEngineClock->isEnabled());
    EXPECT_TRUE(form().groupBoxMemoryClock->isEnabled());
    EXPECT_TRUE(form().checkBoxACG->isEnabled());
    EXPECT_TRUE(form().checkBoxAFLL->isEnabled());
    EXPECT_TRUE(form().checkBoxAFLL->isVisibleTo(m_classic.get()));
    EXPECT_FALSE(form().checkBoxDFLL->isVisibleTo(m_classic.get()));
    EXPECT_FALSE(form().checkBoxGCEA->isVisibleTo(m_classic.get()));
    EXPECT_TRUE(form().checkBoxBypassFFCDisable->isEnabled());

    EXPECT_FALSE(form().pushButtonSetClocks->isEnabled());
    form().spinBoxMemoryClock->setValue(1);
    EXPECT_TRUE(form().pushButtonSetClocks->isEnabled());
    form().spinBoxMemoryClock->setValue(0);
    EXPECT_FALSE(form().pushButtonSetClocks->isEnabled());
    form().spinBoxEngineClock->setValue(800);
    EXPECT_TRUE(form().pushButtonSetClocks->isEnabled());

    form().checkBoxACG->setChecked(true);
    form().checkBoxAFLL->setChecked(true);
    auto calls = pageSetClocks();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], directSetClocks(80000, 0, 0x3000000));
    EXPECT_TRUE(takeBoxes().empty());

    form().checkBoxACG->setChecked(false);
    form().checkBoxAFLL->setChecked(false);
    form().checkBoxDebugMode->setChecked(true);
    calls = pageSetClocks();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], directSetClocks(80000, 0, 0x400000));
    EXPECT_NE(calls[0], directSetClocks(80000, 0, 0));
}

TEST_F(ClassicViewTest, SetClocksForAllDevicesStopsAtTheFirstFailureWithOneBox)
{
    startPage(3);
    form().spinBoxEngineClock->setValue(500);
    form().checkBoxSameClockSettingsForAll->setChecked(true);
    clock().script.answer("SetClocks", {1, 0});
    const auto calls = pageSetClocks();
    EXPECT_EQ(calls.size(), 2u) << "the third device is left untouched";
    EXPECT_TRUE(clock().script.callsOf("GetClocks").empty()) << "nothing is refreshed after a failure";
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"warning|Set Clocks|Failed to set reqested target clocks.\n\n"
                                                    "Please check device configuration."});
}

TEST_F(ClassicViewTest, ARefusedCheckShowsThePreconditionBox)
{
    startPage();
    form().spinBoxEngineClock->setValue(900);
    clock().refused.insert(1);
    pageSetClocks();
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"warning|Set Clocks|Clock setting pre conditions not met.\n\n"
                                                    "Please check the TOOL log file for errors."});
}

TEST_F(ClassicViewTest, RestoreSendsOneAndOneWithTheRestoreFlagWhateverIsChecked)
{
    startPage();
    form().checkBoxACG->setChecked(true);
    form().checkBoxDebugMode->setChecked(true);
    clock().script.calls.clear();
    form().pushButtonRestoreDefaultClocks->click();
    const auto calls = clock().script.callsOf("SetClocks");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], directSetClocks(1, 1, 0x2));
}

TEST_F(ClassicViewTest, EngineLabelNamesTheFirstModeAndFailedReadsShowNotAvailable)
{
    clock().domains[0].status = (1u << 11) | (1u << 12); // ACG and AFLL at once
    startPage();
    EXPECT_EQ(form().labelEngineCurrentClock->text(), QStringLiteral("800.00 (ACG)"));
    EXPECT_EQ(form().labelMemoryCurrentClock->text(), QStringLiteral("1000.00"));

    clock().script.answer("GetClocks", {0});
    m_classic->UpdateEngineMemoryClocks();
    EXPECT_EQ(form().labelEngineCurrentClock->text(), QStringLiteral("N/A"));
    EXPECT_EQ(form().labelMemoryCurrentClock->text(), QStringLiteral("N/A"));
    form().pushButtonGetClockInfo->click();
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"information|Clock Info|\nCurrent Clock Settings:\n"
                                                    " Engine: 0.00 MHz\n Memory: 0.00 MHz\n"});
}

TEST_F(ClassicViewTest, AMemoryDomainThatCannotBeReadHasNoInformationLine)
{
    clock().domains[1].capability = 0;
    startPage();
    EXPECT_FALSE(form().checkBoxBypassFFCDisable->isEnabled());
    EXPECT_EQ(form().labelMemoryCurrentClock->text(), QStringLiteral("N/A"));
    form().pushButtonGetClockInfo->click();
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"information|Clock Info|\nCurrent Clock Settings:\n"
                                                    " Engine: 800.00 MHz\n"});
}

TEST_F(ClassicViewTest, ClockStretcherLabelsShowOnOffTheCounterOrADash)
{
    m_system.gpu.stretcherBytes = std::make_unique<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 0, 2, 1});
    m_system.gpu.stretcherWord = std::make_unique<std::uint32_t>(37);
    startPage();
    EXPECT_TRUE(form().CKSGroupBox->isVisibleTo(m_classic.get()));
    EXPECT_TRUE(form().checkBoxCKS->isEnabled());
    const std::pair<QLabel*, const char*> expected[] = {
        {form().labelDDT0Value, "ON"}, {form().labelDDT1Value, "OFF"},     {form().labelDDT2Value, "OFF"},
        {form().labelDDT3Value, "ON"}, {form().labelDDT4Value, "-"},       {form().labelCKSValue, "-"},
        {form().labelAlwaysStretchingValue, "-"}, {form().labelSkipPhaseCounterValue, "37"}};
    for (const auto& [label, text] : expected)
        EXPECT_EQ(label->text(), QString::fromLatin1(text)) << label->objectName().toStdString();
}

TEST_F(ClassicViewTest, NoClockStretcherHidesTheGroup)
{
    startPage();
    EXPECT_FALSE(form().CKSGroupBox->isVisibleTo(m_classic.get()));
    EXPECT_FALSE(form().checkBoxCKS->isEnabled());
}

TEST_F(ClassicViewTest, AnImageThatCannotBeRetrievedWritesNoFile)
{
    startPage();
    form().pushButtonSaveRomToFile->click();
    EXPECT_EQ(takeBoxes(), std::vector<std::string>{"critical|Save ROM|Failed to retrieve VBIOS ROM image."});
    for (const auto& entry : std::filesystem::directory_iterator(dir()))
        EXPECT_EQ(entry.path().filename().string().rfind("branox", 0), std::string::npos) << entry.path();
}

TEST_F(ClassicViewTest, ReadoutsShowOffErrOrKeepTheirTextWhenTheStatusCannotBeRead)
{
    clock().domains[7] = scriptedClock(kReadSet, 50000, 0x8);  // ACLK off
    clock().domains[17] = scriptedClock(kReadSet, 12345, 0);   // SMNCLK runs
    clock().clocks[24] = scriptedClock(kReadSet, 60000, 0);    // ISPCLK runs, by control id
    startPage();
    EXPECT_EQ(form().labelCurrentACLK->text(), QStringLiteral("OFF"));
    EXPECT_EQ(form().labelCurrentSMNCLK->text(), QStringLiteral("123.45"));
    EXPECT_EQ(form().labelCurrentISPCLK->text(), QStringLiteral("600.00"));
    EXPECT_EQ(form().labelCurrentSMCCLK->text(), QStringLiteral("-")) << "a readout without status keeps the reset";

    clock().script.calls.clear();
    clock().script.answer("GetClk", {0});
    form().labelCurrentSMCCLK->setText(QStringLiteral("kept"));
    m_classic->RefreshClocks();
    EXPECT_EQ(form().labelCurrentISPCLK->text(), QStringLiteral("ERR"));
    EXPECT_EQ(form().labelCurrentSMCCLK->text(), QStringLiteral("kept"));
    const auto reads = clock().script.callsOf("GetDomain");
    EXPECT_EQ(std::count(reads.begin(), reads.end(), "GetDomain(7)"), 0) << "a clock that is off is not read";
}

TEST_F(ClassicViewTest, PerClockSetButtonsSendTheTargetAndReportRefusals)
{
    clock().domains[17] = scriptedClock(kReadSet, 10000, 0);
    clock().domains[19] = scriptedClock(kReadSet, 20000, 0);
    clock().domains[22] = scriptedClock(kReadSet, 30000, 0);
    startPage();
    EXPECT_FALSE(form().pushButtonSetSMNCLK->isEnabled());
    form().spinBoxSMNCLK->setValue(250);
    EXPECT_TRUE(form().pushButtonSetSMNCLK->isEnabled());
    clock().script.calls.clear();
    form().pushButtonSetSMNCLK->click();
    const auto sets = clock().script.callsOf("SetDomain");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].rfind("SetDomain(17,25000,", 0), 0u) << sets[0];
    EXPECT_EQ(form().labelCurrentSMNCLK->text(), QStringLiteral("250.00"));
    EXPECT_TRUE(takeBoxes().empty());

    // A target set back to 0 disarms the button and sends nothing.
    form().spinBoxSMNCLK->setValue(0);
    EXPECT_FALSE(form().pushButtonSetSMNCLK->isEnabled());
    clock().script.calls.clear();
    QMetaObject::invokeMethod(m_classic.get(), "on_pushButtonSetSMNCLK_clicked");
    EXPECT_TRUE(clock().script.callsOf("SetDomain").empty());

    // The clock check refuses: FCLK names its pre-conditions, SOCCLK gives its own failure text; both
    // readouts still run.
    clock().refused = {22, 19};
    form().spinBoxFCLK->setValue(400);
    form().labelCurrentFCLK->setText(QStringLiteral("x"));
    form().pushButtonSetFCLK->click();
    form().spinBoxSOCCLK->setValue(600);
    form().pushButtonSetSOCCLK->click();
    EXPECT_EQ(takeBoxes(), (std::vector<std::string>{
                               "critical|Set FCLK|Clock setting pre conditions not met.\n\n"
                               "Please check the TOOL log file for errors.!",
                               "critical|SOC Set Clock|Failed to set SOC CLK successfully!"}));
    EXPECT_EQ(form().labelCurrentFCLK->text(), QStringLiteral("300.00"));
}

TEST_F(ClassicViewTest, ThePllListKeepsItsOrderAndShowsShortFrequencies)
{
    clock().domains[12] = scriptedClock(0x1, 160000, 0);   // MAINPLL (the PLL domain)
    clock().domains[11] = scriptedClock(0x1, 10000, 0);    // its reference clock
    clock().plls[100] = scriptedPll(0x1, 33333, 2500);     // CLKB_0
    clock().plls[96] = scriptedPll(0x2, 1, 1);             // GFXPLL: settable but not present
    startPage();
    EXPECT_EQ(m_classic->m_PllIds, (std::vector<std::uint32_t>{12, 99}));
    QStandardItemModel& model = *m_classic->m_pPllModel;
    ASSERT_EQ(model.rowCount(), 2);
    const char* expected[2][3] = {{"MAINPLL", "1600", "100"}, {"CLKB_0", "333.33", "25"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(model.index(row, column).data().toString(), QString::fromLatin1(expected[row][column]))
                << row << "," << column;
    EXPECT_TRUE(form().pllTreeView->isVisibleTo(m_classic.get()));

    // A device without PLLs hides the list.
    clock().domains.erase(12);
    clock().plls.clear();
    m_classic->FillPllList();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(form().pllTreeView->isVisibleTo(m_classic.get()));
}

} // namespace
} // namespace hvx::test
