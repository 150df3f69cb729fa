// The "Componental DPM" page: the DPM components of one GPU as the columns of a table re-read every
// 750 ms, with the DPM test (script, random and nested sweeps), its configuration file and console run.
#pragma once

#include "DPMScript.h"
#include "DPMTable.h"
#include "HVXWidget.h"
#include "common/DeviceFilter.h"

#include <QModelIndex>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QBrush;
class QStandardItem;
class QStandardItemModel;
class QTimer;

namespace Ui {
class CComponentalDPMWidgetClass;
}
namespace hvx::app {
class StopListener;
}

class CComponentalDPMWidget : public HVXWidget, public DeviceFilter, public DPMTableHost {
    Q_OBJECT

public:
    // stopPort: the port of the console run's stop listener (the program's 7997; 0 lets the system choose).
    explicit CComponentalDPMWidget(QWidget* parent = nullptr, quint16 stopPort = 7997);
    ~CComponentalDPMWidget() override;

    int GetToolId() const override { return 15; }
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;
    bool IsSupported() override;

    static QString GetComponentName(int componentId) { return DPMComponentName(componentId); }

    // DPMTableHost.
    void StopAutoRefresh() override;
    void StartAutoRefresh() override;
    void ChangeDPMStatus(int componentId, bool enable) override;
    void ForceDPMLevel(int componentId, int level) override;
    void RefreshCurrentLevels() override;

    // The console run's stop listener once it listens (null before).
    hvx::app::StopListener* StopServer() const { return m_pStopServer.get(); }

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

    virtual void BuildDeviceList();
    void BuildComponentList(bool reset);
    void BuildTable();
    void RebuildIntervalRows(int firstSweeping);
    void ApplyTestMode(bool reset);
    bool DeviceUsable(DeviceHandle device);
    void SetWorkingWidgetsEnabled(bool enabled);
    DeviceHandle CurrentDevice() const;
    bool IsComponentPresent(int componentId) const;
    void ConnectItemChanged();
    void DisconnectItemChanged();

    // Runner.
    void StartTest();
    void StopTest();
    void AdvanceStep(bool singleStep, bool restart);
    void ExecuteStep(int step);
    void LogTransition(const QString& text);
    // Shows the script's errors in a box and answers true when there are any.
    bool RefuseScriptWithErrors();

    // Configuration file and console run.
    void WriteConfigFile(const QString& path);
    // False when the file cannot be read or has no section for a device of the machine.
    bool LoadConfigFile(const QString& path, QString* failure = nullptr);
    void ApplyConfigSection(DeviceHandle device, const QString& body);
    void StartStopListener();
    bool IsConsoleRunDone();
    QString CheckedModeName() const;

    Ui::CComponentalDPMWidgetClass* ui;

    std::vector<DeviceHandle> m_Devices;
    bool m_bDevicesFound = false;
    int m_nCurrentDevice = -1;
    QStandardItemModel* m_pModel = nullptr;
    bool m_bIntervalsEdited = false;
    std::unique_ptr<QBrush> m_pDefaultBrush;
    QTimer* m_pRefreshTimer = nullptr;
    int m_nSelectedRow = -1;
    int m_nSelectedColumn = -1;
    std::unique_ptr<hvx::app::StopListener> m_pStopServer;
    quint16 m_nStopPort;

    static constexpr int kComponentSlots = 20;
    DPMComponent m_Components[kComponentSlots];
    int m_nComponentCount = 0;
    std::uint32_t m_nMaxLevelCount = 0;

    std::vector<DPMScriptStep> m_Steps;
    QStringList m_ScriptErrors;
    bool m_bRandomOrder = false;
    int m_nRepeat = 1;
    int m_nStepIndex = -1;
    int m_nPass = 1;

    QTimer* m_pStepTimer = nullptr;
    bool m_bTestRunning = false;
    QString m_LogFileName;
    bool m_bLoadingConfig = false;

    bool m_bLoadAndRunCfg = false;
    bool m_bConsoleRun = false;
    QString m_ConfigFileName;
    bool m_bItemChangedConnected = false;

protected slots:
    void on_checkBox_Logging_clicked(bool checked);
    void on_plainTextEdit_Script_textChanged();
    void on_pushButton_Step_released();
    void on_pushButton_OpenScript_released();
    void on_radioButton_Script_toggled(bool checked);
    void on_tableView_DPMStates_clicked(const QModelIndex& index);
    void on_pushButton_Load_released();
    void on_pushButton_Save_released();
    void on_pushButton_Start_released();
    void on_pushButton_Enable_released();
    void on_radioButton_Random_toggled(bool checked);
    void on_radioButton_Nest2_toggled(bool checked);
    void on_radioButton_Nest1_toggled(bool checked);
    void on_comboBox_DeviceSelect_currentIndexChanged(int index);
    void ViewItemChanged(QStandardItem* item);
    void GotoNextStep();
    void AutoRefresh();
};
