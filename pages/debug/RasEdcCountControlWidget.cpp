// The RAS error-counter page.
#include "RasEdcCountControlWidget.h"

#include "Dialogs.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "ui_RasEdcCountControlWidget.h"

#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTimer>

namespace {

const char* const kBlockNames[CRasEdcCountControlWidget::kBlocks] = {
    "DF_CS",      "DF_PIE", "SMU_MP0_OSK", "SMU_MP1_SMC", "SMU_FUSE",  "UMC",       "OSS_SDMA_0", "OSS_SDMA_1",
    "OSS_HDP",    "PCIE_BIF", "MMHUB_EA_0", "MMHUB_EA_1", "GFX_CORE", "GFXHUB_EA", "GFXHUB_UTC"};
const char* const kKindNames[CRasEdcCountControlWidget::kErrorKinds] = {
    "Error_Detected",           "Error_Event",           "Stall_Event",           "Uncorrected_Error",
    "Correctable_Error",        "Uncorrected_Errorconsumed", "Deferred_Errorcreated", "Poisoned_Dataconsumed",
    "Multiple_Errorsdetected",  "Multiple_Deferred_Errorsdetected"};

const char* const kTitle = "Ras Edc";

} // namespace

QString RasIpBlockName(int index)
{
    return index >= 0 && index < CRasEdcCountControlWidget::kBlocks ? QString::fromLatin1(kBlockNames[index])
                                                                      : QString();
}

QString RasErrorKindName(int kind)
{
    return kind >= 0 && kind < CRasEdcCountControlWidget::kErrorKinds ? QString::fromLatin1(kKindNames[kind])
                                                                        : QString();
}

CRasEdcCountControlWidget::CRasEdcCountControlWidget(QWidget* parent)
    : HVXWidget(QStringLiteral("Ras Edc Count"), parent), ui(new Ui::CRasEdcCountControlWidgetClass),
      m_sLogFile("RAS_EDC_COUNT_LOG.csv")
{
    ui->setupUi(this);
    ui->comboBox_DeviceSelect->clear();
    m_Devices.clear();
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CRasEdcCountControlWidget::TimerUpdate);
    ui->label_logfilename->setText(QStringLiteral("Log file : ") + QString::fromLocal8Bit(m_sLogFile));
    m_pModel = new QStandardItemModel(1, 1 + kErrorKinds, this);
    ui->tableView_RasEdcCountControl->setModel(m_pModel);
    ui->tableView_RasEdcCountControl->verticalHeader()->hide();
    m_pModel->setHeaderData(0, Qt::Horizontal, tr("Gpu IP"));
    for (int kind = 0; kind < kErrorKinds; ++kind)
        m_pModel->setHeaderData(kind + 1, Qt::Horizontal, tr(kKindNames[kind]));
    for (int row = 0; row < kBlocks; ++row) {
        auto* item = new QStandardItem(QString::fromLatin1(kBlockNames[row]));
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        m_pModel->setItem(row, 0, item);
    }
    ui->spinBox_pollduration->setMinimum(5);
    ui->spinBox_pollduration->setMaximum(50);
    ui->spinBox_pollduration->setValue(5);
    InitializeGUI();
}

CRasEdcCountControlWidget::~CRasEdcCountControlWidget()
{
    delete ui;
}

bool CRasEdcCountControlWidget::Parse(const QStringList& arguments)
{
    ResetRecords(static_cast<int>(arguments.size()));
    SetRecordsValid(true);
    return false;
}

void CRasEdcCountControlWidget::FindSupportedDevices()
{
    if (m_bDevicesFound)
        return;
    for (;;) {
        DeviceData* device = nullptr;
        if (VESTREL_EnumerateDevices(&device) == 1 || device == nullptr)
            break;
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
            return;
        char supported = 0;
        MQ2_RAS_IsSupported(handle, &supported);
        if (supported)
            m_Devices.push_back(device);
    }
    m_bDevicesFound = !m_Devices.empty();
}

bool CRasEdcCountControlWidget::IsSupported()
{
    FindSupportedDevices();
    return m_bDevicesFound;
}

void CRasEdcCountControlWidget::InitializeGUI()
{
    FindSupportedDevices();
    if (m_Devices.empty())
        return;
    // The constructor ran this once already: the box lists every device once.
    ui->comboBox_DeviceSelect->clear();
    for (DeviceData* device : m_Devices) {
        char text[255] = {};
        VESTREL_GetDeviceIDString(device, text, sizeof text);
        text[sizeof text - 1] = '\0';
        ui->comboBox_DeviceSelect->addItem(QString::fromLatin1(text));
    }
    ui->comboBox_DeviceSelect->setCurrentIndex(0);
}

void CRasEdcCountControlWidget::DeinitializeGUI()
{
    ui->comboBox_DeviceSelect->clear();
}

void CRasEdcCountControlWidget::on_comboBox_DeviceSelect_currentIndexChanged(int index)
{
    if (index >= 0 && index < static_cast<int>(m_Devices.size()) && index != m_nCurrentDevice)
        m_nCurrentDevice = index;
}

bool CRasEdcCountControlWidget::CurrentHandle(std::uint32_t& handle) const
{
    if (m_Devices.empty() || m_nCurrentDevice < 0 || m_nCurrentDevice >= static_cast<int>(m_Devices.size()))
        return false;
    return VESTREL_GetMQ2HandleFromDevice(m_Devices[static_cast<std::size_t>(m_nCurrentDevice)], &handle) == 0;
}

QStringList CRasEdcCountControlWidget::GetSelectedIpNames() const
{
    QStringList names;
    for (int row = 0; row < m_pModel->rowCount(); ++row)
        if (QStandardItem* item = m_pModel->item(row, 0); item && item->checkState() != Qt::Unchecked)
            names << item->text();
    return names;
}

std::uint32_t CRasEdcCountControlWidget::GetSelectedIpMask() const
{
    std::uint32_t mask = 0;
    for (const QString& name : GetSelectedIpNames())
        for (int block = 0; block < kBlocks; ++block)
            if (name == QLatin1String(kBlockNames[block]))
                mask |= 1u << block;
    return mask;
}

void CRasEdcCountControlWidget::on_pushButton_refreshTable_clicked()
{
    std::uint32_t handle = 0;
    if (m_Devices.empty() || !CurrentHandle(handle))
        return;
    const std::uint32_t mask = GetSelectedIpMask();
    if (mask == 0) {
        hvx::app::ShowWarning(nullptr, QLatin1String(kTitle), QStringLiteral("Warning!\n No GPU IP selected \""));
        return;
    }
    for (int row = 0; row < m_pModel->rowCount() && row < kBlocks; ++row) {
        if (!(mask & (1u << row)))
            continue;
        std::uint32_t errors = 0;
        char ok = 0;
        if (MQ2_RAS_GetErrorStatus(handle, static_cast<std::uint32_t>(row), 0, m_sLogFile.constData(), &errors, &ok) !=
            0)
            errors = 0;
        for (int kind = 0; kind < kErrorKinds; ++kind)
            m_pModel->setItem(row, kind + 1,
                              new QStandardItem(QLatin1String((errors >> kind) & 1 ? "True" : "False")));
    }
}

void CRasEdcCountControlWidget::on_pushButton_clearEdc_clicked()
{
    std::uint32_t handle = 0;
    if (m_Devices.empty() || !CurrentHandle(handle))
        return;
    char ok = 0;
    MQ2_RAS_ClearErrorCounts(handle, GetSelectedIpMask(), &ok);
}

void CRasEdcCountControlWidget::SetLoggingWidgetsEnabled(bool enabled)
{
    ui->spinBox_pollduration->setEnabled(enabled);
    ui->pushButton_selectLogFile->setEnabled(enabled);
    ui->checkBox_sramEn->setEnabled(enabled);
    ui->pushButton_clearEdc->setEnabled(enabled);
    ui->pushButton_refreshTable->setEnabled(enabled);
    for (int row = 0; row < m_pModel->rowCount(); ++row)
        if (QStandardItem* item = m_pModel->item(row, 0))
            item->setEnabled(enabled);
}

void CRasEdcCountControlWidget::on_pushButton_StartLog_clicked()
{
    m_nLogIpMask = GetSelectedIpMask();
    if (m_nLogIpMask == 0) {
        hvx::app::ShowWarning(nullptr, QLatin1String(kTitle), QStringLiteral("Warning!\n No GPU IP selected \""));
        return;
    }
    if (!m_pTimer->isActive()) {
        m_pTimer->setInterval(ui->spinBox_pollduration->value() * 1000);
        m_pTimer->start();
        ui->pushButton_StartLog->setText(QStringLiteral("Stop"));
        SetLoggingWidgetsEnabled(false);
    } else {
        m_pTimer->stop();
        ui->pushButton_StartLog->setText(QStringLiteral("Start Logging Edc"));
        SetLoggingWidgetsEnabled(true);
    }
}

void CRasEdcCountControlWidget::TimerUpdate()
{
    std::uint32_t handle = 0;
    if (m_Devices.empty() || !CurrentHandle(handle))
        return;
    char ok = 0;
    const std::uint32_t sram = ui->checkBox_sramEn->isChecked() ? 0xFFFFFFFFu : 0u;
    MQ2_RAS_LogErrorCounts(handle, m_nLogIpMask, sram, m_sLogFile.constData(), &m_bLogStarted, &ok);
    m_bLogStarted = true;
}

void CRasEdcCountControlWidget::on_pushButton_selectLogFile_clicked()
{
    const QString chosen = hvx::app::ChooseSaveFileName(this, QStringLiteral("Ras Edc count Log File"),
                                                        QString::fromLocal8Bit(m_sLogFile),
                                                        QStringLiteral("Log Files (*.csv)"));
    if (chosen.isEmpty())
        return;
    m_sLogFile = chosen.toLocal8Bit();
    // A new file gets the control's first-log handling again.
    m_bLogStarted = false;
    ui->label_logfilename->setText(QStringLiteral("Log file : ") + chosen.mid(chosen.lastIndexOf(QLatin1Char('/')) + 1));
    ui->label_logfilename->setToolTip(chosen);
    QFile file(chosen);
    if (!file.open(QIODevice::Append))
        hvx::app::ShowWarning(nullptr, QLatin1String(kTitle),
                              QStringLiteral("Warning!\n Failed to open the log file \"%1\"").arg(chosen));
    else
        file.close();
}
