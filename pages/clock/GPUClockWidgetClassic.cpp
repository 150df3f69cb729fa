// The classic view's engine and memory clocks, clock information, video BIOS saving, the clock-stretcher
// status and the per-clock set controls of the clock tabs.
#include "GPUClockWidget.h"
#include "ui_GPUClockWidget.h"

#include "Dialogs.h"

#include "api/Vestrel.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Bits of a clock domain's capability word.
constexpr std::uint32_t kCanRead = 0x1u;
constexpr std::uint32_t kCanSet = 0x2u;
constexpr std::uint32_t kAcg = 0x1000000u;
constexpr std::uint32_t kBypassFfc = 0x2000000u;
constexpr std::uint32_t kAfll = 0x8000000u;
constexpr std::uint32_t kDfll = 0x40000000u;
constexpr std::uint32_t kGcea = 0x80000000u;

// Bits of the set flags word.
constexpr std::uint32_t kRestoreDefaults = 0x2u;
constexpr std::uint32_t kSetDebugMode = 0x400000u;
constexpr std::uint32_t kSetAcg = 0x1000000u;
constexpr std::uint32_t kSetAfll = 0x2000000u;
constexpr std::uint32_t kSetDfll = 0x10000000u;
constexpr std::uint32_t kSetGcea = 0x20000000u;
constexpr std::uint32_t kSetBypassFfc = 0x40000000u;

// The read flag of both current clocks.
constexpr std::uint32_t kReadCurrent = 0x10000u;
// The video BIOS buffer and the source "image the device holds".
constexpr std::uint32_t kRomBufferSize = 0x20000u;
constexpr std::int32_t kRomFromDevice = 1;

const QString kPreconditions = QStringLiteral("Clock setting pre conditions not met.\n\nPlease check the TOOL log file for errors.");

// A clock value in 10 kHz as MHz with two decimals.
QString mhz(std::uint32_t value)
{
    return QString::number(value / 100.0, 'f', 2);
}

// "ON" for a stretcher item of 1, else "OFF".
QString onOff(std::uint32_t value)
{
    return value == 1 ? QStringLiteral("ON") : QStringLiteral("OFF");
}

} // namespace

// ---- engine and memory clocks ----

// The driver owns ACG and CKS when it controls power management and the dummy back end is not forced.
bool CGPUClockWidget::DriverOwnsPowerManagement()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device || VESTREL_PP_QueryGavrelSupport(device, 3) != 0)
        return false;
    std::uint32_t dummy = 0;
    return VESTREL_QueryRegistryEntry(device, "PP_PhmUseDummyBackEnd", &dummy) != 0 || dummy != 1;
}

std::uint32_t CGPUClockWidget::ClockSetFlags() const
{
    std::uint32_t flags = 0;
    if (ui->checkBoxDebugMode->isChecked())
        flags |= kSetDebugMode;
    if (ui->checkBoxACG->isChecked())
        flags |= kSetAcg;
    if (ui->checkBoxAFLL->isChecked())
        flags |= kSetAfll;
    if (ui->checkBoxDFLL->isChecked())
        flags |= kSetDfll;
    if (ui->checkBoxGCEA->isChecked())
        flags |= kSetGcea;
    if (ui->checkBoxBypassFFCDisable->isChecked())
        flags |= kSetBypassFfc;
    return flags;
}

void CGPUClockWidget::on_spinBoxEngineClock_valueChanged(int)
{
    ui->pushButtonSetClocks->setEnabled(ui->spinBoxEngineClock->value() != 0 || ui->spinBoxMemoryClock->value() != 0);
}

void CGPUClockWidget::on_spinBoxMemoryClock_valueChanged(int)
{
    ui->pushButtonSetClocks->setEnabled(ui->spinBoxEngineClock->value() != 0 || ui->spinBoxMemoryClock->value() != 0);
}

void CGPUClockWidget::on_pushButtonSetClocks_clicked()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    const std::uint32_t engine = static_cast<std::uint32_t>(ui->spinBoxEngineClock->value()) * 100u;
    const std::uint32_t memory = static_cast<std::uint32_t>(ui->spinBoxMemoryClock->value()) * 100u;
    const std::uint32_t flags = ClockSetFlags();
    std::vector<DeviceData*> targets{device};
    if (ui->checkBoxSameClockSettingsForAll->isChecked())
        targets = m_GraphicsDevices;
    for (DeviceData* target : targets) {
        std::uint32_t engineWord = 0, memoryWord = 0;
        const std::int32_t result = VESTREL_CLOCK_SetClocks(target, engine, &engineWord, memory, &memoryWord, flags);
        if (result == 0)
            continue;
        hvx::app::ShowWarning(this, QStringLiteral("Set Clocks"),
                       result == 5 ? kPreconditions
                                   : QStringLiteral("Failed to set reqested target clocks.\n\nPlease check device configuration."));
        return;
    }
    UpdateEngineMemoryClocks();
}

void CGPUClockWidget::on_pushButtonRestoreDefaultClocks_clicked()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t engineWord = 0, memoryWord = 0;
    VESTREL_CLOCK_SetClocks(device, 1, &engineWord, 1, &memoryWord, kRestoreDefaults);
    UpdateEngineMemoryClocks();
}

void CGPUClockWidget::UpdateEngineMemoryClocks()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t engine = 0, memory = 0;
    if (VESTREL_CLOCK_GetClocks(device, &engine, &memory, kReadCurrent) != 0) {
        ui->labelEngineCurrentClock->setText(QStringLiteral("N/A"));
        ui->labelMemoryCurrentClock->setText(QStringLiteral("N/A"));
        return;
    }
    if (!m_bEngineClockSupported) {
        ui->labelEngineCurrentClock->setText(QStringLiteral("N/A"));
    } else {
        // Items 8, 9 and 10: the engine clock runs under ACG, AFLL, DFLL. All three are asked.
        bool mode[3] = {false, false, false};
        for (std::uint32_t item = 8; item <= 10; ++item) {
            std::uint32_t value = 0;
            mode[item - 8] = VESTREL_CLOCK_GetClockStatus(device, 0, item, &value) == 0 && value == 1;
        }
        QString text = mhz(engine);
        if (mode[0])
            text += QStringLiteral(" (ACG)");
        else if (mode[1])
            text += QStringLiteral(" (AFLL)");
        else if (mode[2])
            text += QStringLiteral(" (DFLL)");
        ui->labelEngineCurrentClock->setText(text);
    }
    ui->labelMemoryCurrentClock->setText(m_bMemoryClockSupported ? mhz(memory) : QStringLiteral("N/A"));
}

void CGPUClockWidget::UpdateEngineMemoryControls()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t engineWord = 0;
    if (VESTREL_CLOCK_QueryClock(device, 0, &engineWord) == 0) {
        ui->groupBoxEngineClock->setEnabled((engineWord & (kCanRead | kCanSet)) == (kCanRead | kCanSet));
        ui->checkBoxACG->setEnabled((engineWord & kAcg) != 0);
        const std::pair<QCheckBox*, std::uint32_t> modes[] = {
            {ui->checkBoxAFLL, kAfll}, {ui->checkBoxDFLL, kDfll}, {ui->checkBoxGCEA, kGcea}};
        for (const auto& [box, bit] : modes) {
            box->setVisible((engineWord & bit) != 0);
            box->setEnabled((engineWord & bit) != 0);
        }
    }
    if (DriverOwnsPowerManagement()) {
        ui->checkBoxACG->setChecked(false);
        ui->checkBoxACG->setEnabled(false);
    }
    std::uint32_t dpm = 0;
    VESTREL_CLOCK_GetDPMStatus(device, 9, 1, &dpm);
    if (dpm == 2) {
        for (QCheckBox* box : {ui->checkBoxAFLL, ui->checkBoxDFLL}) {
            box->setChecked(false);
            box->setEnabled(false);
        }
    }
    std::uint32_t memoryWord = 0;
    if (VESTREL_CLOCK_QueryClock(device, 1, &memoryWord) == 0)
        ui->groupBoxMemoryClock->setEnabled((memoryWord & (kCanRead | kCanSet)) == (kCanRead | kCanSet));
    ui->checkBoxBypassFFCDisable->setEnabled((memoryWord & kBypassFfc) != 0);
    m_bEngineClockSupported = (engineWord & kCanRead) != 0;
    m_bMemoryClockSupported = (memoryWord & kCanRead) != 0;
    UpdateEngineMemoryClocks();
}

void CGPUClockWidget::on_pushButtonGetClockInfo_clicked()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t engine = 0, memory = 0;
    VESTREL_CLOCK_GetClocks(device, &engine, &memory, kReadCurrent);
    QString text = QStringLiteral("\nCurrent Clock Settings:\n");
    if (m_bEngineClockSupported)
        text += QStringLiteral(" Engine: %1 MHz\n").arg(mhz(engine));
    if (m_bMemoryClockSupported)
        text += QStringLiteral(" Memory: %1 MHz\n").arg(mhz(memory));
    hvx::app::ShowInformation(this, QStringLiteral("Clock Info"), text);
}

void CGPUClockWidget::on_pushButtonSaveRomToFile_clicked()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t deviceId = 0;
    VESTREL_GetDeviceInfo(device, 1, &deviceId);
    const QString name = QStringLiteral("branox%1.bin").arg(deviceId & 0xFFFFu, 4, 16, QLatin1Char('0'));
    std::vector<std::uint8_t> image(kRomBufferSize);
    std::uint32_t size = 0;
    if (VESTREL_RetrieveVBIOSImage(device, image.data(), kRomBufferSize, &size, kRomFromDevice) != 0) {
        hvx::app::ShowCritical(this, QStringLiteral("Save ROM"), QStringLiteral("Failed to retrieve VBIOS ROM image."));
        return;
    }
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        hvx::app::ShowCritical(this, QStringLiteral("Save ROM"), QStringLiteral("Failed to open file \"%1\"").arg(name));
        return;
    }
    // The library reports at most the buffer's length; a larger size would read past it.
    file.write(reinterpret_cast<const char*>(image.data()), std::min<std::uint32_t>(size, kRomBufferSize));
    file.close();
    hvx::app::ShowInformation(this, QStringLiteral("Save ROM"), QStringLiteral("ROM image successfully written to file \"%1\"").arg(name));
}

// ---- clock stretcher ----

void CGPUClockWidget::on_checkBoxCKS_clicked(bool checked)
{
    if (DeviceHandle device = SelectedGraphicsDevice())
        VESTREL_DEVICE_SetProperty(device, 1, checked ? 1u : 0u);
}

void CGPUClockWidget::UpdateCKSControls()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device) {
        ui->CKSGroupBox->hide();
        return;
    }
    const bool driverOwns = DriverOwnsPowerManagement();
    if (VESTREL_CLOCK_QueryCapability(device, 3) == 0) {
        ui->CKSGroupBox->show();
        UpdateCKSStatus();
        ui->checkBoxCKS->setEnabled(!driverOwns);
    } else {
        ui->checkBoxCKS->setEnabled(false);
        ui->CKSGroupBox->hide();
    }
}

void CGPUClockWidget::UpdateCKSStatus()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    QLabel* const labels[] = {ui->labelDDT0Value, ui->labelDDT1Value, ui->labelDDT2Value,
                              ui->labelDDT3Value, ui->labelDDT4Value, ui->labelCKSValue,
                              ui->labelAlwaysStretchingValue, ui->labelSkipPhaseCounterValue};
    for (std::uint32_t item = 1; item <= 8; ++item) {
        QLabel* label = labels[item - 1];
        std::uint32_t value = 0;
        if (VESTREL_CLOCK_GetClockStretcherStatus(device, item, &value) != 0)
            label->setText(QStringLiteral("-"));
        else
            label->setText(item == 8 ? QString::number(value) : onOff(value));
    }
}

// ---- per-clock set controls ----

// Sets one clock domain from its tab's spin box, reports a refusal and reads the clock back. A target of
// 0 sends nothing: the button of a spin box set back to 0 is disabled as well.
void CGPUClockWidget::ArmSetButton(int value, QPushButton* button)
{
    button->setEnabled(value > 0);
}

void CGPUClockWidget::SetClockFromTab(QSpinBox* spinBox, std::uint32_t clockId, const QString& title,
                                      const QString& failure, bool preconditionText, void (CGPUClockWidget::*readout)())
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device || spinBox->value() <= 0)
        return;
    const std::uint32_t target = static_cast<std::uint32_t>(spinBox->value()) * 100u;
    const std::int32_t result = VESTREL_CLOCK_SetClock(device, clockId, target, 0);
    if (result != 0)
        hvx::app::ShowCritical(this, title, preconditionText && result == 5 ? kPreconditions + QStringLiteral("!") : failure);
    (this->*readout)();
}

#define HVX_CLOCK_TAB(X, ID, TITLE, TEXT, PRE)                                                                     \
    void CGPUClockWidget::on_spinBox##X##_valueChanged(int value)                                                  \
    {                                                                                                              \
        ArmSetButton(value, ui->pushButtonSet##X);                                                                 \
    }                                                                                                              \
    void CGPUClockWidget::on_pushButtonSet##X##_clicked()                                                          \
    {                                                                                                              \
        SetClockFromTab(ui->spinBox##X, ID, QStringLiteral(TITLE), QStringLiteral(TEXT), PRE,                          \
                    &CGPUClockWidget::UpdateCurrent##X);                                                           \
    }

HVX_CLOCK_TAB(SOCCLK, 19, "SOC Set Clock", "Failed to set SOC CLK successfully!", false)
HVX_CLOCK_TAB(ECLK, 6, "JEZ Set Clock", "Failed to set ECLK successfully!", false)
HVX_CLOCK_TAB(ACLK, 7, "ACP Set Clock", "Failed to set ACP CLK successfully!", false)
HVX_CLOCK_TAB(SAMCLK, 8, "SAMU Set Clock", "Failed to set SAMU CLK successfully!", false)
HVX_CLOCK_TAB(OSKCLK, 16, "OSK Set Clock", "Failed to set OSK CLK successfully!", false)
HVX_CLOCK_TAB(SMNCLK, 17, "SMN Set Clock", "Failed to set SMN CLK successfully!", false)
HVX_CLOCK_TAB(SMCCLK, 18, "SMC Set Clock", "Failed to set SMC CLK successfully!", false)
HVX_CLOCK_TAB(DCEFCLK, 23, "DCEF Set Clock", "Failed to set DCEF CLK successfully!", false)
HVX_CLOCK_TAB(DISPCLK, 9, "DISP Set Clock", "Failed to set DISP CLK successfully!", false)
HVX_CLOCK_TAB(ISPCLK, 24, "ISP Set Clock", "Failed to set ISP CLK successfully!", false)
HVX_CLOCK_TAB(SFHCLK, 25, "SFH(MP2) Set Clock", "Failed to set SFH CLK successfully!", false)
HVX_CLOCK_TAB(LCLK, 2, "Set LCLK", "Failed to set LCLK successfully!", false)
HVX_CLOCK_TAB(FCLK, 22, "Set FCLK", "Failed to set FCLK successfully!", true)
HVX_CLOCK_TAB(SHUBCLK, 20, "SHUB Set Clock", "Failed to set SHUB CLK successfully!", false)
HVX_CLOCK_TAB(DPPCLK, 27, "DPP Set Clock", "Failed to set DPP CLK successfully!", false)

#undef HVX_CLOCK_TAB
