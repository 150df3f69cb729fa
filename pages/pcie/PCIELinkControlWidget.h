// The "PCIE Link Control" page: every PCI Express port of the machine with its widths and speed, changes
// of the selected port's speed and width with a record of every change that did not end as asked, the
// per-port options of those changes, and a status dump of the list.
#pragma once

#include "HVXWidget.h"

#include <QModelIndex>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CELNDG_ResourceAccess;
class CPCIDeviceEPSB;
class CPCIDeviceNBSB;
class CPCIELink;
class QKeyEvent;
class QStandardItem;
class QStandardItemModel;
class QTimer;

namespace Ui {
class CPCIELinkControlWidgetClass;
}

class CPCIELinkControlWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CPCIELinkControlWidget(QWidget* parent = nullptr, bool flag = false);
    ~CPCIELinkControlWidget() override;

    int GetToolId() const override { return 32; }
    bool IsSupported() override { return true; }
    // Console: one port by location, with options, a speed method, a width and a speed; or a status dump.
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;

    // The dies of the machine: one list for the program, (device, MQ2 handle); the device is always null.
    static std::vector<std::pair<void*, std::uint32_t>>& DieList();

    // "x1" .. "x16" for width codes 1..6, "N/A" for any other; returns 1.
    static int LinkWidthText(int width, char* buffer);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

    // The port list.
    void CollectELNResources();
    void BuildPortList();
    void RefreshPortList();
    // The selected port.
    void RefreshPortHeader();
    void RefreshPortOptions();
    void RefreshLinkControls();
    void FillLinkSpeedMethods(CPCIELink* link);
    void RefreshLinkSpeedRange();
    // Changes and their records.
    void ChangeLinkSpeed(CPCIELink* link, unsigned speed);
    int ChangeLinkWidth(unsigned width);
    int LogSpeedReconfig(int oldSpeed, int targetSpeed, int newSpeed, int oldWidth, int newWidth, int port);
    int LogWidthSpeedReconfig(int oldWidth, int targetWidth, int newWidth, int oldSpeed, int newSpeed, int port);
    int LogWidthReconfig(int oldWidth, int targetWidth, int newWidth, int port);
    // Die list and CPU identification, logged only.
    void FillDieList(int type);
    void DetectMQ2CPUFamily();
    void DetectMQ2CPUPackage();

private slots:
    void on_comboBoxLinkSpeedMax_currentIndexChanged(int index);
    void on_comboBoxLinkSpeedMin_currentIndexChanged(int index);
    void on_comboBoxLinkWidthLower_currentIndexChanged(int index);
    void on_comboBoxLinkWidthUpper_currentIndexChanged(int index);
    void on_checkBoxAutoUpdate_toggled(bool checked);
    void on_comboBoxContinuousRunInterval_currentIndexChanged(int index);
    void on_checkBoxContinuousRun_toggled(bool checked);
    void on_comboBoxLinkSpeedControlMethod_currentIndexChanged(int index);
    void on_pushButtonClearErrors_clicked();
    void on_checkBoxLinkSpeedGen5_clicked(bool);
    void on_checkBoxLinkSpeedGen4_clicked(bool);
    void on_checkBoxLinkSpeedGen3_clicked(bool);
    void on_checkBoxLinkSpeedGen2_clicked(bool);
    void on_checkBoxLinkSpeedGen1_clicked(bool);
    void on_radioButtonX16_clicked(bool checked);
    void on_radioButtonX12_clicked(bool checked);
    void on_radioButtonX8_clicked(bool checked);
    void on_radioButtonX4_clicked(bool checked);
    void on_radioButtonX2_clicked(bool checked);
    void on_radioButtonX1_clicked(bool checked);
    void on_treeViewPortList_clicked(const QModelIndex& index);
    void linkWidthChangeRefresh(CPCIELink* pcie_port);

protected slots:
    // The continuous run's two timers; tests call them directly on virtual time.
    void TimerPortControl();
    void TimerGUIUpdate();

private slots:
    void OptionsChanged(QStandardItem* pItem);

protected:
    Ui::CPCIELinkControlWidgetClass* ui;
    QStandardItemModel* m_pPortListModel = nullptr;
    QStandardItemModel* m_pErrorLogModel = nullptr;
    QStandardItemModel* m_pPortOptionsModel = nullptr;
    std::vector<CPCIELink*> m_vecPCIELinks;
    std::vector<CELNDG_ResourceAccess*> m_vecELNResources;
    QTimer* m_pTimerPortControl = nullptr;
    QTimer* m_pTimerGUIUpdate = nullptr;
    bool m_bUpdatingOptions = false;
    bool m_bUpdatingWidthCombos = false;
    bool m_bFillingSpeedMethods = false;
    bool m_bGUIInitialized = false;
    int m_CurSelList = -1;
    // The continuous run's last width and speed and its retry counts, per port: each port steps from
    // its own width and speed (9 and 6: none yet).
    struct RunState {
        int nLastLinkWidth = 9;
        int nLastLinkSpeed = 6;
        int nWidthRetryCount = 0;
        int nSpeedRetryCount = 0;
    };
    std::map<const CPCIELink*, RunState> m_RunStates;
    int m_nGUIUpdateInterval = 1000;
    std::map<int, int> m_mapIndexToLinkSpeedMethod;
    std::map<int, int> m_mapLinkSpeedMethodToIndex;
    std::string m_strErrorLogFile = "LinkControlErrors.txt";
    std::string m_strStatusLogFile = "LinkControlStatus.txt";
    std::vector<int> m_vecLinkWidthCodes;
    CPCIDeviceNBSB* m_pNBSBDevice = nullptr;
    CPCIDeviceEPSB* m_pEPSBDevice = nullptr;
    bool m_bWidthCycleDone = false;
    int m_nRunCounter = 0;
    int m_CPUFamily = -1;
    int m_CPUPackage = -1;
    // The console request.
    int m_nCmdSeg = 0;
    int m_nCmdBn = 0;
    int m_nCmdDn = 0;
    int m_nCmdFn = 0;
    int m_nCmdLinkWidth = 0;
    int m_nCmdLinkSpeed = 0;
    int m_nCmdLinkSpeedMethod = 0;
    bool m_bCmdLinkWidth = false;
    bool m_bCmdLinkSpeed = false;
    bool m_bCmdLogErrors = false;
    bool m_bCmdRestore = false;
    bool m_bCmdOptionFlags[18] = {};
    bool m_bCmdDumpStatus = false;
    // Arguments whose value is not a decimal number: the request is refused as a whole.
    QStringList m_CmdInvalidValues;

private:
    void SelectPort(int row);
    void SetPortCell(int row, int column, const QString& text);
    // Writes one text piece of a record to the open file, else to standard output.
    void WriteRecordPiece(std::FILE* file, const QString& text);
    // Starts a record: sets the port's flag, opens the file when asked, inserts the row with its time stamp.
    std::FILE* BeginRecord(int port);
    void SetRecordCell(int column, const QString& text);
    QString Initiator(int port, bool hexadecimal);
    int RetryLimit() const;
    // One port's steps of a tick; false when the walk ends for this tick.
    bool RunPort(std::size_t index);
};
