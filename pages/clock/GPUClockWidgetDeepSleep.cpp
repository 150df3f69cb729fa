// The SOC clock's deep sleep switch and deep-sleep profiling: a deep-sleep frequency, then the switch
// sent again at a fixed interval.
#include "GPUClockWidget.h"
#include "ui_GPUClockWidget.h"

#include "Dialogs.h"

#include "api/Vestrel.h"

#include <QTimer>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdint>

namespace {

constexpr std::uint32_t kSocClock = 19;
constexpr std::uint32_t kDeepSleepFeature = 1;

} // namespace

void CGPUClockWidget::on_socclkDeepSleepCheckBox_toggled(bool checked)
{
    if (m_bDeepSleepUpdating)
        return;
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    const std::uint32_t on = checked ? 1u : 0u;
    if (VESTREL_CLOCK_EnableDisableClockFeature(device, kSocClock, kDeepSleepFeature, &on) == 0)
        return;
    if (checked)
        hvx::app::ShowCritical(this, QStringLiteral("Enable Deep Sleep"), QStringLiteral("Failed to enable deep sleep for SOC clock!"));
    else
        hvx::app::ShowCritical(this, QStringLiteral("Disable Deep Sleep"),
                        QStringLiteral("Failed to disable deep sleep for SOC clock!"));
}

void CGPUClockWidget::on_startSOCClkDSProfilePushButton_clicked()
{
    if (m_bDeepSleepProfiling) {
        m_pProfileTimer->stop();
        m_hProfileDevice = nullptr;
        ui->startSOCClkDSProfilePushButton->setText(QStringLiteral("Start DS Profiling"));
        ui->SOCClkDSProfGroupBox->setEnabled(true);
        m_bDeepSleepProfiling = false;
        return;
    }
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device || ui->SOCClkDSProfTimerSpinBox->value() < 1)
        return;
    std::uint32_t frequency = static_cast<std::uint32_t>(ui->SOCClkDSSpinBox->value());
    VESTREL_CLOCK_SetDeepSleepFrequency(device, kSocClock, &frequency);
    // Profiling stays with the device it started on, whatever is selected later.
    m_hProfileDevice = device;
    ui->startSOCClkDSProfilePushButton->setText(QStringLiteral("Stop DS Profiling"));
    m_pProfileTimer->setInterval(ui->SOCClkDSProfTimerSpinBox->value());
    ui->SOCClkDSProfGroupBox->setEnabled(false);
    m_pProfileTimer->start();
    m_bDeepSleepProfiling = true;
}

void CGPUClockWidget::ProfTimerUpdate()
{
    if (!m_bDeepSleepProfiling || !m_hProfileDevice)
        return;
    const std::uint32_t on = ui->socclkDeepSleepCheckBox->isChecked() ? 0u : 1u;
    VESTREL_CLOCK_EnableDisableClockFeature(m_hProfileDevice, kSocClock, kDeepSleepFeature, &on);
}
