// The "CPU Clock" page: dies and their cores in a tree, refreshed on request or every second.
#include "CPUClockWidget.h"

#include "CoreClockItemWidget.h"
#include "ui_CPUClockWidget.h"

#include "api/MQ2.h"

#include "Dialogs.h"

#include <QStandardItemModel>
#include <QTimer>

#include <limits>

namespace {

// Core indexes travel in 8 bits: a die lists at most this many core rows.
constexpr std::size_t kMaxCoreRows = std::numeric_limits<std::uint8_t>::max() + 1u;
// Identification texts are read into buffers of this many characters.
constexpr int kIdTextLength = 255;

} // namespace

CCPUClockWidget::CCPUClockWidget(QWidget* parent)
    : HVXWidget(QStringLiteral("CPU Clock"), parent), m_pUi(new Ui::CCPUClockWidgetClass)
{
    m_pUi->setupUi(this);
    m_pUpdateTimer = new QTimer(this);
    connect(m_pUpdateTimer, &QTimer::timeout, this, &CCPUClockWidget::TimerUpdate);
}

CCPUClockWidget::~CCPUClockWidget()
{
    if (m_pUpdateTimer->isActive())
        m_pUpdateTimer->stop();
    DeleteRows();
    delete m_pUi;
}

void CCPUClockWidget::DeleteRows()
{
    for (CoreClockItemWidget* row : m_CoreItems)
        delete row;
    for (CoreClockItemWidget* row : m_DieItems)
        delete row;
    m_CoreItems.clear();
    m_DieItems.clear();
}

bool CCPUClockWidget::Parse(const QStringList& arguments)
{
    ResetRecords(arguments.size());
    SetRecordsValid(true);
    return false;
}

bool CCPUClockWidget::Execute(const DeviceInstanceMap&)
{
    BuildDieList();
    return true;
}

bool CCPUClockWidget::IsSupported()
{
    BuildDieList();
    return m_bSupported;
}

bool CCPUClockWidget::GetUsage(QStringList&)
{
    return false;
}

void CCPUClockWidget::BuildDieList()
{
    if (m_bSupported)
        return;
    std::uint32_t count = 0;
    if (MQ2_DEVICE_GetCount(MQJ_DEVICE_TYPE_DIE, &count) == 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t handle = 0;
            if (MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_DIE, i, &handle) == 0)
                m_Dies.push_back(handle);
        }
    }
    m_bSupported = !m_Dies.empty();
}

void CCPUClockWidget::CollectCores(std::uint32_t handle)
{
    MQJ_DEVICE_TYPE kind = 0;
    std::uint32_t children = 0;
    if (MQ2_DEVICE_GetChildInfo(handle, &kind, &children) != 0 || children == 0)
        return;
    for (std::uint32_t i = 0; i < children; ++i) {
        std::uint32_t child = 0;
        if (MQ2_DEVICE_GetChildHandle(handle, i, &child) != 0)
            continue;
        if (kind == MQJ_DEVICE_TYPE_CORE)
            m_CoreHandles.push_back(child);
        else
            CollectCores(child);
    }
}

void CCPUClockWidget::BuildCoreTree()
{
    DeleteRows();
    m_pUi->clockComboBoxList->show();
    m_pUi->checkBoxClocksAutoRefresh->setChecked(false);
    // The box deletes a model it owns itself; a model of an earlier build belongs to the page.
    QAbstractItemModel* oldModel = m_pUi->clockComboBoxList->model();
    const bool ownOldModel = oldModel && oldModel->parent() == this;
    auto* model = new QStandardItemModel(this);
    m_pUi->clockComboBoxList->setModel(model);
    if (ownOldModel)
        delete oldModel;
    m_pUi->treeWidgetCoreClocks->clear();
    m_ClockListItems.clear();

    for (std::uint32_t die : m_Dies) {
        m_CoreHandles.clear();
        CollectCores(die);
        if (m_CoreHandles.empty())
            continue;
        char text[kIdTextLength + 1] = {};
        if (MQ2_GetDeviceIDString(die, text, kIdTextLength) != 0)
            text[0] = '\0';
        text[kIdTextLength] = '\0';
        const QString name = QString::fromLatin1(text);
        auto* dieRow = new CoreClockItemWidget(die, m_pUi->treeWidgetCoreClocks, nullptr, name, 0);
        m_DieItems.push_back(dieRow);

        auto* entry = new QStandardItem(name);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setData(Qt::Checked, Qt::CheckStateRole);
        model->setItem(model->rowCount(), 0, entry);
        m_ClockListItems[entry] = dieRow->item();

        if (m_Dies.size() == 1)
            dieRow->item()->setExpanded(true);

        const std::size_t cores = std::min(m_CoreHandles.size(), kMaxCoreRows);
        for (std::size_t i = 0; i < cores; ++i) {
            auto* row = new CoreClockItemWidget(die, m_pUi->treeWidgetCoreClocks, dieRow->item(),
                                                QStringLiteral("Core %1").arg(i), static_cast<std::uint8_t>(i));
            m_CoreItems.push_back(row);
        }
    }
    connect(model, &QStandardItemModel::dataChanged, this, &CCPUClockWidget::onClkListModelDataChanged);
    RefreshCoreRows();
    for (int column = 0; column < m_pUi->treeWidgetCoreClocks->columnCount(); ++column)
        m_pUi->treeWidgetCoreClocks->resizeColumnToContents(column);
}

void CCPUClockWidget::RefreshCoreRows()
{
    for (CoreClockItemWidget* row : m_CoreItems)
        row->Refresh();
}

void CCPUClockWidget::onClkListModelDataChanged(const QModelIndex&, const QModelIndex&)
{
    for (const auto& [entry, dieItem] : m_ClockListItems) {
        const bool shown = entry->data(Qt::CheckStateRole).toInt() == Qt::Checked;
        dieItem->setHidden(!shown);
        for (int i = 0; i < dieItem->childCount(); ++i)
            dieItem->child(i)->setHidden(!shown);
    }
}

void CCPUClockWidget::on_pushButtonClocksRefresh_clicked()
{
    RefreshCoreRows();
}

void CCPUClockWidget::TimerUpdate()
{
    if (m_bSupported && m_pUi->checkBoxClocksAutoRefresh->isChecked())
        RefreshCoreRows();
}

void CCPUClockWidget::InitializeGUI()
{
    BuildDieList();
    if (m_bSupported) {
        BuildCoreTree();
        m_pUpdateTimer->setInterval(1000);
        m_pUpdateTimer->start();
    } else {
        hvx::app::ShowWarning(this, tr("GPU Clock"), QStringLiteral("Cannot find supported device"));
    }
}
