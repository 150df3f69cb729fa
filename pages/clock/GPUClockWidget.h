// The GPU clock page: classic clock view of first-generation devices, clock tree of second-generation ones,
// clock counters, clock observation, latency counters and the page's console options.
#pragma once

#include "ClockConsoleRequest.h"
#include "HVXWidget.h"

#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ClockItemWidget;
class QPushButton;
class QSpinBox;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class QTreeWidgetItem;
class QWidget;
class QComboBox;
class QLabel;
namespace Ui {
class CGPUClockWidgetClass;
}

class CGPUClockWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CGPUClockWidget(QWidget* parent = nullptr);
    ~CGPUClockWidget() override;

    // The page name as a C string.
    static const char* PageName() { return "GPU Clock"; }

    QString GetName() const override;
    int GetToolId() const override { return 2; }
    void ProcessRemoteCommand(const QByteArray& message) override;

    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool IsSupported() override;
    bool GetUsage(QStringList& lines) override;
    bool StaysInConsole() override { return m_Console.m_bConsoleRequest; }

    QString toolName() const override { return GetName(); }
    QWidget* widget() override { return this; }

    // Read-only views for tests and the shell.
    const ClockConsoleRequest& ConsoleRequest() const { return m_Console; }
    const std::string& LatencyLogFile() const { return m_sLatencyLogFile; }
    Ui::CGPUClockWidgetClass* Form() const { return ui; }

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

    // Fills m_GraphicsDevices and m_TreeDevices (does nothing once the page is supported). Tests override
    // it to list scripted first-generation handles.
    virtual void BuildDeviceLists();

private slots:
    // 0..1: connected explicitly to the tree view's selection boxes.
    void onClkListModelDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void onViewListModelDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    // 2..73: connected by name to the form.
    void on_pushButtonClocksRefresh_clicked();
    void on_pushButtonSetSMCCLK_clicked();
    void on_spinBoxSMCCLK_valueChanged(int value);
    void on_pushButtonSetSMNCLK_clicked();
    void on_spinBoxSMNCLK_valueChanged(int value);
    void on_pushButtonSetOSKCLK_clicked();
    void on_spinBoxOSKCLK_valueChanged(int value);
    void on_pushButtonSetLogFile_clicked();
    void on_checkBoxSaveSamples_stateChanged(int state);
    void on_spinBoxSAMCLK_valueChanged(int value);
    void on_pushButtonSetSAMCLK_clicked();
    void on_spinBoxACLK_valueChanged(int value);
    void on_pushButtonSetACLK_clicked();
    void on_spinBoxECLK_valueChanged(int value);
    void on_pushButtonSetECLK_clicked();
    void on_pushButtonSetDCEFCLK_clicked();
    void on_spinBoxDCEFCLK_valueChanged(int value);
    void on_pushButtonSetSOCCLK_clicked();
    void on_spinBoxSOCCLK_valueChanged(int value);
    void on_pushButtonSetDISPCLK_clicked();
    void on_spinBoxDISPCLK_valueChanged(int value);
    void on_pushButtonSetISPCLK_clicked();
    void on_spinBoxISPCLK_valueChanged(int value);
    void on_pushButtonSetSFHCLK_clicked();
    void on_spinBoxSFHCLK_valueChanged(int value);
    void on_pushButtonSetLCLK_clicked();
    void on_spinBoxLCLK_valueChanged(int value);
    void on_pushButtonSetFCLK_clicked();
    void on_spinBoxFCLK_valueChanged(int value);
    void on_pushButtonSetSHUBCLK_clicked();
    void on_spinBoxSHUBCLK_valueChanged(int value);
    void on_pushButtonSetDPPCLK_clicked();
    void on_spinBoxDPPCLK_valueChanged(int value);
    void on_checkBoxEnableSSJEZ_clicked(bool checked);
    void on_comboBoxClockObservationGENERICA_activated(int index);
    void on_comboBoxClockObservationCLKTESTAB_activated(int index);
    void on_comboBoxClockObservationDFTIO_activated(int index);
    void on_comboBoxClockObservationPLLCHARZ0_activated(int index);
    void on_comboBoxClockObservationPLLCHARZ1_activated(int index);
    void on_comboBoxClockObservationPLLCHARZ2_activated(int index);
    void on_comboBoxClockObservationHBMPHY_activated(int index);
    void on_spinBoxMemoryClock_valueChanged(int value);
    void on_spinBoxEngineClock_valueChanged(int value);
    void on_checkBoxEnableSS_clicked(bool checked);
    void on_checkBoxClockCountersAutoRefresh_clicked(bool checked);
    void on_checkBoxClockCountersEnableObervation_clicked(bool checked);
    void on_checkBoxLCSWCounter_clicked(bool checked);
    void on_checkBoxLCAutoRefresh_clicked(bool checked);
    void on_checkBoxLCUrgentOnly_clicked(bool checked);
    void on_comboBoxLCSource_currentIndexChanged(int index);
    void on_pushButtonLCUpdate_clicked();
    void on_pushButtonLCReset_clicked();
    void on_pushButtonLCEnable_clicked();
    void on_pushButtonClockCountersRefresh_clicked();
    void on_spinBoxMaxVCO_valueChanged(int value);
    void on_spinBoxVCLK_valueChanged(int value);
    void on_spinBoxDCLK_valueChanged(int value);
    void on_pushButtonUPLLSSApply_clicked();
    void on_pushButtonSetJOQClocks_clicked();
    void on_spinBoxMaxVCOJEZ_valueChanged(int value);
    void on_spinBoxECCLK_valueChanged(int value);
    void on_spinBoxEVCLK_valueChanged(int value);
    void on_pushButtonJEZPLLSSApply_clicked();
    void on_pushButtonSetJEZClocks_clicked();
    void on_pushButtonSaveRomToFile_clicked();
    void on_pushButtonGetClockInfo_clicked();
    void on_pushButtonRestoreDefaultClocks_clicked();
    void on_pushButtonSetClocks_clicked();
    void on_comboBoxDeviceSelect_currentIndexChanged(int index);
    void on_checkBoxCKS_clicked(bool checked);
    void on_socclkDeepSleepCheckBox_toggled(bool checked);
    void on_startSOCClkDSProfilePushButton_clicked();
    // 74..75: connected explicitly to the two timers.
    void TimerUpdate();
    void ProfTimerUpdate();

protected:
    // ---- page, device lists, selection, update cycle (GPUClockWidget.cpp) ----
    // Puts the tab page of a fixed index into tabWidgetMMClocks or takes it out.
    void EnableClockPage(int index, const char* name, bool enable);
    // The 17 tab-page updates, in the order the device selection runs them.
    void UpdateSOCClockPage();
    void UpdateJOQPllPage();
    void UpdateJEZPllPage();
    void UpdateECLKPage();
    void UpdateACLKPage();
    void UpdateSAMCLKPage();
    void UpdateOSKCLKPage();
    void UpdateSMNCLKPage();
    void UpdateSMCCLKPage();
    void UpdateDCEFCLKPage();
    void UpdateDISPCLKPage();
    void UpdateISPCLKPage();
    void UpdateSFHCLKPage();
    void UpdateLCLKPage();
    void UpdateFCLKPage();
    void UpdateSHUBCLKPage();
    void UpdateDPPCLKPage();
    // Tab-page update of an ordinary clock domain: asks the domain and, when present, runs the reader.
    // Returns the capability word (0 when the query failed).
    std::uint32_t UpdateDomainPage(int index, const char* name, std::uint32_t domain, QPushButton* setButton,
                                   void (CGPUClockWidget::*reader)());
    void SelectDevice(int index);
    // MQ2 handle of the selected device; 0 (names no device) when it cannot be had.
    std::uint32_t GetSelectedMQ2Handle();
    // The selected first-generation device; null while none (or a tree device) is selected.
    DeviceHandle SelectedGraphicsDevice() const;
    // m_GraphicsDevices = every first-generation device, for console mode.
    void ListConsoleDevices();

    // ---- clock tree (GPUClockWidgetTree.cpp) ----
    void BuildClockTree();
    // Removes the tree rows and the two selection models (the page owns them).
    void ClearClockTree();
    void RefreshClockTreeRows();
    // Tree rows for a tree device, else every classic readout, then the CKS status.
    void RefreshClocks();

    // ---- engine and memory clocks, CKS, video BIOS (classic view) ----
    void UpdateEngineMemoryClocks();
    void UpdateEngineMemoryControls();
    void UpdateCKSControls();
    void UpdateCKSStatus();
    // The set-flags word of VESTREL_CLOCK_SetClocks from the check boxes.
    std::uint32_t ClockSetFlags() const;
    // The driver owns ACG and CKS on the selected device.
    bool DriverOwnsPowerManagement();

    // ---- current-clock readouts and PLL frequencies ----
    void UpdateCurrentSOCCLK();
    void UpdateCurrentECLK();
    void UpdateCurrentACLK();
    void UpdateCurrentSAMCLK();
    void UpdateCurrentOSKCLK();
    void UpdateCurrentSMNCLK();
    void UpdateCurrentSMCCLK();
    void UpdateCurrentDCEFCLK();
    void UpdateCurrentDISPCLK();
    void UpdateCurrentISPCLK();
    void UpdateCurrentSFHCLK();
    void UpdateCurrentLCLK();
    void UpdateCurrentFCLK();
    void UpdateCurrentSHUBCLK();
    void UpdateCurrentDPPCLK();
    // One readout: status item 3, then the frequency into the label ("OFF", "ERR", MHz).
    void UpdateCurrentClock(std::uint32_t clockId, QLabel* label);
    void UpdatePLLFrequencies();

    // ---- video-block clocks and spread spectrum ----
    void ShowUPLLSpreadSpectrum(bool show);
    void ShowJEZPLLSpreadSpectrum(bool show);
    void UpdateJOQClocks();
    void UpdateJEZClocks();
    void UpdateJOQClocksFromClockDomains();
    void UpdateUPLLSpreadSpectrum();
    void UpdateJEZPLLSpreadSpectrum();

    // ---- per-clock set controls ----
    // Arms a tab's Set button for a positive target.
    void ArmSetButton(int value, QPushButton* button);
    // Sets one clock domain from its tab and runs the readout afterwards.
    void SetClockFromTab(QSpinBox* spinBox, std::uint32_t clockId, const QString& title, const QString& failureText,
                         bool preconditionText, void (CGPUClockWidget::*readout)());

    // ---- PLL list ----
    void FillPllList();

    // ---- clock counters and observation ----
    void SetupClockCounters();
    void RefreshClockCounters();
    void FillObservationLists();
    // Appends every description of an output to a box; returns the number of entries added.
    int FillObservationBox(QComboBox* box, std::uint32_t output);

    // ---- latency counters ----
    void SetupLatencyCounters();
    void UpdateLatencyCounters();
    void RenameLatencyCounters();
    void EnableLatencyCounters(bool on);
    void ResetLatencyCounters();
    void LogLatencyRow(QStandardItemModel* model, int row);
    void EnableLatencyGroup(bool enable);
    // Appends the block head (time stamp, title line, rule) to the latency log.
    void WriteLatencyLogHead();

    // ---- deep-sleep profiling ----
    // (slots only; the profiling device is m_hProfileDevice)

    // ---- console (GPUClockWidgetConsole.cpp) ----
    void ExecuteEngineMemory(DeviceHandle device, bool memorySettable);
    void ExecuteClockStatus(DeviceHandle device);
    void ExecuteEngineMemoryReading(DeviceHandle device, bool memoryReadable);
    void ExecuteClockLog(DeviceHandle device, const DeviceInstanceMap& instances, bool memoryReadable);
    void ExecuteJoqSet(DeviceHandle device);
    void ExecuteJoqGet(DeviceHandle device);
    void ExecuteJezSet(DeviceHandle device);
    void ExecuteJezGet(DeviceHandle device);
    void ExecuteSingleClocks(DeviceHandle device);
    void ExecuteLatency(bool status);
    // The engine flag word of the console's clock-setting calls.
    std::uint32_t ConsoleEngineFlags() const;

    // The form (its widgets are reached by object name through it).
    Ui::CGPUClockWidgetClass* ui;

    bool m_bTreeDeviceSelected = false;
    QTimer* m_pUpdateTimer = nullptr;
    QTimer* m_pProfileTimer = nullptr;
    QStandardItemModel* m_pCounterModel = nullptr;
    QStandardItemModel* m_pLatencyModel = nullptr;
    QStandardItemModel* m_pPllModel = nullptr;
    std::vector<std::uint32_t> m_PllIds;
    std::vector<DeviceHandle> m_GraphicsDevices;
    std::vector<std::uint32_t> m_TreeDevices;
    std::vector<ClockItemWidget*> m_ClockItems;
    std::map<QStandardItem*, QTreeWidgetItem*> m_ClockListItems;
    std::map<QStandardItem*, int> m_ViewListItems;
    bool m_bSupported = false;
    bool m_bFillingDeviceList = false;
    int m_nCurrentDevice = -1;
    bool m_bEngineClockSupported = false;
    bool m_bMemoryClockSupported = false;
    std::map<int, QWidget*> m_TabPages;
    std::map<int, bool> m_TabEnabled;
    std::string m_sLatencyLogFile = "samples.log";
    int m_nSaveSamples = 0;
    bool m_bCounterAutoRefresh = false;
    int m_nObservationSplit = 0;
    bool m_bLatencyAvailable = false;
    bool m_bLatencyEnabled = false;
    std::uint32_t m_nLatencyRows = 0;
    std::uint32_t m_nCountersPerController = 0;
    std::uint32_t m_nCommonCounters = 0;
    std::uint32_t m_nControllers = 0;
    bool m_bDeepSleepUpdating = false;
    bool m_bDeepSleepProfiling = false;
    bool m_bJoqPllQueried = false;
    ClockConsoleRequest m_Console;

    // The selection models of the clock tree view (owned by the page, replaced by each tree build).
    QStandardItemModel* m_pViewListModel = nullptr;
    QStandardItemModel* m_pClockListModel = nullptr;
    // The device deep-sleep profiling started on; its ticks address only this device.
    DeviceHandle m_hProfileDevice = nullptr;
    // Counter index of each row of m_pCounterModel (rows of failed info calls are skipped).
    std::vector<std::uint16_t> m_CounterIds;
    // Whether capability 2 (separate test outputs) was present when the observation boxes were filled.
    bool m_bObservationSplitOutputs = false;
};
