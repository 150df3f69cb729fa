// The "MC Quality Check Monitor" page: per channel the training and retraining counts, per sub-channel the
// training quality-check counters of a GDDR5 device, the quality-check size and enable, sampling and a
// comma-separated log.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HVXWidget.h"

class QStandardItemModel;
class QTimer;

namespace Ui {
class CMCQualityMonitorWidgetClass;
}

class CMCQualityMonitorWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CMCQualityMonitorWidget(QWidget* parent = nullptr);
    ~CMCQualityMonitorWidget() override;

    int GetToolId() const override { return 35; }
    bool IsSupported() override;

    // The text of a value read with the given status: counter 1 and the counts decimal, counter 2 "0x" and
    // eight digits, counters 3 and 4 "0x" and the digits; "####" for a failed read.
    static QString ValueText(int counter, std::int32_t status, std::uint32_t value);

    Ui::CMCQualityMonitorWidgetClass* Form() { return m_pUi.get(); }
    QStandardItemModel* TrainingTable() { return m_pTraining; }
    QStandardItemModel* FailureTable() { return m_pFailures; }
    QTimer* Timer() { return m_pTimer; }
    int Period() const { return m_nPeriod; }
    const std::string& LogPath() const { return m_logPath; }

public slots:
    void on_checkBoxEnableQualityCheck_clicked(bool checked);
    void on_pushButtonQualityCheckSizeApply_clicked();
    void on_comboBoxSamplingInterval_currentIndexChanged(const QString& text);
    void on_checkBoxSaveSamples_toggled(bool checked);
    void on_pushButtonLogFile_clicked();
    void on_pushButtonRefresh_clicked();
    void on_pushButtonReset_clicked();
    void on_pushButtonStart_clicked();
    void on_comboBoxDeviceSelect_currentIndexChanged(int index);
    void TimerUpdate();

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

private:
    void FindSupportedDevices();
    DeviceData* Selected() const;
    void RebuildTables();
    void WriteLogHeader();
    QString ChannelName(bool sub, std::uint32_t index);

    std::unique_ptr<Ui::CMCQualityMonitorWidgetClass> m_pUi;
    std::vector<DeviceData*> m_devices;
    bool m_bSupported = false;
    std::uint32_t m_nSelected = 0;
    bool m_bSelected = false;
    bool m_bReady = false;
    std::uint32_t m_nChannels = 0, m_nSubChannels = 0;
    int m_nPeriod = 1000;
    QTimer* m_pTimer = nullptr;
    bool m_bSaving = false;
    std::string m_logPath;
    std::ofstream m_log;
    QStandardItemModel* m_pTraining = nullptr;
    QStandardItemModel* m_pFailures = nullptr;
};
