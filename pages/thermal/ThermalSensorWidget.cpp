// The thermal sensor page: construction, the sensor table and tree, selection, sampling timer and the
// page's slots. The catalogue, the logs, the sensor-list file, the console mode and the graph live in
// files of their own.
#include "thermal/ThermalSensorWidget.h"

#include "Dialogs.h"
#include "access/ToolLog.h"
#include "api/ELNDG_I2C.h"
#include "thermal/ListUIQT.h"
#include "thermal/SensorGraph.h"
#include "thermal/ThermalBase.h"
#include "thermal/ThermalLogSetup.h"
#include "thermal/ThermalPageLibrary.h"
#include "ui_ThermalSensorWidget.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {
const char* const kFrequencies[] = {"100", "50", "20", "10", "5", "2", "1", "0.5", "0.2", "0.1", "0.05", "0.02", "0.01"};

struct Column {
    const char* text;
    int width;
};
const Column kColumns[] = {{"Name", 240}, {"GFX", 30},    {"value", 60},  {"min", 60},    {"max", 60},
                           {"avg", 60},   {"sample", 60}, {"enabled", 30}, {"retries", 20}, {"timeouts", 20}};

// The file name with its extension (after the last "." of the part after the last "/") replaced.
std::string withExtension(const std::string& path, const char* extension)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start)
        return path;
    std::string result = path.substr(0, dot + 1);
    result += extension;
    return result;
}
} // namespace

void SummaryStat::Update(std::uint32_t value)
{
    if (!valid) {
        minimum = maximum = previous = current = value;
        changes = 0;
        valid = true;
        return;
    }
    current = value;
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
    if (value != previous) {
        ++changes;
        previous = value;
    }
}

CThermalSensorWidget::CThermalSensorWidget(QWidget* parent, int suppressGeneric, quint16 stopPort)
    : HVXWidget(QStringLiteral("Thermal Sensors"), parent),
      m_ui(std::make_unique<Ui::CThermalSensorWidgetClass>()),
      m_nSuppressGeneric(suppressGeneric),
      m_nStopPort(stopPort)
{
    m_ui->setupUi(this);

    m_pTimer = new QTimer(this);
    m_pGraphTimer = new QTimer(this);
    m_pLogTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CThermalSensorWidget::Update);
    connect(m_pGraphTimer, &QTimer::timeout, this, &CThermalSensorWidget::UpdateGraph);
    connect(m_pLogTimer, &QTimer::timeout, this, &CThermalSensorWidget::LogPState);

    m_pLogSetup = new CThermalLogSetup(&m_Catalogue);

    for (const char* frequency : kFrequencies)
        m_ui->comboBoxSamplingFreq->addItem(QString::fromLatin1(frequency));
    m_ui->comboBoxSamplingFreq->setCurrentIndex(6);

    m_pModel = new QStandardItemModel(0, 10, this);
    for (int c = 0; c < 10; ++c)
        m_pModel->setHeaderData(c, Qt::Horizontal,
                                c == 0 ? tr(kColumns[c].text) : QString::fromLatin1(kColumns[c].text));
    m_ui->treeView->setModel(m_pModel);
    m_ui->treeView->setRootIsDecorated(false);
    m_ui->treeView->setAlternatingRowColors(true);
    for (int c = 0; c < 10; ++c)
        m_ui->treeView->setColumnWidth(c, kColumns[c].width);

    m_ui->treeWidgetKnownSensors->setHeaderLabel(QStringLiteral("Sensors supported"));

    m_pList = new CListUIQT(m_pModel);
    m_Sensors.clear();

    m_ui->labelLogFileName->setText(QString::fromLocal8Bit(m_sSampleFile.c_str()));
    m_ui->labelLogFileName->setToolTip(QString::fromLocal8Bit(m_sSampleFile.c_str()));
    m_ui->checkBoxFormatCSV->setChecked(true);
}

CThermalSensorWidget::~CThermalSensorWidget()
{
    delete m_pList;
    m_pList = nullptr;
    delete m_pLogSetup;
    m_pLogSetup = nullptr;
    DeleteSensors();
    for (CELNDG_I2C* bus : m_I2C)
        delete bus;
    m_I2C.clear();
}

void CThermalSensorWidget::Keep(CThermalBase* sensor)
{
    m_Owned.push_back(sensor);
    m_Sensors.push_back(sensor);
}

void CThermalSensorWidget::DeleteSensors()
{
    // The graph's curves point into the sensors' histories: the graph goes first.
    delete m_pGraph;
    m_pGraph = nullptr;
    for (CThermalBase* sensor : m_Owned)
        delete sensor;
    m_Owned.clear();
    m_Sensors.clear();
    m_Catalogue.clear();
    m_Selected.clear();
}

void CThermalSensorWidget::DetectDevices()
{
    if (m_bDevicesPresent)
        return;
    ThermalPageLibrary& library = ThermalLibrary();
    for (;;) {
        DeviceData* handle = nullptr;
        if (library.EnumerateDevices(&handle) != 0 || !handle)
            break;
        std::uint32_t mq2 = 0;
        if (library.GetMQ2HandleFromDevice(handle, &mq2) == 0)
            m_Devices.push_back({handle, mq2});
    }
    m_bDevicesPresent = !m_Devices.empty();
}

bool CThermalSensorWidget::IsSupported()
{
    DetectDevices();
    return m_bDevicesPresent;
}

void CThermalSensorWidget::InitializeGUI()
{
    DetectDevices();
    m_pList->RemoveAllRows();
    m_Sensors.clear();
    m_Catalogue.clear();
    if (!m_bDevicesPresent) {
        hvx::app::ShowWarning(this, tr("GPU Thermal Sensors Page"), QStringLiteral("Cannot find supported device"));
        return;
    }
    m_ui->treeWidgetKnownSensors->clear();
    for (std::size_t i = 0; i < m_Devices.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_ui->treeWidgetKnownSensors);
        item->setText(0, QStringLiteral("Graphics Sensors on GFX core ") + QString::number(i));
        AddDeviceSensors(this, m_Devices[i].handle, m_Devices[i].mq2, static_cast<int>(i), item);
    }
    m_Catalogue = m_Sensors;
    ApplySensorSelection();
    Update();
}

void CThermalSensorWidget::DeinitializeGUI()
{
    for (QTimer* timer : {m_pTimer, m_pGraphTimer, m_pLogTimer})
        if (timer->isActive())
            timer->stop();
}

void CThermalSensorWidget::ApplySensorSelection()
{
    m_pLogSetup->Initialize();
    if (!m_pLogSetup->GetSelectedSensors(&m_Selected) || m_Selected.empty())
        return;
    m_Sensors = m_Selected;
    m_pList->RemoveAllRows();
    for (CThermalBase* sensor : m_Sensors)
        sensor->AddRow();
}

void CThermalSensorWidget::SetRunControlsEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui->pushButtonClear, m_ui->checkBoxEnableSensor, m_ui->pushButtonSensorList, m_ui->pushButtonEnableAll,
             m_ui->checkBoxFormatCSV, m_ui->checkBoxTMONSWAvg, m_ui->checkBoxI2CHandshake, m_ui->checkBoxSummaryLog,
             m_ui->checkBoxAppend, m_ui->checkBoxGNBSummaryLog, m_ui->checkBoxAvgMinMax, m_ui->pushButtonSetLogFile,
             m_ui->checkBoxSaveSamples, m_ui->checkBoxPlotSensor})
        control->setEnabled(enabled);
}

void CThermalSensorWidget::on_pushButtonStart_clicked()
{
    ThermalPageLibrary& library = ThermalLibrary();
    if (!m_pTimer->isActive()) {
        m_Warned.clear();
        const bool avgMinMax = m_ui->checkBoxAvgMinMax->isChecked();
        on_pushButtonClear_clicked();
        const bool csv = m_ui->checkBoxFormatCSV->isChecked();
        m_sSampleFile = withExtension(m_sSampleFile, csv ? "csv" : "log");
        for (CThermalBase* sensor : m_Sensors) {
            sensor->SetCsvFormat(csv);
            sensor->SetAvgMinMax(avgMinMax);
        }
        if (csv && !WriteSampleHeader() && m_bDevicesPresent)
            WarnUnopenedFile(m_sSampleFile);
        const bool summary = m_ui->checkBoxSummaryLog->isChecked();
        const bool gnb = m_ui->checkBoxGNBSummaryLog->isChecked();
        if (summary) {
            for (CThermalBase* sensor : m_Sensors)
                sensor->ResetStatistics();
            m_bFirstSummarySample = true;
            m_nSummarySamples = 0;
        }
        if (gnb) {
            for (CThermalBase* sensor : m_Sensors)
                sensor->ResetStatistics();
            m_bFirstGNBSample = true;
            m_nGNBSamples = 0;
        }
        if (summary || gnb)
            for (const ThermalDeviceEntry& device : m_Devices) {
                library.DC_SetSWCounterStatus(device.handle, 1);
                if (gnb)
                    library.DC_EnableCommonCounter(device.handle, 1);
                std::uint32_t controllers = 0;
                if (library.DC_GetNoOfControllers(device.handle, &controllers) == 0)
                    for (std::uint32_t j = 0; j < controllers; ++j)
                        library.DC_EnableCounter(device.handle, j, 1);
            }
        Update();
        m_pTimer->setInterval(m_nInterval);
        m_pTimer->start();
        m_ui->pushButtonStart->setText(QStringLiteral("Stop"));
        SetRunControlsEnabled(false);
        return;
    }
    m_pTimer->stop();
    if (m_pLogTimer->isActive())
        m_pLogTimer->stop();
    m_ui->pushButtonStart->setText(QStringLiteral("Start"));
    SetRunControlsEnabled(true);
    const bool gnb = m_ui->checkBoxGNBSummaryLog->isChecked();
    if (gnb || m_ui->checkBoxSummaryLog->isChecked())
        for (const ThermalDeviceEntry& device : m_Devices) {
            if (gnb)
                library.DC_EnableCommonCounter(device.handle, 0);
            std::uint32_t controllers = 0;
            if (library.DC_GetNoOfControllers(device.handle, &controllers) == 0)
                for (std::uint32_t j = 0; j < controllers; ++j)
                    library.DC_EnableCounter(device.handle, j, 0);
        }
}

void CThermalSensorWidget::WarnUnopenedFile(const std::string& fileName)
{
    if (std::find(m_Warned.begin(), m_Warned.end(), fileName) != m_Warned.end())
        return;
    m_Warned.push_back(fileName);
    CToolLog::Instance().Warning << "CThermalSensorWidget - cannot open the log file \"" << fileName
                                 << "\"; sampling goes on without it" << std::endl;
}

void CThermalSensorWidget::Update()
{
    if (!m_bDevicesPresent)
        return;
    ThermalPageLibrary& library = ThermalLibrary();
    const bool handshake = m_ui->checkBoxI2CHandshake->isChecked();
    if (handshake)
        for (const ThermalDeviceEntry& device : m_Devices)
            library.I2C_RequestLock(device.handle);
    const bool csv = m_ui->checkBoxFormatCSV->isChecked();
    std::FILE* file = nullptr;
    if (m_ui->checkBoxSaveSamples->isChecked()) {
        file = std::fopen(m_sSampleFile.c_str(), "a");
        if (!file)
            WarnUnopenedFile(m_sSampleFile);
    }
    std::string status;
    WriteSample(file, status, csv);
    m_ui->labelGPUStatus->setText(QString::fromLatin1(status.c_str()));
    if (file) {
        std::fputs("\n", file);
        std::fclose(file);
    }
    if (m_ui->checkBoxSummaryLog->isChecked()) {
        ++m_nSummarySamples;
        if (!(m_Console.append && !m_bFirstSummarySample))
            WriteSummaryHeader();
        WriteSummarySample();
    }
    if (m_ui->checkBoxGNBSummaryLog->isChecked()) {
        ++m_nGNBSamples;
        m_Console.append = m_ui->checkBoxAppend->isChecked();
        WriteGNBSummary(m_Console.append);
    }
    if (handshake)
        for (const ThermalDeviceEntry& device : m_Devices)
            library.I2C_ReleaseLock(device.handle);
}

void CThermalSensorWidget::on_pushButtonClear_clicked()
{
    for (CThermalBase* sensor : m_Sensors)
        sensor->ResetStatistics();
}

void CThermalSensorWidget::on_comboBoxSamplingFreq_currentIndexChanged(const QString& text)
{
    m_nInterval = static_cast<int>(1000.0 / text.toDouble());
    if (m_pTimer && m_pTimer->isActive()) {
        m_pTimer->stop();
        m_pTimer->setInterval(m_nInterval);
        m_pTimer->start();
    }
}

void CThermalSensorWidget::RefreshSensorChecks()
{
    if (m_nSelectedRow < 0 || static_cast<std::size_t>(m_nSelectedRow) >= m_Sensors.size())
        return;
    const CThermalBase* sensor = m_Sensors[static_cast<std::size_t>(m_nSelectedRow)];
    m_ui->checkBoxEnableSensor->setCheckState(sensor->IsEnabled() ? Qt::Checked : Qt::Unchecked);
    m_ui->checkBoxPlotSensor->setCheckState(sensor->IsPlotted() ? Qt::Checked : Qt::Unchecked);
}

void CThermalSensorWidget::on_treeView_clicked(const QModelIndex& index)
{
    m_nSelectedRow = index.row();
    RefreshSensorChecks();
}

void CThermalSensorWidget::on_checkBoxEnableSensor_clicked(bool checked)
{
    for (CThermalBase* sensor : m_Sensors)
        if (sensor->GetRow() == m_nSelectedRow)
            sensor->SetEnabled(checked);
}

void CThermalSensorWidget::on_checkBoxPlotSensor_clicked(bool checked)
{
    for (CThermalBase* sensor : m_Sensors)
        if (sensor->GetRow() == m_nSelectedRow)
            sensor->SetPlot(checked);
}

void CThermalSensorWidget::on_pushButtonEnableAll_clicked()
{
    if (m_bAllEnabled) {
        m_bAllEnabled = false;
        m_ui->pushButtonEnableAll->setText(tr("Enable All"));
        if (m_pGraph)
            m_pGraph->ResetTimeAxis();
    } else {
        m_bAllEnabled = true;
        m_ui->pushButtonEnableAll->setText(tr("Disable All"));
    }
    for (CThermalBase* sensor : m_Sensors) {
        sensor->SetEnabled(m_bAllEnabled);
        sensor->SetPlot(m_bAllEnabled);
    }
    QItemSelectionModel* selection = m_ui->treeView->selectionModel();
    if (selection && !selection->selectedIndexes().isEmpty()) {
        m_nSelectedRow = selection->selectedIndexes().first().row();
        RefreshSensorChecks();
    }
}

void CThermalSensorWidget::on_pushButtonSensorList_clicked()
{
    if (!m_pLogSetup)
        return;
    m_pLogSetup->Exec();
    ApplySensorSelection();
    m_nSelectedRow = 0;
    if (m_pGraph) {
        const bool visible = m_pGraph->isVisible();
        delete m_pGraph;
        m_pGraph = new SensorGraph(&m_Sensors, this);
        if (visible) {
            m_pGraph->resize(800, 600);
            m_pGraph->show();
        }
    }
}

void CThermalSensorWidget::on_pushButtonGraph_clicked()
{
    if (!m_pGraph)
        m_pGraph = new SensorGraph(&m_Sensors, this);
    if (!m_pGraph->isVisible()) {
        m_pGraph->resize(800, 600);
        m_pGraph->show();
    }
    if (!m_pGraphTimer->isActive()) {
        m_pGraphTimer->setInterval(1);
        m_pGraphTimer->start();
    }
}

void CThermalSensorWidget::UpdateGraph()
{
    if (m_pGraph && m_pGraph->isVisible())
        m_pGraph->Refresh();
    else if (m_pGraphTimer->isActive())
        m_pGraphTimer->stop();
}

void CThermalSensorWidget::on_pushButtonSetLogFile_clicked()
{
    const QString chosen = hvx::app::ChooseSaveFileName(this, tr("Thermal Sensor Log File"),
                                                        QString::fromLocal8Bit(m_sSampleFile.c_str()),
                                                        tr("Log Files (*.csv) (*.log)"));
    if (chosen.isEmpty())
        return;
    m_sSampleFile = chosen.toLocal8Bit().toStdString();
    m_ui->labelLogFileName->setText(chosen.mid(chosen.lastIndexOf(QLatin1Char('/')) + 1));
    m_ui->labelLogFileName->setToolTip(chosen);
    std::FILE* file = std::fopen(m_sSampleFile.c_str(), "a");
    if (file) {
        std::fclose(file);
        return;
    }
    QString text = QStringLiteral("Warning!\n Failed to open the log file \"");
    text += chosen;
    text += QLatin1Char('"');
    hvx::app::ShowWarning(nullptr, tr("Thermal Sensor"), text);
}

void CThermalSensorWidget::on_checkBoxTMONSWAvg_clicked(bool flag)
{
    for (const ThermalDeviceEntry& device : m_Devices)
        ThermalLibrary().VCTF_SetTemperatureConfig(device.handle, 1, flag ? 1 : 0);
}

void CThermalSensorWidget::on_checkBoxSaveSamples_clicked(bool) {}

void CThermalSensorWidget::LogPState() {}
