// The per-component DPM page's test runner: the test modes and their sweep settings, Start and Stop, the
// script's steps on the step timer or by hand, and the DPM transitions log.
#include "ComponentalDPMWidget.h"

#include "Dialogs.h"
#include "platform/Platform.h"
#include "ui_ComponentalDPMWidget.h"

#include <QDateTime>
#include <QFile>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

const char* const kIdleStyle =
    "color: black; background-color: white; selection-color: black; selection-background-color: lightGray;";
const char* const kRunningStyle =
    "color: black; background-color: white; selection-color: black; selection-background-color: red;";

// The largest interval the cells accept; chained nested bases stop there.
constexpr std::int64_t kMaxIntervalMs = 10000;

std::int64_t enabledLevels(const DPMComponent& c)
{
    std::int64_t count = 0;
    for (std::uint32_t l = 0; l < c.levelCount && l < c.levelEnabled.size(); ++l)
        count += c.levelEnabled[l] ? 1 : 0;
    return count;
}

} // namespace

void CComponentalDPMWidget::ApplyTestMode(bool reset)
{
    const bool scriptIdle = ui->radioButton_Script->isChecked() && !m_bTestRunning;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->pushButton_OpenScript, ui->plainTextEdit_Script,
                                                      ui->pushButton_Step, ui->checkBox_Logging})
        w->setEnabled(scriptIdle);

    int first = -1;
    const bool nest1 = ui->radioButton_Nest1->isChecked();
    const bool nest2 = ui->radioButton_Nest2->isChecked();
    if (ui->radioButton_Script->isChecked()) {
        for (int i = 0; i < m_nComponentCount; ++i) {
            DPMComponent& c = m_Components[i];
            if (c.isVoltageRail)
                continue;
            c.sweepEnabled = false;
            c.sweepBase = 0;
            c.sweepRange = 0;
        }
    } else if (ui->radioButton_Random->isChecked()) {
        for (int i = 0; i < m_nComponentCount; ++i) {
            DPMComponent& c = m_Components[i];
            if (c.isVoltageRail)
                continue;
            if (!c.sweepEnabled) {
                c.sweepBase = 0;
                c.sweepRange = 0;
            } else if (reset) {
                c.sweepBase = 30;
                c.sweepRange = 0;
            }
        }
    } else if (nest1 || nest2) {
        const DPMComponent* previous = nullptr;
        for (int k = 0; k < m_nComponentCount; ++k) {
            const int i = nest1 ? k : m_nComponentCount - 1 - k;
            DPMComponent& c = m_Components[i];
            if (c.isVoltageRail)
                continue;
            if (!c.sweepEnabled) {
                c.sweepBase = 0;
                c.sweepRange = 0;
                continue;
            }
            if (!previous) {
                first = i;
                if (reset) {
                    c.sweepBase = 30;
                    c.sweepRange = 0;
                }
            } else {
                // Computed wide and held to the cells' limit: a long chain must not wrap into negative
                // intervals for the firmware.
                const std::int64_t base = std::int64_t{previous->sweepBase} * 2 * enabledLevels(*previous);
                c.sweepBase = static_cast<std::int32_t>(std::min(base, kMaxIntervalMs));
                c.sweepRange = 0;
            }
            previous = &c;
        }
    }
    RebuildIntervalRows(first);
}

void CComponentalDPMWidget::on_radioButton_Script_toggled(bool checked)
{
    if (checked && !m_bLoadingConfig)
        ApplyTestMode(true);
}
void CComponentalDPMWidget::on_radioButton_Random_toggled(bool checked)
{
    if (checked && !m_bLoadingConfig)
        ApplyTestMode(true);
}
void CComponentalDPMWidget::on_radioButton_Nest1_toggled(bool checked)
{
    if (checked && !m_bLoadingConfig)
        ApplyTestMode(true);
}
void CComponentalDPMWidget::on_radioButton_Nest2_toggled(bool checked)
{
    if (checked && !m_bLoadingConfig)
        ApplyTestMode(true);
}

void CComponentalDPMWidget::on_plainTextEdit_Script_textChanged()
{
    ui->plainTextEdit_Script->setStyleSheet(QString::fromLatin1(kIdleStyle));
    const DPMScript script = ParseDPMScript(ui->plainTextEdit_Script->toPlainText(),
                                            [this](int id) { return IsComponentPresent(id); });
    m_bRandomOrder = script.randomOrder;
    m_nRepeat = script.repeat;
    m_Steps = script.steps;
    m_ScriptErrors = script.errors;
    m_nStepIndex = -1;
    m_nPass = 1;
    ui->plainTextEdit_Script->setToolTip(m_ScriptErrors.join(QLatin1Char('\n')));
}

bool CComponentalDPMWidget::RefuseScriptWithErrors()
{
    if (m_ScriptErrors.isEmpty())
        return false;
    hvx::app::ShowCritical(this, QStringLiteral("Halvex"), m_ScriptErrors.mid(0, 10).join(QLatin1Char('\n')));
    return true;
}

void CComponentalDPMWidget::on_pushButton_OpenScript_released()
{
    const QString path = hvx::app::ChooseOpenFileName(this, QStringLiteral("Select DPM Test Script"), QString(),
                                                      QStringLiteral(";;Any files (*)"));
    if (path.isEmpty())
        return;
    ui->label_ScriptName->setText(path);
    QByteArray bytes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    ui->plainTextEdit_Script->setPlainText(QString::fromLatin1(bytes));
}

void CComponentalDPMWidget::on_pushButton_Start_released()
{
    if (m_bTestRunning)
        StopTest();
    else if (!(ui->radioButton_Script->isChecked() && RefuseScriptWithErrors()))
        StartTest();
}

void CComponentalDPMWidget::on_pushButton_Step_released()
{
    if (RefuseScriptWithErrors())
        return;
    ui->plainTextEdit_Script->setStyleSheet(QString::fromLatin1(kRunningStyle));
    AdvanceStep(true, false);
}

void CComponentalDPMWidget::GotoNextStep()
{
    AdvanceStep(false, false);
}

void CComponentalDPMWidget::StartTest()
{
    m_bTestRunning = true;
    ui->plainTextEdit_Script->setStyleSheet(QString::fromLatin1(kRunningStyle));
    DeviceHandle device = CurrentDevice();
    if (ui->radioButton_Script->isChecked()) {
        LogTransition(QStringLiteral("======= Start Script ======="));
        AdvanceStep(false, true);
    } else {
        for (int i = 0; i < m_nComponentCount; ++i) {
            const DPMComponent& c = m_Components[i];
            if (c.isVoltageRail || !c.sweepEnabled)
                continue;
            VESTREL_PP_DpmSweepPrepare(device, c.componentId, static_cast<std::uint32_t>(c.sweepBase),
                                       static_cast<std::uint32_t>(c.sweepRange));
            VESTREL_PP_DpmSweepEnable(device, c.componentId, 1);
        }
        VESTREL_PP_DpmSweepEnable(device, 100, 1);
    }
    if (m_bTestRunning) {
        ui->pushButton_Start->setText(QStringLiteral("Stop Test"));
        for (QWidget* w : std::initializer_list<QWidget*>{ui->tableView_DPMStates, ui->groupBox_TestMode,
                                                          ui->pushButton_Load, ui->pushButton_Save,
                                                          ui->pushButton_Step, ui->comboBox_DeviceSelect})
            w->setEnabled(false);
    }
}

void CComponentalDPMWidget::StopTest()
{
    ui->plainTextEdit_Script->setStyleSheet(QString::fromLatin1(kIdleStyle));
    DeviceHandle device = CurrentDevice();
    const bool script = ui->radioButton_Script->isChecked();
    if (script) {
        m_pStepTimer->stop();
        QTextCursor cursor = ui->plainTextEdit_Script->textCursor();
        cursor.setPosition(0);
        ui->plainTextEdit_Script->setTextCursor(cursor);
        if (m_bTestRunning)
            LogTransition(QStringLiteral("======= Finish Script ======="));
    } else {
        for (int i = 0; i < m_nComponentCount; ++i) {
            const DPMComponent& c = m_Components[i];
            if (c.isVoltageRail || !c.sweepEnabled)
                continue;
            VESTREL_PP_DpmSweepEnable(device, c.componentId, 0);
        }
        VESTREL_PP_DpmSweepEnable(device, 100, 0);
    }
    ui->pushButton_Start->setText(QStringLiteral("Start Test"));
    for (QWidget* w : std::initializer_list<QWidget*>{ui->tableView_DPMStates, ui->groupBox_TestMode,
                                                      ui->pushButton_Load, ui->pushButton_Save,
                                                      ui->comboBox_DeviceSelect})
        w->setEnabled(true);
    ui->pushButton_Step->setEnabled(script);
    m_bTestRunning = false;
}

void CComponentalDPMWidget::AdvanceStep(bool singleStep, bool restart)
{
    const int n = static_cast<int>(m_Steps.size());
    int next = 0;
    if (restart) {
        m_nStepIndex = -1;
        m_nPass = 1;
    } else {
        next = m_nStepIndex + 1;
    }
    int step = 0;
    if (next < n) {
        m_nStepIndex = next;
        step = m_bRandomOrder ? std::rand() % n : next;
    } else if ((m_nPass < m_nRepeat || m_nRepeat == -1) && n > 0) {
        m_nStepIndex = 0;
        ++m_nPass;
        step = m_bRandomOrder ? std::rand() % n : 0;
    } else {
        m_nStepIndex = next;
        StopTest();
        m_nStepIndex = -1;
        m_nPass = 1;
        return;
    }
    ExecuteStep(step);
    if (!singleStep) {
        m_pStepTimer->setInterval(static_cast<int>(m_Steps[static_cast<std::size_t>(step)].delayMs));
        m_pStepTimer->start();
    }
}

void CComponentalDPMWidget::ExecuteStep(int step)
{
    const DPMScriptStep& s = m_Steps[static_cast<std::size_t>(step)];
    const QString text = ui->plainTextEdit_Script->toPlainText();
    int start = 0;
    for (int k = 0; k < s.lineIndex && start >= 0; ++k) {
        start = text.indexOf(QLatin1Char('\n'), start);
        if (start >= 0)
            ++start;
    }
    if (start < 0)
        start = text.size();
    int end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = text.size();
    QTextCursor cursor = ui->plainTextEdit_Script->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    ui->plainTextEdit_Script->setTextCursor(cursor);
    LogTransition(QStringLiteral("Executing '%1'").arg(text.mid(start, end - start).simplified()));
    DeviceHandle device = CurrentDevice();
    for (const auto& [id, level] : s.levels) {
        if (level == UNFORCE_LEVEL) {
            const int r = VESTREL_PP_UnForceDPMState(device, id);
            LogTransition(QStringLiteral("Un-force %1 - %2.")
                              .arg(GetComponentName(id), r == 0 ? QStringLiteral("Success") : QStringLiteral("Fail")));
        } else {
            const int r = VESTREL_PP_ForceDPMState(device, id, static_cast<std::uint32_t>(level));
            LogTransition(QStringLiteral("Force %1 to level %2 - %3. ")
                              .arg(GetComponentName(id))
                              .arg(level)
                              .arg(r == 0 ? QStringLiteral("Success") : QStringLiteral("Fail")));
        }
    }
}

void CComponentalDPMWidget::on_checkBox_Logging_clicked(bool checked)
{
    if (!checked) {
        ui->checkBox_Logging->setText(QStringLiteral("Enable Logging"));
        return;
    }
    m_LogFileName = QStringLiteral("DPM_Transitions.log");
    const QString path = hvx::app::ChooseSaveFileName(this, QStringLiteral("Select DPM transitions log file"),
                                                      QString(), QStringLiteral(";;Any files (*)"));
    if (!path.isEmpty()) {
        m_LogFileName = path;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.close();
    }
    ui->checkBox_Logging->setText(QStringLiteral("Log : %1").arg(m_LogFileName));
}

void CComponentalDPMWidget::LogTransition(const QString& text)
{
    if (!ui->checkBox_Logging->isChecked())
        return;
    std::uint64_t seconds = 0, microseconds = 0;
    hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(seconds * 1000 + microseconds / 1000), Qt::LocalTime);
    QFile file(m_LogFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz : ")) + text + QLatin1Char('\n')).toLatin1());
}
