// The "PCIE Port Status" page: for one port of the machine's port list, the PCI and PCI Express status
// registers and the three AER status registers as a tree of bit rows, with the port's error reporting,
// Link Disable, Secondary Bus Reset and chipset hiding as controls.
#pragma once

#include "HVXWidget.h"

#include <cstdint>
#include <string>
#include <vector>

class CELNDG_ResourceAccess;
class CPCIELink;
class QStandardItem;
class QStandardItemModel;
class QTimer;

namespace vestrel {
class CPCIDevice;
}

namespace Ui {
class CPCIEPortStatusWidgetClass;
}

// How a listed port is reached.
enum PortKind {
    PK_CHIPSET_RC = 0,      // a chipset root port, "RC - DEVICE" and the device number
    PK_SB_EP = 1,           // the south bridge's end of the north/south-bridge link (no PCI function)
    PK_GFX_EP = 2,          // a graphics device of the device library
    PK_PCIE_PORT = 3,       // any other root port, switch port or bridge
    PK_PCIE_EP = 4,         // any other endpoint
    PK_NBSB_RC = 5,         // the north bridge's end of the north/south-bridge link (no PCI function)
    PK_SB_RC = 6,           // a south-bridge root port
    PK_GFX_SWITCH_UP = 7,   // the upstream switch port in front of a graphics device
    PK_GFX_SWITCH_DOWN = 8, // a graphics device's internal downstream switch port; never listed
};

// One listed port; its position in the list is its row in the port combo box.
struct PortEntry {
    int index = 0;
    std::uint16_t segment = 0;
    std::uint8_t bus = 0;
    std::uint8_t devFn = 0;
    std::string name;
    int kind = PK_PCIE_EP;
    int core = 8;
    int portNumber = 0;
    vestrel::CPCIDevice* device = nullptr;          // the device tree's, not owned
    CELNDG_ResourceAccess* pELNResource = nullptr; // owned by the page's resource list
    std::uint16_t aerOffset = 0x100;
    CPCIELink* link = nullptr; // owned by the page
};

class CPCIEPortStatusWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CPCIEPortStatusWidget(QWidget* parent = nullptr, bool hideAdvanced = false);
    ~CPCIEPortStatusWidget() override;

    int GetToolId() const override { return 31; }
    bool IsSupported() override { return true; }

    // Interval choices of the three interval combo boxes: index to milliseconds.
    static int IntervalMs(int index);

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

    void Start();
    void BuildELNResourceList();
    void ClearPortLists();

    // The register groups, each for the port at `index` of m_vecPorts.
    void SetPcieStatus(int index);
    void SetDeviceStatus(int index);
    void SetLinkStatus(int index);
    void SetSlotStatus(int index);
    void SetRootStatus(int index);
    void SetPcieCorrErrStatus(int index);
    void SetPcieUncorrErrStatus(int index);
    void SetPcieRootErrStatus(int index);
    // The link controller's state history of the port at `index`, rewriting only rows that changed.
    void UpdateLCStateView(int index);
    int GetLCStateEntryCount(const PortEntry& entry) const;
    // Entry n (0 to 47); 0xFF when it cannot be read.
    std::uint8_t ReadLCStateEntry(const PortEntry& entry, int n);
    // The history register holding entry n; 0xFFFFFFFF when it cannot be read.
    std::uint32_t ReadLCStateRegister(const PortEntry& entry, int n);
    // Core selector and port bit of a chipset port on an index-core host.
    void GetCoreSelector(const PortEntry& entry, std::uint32_t& core, unsigned& port) const;
    bool IsIndexCoreHost() const;

    void SetPortLinkDisable(int portIndex, bool disable);
    void EnableAdvErrors(int index, bool enable);
    void ClearAdvErrors(int index);
    void SetHidePort(int index, bool hide);
    // The hide register of an SMN-based host's chipset root port; false where no register is known.
    bool SmnHideRegister(const PortEntry& entry, std::uint32_t& address) const;

private slots:
    void on_checkBoxSecBusReset_clicked(bool checked);
    void on_checkBoxLogPortStatus_clicked(bool checked);
    void on_checkBoxAutoRefresh_toggled(bool checked);
    void on_pushButtonClearAdvErrors_clicked();
    void on_checkBoxLinkDisable_clicked(bool checked);
    void on_checkBoxHidePort_clicked(bool checked);
    void on_checkBoxAdvErrorEnabled_clicked(bool checked);
    void on_comboBoxPortSelect_currentIndexChanged(int index);
    void on_radioButtonLinkDisableInLoop_toggled(bool checked);
    void on_radioButtonSecBusResetInLoop_toggled(bool checked);
    void on_radioButtonLinkRetrainInLoop_toggled(bool checked);
    void on_radioButtonLinkPresetInLoop_toggled(bool checked);
    void on_checkBoxContinuousRun_toggled(bool checked);
    void on_comboBoxContinuousRunInterval_currentIndexChanged(int index);
    void on_comboBoxContinuousRunMaxWait_currentIndexChanged(int index);
    void on_comboBoxLinkDisableEnableInterval_currentIndexChanged(int index);

public slots:
    void TimerGUIUpdate();
    void Update();

protected:
    // The continuous link tests.
    void LogRunLine(const std::string& text, bool withTime, bool blankLineFirst);
    bool IsLinkEnabled(int index);
    bool IsSecBusResetReleased(int index);
    bool GetPortCurrentSpeed(int index, int& speed);
    bool GetPortLinkWidth(int index, int& width);
    bool GetLinkStatusText(std::string& status, std::string& speedText, std::string& widthText, int& speed,
                           int& width);
    bool GetSecBusResetStatusText(std::string& status, std::string& speedText, std::string& widthText, int& speed,
                                  int& width);
    void GetMaxSpeedText(std::string& text, int& code);

    // The Retrain and Preset cycles and the link-controller registers they use (selected entry, chipset
    // root ports of a vendor chipset only).
    enum class LinkFamily { None, TwoCore, Direct, Mapped };
    LinkFamily GetLinkFamily() const;
    const PortEntry* QualifiedEntry() const;
    void FillLinkSpeedList(int index);
    bool GetPortMaxSpeed(int index, int& speed);
    int RequestedSpeed() const;
    bool ReadAdvertisedDataRate(int& speed);
    bool GetAdvertisedRateText(std::string& text, int& speed);
    bool ReadLinkStatusRegister(std::uint16_t& value, std::string& hexText, std::string& speedText,
                                std::string& widthText, int& speed, int& width);
    bool SetPerformEqualization(bool value);
    bool SetPortTargetLinkSpeed(int speed);
    bool SetPortRetrainLink(bool value);
    bool ReadPortRegister(std::uint32_t reg, std::uint32_t& value);
    bool WritePortRegister(std::uint32_t reg, std::uint32_t value);
    bool ReadLaneSelect(std::uint32_t& value);
    bool WriteLaneSelect(std::uint32_t value);
    void AppendLCStateRegisters(std::string& text, std::uint32_t (&values)[6]);
    void AppendLCControlRegisters(std::string& text, std::uint32_t (&values)[5]);
    // The register holding the forced-preset fields at the requested speed and where the fields sit.
    struct PresetFields {
        std::uint32_t reg = 0;
        bool cntl5 = false; // PCIE_LC_CNTL5 bits 1:0 are written first, with `rate`
        std::uint32_t rate = 0;
        unsigned modeShift = 0, forceBit = 0, presetShift = 0;
    };
    bool GetPresetFields(PresetFields& fields) const;
    bool SetForcedPreset(unsigned mode, bool force, unsigned preset);
    bool ReadLaneReversalStrap(unsigned& strap, bool log);
    bool ReadLanePreset(int lane, int& preset, std::uint32_t& raw);
    // Lanes of the link's width at run start, at most the 16 the lane select can choose.
    int LaneCount() const;
    bool RetrainLoopStep();
    bool PresetLoopStep();
    void SetUpRetrainOrPreset(std::string& errors);
    void AppendRetrainEndStatus(std::string& text);
    bool RetrainFinalChecks();
    bool PresetFinalChecks();
    bool CheckLanePresets(const std::string& prefix, bool count);
    void RestoreForcedPreset();
    bool DisableEnableLoopStep();
    bool SecBusResetLoopStep();
    void StartRun();
    void EndRun();
    void EnableRunControls(bool enable);
    void SetLoopControlsEnabled(bool enable);
    bool AnyModeChecked() const;

    // One register group: sets the bit rows from value, the text, expansion, log line and group check.
    void ShowGroup(int row, const std::string& text, std::uint32_t value, bool valid, bool notAvailable);
    void AppendLog(const std::string& line);
    // The port-register functions of the host's group at the error-control register (0x6A / 0x1A8).
    std::uint32_t ReadErrorControl(const PortEntry& entry);
    void WriteErrorControl(const PortEntry& entry, std::uint32_t value);
    std::uint32_t ReadGfxErrorControl(const PortEntry& entry, std::uint32_t& where);
    bool IsDirectHost() const;
    bool IsTwoCoreHost() const;
    bool IsSmnHideHost() const;
    bool IsLongLabelHost() const;

    Ui::CPCIEPortStatusWidgetClass* ui;
    std::vector<QStandardItem*> m_vecStatusGroups;
    QStandardItemModel* m_pStatusModel = nullptr;
    QStandardItemModel* m_pLCStateModel = nullptr;
    std::vector<CELNDG_ResourceAccess*> m_vecELNResources;
    std::vector<PortEntry> m_vecPorts;
    std::vector<int> m_vecLastLCState;

    bool m_bKnownSocHostBridge = false;
    bool m_bELNPCIEChipSet = false;
    bool m_bHostBridge5A1x = false;
    bool m_bHostBridge5956 = false;
    bool m_bKW780Host = false;
    bool m_bFerrithHost = false;
    bool m_bYorvaneHost = false;
    bool m_bOrvantaHost = false;
    bool m_bHostBridge1520 = false;
    bool m_bHaskorHost = false;
    bool m_bWistmarHost = false;
    bool m_bGrelmontHost = false;
    bool m_bJeltraHost = false;
    bool m_bHostBridge1A00 = false;
    bool m_bLurvaneHost = false;
    bool m_bHostBridge1450 = false;
    bool m_bHostBridge15D0 = false;
    bool m_bHostBridge15F8 = false;
    bool m_bHostBridge1480 = false;
    bool m_bJH600Chipset = false;
    bool m_bJH700Chipset = false;
    bool m_bJH800Chipset = false;
    bool m_bJH900Chipset = false;
    bool m_bPallixHost = false;
    bool m_bTolmiraHost = false;
    bool m_bVessarHost = false;
    bool m_bCorvelHost = false;
    bool m_bXerrinHost = false;
    bool m_bZorvatHost = false;
    bool m_bHostBridge14A4 = false;

    int m_nLoopCount = 0;
    QTimer* m_pRefreshTimer = nullptr;
    QTimer* m_pRunTimer = nullptr;
    int m_nRunInterval = 750;
    int m_nDisableEnableInterval = 200;
    int m_nLCStatePort = -1;
    bool m_bHideAdvanced = false;
    bool m_bLogPortStatus = true;
    bool m_bGUIInitialized = false;
    int m_nStartSpeed = 6;
    int m_nStartWidth = 9;
    int m_nPreset = -1;
    int m_nPresetMismatchFails = 0;
    int m_nUnstableGenFails = 0;
    int m_nLinkStatusMismatchFails = 0;
    int m_nMaxWait = 5000;
    int m_nWaited = 0;
    int m_nFailedLoops = 0;
    bool m_bLinkDisabled = false;
    bool m_bSecBusResetAsserted = false;
    bool m_bStoppedOnFailure = false;
    bool m_bEqualizationForced = false;
    // The forced-preset fields as a Preset run found them, written back at its end.
    bool m_bPresetFieldsSaved = false;
    PresetFields m_savedPresetFields;
    std::uint32_t m_nSavedPresetRegister = 0;
    std::uint32_t m_nSavedCntl5 = 0;
    std::string m_strStartStatus;
    std::string m_strStartSpeed;
    std::string m_strStartWidth;
    std::string m_strLogFile = "PCIEPortStatus.log";
    std::string m_strReportDir = "pcie_reports";
    std::string m_strRunLogFile;
};
