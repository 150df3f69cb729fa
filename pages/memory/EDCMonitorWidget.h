// The "Memory Monitor" page: the memory controller's performance counters per channel (event counters,
// clock counter, ECC or GECC counts, read and write EDC rates), sampled at a chosen rate and optionally
// logged; error-detection mode for GDDR5 devices; the microcode upload button.
#pragma once

#include <QString>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HVXWidget.h"

class QModelIndex;
class QResizeEvent;
class QStandardItemModel;
class QTimer;
struct DeviceData;

namespace Ui {
class CEDCMonitorWidgetClass;
}

class CEDCMonitorWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CEDCMonitorWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEDCMonitorWidget() override;

    int GetToolId() const override { return 36; }
    bool IsSupported() override;

    // The timer period of a rate text in samples a second: 1000 / rate, truncated (0 for a bad rate).
    static int IntervalForRate(const QString& rate);
    // Cell texts: a 64-bit counter ("0x" and at least 12 hexadecimal digits), a 32-bit error count ("0x" and
    // at least 5), a rate (6 significant digits).
    static QString CounterText(std::uint64_t value);
    static QString ErrorCountText(std::uint32_t value);
    static QString RateText(double value);
    // An EDC rate: errors x 1,000,000 (wrapping in 64 bits) / divisor as double; 0 for a zero divisor.
    static double EdcRate(std::uint64_t errors, std::uint64_t divisor);

    // For the tests.
    Ui::CEDCMonitorWidgetClass* Form() { return m_pUi.get(); }
    QStandardItemModel* Model() { return m_pModel; }
    QTimer* Timer() { return m_pTimer; }
    int Interval() const { return m_nInterval; }
    bool PerformanceMode() const { return m_bPerfMode; }
    bool ErrorDetectionMode() const { return m_bEdcMode; }
    bool Saving() const { return m_bSaving; }
    std::uint32_t Capabilities() const { return m_nCapabilities; }

public slots:
    void on_pushButtonARB_ERROR_clicked();
    void on_pushButtonSEQ_ERROR_clicked();
    void on_treeView_clicked(const QModelIndex& index);
    void on_pushButtonUploadUcode_clicked();
    void on_pushButtonStart_clicked();
    void on_pushButtonClear_clicked();
    void on_comboBoxSamplingInterval_currentIndexChanged(const QString& text);
    void on_pushButtonRefresh_clicked();
    void on_checkBoxSaveSamples_toggled(bool checked);
    void on_comboBoxEvent0_currentIndexChanged(int index);
    void on_comboBoxDeviceSelect_currentIndexChanged(int index);
    void on_comboSEQCOUNTER_A_currentIndexChanged(int index);
    void on_perfEventSelectComboBox_currentIndexChanged(int index);
    void on_perfEventTypeComboBox_currentIndexChanged(int index);
    void Update();
    void UpdateCounter(int index);

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FindSupportedDevices();
    DeviceData* Selected() const;
    void StopTimer();
    void ShowCounterEvents();
    void WriteLogHeader();
    void UpdatePerformance();
    QString TimeStamp() const;
    // Error-detection mode (EDCMonitorErrorDetection.cpp).
    void SetUpErrorDetection();
    void LockToDeviceChoice();
    void FillEventBoxes();
    void FitColumns();
    void FillCounterRows();
    void SetCounterEvent(std::uint32_t row, std::uint32_t event);
    void UpdateErrorDetection();
    void ClearErrorDetection();
    std::string ErrorDetectionColumns();
    QString EdcName(int (*get)(DeviceData*, std::uint32_t, std::uint32_t, char*, std::uint32_t), std::uint32_t tile,
                    std::uint32_t index, bool* ok = nullptr);

    std::unique_ptr<Ui::CEDCMonitorWidgetClass> m_pUi;
    std::vector<DeviceData*> m_devices;
    bool m_bSupported = false;
    std::uint32_t m_nSelected = 0;
    bool m_bSelected = false;
    QTimer* m_pTimer = nullptr;
    int m_nInterval = 1000;
    QStandardItemModel* m_pModel = nullptr;
    bool m_bPerfMode = false;
    bool m_bEdcMode = false;
    bool m_bBusy = false;
    int m_nSelectedRow = 0;
    std::uint32_t m_nCounters = 0;
    std::uint32_t m_nEvents = 0;
    std::uint32_t m_nChannels = 0;
    std::uint32_t m_nExtraRows = 0;
    std::uint32_t m_nCapabilities = 0;
    bool m_bCounterGroupsStarted = false;
    bool m_bSaving = false;
    std::ofstream m_log;
    // Error-detection mode: tiles, counters and error-rate fields per tile, and whether the set-up worked.
    std::uint32_t m_nTiles = 0, m_nEdcCounters = 0, m_nRateFields = 0;
    bool m_bReady = false;
};
