// The "Performance Counters" page: one table row per counter of every counter group the counter list
// finds, event, port and enable choices for the clicked counter, and a one-second monitor with log and
// count files; its configuration file and console options.
#pragma once

#include "HVXWidget.h"

#include "perfcounters/ChipsetFlags.h"

#include <QModelIndex>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class CELNDG_ResourceAccess;
class CPC_List;
class CPerformanceCounters;
class QStandardItemModel;
class QTimer;

namespace Ui {
class CPerformanceCounterWidgetClass;
}

// Display and logging settings, shared with the counter groups.
struct PerfCounterSettings {
    bool bDecimalDisplay = false;
    bool bChangesOnly = false;
    bool bLogToFile = false;
    std::string sLogFileName;
};

class CPerformanceCounterWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CPerformanceCounterWidget(QWidget* parent = nullptr, bool bLimitedList = false);
    ~CPerformanceCounterWidget() override;

    int GetToolId() const override { return 30; }
    bool IsSupported() override { return true; }
    bool Parse(const QStringList& arguments) override;
    bool StaysInConsole() override { return m_bStaysInConsole; }
    bool GetUsage(QStringList& lines) override;

    bool SaveConfig(const QString& fileName);
    // False when the user declined after the hardware check.
    bool LoadConfig(const QString& fileName);
    // True when every counter group of the list is among the names.
    bool CheckConfigGroups(const QStringList& groups);

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

    void BuildCounterList();
    void CollectDeviceAccess();
    void UpdateCounterRows();
    void UpdateSelectionControls();
    void WriteCountFileHeader();
    // The group and counter of m_nClickedRow into m_nGroupIndex and m_nCounterIndex.
    void MapClickedRow();
    CPerformanceCounters* Group(int index) const;
    int GroupCount() const;
    // The selected event's and port's names of counter i ("" when none); true when the port exists.
    std::string EventText(CPerformanceCounters& g, int i);
    bool PortText(CPerformanceCounters& g, int i, std::string& text);
    QString ValueText(std::uint64_t value, bool update) const;
    QString RateText(std::uint32_t rate) const;
    void SetCell(int row, int column, const QString& text);
    void SetControlsEnabled(bool enabled);

private slots:
    void on_pushButtonSaveConfig_clicked();
    void on_pushButtonLoadConfig_clicked();
    void on_pushButtonSelectLogFileName_clicked();
    void on_checkBoxChangesOnly_clicked(bool checked);
    void on_pushButtonInitCounters_clicked();
    void on_pushButtonStart_clicked();
    void on_pushButtonReadCounters_clicked();
    void on_checkBoxLogToCountTxt_clicked(bool checked);
    void on_checkBoxDecimalDisplay_clicked(bool checked);
    void on_checkBoxEnableCounter_clicked(bool checked);
    void on_comboBoxCounterSelection_currentIndexChanged(int index);
    void on_comboBoxPortSelection_currentIndexChanged(int index);
    void on_treeView_clicked(const QModelIndex& index);
    void Update();

protected:
    Ui::CPerformanceCounterWidgetClass* m_pUi;
    QStandardItemModel* m_pCounterModel = nullptr;
    std::vector<CELNDG_ResourceAccess*> m_vResourceAccess;
    CPC_List* m_pCounterList = nullptr;
    ChipsetFlags* m_pPlatformFlags = nullptr;
    PerfCounterSettings* m_pSettings = nullptr;
    bool m_bInitialized = false;
    int m_nClickedRow = 0;
    int m_nGroupIndex = 0;
    int m_nCounterIndex = 0;
    bool m_bRefreshingSelection = false;
    QTimer* m_pMonitorTimer = nullptr;
    bool m_bLimitedList = false;
    bool m_bStartAtInit = false;
    bool m_bConfigAtInit = false;
    bool m_bStaysInConsole = true;
    QString m_sConfigFileName;
    std::string m_sCountFileName;
};
