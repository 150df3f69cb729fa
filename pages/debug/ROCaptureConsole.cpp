// The "RO Capture" page's settings file (INI through QSettings) and its console command.
#include "ROCaptureWidget.h"

#include "ui_ROCaptureWidget.h"

#include "Dialogs.h"
#include "Version.h"
#include "api/VestrelRO.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardItemModel>

namespace {

void line(const QString& text)
{
    hvx::app::Print(text + QLatin1Char('\n'));
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// ---- Settings file.

bool CROCaptureWidget::SaveSettingsFile(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;
    settings.setValue(QStringLiteral("current_device"), m_nCurrentDevice);
    settings.setValue(QStringLiteral("sampling_interval"), ui->comboBoxCaptureInterval->currentIndex());
    settings.setValue(QStringLiteral("target_directory"), ui->labelDataOutputDirectory->text());
    settings.beginWriteArray(QStringLiteral("ROSConfig"));
    const DeviceHandle handle = Handle();
    for (int row = 0; row < m_pROTypeModel->rowCount(); ++row) {
        settings.setArrayIndex(row);
        settings.setValue(QStringLiteral("id"), m_pROTypeModel->item(row, 0)->text());
        settings.setValue(QStringLiteral("name"), m_pROTypeModel->item(row, 1)->text());
        settings.setValue(QStringLiteral("enabled"), m_pROTypeModel->item(row, 2)->data(Qt::CheckStateRole).toInt());
        std::uint32_t config = 0, gates = 0;
        if (VESTREL_RO_GetROSTypeConfig(handle, static_cast<std::uint32_t>(row), &config, &gates) != 0)
            return false;
        settings.setValue(QStringLiteral("ro_config"), config);
        std::uint32_t current = 0, lo = 0, hi = 0;
        if (VESTREL_RO_GetROSTypeEnableCount(handle, static_cast<std::uint32_t>(row), &current, &lo, &hi) != 0)
            return false;
        settings.setValue(QStringLiteral("rosen"), current);
    }
    settings.endArray();
    return true;
}

bool CROCaptureWidget::LoadSettingsFile(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;
    // The file names an index into this page's device list: one outside it is refused, and one inside
    // it is selected first, so the rows go to the device the page shows. On the console an explicit
    // device option wins over the file.
    const int device = settings.value(QStringLiteral("current_device"), 0).toInt();
    if (!m_bKeepDeviceOnLoad) {
        if (device < 0 || static_cast<std::size_t>(device) >= m_Devices.size())
            return false;
        SelectDevice(device);
    }
    // An interval index outside the list leaves the interval as it is (no current entry would start a
    // 0 ms timer).
    const int interval = settings.value(QStringLiteral("sampling_interval"), 0).toInt();
    if (interval >= 0 && interval < ui->comboBoxCaptureInterval->count())
        ui->comboBoxCaptureInterval->setCurrentIndex(interval);
    ChangeDirectory(settings.value(QStringLiteral("target_directory"), QString()).toString());
    settings.beginReadArray(QStringLiteral("ROSConfig"));
    const DeviceHandle handle = Handle();
    for (int row = 0; row < m_pROTypeModel->rowCount(); ++row) {
        settings.setArrayIndex(row);
        const int enabled = settings.value(QStringLiteral("enabled"), 0).toInt();
        const auto type = static_cast<std::uint32_t>(row);
        if (VESTREL_RO_EnableROSType(handle, type, enabled == 2 ? 1 : 0) != 0)
            return false;
        m_pROTypeModel->item(row, 2)->setData(enabled, Qt::CheckStateRole);
        if (VESTREL_RO_SetROSTypeConfig(handle, type, settings.value(QStringLiteral("ro_config"), 0).toUInt()) != 0)
            return false;
        if (VESTREL_RO_SetROSTypeEnableCount(handle, type, settings.value(QStringLiteral("rosen"), 0).toUInt()) != 0)
            return false;
    }
    settings.endArray();
    return true;
}

void CROCaptureWidget::on_pushButtonSaveSettings_clicked()
{
    const QString title = QStringLiteral("Save RO capture settings");
    const QString file =
        hvx::app::ChooseSaveFileName(this, tr("Save RO capture settings"), QStringLiteral("."), tr("settings files (*.ini)"));
    if (file.isEmpty())
        return;
    if (SaveSettingsFile(file))
        hvx::app::ShowInformation(this, title, QStringLiteral("Successfully wrote RO capture settings to a file"));
    else
        hvx::app::ShowCritical(this, title, QStringLiteral("Failed to write current RO capture settings to a file"));
}

void CROCaptureWidget::on_pushButtonLoadSettings_clicked()
{
    const QString title = QStringLiteral("Load RO capture settings");
    const QString file = hvx::app::ChooseOpenFileName(this, tr("Open RO capture settings file"), QStringLiteral("."),
                                                      tr("settings files (*.ini)"));
    if (file.isEmpty())
        return;
    if (LoadSettingsFile(file)) {
        RefreshRingTypeColumns();
        ShowRingTypeSettings();
        hvx::app::ShowInformation(this, title, QStringLiteral("Successfully loaded RO capture settings from a file"));
    } else {
        hvx::app::ShowCritical(this, title, QStringLiteral("Failed to load RO capture settings from a file"));
    }
}

// ---- Console.

bool CROCaptureWidget::GetUsage(QStringList& lines)
{
    lines << QStringLiteral("RO Capture controls") << QString() << QStringLiteral("<options>")
          << QStringLiteral("  -i=<#>                Specify target graphics device instance")
          << QStringLiteral("  -config_file=<#>      Use RO settings coniguration file <#>")
          << QStringLiteral("  -ring_type=<#>        ROS data capture target")
          << QStringLiteral("  -ro_config=<#>        ROS configuration (numeric index)")
          << QStringLiteral("  -enable_counter=<#>   ROS enable counter")
          << QStringLiteral("  -sample_interval=<#>  ROS data capture interval in ms")
          << QStringLiteral("  -sample_count=<#>     ROS data capture sample count")
          << QStringLiteral("  -target_directory=<#> ROS data output directory");
    return true;
}

bool CROCaptureWidget::Parse(const QStringList& arguments)
{
    ResetRecords(static_cast<int>(arguments.size()));
    m_nConsoleDevice = 0;
    m_bConsoleDeviceSet = false;
    bool result = false;
    bool own = false; // one of the page's own options (not only the shell's -i=) is present
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const int equals = argument.indexOf(QLatin1Char('='));
        const QString value = equals >= 0 ? argument.mid(equals + 1) : QString();
        bool valid = true;
        bool matched = true;
        bool numberOk = false;
        // The page's own options are tested before -i=, so a value that holds "-i=" stays that option's.
        if (argument.contains(QLatin1String("-target_directory="))) {
            m_sTargetDirectory = value;
            result = own = true;
        } else if (argument.contains(QLatin1String("-config_file="))) {
            m_sConfigFile = value;
            m_bConfigFile = m_bStartCapture = true;
            result = own = true;
        } else if (argument.contains(QLatin1String("-ring_type="))) {
            m_sRingType = value;
            m_bRingType = m_bStartCapture = true;
            result = own = true;
        } else if (argument.contains(QLatin1String("-ro_config="))) {
            m_sROConfig = value;
            m_bROConfig = true;
            result = own = true;
        } else if (argument.contains(QLatin1String("-enable_counter="))) {
            const int n = value.toInt(&numberOk);
            if (numberOk)
                m_nEnableCount = n;
            result = valid = numberOk;
            own = true;
        } else if (argument.contains(QLatin1String("-sample_interval="))) {
            const int n = value.toInt(&numberOk);
            if (numberOk) {
                m_nSampleInterval = n;
                m_bSampleIntervalSet = true;
            }
            result = valid = numberOk;
            own = true;
        } else if (argument.contains(QLatin1String("-sample_count="))) {
            const qlonglong n = value.toLongLong(&numberOk);
            if (numberOk)
                m_nSampleTarget = n;
            result = valid = numberOk;
            own = true;
        } else if (argument.contains(QLatin1String("-i="))) {
            const int n = value.toInt(&numberOk);
            m_nConsoleDevice = numberOk ? n : 0;
            m_bConsoleDeviceSet = numberOk;
            if (numberOk)
                result = true;
        } else {
            matched = false;
        }
        Record(i).recognised = matched && valid;
        Record(i).consumed = matched;
    }
    SetRecordsValid(true);
    // The shell's own -i= alone never makes this page take part.
    return result && own;
}

bool CROCaptureWidget::Execute(const DeviceInstanceMap&)
{
    FindSupportedDevices();
    if (m_Devices.empty())
        return false;
    if (m_nConsoleDevice < 0 || static_cast<std::size_t>(m_nConsoleDevice) >= m_Devices.size())
        return false;
    m_nCurrentDevice = m_nConsoleDevice;
    FillRingTypeList();
    if (m_bConfigFile) {
        m_bKeepDeviceOnLoad = m_bConsoleDeviceSet;
        const bool loaded = LoadSettingsFile(m_sConfigFile);
        m_bKeepDeviceOnLoad = false;
        if (!loaded)
            return false;
        line(QStringLiteral("RO Capture Config File ") + quoted(m_sConfigFile) +
             QStringLiteral(" has been loaded successfully"));
        if (!m_bSampleIntervalSet)
            m_nSampleInterval = ui->comboBoxCaptureInterval->currentText().toInt();
    }
    if (!m_sTargetDirectory.isEmpty())
        ChangeDirectory(m_sTargetDirectory);
    const DeviceHandle handle = Handle();
    int target = 0;
    if (m_bRingType) {
        int found = -1;
        for (int row = 0; row < m_pROTypeModel->rowCount() && found < 0; ++row)
            if (m_pROTypeModel->item(row, 1)->text() == m_sRingType)
                found = row;
        if (found < 0) {
            line(QStringLiteral("Error: Cannot find Target Ring Type ") + quoted(m_sRingType) + QStringLiteral("."));
            return false;
        }
        SetCheck(found, true);
        line(QStringLiteral("Target Ring Type ") + quoted(m_sRingType) + QStringLiteral(" enabled."));
        target = found;
    }
    const auto t = static_cast<std::uint32_t>(target);
    if (m_bROConfig) {
        bool ok = false;
        const int v = m_sROConfig.toInt(&ok);
        char name[80] = {};
        if (!ok || VESTREL_RO_SetROSTypeConfig(handle, t, static_cast<std::uint32_t>(v)) != 0 ||
            VESTREL_RO_GetROSTypeConfigName(handle, t, static_cast<std::uint32_t>(v), name, sizeof name) != 0)
            return false;
        line(QStringLiteral("Target RO Config ") + quoted(QString::fromLocal8Bit(name)) + QStringLiteral(" selected."));
    }
    if (!m_bStartCapture)
        return true;

    m_nSampleCount = 0;
    const QString directory = ui->labelDataOutputDirectory->text();
    const QByteArray directoryText = directory.toLocal8Bit();
    if (VESTREL_RO_SetOutputDirectory(handle, directoryText.constData()) != 0) {
        line(QStringLiteral("RO data capture aborted. Cannot set output directory to ") + quoted(directory) +
             QStringLiteral("."));
        return false;
    }
    ApplyRingTypeSelection();
    if (VESTREL_RO_SetROSTypeEnableCount(handle, t, static_cast<std::uint32_t>(m_nEnableCount)) != 0) {
        line(QStringLiteral("RO data capture aborted. Error occurred while setting ROS enable counter."));
        return false;
    }
    if (VESTREL_RO_CaptureControl(handle, 1, "") != 0) {
        line(QStringLiteral("RO data capture aborted. Error occurred while attempting to start RO data capture."));
        return false;
    }
    line(QStringLiteral("Starting RO data capture of ") + QString::number(m_nSampleTarget) +
         QStringLiteral(" data samples at sampling interval of ") + QString::number(m_nSampleInterval) +
         QStringLiteral(" ms."));
    auto& clock = hvx::platform::Platform::current().clock();
    for (;;) {
        const QByteArray label = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLocal8Bit();
        VESTREL_RO_CaptureControl(handle, 3, label.constData());
        ++m_nSampleCount;
        if (m_nSampleInterval > 0)
            clock.sleepNanoseconds(static_cast<std::uint64_t>(m_nSampleInterval) * 1000000ull);
        if (m_nSampleCount == m_nSampleTarget) {
            line(QStringLiteral("Completed RO data capture of ") + QString::number(m_nSampleCount) +
                 QStringLiteral(" data samples."));
            return true;
        }
        if (QFile::exists(QStringLiteral("ro_capture_stop"))) {
            line(QStringLiteral("RO data capture stopped upon request."));
            line(QStringLiteral("Completed RO data capture of ") + QString::number(m_nSampleCount) +
                 QStringLiteral(" data samples."));
            QFile::remove(QStringLiteral("ro_capture_stop"));
            return true;
        }
    }
}
