#include "DPMTable.h"

#include "platform/Platform.h"

#include <QSpinBox>

void RegisterCustomViewElement()
{
    static const int id = qRegisterMetaType<CustomViewElement>("CustomViewElement");
    (void)id;
}

CustomViewElement ElementOf(const QVariant& data)
{
    if (data.userType() == qMetaTypeId<CustomViewElement>())
        return data.value<CustomViewElement>();
    return CustomViewElement();
}

DPMDelegate::DPMDelegate(QObject* parent, DPMTableHost* host) : QStyledItemDelegate(parent), m_pHost(host)
{
    RegisterCustomViewElement();
    // An editor that closes without its data committed still restarts the refresh; a commit restarts it
    // in setModelData, so a second start only restarts the timer.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, QAbstractItemDelegate::EndEditHint) {
        m_pHost->StartAutoRefresh();
    });
}

QWidget* DPMDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CustomViewElement element = ElementOf(index.data(Qt::UserRole));
    if (element.kind == kIntervalCell) {
        auto* spin = new QSpinBox(parent);
        spin->setMinimum(element.minimum);
        spin->setMaximum(element.maximum);
        return spin;
    }
    if (element.kind == kDpmStatusCell || element.kind == kForcedLevelCell) {
        auto* combo = new QNotifyerComboBox(this, element, parent);
        combo->addItems(element.items);
        return combo;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void DPMDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    m_pHost->StopAutoRefresh();
    const CustomViewElement element = ElementOf(index.data(Qt::UserRole));
    if (element.kind == kIntervalCell) {
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            spin->setValue(element.value);
            return;
        }
    }
    if (element.kind == kDpmStatusCell || element.kind == kForcedLevelCell) {
        if (auto* combo = qobject_cast<QNotifyerComboBox*>(editor)) {
            combo->setCurrentIndex(element.currentIndex);
            combo->Arm();
            return;
        }
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DPMDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    CustomViewElement element = ElementOf(index.data(Qt::UserRole));
    auto* combo = qobject_cast<QNotifyerComboBox*>(editor);
    auto* spin = qobject_cast<QSpinBox*>(editor);
    if ((element.kind == kDpmStatusCell || element.kind == kForcedLevelCell) && combo) {
        const int i = combo->currentIndex();
        element.currentIndex = i;
        if (element.target)
            *static_cast<bool*>(element.target) = (i == 0);
        if (element.kind == kForcedLevelCell && element.secondTarget)
            *static_cast<std::int32_t*>(element.secondTarget) = i - 1;
        model->setData(index, QVariant::fromValue(element), Qt::UserRole);
        model->setData(index, element.items.value(i), Qt::DisplayRole);
    } else if (element.kind == kIntervalCell && spin) {
        const int v = spin->value();
        if (element.target)
            *static_cast<std::int32_t*>(element.target) = v;
        element.value = v;
        element.changed = true;
        model->setData(index, QVariant::fromValue(element), Qt::UserRole);
        model->setData(index, QStringLiteral("%1 msec").arg(v), Qt::DisplayRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    m_pHost->StartAutoRefresh();
}

void DPMDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

QNotifyerComboBox::QNotifyerComboBox(const DPMDelegate* delegate, const CustomViewElement& element, QWidget* parent)
    : QComboBox(parent), m_pDelegate(delegate), m_Element(element)
{
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QNotifyerComboBox::CurrentIndexChanged);
}

void QNotifyerComboBox::CurrentIndexChanged(int index)
{
    if (!m_bArmed)
        return;
    DPMTableHost* host = m_pDelegate->Host();
    if (m_Element.kind == kDpmStatusCell)
        host->ChangeDPMStatus(m_Element.componentId, index == 0);
    else if (m_Element.kind == kForcedLevelCell)
        host->ForceDPMLevel(m_Element.componentId, index - 1);
    else
        return;
    // The firmware takes a moment to settle on the new level before it is read back.
    hvx::platform::Platform::current().clock().sleepMilliseconds(300);
    host->RefreshCurrentLevels();
}
