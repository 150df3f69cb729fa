// The "PCI Configuration" page: a table of one function's configuration space, read in bytes, words or
// double words, with the register under the offset list read and written on request.
#include "ExploreConfigWidget.h"

#include "ui_ExploreConfigWidget.h"

#include "access/ASICDetect.h"
#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStringList>

namespace {

constexpr int kColumnWidthPerByte = 35;
constexpr int kRowHeight = 22;

QString hexText(std::uint32_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

int CExploreConfigWidget::s_nSavedAccessSizeIndex = 2;

CExploreConfigWidget::CExploreConfigWidget(QWidget* parent, bool bHideSbInd)
    : HVXWidget(QStringLiteral("PCI Configuration"), parent), m_pUi(new Ui::CExploreConfigWidgetClass),
      m_pCfgModel(new QStandardItemModel(16, 4)), m_bHideSbInd(bHideSbInd)
{
    m_pUi->setupUi(this);
    m_pUi->tableView_PciCfgData->setModel(m_pCfgModel);
}

CExploreConfigWidget::~CExploreConfigWidget()
{
    m_pUi->tableView_PciCfgData->setModel(nullptr);
    delete m_pCfgModel;
    delete m_pUi;
}

void CExploreConfigWidget::InitializeGUI()
{
    {
        // Filling the lists selects their first entries: one table read below serves them all.
        const QSignalBlocker bn(m_pUi->comboBox_BN), dn(m_pUi->comboBox_DN), fn(m_pUi->comboBox_FN);
        m_pUi->comboBox_BN->clear();
        m_pUi->comboBox_DN->clear();
        m_pUi->comboBox_FN->clear();
        for (int i = 0; i < 256; ++i)
            m_pUi->comboBox_BN->addItem(QString::number(i, 16).toUpper());
        for (int i = 0; i < 32; ++i)
            m_pUi->comboBox_DN->addItem(QString::number(i, 16).toUpper());
        for (int i = 0; i < 8; ++i)
            m_pUi->comboBox_FN->addItem(QString::number(i, 16).toUpper());
        m_pUi->comboBox_BN->setCurrentIndex(m_nBus);
        m_pUi->comboBox_DN->setCurrentIndex(m_nDevice);
        m_pUi->comboBox_FN->setCurrentIndex(m_nFunction);
    }
    m_pUi->checkBox_UseSbInd->setVisible(!m_bHideSbInd && IsASICTableHostBridge());
    RefreshTable();
    SelectOffset(0);
}

int CExploreConfigWidget::RowCount() const
{
    return (m_bExtCfg && !m_bUseSbInd) ? 256 : 16;
}

void CExploreConfigWidget::ReadCell(int row, int column)
{
    QString text;
    if (m_bUseSbInd) {
        const auto index = static_cast<std::uint8_t>(row * 16 + column);
        text = hexText(hvx::access::SB_ReadIndirectByte(index), 2);
    } else {
        const std::uint32_t offset = static_cast<std::uint32_t>(row * 16 + column * m_nAccessSize);
        const auto devfn = static_cast<std::uint8_t>(m_nDevice << 3 | m_nFunction);
        const auto segment = static_cast<std::uint8_t>(m_nSegment);
        switch (m_nAccessSize) {
        case 1: {
            std::uint8_t value = 0xFF;
            if (!PCI_readbyteEx(segment, m_nBus, devfn, offset, &value))
                value = 0xFF;
            text = hexText(value, 2);
            break;
        }
        case 2: {
            std::uint16_t value = 0xFFFF;
            if (!PCI_readwordEx(m_nSegment, m_nBus, devfn, offset, &value))
                value = 0xFFFF;
            text = hexText(value, 4);
            break;
        }
        default: {
            std::uint32_t value = 0xFFFFFFFFu;
            if (!PCI_readdwordEx(m_nSegment, m_nBus, devfn, offset, &value))
                value = 0xFFFFFFFFu;
            text = hexText(value, 8);
            break;
        }
        }
    }
    // A refresh of a table of the same shape keeps its items: only texts that changed are set, so a
    // periodic refresh costs the reads and little else.
    QStandardItem* item = m_pCfgModel->item(row, column);
    if (!item)
        m_pCfgModel->setItem(row, column, new QStandardItem(text));
    else if (item->text() != text)
        item->setText(text);
}

void CExploreConfigWidget::RefreshTable()
{
    QTableView* view = m_pUi->tableView_PciCfgData;
    // One repaint after the whole table, not one per cell.
    view->setUpdatesEnabled(false);
    const int rows = RowCount();
    const int columns = ColumnCount();
    const QStandardItem* firstHeader = m_pCfgModel->horizontalHeaderItem(columns > 1 ? 1 : 0);
    const bool sameShape = m_pCfgModel->rowCount() == rows && m_pCfgModel->columnCount() == columns &&
                           firstHeader &&
                           firstHeader->text() == QString::asprintf("%X", (columns > 1 ? 1 : 0) * m_nAccessSize);
    if (!sameShape) {
        m_pCfgModel->clear();
        // New rows take this height; setting it once spares a header layout per row.
        view->verticalHeader()->setDefaultSectionSize(kRowHeight);
        m_pCfgModel->setRowCount(rows);
        m_pCfgModel->setColumnCount(columns);
        for (int i = 0; i < columns; ++i) {
            view->setColumnWidth(i, m_nAccessSize * kColumnWidthPerByte);
            m_pCfgModel->setHorizontalHeaderItem(i, new QStandardItem(QString::asprintf("%X", i * m_nAccessSize)));
        }
        for (int r = 0; r < rows; ++r) {
            if (view->rowHeight(r) != kRowHeight)
                view->setRowHeight(r, kRowHeight);
            m_pCfgModel->setVerticalHeaderItem(r, new QStandardItem(QString::asprintf("  %3X  ", r * 16)));
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            ReadCell(r, c);
    view->setUpdatesEnabled(true);
}

QString CExploreConfigWidget::CellText(std::uint32_t o) const
{
    const QStandardItem* item = m_pCfgModel->item(static_cast<int>(o / 16), static_cast<int>((o % 16) / m_nAccessSize));
    return item ? item->text() : QString();
}

void CExploreConfigWidget::MakeCurrent(std::uint32_t o)
{
    const QModelIndex cell = m_pCfgModel->index(static_cast<int>(o / 16), static_cast<int>((o % 16) / m_nAccessSize));
    if (cell.isValid())
        m_pUi->tableView_PciCfgData->setCurrentIndex(cell);
}

void CExploreConfigWidget::SelectOffset(std::uint32_t o)
{
    QComboBox* offsets = m_pUi->comboBox_RegOffset;
    const int entries = RowCount() * 16 / m_nAccessSize;
    const int selected = static_cast<int>(o / m_nAccessSize);
    {
        // Refilling the list moves its index through every entry; the table was just read, so the
        // offset slot's re-reads are left out and its final state is set below.
        const QSignalBlocker block(offsets);
        offsets->clear();
        QStringList labels;
        labels.reserve(entries);
        for (int i = 0; i < entries; ++i)
            labels << QString::asprintf("0x%02X", i * m_nAccessSize);
        offsets->addItems(labels);
        offsets->setCurrentIndex(selected < entries ? selected : -1);
    }
    if (selected < entries) {
        m_nOffsetIndex = static_cast<std::uint16_t>(selected);
        MakeCurrent(o);
    }
    m_pUi->lineEdit_RegValue->setText(CellText(o));
}

void CExploreConfigWidget::on_pushButton_Write_released()
{
    const std::uint32_t o = std::uint32_t(m_nOffsetIndex) * m_nAccessSize;
    bool ok = false;
    const qulonglong value = m_pUi->lineEdit_RegValue->text().trimmed().toULongLong(&ok, 16);
    const unsigned width = m_bUseSbInd ? 1u : m_nAccessSize;
    const qulonglong limit = width >= 4 ? 0xFFFFFFFFull : ((1ull << (8 * width)) - 1);
    // A field that is not a hexadecimal number, or holds more than the access width, writes nothing:
    // the re-read below puts the register's value back into the field.
    if (ok && value <= limit) {
        if (m_bUseSbInd) {
            hvx::access::SB_WriteIndirectByte(static_cast<std::uint8_t>(o), static_cast<std::uint8_t>(value));
        } else {
            const auto devfn = static_cast<std::uint8_t>(m_nDevice << 3 | m_nFunction);
            const auto v = static_cast<std::uint32_t>(value);
            switch (m_nAccessSize) {
            case 1:
                PCI_writebyteEx(m_nSegment, m_nBus, devfn, o, v);
                break;
            case 2:
                PCI_writewordEx(m_nSegment, m_nBus, devfn, o, v);
                break;
            default:
                PCI_writedwordEx(m_nSegment, m_nBus, devfn, o, v);
                break;
            }
        }
    }
    RefreshTable();
    SelectOffset(o);
}

void CExploreConfigWidget::on_pushButton_Read_released()
{
    RefreshTable();
    SelectOffset(std::uint32_t(m_nOffsetIndex) * m_nAccessSize);
}

void CExploreConfigWidget::on_comboBox_RegOffset_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    m_nOffsetIndex = static_cast<std::uint16_t>(index);
    const std::uint32_t o = std::uint32_t(index) * m_nAccessSize;
    MakeCurrent(o);
    m_pUi->lineEdit_RegValue->setText(CellText(o));
    RefreshTable();
    MakeCurrent(o);
}

void CExploreConfigWidget::on_tableView_PciCfgData_clicked(const QModelIndex& index)
{
    // The refresh replaces the model's items: the clicked position is kept before it.
    const int row = index.row();
    const int column = index.column();
    RefreshTable();
    SelectOffset(static_cast<std::uint32_t>(row * 16 + column * m_nAccessSize));
}

void CExploreConfigWidget::on_checkBox_UseSbInd_clicked(bool checked)
{
    m_bUseSbInd = checked;
    if (checked) {
        s_nSavedAccessSizeIndex = m_pUi->comboBox_AccessSize->currentIndex();
        m_pUi->comboBox_AccessSize->setCurrentIndex(0);
    } else {
        m_pUi->comboBox_AccessSize->setCurrentIndex(s_nSavedAccessSizeIndex);
    }
    m_pUi->comboBox_AccessSize->setEnabled(!checked);
    m_pUi->comboBox_BN->setEnabled(!checked);
    m_pUi->comboBox_DN->setEnabled(!checked);
    m_pUi->comboBox_FN->setEnabled(!checked);
    m_pUi->checkBox_ExtCfg->setEnabled(!checked);
    m_pUi->checkBox_ExtCfg->setChecked(checked ? false : m_bExtCfg);
    RefreshTable();
    SelectOffset(0);
}

void CExploreConfigWidget::on_pushButton_Refresh_released()
{
    RefreshTable();
    on_pushButton_Read_released();
}

void CExploreConfigWidget::on_comboBox_BN_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    m_nBus = static_cast<std::uint8_t>(index);
    RefreshTable();
    SelectOffset(0);
}

void CExploreConfigWidget::on_comboBox_DN_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    m_nDevice = static_cast<std::uint8_t>(index);
    RefreshTable();
    SelectOffset(0);
}

void CExploreConfigWidget::on_comboBox_FN_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    m_nFunction = static_cast<std::uint8_t>(index);
    RefreshTable();
    SelectOffset(0);
}

void CExploreConfigWidget::on_checkBox_ExtCfg_clicked(bool checked)
{
    m_bExtCfg = checked;
    RefreshTable();
    SelectOffset(0);
}

void CExploreConfigWidget::on_comboBox_AccessSize_currentIndexChanged(int index)
{
    static constexpr std::uint8_t kSizes[] = {1, 2, 4};
    if (index >= 0 && index < 3)
        m_nAccessSize = kSizes[index];
    RefreshTable();
    SelectOffset(0);
}
