// The "ASPM" page: every PCI Express link end the ASPM device list knows, with its L0s/L1/L1.1/L1.2
// support, enables and inactivity timers; the selected row's states and timers can be changed.
#pragma once

#include "HVXWidget.h"

#include <QModelIndex>

#include <cstdint>
#include <vector>

class CASPMDeviceList;
class CELNDG_ResourceAccess;
class QStandardItemModel;

namespace Ui {
class CASPMPageClass;
}

class CASPMPage : public HVXWidget {
    Q_OBJECT

public:
    explicit CASPMPage(QWidget* parent = nullptr, bool flag = false);
    ~CASPMPage() override;

    int GetToolId() const override { return 18; }
    bool IsSupported() override { return true; }

    // An inactivity time in nanoseconds as the table shows it ("Disabled", "40 ns", "1 us", "4 ms").
    static QString TimerText(std::uint32_t nanoseconds);

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

    void DetectELNGfx();
    // The empty list the first show fills; tests hand in one with entries of their own.
    virtual CASPMDeviceList* CreateDeviceList();
    // Rewrites every cell but the names from the entries.
    void RefreshData();
    // Loads the controls from the entry of a row (no writes), then refreshes the table.
    void FillSelectionMarkData(int row);

private slots:
    void on_comboBoxL1InactivityTimer_currentIndexChanged(int index);
    void on_comboBoxL0sInactivityTimer_currentIndexChanged(int index);
    void on_treeView_clicked(const QModelIndex& index);
    void on_checkBoxL1Enabled_toggled(bool state);
    void on_checkBoxL0sEnabled_toggled(bool state);
    void on_checkBoxL1_1Enabled_toggled(bool state);
    void on_checkBoxL1_2Enabled_toggled(bool state);
    void on_pushButtonRefresh_clicked();

protected:
    Ui::CASPMPageClass* m_pUi;
    QStandardItemModel* m_pModel = nullptr;
    std::vector<CELNDG_ResourceAccess*> m_vGfxDevices;
    CASPMDeviceList* m_pASPMDeviceList = nullptr;
    bool m_bListBuilt = false;
    int m_nSelectedRow = 0;
    bool m_bFilling = false;
    bool m_bFlag = false;

private:
    void SetCell(int row, int column, const QString& text);
    // The entry of the selected row, null when there is none.
    class CASPMBase* SelectedEntry();
};
