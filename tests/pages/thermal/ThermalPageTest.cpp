// The thermal page offscreen: construction, the sampling interval, Start/Stop and the controls it locks,
// the sample file's extension, enable/plot per row and "Enable All", "Set Log File", "Edit Sensor List"
// with its real files, the graph dialog, and a machine without devices.
#include "FakeSensor.h"
#include "ThermalPageFixture.h"

#include "LogSetup.h"
#include "thermal/ListUIQT.h"
#include "thermal/SensorGraph.h"
#include "thermal/ThermalLogSetup.h"

#include <QApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_scale_div.h>

#include <fstream>

namespace hvx::test {
namespace {

class ThermalPageBehaviourTest : public ThermalPageTest {
protected:
    // One Tarsa21 with two temperatures and one rail readable.
    TestThermalPage& initialised()
    {
        m_library.devices = {FakeThermalDevice{}};
        scriptQuantities({46, 62}, {0});
        TestThermalPage& p = page();
        p.InitializeGUI();
        return p;
    }
    // Ends the next modal run of the log-setup dialog with its OK button.
    void pressOkSoon(CThermalLogSetup* holder)
    {
        CLogSetup* dialog = holder->Dialog();
        QTimer::singleShot(0, dialog, [dialog] {
            if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("buttonOKSetup")))
                ok->click();
        });
    }
};

TEST_F(ThermalPageBehaviourTest, ConstructionFormAndInterval)
{
    TestThermalPage& p = page();
    EXPECT_EQ(p.GetToolId(), 6);
    EXPECT_EQ(p.GetName().toStdString(), "Thermal Sensors");
    EXPECT_EQ(p.objectName().toStdString(), "CThermalSensorWidgetClass");
    EXPECT_STREQ(p.metaObject()->className(), "CThermalSensorWidget");
    EXPECT_TRUE(p.qt_metacast("CThermalSensorWidget"));
    EXPECT_EQ(p.m_nInterval, 1000);
    EXPECT_EQ(p.ui().comboBoxSamplingFreq->count(), 13);
    EXPECT_EQ(p.ui().comboBoxSamplingFreq->currentText().toStdString(), "1");
    EXPECT_EQ(p.m_pModel->columnCount(), 10);
    EXPECT_EQ(p.m_pModel->headerData(7, Qt::Horizontal).toString().toStdString(), "enabled");
    EXPECT_EQ(p.ui().treeWidgetKnownSensors->headerItem()->text(0).toStdString(), "Sensors supported");
    EXPECT_EQ(p.ui().labelLogFileName->text().toStdString(), "samples.csv");
    EXPECT_TRUE(p.ui().checkBoxFormatCSV->isChecked());
    // The fifteen slots in their order, after the page base's signal and slot.
    const QMetaObject* meta = p.metaObject();
    const char* const names[] = {"on_checkBoxTMONSWAvg_clicked(bool)",
                                 "on_pushButtonSensorList_clicked()",
                                 "on_checkBoxPlotSensor_clicked(bool)",
                                 "on_pushButtonGraph_clicked()",
                                 "on_checkBoxSaveSamples_clicked(bool)",
                                 "on_pushButtonSetLogFile_clicked()",
                                 "on_pushButtonEnableAll_clicked()",
                                 "on_treeView_clicked(QModelIndex)",
                                 "on_checkBoxEnableSensor_clicked(bool)",
                                 "on_comboBoxSamplingFreq_currentIndexChanged(QString)",
                                 "on_pushButtonClear_clicked()",
                                 "on_pushButtonStart_clicked()",
                                 "Update()",
                                 "UpdateGraph()",
                                 "LogPState()"};
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(meta->method(meta->methodOffset() + i).methodSignature().toStdString(), names[i]);

    struct Rate {
        int index;
        int interval;
    };
    for (const Rate& rate : {Rate{10, 20000}, Rate{0, 10}, Rate{12, 100000}, Rate{6, 1000}}) {
        p.ui().comboBoxSamplingFreq->setCurrentIndex(rate.index);
        EXPECT_EQ(p.m_nInterval, rate.interval) << rate.index;
        EXPECT_FALSE(p.m_pTimer->isActive());
    }
}

TEST_F(ThermalPageBehaviourTest, StartLocksTheControlsAndFrequencyChangesRestartTheTimer)
{
    TestThermalPage& p = initialised();
    Ui::CThermalSensorWidgetClass& ui = p.ui();
    const std::vector<QWidget*> locked = {
        ui.pushButtonClear, ui.checkBoxEnableSensor, ui.pushButtonSensorList, ui.pushButtonEnableAll,
        ui.checkBoxFormatCSV, ui.checkBoxTMONSWAvg, ui.checkBoxI2CHandshake, ui.checkBoxSummaryLog, ui.checkBoxAppend,
        ui.checkBoxGNBSummaryLog, ui.checkBoxAvgMinMax, ui.pushButtonSetLogFile, ui.checkBoxSaveSamples,
        ui.checkBoxPlotSensor};
    ui.pushButtonStart->click();
    EXPECT_TRUE(p.m_pTimer->isActive());
    EXPECT_EQ(p.m_pTimer->interval(), 1000);
    EXPECT_EQ(ui.pushButtonStart->text().toStdString(), "Stop");
    for (QWidget* w : locked)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{ui.comboBoxSamplingFreq, ui.treeView, ui.pushButtonGraph})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    ui.comboBoxSamplingFreq->setCurrentIndex(0);
    EXPECT_TRUE(p.m_pTimer->isActive());
    EXPECT_EQ(p.m_pTimer->interval(), 10);
    ui.pushButtonStart->click();
    EXPECT_FALSE(p.m_pTimer->isActive());
    EXPECT_EQ(ui.pushButtonStart->text().toStdString(), "Start");
    for (QWidget* w : locked)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // The stop leaves the caption; DeinitializeGUI stops the timers only.
    ui.pushButtonStart->click();
    p.DeinitializeGUI();
    EXPECT_FALSE(p.m_pTimer->isActive());
    EXPECT_EQ(ui.pushButtonStart->text().toStdString(), "Stop");
}

TEST_F(ThermalPageBehaviourTest, StartGivesTheSampleFileTheFormatsExtension)
{
    TestThermalPage& p = initialised();
    const std::string missingDirectory = workFile("run.1") + "/x";
    struct Case {
        std::string before;
        bool csv;
        std::string after;
    };
    const Case cases[] = {{"samples.log", true, "samples.csv"},
                          {"samples.csv", false, "samples.log"},
                          {missingDirectory + ".log", true, missingDirectory + ".csv"},
                          {"dir.d/name", true, "dir.d/name"},
                          {"plain", false, "plain"}};
    for (const Case& c : cases) {
        p.m_sSampleFile = c.before;
        p.ui().checkBoxFormatCSV->setChecked(c.csv);
        p.ui().pushButtonStart->click();
        p.ui().pushButtonStart->click();
        EXPECT_EQ(p.m_sSampleFile, c.after) << c.before;
    }
}

TEST_F(ThermalPageBehaviourTest, EnableAndPlotActOnEveryRowSharingTheSelection)
{
    TestThermalPage& p = initialised();
    ASSERT_EQ(p.m_Sensors.size(), 3u);
    // Two sensors on one row: the table rebuilt with both added at row 0.
    p.m_pList->RemoveAllRows();
    p.m_Sensors[0]->AddRow();
    p.m_pList->RemoveAllRows();
    p.m_Sensors[1]->AddRow();
    p.m_Sensors[2]->AddRow();
    ASSERT_EQ(p.m_Sensors[0]->GetRow(), 0);
    ASSERT_EQ(p.m_Sensors[1]->GetRow(), 0);
    p.ui().treeView->clicked(p.m_pModel->index(0, 0));
    EXPECT_EQ(p.m_nSelectedRow, 0);
    p.ui().checkBoxEnableSensor->click();
    EXPECT_TRUE(p.m_Sensors[0]->IsEnabled());
    EXPECT_TRUE(p.m_Sensors[1]->IsEnabled());
    EXPECT_FALSE(p.m_Sensors[2]->IsEnabled());
    p.ui().checkBoxPlotSensor->click();
    EXPECT_TRUE(p.m_Sensors[0]->IsPlotted());
    EXPECT_TRUE(p.m_Sensors[1]->IsPlotted());
    EXPECT_FALSE(p.m_Sensors[2]->IsPlotted());
    // A click on a row shows the switches of the sensor at that position of the list.
    p.m_Sensors[1]->SetPlot(false);
    p.ui().treeView->clicked(p.m_pModel->index(1, 0));
    EXPECT_TRUE(p.ui().checkBoxEnableSensor->isChecked());
    EXPECT_FALSE(p.ui().checkBoxPlotSensor->isChecked());
    // A row beyond the active sensors leaves the switches as they are.
    p.ui().checkBoxEnableSensor->setChecked(false);
    p.ui().treeView->clicked(p.m_pModel->index(7, 0));
    EXPECT_FALSE(p.ui().checkBoxEnableSensor->isChecked());
}

TEST_F(ThermalPageBehaviourTest, EnableAllTwiceAndTheGraphsTimeAxis)
{
    TestThermalPage& p = initialised();
    p.ui().pushButtonGraph->click();
    ASSERT_NE(p.m_pGraph, nullptr);
    EXPECT_TRUE(p.m_pGraph->isVisible());
    EXPECT_TRUE(p.m_pGraphTimer->isActive());
    EXPECT_EQ(p.m_pGraphTimer->interval(), 1);
    p.ui().pushButtonEnableAll->click();
    EXPECT_EQ(p.ui().pushButtonEnableAll->text().toStdString(), "Disable All");
    for (const CThermalBase* sensor : p.m_Sensors) {
        EXPECT_TRUE(sensor->IsEnabled());
        EXPECT_TRUE(sensor->IsPlotted());
    }
    // A pan moves the time axis; the second "Enable All" puts it back.
    QwtPlot* plot = p.m_pGraph->PanelPlot(SensorGraph::Temperature);
    plot->setAxisScale(QwtPlot::xBottom, 150, -50);
    plot->updateAxes();
    ASSERT_EQ(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 150);
    p.ui().pushButtonEnableAll->click();
    EXPECT_EQ(p.ui().pushButtonEnableAll->text().toStdString(), "Enable All");
    for (const CThermalBase* sensor : p.m_Sensors) {
        EXPECT_FALSE(sensor->IsEnabled());
        EXPECT_FALSE(sensor->IsPlotted());
    }
    plot->updateAxes();
    const QwtScaleDiv& div = plot->axisScaleDiv(QwtPlot::xBottom);
    EXPECT_EQ(div.lowerBound(), 200);
    EXPECT_EQ(div.upperBound(), 0);
    // A hidden graph stops its timer on the next tick.
    p.m_pGraph->hide();
    p.invoke("UpdateGraph");
    EXPECT_FALSE(p.m_pGraphTimer->isActive());
}

TEST_F(ThermalPageBehaviourTest, EditSensorListWritesItsFilesAndKeepsTheListWhenNothingIsChecked)
{
    TestThermalPage& p = initialised();
    const std::vector<CThermalBase*> before = p.m_Sensors;
    p.ui().pushButtonGraph->click();
    // A guarded pointer: the new graph may be allocated at the old one's address.
    const QPointer<SensorGraph> oldGraph = p.m_pGraph;
    pressOkSoon(p.m_pLogSetup);
    p.ui().pushButtonSensorList->click();
    EXPECT_EQ(p.m_Sensors, before);
    EXPECT_EQ(read("tspage.cfg"), "tsens.cfg");
    ASSERT_NE(p.m_pGraph, nullptr);
    EXPECT_TRUE(oldGraph.isNull()); // the graph was rebuilt over the new list
    EXPECT_TRUE(p.m_pGraph->isVisible());
    EXPECT_EQ(p.m_pGraph->CurveCount(), before.size());

    // Check one sensor's item in the dialog, accept: the page monitors that one only.
    for (const LogItemRecord& record : p.m_pLogSetup->Dialog()->Records())
        if (record.leaf && record.key == "root/GFX0/Temperature/TMON_0_RDIL0 (C)")
            record.item->setCheckState(Qt::Checked);
    pressOkSoon(p.m_pLogSetup);
    p.ui().pushButtonSensorList->click();
    ASSERT_EQ(p.m_Sensors.size(), 1u);
    EXPECT_EQ(p.m_Sensors[0]->GetLabel(), "TMON_0_RDIL0 (C)");
    EXPECT_EQ(p.m_pModel->rowCount(), 1);
    EXPECT_EQ(p.m_nSelectedRow, 0);
}

TEST_F(ThermalPageBehaviourTest, SavedSelectionIsRestoredUpToAKeyThatMatchesNothing)
{
    m_library.devices = {FakeThermalDevice{}};
    scriptQuantities({46, 62, 63}, {0});
    {
        std::ofstream data(workFile("tspage.cfg"));
        data << "  mine.cfg  \nignored second line\n";
        std::ofstream setup(workFile("mine.cfg"));
        setup << "comment line without the key prefix\n"
              << "root/GFX0/Temperature/TMON_0_RDIL1 (C) = any text\n"
              << "root/GFX0/Voltage/VDDC (V)\n"
              << "root/GFX1/Temperature/ASIC Temperature - MAX (C)\n"
              << "root/GFX0/Temperature/TMON_0_RDIL0 (C)\n";
    }
    TestThermalPage& p = page();
    p.InitializeGUI();
    std::vector<std::string> names;
    for (const CThermalBase* sensor : p.m_Sensors)
        names.push_back(sensor->GetLabel());
    // Catalogue order; the key of the absent GPU 1 ended the loading before TMON_0_RDIL0.
    EXPECT_EQ(names, (std::vector<std::string>{"TMON_0_RDIL1 (C)", "VDDC (V)"}));
    EXPECT_EQ(p.m_Catalogue.size(), 4u);
}

TEST_F(ThermalPageBehaviourTest, SelectionKeysAndTheHolderBeforeInitialisation)
{
    FakeSensor debugFan(nullptr, "FAN Speed [RPM]", "RPM", -1, TS_CATEGORY_FAN);
    FakeSensor temperature(nullptr, "T (C)", "C", 0, TS_CATEGORY_TEMPERATURE);
    FakeSensor twin(nullptr, "T (C)", "C", 0, TS_CATEGORY_TEMPERATURE);
    FakeSensor misc(nullptr, "odd", "", 2, 12);
    EXPECT_EQ(CThermalLogSetup::MakeItemKey(&debugFan), "root/Debug/Fan/FAN Speed [RPM]");
    EXPECT_EQ(CThermalLogSetup::MakeItemKey(&temperature), "root/GFX0/Temperature/T (C)");
    EXPECT_EQ(CThermalLogSetup::MakeItemKey(&misc), "root/GFX2/Miscellaneous/odd");

    std::vector<CThermalBase*> catalogue = {&debugFan, &temperature, &twin, &misc};
    CThermalLogSetup holder(&catalogue);
    EXPECT_FALSE(holder.IsInitialized());
    // A dialog run would take this timer's tick and be closed by it; none must run.
    bool shown = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&shown] {
        shown = true;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(0);
    holder.Exec(); // before Initialize: no dialog
    EXPECT_FALSE(shown);
    EXPECT_FALSE(holder.GetSelectedSensors(nullptr));
    ASSERT_TRUE(holder.Initialize());
    EXPECT_TRUE(holder.Initialize());
    // Shared keys make one item; checking it selects both sensors.
    int leaves = 0;
    for (const LogItemRecord& record : holder.Dialog()->Records())
        if (record.leaf) {
            ++leaves;
            if (record.key == "root/GFX0/Temperature/T (C)" || record.key == "root/Debug/Fan/FAN Speed [RPM]")
                record.item->setCheckState(Qt::Checked);
        }
    EXPECT_EQ(leaves, 3);
    std::vector<CThermalBase*> out = {&misc};
    ASSERT_TRUE(holder.GetSelectedSensors(&out));
    EXPECT_EQ(out, (std::vector<CThermalBase*>{&debugFan, &temperature, &twin}));
}

TEST_F(ThermalPageBehaviourTest, SetLogFileChoosesCreatesAndWarns)
{
    TestThermalPage& p = page();
    p.ui().pushButtonSetLogFile->click(); // cancelled
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, "Thermal Sensor Log File");
    EXPECT_EQ(m_dialogs.shown[0].text, "samples.csv");
    EXPECT_EQ(p.m_sSampleFile, "samples.csv");

    const std::string chosen = workFile("run.csv");
    m_dialogs.saveAnswers = {QString::fromStdString(chosen)};
    p.ui().pushButtonSetLogFile->click();
    EXPECT_EQ(p.m_sSampleFile, chosen);
    EXPECT_EQ(p.ui().labelLogFileName->text().toStdString(), "run.csv");
    EXPECT_EQ(p.ui().labelLogFileName->toolTip().toStdString(), chosen);
    EXPECT_TRUE(std::ifstream(chosen).good());
    EXPECT_EQ(m_dialogs.shown.size(), 2u);

    const std::string unwritable = workFile("no/such/dir.csv");
    m_dialogs.saveAnswers = {QString::fromStdString(unwritable)};
    p.ui().pushButtonSetLogFile->click();
    ASSERT_EQ(m_dialogs.shown.size(), 4u);
    EXPECT_EQ(m_dialogs.shown[3].kind, "warning");
    EXPECT_EQ(m_dialogs.shown[3].title, "Thermal Sensor");
    EXPECT_EQ(m_dialogs.shown[3].text, std::string("Warning!\n Failed to open the log file \"") + unwritable + "\"");
    EXPECT_EQ(p.m_sSampleFile, unwritable);
}

TEST_F(ThermalPageBehaviourTest, NoDevicesMeansUnsupportedAndOneMessage)
{
    TestThermalPage& p = page();
    EXPECT_FALSE(p.IsSupported());
    p.InitializeGUI();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].kind, "warning");
    EXPECT_EQ(m_dialogs.shown[0].title, "GPU Thermal Sensors Page");
    EXPECT_EQ(m_dialogs.shown[0].text, "Cannot find supported device");
    p.invoke("Update");
    EXPECT_TRUE(p.ui().labelGPUStatus->text().isEmpty());
    // A device whose MQ2 handle cannot be had is left out.
    m_page.reset();
    m_library.devices = {FakeThermalDevice{}, FakeThermalDevice{}};
    m_library.devices[0].mq2Fails = true;
    ASSERT_TRUE(page().IsSupported());
    ASSERT_EQ(page().m_Devices.size(), 1u);
    EXPECT_EQ(page().m_Devices[0].handle, FakeThermalLibrary::handleOf(1));
}

TEST_F(ThermalPageBehaviourTest, TmonAveragingAndHandshakeReachEveryDevice)
{
    m_library.devices = {FakeThermalDevice{}, FakeThermalDevice{}};
    TestThermalPage& p = page();
    p.InitializeGUI();
    m_library.calls.clear();
    p.ui().checkBoxTMONSWAvg->click();
    p.ui().checkBoxI2CHandshake->setChecked(true);
    p.invoke("Update");
    EXPECT_EQ(m_library.calls,
              (std::vector<std::string>{"VCTF_SetTemperatureConfig(1,1)@0", "VCTF_SetTemperatureConfig(1,1)@1",
                                        "I2C_RequestLock@0", "I2C_RequestLock@1", "I2C_ReleaseLock@0",
                                        "I2C_ReleaseLock@1"}));
}

TEST(ThermalListAdapter, RowsCellsAndToolTips)
{
    ensureApplication();
    QStandardItemModel model(0, 10);
    CListUIQT list(&model);
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_EQ(list.RemoveAllRows(), 1);
    struct Step {
        const char* what;
        int insertAt;
        int rowsAfter;
    };
    // Appending at the row count inserts; negative rows and rows beyond the count do nothing but answer 1.
    for (const Step& s : {Step{"append 0", 0, 1}, Step{"append 1", 1, 2}, Step{"before 0", 0, 3},
                          Step{"negative", -1, 3}, Step{"beyond", 5, 3}}) {
        EXPECT_EQ(list.InsertRow(s.insertAt, s.what), 1) << s.what;
        EXPECT_EQ(list.GetRowCount(), s.rowsAfter) << s.what;
    }
    EXPECT_EQ(model.index(0, 0).data().toString().toStdString(), "before 0");
    EXPECT_EQ(model.index(2, 0).data().toString().toStdString(), "append 1");
    EXPECT_EQ(list.SetItemText(1, 7, "yes"), 1);
    EXPECT_EQ(list.SetItemText(1, 2, std::string("42.0")), 1);
    EXPECT_EQ(model.index(1, 7).data().toString().toStdString(), "yes");
    EXPECT_EQ(list.SetItemText(1, 10, "out"), 1);
    EXPECT_EQ(list.SetItemText(9, 1, "out"), 1);
    EXPECT_EQ(list.SetItemToolTip(1, 0, "tip"), 1);
    EXPECT_EQ(model.index(1, 0).data(Qt::ToolTipRole).toString().toStdString(), "tip");
    EXPECT_EQ(list.RemoveRow(-1), 1);
    EXPECT_EQ(list.RemoveRow(3), 1);
    EXPECT_EQ(list.GetRowCount(), 3);
    EXPECT_EQ(list.RemoveRow(0), 1);
    EXPECT_EQ(model.index(0, 0).data().toString().toStdString(), "append 0");
    EXPECT_EQ(list.ClearRows(), 1);
    EXPECT_EQ(list.GetRowCount(), 0);

    // A table without tool tips answers 0.
    struct Plain : CAbstractListUI {
        int GetRowCount() override { return 0; }
        int InsertRow(int, const std::string&) override { return 1; }
        int RemoveRow(int) override { return 1; }
        using CAbstractListUI::SetItemText;
        int SetItemText(int, int, const std::string&) override { return 1; }
    } plain;
    EXPECT_EQ(plain.SetItemToolTip(0, 0, "tip"), 0);
}

TEST(ThermalGraph, PanelsColoursAndRefresh)
{
    ensureApplication();
    std::vector<std::unique_ptr<FakeSensor>> owned;
    std::vector<CThermalBase*> sensors;
    const char* const units[] = {"C", "A", "V", "RPM", "", "c", "%"};
    for (int i = 0; i < 22; ++i) {
        owned.push_back(std::make_unique<FakeSensor>(nullptr, std::string("s") + std::to_string(i), units[i % 7], 0));
        owned.back()->FillHistory(static_cast<std::uint32_t>(i + 1));
        sensors.push_back(owned.back().get());
    }
    owned[1]->SetPlot(true);
    SensorGraph graph(&sensors, nullptr);
    EXPECT_EQ(graph.windowTitle().toStdString(), "Sensor Graphs");
    ASSERT_EQ(graph.CurveCount(), 22u);
    const SensorGraph::Panel panels[] = {SensorGraph::Temperature, SensorGraph::Current, SensorGraph::Voltage,
                                         SensorGraph::Other,       SensorGraph::Other,   SensorGraph::Other,
                                         SensorGraph::Other};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(graph.CurvePlot(i), graph.PanelPlot(panels[i])) << units[i];
        // Every curve starts with all 200 points, plotted or not.
        EXPECT_EQ(graph.CurveDataSize(i), 200u);
    }
    EXPECT_EQ(graph.PanelPlot(SensorGraph::Other)->axisTitle(QwtPlot::yLeft).text().toStdString(), "Val. (RPM/others)");
    const int expected[20][3] = {{100, 0, 0},  {0, 100, 0},    {0, 0, 100},    {200, 0, 0},   {0, 200, 0},
                                 {0, 0, 200},  {50, 0, 0},     {0, 50, 0},     {0, 0, 50},    {250, 0, 0},
                                 {0, 250, 0},  {0, 0, 250},    {50, 50, 0},    {0, 50, 50},   {50, 0, 50},
                                 {150, 100, 50}, {100, 50, 150}, {50, 150, 100}, {200, 50, 50}, {50, 50, 200}};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(graph.CurveColor(i), QColor(expected[i][0], expected[i][1], expected[i][2])) << i;
        EXPECT_EQ(graph.CurvePenColor(i), graph.CurveColor(i)) << i;
    }

    graph.Refresh();
    for (int i = 0; i < 22; ++i) {
        if (i == 1) {
            EXPECT_TRUE(graph.CurveVisible(i));
            EXPECT_EQ(graph.CurvePlot(i), graph.PanelPlot(SensorGraph::Current));
            EXPECT_EQ(graph.CurveDataSize(i), 2u);
        } else {
            EXPECT_FALSE(graph.CurveVisible(i)) << i;
            EXPECT_EQ(graph.CurvePlot(i), nullptr) << i;
        }
    }
    owned[1]->SetPlot(false);
    owned[3]->SetPlot(true);
    graph.Refresh();
    EXPECT_EQ(graph.CurvePlot(1), nullptr);
    EXPECT_TRUE(graph.CurveVisible(3));
    EXPECT_EQ(graph.CurvePlot(3), graph.PanelPlot(SensorGraph::Other));
    EXPECT_EQ(graph.CurveDataSize(3), 4u);

    std::vector<CThermalBase*> none;
    SensorGraph empty(&none, nullptr);
    EXPECT_EQ(empty.CurveCount(), 0u);
    empty.Refresh();
    for (int p = 0; p < SensorGraph::Panels; ++p)
        EXPECT_NE(empty.PanelPlot(static_cast<SensorGraph::Panel>(p)), nullptr);
}

} // namespace
} // namespace hvx::test
