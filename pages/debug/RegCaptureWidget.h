// The "QRIX" page: register capture of one device at a fixed rate into a capture file, comparison with a
// golden file into a CSV report, and the text dump of a capture file; and the same from the console.
#pragma once

#include "HVXWidget.h"
#include "WidgetState.h"

#include <atomic>
#include <string>
#include <vector>

class QTextDocument;
class QTimer;

namespace Ui {
class CRegCaptureWidgetClass;
}

// Process-wide: true until the console's stop word arrives.
extern std::atomic<bool> gbKeepCapturing;

class CRegCaptureWidget : public HVXWidget {
    Q_OBJECT

public:
    CRegCaptureWidget(QWidget* parent, const std::string& appVersion);
    explicit CRegCaptureWidget(QWidget* parent = nullptr) : CRegCaptureWidget(parent, "0.1.2") {}
    ~CRegCaptureWidget() override;

    int GetToolId() const override { return 25; }
    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;
    bool IsSupported() override;

    // Fills m_Devices once with the devices that answer the capture probe.
    void FindSupportedDevices();
    // One periodic sample of the current device (the GUI timer and the console timer thread).
    void TakeSample();

    // The console's stop word is read from this descriptor (standard input by default).
    void SetInputDescriptor(int fd) { m_nInputFd = fd; }

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

    void SaveWidgetStates() { ::SaveWidgetStates(m_WidgetStates); }
    void RestoreWidgetStates() { ::RestoreWidgetStates(m_WidgetStates); }
    // Stops a running capture as the Stop button does.
    void StopCapture();
    void AppendLog(const QString& text);
    DeviceHandle CurrentHandle() const;
    static int IntervalOf(const QString& rate);
    static QString LastErrorText(int size);
    // Shows a file's last path component with the full path as tool tip.
    static void ShowFile(class QLabel* label, const QString& path);

    friend class QRixTimerThread;

    QTimer* m_pTimer;
    std::vector<DeviceHandle> m_Devices;
    int m_nCurrentDevice = 0;
    Ui::CRegCaptureWidgetClass* ui;
    bool m_bDevicesFound = false;
    std::string m_sAppVersion;
    QTextDocument* m_pLogDocument;
    QString m_sLog;
    int m_nFailedSamples = 0;
    int m_nFailedSampleLimit = 50;
    std::atomic<int> m_nSampleCount{0};
    std::string m_sOutputFile;
    std::string m_sReportFile;
    bool m_bInputLoaded = false;
    bool m_bGoldenLoaded = false;
    std::vector<WidgetState> m_WidgetStates;
    int m_nMaxCount = 0;
    std::string m_sInputFile;
    std::string m_sGoldenFile;
    bool m_bConsoleMode = false;
    int m_nInputFd = 0;

protected slots:
    void on_pushButtonSelectReportFile_clicked();
    void on_pushButtonSelectOutputFile_clicked();
    void on_pushButtonDumpLog_clicked();
    void on_comboBoxCaptureInterval_currentIndexChanged(const QString& text);
    void on_pushButtonGenerateReport_clicked();
    void on_pushButtonOpenGoldenRegistersFile_clicked();
    void on_pushButtonCaptureStartStop_clicked();
    void on_pushButtonOpenPredefinedRegistersFile_clicked();
    void on_comboBoxDeviceSelect_currentIndexChanged(int index);
    void TimerUpdate();
};

// The console's sampling thread: one sample per interval until the stop word, the sample limit or the
// failure limit.
class QRixTimerThread {
public:
    CRegCaptureWidget* m_pPage = nullptr;
    int m_nIntervalMs = 1000;
    int m_nMaxCount = 0;
    void run();
};

// The console's stop-word thread: reads one word (or the end of input) and clears gbKeepCapturing.
class QRixWaitThread {
public:
    explicit QRixWaitThread(int fd);
    ~QRixWaitThread();
    QRixWaitThread(const QRixWaitThread&) = delete;
    QRixWaitThread& operator=(const QRixWaitThread&) = delete;
    void run();
    // Ends run() from another thread without clearing the flag.
    void Cancel();

private:
    int m_fd;
    int m_wake[2] = {-1, -1};
};
