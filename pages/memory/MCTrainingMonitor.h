// The "MC Training Monitor" page: the memory controller's longest MCLK training time and the XCLK period
// of a GDDR5 device, sampled at a chosen rate (with the SMU's accumulator and sample messages on newer SMU
// generations), reset on demand and optionally logged.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HVXWidget.h"

class QTimer;

namespace Ui {
class CMCTrainingMonitorClass;
}

class CMCTrainingMonitor : public HVXWidget {
    Q_OBJECT

public:
    explicit CMCTrainingMonitor(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMCTrainingMonitor() override;

    int GetToolId() const override { return 34; }
    bool IsSupported() override;

    // One sample; warnings only when asked for.
    void Update(bool warnings);

    Ui::CMCTrainingMonitorClass* Form() { return m_pUi.get(); }
    QTimer* Timer() { return m_pTimer; }
    int Period() const { return m_nPeriod; }

public slots:
    void on_checkBoxSaveSamples_toggled(bool checked);
    void on_comboBoxSamplingInterval_currentIndexChanged(const QString& text);
    void on_comboBoxDeviceSelect_currentIndexChanged(int index);
    void on_pushButtonRefresh_clicked();
    void on_pushButtonReset_clicked();
    void on_pushButtonStart_clicked();
    void TimerUpdate();

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

private:
    void FindSupportedDevices();
    DeviceData* Selected() const;
    void StopTimer();
    void WriteLogHeader();
    // A sample warning: at most one box at a time; ticks go on meanwhile.
    void Warn(const QString& text);

    std::unique_ptr<Ui::CMCTrainingMonitorClass> m_pUi;
    std::vector<DeviceData*> m_devices;
    bool m_bSupported = false;
    std::uint32_t m_nSelected = 0;
    bool m_bSelected = false;
    QTimer* m_pTimer = nullptr;
    int m_nPeriod = 5000;
    bool m_bReadable = false;
    bool m_bNewerSmu = false;
    bool m_bSmuActive = false;
    bool m_bDriverSampling = false;
    bool m_bAccumulatorSent = false;
    bool m_bInitialised = false;
    bool m_bSaving = false;
    bool m_bWarningOpen = false;
    std::ofstream m_log;
};
