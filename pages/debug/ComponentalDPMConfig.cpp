// The per-component DPM page's configuration file (Save, Load, applying a section) and its console run.
#include "ComponentalDPMWidget.h"

#include "DPMConfig.h"
#include "Dialogs.h"
#include "RemoteChannels.h"
#include "Version.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"
#include "ui_ComponentalDPMWidget.h"

#include <QFile>
#include <QTimer>

#include <cstring>

namespace {

const QString kConfigFilter = QStringLiteral("DPM config file(*.dcf)");
constexpr std::uint32_t kNotForced = 999;
constexpr int kConsoleTurnMs = 750;

QString deviceText(DeviceHandle device)
{
    char text[256];
    std::memset(text, 0, sizeof text);
    VESTREL_GetDeviceIDString(device, text, 255);
    return QString::fromLatin1(text);
}

std::uint32_t familyId(DeviceHandle device)
{
    std::uint32_t family = 0;
    VESTREL_GetDeviceInfo(device, 11, &family);
    return family;
}

void sleepMs(std::uint64_t ms)
{
    hvx::platform::Platform::current().clock().sleepMilliseconds(ms);
}

} // namespace

QString CComponentalDPMWidget::CheckedModeName() const
{
    if (ui->radioButton_Nest1->isChecked())
        return QStringLiteral("Nest1");
    if (ui->radioButton_Nest2->isChecked())
        return QStringLiteral("Nest2");
    if (ui->radioButton_Script->isChecked())
        return QStringLiteral("Script");
    return QStringLiteral("Random");
}

void CComponentalDPMWidget::WriteConfigFile(const QString& path)
{
    DeviceHandle device = CurrentDevice();
    const QByteArray bytes = WriteDPMConfigSection(deviceText(device), familyId(device), CheckedModeName(),
                                                   ui->plainTextEdit_Script->toPlainText(), m_Components,
                                                   m_nComponentCount);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void CComponentalDPMWidget::on_pushButton_Save_released()
{
    const QString path = hvx::app::ChooseSaveFileName(
        this, QStringLiteral("Select file to save Componental DPM configuration"), QStringLiteral("DPM_Config.dcf"),
        kConfigFilter);
    if (!path.isEmpty())
        WriteConfigFile(path);
}

void CComponentalDPMWidget::on_pushButton_Load_released()
{
    const QString path = hvx::app::ChooseOpenFileName(
        this, QStringLiteral("Select file to load Componental DPM configuration"), QStringLiteral("DPM_Config.dcf"),
        kConfigFilter);
    if (path.isEmpty())
        return;
    m_bLoadingConfig = true;
    m_pRefreshTimer->stop();
    DisconnectItemChanged();
    LoadConfigFile(path);
    ConnectItemChanged();
    m_pRefreshTimer->setInterval(750);
    m_pRefreshTimer->start();
    m_bLoadingConfig = false;
}

bool CComponentalDPMWidget::LoadConfigFile(const QString& path, QString* failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (failure)
            *failure = QStringLiteral("cannot load configuration file %1.").arg(path);
        return false;
    }
    const std::vector<DPMConfigSection> sections = ReadDPMConfigSections(file.readAll());
    std::vector<std::pair<QString, std::uint32_t>> devices;
    for (DeviceHandle device : m_Devices)
        devices.emplace_back(deviceText(device), familyId(device));
    const DPMConfigChoice choice = ChooseDPMConfigSection(devices, sections);
    if (choice.device < 0) {
        if (failure)
            *failure = QStringLiteral("configuration file %1 has no section for this machine.").arg(path);
        return false;
    }
    m_nCurrentDevice = choice.device;
    BuildComponentList(true);
    ApplyConfigSection(CurrentDevice(), sections[static_cast<std::size_t>(choice.section)].text);
    return true;
}

void CComponentalDPMWidget::ApplyConfigSection(DeviceHandle device, const QString& section)
{
    DPMComponent* current = nullptr;
    for (const DPMConfigLine& line : DPMConfigBodyLines(section)) {
        const QString& key = line.key;
        const QString& value = line.value;
        if (key == QLatin1String("Test Mode")) {
            if (value == QLatin1String("Script"))
                ui->radioButton_Script->setChecked(true);
            else if (value == QLatin1String("Random"))
                ui->radioButton_Random->setChecked(true);
            else if (value == QLatin1String("Nest1"))
                ui->radioButton_Nest1->setChecked(true);
            else if (value == QLatin1String("Nest2"))
                ui->radioButton_Nest2->setChecked(true);
        } else if (key == QLatin1String("Script")) {
            QString script = value;
            script.replace(QLatin1Char('~'), QLatin1Char('\n'));
            ui->plainTextEdit_Script->setPlainText(script);
        } else if (key == QLatin1String("ID")) {
            current = nullptr;
            for (int i = 0; i < m_nComponentCount; ++i)
                if (m_Components[i].displayName.simplified() == value)
                    current = &m_Components[i];
        } else if (current) {
            const bool enabled = value.compare(QLatin1String("Enabled"), Qt::CaseInsensitive) == 0;
            bool ok = false;
            const uint number = value.toUInt(&ok, 10);
            const std::uint32_t n = ok ? number : 0;
            if (key == QLatin1String("Masks")) {
                const QStringList masks = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (std::uint32_t k = 0; k < current->levelCount && k < static_cast<std::uint32_t>(masks.size()) &&
                                          k < current->levelEnabled.size();
                     ++k)
                    current->levelEnabled[k] = masks[static_cast<int>(k)] == QLatin1String("1");
            } else if (key == QLatin1String("DPM Status")) {
                current->dpmEnabled = enabled;
            } else if (key == QLatin1String("Forced Level")) {
                if (n == kNotForced) {
                    current->forced = false;
                } else if (n < current->levelCount) {
                    current->forced = true;
                    current->currentLevel = static_cast<std::int32_t>(n);
                } else {
                    // A level the component does not have is never sent; the state stays as read.
                    CToolLog::Instance().Warning << "CComponentalDPMWidget::ApplyConfigSection() - forced level "
                                                 << value.toStdString() << " of "
                                                 << current->displayName.simplified().toStdString()
                                                 << " is beyond its levels; left as read" << std::endl;
                }
            } else if (key == QLatin1String("DPM Sweep Base")) {
                current->sweepBase = static_cast<std::int32_t>(n);
            } else if (key == QLatin1String("DPM Sweep Range")) {
                current->sweepRange = static_cast<std::int32_t>(n);
            } else if (key == QLatin1String("DPM Sweep")) {
                current->sweepEnabled = enabled;
            }
        }
    }
    for (int i = 0; i < m_nComponentCount; ++i) {
        const DPMComponent& c = m_Components[i];
        if (c.isVoltageRail)
            continue;
        for (std::uint32_t k = 0; k < c.levelCount; ++k)
            VESTREL_CLOCK_SetDPMStateControl(device, c.componentId, 7, k,
                                             k < c.levelEnabled.size() && c.levelEnabled[k] ? 1 : 0);
        VESTREL_CLOCK_SetDPMControl(device, c.componentId, 1, c.dpmEnabled ? 2 : 0);
        if (c.forced)
            VESTREL_PP_ForceDPMState(device, c.componentId, static_cast<std::uint32_t>(c.currentLevel));
        else
            VESTREL_PP_UnForceDPMState(device, c.componentId);
    }
    if (!m_bConsoleRun)
        BuildTable();
    m_bIntervalsEdited = true;
}

bool CComponentalDPMWidget::GetUsage(QStringList& lines)
{
    lines << GetName() << QString() << QStringLiteral("<commands>")
          << QStringLiteral("  -loadAndRunCfg=filename    Import configuration settings from a file and start dpm "
                            "sweep test");
    return true;
}

bool CComponentalDPMWidget::Parse(const QStringList& arguments)
{
    ResetRecords(static_cast<int>(arguments.size()));
    bool any = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.contains(QLatin1String("-loadAndRunCfg="), Qt::CaseInsensitive)) {
            Record(i).recognised = true;
            Record(i).consumed = true;
            m_bLoadAndRunCfg = true;
            m_bConsoleRun = true;
            m_ConfigFileName = argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
            any = true;
        }
    }
    SetRecordsValid(true);
    return any;
}

void CComponentalDPMWidget::StartStopListener()
{
    m_pStopServer = std::make_unique<hvx::app::StopListener>(m_nStopPort);
    m_pStopServer->Listen();
}

bool CComponentalDPMWidget::IsConsoleRunDone()
{
    if (ui->radioButton_Script->isChecked())
        return m_nStepIndex == -1;
    return m_pStopServer && m_pStopServer->StopRequested();
}

bool CComponentalDPMWidget::Execute(const DeviceInstanceMap&)
{
    if (!m_bLoadAndRunCfg) {
        hvx::app::Print(QStringLiteral("    Error: specified command was not processed.\n"));
        return true;
    }
    BuildDeviceList();
    m_nCurrentDevice = 0;
    BuildComponentList(true);
    QString failure;
    if (!LoadConfigFile(m_ConfigFileName, &failure)) {
        hvx::app::Print(QStringLiteral("    Error: %1\n").arg(failure));
        return false;
    }
    if (ui->radioButton_Script->isChecked() && !m_ScriptErrors.isEmpty()) {
        for (const QString& error : m_ScriptErrors)
            hvx::app::Print(QStringLiteral("    Error: %1\n").arg(error));
        return false;
    }
    StartTest();
    StartStopListener();
    const bool script = ui->radioButton_Script->isChecked();
    while (!IsConsoleRunDone()) {
        if (!script) {
            sleepMs(kConsoleTurnMs);
            continue;
        }
        int t = m_pStepTimer->interval();
        if (t == 0) {
            AdvanceStep(false, false);
            t = m_pStepTimer->interval();
            if (t == 0) {
                sleepMs(0);
                continue;
            }
        }
        if (t > kConsoleTurnMs - 1) {
            m_pStepTimer->setInterval(t - kConsoleTurnMs);
            sleepMs(kConsoleTurnMs);
        } else {
            m_pStepTimer->setInterval(0);
            sleepMs(static_cast<std::uint64_t>(t));
        }
    }
    StopTest();
    return true;
}
