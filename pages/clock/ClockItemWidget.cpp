// A clock tree row: its readouts from the second-generation clock calls and the set request of an instance.
#include "ClockItemWidget.h"

#include "Dialogs.h"
#include "api/MQ2.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// Target-mode entries in offer order: text, capability bit, whether only clock 0 offers it, mode code.
struct ModeEntry {
    const char* text;
    std::uint32_t capability;
    bool engineOnly;
    int mode;
};
constexpr ModeEntry kModes[] = {
    {"All Instances", 0x10000000u, false, 5}, {"ACG", 0x01000000u, true, 1}, {"AFLL", 0x08000000u, true, 2},
    {"DFLL", 0x40000000u, true, 3},           {"GCEA", 0x80000000u, true, 4},
};

// The request flag of a mode code in the set call.
std::uint32_t requestFlag(int mode)
{
    switch (mode) {
    case 1: return 0x01000000u;
    case 2: return 0x02000000u;
    case 3: return 0x10000000u;
    case 4: return 0x20000000u;
    case 5: return 0x04000000u;
    default: return 0;
    }
}

constexpr int kColumnMode = 1;
constexpr int kColumnFrequency = 2;
constexpr int kColumnPreDeepSleep = 3;
constexpr int kColumnReference = 4;
constexpr int kColumnCounter = 5;
constexpr int kColumnTarget = 6;
constexpr int kColumnTargetMode = 7;
constexpr int kColumnSet = 8;

} // namespace

ClockItemWidget::ClockItemWidget(std::uint32_t handle, QTreeWidget* tree, QTreeWidgetItem* parentItem,
                                 std::uint32_t clockId, int kind, const std::string& name, std::uint8_t instance)
    : QWidget(nullptr), m_nHandle(handle), m_nClockId(clockId), m_nInstance(instance), m_nKind(kind)
{
    m_pItem = parentItem ? new QTreeWidgetItem(parentItem, 0) : new QTreeWidgetItem(tree, 0);
    m_pItem->setText(0, QStringLiteral("%1  ").arg(QString::fromStdString(name)));
    switch (kind) {
    case kDomain:
        m_pItem->setText(kColumnFrequency, QStringLiteral("0"));
        break;
    case kPll:
        m_pItem->setText(kColumnFrequency, QStringLiteral("0"));
        m_pItem->setText(kColumnReference, QStringLiteral("0"));
        break;
    default:
        m_pItem->setText(kColumnMode, QString());
        m_pItem->setText(kColumnFrequency, QStringLiteral("0"));
        m_pItem->setText(kColumnPreDeepSleep, QStringLiteral("0"));
        m_pItem->setText(kColumnCounter, QStringLiteral("0"));
        break;
    }
    if (kind != kInstance)
        return;
    std::uint32_t capability = 0;
    if (MQ2_CLOCK_QueryClock(handle, clockId, &capability) != 0 || !(capability & 0x2))
        return;

    m_pSetButton = new QPushButton(tr("Set Clock"), this);
    m_pSetButton->setMaximumWidth(80);
    m_pSetButton->setMaximumHeight(20);
    m_pSetButton->setEnabled(false);

    m_pSpinBox = new QSpinBox(this);
    m_pSpinBox->setMaximumHeight(20);
    m_pSpinBox->setSpecialValueText(QStringLiteral("--"));
    m_pSpinBox->setRange(0, 10000);
    connect(m_pSpinBox, qOverload<int>(&QSpinBox::valueChanged), this, &ClockItemWidget::on_spinBoxClock_valueChanged);
    tree->setItemWidget(m_pItem, kColumnTarget, m_pSpinBox);
    tree->setItemWidget(m_pItem, kColumnSet, m_pSetButton);
    connect(m_pSetButton, &QPushButton::clicked, this, &ClockItemWidget::onSetPushButtonClicked);

    m_pModeBox = new QComboBox(this);
    m_pModeBox->setMaximumHeight(20);
    m_pModeBox->setEnabled(false);
    m_pModeModel = new QStandardItemModel(this);
    m_pModeBox->setModel(m_pModeModel);
    for (const ModeEntry& entry : kModes) {
        if (!(capability & entry.capability) || (entry.engineOnly && clockId != 0))
            continue;
        auto* item = new QStandardItem(tr(entry.text));
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        m_pModeModel->appendRow(item);
        m_ModeItems[item] = entry.mode;
    }
    if (m_pModeModel->rowCount() > 0)
        tree->setItemWidget(m_pItem, kColumnTargetMode, m_pModeBox);
}

ClockItemWidget::~ClockItemWidget()
{
    m_ModeItems.clear();
}

bool ClockItemWidget::ColumnShown(int column) const
{
    QTreeWidget* tree = m_pItem->treeWidget();
    return !tree || !tree->isColumnHidden(column);
}

void ClockItemWidget::SetNumber(int column, double value)
{
    m_pItem->setText(column, QStringLiteral("        %1").arg(value, 0, 'f', 2, QLatin1Char(' ')));
}

void ClockItemWidget::Refresh()
{
    if (m_pItem->isHidden())
        return;
    for (int column = kColumnMode; column <= kColumnCounter; ++column)
        m_pItem->setText(column, QString());
    std::uint32_t value = 0;
    switch (m_nKind) {
    case kDomain:
        if (ColumnShown(kColumnFrequency) && MQ2_CLOCK_GetClock(m_nHandle, m_nClockId, &value, 0) == 0)
            SetNumber(kColumnFrequency, value / 100.0);
        break;
    case kPll:
        if (ColumnShown(kColumnFrequency) && MQ2_CLOCK_GetPLLClock(m_nHandle, m_nClockId, &value, 0) == 0)
            SetNumber(kColumnFrequency, value / 100.0);
        if (ColumnShown(kColumnReference) && MQ2_CLOCK_GetRefClock(m_nHandle, m_nClockId, &value, 0) == 0)
            SetNumber(kColumnReference, value / 100.0);
        if (ColumnShown(kColumnMode) && MQ2_CLOCK_GetPLLStatus(m_nHandle, m_nClockId, &value) == 0) {
            QString text;
            if (value & 0x2) {
                text = QStringLiteral("POWERED");
                if (value & 0x10)
                    text += QStringLiteral("(Bypass)");
                if (value & 0x8)
                    text += QStringLiteral("(Full Speed)");
            } else if (value & 0x4) {
                text = QStringLiteral("POWERED DOWN");
            }
            m_pItem->setText(kColumnMode, text);
        }
        break;
    default: {
        if (ColumnShown(kColumnFrequency) &&
            MQ2_CLOCK_GetClockInstance(m_nHandle, m_nClockId, m_nInstance, &value, 0x1000000) == 0)
            SetNumber(kColumnFrequency, value / 100.0);
        if (ColumnShown(kColumnPreDeepSleep) &&
            MQ2_CLOCK_GetClockInstance(m_nHandle, m_nClockId, m_nInstance, &value, 0x100000) == 0)
            SetNumber(kColumnPreDeepSleep, value / 100.0);
        if (ColumnShown(kColumnMode)) {
            auto item = [this](std::uint32_t number, std::uint32_t& answer) {
                return MQ2_CLOCK_GetClockInstanceStatus(m_nHandle, m_nClockId, m_nInstance, number, &answer) == 0;
            };
            if (m_nClockId == 0) {
                if (item(8, value) && value != 0)
                    m_pItem->setText(kColumnMode, QStringLiteral("ACG"));
                if (item(9, value) && value != 0)
                    m_pItem->setText(kColumnMode, QStringLiteral("AFLL"));
                if (item(10, value) && value != 0)
                    m_pItem->setText(kColumnMode, QStringLiteral("DFLL"));
            }
            if (item(3, value)) {
                if (value != 1)
                    m_pItem->setText(kColumnMode, QStringLiteral("OFF"));
                else if (item(4, value) && value != 0)
                    m_pItem->setText(kColumnMode, QStringLiteral("BYPASS"));
            }
        }
        if (ColumnShown(kColumnCounter) &&
            MQ2_CLOCK_GetClockInstanceCounter(m_nHandle, m_nClockId, m_nInstance, &value) == 0)
            SetNumber(kColumnCounter, static_cast<double>(value));
        break;
    }
    }
}

void ClockItemWidget::on_spinBoxClock_valueChanged(int value)
{
    if (m_pSetButton)
        m_pSetButton->setEnabled(value != 0);
    if (m_pModeBox)
        m_pModeBox->setEnabled(value != 0);
}

void ClockItemWidget::onSetPushButtonClicked()
{
    if (m_nKind != kInstance || !m_pSpinBox)
        return;
    const std::uint32_t target = static_cast<std::uint32_t>(m_pSpinBox->value()) * 100u;
    if (target == 0)
        return;
    std::uint32_t flags = 0;
    for (const auto& [item, mode] : m_ModeItems) {
        bool ok = false;
        const int state = item->data(Qt::CheckStateRole).toInt(&ok);
        if (ok && state == Qt::Checked)
            flags |= requestFlag(mode);
    }
    const std::int32_t result = MQ2_CLOCK_SetClockInstance(m_nHandle, m_nClockId, m_nInstance, target, flags);
    if (result == 5)
        hvx::app::ShowCritical(this, tr("Set Clock"),
                               tr("Clock setting pre conditions not met.\n\nPlease check the TOOL log file for errors.!"));
    else if (result != 0)
        hvx::app::ShowCritical(this, tr("Set Clock"), tr("Failed to set the clock successfully!"));
    Refresh();
}
