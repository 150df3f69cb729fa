// The display controllers' latency and underflow counters of the selected device: the list, its controls
// and the sample log that every reading can be appended to.
#include "GPUClockWidget.h"
#include "ui_GPUClockWidget.h"

#include "Dialogs.h"

#include "api/MQ2Features.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include <cstdint>
#include <ctime>

namespace {

// Counter names are read into buffers of this size.
constexpr std::uint32_t kNameLength = 80;
// The yes answer of the counter queries.
constexpr std::uint32_t kYes = 1;
// Modes of the enable calls.
constexpr std::int32_t kSwitchOn = 1;
constexpr std::int32_t kSwitchOff = 2;
// Width of the name column in the sample log.
constexpr int kLogNameWidth = 34;

QString commonName(std::uint32_t handle, std::uint32_t index, const char* fallback)
{
    char name[kNameLength] = {};
    if (MQ2_DC_GetCommonCounterName(handle, index, name, kNameLength) != 0)
        return QString::fromLatin1(fallback);
    name[kNameLength - 1] = '\0';
    return QString::fromLatin1(name);
}

QString controllerName(std::uint32_t handle, std::uint32_t controller, std::uint32_t index)
{
    const QString prefix = QStringLiteral("D%1 ").arg(controller + 1);
    char name[kNameLength] = {};
    if (MQ2_DC_GetCounterName(handle, index, name, kNameLength) != 0)
        return prefix + QStringLiteral("Unknown counter");
    name[kNameLength - 1] = '\0';
    return prefix + QString::fromLatin1(name);
}

// The local time of the platform's clock as the sample log stamps it: "yyyy/MM/dd - HH:mm:ss".
QByteArray logStamp()
{
    std::uint64_t seconds = 0, microseconds = 0;
    hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds);
    const std::time_t now = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y/%m/%d - %H:%M:%S", &local);
    return QByteArray(text);
}

// Appends bytes to the log; a file that cannot be opened is skipped silently.
void appendToLog(const std::string& path, const QByteArray& bytes)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(bytes);
    file.close();
}

} // namespace

void CGPUClockWidget::SetupLatencyCounters()
{
    const std::uint32_t handle = GetSelectedMQ2Handle();
    m_bLatencyAvailable = true;
    m_pLatencyModel->removeRows(0, m_pLatencyModel->rowCount());

    std::uint32_t common = 0, controllers = 0;
    if (MQ2_DC_GetNoOfCommonCounters(handle, &common) != 0 || MQ2_DC_GetNoOfControllers(handle, &controllers) != 0) {
        m_bLatencyAvailable = false;
        EnableLatencyGroup(false);
        return;
    }
    m_nCommonCounters = common;
    m_nControllers = controllers;
    std::uint32_t perController = 0;
    MQ2_DC_GetNoOfCounters(handle, &perController);
    m_nCountersPerController = perController;
    m_nLatencyRows = m_nCountersPerController * m_nControllers + m_nCommonCounters;

    // Filling the source box must not run its slot (which would set a source and log a reading).
    const bool blocked = ui->comboBoxLCSource->blockSignals(true);
    ui->comboBoxLCSource->clear();
    for (std::uint32_t i = 0; i < m_nCommonCounters; ++i)
        m_pLatencyModel->appendRow({new QStandardItem(commonName(handle, i, "DC unknown counter")), new QStandardItem()});
    for (std::uint32_t c = 0; c < m_nControllers; ++c) {
        for (std::uint32_t j = 0; j < m_nCountersPerController; ++j)
            m_pLatencyModel->appendRow({new QStandardItem(controllerName(handle, c, j)), new QStandardItem()});
        std::uint32_t support = 0;
        if (MQ2_DC_GetCommonCounterSourceSelSupport(handle, &support) == 0 && support == kYes)
            ui->comboBoxLCSource->insertItem(static_cast<int>(c), QStringLiteral("D%1").arg(c + 1));
    }
    std::uint32_t support = 0;
    if (MQ2_DC_GetCommonCounterSourceSelSupport(handle, &support) != 0 || support != kYes) {
        ui->comboBoxLCSource->clear();
        ui->comboBoxLCSource->addItem(QStringLiteral("N/A"));
        ui->comboBoxLCSource->setEnabled(false);
    } else {
        ui->comboBoxLCSource->setCurrentIndex(0);
        ui->comboBoxLCSource->setEnabled(true);
        MQ2_DC_SetCommonCounterSource(handle, 0);
    }
    ui->comboBoxLCSource->blockSignals(blocked);

    ui->checkBoxLCSWCounter->setChecked(false);
    std::uint32_t software = 0;
    if (MQ2_DC_GetSWCounterStatus(handle, &software) == 0 && software == kYes)
        ui->checkBoxLCSWCounter->setChecked(true);

    // The console request's latency settings, applied at every selection.
    if (m_Console.m_bLcLog) {
        ui->checkBoxSaveSamples->setChecked(true);
        on_checkBoxSaveSamples_stateChanged(1);
        const QString path = QFile::decodeName(QByteArray::fromStdString(m_sLatencyLogFile));
        ui->labelLogFileName->setText(path);
        ui->labelLogFileName->setToolTip(path);
    }
    if (m_Console.m_bLcUrgentOnly) {
        ui->checkBoxLCUrgentOnly->setChecked(true);
        on_checkBoxLCUrgentOnly_clicked(true);
    }
    if (m_Console.m_bLcSwCounter) {
        ui->checkBoxLCSWCounter->setChecked(true);
        on_checkBoxLCSWCounter_clicked(true);
    }
    // "-lc_enable" switches the counters on; a later selection leaves them on instead of toggling.
    if (m_Console.m_bLcEnable && !m_bLatencyEnabled)
        on_pushButtonLCEnable_clicked();
    if (m_Console.m_bLcAutoRefresh) {
        ui->checkBoxLCAutoRefresh->setChecked(true);
        on_checkBoxLCAutoRefresh_clicked(true);
    }
    EnableLatencyGroup(m_bLatencyAvailable);
}

void CGPUClockWidget::UpdateLatencyCounters()
{
    if (!m_bLatencyAvailable)
        return;
    const std::uint32_t handle = GetSelectedMQ2Handle();
    MQ2_DC_RefreshCommonCounters(handle);
    for (std::uint32_t c = 0; c < m_nControllers; ++c)
        MQ2_DC_RefreshCounters(handle, c);

    const bool log = ui->checkBoxSaveSamples->isChecked();
    if (log)
        WriteLatencyLogHead();
    auto show = [&](int row, std::int32_t status, std::uint32_t value) {
        if (row >= m_pLatencyModel->rowCount())
            return;
        m_pLatencyModel->setData(m_pLatencyModel->index(row, 1),
                                 status == 0 ? QString::number(value) : QStringLiteral("N/A"));
        if (log)
            LogLatencyRow(m_pLatencyModel, row);
    };
    for (std::uint32_t i = 0; i < m_nCommonCounters; ++i) {
        std::uint32_t value = 0;
        const std::int32_t status = MQ2_DC_ReadCommonCounter(handle, i, &value);
        show(static_cast<int>(i), status, value);
    }
    for (std::uint32_t c = 0; c < m_nControllers; ++c) {
        for (std::uint32_t j = 0; j < m_nCountersPerController; ++j) {
            std::uint32_t value = 0;
            const std::int32_t status = MQ2_DC_ReadCounter(handle, c, j, &value);
            show(static_cast<int>(m_nCommonCounters + c * m_nCountersPerController + j), status, value);
        }
    }
}

void CGPUClockWidget::WriteLatencyLogHead()
{
    QByteArray head = "\n\n\nDate Modified: " + logStamp();
    head += "\n" + QByteArray("Name").leftJustified(kLogNameWidth, ' ') + " Value";
    head += "\n" + QByteArray(40, '-');
    appendToLog(m_sLatencyLogFile, head);
}

void CGPUClockWidget::LogLatencyRow(QStandardItemModel* model, int row)
{
    if (!m_bLatencyAvailable || !model)
        return;
    const QString name = model->data(model->index(row, 0)).toString();
    // Counters are unsigned 32-bit values; text that is not one ("N/A") is written as 0.
    bool ok = false;
    std::uint32_t value = model->data(model->index(row, 1)).toString().toUInt(&ok, 10);
    if (!ok)
        value = 0;
    QByteArray line = "\n" + name.toLatin1().leftJustified(kLogNameWidth, ' ') + " " + QByteArray::number(value);
    appendToLog(m_sLatencyLogFile, line);
}

void CGPUClockWidget::RenameLatencyCounters()
{
    const std::uint32_t handle = GetSelectedMQ2Handle();
    std::uint32_t common = 0;
    if (MQ2_DC_GetNoOfCommonCounters(handle, &common) != 0) {
        m_bLatencyAvailable = false;
        return;
    }
    m_nCommonCounters = common;
    const int rows = m_pLatencyModel->rowCount();
    for (int row = 0; row < rows; ++row) {
        const auto index = static_cast<std::uint32_t>(row);
        QString name;
        if (index < m_nCommonCounters) {
            name = commonName(handle, index, "Unknown counter");
        } else if (m_nCountersPerController != 0) {
            const std::uint32_t offset = index - m_nCommonCounters;
            name = controllerName(handle, offset / m_nCountersPerController, offset % m_nCountersPerController);
        } else {
            continue;
        }
        m_pLatencyModel->setData(m_pLatencyModel->index(row, 0), name);
    }
}

void CGPUClockWidget::EnableLatencyCounters(bool on)
{
    if (!m_bLatencyAvailable)
        return;
    const std::uint32_t handle = GetSelectedMQ2Handle();
    const std::int32_t mode = on ? kSwitchOn : kSwitchOff;
    MQ2_DC_EnableCommonCounter(handle, mode);
    for (std::uint32_t c = 0; c < m_nControllers; ++c)
        MQ2_DC_EnableCounter(handle, c, mode);
}

void CGPUClockWidget::ResetLatencyCounters()
{
    if (!m_bLatencyAvailable)
        return;
    const std::uint32_t handle = GetSelectedMQ2Handle();
    MQ2_DC_ResetCommonCounter(handle);
    for (std::uint32_t c = 0; c < m_nControllers; ++c)
        MQ2_DC_ResetCounter(handle, c);
}

void CGPUClockWidget::EnableLatencyGroup(bool enable)
{
    ui->groupBoxLatencyCounter->setEnabled(enable);
}

void CGPUClockWidget::on_pushButtonLCEnable_clicked()
{
    if (!m_bLatencyAvailable)
        return;
    if (m_bLatencyEnabled) {
        EnableLatencyCounters(false);
        ui->pushButtonLCEnable->setText(QStringLiteral("Enable"));
        m_bLatencyEnabled = false;
    } else {
        EnableLatencyCounters(true);
        ui->pushButtonLCEnable->setText(QStringLiteral("Disable"));
        m_bLatencyEnabled = true;
    }
}

void CGPUClockWidget::on_pushButtonLCReset_clicked()
{
    if (m_bLatencyAvailable)
        ResetLatencyCounters();
}

void CGPUClockWidget::on_pushButtonLCUpdate_clicked()
{
    if (m_bLatencyAvailable)
        UpdateLatencyCounters();
}

void CGPUClockWidget::on_checkBoxLCAutoRefresh_clicked(bool checked)
{
    if (!m_bLatencyAvailable)
        return;
    ui->pushButtonLCReset->setEnabled(!checked);
    ui->pushButtonLCUpdate->setEnabled(!checked);
}

void CGPUClockWidget::on_checkBoxLCUrgentOnly_clicked(bool checked)
{
    if (!m_bLatencyAvailable)
        return;
    MQ2_DC_SetCommonCounterUrgentOnly(GetSelectedMQ2Handle(), checked ? 1 : 0);
    UpdateLatencyCounters();
}

void CGPUClockWidget::on_comboBoxLCSource_currentIndexChanged(int index)
{
    if (!m_bLatencyAvailable || index < 0)
        return;
    MQ2_DC_SetCommonCounterSource(GetSelectedMQ2Handle(), static_cast<std::uint32_t>(index));
    UpdateLatencyCounters();
}

void CGPUClockWidget::on_checkBoxLCSWCounter_clicked(bool checked)
{
    if (!m_bLatencyAvailable)
        return;
    MQ2_DC_SetSWCounterStatus(GetSelectedMQ2Handle(), checked ? 1 : 0);
    RenameLatencyCounters();
    UpdateLatencyCounters();
}

void CGPUClockWidget::on_pushButtonSetLogFile_clicked()
{
    const QString current = QFile::decodeName(QByteArray::fromStdString(m_sLatencyLogFile));
    const QString chosen =
        hvx::app::ChooseSaveFileName(this, QStringLiteral("Latency Counter Log File"), current, QStringLiteral("Text Files (*.log)"));
    if (chosen.isEmpty())
        return;
    // The path is kept in the file system's own encoding, so that non-Latin names survive.
    m_sLatencyLogFile = QFile::encodeName(chosen).toStdString();
    ui->labelLogFileName->setText(chosen.mid(chosen.lastIndexOf(QLatin1Char('/')) + 1));
    ui->labelLogFileName->setToolTip(chosen);
}
