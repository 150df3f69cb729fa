// Clock counters and clock observation of the classic view on the scripted device: rows that keep their
// counter index, refresh and failed reads, and the observation layouts with their routing.
#include "ClockPageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class ClockCountersTest : public ClassicClockPageTest {
protected:
    ScriptedObservationControl& observation() { return *m_system.gpu.observation; }
    QStandardItemModel& counters() { return *m_classic->m_pCounterModel; }
    QString cell(int row, int column) { return counters().index(row, column).data().toString(); }
    // The entries of a box.
    QStringList entries(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Shown or hidden by the page itself (the observation page of the stack may not be the current one).
    bool shown(QWidget* widget) { return !widget->isHidden(); }
    // Picks entry e of a box as the user would.
    void pick(QComboBox* box, int entry)
    {
        observation().script.calls.clear();
        box->setCurrentIndex(entry);
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, entry));
    }
    std::vector<std::string> routed() { return observation().script.callsOf("SetCGClockOutputPinControl"); }
};

TEST_F(ClockCountersTest, RowsKeepTheirCounterIndexWhenAnEarlierCounterHasNoName)
{
    observation().counters = {{"GFXCLK", 1000, true}, {"SKIPPED", 2000, true}, {std::string(300, 'N'), 3000, true},
                              {"BROKEN", 4000, false}};
    observation().script.answer("GetClockCounterName", {1, 0, 1});
    startPage();
    ASSERT_EQ(counters().rowCount(), 3);
    EXPECT_EQ(m_classic->m_CounterIds, (std::vector<std::uint16_t>{0, 2, 3}));
    EXPECT_EQ(cell(0, 0), QStringLiteral("GFXCLK"));
    EXPECT_EQ(cell(1, 0).size(), 255) << "a long name is bounded by its buffer";
    EXPECT_EQ(cell(0, 1), QStringLiteral("1000"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("3000")) << "row 1 reads counter 2";
    EXPECT_EQ(cell(2, 1), QStringLiteral("ERR"));
    EXPECT_EQ(form().groupBoxClockCounters->title(), QStringLiteral("Clock counters"));
    EXPECT_EQ(form().stackedWidgetClockCounter->currentIndex(), 1);

    // An unchecked row keeps its value while the others change.
    counters().item(0, 0)->setCheckState(Qt::Unchecked);
    observation().counters[0].measured = 1111;
    observation().counters[2].measured = 3333;
    form().pushButtonClockCountersRefresh->click();
    EXPECT_EQ(cell(0, 1), QStringLiteral("1000"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("3333"));

    form().checkBoxClockCountersEnableObervation->click();
    EXPECT_EQ(form().stackedWidgetClockCounter->currentIndex(), 0);
    EXPECT_EQ(form().groupBoxClockCounters->title(), QStringLiteral("Clock Observation"));
    form().checkBoxClockCountersEnableObervation->click();
    EXPECT_EQ(form().groupBoxClockCounters->title(), QStringLiteral("Clock Counters"));
}

TEST_F(ClockCountersTest, WithoutCapabilitiesTheOlderBlockSharesOneBoxBetweenOutputsOneAndThree)
{
    observation().capable = false;
    observation().outputs[0] = {"REFCLK", "SCLK"};
    observation().outputs[1] = {"GEN0"};
    observation().outputs[2] = {"MCLK", "DCLK", "VCLK"};
    startPage();
    EXPECT_TRUE(shown(form().checkBoxClockCountersEnableObervation));
    EXPECT_EQ(entries(form().comboBoxClockObservationCLKTESTAB),
              (QStringList{"REFCLK", "SCLK", "MCLK", "DCLK", "VCLK"}));
    EXPECT_EQ(m_classic->m_nObservationSplit, 2);
    EXPECT_EQ(entries(form().comboBoxClockObservationGENERICA), QStringList{"GEN0"});
    EXPECT_EQ(form().labelClockObserveCLKTESTAB->text(), QStringLiteral("CLKTESTA/B"));
    EXPECT_EQ(form().labelClockObserveGENERICA->text(), QStringLiteral("GENERICA"));
    EXPECT_FALSE(shown(form().comboBoxClockObservationDFTIO));

    pick(form().comboBoxClockObservationCLKTESTAB, 1);
    EXPECT_EQ(routed(), std::vector<std::string>{"SetCGClockOutputPinControl(0,1)"});
    pick(form().comboBoxClockObservationCLKTESTAB, 2);
    EXPECT_EQ(routed(), std::vector<std::string>{"SetCGClockOutputPinControl(2,0)"}) << "output 3, entry 0";
    pick(form().comboBoxClockObservationGENERICA, 0);
    EXPECT_EQ(routed(), std::vector<std::string>{"SetCGClockOutputPinControl(1,0)"});

    // A second selection leaves every box with its entries once.
    m_classic->SetupClockCounters();
    EXPECT_EQ(form().comboBoxClockObservationCLKTESTAB->count(), 5);
    EXPECT_EQ(form().comboBoxClockObservationGENERICA->count(), 1);
}

TEST_F(ClockCountersTest, SeparateTestOutputsUseOutputsFourAndFive)
{
    observation().capable = true;
    observation().outputs[3] = {"A0", "A1"};
    observation().outputs[4] = {"B0"};
    startPage();
    EXPECT_EQ(form().labelClockObserveCLKTESTAB->text(), QStringLiteral("CLKTEST A"));
    EXPECT_EQ(form().labelClockObserveGENERICA->text(), QStringLiteral("CLKTEST B"));
    EXPECT_EQ(entries(form().comboBoxClockObservationCLKTESTAB), (QStringList{"A0", "A1"}));
    pick(form().comboBoxClockObservationCLKTESTAB, 1);
    EXPECT_EQ(routed(), std::vector<std::string>{"SetCGClockOutputPinControl(3,1)"});
    pick(form().comboBoxClockObservationGENERICA, 0);
    EXPECT_EQ(routed(), std::vector<std::string>{"SetCGClockOutputPinControl(4,0)"});
    EXPECT_FALSE(shown(form().comboBoxClockObservationHBMPHY));
}

TEST_F(ClockCountersTest, DftioAndHbmPhyWithoutTheTestOutputs)
{
    observation().capable = false;
    observation().outputCapabilities = {0, 2};
    observation().outputs[5] = {"DFT0"};
    observation().outputs[9] = {"HBM0", "HBM1"};
    startPage();
    EXPECT_TRUE(shown(form().comboBoxClockObservationDFTIO));
    EXPECT_TRUE(shown(form().comboBoxClockObservationHBMPHY));
    EXPECT_TRUE(shown(form().labelClockObserveHBMPHY));
    EXPECT_FALSE(shown(form().comboBoxClockObservationCLKTESTAB));
    EXPECT_FALSE(shown(form().comboBoxClockObservationGENERICA));
    EXPECT_EQ(entries(form().comboBoxClockObservationHBMPHY), (QStringList{"HBM0", "HBM1"}));
    pick(form().comboBoxClockObservationHBMPHY, 1);
    EXPECT_EQ(routed(), std::vector<std::string>{"SetCGClockOutputPinControl(9,1)"});
    // The capability is asked again at each pick: once it is gone, nothing is routed.
    observation().outputCapabilities = {2};
    pick(form().comboBoxClockObservationDFTIO, 0);
    EXPECT_TRUE(routed().empty());
}

TEST_F(ClockCountersTest, PllCharacterisationWithAnEmptyThirdOutputHidesIt)
{
    observation().capable = false;
    observation().outputCapabilities = {1};
    observation().outputs[6] = {"P0"};
    observation().outputs[7] = {"P1"};
    startPage();
    EXPECT_TRUE(shown(form().comboBoxClockObservationPLLCHARZ0));
    EXPECT_TRUE(shown(form().labelClockObservePLLCHARZ1));
    EXPECT_FALSE(shown(form().comboBoxClockObservationPLLCHARZ2));
    EXPECT_FALSE(shown(form().labelClockObservePLLCHARZ2));
    EXPECT_FALSE(shown(form().comboBoxClockObservationCLKTESTAB));
}

TEST_F(ClockCountersTest, ADeviceWithoutObservationHidesTheSwitch)
{
    m_system.gpu.observation.reset();
    startPage();
    EXPECT_FALSE(shown(form().checkBoxClockCountersEnableObervation));
    EXPECT_EQ(counters().rowCount(), 0) << "32 indexes were tried, none answered";
}

} // namespace
} // namespace hvx::test
