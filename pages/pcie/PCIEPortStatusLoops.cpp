// The port status page's continuous link tests: the mode controls, start and end of a run with its log
// file under the report directory, the timer tick, and the Disable/Enable and secondary-bus-reset cycles
// with their waiting, mismatch checks and summary.
#include "PCIEPortStatusWidget.h"

#include "PCIEPortStatusTables.h"
#include "ui_PCIEPortStatusWidget.h"

#include "access/RegFunctions.h"
#include "links/PCIELink.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "platform/Platform.h"

#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using portstatus::Join;

constexpr int kUnknownSpeed = 6;
constexpr int kUnknownWidth = 9;

std::string speedText(int code)
{
    return portstatus::SpeedText(code);
}

std::string widthText(int code)
{
    return portstatus::WidthText(code);
}

// The wall clock through the platform; false when it cannot be read.
bool localNow(std::tm& local, std::time_t& when)
{
    std::uint64_t seconds = 0, microseconds = 0;
    if (!hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds))
        return false;
    when = static_cast<std::time_t>(seconds);
    return ::localtime_r(&when, &local) != nullptr;
}

// Opens a run log without following a symbolic link planted under its name.
std::FILE* openRunLog(const std::string& path, bool append)
{
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, append ? "a" : "w");
    if (!file)
        ::close(fd);
    return file;
}

std::string hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

} // namespace

bool CPCIEPortStatusWidget::AnyModeChecked() const
{
    return ui->radioButtonLinkDisableInLoop->isChecked() || ui->radioButtonSecBusResetInLoop->isChecked() ||
           ui->radioButtonLinkRetrainInLoop->isChecked() || ui->radioButtonLinkPresetInLoop->isChecked();
}

void CPCIEPortStatusWidget::EnableRunControls(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->checkBoxContinuousRun, ui->comboBoxContinuousRunInterval,
                                                      ui->comboBoxContinuousRunMaxWait, ui->labelMaxWaitTime,
                                                      ui->labelLoopCount, ui->spinBoxLoopCount})
        w->setEnabled(enable);
}

void CPCIEPortStatusWidget::SetLoopControlsEnabled(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->groupBoxPortSelection, ui->radioButtonLinkDisableInLoop, ui->radioButtonSecBusResetInLoop,
             ui->radioButtonLinkRetrainInLoop, ui->radioButtonLinkPresetInLoop, ui->comboBoxPresetValue,
             ui->labelRetrainOrPresetSpeed, ui->comboBoxLinkSpeedMax, ui->labelMaxWaitTime, ui->labelLoopCount,
             ui->spinBoxLoopCount, ui->comboBoxLinkDisableEnableInterval})
        w->setEnabled(enable);
}

void CPCIEPortStatusWidget::on_radioButtonLinkDisableInLoop_toggled(bool checked)
{
    if (checked) {
        EnableRunControls(true);
        ui->comboBoxLinkDisableEnableInterval->setEnabled(true);
    } else if (!ui->radioButtonSecBusResetInLoop->isChecked()) {
        EnableRunControls(false);
        ui->comboBoxLinkDisableEnableInterval->setEnabled(false);
    }
}

void CPCIEPortStatusWidget::on_radioButtonSecBusResetInLoop_toggled(bool checked)
{
    ui->comboBoxLinkDisableEnableInterval->setEnabled(false);
    if (checked)
        EnableRunControls(true);
    else if (!ui->radioButtonLinkDisableInLoop->isChecked())
        EnableRunControls(false);
}

void CPCIEPortStatusWidget::on_radioButtonLinkRetrainInLoop_toggled(bool checked)
{
    ui->comboBoxLinkDisableEnableInterval->setEnabled(false);
    EnableRunControls(checked);
}

void CPCIEPortStatusWidget::on_radioButtonLinkPresetInLoop_toggled(bool checked)
{
    ui->comboBoxLinkDisableEnableInterval->setEnabled(false);
    EnableRunControls(checked);
}

void CPCIEPortStatusWidget::LogRunLine(const std::string& text, bool withTime, bool blankLineFirst)
{
    if (std::FILE* file = openRunLog(m_strRunLogFile, true)) {
        if (withTime) {
            if (blankLineFirst)
                std::fputs("\n", file);
            std::tm local{};
            std::time_t when = 0;
            if (localNow(local, when)) {
                char stamp[32];
                std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
                std::fputs(stamp, file);
                std::fputs(", ", file);
            }
        }
        std::fputs(text.c_str(), file);
        std::fputs("\n", file);
        std::fclose(file);
    }
    ui->m_textEdit->append(QString::fromStdString(text));
}

bool CPCIEPortStatusWidget::IsLinkEnabled(int index)
{
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return false;
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    std::uint16_t control = 0;
    switch (e.kind) {
    case PK_CHIPSET_RC:
    case PK_SB_RC:
        if (!PCI_readword(e.segment, e.bus, e.devFn, 0x68, &control))
            return false;
        break;
    case PK_PCIE_PORT: {
        if (!e.device)
            return false;
        vestrel::CPCIECaps caps(e.device);
        if (!caps.m_bFound)
            return false;
        control = caps.GetLinkControl();
        break;
    }
    case PK_NBSB_RC:
        control = PCI_readwordUnhidden(e.segment, e.bus, e.devFn, 0x68);
        break;
    default:
        return false;
    }
    return !(control & 0x10u);
}

bool CPCIEPortStatusWidget::IsSecBusResetReleased(int index)
{
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return false;
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    std::uint16_t control = 0;
    switch (e.kind) {
    case PK_CHIPSET_RC:
    case PK_PCIE_PORT:
    case PK_SB_RC:
        if (!PCI_readword(e.segment, e.bus, e.devFn, 0x3E, &control))
            return false;
        break;
    case PK_NBSB_RC:
        control = PCI_readwordUnhidden(e.segment, e.bus, e.devFn, 0x3E);
        break;
    default:
        return false;
    }
    return !(control & 0x40u);
}

bool CPCIEPortStatusWidget::GetPortCurrentSpeed(int index, int& speed)
{
    CPCIELink* link = index >= 0 && index < static_cast<int>(m_vecPorts.size())
                          ? m_vecPorts[static_cast<std::size_t>(index)].link
                          : nullptr;
    return link && link->GetPCIELinkSpeed(&speed);
}

bool CPCIEPortStatusWidget::GetPortLinkWidth(int index, int& width)
{
    CPCIELink* link = index >= 0 && index < static_cast<int>(m_vecPorts.size())
                          ? m_vecPorts[static_cast<std::size_t>(index)].link
                          : nullptr;
    if (!link)
        return false;
    width = link->GetPCIELinkWidth();
    return true;
}

namespace {

template <class Released>
bool statusText(Released released, int index, std::string& status, std::string& speedOut, std::string& widthOut,
                int& speed, int& width, CPCIEPortStatusWidget* page,
                bool (CPCIEPortStatusWidget::*getSpeed)(int, int&), bool (CPCIEPortStatusWidget::*getWidth)(int, int&))
{
    if (!released()) {
        status = "Disabled";
        return false;
    }
    status = "Enabled, ";
    speed = kUnknownSpeed;
    width = kUnknownWidth;
    speedOut = (page->*getSpeed)(index, speed) ? speedText(speed) : "NA";
    widthOut = (page->*getWidth)(index, width) ? widthText(width) : "NA";
    status += "Speed:";
    status += speedOut;
    status += ", Width:";
    status += widthOut;
    return true;
}

} // namespace

bool CPCIEPortStatusWidget::GetLinkStatusText(std::string& status, std::string& speedOut, std::string& widthOut,
                                              int& speed, int& width)
{
    const int index = ui->comboBoxPortSelect->currentIndex();
    return statusText([&] { return IsLinkEnabled(index); }, index, status, speedOut, widthOut, speed, width, this,
                      &CPCIEPortStatusWidget::GetPortCurrentSpeed, &CPCIEPortStatusWidget::GetPortLinkWidth);
}

bool CPCIEPortStatusWidget::GetSecBusResetStatusText(std::string& status, std::string& speedOut,
                                                     std::string& widthOut, int& speed, int& width)
{
    const int index = ui->comboBoxPortSelect->currentIndex();
    return statusText([&] { return IsSecBusResetReleased(index); }, index, status, speedOut, widthOut, speed, width,
                      this, &CPCIEPortStatusWidget::GetPortCurrentSpeed, &CPCIEPortStatusWidget::GetPortLinkWidth);
}

void CPCIEPortStatusWidget::on_checkBoxContinuousRun_toggled(bool checked)
{
    if (checked)
        StartRun();
    else
        EndRun();
}

void CPCIEPortStatusWidget::StartRun()
{
    m_nLoopCount = 0;
    m_nFailedLoops = 0;
    m_nLinkStatusMismatchFails = 0;
    m_nUnstableGenFails = 0;
    m_nPresetMismatchFails = 0;
    m_nPreset = -1;
    m_bStoppedOnFailure = false;
    m_bLinkDisabled = false;
    m_bSecBusResetAsserted = false;

    // The report directory: created for the owner to write and everyone to read (the umask applies).
    struct stat info {};
    bool haveDirectory = ::stat(m_strReportDir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (!haveDirectory)
        haveDirectory = ::mkdir(m_strReportDir.c_str(), 0755) == 0;

    std::tm local{};
    std::time_t when = 0;
    const bool clockRead = localNow(local, when);
    std::string header;
    if (!clockRead) {
        header = "Warning: Invalid System Date/Time, Please reset the System with proper Date/Time in BIOS.\n\n";
    } else {
        char text[64] = {};
        ::ctime_r(&when, text);
        header = "Test Start Time: ";
        header += text;
        header += "\n";
    }
    header += "PCIE: ";
    header += ui->comboBoxPortSelect->currentText().toStdString();
    header += "\n";

    std::string prefix, testName;
    if (ui->radioButtonLinkDisableInLoop->isChecked()) {
        prefix = "LinkDisableEnable_";
        testName = "Disable/Enable";
    } else if (ui->radioButtonSecBusResetInLoop->isChecked()) {
        prefix = "SBR_";
        testName = "Sec. Bus Reset";
    } else if (ui->radioButtonLinkRetrainInLoop->isChecked()) {
        prefix = "Retrain_";
        testName = "Retrain";
    } else if (ui->radioButtonLinkPresetInLoop->isChecked()) {
        prefix = "Preset_";
        testName = "Preset";
    }
    const int index = ui->comboBoxPortSelect->currentIndex();
    std::string name = prefix;
    if (index >= 0 && index < static_cast<int>(m_vecPorts.size())) {
        const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
        name += Join("BN", hex2(e.bus), "_DN", hex2(e.devFn >> 3u), "_FN", std::to_string(e.devFn & 7u));
    }
    if (clockRead) {
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
        name += "_";
        name += stamp;
    }
    name += ".txt";
    m_strRunLogFile = haveDirectory ? Join("./", m_strReportDir, "/", name) : Join("./", name);
    if (std::FILE* file = openRunLog(m_strRunLogFile, false)) {
        std::fputs(header.c_str(), file);
        std::fclose(file);
    }
    ui->m_textEdit->setPlainText(QString::fromStdString(header));

    on_comboBoxContinuousRunMaxWait_currentIndexChanged(ui->comboBoxContinuousRunMaxWait->currentIndex());
    const bool ok = GetLinkStatusText(m_strStartStatus, m_strStartSpeed, m_strStartWidth, m_nStartSpeed, m_nStartWidth);
    std::string block = "Test: ";
    block += testName;
    block += "\nLooping Interval: ";
    block += ui->comboBoxContinuousRunInterval->currentText().toStdString();
    block += "\nOriginal Link Status: ";
    block += m_strStartStatus;
    block += "\n";
    LogRunLine(block, false, false);

    // A Preset run reads every lane's preset once; the lane-0 read logs the lane-reversal strap.
    if (ui->radioButtonLinkPresetInLoop->isChecked() && m_nStartWidth != kUnknownWidth)
        for (int lane = 0; lane < LaneCount(); ++lane) {
            int preset = -1;
            std::uint32_t raw = 0;
            ReadLanePreset(lane, preset, raw);
        }
    std::string maxText;
    int maxCode = kUnknownSpeed;
    GetMaxSpeedText(maxText, maxCode);
    if (ok && m_nStartSpeed != kUnknownSpeed && m_nStartWidth != kUnknownWidth) {
        std::string errors;
        SetUpRetrainOrPreset(errors);
        if (errors.empty()) {
            SetLoopControlsEnabled(false);
            if (m_pRunTimer->isActive())
                m_pRunTimer->stop();
            m_pRunTimer->start(m_nRunInterval);
        } else {
            LogRunLine(Join("Error : ", errors), true, false);
            ui->checkBoxContinuousRun->setChecked(false);
        }
        return;
    }
    ++m_nFailedLoops;
    std::string message = "Error : Link seems Default ";
    if (IsLinkEnabled(index)) {
        if (m_nStartSpeed == kUnknownSpeed || m_nStartWidth == kUnknownWidth)
            message += "not Enabled with Proper Speed/Width.";
        if (m_nStartSpeed != maxCode) {
            message += "not Enabled with Max Speed:";
            message += maxText;
            message += " [CurrentSpeed:";
            message += m_strStartSpeed;
            message += "].";
        }
    } else {
        message += "Disabled.";
    }
    message += "\n\nHint: Please Enable the Link to valid Max Speed/Width and start the test.";
    LogRunLine(message, true, false);
    ui->checkBoxContinuousRun->setChecked(false);
}

void CPCIEPortStatusWidget::TimerGUIUpdate()
{
    const int limit = ui->spinBoxLoopCount->value();
    if (ui->checkBoxContinuousRun->isChecked() && limit != 0 && AnyModeChecked() && m_nLoopCount >= limit) {
        ui->checkBoxContinuousRun->setChecked(false);
        return;
    }
    if (ui->checkBoxContinuousRun->isChecked() && ui->checkBoxStopOnError->isChecked() &&
        (m_nFailedLoops || m_nLinkStatusMismatchFails || m_nPresetMismatchFails || m_nUnstableGenFails)) {
        ui->checkBoxContinuousRun->setChecked(false);
        return;
    }
    DisableEnableLoopStep();
    SecBusResetLoopStep();
    RetrainLoopStep();
    PresetLoopStep();
    ++m_nLoopCount;
}

bool CPCIEPortStatusWidget::DisableEnableLoopStep()
{
    if (!ui->radioButtonLinkDisableInLoop->isChecked())
        return true;
    std::string status, speedOut, widthOut;
    int speed = kUnknownSpeed, width = kUnknownWidth;
    const bool enabled = GetLinkStatusText(status, speedOut, widthOut, speed, width);
    m_nWaited += m_nRunInterval;
    if (enabled == m_bLinkDisabled) {
        if (m_nWaited >= m_nMaxWait) {
            ++m_nFailedLoops;
            LogRunLine("Error : Failed to Disable/Enable in loop and it hit MaxWait Time, hence Stopping the test\n",
                       true, false);
            ui->checkBoxContinuousRun->setChecked(false);
        }
        return false;
    }
    m_nWaited = 0;
    const std::string loop = Join("Loop:", std::to_string(m_nLoopCount));
    LogRunLine(Join(loop, ", Current Link Status:", status, enabled ? ", Disabling.." : ", Enabling.."), true, false);
    if (enabled && (speed != m_nStartSpeed || width != m_nStartWidth)) {
        ++m_nFailedLoops;
        ++m_nLinkStatusMismatchFails;
        LogRunLine(Join("Error:[Link Status Mismatch]: Current Link Status:", status, " [ TestStart Link Status:",
                        m_strStartStatus, " ]\n"),
                   true, false);
        if (ui->checkBoxStopOnError->isChecked()) {
            m_bStoppedOnFailure = true;
            return false;
        }
    }
    m_bLinkDisabled = enabled;
    on_checkBoxLinkDisable_clicked(enabled);
    LogRunLine(Join(loop, ", Link will be Enabled after sleep of ", std::to_string(m_nDisableEnableInterval), " msec.."),
               true, false);
    hvx::platform::Platform::current().clock().sleepMilliseconds(static_cast<std::uint64_t>(m_nDisableEnableInterval));
    m_bLinkDisabled = !m_bLinkDisabled;
    on_checkBoxLinkDisable_clicked(m_bLinkDisabled);
    LogRunLine(Join(loop, ", Enabled.., Wait for ", ui->comboBoxContinuousRunInterval->currentText().toStdString()), true,
               false);
    return true;
}

bool CPCIEPortStatusWidget::SecBusResetLoopStep()
{
    if (!ui->radioButtonSecBusResetInLoop->isChecked())
        return true;
    std::string status, speedOut, widthOut;
    int speed = kUnknownSpeed, width = kUnknownWidth;
    const bool released = GetSecBusResetStatusText(status, speedOut, widthOut, speed, width);
    m_nWaited += m_nRunInterval;
    if (released == m_bSecBusResetAsserted) {
        if (m_nWaited >= m_nMaxWait) {
            ++m_nFailedLoops;
            LogRunLine("Error : Failed to Reset in loop and it hit MaxWait Time, hence Stopping the test\n", true,
                       false);
            ui->checkBoxContinuousRun->setChecked(false);
        }
        return false;
    }
    m_nWaited = 0;
    LogRunLine(Join("Loop:", std::to_string(m_nLoopCount), ", Current Link Status:", status,
                    released ? ", Reset Disabling.." : ", Reset Enabling.."),
               true, false);
    if (released && (speed != m_nStartSpeed || width != m_nStartWidth)) {
        ++m_nFailedLoops;
        ++m_nLinkStatusMismatchFails;
        LogRunLine(Join("Error:[Link Status Mismatch]: Current Link Status:", status, " [ TestStart Link Status:",
                        m_strStartStatus, " ]\n"),
                   true, false);
        if (ui->checkBoxStopOnError->isChecked()) {
            m_bStoppedOnFailure = true;
            return false;
        }
    }
    m_bSecBusResetAsserted = released;
    on_checkBoxSecBusReset_clicked(released);
    LogRunLine("Link will Reset back after sleep of 200msec..", true, false);
    hvx::platform::Platform::current().clock().sleepMilliseconds(200);
    m_bSecBusResetAsserted = !m_bSecBusResetAsserted;
    on_checkBoxSecBusReset_clicked(m_bSecBusResetAsserted);
    LogRunLine(Join("Reset completed.., Wait for ", ui->comboBoxContinuousRunInterval->currentText().toStdString()), true,
               false);
    return true;
}

void CPCIEPortStatusWidget::EndRun()
{
    SetLoopControlsEnabled(true);
    if (m_pRunTimer->isActive())
        m_pRunTimer->stop();
    const int loops = AnyModeChecked() ? m_nLoopCount : 0;
    std::string status, speedOut, widthOut;
    int speed = kUnknownSpeed, width = kUnknownWidth;
    const bool enabled = GetLinkStatusText(status, speedOut, widthOut, speed, width);
    const bool retrain = ui->radioButtonLinkRetrainInLoop->isChecked();
    const bool preset = ui->radioButtonLinkPresetInLoop->isChecked();
    std::string text = Join("Current Link Status: ", status);
    if (retrain && enabled)
        AppendRetrainEndStatus(text);
    LogRunLine(text, true, false);
    if (enabled) {
        bool failure = false;
        if (!m_bStoppedOnFailure) {
            if (speed != m_nStartSpeed || width != m_nStartWidth) {
                ++m_nLinkStatusMismatchFails;
                LogRunLine(Join("Error:[Link Status Mismatch]: Current Link Status:", status,
                                " [ TestStart Link Status:", m_strStartStatus, " ]\n"),
                           true, false);
                failure = true;
            }
            if (retrain && RetrainFinalChecks())
                failure = true;
        }
        if (preset && width != kUnknownWidth && m_nLoopCount != 0 && PresetFinalChecks())
            failure = true;
        if (failure)
            ++m_nFailedLoops;
    }
    int success = loops - m_nFailedLoops;
    if (success < 0) {
        m_nFailedLoops = loops;
        success = 0;
    }
    if (m_bStoppedOnFailure)
        LogRunLine("Warning: Loop Stopped due to occurrence of failure..", true, true);
    // The forced-preset fields go back with Perform Equalization, so later trainings are the link's own.
    RestoreForcedPreset();
    if (m_bEqualizationForced) {
        const std::string message = "Reverting PERFORM_EQUALIZATION to 0.";
        if (SetPerformEqualization(false)) {
            m_bEqualizationForced = false;
            LogRunLine(message, true, false);
        } else {
            LogRunLine(Join("Failed to ", message), true, false);
        }
    }
    std::string summary = Join("Summary: LoopCount=", std::to_string(loops), ", SuccessLoopCount=",
                               std::to_string(success), ", FailureLoopCount=", std::to_string(m_nFailedLoops));
    if (ui->radioButtonLinkPresetInLoop->isChecked())
        summary += Join(" [linkStatusMismatchFail=", std::to_string(m_nLinkStatusMismatchFails),
                        ", UnstableGenFail=", std::to_string(m_nUnstableGenFails),
                        ", PresetValueMismatchFail=", std::to_string(m_nPresetMismatchFails), "]");
    if (m_nLoopCount != 0)
        LogRunLine(summary, true, true);
    if (ui->checkBoxLinkDisable->isChecked() || ui->checkBoxSecBusReset->isChecked() ||
        (!ui->checkBoxLinkDisable->isEnabled() && !ui->checkBoxSecBusReset->isEnabled()))
        ui->groupBoxContinuousLoopSettings->setEnabled(false);
    m_nLoopCount = 0;
}
