// The "QRIX" page's widgets: device choice, input and golden files, capture start and stop on a timer,
// report generation and log dump, all through the register-capture entry points.
#include "RegCaptureWidget.h"

#include "Dialogs.h"
#include "api/Vestrel.h"
#include "ui_RegCaptureWidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTextDocument>
#include <QTimer>

#include <cstring>

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("CRegCaptureWidgetClass", text);
}

std::string latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

CRegCaptureWidget::CRegCaptureWidget(QWidget* parent, const std::string& appVersion)
    : HVXWidget(QStringLiteral("QRIX"), parent), m_pTimer(nullptr), ui(new Ui::CRegCaptureWidgetClass),
      m_sAppVersion(appVersion), m_pLogDocument(nullptr)
{
    ui->setupUi(this);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CRegCaptureWidget::TimerUpdate);
    m_pLogDocument = new QTextDocument();
    m_pLogDocument->setPlainText(m_sLog);
    ui->textBrowser->setDocument(m_pLogDocument);
    {
        const QSignalBlocker blocker(ui->comboBoxCaptureInterval);
        for (const char* rate : {"0.05", "0.1", "0.2", "0.5", "1", "2", "5", "10", "20"})
            ui->comboBoxCaptureInterval->addItem(QString::fromLatin1(rate));
        ui->comboBoxCaptureInterval->setCurrentIndex(4);
    }
    m_WidgetStates = {{ui->pushButtonDumpLog, true},
                      {ui->pushButtonGenerateReport, true},
                      {ui->pushButtonSelectOutputFile, true},
                      {ui->pushButtonOpenPredefinedRegistersFile, true},
                      {ui->pushButtonSelectReportFile, true},
                      {ui->pushButtonOpenGoldenRegistersFile, true}};
}

CRegCaptureWidget::~CRegCaptureWidget()
{
    ui->textBrowser->setDocument(nullptr);
    delete m_pLogDocument;
    delete ui;
}

DeviceHandle CRegCaptureWidget::CurrentHandle() const
{
    if (m_nCurrentDevice < 0 || static_cast<std::size_t>(m_nCurrentDevice) >= m_Devices.size())
        return nullptr;
    return m_Devices[static_cast<std::size_t>(m_nCurrentDevice)];
}

int CRegCaptureWidget::IntervalOf(const QString& rate)
{
    bool ok = false;
    const double value = rate.toDouble(&ok);
    if (!ok || value <= 0.0)
        return 0;
    return static_cast<int>(1000.0 / value);
}

QString CRegCaptureWidget::LastErrorText(int size)
{
    if (size <= 0)
        return QString();
    std::vector<char> text(static_cast<std::size_t>(size), '\0');
    VESTREL_GetLastErrorText(text.data(), static_cast<std::uint32_t>(size));
    text[text.size() - 1] = '\0';
    return QString::fromLatin1(text.data());
}

void CRegCaptureWidget::ShowFile(QLabel* label, const QString& path)
{
    label->setText(path.section(QLatin1Char('/'), -1));
    label->setToolTip(path);
}

void CRegCaptureWidget::AppendLog(const QString& text)
{
    m_sLog += text;
    m_pLogDocument->setPlainText(m_sLog);
}

void CRegCaptureWidget::FindSupportedDevices()
{
    if (m_bDevicesFound)
        return;
    if (!m_bConsoleMode)
        ui->labelQRIXLabel->setText(translated("QRIX version %1").arg(QStringLiteral("0.1.2")));
    m_Devices.clear();
    for (;;) {
        DeviceData* handle = nullptr;
        if (VESTREL_EnumerateDevices(&handle) != 0 || handle == nullptr)
            break;
        if (VESTREL_RegCaptureControl(handle, 2) == 0)
            m_Devices.push_back(handle);
    }
    m_bDevicesFound = !m_Devices.empty();
}

void CRegCaptureWidget::InitializeGUI()
{
    FindSupportedDevices();
    if (!m_bDevicesFound) {
        hvx::app::ShowWarning(this, translated("QRIX"), QStringLiteral("Cannot find supported device"));
        return;
    }
    const QSignalBlocker blocker(ui->comboBoxDeviceSelect);
    ui->comboBoxDeviceSelect->clear();
    for (DeviceHandle handle : m_Devices) {
        char text[255];
        std::memset(text, 0, sizeof text);
        VESTREL_GetDeviceIDString(handle, text, 255);
        text[254] = '\0';
        ui->comboBoxDeviceSelect->addItem(QString::fromLatin1(text));
    }
    ui->comboBoxDeviceSelect->setCurrentIndex(0);
    on_comboBoxDeviceSelect_currentIndexChanged(0);
}

void CRegCaptureWidget::DeinitializeGUI()
{
    if (DeviceHandle handle = CurrentHandle())
        VESTREL_RegCaptureControl(handle, 2);
}

void CRegCaptureWidget::on_comboBoxDeviceSelect_currentIndexChanged(int index)
{
    // A running capture belongs to the device it started on: it is stopped before the page moves on.
    if (m_pTimer->isActive())
        StopCapture();
    m_nCurrentDevice = index;
    // The names chosen earlier (full paths) stay; the first selection takes the defaults.
    if (m_sOutputFile.empty())
        m_sOutputFile = latin1(ui->labelOutputRegistersFileContent->text());
    if (m_sReportFile.empty())
        m_sReportFile = latin1(ui->labelReportOutputFileContent->text());
    if (DeviceHandle handle = CurrentHandle())
        VESTREL_RegCaptureOutput(handle, m_sOutputFile.c_str());
    m_bInputLoaded = false;
    m_bGoldenLoaded = false;
    for (QWidget* button : {static_cast<QWidget*>(ui->pushButtonCaptureStartStop), static_cast<QWidget*>(ui->pushButtonGenerateReport),
                            static_cast<QWidget*>(ui->pushButtonOpenGoldenRegistersFile),
                            static_cast<QWidget*>(ui->pushButtonSelectReportFile),
                            static_cast<QWidget*>(ui->pushButtonSelectOutputFile), static_cast<QWidget*>(ui->pushButtonDumpLog)})
        button->setEnabled(false);
    ui->pushButtonOpenPredefinedRegistersFile->setEnabled(true);
}

void CRegCaptureWidget::on_pushButtonOpenPredefinedRegistersFile_clicked()
{
    const QString name = hvx::app::ChooseOpenFileName(this, translated("Open QRIX input definition file"), QStringLiteral("."),
                                                      translated("QRIX Input Definition Files (*.qif)"));
    const std::string file = latin1(name);
    const bool loaded = VESTREL_RegCaptureLoadInputFile(CurrentHandle(), file.c_str(), 0) == 0;
    if (loaded) {
        AppendLog(QStringLiteral("Successfully loaded input definition file ") + quoted(name) + QLatin1Char('\n'));
        ShowFile(ui->labelInputDefinitionFile, name);
    } else {
        AppendLog(LastErrorText(255) + QLatin1Char('\n'));
    }
    for (QWidget* button : {static_cast<QWidget*>(ui->pushButtonSelectOutputFile), static_cast<QWidget*>(ui->pushButtonCaptureStartStop),
                            static_cast<QWidget*>(ui->pushButtonOpenGoldenRegistersFile), static_cast<QWidget*>(ui->pushButtonDumpLog)})
        button->setEnabled(loaded);
    m_bInputLoaded = loaded;
    if (!loaded)
        hvx::app::ShowCritical(this, translated("Load Input File"), translated("Failed to load selected input definition file"));
}

void CRegCaptureWidget::on_pushButtonOpenGoldenRegistersFile_clicked()
{
    const QString name = hvx::app::ChooseOpenFileName(this, translated("Open QRIX golden file"), QStringLiteral("."),
                                                      translated("QRIX golden files (*.qgf)"));
    const std::string file = latin1(name);
    if (VESTREL_RegCaptureLoadGoldenFile(CurrentHandle(), file.c_str()) == 0) {
        AppendLog(QStringLiteral("Successfully loaded QRIX golden file ") + quoted(name) + QLatin1Char('\n'));
        ShowFile(ui->labelFeatureDefinitionFile, name);
        m_bGoldenLoaded = true;
        if (m_bInputLoaded) {
            ui->pushButtonGenerateReport->setEnabled(true);
            ui->pushButtonSelectReportFile->setEnabled(true);
        }
        return;
    }
    AppendLog(LastErrorText(255) + QLatin1Char('\n'));
    hvx::app::ShowCritical(this, translated("Load QRIX Golden File"), translated("Failed to load the QRIX golden file"));
    m_bGoldenLoaded = false;
}

void CRegCaptureWidget::on_pushButtonSelectOutputFile_clicked()
{
    const QString name = hvx::app::ChooseSaveFileName(this, translated("QRIX data capture output File"), QStringLiteral("."),
                                                      translated("Binary Data Files (*.bin *.dat)"));
    if (name.isEmpty())
        return;
    m_sOutputFile = latin1(name);
    ShowFile(ui->labelOutputRegistersFileContent, name);
}

void CRegCaptureWidget::on_pushButtonSelectReportFile_clicked()
{
    const QString name = hvx::app::ChooseSaveFileName(this, translated("QRIX report File"), QStringLiteral("."),
                                                      translated(".CSV Files (*.csv)"));
    if (name.isEmpty())
        return;
    m_sReportFile = latin1(name);
    ShowFile(ui->labelReportOutputFileContent, name);
}

void CRegCaptureWidget::StopCapture()
{
    m_pTimer->stop();
    ui->pushButtonCaptureStartStop->setText(QStringLiteral("Start"));
    if (DeviceHandle handle = CurrentHandle()) {
        VESTREL_RegCaptureControl(handle, 2);
        VESTREL_RegCaptureControl(handle, 4);
    }
    RestoreWidgetStates();
}

void CRegCaptureWidget::on_pushButtonCaptureStartStop_clicked()
{
    if (m_pTimer->isActive()) {
        StopCapture();
        return;
    }
    SaveWidgetStates();
    m_pTimer->setInterval(IntervalOf(ui->comboBoxCaptureInterval->currentText()));
    const QString file = QString::fromLatin1(m_sOutputFile.c_str());
    DeviceHandle handle = CurrentHandle();
    if (VESTREL_RegCaptureOutput(handle, m_sOutputFile.c_str()) != 0) {
        AppendLog(QStringLiteral("Failed to set File ") + quoted(file) +
                  QStringLiteral(" for register capture output file."));
        return;
    }
    AppendLog(QStringLiteral("File ") + quoted(file) + QStringLiteral(" is used for register capture output."));
    VESTREL_RegCaptureSetConfig(handle, 1, m_sAppVersion.c_str());
    if (VESTREL_RegCaptureControl(handle, 1) != 0) {
        hvx::app::ShowCritical(this, translated("Start Data Capture"), translated("Data Capture could not be started."));
        return;
    }
    // Every capture starts with a clean failure count, so an earlier run's failures do not stop it.
    m_nFailedSamples = 0;
    m_pTimer->start();
    m_nSampleCount = 0;
    ui->pushButtonCaptureStartStop->setText(QStringLiteral("Stop"));
}

void CRegCaptureWidget::on_comboBoxCaptureInterval_currentIndexChanged(const QString& text)
{
    const int interval = IntervalOf(text);
    if (m_pTimer->isActive()) {
        m_pTimer->stop();
        m_pTimer->setInterval(interval);
        m_pTimer->start();
    } else {
        m_pTimer->setInterval(interval);
    }
}

void CRegCaptureWidget::TakeSample()
{
    if (m_nFailedSamples >= m_nFailedSampleLimit)
        return;
    if (VESTREL_RegCaptureControl(CurrentHandle(), 3) != 0)
        ++m_nFailedSamples;
    ++m_nSampleCount;
    if (!m_bConsoleMode)
        ui->labelCurrentCaptureCount->setText(QString::number(m_nSampleCount.load()));
}

void CRegCaptureWidget::TimerUpdate()
{
    TakeSample();
    if (m_nFailedSamples >= m_nFailedSampleLimit && m_pTimer->isActive()) {
        StopCapture();
        AppendLog(QStringLiteral("Sampling stopped after %1 failed samples.\n").arg(m_nFailedSampleLimit));
    }
}

void CRegCaptureWidget::on_pushButtonGenerateReport_clicked()
{
    DeviceHandle handle = CurrentHandle();
    if (VESTREL_RegCaptureSetConfig(handle, 1, m_sAppVersion.c_str()) != 0) {
        AppendLog(QStringLiteral("Failed to report configuration application version.\n"));
        return;
    }
    if (VESTREL_RegCaptureGenerateReport(handle, m_sOutputFile.c_str(), m_sReportFile.c_str()) == 0)
        AppendLog(QStringLiteral("Successfully generated QRIX report\n"));
    else
        AppendLog(QStringLiteral("Failed to generate report File : ") + LastErrorText(512) + QLatin1Char('\n'));
}

void CRegCaptureWidget::on_pushButtonDumpLog_clicked()
{
    const QString log = hvx::app::ChooseOpenFileName(this, translated("QRIX data capture log File"), QStringLiteral("."),
                                                     translated("Data Files (*.bin *.dat)"));
    if (log.isEmpty())
        return;
    const QString text = hvx::app::ChooseSaveFileName(this, translated("QRIX data capture log dump File"), QStringLiteral("."),
                                                      translated(".TXT Files (*.txt)"));
    if (text.isEmpty())
        return;
    const std::string logFile = latin1(log), textFile = latin1(text);
    if (VESTREL_RegCaptureDumpLogFile(CurrentHandle(), logFile.c_str(), textFile.c_str()) == 0)
        AppendLog(QStringLiteral("Logfile ") + quoted(log) + QStringLiteral(" dumped to a file ") + quoted(text) +
                  QStringLiteral(" successfully."));
    else
        AppendLog(QStringLiteral("Failed to dump log File ") + quoted(log) + QLatin1Char('.'));
}
