// The memory monitor's error-detection mode (GDDR5 devices): counters and error-rate fields per tile from
// the error-detection counter control, the arbiter and sequencer event boxes, the sequencer preset, the
// arbiter error rate, the tick and the log columns.
#include "memory/EDCMonitorWidget.h"

#include "ui_EDCMonitorWidget.h"

#include <QResizeEvent>
#include <QStandardItemModel>

#include <cstdio>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "api/Vestrel.h"
#include "api/VestrelEDC.h"

namespace {

constexpr std::uint32_t kNameBytes = 80;
// Tiles, counters and fields beyond these are not the controllers' sizes; the table stays bounded.
constexpr std::uint32_t kMaxTiles = 64, kMaxCounters = 64, kMaxFields = 64;
// Counter rows of fixed roles: the arbiter counters and the sequencer counters.
constexpr std::uint32_t kArbFirst = 4, kArbLast = 5, kSeqFirst = 6, kSeqLast = 13;

const char* const kArbEvents[] = {"ARB_RCNT_CH0", "ARB_RCNT_CH1", "ARB_WCNT_CH0", "ARB_WCNT_CH1", "ARB_REDC_CH0",
                                  "ARB_REDC_CH1", "ARB_WEDC_CH0", "ARB_WEDC_CH1", "N/A"};
const char* const kSeqEvents[] = {
    "SEQ_MEMORY_IDLE",  "SEQ_READ",           "SEQ_WRITE",          "SEQ_RBS_BUSY",          "SEQ_NON_BANK_ACT",
    "SEQ_NON_BANK_PRE", "SEQ_READ_TO_WRITE",  "SEQ_WRITE_TO_READ",  "SEQ_ARB_STALL",         "SEQ_READ_EDC",
    "SEQ_WRITE_EDC",    "SEQ_DYN_CKE",        "SEQ_INV_DYN_CKE",    "SEQ_SELF_REFRESH",      "SEQ_INV_SELF_REFRESH",
    "SEQ_RS_STALL",     "SEQ_LINK_RETRAIN",   "SEQ_ACT_COMMAND",    "SEQ_ACT_WRITE_COMMAND", "SEQ_ACT_READ_COMMAND",
    "SEQ_READ_TO_WRITE_DET", "SEQ_WRITE_TO_READ_DET"};

QString fixed5(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", value);
    return QString::fromLatin1(text);
}

// The tile-name query has no index of its own; this adapter gives it the form of the other name queries.
int tileName(DeviceData* device, std::uint32_t tile, std::uint32_t, char* buffer, std::uint32_t length)
{
    return VESTREL_EDC_GetMCTileName(device, tile, buffer, length);
}

} // namespace

QString CEDCMonitorWidget::EdcName(int (*get)(DeviceData*, std::uint32_t, std::uint32_t, char*, std::uint32_t),
                                   std::uint32_t tile, std::uint32_t index, bool* ok)
{
    char name[kNameBytes] = {};
    const bool answered = get(Selected(), tile, index, name, kNameBytes) == 0;
    name[kNameBytes - 1] = '\0';
    if (ok)
        *ok = answered;
    return answered ? QString::fromLocal8Bit(name) : QStringLiteral("UNKNOWN");
}

void CEDCMonitorWidget::SetUpErrorDetection()
{
    DeviceData* device = Selected();
    m_pUi->groupBox->show();
    m_pUi->groupBox_2->show();
    m_pUi->perfConfigWidget->hide();
    m_pModel = new QStandardItemModel(0, 8, this);
    m_pModel->setHeaderData(0, Qt::Horizontal, QStringLiteral("Counter Name"));
    m_pModel->setHeaderData(1, Qt::Horizontal, QStringLiteral("Event Name"));
    m_pUi->treeView->setModel(m_pModel);
    m_pUi->treeView->setColumnWidth(0, 140);
    m_pUi->treeView->setColumnWidth(1, 140);

    std::uint32_t tiles = 0, counters = 0, fields = 0, third = 0;
    m_bReady = VESTREL_EDC_GetMCTiles(device, &tiles) == 0 &&
               VESTREL_EDC_GetNoOfCounters(device, &counters, &fields, &third) == 0 &&
               VESTREL_EDC_LatchCounters(device, 0) == 0;
    m_bEdcMode = true;
    m_bPerfMode = false;
    if (!m_bReady) {
        m_nTiles = m_nEdcCounters = m_nRateFields = 0;
        m_pModel->removeRows(0, m_pModel->rowCount());
        FitColumns();
        m_bBusy = true;
        m_pUi->comboBoxEvent0->clear();
        m_bBusy = false;
        if (m_bSaving)
            WriteLogHeader();
        LockToDeviceChoice();
        return;
    }
    m_nTiles = tiles < kMaxTiles ? tiles : kMaxTiles;
    m_nEdcCounters = counters < kMaxCounters ? counters : kMaxCounters;
    m_nRateFields = fields < kMaxFields ? fields : kMaxFields;
    for (QWidget* child : findChildren<QWidget*>())
        child->setEnabled(true);
    FillEventBoxes();
    FitColumns();
    for (std::uint32_t t = 0; t < m_nTiles; ++t)
        m_pModel->setHeaderData(static_cast<int>(t + 2), Qt::Horizontal, EdcName(&tileName, t, 0));
    FillCounterRows();

    m_bBusy = true;
    std::uint32_t arb = 0;
    if (VESTREL_EDC_HasARBCounters(device, &arb) != 0 || arb != 1)
        m_pUi->pushButtonARB_ERROR->setEnabled(false);
    m_pUi->comboBoxEvent0->setCurrentIndex(0);
    m_pUi->comboSEQCOUNTER_A->setCurrentIndex(0);
    m_bBusy = false;

    m_pUi->lineEditFileName->setText(QStringLiteral("edcmon.log"));
    if (m_bSaving)
        WriteLogHeader();
    Update();
}

void CEDCMonitorWidget::LockToDeviceChoice()
{
    for (QWidget* child : findChildren<QWidget*>())
        child->setEnabled(false);
    m_pUi->labelDeviceSelect->setEnabled(true);
    m_pUi->comboBoxDeviceSelect->setEnabled(true);
    for (QWidget* inner : m_pUi->comboBoxDeviceSelect->findChildren<QWidget*>())
        inner->setEnabled(true);
}

void CEDCMonitorWidget::FillEventBoxes()
{
    m_bBusy = true;
    m_pUi->comboBoxEvent0->clear();
    std::uint32_t arb = 0;
    if (VESTREL_EDC_HasARBCounters(Selected(), &arb) == 0 && arb != 0) {
        for (const char* event : kArbEvents)
            m_pUi->comboBoxEvent0->addItem(QString::fromLatin1(event));
    } else {
        m_pUi->comboBoxEvent0->addItem(QStringLiteral("N/A"));
    }
    m_pUi->comboSEQCOUNTER_A->clear();
    for (const char* event : kSeqEvents)
        m_pUi->comboSEQCOUNTER_A->addItem(QString::fromLatin1(event));
    m_bBusy = false;
}

void CEDCMonitorWidget::FitColumns()
{
    if (!m_pModel)
        return;
    const int columns = static_cast<int>(m_nTiles + 2);
    if (m_pModel->columnCount() > columns)
        m_pModel->removeColumns(columns, m_pModel->columnCount() - columns);
    else if (m_pModel->columnCount() < columns)
        m_pModel->insertColumns(m_pModel->columnCount(), columns - m_pModel->columnCount());
    const int width = m_pUi->treeView->width();
    m_pUi->treeView->setColumnWidth(0, width / 6);
    m_pUi->treeView->setColumnWidth(1, width / 6);
    for (std::uint32_t t = 0; t < m_nTiles; ++t)
        m_pUi->treeView->setColumnWidth(static_cast<int>(t + 2), 4 * width / static_cast<int>(6 * m_nTiles));
}

void CEDCMonitorWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_bEdcMode && event->size() != event->oldSize())
        FitColumns();
}

void CEDCMonitorWidget::FillCounterRows()
{
    m_pModel->removeRows(0, m_pModel->rowCount());
    for (std::uint32_t j = 0; j < m_nEdcCounters; ++j) {
        m_pModel->insertRow(static_cast<int>(j));
        m_pModel->setData(m_pModel->index(static_cast<int>(j), 0), EdcName(&VESTREL_EDC_GetCounterName, 0, j),
                          Qt::EditRole);
        m_pModel->setData(m_pModel->index(static_cast<int>(j), 1), EdcName(&VESTREL_EDC_GetCounterEventName, 0, j),
                          Qt::EditRole);
    }
    for (std::uint32_t j = 0; j < m_nRateFields; ++j) {
        const int row = static_cast<int>(m_nEdcCounters + j);
        m_pModel->insertRow(row);
        m_pModel->setData(m_pModel->index(row, 0), EdcName(&VESTREL_EDC_GetErrorRateFieldName, 0, j), Qt::EditRole);
    }
}

void CEDCMonitorWidget::on_comboBoxEvent0_currentIndexChanged(int index)
{
    if (m_bBusy || !m_bEdcMode || index < 0)
        return;
    if (m_nSelectedRow < static_cast<int>(kArbFirst) || m_nSelectedRow > static_cast<int>(kArbLast)) {
        hvx::app::ShowWarning(this, QStringLiteral("EDC monitor"), QStringLiteral("Select ARB counters for the events"));
        return;
    }
    SetCounterEvent(static_cast<std::uint32_t>(m_nSelectedRow), static_cast<std::uint32_t>(index));
}

void CEDCMonitorWidget::on_comboSEQCOUNTER_A_currentIndexChanged(int index)
{
    if (m_bBusy || !m_bEdcMode || index < 0)
        return;
    if (m_nSelectedRow < static_cast<int>(kSeqFirst) || m_nSelectedRow > static_cast<int>(kSeqLast)) {
        hvx::app::ShowWarning(this, QStringLiteral("EDC monitor"), QStringLiteral("Select SEQ counters for the events"));
        return;
    }
    SetCounterEvent(static_cast<std::uint32_t>(m_nSelectedRow), static_cast<std::uint32_t>(index));
}

void CEDCMonitorWidget::SetCounterEvent(std::uint32_t row, std::uint32_t event)
{
    // A row the device does not have is not programmed.
    if (!m_bReady || row >= m_nEdcCounters)
        return;
    for (std::uint32_t t = 0; t < m_nTiles; ++t)
        VESTREL_EDC_SetEventID(Selected(), t, row, event);
    m_pModel->setData(m_pModel->index(static_cast<int>(row), 1), EdcName(&VESTREL_EDC_GetCounterEventName, 0, row),
                      Qt::EditRole);
    if (m_bSaving)
        WriteLogHeader();
    UpdateCounter(static_cast<int>(row));
}

void CEDCMonitorWidget::UpdateCounter(int row)
{
    if (!m_bReady || row < 0 || static_cast<std::uint32_t>(row) >= m_nEdcCounters)
        return;
    for (std::uint32_t t = 0; t < m_nTiles; ++t)
        VESTREL_EDC_LatchCounters(Selected(), t);
    for (std::uint32_t t = 0; t < m_nTiles; ++t) {
        std::uint64_t value = 0;
        const bool read = VESTREL_EDC_ReadCounter(Selected(), t, static_cast<std::uint32_t>(row), &value) == 0;
        m_pModel->setData(m_pModel->index(row, static_cast<int>(t + 2)),
                          read ? QString::number(value) : QStringLiteral("N/A"), Qt::EditRole);
    }
}

void CEDCMonitorWidget::on_pushButtonSEQ_ERROR_clicked()
{
    if (!m_bEdcMode || !m_bReady)
        return;
    static const std::uint32_t kPreset[] = {1, 9, 2, 10, 1, 9, 2, 10};
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t row = kSeqFirst + i;
        if (row >= m_nEdcCounters)
            break;
        for (std::uint32_t t = 0; t < m_nTiles; ++t)
            VESTREL_EDC_SetEventID(Selected(), t, row, kPreset[i]);
        m_pModel->setData(m_pModel->index(static_cast<int>(row), 1),
                          EdcName(&VESTREL_EDC_GetCounterEventName, 0, row), Qt::EditRole);
    }
    Update();
}

void CEDCMonitorWidget::on_pushButtonARB_ERROR_clicked()
{
    if (!m_bEdcMode || !m_bReady)
        return;
    DeviceData* device = Selected();
    const int base = static_cast<int>(m_nEdcCounters + m_nRateFields);
    if (m_pModel->rowCount() > base)
        m_pModel->removeRow(m_pModel->rowCount() - 1);
    if (m_pModel->rowCount() == base)
        m_pModel->insertRow(base);
    const int row = m_pModel->rowCount() - 1;
    m_pModel->setData(m_pModel->index(row, 0), QStringLiteral("ARB ERROR RATE"), Qt::EditRole);

    std::uint32_t bits = 0;
    if (VESTREL_EDC_GetCounterProperty(device, 0, kArbFirst, &bits) != 0 || !(bits & 0x4))
        hvx::app::ShowWarning(nullptr, QStringLiteral("EDC Monitor"), QStringLiteral("ARB_COUNTER_0 should be a NON-DDC COUNTER"));
    bits = 0;
    if (VESTREL_EDC_GetCounterProperty(device, 0, kArbLast, &bits) != 0 || !(bits & 0x2))
        hvx::app::ShowWarning(nullptr, QStringLiteral("EDC Monitor"), QStringLiteral("ARB_COUNTER_1 should be a DDC COUNTER"));
    std::uint32_t bug = 0;
    const bool faulty = VESTREL_EDC_HasEDCHardwareCountBug(device, &bug) == 0 && bug == 1;
    for (std::uint32_t t = 0; t < m_nTiles; ++t) {
        std::uint64_t a = 0, b = 0;
        QString text;
        if (VESTREL_EDC_ReadCounter(device, t, kArbFirst, &a) != 0 || VESTREL_EDC_ReadCounter(device, t, kArbLast, &b) != 0) {
            text = QStringLiteral("error");
        } else if (faulty) {
            // The faulty hardware count gives no rate.
            text = QStringLiteral("N/A");
        } else {
            if (a == 0)
                a = 1;
            text = a >= b ? fixed5(100.0 * static_cast<double>(b) / static_cast<double>(a)) : QStringLiteral("error");
        }
        m_pModel->setData(m_pModel->index(row, static_cast<int>(t + 2)), text, Qt::EditRole);
    }
}

void CEDCMonitorWidget::UpdateErrorDetection()
{
    DeviceData* device = Selected();
    if (!m_bReady || !device || !m_pModel)
        return;
    for (std::uint32_t t = 0; t < m_nTiles; ++t)
        VESTREL_EDC_LatchCounters(device, t);
    std::string line;
    if (m_bSaving)
        line = TimeStamp().toStdString() + ",";
    for (std::uint32_t t = 0; t < m_nTiles; ++t) {
        if (t > 0)
            line += ',';
        for (std::uint32_t j = 0; j < m_nEdcCounters; ++j) {
            std::uint64_t value = 0;
            const QString text = VESTREL_EDC_ReadCounter(device, t, j, &value) == 0 ? QString::number(value)
                                                                                    : QStringLiteral("N/A");
            m_pModel->setData(m_pModel->index(static_cast<int>(j), static_cast<int>(t + 2)), text, Qt::EditRole);
            if (j > 0)
                line += ',';
            line += text.toStdString();
        }
        if (m_nRateFields != 0)
            line += ',';
        for (std::uint32_t j = 0; j < m_nRateFields; ++j) {
            double value = 0.0;
            const QString text = VESTREL_EDC_ReadErrorRateField(device, t, j, &value) == 0 ? fixed5(value)
                                                                                           : QStringLiteral("N/A");
            m_pModel->setData(m_pModel->index(static_cast<int>(m_nEdcCounters + j), static_cast<int>(t + 2)), text,
                              Qt::EditRole);
            if (j > 0)
                line += ',';
            line += text.toStdString();
        }
    }
    if (m_bSaving) {
        m_log << line << '\n';
        m_log.flush();
    }
}

void CEDCMonitorWidget::ClearErrorDetection()
{
    for (std::uint32_t t = 0; t < m_nTiles; ++t)
        VESTREL_EDC_ResetCounters(Selected(), t);
}

std::string CEDCMonitorWidget::ErrorDetectionColumns()
{
    std::string columns = "TimeStamp,";
    for (std::uint32_t t = 0; t < m_nTiles; ++t) {
        if (t > 0)
            columns += ',';
        const std::string tile = EdcName(&tileName, t, 0).toLocal8Bit().toStdString();
        for (std::uint32_t j = 0; j < m_nEdcCounters; ++j) {
            if (j > 0)
                columns += ',';
            columns += tile;
            columns += '-';
            columns += EdcName(&VESTREL_EDC_GetCounterName, t, j).toLocal8Bit().toStdString();
        }
        if (m_nRateFields != 0)
            columns += ',';
        for (std::uint32_t j = 0; j < m_nRateFields; ++j) {
            if (j > 0)
                columns += ',';
            columns += tile;
            columns += '-';
            columns += EdcName(&VESTREL_EDC_GetErrorRateFieldName, t, j).toLocal8Bit().toStdString();
        }
    }
    return columns;
}
