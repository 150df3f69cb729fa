// The GPU clock page's clock tree view: building the rows from the device's PLLs, the two selection boxes
// that hide rows and columns, and the refresh of the page's readouts.
#include "GPUClockWidget.h"

#include "ClockItemWidget.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "ui_GPUClockWidget.h"

#include <QStandardItemModel>

namespace {

constexpr std::uint32_t kFirstPll = 12;
constexpr std::uint32_t kLastPll = 137;
constexpr std::uint32_t kMemoryClock = 1;

QStandardItem* checkedEntry(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setData(Qt::Checked, Qt::CheckStateRole);
    return item;
}

// The check state of a selection entry; a state that is no number counts as unchecked.
bool entryChecked(const QStandardItem* item)
{
    bool ok = false;
    const int state = item->data(Qt::CheckStateRole).toInt(&ok);
    return ok && state == Qt::Checked;
}

} // namespace

void CGPUClockWidget::ClearClockTree()
{
    // The tree owns the items and the editors placed into them; the page owns the rows and the models.
    ui->treeWidgetClocks->clear();
    for (ClockItemWidget* row : m_ClockItems)
        delete row;
    m_ClockItems.clear();
    m_ClockListItems.clear();
    m_ViewListItems.clear();
    delete m_pViewListModel;
    m_pViewListModel = nullptr;
    delete m_pClockListModel;
    m_pClockListModel = nullptr;
}

void CGPUClockWidget::BuildClockTree()
{
    const std::size_t index = static_cast<std::size_t>(m_nCurrentDevice) - m_GraphicsDevices.size();
    const std::uint32_t handle = index < m_TreeDevices.size() ? m_TreeDevices[index] : 0;

    // The boxes leave the old models before they go.
    auto* viewModel = new QStandardItemModel(this);
    auto* clockModel = new QStandardItemModel(this);
    ui->viewComboBoxList->setModel(viewModel);
    ui->clockComboBoxList->setModel(clockModel);
    ClearClockTree();
    m_pViewListModel = viewModel;
    m_pClockListModel = clockModel;

    ui->pushButtonRestoreDefaultTreeClocks->hide();
    ui->selectClocksLabel->show();
    ui->clockComboBoxList->show();
    ui->selectViewLabel->show();
    ui->viewComboBoxList->show();

    ui->viewComboBoxList->setMinimumWidth(120);
    for (int column = 1; column <= 5; ++column) {
        QStandardItem* entry = checkedEntry(ui->treeWidgetClocks->headerItem()->text(column));
        viewModel->appendRow(entry);
        m_ViewListItems[entry] = column;
    }
    connect(viewModel, &QStandardItemModel::dataChanged, this, &CGPUClockWidget::onViewListModelDataChanged);
    // A new device shows every column again.
    for (int column = 1; column <= 5; ++column)
        ui->treeWidgetClocks->setColumnHidden(column, false);

    ui->checkBoxClocksAutoRefresh->setChecked(false);
    ui->clockComboBoxList->setMinimumWidth(100);

    for (std::uint32_t pll = kFirstPll; pll <= kLastPll; ++pll) {
        std::uint32_t capability = 0;
        if (MQ2_CLOCK_QueryClock(handle, pll, &capability) != 0 || !(capability & 0x1))
            continue;
        std::uint32_t children = 0;
        if (MQ2_CLOCK_GetClockChildCount(handle, pll, &children) != 0 || children == 0)
            continue;
        char name[VESTREL_CLOCK_NAME_SIZE] = {};
        if (MQ2_CLOCK_GetClockName(handle, pll, name, sizeof name) != 0)
            name[0] = '\0';
        name[sizeof name - 1] = '\0';
        auto* pllRow = new ClockItemWidget(handle, ui->treeWidgetClocks, nullptr, pll, ClockItemWidget::kPll, name, 0);
        m_ClockItems.push_back(pllRow);
        pllRow->Item()->setExpanded(true);
        for (std::uint32_t child = 0; child < children; ++child) {
            MQJ_CLOCK_ID childId = 0;
            std::uint32_t instance = 0;
            if (MQ2_CLOCK_GetClockChild(handle, pll, child, &childId, &instance) != 0)
                continue;
            char childName[VESTREL_CLOCK_NAME_SIZE] = {};
            if (MQ2_CLOCK_GetClockInstanceName(handle, childId, instance, childName, sizeof childName) != 0)
                childName[0] = '\0';
            childName[sizeof childName - 1] = '\0';
            auto* row = new ClockItemWidget(handle, ui->treeWidgetClocks, pllRow->Item(), childId,
                                            ClockItemWidget::kInstance, childName, static_cast<std::uint8_t>(instance));
            m_ClockItems.push_back(row);
            QStandardItem* entry = checkedEntry(QString::fromLatin1(childName));
            clockModel->appendRow(entry);
            m_ClockListItems[entry] = row->Item();
        }
    }
    std::uint32_t capability = 0;
    if (MQ2_CLOCK_QueryClock(handle, kMemoryClock, &capability) == 0 && (capability & 0x1))
        m_ClockItems.push_back(new ClockItemWidget(handle, ui->treeWidgetClocks, nullptr, kMemoryClock,
                                                   ClockItemWidget::kDomain, "MCLK", 0));
    connect(clockModel, &QStandardItemModel::dataChanged, this, &CGPUClockWidget::onClkListModelDataChanged);

    RefreshClockTreeRows();
    for (int column = 0; column < ui->treeWidgetClocks->columnCount(); ++column)
        ui->treeWidgetClocks->resizeColumnToContents(column);
}

void CGPUClockWidget::RefreshClockTreeRows()
{
    for (ClockItemWidget* row : m_ClockItems)
        row->Refresh();
}

void CGPUClockWidget::RefreshClocks()
{
    if (m_bTreeDeviceSelected) {
        RefreshClockTreeRows();
    } else {
        UpdateEngineMemoryClocks();
        UpdateCurrentSOCCLK();
        UpdateJOQClocks();
        UpdateJEZClocks();
        UpdateCurrentECLK();
        UpdateCurrentACLK();
        UpdateCurrentSAMCLK();
        UpdateCurrentOSKCLK();
        UpdateCurrentSMNCLK();
        UpdateCurrentSMCCLK();
        UpdateCurrentDCEFCLK();
        UpdateCurrentDISPCLK();
        UpdateCurrentISPCLK();
        UpdateCurrentSFHCLK();
        UpdateCurrentLCLK();
        UpdateCurrentFCLK();
        UpdateCurrentSHUBCLK();
        UpdateCurrentDPPCLK();
        UpdatePLLFrequencies();
    }
    UpdateCKSStatus();
}

void CGPUClockWidget::on_pushButtonClocksRefresh_clicked()
{
    RefreshClocks();
}

void CGPUClockWidget::onClkListModelDataChanged(QModelIndex, QModelIndex)
{
    for (const auto& [entry, item] : m_ClockListItems)
        item->setHidden(!entryChecked(entry));
}

void CGPUClockWidget::onViewListModelDataChanged(QModelIndex, QModelIndex)
{
    for (const auto& [entry, column] : m_ViewListItems)
        ui->treeWidgetClocks->setColumnHidden(column, !entryChecked(entry));
}
