// The "Ras Edc Count" page: which RAS error kinds the ticked blocks of a GPU report, clearing their
// counts, and logging them to a CSV file at a fixed interval.
#pragma once

#include "HVXWidget.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <vector>

class QStandardItemModel;
class QTimer;

namespace Ui {
class CRasEdcCountControlWidgetClass;
}

// The block and error-kind names; the empty text outside their tables.
QString RasIpBlockName(int index);
QString RasErrorKindName(int kind);

class CRasEdcCountControlWidget : public HVXWidget {
    Q_OBJECT

public:
    static constexpr int kBlocks = 15;
    static constexpr int kErrorKinds = 10;

    explicit CRasEdcCountControlWidget(QWidget* parent = nullptr);
    ~CRasEdcCountControlWidget() override;

    int GetToolId() const override { return 29; }
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap&) override { return true; }
    bool GetUsage(QStringList&) override { return true; }
    bool IsSupported() override;
    QString GetToolName() const { return GetName(); }
    QWidget* GetWidget() { return this; }

    QStringList GetSelectedIpNames() const;
    std::uint32_t GetSelectedIpMask() const;

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;
    void FindSupportedDevices();
    // The current device's second-generation handle; false when there is none.
    bool CurrentHandle(std::uint32_t& handle) const;
    void SetLoggingWidgetsEnabled(bool enabled);

    Ui::CRasEdcCountControlWidgetClass* ui;
    QByteArray m_sLogFile;
    std::vector<DeviceData*> m_Devices;
    bool m_bDevicesFound = false;
    int m_nCurrentDevice = 0;
    QStandardItemModel* m_pModel = nullptr;
    bool m_bLogStarted = false;
    std::uint32_t m_nLogIpMask = 0;
    QTimer* m_pTimer = nullptr;

protected slots:
    void on_comboBox_DeviceSelect_currentIndexChanged(int index);
    void GuiRefresh() {}
    void on_pushButton_selectLogFile_clicked();
    void on_pushButton_StartLog_clicked();
    void on_pushButton_clearEdc_clicked();
    void on_pushButton_refreshTable_clicked();
    void TimerUpdate();
};
