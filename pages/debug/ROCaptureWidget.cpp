// The "RO Capture" page: device and ring-type lists, configuration boxes, timed capture and directory.
#include "ROCaptureWidget.h"

#include "ui_ROCaptureWidget.h"

#include "Dialogs.h"
#include "api/VestrelRO.h"

#include <QDateTime>
#include <QDir>
#include <QStandardItemModel>
#include <QTimer>

CROCaptureWidget::CROCaptureWidget(QWidget* parent)
    : HVXWidget(QStringLiteral("RO Capture"), parent), ui(new Ui::CROCaptureWidgetClass),
      m_pTimer(new QTimer(this)), m_pROTypeModel(new QStandardItemModel(0, 6, this))
{
    ui->setupUi(this);
    m_pROTypeModel->setHorizontalHeaderLabels({tr("ID"), tr("Name"), tr("Enable"), tr("RO Config"),
                                               tr("Gate Count"), tr("En Clks")});
    ui->treeViewROTypeSelect->setModel(m_pROTypeModel);
    ui->treeViewROTypeSelect->setAlternatingRowColors(true);
    ui->comboBoxCaptureInterval->setCurrentIndex(4);
    connect(m_pTimer, &QTimer::timeout, this, &CROCaptureWidget::TimerUpdate);
    m_WidgetStates = {{ui->groupBoxRingType, true},
                      {ui->comboBoxDeviceSelect, true},
                      {ui->comboBoxCaptureInterval, true},
                      {ui->pushButtonSelectDataOutputDirectory, true}};
}

CROCaptureWidget::~CROCaptureWidget()
{
    delete ui;
}

void CROCaptureWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

DeviceHandle CROCaptureWidget::Handle() const
{
    if (m_nCurrentDevice < 0 || static_cast<std::size_t>(m_nCurrentDevice) >= m_Devices.size())
        return nullptr;
    return m_Devices[static_cast<std::size_t>(m_nCurrentDevice)];
}

bool CROCaptureWidget::IsSupported()
{
    FindSupportedDevices();
    return !m_Devices.empty();
}

void CROCaptureWidget::FindSupportedDevices()
{
    if (m_bDevicesFound)
        return;
    DeviceHandle handle = nullptr;
    while (VESTREL_EnumerateDevices(&handle) == 0) {
        if (handle != nullptr && VESTREL_RO_CaptureControl(handle, 0, "") == 0)
            m_Devices.push_back(handle);
    }
    m_bDevicesFound = !m_Devices.empty();
}

void CROCaptureWidget::InitializeGUI()
{
    FindSupportedDevices();
    if (m_Devices.empty()) {
        hvx::app::ShowWarning(this, tr("RO Capture"), QStringLiteral("Cannot find supported device"));
        return;
    }
    for (DeviceHandle handle : m_Devices) {
        char text[255] = {};
        VESTREL_GetDeviceIDString(handle, text, sizeof text);
        ui->comboBoxDeviceSelect->addItem(QString::fromLocal8Bit(text));
    }
    ui->comboBoxDeviceSelect->setCurrentIndex(0);
    ui->labelDataOutputDirectory->setText(QDir::currentPath());
    m_bInitialized = true;
    ui->groupBoxROSConfiguration->setEnabled(false);
    ui->groupBoxROSEnableCounter->setEnabled(false);
}

void CROCaptureWidget::FillRingTypeList()
{
    m_pROTypeModel->removeRows(0, m_pROTypeModel->rowCount());
    const DeviceHandle handle = Handle();
    std::uint32_t count = 0;
    if (VESTREL_RO_GetROSTypeCount(handle, &count) == 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t id = 0;
            char name[256] = {};
            if (VESTREL_RO_GetROSTypeInfo(handle, i, &id, name, sizeof name) != 0)
                continue;
            const int row = static_cast<int>(i);
            auto fixed = [](const QString& text) {
                auto* item = new QStandardItem(text);
                item->setEditable(false);
                return item;
            };
            m_pROTypeModel->setItem(row, 0, fixed(QString::number(id)));
            m_pROTypeModel->setItem(row, 1, fixed(QString::fromLocal8Bit(name)));
            auto* enable = new QStandardItem(QString());
            enable->setCheckable(true);
            enable->setCheckState(Qt::Unchecked);
            enable->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            m_pROTypeModel->setItem(row, 2, enable);
            for (int column = 3; column < 6; ++column)
                m_pROTypeModel->setItem(row, column, new QStandardItem(QString()));
        }
    }
    if (VESTREL_RO_GetROSTypeCount(handle, &count) == 0)
        for (std::uint32_t i = 0; i < count; ++i)
            VESTREL_RO_SetROSTypeEnableCount(handle, i, static_cast<std::uint32_t>(m_nEnableCount));
    RefreshRingTypeColumns();
    for (int column = 0; column < 6; ++column)
        ui->treeViewROTypeSelect->resizeColumnToContents(column);
}

void CROCaptureWidget::RefreshRingTypeColumns()
{
    const DeviceHandle handle = Handle();
    std::uint32_t count = 0;
    if (VESTREL_RO_GetROSTypeCount(handle, &count) != 0)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int row = static_cast<int>(i);
        if (row >= m_pROTypeModel->rowCount())
            break;
        std::uint32_t config = 0, gates = 0;
        if (VESTREL_RO_GetROSTypeConfig(handle, i, &config, &gates) == 0) {
            char name[80] = {};
            // A configuration whose name cannot be read shows an empty name.
            if (VESTREL_RO_GetROSTypeConfigName(handle, i, config, name, sizeof name) != 0)
                name[0] = '\0';
            m_pROTypeModel->item(row, 3)->setText(QString::fromLocal8Bit(name));
            m_pROTypeModel->item(row, 4)->setText(QString::number(gates));
        }
        std::uint32_t current = 0, lo = 0, hi = 0;
        if (VESTREL_RO_GetROSTypeEnableCount(handle, i, &current, &lo, &hi) == 0)
            m_pROTypeModel->item(row, 5)->setText(QString::number(current));
    }
}

void CROCaptureWidget::ShowRingTypeSettings()
{
    if (m_nCurrentROType < 0 || m_nCurrentROType >= m_pROTypeModel->rowCount())
        return;
    const DeviceHandle handle = Handle();
    const auto t = static_cast<std::uint32_t>(m_nCurrentROType);
    ui->comboBoxROSConfig->clear();
    std::uint32_t configs = 0;
    if (VESTREL_RO_GetROSTypeConfigCount(handle, t, &configs) == 0) {
        for (std::uint32_t c = 0; c < configs; ++c) {
            char name[80] = {};
            if (VESTREL_RO_GetROSTypeConfigName(handle, t, c, name, sizeof name) == 0)
                ui->comboBoxROSConfig->addItem(QString::fromLocal8Bit(name));
        }
    }
    std::uint32_t config = 0, gates = 0;
    if (VESTREL_RO_GetROSTypeConfig(handle, t, &config, &gates) == 0) {
        ui->comboBoxROSConfig->setCurrentIndex(static_cast<int>(config));
        ui->labelROSConfigGateCount->setText(QString::number(gates));
    }
    ui->comboBoxROSEnableCounter->clear();
    std::uint32_t current = 0, lo = 0, hi = 0;
    if (VESTREL_RO_GetROSTypeEnableCount(handle, t, &current, &lo, &hi) == 0) {
        for (std::uint32_t v = lo; v <= hi && hi >= lo; ++v) {
            ui->comboBoxROSEnableCounter->addItem(QString::number(v));
            if (v == 0xFFFFFFFFu)
                break;
        }
        ui->comboBoxROSEnableCounter->setCurrentIndex(static_cast<int>(current - lo));
    }
}

void CROCaptureWidget::ApplyRingTypeSelection()
{
    const DeviceHandle handle = Handle();
    for (int row = 0; row < m_pROTypeModel->rowCount(); ++row) {
        QStandardItem* item = m_pROTypeModel->item(row, 2);
        const bool checked = item && item->checkState() == Qt::Checked;
        VESTREL_RO_EnableROSType(handle, static_cast<std::uint32_t>(row), checked ? 1 : 0);
    }
}

void CROCaptureWidget::SaveWidgetStates()
{
    ::SaveWidgetStates(m_WidgetStates);
}

void CROCaptureWidget::DisableWidgets()
{
    ::DisableWidgets(m_WidgetStates);
}

void CROCaptureWidget::RestoreWidgetStates()
{
    ::RestoreWidgetStates(m_WidgetStates);
}

void CROCaptureWidget::SetCheck(int row, bool checked)
{
    if (QStandardItem* item = m_pROTypeModel->item(row, 2))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CROCaptureWidget::SelectDevice(int index)
{
    if (index >= 0 && index < ui->comboBoxDeviceSelect->count()) {
        ui->comboBoxDeviceSelect->setCurrentIndex(index); // the slot rebuilds the list
        return;
    }
    if (index != m_nCurrentDevice) {
        m_nCurrentDevice = index;
        FillRingTypeList();
    }
}

void CROCaptureWidget::ChangeDirectory(const QString& directory)
{
    QDir::setCurrent(directory);
    ui->labelDataOutputDirectory->setText(QDir::currentPath());
}

// ---- Slots.

void CROCaptureWidget::on_pushButtonROSENCounterApplyToAll_clicked()
{
    const DeviceHandle handle = Handle();
    const auto value = static_cast<std::uint32_t>(ui->comboBoxROSEnableCounter->currentText().toInt());
    std::uint32_t count = 0;
    if (VESTREL_RO_GetROSTypeCount(handle, &count) == 0)
        for (std::uint32_t i = 0; i < count; ++i)
            VESTREL_RO_SetROSTypeEnableCount(handle, i, value);
    RefreshRingTypeColumns();
}

void CROCaptureWidget::on_comboBoxROSEnableCounter_activated(const QString& text)
{
    VESTREL_RO_SetROSTypeEnableCount(Handle(), static_cast<std::uint32_t>(m_nCurrentROType),
                                     static_cast<std::uint32_t>(text.toInt()));
    RefreshRingTypeColumns();
}

void CROCaptureWidget::on_comboBoxROSConfig_activated(int index)
{
    const DeviceHandle handle = Handle();
    const auto t = static_cast<std::uint32_t>(m_nCurrentROType);
    VESTREL_RO_SetROSTypeConfig(handle, t, static_cast<std::uint32_t>(index));
    RefreshRingTypeColumns();
    std::uint32_t config = 0, gates = 0;
    if (VESTREL_RO_GetROSTypeConfig(handle, t, &config, &gates) == 0)
        ui->labelROSConfigGateCount->setText(QString::number(gates));
}

void CROCaptureWidget::on_treeViewROTypeSelect_clicked(const QModelIndex& index)
{
    m_nCurrentROType = index.row();
    ShowRingTypeSettings();
    ui->groupBoxROSConfiguration->setEnabled(true);
    ui->groupBoxROSEnableCounter->setEnabled(true);
}

void CROCaptureWidget::on_pushButtonDeselectAllROType_clicked()
{
    for (int row = 0; row < m_pROTypeModel->rowCount(); ++row)
        SetCheck(row, false);
}

void CROCaptureWidget::on_pushButtonSelectAllROType_clicked()
{
    for (int row = 0; row < m_pROTypeModel->rowCount(); ++row)
        SetCheck(row, true);
}

void CROCaptureWidget::on_comboBoxDeviceSelect_currentIndexChanged(int index)
{
    if (static_cast<unsigned>(index) < m_Devices.size() && index != m_nCurrentDevice) {
        m_nCurrentDevice = index;
        FillRingTypeList();
    }
}

void CROCaptureWidget::on_pushButtonSelectDataOutputDirectory_clicked()
{
    const QString chosen =
        hvx::app::ChooseExistingDirectory(this, tr("Open Directory"), ui->labelDataOutputDirectory->text());
    if (!chosen.isEmpty())
        ChangeDirectory(chosen);
}

void CROCaptureWidget::on_pushButtonCaptureStartStop_clicked()
{
    const DeviceHandle handle = Handle();
    if (m_pTimer->isActive()) {
        m_pTimer->stop();
        ui->pushButtonCaptureStartStop->setText(QStringLiteral("Start"));
        VESTREL_RO_CaptureControl(handle, 2, "");
        VESTREL_RO_CaptureControl(handle, 4, "");
        RestoreWidgetStates();
        return;
    }
    SaveWidgetStates();
    DisableWidgets();
    m_pTimer->setInterval(ui->comboBoxCaptureInterval->currentText().toInt());
    m_nSampleCount = 0;
    VESTREL_RO_CaptureFormat(handle, ui->checkBoxRawData->isChecked() ? 1 : 2);
    const QByteArray directory = ui->labelDataOutputDirectory->text().toLocal8Bit();
    if (VESTREL_RO_SetOutputDirectory(handle, directory.constData()) != 0) {
        hvx::app::ShowWarning(this, QStringLiteral("RO Capture Start"),
                              QStringLiteral("Cannot set target directory! RO data capture will not start."));
        RestoreWidgetStates();
        return;
    }
    ApplyRingTypeSelection();
    if (VESTREL_RO_CaptureControl(handle, 1, "") == 0) {
        m_pTimer->start();
        ui->pushButtonCaptureStartStop->setText(QStringLiteral("Stop"));
    } else {
        hvx::app::ShowCritical(this, QStringLiteral("RO Capture Start"),
                               QStringLiteral("RO Data Capture could not be started."));
        RestoreWidgetStates();
    }
}

QByteArray CROCaptureWidget::SampleLabel(const QDateTime& when)
{
    return (when.date().toString(QStringLiteral("MM.dd.yyyy-")) + when.time().toString(QStringLiteral("hh:mm:ss.zzz")))
        .toLocal8Bit();
}

void CROCaptureWidget::TimerUpdate()
{
    const QByteArray label = SampleLabel(QDateTime::currentDateTime());
    VESTREL_RO_CaptureControl(Handle(), 3, label.constData());
    ++m_nSampleCount;
    ui->labelCaptureCount->setText(QString::number(m_nSampleCount));
}
