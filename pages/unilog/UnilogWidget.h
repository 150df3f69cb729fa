// The unified log page (tool id 50): the form, the four selection trees, the setup files, the GUI run and
// the console operations; the log's core does the work without widgets.
#pragma once

#include "HVXWidget.h"
#include "UnilogCore.h"
#include "common/DeviceFilter.h"

#include <QFile>
#include <QString>

#include <memory>

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class UnilogWidgetClass;
}

// The device filter is a stateless mix-in of every page that keeps its own device list.
class UnilogWidget : public HVXWidget, public DeviceFilter, public UnilogHost {
    Q_OBJECT

public:
    explicit UnilogWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(), bool restricted = false);
    ~UnilogWidget() override;

    int GetToolId() const override { return 50; }
    bool IsSupported() override { return FindDevices(); }
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;

    // The page's names for the core's operations.
    UnilogCore& Core() { return m_core; }
    bool FindDevices() { return m_core.FindDevices(); }
    bool Execute() { return m_core.Execute(); }
    bool LoadSetup() { return m_core.LoadSetup(); }
    bool InitializeDataInterfaces(const QString& name) { return m_core.InitializeDataInterfaces(name); }
    void LogTick() { m_core.LogTick(); }
    void ReadSample() { m_core.ReadSample(); }
    int OpenLogFile() { return m_core.OpenLogFile(); }
    bool CheckStopFile() { return m_core.CheckStopFile(); }

    // Trees.
    bool FillTrees();
    void SetTreeHeader(UnilogTree& tree);
    void ResetTreeItems();
    void SetToolTips(bool on);
    void OnTreeItemExpandedChanged(QTreeWidgetItem* item, int state);
    // Setup files.
    void SaveSetup();

    bool IsRunning() const { return m_running; }
    bool SettingsChanged() const { return m_settingsChanged; }
    Ui::UnilogWidgetClass* Form() const { return m_ui.get(); }
    QTimer* Timer() const { return m_timer; }

    // UnilogHost.
    void ShowCell(UnilogParameter& parameter, int column, const QString& text) override;
    void StopGuiRun() override;
    bool LoadSetupGui() override;

public slots:
    void ProcessRemoteCommand(const QByteArray& message) override;
    void on_buttExpansion_clicked();
    void on_chkboxToolTipsEn_stateChanged(int state);
    void on_chkboxLogSysInfoEn_stateChanged(int state);
    void on_lineLogFile_textEdited(const QString& text);
    void on_buttStart_clicked();
    void on_treeChip_itemCollapsed(QTreeWidgetItem* item);
    void on_treeChip_itemExpanded(QTreeWidgetItem* item);
    bool on_buttLogSetup_clicked();
    void on_treeFreq_itemCollapsed(QTreeWidgetItem* item);
    void on_treeFreq_itemExpanded(QTreeWidgetItem* item);
    void on_treeThermal_itemCollapsed(QTreeWidgetItem* item);
    void on_treeVolt_itemExpanded(QTreeWidgetItem* item);
    void on_treeVolt_itemCollapsed(QTreeWidgetItem* item);
    void on_treeThermal_itemExpanded(QTreeWidgetItem* item);
    void on_cmbLogPeriod_currentIndexChanged(const QString& text);
    void on_buttHelp_clicked();
    void UnilogTimerUpdate();

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

private:
    void EnableRunControls(bool on);
    void ExpandAllTrees();

    std::unique_ptr<Ui::UnilogWidgetClass> m_ui;
    UnilogCore m_core;
    QTimer* m_timer = nullptr;
    bool m_running = false;
    bool m_tracking = true;
    bool m_settingsChanged = false;
};
