// The "CPU Clock" page: the current clock of every core of every die, with per-core and per-die targets.
#pragma once

#include "HVXWidget.h"

#include <QModelIndex>

#include <cstdint>
#include <map>
#include <vector>

class CoreClockItemWidget;
class QStandardItem;
class QTimer;
class QTreeWidgetItem;

namespace Ui {
class CCPUClockWidgetClass;
}

class CCPUClockWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CCPUClockWidget(QWidget* parent = nullptr);
    ~CCPUClockWidget() override;

    int GetToolId() const override { return 2; }
    // Claims no argument, so the shell never runs Execute for this page.
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool IsSupported() override;
    bool GetUsage(QStringList& lines) override;
    bool StaysInConsole() override { return false; }

    // Finds the dies once; later calls keep the list.
    void BuildDieList();
    // Appends the cores below handle to m_CoreHandles, depth first.
    void CollectCores(std::uint32_t handle);
    void BuildCoreTree();
    void RefreshCoreRows();

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

    Ui::CCPUClockWidgetClass* ui() const { return m_pUi; }

private slots:
    void onClkListModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void on_pushButtonClocksRefresh_clicked();
    void TimerUpdate();

protected:
    Ui::CCPUClockWidgetClass* m_pUi;
    QTimer* m_pUpdateTimer = nullptr;
    std::vector<std::uint32_t> m_Dies;
    // The core rows in creation order; the page owns them and the die rows.
    std::vector<CoreClockItemWidget*> m_CoreItems;
    std::map<QStandardItem*, QTreeWidgetItem*> m_ClockListItems;
    bool m_bSupported = false;
    std::vector<std::uint32_t> m_CoreHandles;
    // The die rows, which the page owns as well (the tree owns only the tree items).
    std::vector<CoreClockItemWidget*> m_DieItems;

private:
    void DeleteRows();
};
