// One row of the CPU clock page's tree: a die row or a core row with its current clock, target and set button.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

class CoreClockItemWidget : public QWidget {
    Q_OBJECT

public:
    // A die row when parentItem is null, else a core row under it; handle is the die's MQ2 handle.
    CoreClockItemWidget(std::uint32_t handle, QTreeWidget* tree, QTreeWidgetItem* parentItem, const QString& text,
                        std::uint8_t coreIndex);

    // Reads the core clock and shows it; a row hidden in its tree is not read.
    void Refresh();
    // The frequency column's text: eight blanks, then MHz with two decimals.
    static QString FormatFrequency(double frequency);

    QTreeWidgetItem* item() const { return m_pItem; }
    QSpinBox* spinBox() const { return m_pSpinBox; }
    QPushButton* setButton() const { return m_pSetButton; }
    std::uint8_t coreIndex() const { return m_nCoreIndex; }
    bool isTopLevel() const { return m_bTopLevel; }
    std::uint32_t handle() const { return m_nHandle; }

private slots:
    void onSetPushButtonClicked();
    void on_spinBoxClock_valueChanged(int value);

private:
    std::uint32_t m_nHandle;
    std::uint8_t m_nCoreIndex;
    bool m_bTopLevel = false;
    QTreeWidgetItem* m_pItem = nullptr;
    QTreeWidgetItem* m_pParentItem = nullptr;
    // Placed into the tree's cells, which then own them.
    QSpinBox* m_pSpinBox = nullptr;
    QPushButton* m_pSetButton = nullptr;
};
