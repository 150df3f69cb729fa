// The "Memory Margining" page: device choice, the margining limits and check boxes, the start sequence
// with its workload program, and the plot action over the result file.
#pragma once

#include <QThread>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HVXWidget.h"
#include "memory/MarginingRun.h"

class QIntValidator;
struct DeviceData;

namespace Ui {
class CMemoryMarginWidget;
}

// Starts the workload program (the whole command text is the program's name) and waits for it.
class WorkloadThread : public QThread {
    Q_OBJECT

public:
    using QThread::QThread;
    std::string command;

protected:
    void run() override;
};

class CMemoryMarginingUI : public HVXWidget {
    Q_OBJECT

public:
    explicit CMemoryMarginingUI(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMemoryMarginingUI() override;

    int GetToolId() const override { return 51; }
    bool IsSupported() override;

    // The margining procedure of the start button: 1 when the counters could not be set up, else 0.
    int RunMarginTest(std::int32_t phaseLimit, std::int32_t gpuVrefLimit, std::int32_t dramVrefLimit,
                      std::int32_t threshold);

    // For the tests.
    Ui::CMemoryMarginWidget* Form() { return m_pUi.get(); }
    const std::vector<DeviceData*>& SupportedDevices() const { return m_devices; }
    std::uint32_t ChannelCount() const { return m_nChannels; }
    std::uint32_t SelectedDevice() const { return m_nSelected; }
    const hvx::memory::MarginingRun& Run() const { return m_run; }
    WorkloadThread* Workload() { return m_pWorkload; }

public slots:
    void on_StartMarginTestButton_clicked();
    void on_PlotDiagram_clicked();
    void on_SelectDeviceComboBox_currentIndexChanged(int index);
    void on_RXCheckBox_toggled(bool checked);
    void on_TXCheckBox_toggled(bool checked);
    void on_RunToMaxCheckBox_toggled(bool checked);

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

private:
    void FindSupportedDevices();
    DeviceData* Selected() const;

    std::unique_ptr<Ui::CMemoryMarginWidget> m_pUi;
    QIntValidator* m_pStepValidator = nullptr;
    QIntValidator* m_pThresholdValidator = nullptr;
    std::vector<DeviceData*> m_devices;
    bool m_bSupported = false;
    std::uint32_t m_nSelected = 0;
    std::uint32_t m_nChannels = 0;
    bool m_bRxOnly = false, m_bTxOnly = false, m_bRunToMax = false;
    char m_asicType[16] = {};
    WorkloadThread* m_pWorkload = nullptr;
    hvx::memory::MarginingRun m_run;
};
