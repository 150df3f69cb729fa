// The per-component DPM page's data and cell editors: the component record, the editor description a cell
// carries, the table's delegate and the combo box that acts as soon as the user picks an entry.
#pragma once

#include <QComboBox>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <cstdint>
#include <vector>

// One DPM component of the selected device (a clock domain or a voltage rail).
struct DPMComponent {
    std::int32_t componentId = 0;
    std::uint32_t levelCount = 0;
    bool isVoltageRail = false;
    QString displayName;
    QStringList levelTexts;
    std::vector<bool> levelEnabled;
    bool levelMaskEditable = false;
    bool forceSupported = false;
    bool forced = false;
    bool dpmEnabled = false;
    std::int32_t currentLevel = -1;
    std::int32_t sweepBase = 0;
    std::int32_t sweepRange = 0;
    bool sweepEnabled = false;
};

// Editor kinds of a cell.
enum DPMCellKind { kIntervalCell = 3, kDpmStatusCell = 4, kForcedLevelCell = 5 };

// What a cell's editor edits; stored under Qt::UserRole. The targets point into the page's fixed
// component array, which lives as long as the page.
struct CustomViewElement {
    std::int32_t kind = 0;
    std::int32_t minimum = 1;
    std::int32_t maximum = 10000;
    std::int32_t value = 0;
    QStringList items;
    std::int32_t currentIndex = 0;
    bool changed = false;
    void* target = nullptr;
    void* secondTarget = nullptr;
    std::int32_t componentId = 0;
};
Q_DECLARE_METATYPE(CustomViewElement)

// Registers the element type under its own name; safe to call more than once.
void RegisterCustomViewElement();

// The element a cell carries; a default element (kind 0) when it carries none.
CustomViewElement ElementOf(const QVariant& data);

// What the editors ask of the page.
class DPMTableHost {
public:
    virtual void StopAutoRefresh() = 0;
    virtual void StartAutoRefresh() = 0;
    virtual void ChangeDPMStatus(int componentId, bool enable) = 0;
    virtual void ForceDPMLevel(int componentId, int level) = 0;
    virtual void RefreshCurrentLevels() = 0;

protected:
    ~DPMTableHost() = default;
};

class DPMDelegate : public QStyledItemDelegate {
public:
    DPMDelegate(QObject* parent, DPMTableHost* host);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    DPMTableHost* Host() const { return m_pHost; }

private:
    DPMTableHost* m_pHost;
};

// A choice editor that acts on the hardware when the user picks an entry (once armed), then waits 300 ms
// and repaints the current-level marks.
class QNotifyerComboBox : public QComboBox {
    Q_OBJECT

public:
    QNotifyerComboBox(const DPMDelegate* delegate, const CustomViewElement& element, QWidget* parent);
    void Arm() { m_bArmed = true; }

private slots:
    void CurrentIndexChanged(int index);

private:
    const DPMDelegate* m_pDelegate;
    CustomViewElement m_Element;
    bool m_bArmed = false;
};
