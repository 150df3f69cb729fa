// The classic view's current-clock readouts and its PLL list.
#include "GPUClockWidget.h"
#include "ui_GPUClockWidget.h"

#include "Dialogs.h"

#include "api/Vestrel.h"

#include <QStandardItem>
#include <QStandardItemModel>
#include <QCheckBox>
#include <QLabel>
#include <QTreeView>

#include <cstdint>

namespace {

constexpr std::uint32_t kStatusRunning = 3;
constexpr std::uint32_t kStatusDeepSleep = 5;
constexpr std::uint32_t kSocClock = 19;
constexpr std::uint32_t kPllPresent = 0x1u;

// A clock value in 10 kHz as MHz with two decimals.
QString mhz(std::uint32_t value)
{
    return QString::number(value / 100.0, 'f', 2);
}

// A PLL value in 10 kHz as MHz in the shortest notation of at most six significant digits.
QString pllMhz(std::uint32_t value)
{
    return QString::number(value * 0.01, 'g', 6);
}

// The PLLs the list may show, in the order they are asked and listed.
struct PllCandidate {
    std::uint32_t id;
    const char* name;
};
constexpr PllCandidate kPlls[] = {{12, "MAINPLL"},  {94, "SOCPLL"},   {95, "GFXPLL"},   {96, "UCLKPLL"},
                                  {97, "FCLKPLL"},  {98, "MMPLL"},    {100, "CLKA_0"},  {109, "CLKC2_0"},
                                  {110, "CLKC2_1"}, {111, "CLKC2_2"}, {115, "CLKC3_0"}, {116, "CLKC3_1"},
                                  {99, "CLKB_0"}};

} // namespace

// Status item 3 decides between "OFF" and the frequency; a failed status read leaves the label.
void CGPUClockWidget::UpdateCurrentClock(std::uint32_t clockId, QLabel* label)
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t running = 0;
    if (VESTREL_CLOCK_GetClockStatus(device, clockId, kStatusRunning, &running) != 0)
        return;
    if (running == 0) {
        label->setText(QStringLiteral("OFF"));
        return;
    }
    std::uint32_t frequency = 0;
    if (VESTREL_CLOCK_GetClock(device, clockId, &frequency, 0) == 0)
        label->setText(mhz(frequency));
    else
        label->setText(QStringLiteral("ERR"));
}

void CGPUClockWidget::UpdateCurrentSOCCLK()
{
    UpdateCurrentClock(kSocClock, ui->labelCurrentSOCCLK);
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    std::uint32_t deepSleep = 0;
    if (VESTREL_CLOCK_GetClockStatus(device, kSocClock, kStatusDeepSleep, &deepSleep) != 0)
        return;
    // The guard keeps the check box's own slot from writing the setting back to the device.
    m_bDeepSleepUpdating = true;
    ui->socclkDeepSleepCheckBox->setChecked(deepSleep == 1);
    m_bDeepSleepUpdating = false;
}

void CGPUClockWidget::UpdateCurrentECLK() { UpdateCurrentClock(6, ui->labelCurrentECLK); }
void CGPUClockWidget::UpdateCurrentACLK() { UpdateCurrentClock(7, ui->labelCurrentACLK); }
void CGPUClockWidget::UpdateCurrentSAMCLK() { UpdateCurrentClock(8, ui->labelCurrentSAMCLK); }
void CGPUClockWidget::UpdateCurrentOSKCLK() { UpdateCurrentClock(16, ui->labelCurrentOSKCLK); }
void CGPUClockWidget::UpdateCurrentSMNCLK() { UpdateCurrentClock(17, ui->labelCurrentSMNCLK); }
void CGPUClockWidget::UpdateCurrentSMCCLK() { UpdateCurrentClock(18, ui->labelCurrentSMCCLK); }
void CGPUClockWidget::UpdateCurrentDCEFCLK() { UpdateCurrentClock(23, ui->labelCurrentDCEFCLK); }
void CGPUClockWidget::UpdateCurrentDISPCLK() { UpdateCurrentClock(9, ui->labelCurrentDISPCLK); }
void CGPUClockWidget::UpdateCurrentISPCLK() { UpdateCurrentClock(24, ui->labelCurrentISPCLK); }
void CGPUClockWidget::UpdateCurrentSFHCLK() { UpdateCurrentClock(25, ui->labelCurrentSFHCLK); }
void CGPUClockWidget::UpdateCurrentLCLK() { UpdateCurrentClock(2, ui->labelCurrentLCLK); }
void CGPUClockWidget::UpdateCurrentFCLK() { UpdateCurrentClock(22, ui->labelCurrentFCLK); }
void CGPUClockWidget::UpdateCurrentSHUBCLK() { UpdateCurrentClock(20, ui->labelCurrentSHUBCLK); }
void CGPUClockWidget::UpdateCurrentDPPCLK() { UpdateCurrentClock(27, ui->labelCurrentDPPCLK); }

void CGPUClockWidget::FillPllList()
{
    m_pPllModel->removeRows(0, m_pPllModel->rowCount());
    m_PllIds.clear();
    DeviceHandle device = SelectedGraphicsDevice();
    if (device) {
        for (const PllCandidate& pll : kPlls) {
            std::uint32_t capability = 0;
            if (VESTREL_CLOCK_QueryClock(device, pll.id, &capability) != 0 || (capability & kPllPresent) == 0)
                continue;
            const int row = m_pPllModel->rowCount();
            m_pPllModel->insertRow(row);
            m_pPllModel->setData(m_pPllModel->index(row, 0), QString::fromLatin1(pll.name));
            m_pPllModel->setData(m_pPllModel->index(row, 1), QStringLiteral("0"));
            m_pPllModel->setData(m_pPllModel->index(row, 2), QStringLiteral("0"));
            m_PllIds.push_back(pll.id);
        }
    }
    if (m_PllIds.empty()) {
        ui->pllTreeView->hide();
        return;
    }
    ui->pllTreeView->show();
    UpdatePLLFrequencies();
}

void CGPUClockWidget::UpdatePLLFrequencies()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    for (std::size_t i = 0; i < m_PllIds.size(); ++i) {
        const int row = static_cast<int>(i);
        std::uint32_t frequency = 0;
        if (VESTREL_CLOCK_GetPLLClock(device, m_PllIds[i], &frequency, 0) == 0)
            m_pPllModel->setData(m_pPllModel->index(row, 1), pllMhz(frequency), Qt::EditRole);
        std::uint32_t reference = 0;
        if (VESTREL_CLOCK_GetRefClock(device, m_PllIds[i], &reference, 0) == 0)
            m_pPllModel->setData(m_pPllModel->index(row, 2), pllMhz(reference), Qt::EditRole);
    }
}

void CGPUClockWidget::on_checkBoxSaveSamples_stateChanged(int state)
{
    m_nSaveSamples = state;
}
