// The "SMU Debug Control" page: every device with an SMU firmware test-message catalogue in a tree, its
// messages, typed argument widgets, send and the firmware's response; and the same from the console.
#pragma once

#include "HVXWidget.h"
#include "InputParameterUI.h"

#include <QListWidgetItem>
#include <QTreeWidgetItem>

#include <cstdint>
#include <memory>
#include <vector>

class QHBoxLayout;
class QTimer;

namespace Ui {
class CSmuDebugControlWidgetClass;
}

// One device of the page's device tree; owns its children.
struct SmuDeviceNode {
    SmuDeviceNode(std::uint32_t handle, std::int32_t kind, std::int32_t index);
    // Reads the node's subtree depth first; false when the node's children cannot be read.
    bool BuildChildren();

    std::vector<SmuDeviceNode> children;
    std::int32_t kind;
    QString name;
    std::int32_t index;
    std::uint32_t handle;
};

class CDeviceTreeWidgetItem : public QTreeWidgetItem {
public:
    CDeviceTreeWidgetItem(const QString& text, int type, const SmuDeviceNode& node);
    ~CDeviceTreeWidgetItem() override = default;
    const SmuDeviceNode& Node() const { return m_Node; }

private:
    SmuDeviceNode m_Node;
};

class CSmuMessageListWidgetItem : public QListWidgetItem {
public:
    CSmuMessageListWidgetItem(std::uint32_t id, const QString& name, const QString& description, bool hasOutput);
    std::uint32_t id;
    QString name;
    QString description;
    bool hasOutput;
    std::vector<std::unique_ptr<CInputParameterUI>> arguments;
};

class CSmuDebugControlWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CSmuDebugControlWidget(QWidget* parent = nullptr);
    ~CSmuDebugControlWidget() override;

    int GetToolId() const override { return 45; }
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;
    bool IsSupported() override;

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

    bool CollectSmuDevices();
    void AddDeviceItems(const SmuDeviceNode& node, QTreeWidgetItem* parent);
    QHBoxLayout* GetArgumentLayout(int index) const;
    // The first selected device and message; null when none.
    const SmuDeviceNode* SelectedDevice() const;
    CSmuMessageListWidgetItem* SelectedMessage() const;

    // Console: the counted CPU nodes (depth first) with their paths, and a device by number.
    void CountCpuNodes(const SmuDeviceNode& node, const QString& path,
                       std::vector<std::pair<const SmuDeviceNode*, QString>>& out) const;
    std::uint32_t DeviceHandleOf(std::uint32_t number, bool& found) const;

    Ui::CSmuDebugControlWidgetClass* ui;
    std::unique_ptr<SmuDeviceNode> m_pRoot;
    std::vector<std::uint32_t> m_GraphicsHandles;
    std::vector<SmuDeviceNode> m_GraphicsNodes;
    bool m_bSupported = false;

    bool m_bListDevices = false, m_bListMessages = false, m_bHelp = false, m_bSend = false;
    std::uint32_t m_nDevice = 0xFFFFFFFFu;
    bool m_bDeviceValid = false;
    QString m_MessageName;
    std::uint32_t m_nArgument = 0;
    bool m_bArgumentValid = true;

    QTimer* m_pTimer = nullptr;

protected slots:
    void on_treeWidget_Devices_itemSelectionChanged();
    void on_listWidget_SmuMessage_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_pushButton_Apply_released();
    void on_pushButton_Refresh_released();
    void on_checkBox_AutoRefresh_clicked(bool checked);
    void AutoRefresh();
};
