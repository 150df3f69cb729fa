// The CPU clock tree's row: reads and sets one core's clock (or every core of a die) in MHz.
#include "CoreClockItemWidget.h"

#include "api/MQ2.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// The set flag that applies a frequency to every core of the die.
constexpr std::uint32_t kAllInstances = 0x4000000u;

} // namespace

CoreClockItemWidget::CoreClockItemWidget(std::uint32_t handle, QTreeWidget* tree, QTreeWidgetItem* parentItem,
                                         const QString& text, std::uint8_t coreIndex)
    : QWidget(nullptr), m_nHandle(handle), m_nCoreIndex(coreIndex)
{
    if (parentItem) {
        m_pItem = new QTreeWidgetItem(parentItem);
        m_pParentItem = parentItem;
        m_pItem->setText(1, QStringLiteral("0"));
    } else {
        m_pItem = new QTreeWidgetItem(tree);
        m_bTopLevel = true;
    }
    m_pItem->setText(0, text);

    m_pSetButton = new QPushButton(QStringLiteral("Set Clock"), this);
    m_pSetButton->setMaximumWidth(80);
    m_pSetButton->setMaximumHeight(20);
    m_pSetButton->setEnabled(false);

    m_pSpinBox = new QSpinBox(this);
    m_pSpinBox->setRange(0, 10000);
    m_pSpinBox->setSpecialValueText(QStringLiteral("--"));
    m_pSpinBox->setMaximumHeight(20);
    connect(m_pSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CoreClockItemWidget::on_spinBoxClock_valueChanged);

    tree->setItemWidget(m_pItem, 2, m_pSpinBox);
    tree->setItemWidget(m_pItem, 3, m_pSetButton);
    connect(m_pSetButton, &QPushButton::clicked, this, &CoreClockItemWidget::onSetPushButtonClicked);
}

QString CoreClockItemWidget::FormatFrequency(double frequency)
{
    return QStringLiteral("        %1").arg(frequency, 0, 'f', 2);
}

void CoreClockItemWidget::on_spinBoxClock_valueChanged(int)
{
    m_pSetButton->setEnabled(m_pSpinBox->value() != 0);
}

void CoreClockItemWidget::onSetPushButtonClicked()
{
    const std::uint32_t flags = m_bTopLevel ? kAllInstances : 0u;
    MQ2_CLOCK_SetCoreClock(m_nHandle, m_nCoreIndex, static_cast<std::uint32_t>(m_pSpinBox->value()), flags);
    Refresh();
}

void CoreClockItemWidget::Refresh()
{
    if (m_pItem->treeWidget() && m_pItem->isHidden())
        return;
    m_pItem->setText(1, QString());
    std::uint32_t frequency = 0;
    MQ2_CLOCK_GetCoreClock(m_nHandle, m_nCoreIndex, &frequency);
    m_pItem->setText(1, FormatFrequency(frequency));
}
