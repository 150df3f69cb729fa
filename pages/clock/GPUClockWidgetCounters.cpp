// The clock counters and the clock observation of the selected first-generation device: the counter list
// with its measured clocks, and the selection boxes that route a clock to a clock-generator output.
#include "GPUClockWidget.h"
#include "ui_GPUClockWidget.h"

#include "Dialogs.h"

#include "api/Vestrel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QStackedWidget>
#include <QLabel>
#include <QStandardItem>
#include <QStandardItemModel>

#include <cstdint>

namespace {

// Indexes tried when the device does not tell its counter count.
constexpr std::uint32_t kDefaultCounterCount = 32;
// The counter interface addresses counters with 16 bits.
constexpr std::uint32_t kMaxCounterCount = 0x10000u;
// Entries asked of one output at most, so that a device that never says "no more" cannot hang the page.
constexpr std::uint32_t kMaxOutputEntries = 4096;

// Clock-observation capabilities; a query answering 0 means present.
constexpr std::uint32_t kObservation = 0;
constexpr std::uint32_t kSeparateTestOutputs = 2;
constexpr std::uint32_t kDftio = 4;
constexpr std::uint32_t kPllCharacterisation = 5;
constexpr std::uint32_t kHbmPhy = 6;

bool present(DeviceHandle device, std::uint32_t capability)
{
    return VESTREL_CLOCK_QueryCapability(device, capability) == 0;
}

// Routes entry e of a box to an output when the output's capability is (still) present.
void route(DeviceHandle device, std::uint32_t capability, std::uint32_t output, int entry)
{
    if (!device || entry < 0)
        return;
    if (present(device, capability))
        VESTREL_CLOCK_SetCGClockOutputPinControl(device, output, static_cast<std::uint32_t>(entry));
}

} // namespace

int CGPUClockWidget::FillObservationBox(QComboBox* box, std::uint32_t output)
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return 0;
    int added = 0;
    for (std::uint32_t entry = 0; entry < kMaxOutputEntries; ++entry) {
        char text[VESTREL_CLOCK_NAME_SIZE] = {};
        if (VESTREL_CLOCK_GetCGOutputClockDescription(device, output, entry, text) != 0)
            break;
        text[VESTREL_CLOCK_NAME_SIZE - 1] = '\0';
        box->addItem(QString::fromLatin1(text));
        ++added;
    }
    return added;
}

void CGPUClockWidget::SetupClockCounters()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device) {
        ui->groupBoxClockCounters->hide();
        return;
    }
    ui->groupBoxClockCounters->show();
    m_pCounterModel->removeRows(0, m_pCounterModel->rowCount());
    m_CounterIds.clear();

    std::uint32_t count = 0;
    if (VESTREL_CLOCK_GetNoClockCounters(device, &count) != 0 || count == 0)
        count = kDefaultCounterCount;
    count = std::min(count, kMaxCounterCount);
    for (std::uint32_t i = 0; i < count; ++i) {
        char name[VESTREL_CLOCK_NAME_SIZE] = {};
        std::uint32_t info = 0;
        if (VESTREL_CLOCK_GetClockCounterInfo(device, static_cast<std::uint16_t>(i), name, &info) != 0)
            continue;
        name[VESTREL_CLOCK_NAME_SIZE - 1] = '\0';
        auto* nameItem = new QStandardItem(QString::fromLatin1(name));
        nameItem->setCheckable(true);
        nameItem->setCheckState((info & 0x1u) ? Qt::Checked : Qt::Unchecked);
        m_CounterIds.push_back(static_cast<std::uint16_t>(i));
        m_pCounterModel->appendRow({nameItem, new QStandardItem(QStringLiteral("0"))});
    }
    RefreshClockCounters();

    ui->checkBoxClockCountersEnableObervation->show();
    ui->checkBoxClockCountersEnableObervation->setChecked(false);
    ui->stackedWidgetClockCounter->setCurrentIndex(1);
    ui->groupBoxClockCounters->setTitle(QStringLiteral("Clock counters"));
    if (present(device, kObservation))
        FillObservationLists();
    else
        ui->checkBoxClockCountersEnableObervation->hide();
}

void CGPUClockWidget::RefreshClockCounters()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;
    for (int row = 0; row < m_pCounterModel->rowCount(); ++row) {
        QStandardItem* nameItem = m_pCounterModel->item(row, 0);
        if (!nameItem || nameItem->checkState() != Qt::Checked || static_cast<std::size_t>(row) >= m_CounterIds.size())
            continue;
        const std::uint16_t index = m_CounterIds[static_cast<std::size_t>(row)];
        std::uint32_t value = 0;
        const QString text = VESTREL_CLOCK_GetClockCounterCount(device, index, &value) == 0
                                 ? QString::number(value)
                                 : QStringLiteral("ERR");
        m_pCounterModel->setData(m_pCounterModel->index(row, 1), text);
    }
}

void CGPUClockWidget::FillObservationLists()
{
    QComboBox* const boxes[] = {ui->comboBoxClockObservationCLKTESTAB, ui->comboBoxClockObservationGENERICA,
                                ui->comboBoxClockObservationDFTIO,     ui->comboBoxClockObservationPLLCHARZ0,
                                ui->comboBoxClockObservationPLLCHARZ1, ui->comboBoxClockObservationPLLCHARZ2,
                                ui->comboBoxClockObservationHBMPHY};
    QLabel* const labels[] = {ui->labelClockObserveCLKTESTAB, ui->labelClockObserveGENERICA,
                              ui->labelClockObservePLLCHARZ0, ui->labelClockObservePLLCHARZ1,
                              ui->labelClockObservePLLCHARZ2, ui->labelClockObserveHBMPHY};
    for (QComboBox* box : boxes) {
        box->clear();
        box->hide();
    }
    for (QLabel* label : labels)
        label->hide();
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device)
        return;

    bool found = false;
    if (present(device, kDftio)) {
        found = true;
        ui->comboBoxClockObservationDFTIO->show();
        FillObservationBox(ui->comboBoxClockObservationDFTIO, 6);
    }
    if (present(device, kPllCharacterisation)) {
        found = true;
        ui->labelClockObservePLLCHARZ0->show();
        ui->comboBoxClockObservationPLLCHARZ0->show();
        ui->labelClockObservePLLCHARZ1->show();
        ui->comboBoxClockObservationPLLCHARZ1->show();
        FillObservationBox(ui->comboBoxClockObservationPLLCHARZ0, 7);
        FillObservationBox(ui->comboBoxClockObservationPLLCHARZ1, 8);
        if (FillObservationBox(ui->comboBoxClockObservationPLLCHARZ2, 9) > 0) {
            ui->labelClockObservePLLCHARZ2->show();
            ui->comboBoxClockObservationPLLCHARZ2->show();
        }
    }
    m_bObservationSplitOutputs = present(device, kSeparateTestOutputs);
    if (m_bObservationSplitOutputs) {
        found = true;
        ui->labelClockObserveCLKTESTAB->show();
        ui->comboBoxClockObservationCLKTESTAB->show();
        ui->labelClockObserveGENERICA->show();
        ui->comboBoxClockObservationGENERICA->show();
        ui->labelClockObserveCLKTESTAB->setText(QStringLiteral("CLKTEST A"));
        ui->labelClockObserveGENERICA->setText(QStringLiteral("CLKTEST B"));
        FillObservationBox(ui->comboBoxClockObservationCLKTESTAB, 4);
        FillObservationBox(ui->comboBoxClockObservationGENERICA, 5);
    }
    if (!present(device, kHbmPhy)) {
        if (found)
            return;
        // The older observation block: outputs 1 and 3 share one box, output 2 has the other.
        ui->labelClockObserveCLKTESTAB->show();
        ui->comboBoxClockObservationCLKTESTAB->show();
        ui->labelClockObserveGENERICA->show();
        ui->comboBoxClockObservationGENERICA->show();
        ui->labelClockObserveCLKTESTAB->setText(QStringLiteral("CLKTESTA/B"));
        ui->labelClockObserveGENERICA->setText(QStringLiteral("GENERICA"));
        ui->comboBoxClockObservationDFTIO->hide();
        m_nObservationSplit = FillObservationBox(ui->comboBoxClockObservationCLKTESTAB, 1);
        FillObservationBox(ui->comboBoxClockObservationCLKTESTAB, 3);
        FillObservationBox(ui->comboBoxClockObservationGENERICA, 2);
        return;
    }
    ui->labelClockObserveHBMPHY->show();
    ui->comboBoxClockObservationHBMPHY->show();
    FillObservationBox(ui->comboBoxClockObservationHBMPHY, 10);
}

void CGPUClockWidget::on_pushButtonClockCountersRefresh_clicked()
{
    RefreshClockCounters();
}

void CGPUClockWidget::on_checkBoxClockCountersAutoRefresh_clicked(bool checked)
{
    m_bCounterAutoRefresh = checked;
}

void CGPUClockWidget::on_checkBoxClockCountersEnableObervation_clicked(bool checked)
{
    ui->stackedWidgetClockCounter->setCurrentIndex(checked ? 0 : 1);
    ui->groupBoxClockCounters->setTitle(checked ? QStringLiteral("Clock Observation") : QStringLiteral("Clock Counters"));
}

void CGPUClockWidget::on_comboBoxClockObservationCLKTESTAB_activated(int entry)
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device || entry < 0)
        return;
    if (present(device, kSeparateTestOutputs))
        VESTREL_CLOCK_SetCGClockOutputPinControl(device, 4, static_cast<std::uint32_t>(entry));
    else if (entry < m_nObservationSplit)
        VESTREL_CLOCK_SetCGClockOutputPinControl(device, 1, static_cast<std::uint32_t>(entry));
    else
        VESTREL_CLOCK_SetCGClockOutputPinControl(device, 3, static_cast<std::uint32_t>(entry - m_nObservationSplit));
}

void CGPUClockWidget::on_comboBoxClockObservationGENERICA_activated(int entry)
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (!device || entry < 0)
        return;
    VESTREL_CLOCK_SetCGClockOutputPinControl(device, present(device, kSeparateTestOutputs) ? 5 : 2,
                                             static_cast<std::uint32_t>(entry));
}

void CGPUClockWidget::on_comboBoxClockObservationDFTIO_activated(int entry) { route(SelectedGraphicsDevice(), kDftio, 6, entry); }
void CGPUClockWidget::on_comboBoxClockObservationPLLCHARZ0_activated(int entry)
{
    route(SelectedGraphicsDevice(), kPllCharacterisation, 7, entry);
}
void CGPUClockWidget::on_comboBoxClockObservationPLLCHARZ1_activated(int entry)
{
    route(SelectedGraphicsDevice(), kPllCharacterisation, 8, entry);
}
void CGPUClockWidget::on_comboBoxClockObservationPLLCHARZ2_activated(int entry)
{
    route(SelectedGraphicsDevice(), kPllCharacterisation, 9, entry);
}
void CGPUClockWidget::on_comboBoxClockObservationHBMPHY_activated(int entry) { route(SelectedGraphicsDevice(), kHbmPhy, 10, entry); }
