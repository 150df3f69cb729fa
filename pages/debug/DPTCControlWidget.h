// The "DPTC Control" page: the DPTC and STT parameters of the CPU dies whose DPTC control reports support,
// in a tree with a value editor and Set per settable parameter; in console mode forty options that set or
// print parameters and a CSV log of the PCB sensor temperatures that runs until "terminate.txt" appears.
#pragma once

#include "HVXWidget.h"

#include <QByteArray>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class QDoubleSpinBox;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class DPTCControlWidgetClass;
}

// One console option: the parameter with the same id.
struct DptcOption {
    QString option;
    QString help;
    std::uint32_t id = 0;
    double value = 0;
    bool set = false;
};

// One parameter row of the tree.
class DPTCItemWidget : public QWidget {
    Q_OBJECT

public:
    DPTCItemWidget(std::uint32_t handle, std::uint32_t id, QTreeWidget* tree, QTreeWidgetItem* group,
                   std::uint32_t support);
    void RefreshValue();

    QTreeWidgetItem* Item() const { return m_pItem; }
    QDoubleSpinBox* SpinBox() const { return m_pSpinBox; }
    QPushButton* SetButton() const { return m_pSetButton; }

public slots:
    void onSetPushButtonClicked();
    void on_spinBoxClock_valueChanged(double value);

private:
    std::uint32_t m_nHandle;
    std::uint32_t m_nId;
    std::uint32_t m_nSupport;
    QTreeWidgetItem* m_pItem;
    char m_Name[100] = {};
    QDoubleSpinBox* m_pSpinBox = nullptr;
    QPushButton* m_pSetButton = nullptr;
};

class CDPTCControlWidget : public HVXWidget {
    Q_OBJECT

public:
    static constexpr std::uint32_t kParameters = 40;
    static constexpr std::uint32_t kFirstSttParameter = 22;

    explicit CDPTCControlWidget(QWidget* parent = nullptr);
    ~CDPTCControlWidget() override;

    int GetToolId() const override { return 47; }
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;
    bool IsSupported() override;
    QString GetToolName() const { return GetName(); }
    QWidget* GetWidget() { return this; }

    bool WriteSensorLogHeader(std::uint32_t handle, std::FILE* file);
    void WriteSensorLogRow(std::uint32_t handle, std::FILE* file);
    bool TerminateRequested();

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;
    bool FindDptcDies();
    void BuildOptionTable();

    Ui::DPTCControlWidgetClass* ui;
    QString m_sStopFile;
    QTimer* m_pTimer = nullptr;
    std::vector<std::uint32_t> m_Dies;
    bool m_bSupported = false;
    int m_nSelectedDie = -1;
    std::vector<std::unique_ptr<DPTCItemWidget>> m_Items;
    std::vector<DptcOption> m_Options;
    std::vector<DptcOption> m_Requests;
    bool m_bLog = false;
    std::int32_t m_nLogInterval = 1;
    QString m_sLogFile;

protected slots:
    void on_comboBox_DeviceSelect_currentIndexChanged(int index);
    void GuiRefresh();
    void TimerUpdate();
};
