// One row of the GPU clock page's clock tree: a clock domain, a PLL or a PLL-fed clock instance, with
// its readouts and, for a settable instance, the target editors and the Set button.
#pragma once

#include <QWidget>

#include <cstdint>
#include <map>
#include <string>

class QComboBox;
class QPushButton;
class QSpinBox;
class QStandardItem;
class QStandardItemModel;
class QTreeWidget;
class QTreeWidgetItem;

class ClockItemWidget : public QWidget {
    Q_OBJECT

public:
    enum Kind { kDomain = 0, kPll = 1, kInstance = 2 };

    ClockItemWidget(std::uint32_t handle, QTreeWidget* tree, QTreeWidgetItem* parentItem, std::uint32_t clockId,
                    int kind, const std::string& name, std::uint8_t instance);
    ~ClockItemWidget() override;

    // Re-reads every visible value of the row.
    void Refresh();

    QTreeWidgetItem* Item() const { return m_pItem; }
    QSpinBox* TargetSpinBox() const { return m_pSpinBox; }
    QComboBox* ModeSelector() const { return m_pModeBox; }
    QPushButton* SetButton() const { return m_pSetButton; }
    std::uint32_t ClockId() const { return m_nClockId; }
    std::uint8_t Instance() const { return m_nInstance; }
    int RowKind() const { return m_nKind; }

private slots:
    void onSetPushButtonClicked();
    void on_spinBoxClock_valueChanged(int value);

private:
    // Writes "        %1" with the value in fixed notation, two decimals.
    void SetNumber(int column, double value);
    bool ColumnShown(int column) const;

    std::uint32_t m_nHandle;
    std::uint32_t m_nClockId;
    std::uint8_t m_nInstance;
    int m_nKind;
    QTreeWidgetItem* m_pItem = nullptr;
    QSpinBox* m_pSpinBox = nullptr;
    QComboBox* m_pModeBox = nullptr;
    QPushButton* m_pSetButton = nullptr;
    std::map<QStandardItem*, int> m_ModeItems;
    QStandardItemModel* m_pModeModel = nullptr;
};
