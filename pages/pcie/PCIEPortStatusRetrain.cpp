// The port status page's Retrain and Preset tests: their set-up at run start, one cycle of each, the
// checks at the end of a run, and the forced-preset fields put back as the run found them.
#include "PCIEPortStatusWidget.h"

#include "PCIEPortStatusTables.h"
#include "ui_PCIEPortStatusWidget.h"

#include "platform/Platform.h"

#include <string>

namespace {

using portstatus::Join;

constexpr int kUnknownWidth = 9;
constexpr std::uint32_t kStableState1 = 0x20353637u;

std::string genOf(int requested)
{
    return requested == 3 ? "Gen4" : requested == 4 ? "Gen5" : "Gen3";
}

} // namespace

void CPCIEPortStatusWidget::SetUpRetrainOrPreset(std::string& errors)
{
    const bool preset = ui->radioButtonLinkPresetInLoop->isChecked();
    if (!preset && !ui->radioButtonLinkRetrainInLoop->isChecked())
        return;
    const std::string equalization = "PERFORM_EQUALIZATION to 0x1.";
    if (SetPerformEqualization(true)) {
        m_bEqualizationForced = true;
        LogRunLine(equalization, true, false);
    } else {
        errors += Join("Failed to set ", equalization);
    }
    if (!preset)
        return;
    bool number = false;
    m_nPreset = ui->comboBoxPresetValue->currentText().toInt(&number, 10);
    if (!number)
        m_nPreset = 0;
    const std::string text = Join("LC_EQ_SEARCH_MODE to ", std::to_string(3),
                                  " and LC_FORCE_PRESET_IN_EQ_REQ_PHASE to ", std::to_string(1),
                                  " and LC_FORCE_PRESET_VALUE to ", std::to_string(m_nPreset), ".");
    // The fields as found, so the end of the run can put them back: a preset left forced would steer every
    // later training of the link.
    PresetFields fields;
    std::uint32_t reg = 0, cntl5 = 0;
    if (QualifiedEntry() && GetPresetFields(fields) && ReadPortRegister(fields.reg, reg) &&
        (!fields.cntl5 || ReadPortRegister(0x2DC, cntl5))) {
        m_savedPresetFields = fields;
        m_nSavedPresetRegister = reg;
        m_nSavedCntl5 = cntl5;
        m_bPresetFieldsSaved = true;
    }
    if (SetForcedPreset(3, true, static_cast<unsigned>(m_nPreset)))
        LogRunLine(text, true, false);
    else
        errors += Join("Failed to set ", text);
}

void CPCIEPortStatusWidget::RestoreForcedPreset()
{
    if (!m_bPresetFieldsSaved)
        return;
    m_bPresetFieldsSaved = false;
    const PresetFields& f = m_savedPresetFields;
    const std::uint32_t mode = (m_nSavedPresetRegister >> f.modeShift) & 3u;
    const std::uint32_t force = (m_nSavedPresetRegister >> f.forceBit) & 1u;
    const std::uint32_t preset = (m_nSavedPresetRegister >> f.presetShift) & 0xFu;
    const std::string text = Join("LC_EQ_SEARCH_MODE to ", std::to_string(mode),
                                  " and LC_FORCE_PRESET_IN_EQ_REQ_PHASE to ", std::to_string(force),
                                  " and LC_FORCE_PRESET_VALUE to ", std::to_string(preset), ".");
    const std::uint32_t mask = (3u << f.modeShift) | (1u << f.forceBit) | (0xFu << f.presetShift);
    std::uint32_t value = 0, cntl5 = 0;
    bool ok = ReadPortRegister(f.reg, value) &&
              WritePortRegister(f.reg, (value & ~mask) | (m_nSavedPresetRegister & mask));
    if (ok && f.cntl5)
        ok = ReadPortRegister(0x2DC, cntl5) && WritePortRegister(0x2DC, (cntl5 & ~3u) | (m_nSavedCntl5 & 3u));
    LogRunLine(ok ? Join("Reverting ", text) : Join("Failed to revert ", text), true, false);
}

// The lanes of the start width against the run's preset; the first differing lane logs the mismatch and,
// when `count`, counts it. True when a lane differed and counted.
bool CPCIEPortStatusWidget::CheckLanePresets(const std::string& prefix, bool count)
{
    bool failure = false;
    for (int lane = 0; lane < LaneCount(); ++lane) {
        int preset = -1;
        std::uint32_t raw = 0;
        ReadLanePreset(lane, preset, raw);
        if (preset == m_nPreset || !count)
            continue;
        if (!failure) {
            ++m_nPresetMismatchFails;
            LogRunLine(Join(prefix, "Error:[Preset Value Mismatch].\n"), true, false);
        }
        failure = true;
    }
    return failure;
}

bool CPCIEPortStatusWidget::RetrainLoopStep()
{
    if (!ui->radioButtonLinkRetrainInLoop->isChecked())
        return true;
    std::string status, speedText, widthText;
    int speed = 6, width = kUnknownWidth;
    const bool enabled = GetLinkStatusText(status, speedText, widthText, speed, width);
    m_nWaited = 0;
    const std::string loop = Join("Loop:", std::to_string(m_nLoopCount));

    std::string line = Join(loop, ", Current Link Status:", status);
    std::string adv;
    int advCode = 6;
    if (GetAdvertisedRateText(adv, advCode))
        line += Join(", LC_DATA_RATE_ADVERTISED:", adv);
    std::uint16_t value = 0;
    std::string hex, lsSpeed, lsWidth;
    int lsSpeedCode = 6, lsWidthCode = kUnknownWidth;
    if (ReadLinkStatusRegister(value, hex, lsSpeed, lsWidth, lsSpeedCode, lsWidthCode))
        line += Join(", LINK_STATUS:", hex, ", CURRENT_LINK_SPEED: ", lsSpeed, ", NEGOTIATED_LINK_WIDTH:", lsWidth, ", ");
    LogRunLine(line, true, false);

    const bool stopOnError = ui->checkBoxStopOnError->isChecked();
    const std::string requestedText = ui->comboBoxLinkSpeedMax->currentText().toStdString();
    if (enabled) {
        bool failure = false;
        // Each finding fails the loop; with "Stop on Error" the cycle ends at the first one.
        const auto fail = [&]() {
            if (stopOnError) {
                ++m_nFailedLoops;
                m_bStoppedOnFailure = true;
                return true;
            }
            failure = true;
            return false;
        };
        if (speed != m_nStartSpeed || width != m_nStartWidth) {
            ++m_nLinkStatusMismatchFails;
            LogRunLine(Join("Error:[Link Status Mismatch]: Current Link Status:", status, " [ TestStart Link Status:",
                            m_strStartStatus, " ]\n"),
                       true, false);
            if (fail())
                return false;
        }
        const int requested = RequestedSpeed();
        if (m_nLoopCount != 0) {
            if (!adv.empty() && requested != advCode) {
                LogRunLine(Join("Error:[Link Speed Mismatch]: Current LC_DATA_RATE_ADVERTISED:", adv,
                                " [ Requested Speed:", requestedText, " ]\n"),
                           true, false);
                if (fail())
                    return false;
            }
            if (requested != speed) {
                LogRunLine(Join("Error:[Link Speed Mismatch]: Current Link Speed:", speedText, " [ Requested Speed:",
                                requestedText, " ]\n"),
                           true, false);
                if (fail())
                    return false;
            }
        }
        if (failure)
            ++m_nFailedLoops;
    }

    line = Join(loop, ", SetLinkSpeed TARGET_LINK_SPEED to ", requestedText, " and RETRAIN_LINK to 1..");
    SetPortTargetLinkSpeed(RequestedSpeed());
    SetPortRetrainLink(true);
    line += Join(", Wait for ", ui->comboBoxContinuousRunInterval->currentText().toStdString());
    LogRunLine(line, true, false);
    return true;
}

bool CPCIEPortStatusWidget::PresetLoopStep()
{
    if (!ui->radioButtonLinkPresetInLoop->isChecked())
        return true;
    const int requested = RequestedSpeed();
    const std::string requestedText = ui->comboBoxLinkSpeedMax->currentText().toStdString();
    std::string status, speedText, widthText;
    int speed = 6, width = kUnknownWidth;
    const bool enabled = GetLinkStatusText(status, speedText, widthText, speed, width);
    m_nWaited += m_nRunInterval;
    if (enabled == m_bLinkDisabled) {
        if (m_nWaited >= m_nMaxWait) {
            ++m_nFailedLoops;
            LogRunLine("Error : Failed in Preset Loop, Failed to Disable/Enable in loop and it hit MaxWait Time, "
                       "hence Stopping the test\n",
                       true, false);
            ui->checkBoxContinuousRun->setChecked(false);
        }
        return false;
    }
    m_nWaited = 0;
    const std::string loop = Join("Loop:", std::to_string(m_nLoopCount));
    LogRunLine(Join(loop, ", Current Link Status:", status), true, false);
    const std::string prefix = Join(loop, ", ");
    const bool stopOnError = ui->checkBoxStopOnError->isChecked();

    if (enabled) {
        bool failure = false;
        if (speed != m_nStartSpeed || width != m_nStartWidth) {
            ++m_nLinkStatusMismatchFails;
            LogRunLine(Join("Error:[Link Status Mismatch]: Current Link Status:", status, " [ TestStart Link Status:",
                            m_strStartStatus, " ]\n"),
                       true, false);
            if (stopOnError) {
                ++m_nFailedLoops;
                m_bStoppedOnFailure = true;
                return false;
            }
            failure = true;
        }
        if (width != kUnknownWidth && m_nLoopCount != 0) {
            std::uint16_t value = 0;
            std::string hex, lsSpeed, lsWidth, text = prefix;
            int lsSpeedCode = 6, lsWidthCode = kUnknownWidth;
            if (ReadLinkStatusRegister(value, hex, lsSpeed, lsWidth, lsSpeedCode, lsWidthCode))
                text += Join("LINK_STATUS:", hex, ", CURRENT_LINK_SPEED:", lsSpeed, ", NEGOTIATED_LINK_WIDTH:", lsWidth,
                             ", ");
            LogRunLine(text, true, false);
            std::uint32_t control[5] = {}, state[6] = {};
            text = prefix;
            AppendLCControlRegisters(text, control);
            LogRunLine(text, true, false);
            text = prefix;
            AppendLCStateRegisters(text, state);
            LogRunLine(text, true, false);
            if (state[1] != kStableState1) {
                ++m_nUnstableGenFails;
                LogRunLine(Join(loop, ", Error: Unstable in ", genOf(requested),
                                ". PCIE_LC_STATE1 is not equal to 0x20353637.\n"),
                           true, false);
                failure = true;
            }
            if (CheckLanePresets(prefix, true))
                failure = true;
        }
        if (failure) {
            ++m_nFailedLoops;
            if (stopOnError) {
                m_bStoppedOnFailure = true;
                return false;
            }
        }
    }

    std::string line = loop;
    if (enabled) {
        line += Join(", SetLinkSpeed TARGET_LINK_SPEED to ", requestedText, "..");
        SetPortTargetLinkSpeed(requested);
        line += ", Disabling..";
    } else {
        line += ", Enabling..";
    }
    LogRunLine(line, true, false);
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

void CPCIEPortStatusWidget::AppendRetrainEndStatus(std::string& text)
{
    std::string adv;
    int advCode = 6;
    if (GetAdvertisedRateText(adv, advCode))
        text += Join(", LC_DATA_RATE_ADVERTISED:", adv);
    std::uint16_t value = 0;
    std::string hex, lsSpeed, lsWidth;
    int lsSpeedCode = 6, lsWidthCode = kUnknownWidth;
    if (ReadLinkStatusRegister(value, hex, lsSpeed, lsWidth, lsSpeedCode, lsWidthCode))
        text += Join(", LINK_STATUS:", hex, ", CURRENT_LINK_SPEED:", lsSpeed, ", NEGOTIATED_LINK_WIDTH:", lsWidth, ", ");
}

bool CPCIEPortStatusWidget::RetrainFinalChecks()
{
    std::string status, speedText, widthText, adv;
    int speed = 6, width = kUnknownWidth, advCode = 6;
    GetLinkStatusText(status, speedText, widthText, speed, width);
    GetAdvertisedRateText(adv, advCode);
    const int requested = RequestedSpeed();
    const std::string requestedText = ui->comboBoxLinkSpeedMax->currentText().toStdString();
    bool failure = false;
    if (!adv.empty() && requested != advCode) {
        LogRunLine(Join("Error:[Link Speed Mismatch]: Current LC_DATA_RATE_ADVERTISED:", adv, " [ Requested Speed:",
                        requestedText, " ]\n"),
                   true, false);
        failure = true;
    }
    if (requested != speed) {
        LogRunLine(Join("Error:[Link Speed Mismatch]: Current Link Speed:", speedText, " [ Requested Speed:",
                        requestedText, " ]\n"),
                   true, false);
        failure = true;
    }
    return failure;
}

bool CPCIEPortStatusWidget::PresetFinalChecks()
{
    const int requested = RequestedSpeed();
    std::uint16_t value = 0;
    std::string hex, lsSpeed, lsWidth, text;
    int lsSpeedCode = 6, lsWidthCode = kUnknownWidth;
    if (ReadLinkStatusRegister(value, hex, lsSpeed, lsWidth, lsSpeedCode, lsWidthCode))
        text = Join("LINK_STATUS:", hex, ", CURRENT_LINK_SPEED:", lsSpeed, ", NEGOTIATED_LINK_WIDTH:", lsWidth, ", ");
    LogRunLine(text, true, false);
    std::uint32_t control[5] = {}, state[6] = {};
    text.clear();
    AppendLCControlRegisters(text, control);
    LogRunLine(text, true, false);
    text.clear();
    AppendLCStateRegisters(text, state);
    LogRunLine(text, true, false);
    bool failure = false;
    if (!m_bStoppedOnFailure && state[1] != kStableState1) {
        ++m_nUnstableGenFails;
        LogRunLine(Join("Error: Unstable in ", genOf(requested), ". PCIE_LC_STATE1 is not equal to 0x20353637.\n"), true,
                   false);
        failure = true;
    }
    if (CheckLanePresets(std::string(), !m_bStoppedOnFailure))
        failure = true;
    return failure;
}
