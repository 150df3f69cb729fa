// The "PCIE Hot Plug" page: the Slot Capabilities, Slot Control and Slot Status registers of one PCI
// Express port, field by field; every Slot Control field and Slot Status event can be changed, and on a
// KT890 host the chipset's hot-plug spare registers and blink rate are shown.
#pragma once

#include "HVXWidget.h"

#include <vector>

class QTimer;

namespace vestrel {
class CPCIDevice;
}

namespace Ui {
class CPCIEHotPlugWidgetClass;
}

class CPCIEHotPlugWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CPCIEHotPlugWidget(QWidget* parent = nullptr, bool flag = false);
    ~CPCIEHotPlugWidget() override;

    int GetToolId() const override { return 33; }
    bool IsSupported() override { return true; }

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

    void ScanPorts();
    void FillPortList();
    void UpdateSlotCapability();
    void UpdateSlotControl();
    void UpdateSlotStatus();
    void UpdateKT890Status();
    void EnableSlotControls(bool enable);
    void EnableKT890Controls(bool enable);
    void ShowKT890Controls(bool show);

private slots:
    void on_checkBoxAutoRefresh_toggled(bool checked);
    void on_comboBoxKYVHotPlugBlinkRate_currentIndexChanged(int index);
    void on_pushButtonSlotStatusDataLinkLayerStateChangedClear_clicked();
    void on_pushButtonSlotStatusCommandCompletedClear_clicked();
    void on_pushButtonSlotStatusPresenceDetectChangedClear_clicked();
    void on_pushButtonSlotStatusMRLSensorChangedClear_clicked();
    void on_pushButtonSlotStatusPowerFaultDetectedClear_clicked();
    void on_pushButtonSlotStatusAttentionButtonPressedClear_clicked();
    void on_checkBoxSlotControlDataLinkLayerStateChangedEnable_clicked(bool checked);
    void on_checkBoxSlotControlElectromechanicalInterlockControl_clicked(bool checked);
    void on_comboBoxSlotControlPowerControllerControl_currentIndexChanged(int index);
    void on_comboBoxSlotControlPowerIndicatorControl_currentIndexChanged(int index);
    void on_comboBoxSlotControlAttentionIndicatorControl_currentIndexChanged(int index);
    void on_checkBoxSlotControlHotPlugInterruptEnable_clicked(bool checked);
    void on_checkBoxSlotControlCommandCompletedInterruptEnable_clicked(bool checked);
    void on_checkBoxSlotControlPresenceDetectChangedEnable_clicked(bool checked);
    void on_checkBoxSlotControlMRLSensorChangedEnable_clicked(bool checked);
    void on_checkBoxSlotControlPowerFaultDetectedEnable_clicked(bool checked);
    void on_checkBoxSlotControlAttentionButtonPressedEnable_clicked(bool checked);
    void on_checkBoxHotPlugCapableOnly_toggled(bool checked);
    void on_comboBoxPortSelect_currentIndexChanged(int index);

public slots:
    void Update();

protected:
    Ui::CPCIEHotPlugWidgetClass* m_pUi;
    QTimer* m_pRefreshTimer = nullptr;
    std::vector<vestrel::CPCIDevice*> m_vPorts;        // the device manager's, not owned
    std::vector<vestrel::CPCIDevice*> m_vHotPlugPorts; // the same, hot-plug capable only
    bool m_bFillingPortList = false;
    bool m_bUpdating = false;
    bool m_bKT890Busy = false;
    vestrel::CPCIDevice* m_pCurrentPort = nullptr;
    bool m_bKT890Host = false;

private:
    // Runs one Slot Control or Slot Status operation on the current port's capability, then Update.
    template <class Operation> void WriteSlot(Operation operation);
    const std::vector<vestrel::CPCIDevice*>& ShownPorts() const;
};
