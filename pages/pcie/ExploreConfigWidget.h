// The "PCI Configuration" page: one function's configuration space (or the south bridge's indirect
// registers behind 0xCD6/0xCD7) as a hexadecimal table, with one register read and written by offset.
#pragma once

#include "HVXWidget.h"

#include <QModelIndex>

#include <cstdint>

class QStandardItemModel;

namespace Ui {
class CExploreConfigWidgetClass;
}

class CExploreConfigWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CExploreConfigWidget(QWidget* parent = nullptr, bool bHideSbInd = false);
    ~CExploreConfigWidget() override;

    int GetToolId() const override { return 17; }
    bool IsSupported() override { return true; }

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

    // Re-reads the whole table from the hardware in the current shape.
    void RefreshTable();
    // Refills the offset list, selects the entry of byte offset o and shows its cell's text.
    void SelectOffset(std::uint32_t o);
    // Reads one cell from the hardware into a new item of the model.
    void ReadCell(int row, int column);
    int RowCount() const;
    int ColumnCount() const { return 16 / m_nAccessSize; }
    // The text of the cell holding byte offset o; empty when the table has no such cell.
    QString CellText(std::uint32_t o) const;

private slots:
    void on_pushButton_Write_released();
    void on_pushButton_Read_released();
    void on_comboBox_RegOffset_currentIndexChanged(int index);
    void on_tableView_PciCfgData_clicked(const QModelIndex& index);
    void on_checkBox_UseSbInd_clicked(bool checked);
    void on_pushButton_Refresh_released();
    void on_comboBox_BN_currentIndexChanged(int index);
    void on_comboBox_DN_currentIndexChanged(int index);
    void on_comboBox_FN_currentIndexChanged(int index);
    void on_checkBox_ExtCfg_clicked(bool checked);
    void on_comboBox_AccessSize_currentIndexChanged(int index);

protected:
    Ui::CExploreConfigWidgetClass* m_pUi;
    QStandardItemModel* m_pCfgModel;
    std::uint16_t m_nSegment = 0;
    std::uint8_t m_nBus = 0;
    std::uint8_t m_nDevice = 0;
    std::uint8_t m_nFunction = 0;
    bool m_bExtCfg = false;
    bool m_bUseSbInd = false;
    std::uint16_t m_nOffsetIndex = 0;
    std::uint8_t m_nAccessSize = 4;
    bool m_bHideSbInd;
    // The access-type index chosen before "cd6/cd7" was switched on; one value for the process.
    static int s_nSavedAccessSizeIndex;

private:
    // Makes the cell of byte offset o the view's current cell.
    void MakeCurrent(std::uint32_t o);
};
