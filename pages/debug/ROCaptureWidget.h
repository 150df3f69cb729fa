// The "RO Capture" page: the ring-oscillator types of a device with their configuration and enable
// count, timed logging into a directory, a settings file, and the same as a console command.
#pragma once

#include "HVXWidget.h"
#include "WidgetState.h"

#include <QModelIndex>
#include <QString>

#include <cstdint>
#include <vector>

class QStandardItemModel;
class QTimer;

namespace Ui {
class CROCaptureWidgetClass;
}

class CROCaptureWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CROCaptureWidget(QWidget* parent = nullptr);
    ~CROCaptureWidget() override;

    int GetToolId() const override { return 28; }
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;
    bool IsSupported() override;

    // The settings file: true when the whole content was set / every row was applied.
    bool SaveSettingsFile(const QString& path);
    bool LoadSettingsFile(const QString& path);

    // Page operations (also used by the settings file and the console).
    void FindSupportedDevices();
    void FillRingTypeList();
    void RefreshRingTypeColumns();
    void ShowRingTypeSettings();
    void ApplyRingTypeSelection();
    void SaveWidgetStates();
    void DisableWidgets();
    void RestoreWidgetStates();

    // Views for tests.
    Ui::CROCaptureWidgetClass* Form() const { return ui; }
    QStandardItemModel* RingTypeModel() const { return m_pROTypeModel; }
    QTimer* Timer() const { return m_pTimer; }
    const std::vector<DeviceHandle>& Devices() const { return m_Devices; }
    int CurrentDevice() const { return m_nCurrentDevice; }
    std::int64_t SampleCount() const { return m_nSampleCount; }
    // The label of one timer sample: "MM.dd.yyyy-" then "hh:mm:ss.zzz" of the given local time.
    static QByteArray SampleLabel(const class QDateTime& when);

public slots:
    void on_pushButtonLoadSettings_clicked();
    void on_pushButtonSaveSettings_clicked();
    void on_pushButtonROSENCounterApplyToAll_clicked();
    void on_comboBoxROSEnableCounter_activated(const QString& text);
    void on_comboBoxROSConfig_activated(int index);
    void on_treeViewROTypeSelect_clicked(const QModelIndex& index);
    void on_pushButtonCaptureStartStop_clicked();
    void on_pushButtonDeselectAllROType_clicked();
    void on_pushButtonSelectAllROType_clicked();
    void on_comboBoxDeviceSelect_currentIndexChanged(int index);
    void on_pushButtonSelectDataOutputDirectory_clicked();
    void TimerUpdate();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

private:
    DeviceHandle Handle() const;
    // Selects a device index in the device box (the list rebuilt) without announcing twice.
    void SelectDevice(int index);
    void SetCheck(int row, bool checked);
    // Changes the working directory (unchanged when that fails) and shows it.
    void ChangeDirectory(const QString& directory);

    Ui::CROCaptureWidgetClass* ui;
    QTimer* m_pTimer;
    std::int64_t m_nSampleCount = 0;
    QStandardItemModel* m_pROTypeModel;
    std::vector<DeviceHandle> m_Devices;
    bool m_bDevicesFound = false;
    int m_nCurrentDevice = -1;
    std::vector<WidgetState> m_WidgetStates;
    bool m_bInitialized = false;
    int m_nCurrentROType = -1;

    // Console.
    bool m_bStartCapture = false;
    int m_nConsoleDevice = 0;
    bool m_bConsoleDeviceSet = false;
    bool m_bKeepDeviceOnLoad = false; // a settings load keeps the device (the console's explicit -i=)
    QString m_sTargetDirectory;
    bool m_bConfigFile = false;
    QString m_sConfigFile;
    bool m_bRingType = false;
    QString m_sRingType;
    bool m_bROConfig = false;
    QString m_sROConfig;
    int m_nEnableCount = 32;
    bool m_bSampleIntervalSet = false;
    int m_nSampleInterval = 1000;
    std::int64_t m_nSampleTarget = 2147483648LL;
};
