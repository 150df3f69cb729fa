// The classic view's video-block tabs: the decoder's VCLK and DCLK from UPLL (or as clock domains 4 and 5),
// the encoder's EVCLK and ECCLK from the JEZ PLL, their maximum VCO and the PLLs' spread spectrum.
#include "GPUClockWidget.h"
#include "ui_GPUClockWidget.h"

#include "Dialogs.h"

#include "api/Vestrel.h"

#include <QLocale>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdint>

namespace {

constexpr std::uint32_t kDclk = 4;
constexpr std::uint32_t kVclk = 5;
constexpr std::uint32_t kCanSet = 0x2u;
// Spread-spectrum states.
constexpr std::uint32_t kSsEnable = 1;
constexpr std::uint32_t kSsDisable = 2;
constexpr std::uint32_t kSsUnavailable = 4;

// The preference argument from a tab's radio buttons: first clock 0x20, second clock 0x10, none 0.
std::uint32_t preference(const QAbstractButton* first, const QAbstractButton* second)
{
    if (first->isChecked())
        return 0x20u;
    if (second->isChecked())
        return 0x10u;
    return 0u;
}

// A value in 10 kHz as a spin box's whole MHz.
int wholeMhz(std::uint32_t value)
{
    return static_cast<int>(value / 100u);
}

// The spread-spectrum settings a user typed; false when either text is not a number.
bool parseSpreadSpectrum(const QString& fsText, const QString& dsText, std::int32_t& fs, double& ds)
{
    bool fsOk = false, dsOk = false;
    fs = fsText.trimmed().toInt(&fsOk, 10);
    ds = dsText.trimmed().toDouble(&dsOk);
    if (!dsOk)
        ds = QLocale().toDouble(dsText.trimmed(), &dsOk);
    return fsOk && dsOk;
}

} // namespace

void CGPUClockWidget::ShowUPLLSpreadSpectrum(bool show)
{
    ui->groupBoxUPLLSpreadSpectrum->setVisible(show);
}

void CGPUClockWidget::ShowJEZPLLSpreadSpectrum(bool show)
{
    ui->groupBoxJEZPLLSpreadSpectrum->setVisible(show);
}

void CGPUClockWidget::UpdateJOQClocks()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t vclk = 0, dclk = 0, vco = 0, maxVco = 0;
    if (VESTREL_JOQ_GetJOQCLK(device, &vclk, &dclk) != 0 || VESTREL_JOQ_GetUPLLVCO(device, &vco) != 0 ||
        VESTREL_JOQ_GetUPLLMaxVCO(device, &maxVco) != 0)
        return;
    ui->spinBoxDCLK->setValue(wholeMhz(dclk));
    ui->spinBoxVCLK->setValue(wholeMhz(vclk));
    ui->spinBoxMaxVCO->setValue(wholeMhz(maxVco));
    ui->labelVCO->setText(QStringLiteral("VCO (Mhz): %1").arg(vco / 100.0, 0, 'f', 2));
}

void CGPUClockWidget::UpdateJEZClocks()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t evclk = 0, ecclk = 0, vco = 0, maxVco = 0;
    if (VESTREL_JEZ_GetJEZCLK(device, &evclk, &ecclk) != 0 || VESTREL_JEZ_GetJEZPLLVCO(device, &vco) != 0 ||
        VESTREL_JEZ_GetJEZPLLMaxVCO(device, &maxVco) != 0)
        return;
    ui->spinBoxECCLK->setValue(wholeMhz(ecclk));
    ui->spinBoxEVCLK->setValue(wholeMhz(evclk));
    ui->spinBoxMaxVCOJEZ->setValue(wholeMhz(maxVco));
    ui->labelVCOJEZ->setText(QStringLiteral("VCO (Mhz): %1").arg(vco / 100.0, 0, 'f', 2));
}

void CGPUClockWidget::UpdateJOQClocksFromClockDomains()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t dclk = 0, vclk = 0;
    const bool dclkRead = VESTREL_CLOCK_GetClock(device, kDclk, &dclk, 0) == 0;
    const bool vclkRead = VESTREL_CLOCK_GetClock(device, kVclk, &vclk, 0) == 0;
    if (!dclkRead || !vclkRead)
        return;
    ui->spinBoxDCLK->setValue(wholeMhz(dclk));
    ui->spinBoxVCLK->setValue(wholeMhz(vclk));
}

void CGPUClockWidget::UpdateUPLLSpreadSpectrum()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t state = 0;
    if (VESTREL_JOQ_GetUPLLSpreadSpectrumStatus(device, &state) != 0 || state == kSsUnavailable)
        return;
    std::uint32_t fs = 0;
    double ds = 0.0;
    if (VESTREL_JOQ_GetUPLLSpreadSpectrum(device, &fs, &ds) == 0) {
        ui->lineEditUPLLSSDs->setText(QString::number(ds, 'f', 2));
        ui->lineEditUPLLSSFs->setText(QString::number(static_cast<std::int32_t>(fs)));
    } else {
        ui->lineEditUPLLSSDs->setText(QStringLiteral("Invalid"));
        ui->lineEditUPLLSSFs->setText(QStringLiteral("Invalid"));
    }
    ui->checkBoxEnableSS->setChecked(state == kSsEnable);
}

void CGPUClockWidget::UpdateJEZPLLSpreadSpectrum()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t state = 0;
    if (VESTREL_JEZ_GetJEZPLLSpreadSpectrumStatus(device, &state) != 0 || state == kSsUnavailable)
        return;
    std::uint32_t fs = 0;
    double ds = 0.0;
    if (VESTREL_JEZ_GetJEZPLLSpreadSpectrum(device, &fs, &ds) == 0) {
        ui->lineEditJEZPLLSSDs->setText(QString::number(ds, 'f', 2));
        ui->lineEditJEZPLLSSFs->setText(QString::number(static_cast<std::int32_t>(fs)));
    } else {
        ui->lineEditJEZPLLSSDs->setText(QStringLiteral("Invalid"));
        ui->lineEditJEZPLLSSFs->setText(QStringLiteral("Invalid"));
    }
    ui->checkBoxEnableSSJEZ->setChecked(state == kSsEnable);
}

void CGPUClockWidget::on_spinBoxVCLK_valueChanged(int) { ui->pushButtonSetJOQClocks->setEnabled(true); }
void CGPUClockWidget::on_spinBoxDCLK_valueChanged(int) { ui->pushButtonSetJOQClocks->setEnabled(true); }
void CGPUClockWidget::on_spinBoxMaxVCO_valueChanged(int) { ui->pushButtonSetJOQClocks->setEnabled(true); }
void CGPUClockWidget::on_spinBoxEVCLK_valueChanged(int) { ui->pushButtonSetJEZClocks->setEnabled(true); }
void CGPUClockWidget::on_spinBoxECCLK_valueChanged(int) { ui->pushButtonSetJEZClocks->setEnabled(true); }
void CGPUClockWidget::on_spinBoxMaxVCOJEZ_valueChanged(int) { ui->pushButtonSetJEZClocks->setEnabled(true); }

void CGPUClockWidget::on_pushButtonSetJOQClocks_clicked()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    const std::uint32_t dclk = static_cast<std::uint32_t>(ui->spinBoxDCLK->value()) * 100u;
    const std::uint32_t vclk = static_cast<std::uint32_t>(ui->spinBoxVCLK->value()) * 100u;
    const std::uint32_t maxVco = static_cast<std::uint32_t>(ui->spinBoxMaxVCO->value()) * 100u;
    std::uint32_t dclkWord = 0, vclkWord = 0;
    VESTREL_CLOCK_QueryClock(device, kDclk, &dclkWord);
    VESTREL_CLOCK_QueryClock(device, kVclk, &vclkWord);
    if ((dclkWord & kCanSet) && (vclkWord & kCanSet)) {
        // Both clocks are ordinary clock domains of this device.
        if (VESTREL_CLOCK_SetClock(device, kDclk, dclk, 0) != 0) {
            hvx::app::ShowCritical(this, QStringLiteral("JOQ Set Clock"), QStringLiteral("Error setting DCLK!"));
            return;
        }
        if (VESTREL_CLOCK_SetClock(device, kVclk, vclk, 0) != 0)
            hvx::app::ShowCritical(this, QStringLiteral("JOQ Set Clock"), QStringLiteral("Error setting VCLK!"));
        return;
    }
    const std::uint32_t preferred = preference(ui->radioButtonVCLK, ui->radioButtonDCLK);
    if (VESTREL_JOQ_SetUPLLMaxVCO(device, maxVco) == 0) {
        std::uint32_t vclkOut = 0, dclkOut = 0;
        VESTREL_JOQ_SetJOQCLK(device, vclk, &vclkOut, dclk, &dclkOut, preferred);
    }
    if (VESTREL_JOQ_UpdateUPLL(device, 1) == 0)
        UpdateJOQClocks();
    else
        hvx::app::ShowCritical(this, QStringLiteral("JOQ Set Clock"), QStringLiteral("Error setting JOQ clocks!"));
}

void CGPUClockWidget::on_pushButtonSetJEZClocks_clicked()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    const std::uint32_t evclk = static_cast<std::uint32_t>(ui->spinBoxEVCLK->value()) * 100u;
    const std::uint32_t ecclk = static_cast<std::uint32_t>(ui->spinBoxECCLK->value()) * 100u;
    const std::uint32_t maxVco = static_cast<std::uint32_t>(ui->spinBoxMaxVCOJEZ->value()) * 100u;
    const std::uint32_t preferred = preference(ui->radioButtonEVCLK, ui->radioButtonECCLK);
    if (VESTREL_JEZ_SetJEZPLLMaxVCO(device, maxVco) == 0) {
        std::uint32_t evclkOut = 0, ecclkOut = 0;
        VESTREL_JEZ_SetJEZCLK(device, evclk, &evclkOut, ecclk, &ecclkOut, preferred);
    }
    if (VESTREL_JEZ_UpdateJEZPLL(device, 1) == 0)
        UpdateJEZClocks();
    else
        hvx::app::ShowCritical(this, QStringLiteral("JEZ Set Clock"), QStringLiteral("Error setting JEZ clocks!"));
}

// Text that is not a number is refused with the set failure's box: nothing is sent.
void CGPUClockWidget::on_pushButtonUPLLSSApply_clicked()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    const QString title = QStringLiteral("UPLL Spread Spectrum");
    std::int32_t fs = 0;
    double ds = 0.0;
    if (!parseSpreadSpectrum(ui->lineEditUPLLSSFs->text(), ui->lineEditUPLLSSDs->text(), fs, ds) ||
        VESTREL_JOQ_SetUPLLSpreadSpectrum(device, static_cast<std::uint32_t>(fs), ds) != 0) {
        hvx::app::ShowCritical(this, title, QStringLiteral("Error setting UPLL SS settings!"));
        return;
    }
    std::uint32_t fsRead = 0;
    double dsRead = 0.0;
    if (VESTREL_JOQ_GetUPLLSpreadSpectrum(device, &fsRead, &dsRead) == 0)
        UpdateUPLLSpreadSpectrum();
    else
        hvx::app::ShowCritical(this, title, QStringLiteral("Error getting UPLL SS settings!"));
}

void CGPUClockWidget::on_pushButtonJEZPLLSSApply_clicked()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    const QString title = QStringLiteral("JEZPLL Spread Spectrum");
    std::int32_t fs = 0;
    double ds = 0.0;
    if (!parseSpreadSpectrum(ui->lineEditJEZPLLSSFs->text(), ui->lineEditJEZPLLSSDs->text(), fs, ds) ||
        VESTREL_JEZ_SetJEZPLLSpreadSpectrum(device, static_cast<std::uint32_t>(fs), ds) != 0) {
        hvx::app::ShowCritical(this, title, QStringLiteral("Error setting JEZPLL SS settings!"));
        return;
    }
    std::uint32_t fsRead = 0;
    double dsRead = 0.0;
    if (VESTREL_JEZ_GetJEZPLLSpreadSpectrum(device, &fsRead, &dsRead) == 0)
        UpdateJEZPLLSpreadSpectrum();
    else
        hvx::app::ShowCritical(this, title, QStringLiteral("Error getting JEZPLL SS settings!"));
}

void CGPUClockWidget::on_checkBoxEnableSS_clicked(bool checked)
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    const std::int32_t result = VESTREL_JOQ_SetUPLLSpreadSpectrumStatus(device, checked ? kSsEnable : kSsDisable);
    if (checked && result != 0)
        ui->checkBoxEnableSS->setChecked(false);
}

void CGPUClockWidget::on_checkBoxEnableSSJEZ_clicked(bool checked)
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    const std::int32_t result = VESTREL_JEZ_SetJEZPLLSpreadSpectrumStatus(device, checked ? kSsEnable : kSsDisable);
    if (checked && result != 0)
        ui->checkBoxEnableSSJEZ->setChecked(false);
}
