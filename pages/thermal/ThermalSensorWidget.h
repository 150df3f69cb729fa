// The "Thermal Sensors" page: every temperature, fan, voltage, current, activity and clock sensor the
// catalogue finds on the machine's graphics devices, in a table and a tree, sampled on a timer, plotted
// in a graph dialog and written to a sample file and two summary logs; also a console mode.
#pragma once

#include "HVXWidget.h"
#include "RemoteChannels.h"
#include "api/Vestrel.h"

#include <QModelIndex>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CELNDG_I2C;
class CListUIQT;
class CThermalBase;
class CThermalLogSetup;
class QStandardItemModel;
class QTimer;
class QTreeWidgetItem;
class SensorGraph;

namespace Ui {
class CThermalSensorWidgetClass;
}

struct ThermalDeviceEntry {
    DeviceData* handle = nullptr;
    std::uint32_t mq2 = 0;
};

// Running minimum, maximum and change count of one summary value.
struct SummaryStat {
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    std::uint32_t previous = 0;
    std::uint32_t current = 0;
    std::uint32_t changes = 0;
    bool valid = false;
    void Update(std::uint32_t value);
};

struct DeviceSummaryStats {
    enum Block { SCLK, MCLK, PCIE_WIDTH, PCIE_SPEED, DCLK, VCLK, EVCLK, ECCLK, ECLK, ACLK, SAMCLK, BLOCKS };
    SummaryStat stats[BLOCKS];
    bool hasDclkVclk = false;
    bool hasEvclkEcclk = false;
    bool hasEclk = false;
    bool hasAclk = false;
    bool hasSamclk = false;
};

class CThermalSensorWidget : public HVXWidget {
    Q_OBJECT

public:
    // stopPort: where the console logging listens for its stop (the program's 7997; 0 lets the system choose).
    explicit CThermalSensorWidget(QWidget* parent = nullptr, int suppressGeneric = 0,
                                  quint16 stopPort = hvx::app::kStopPort);
    ~CThermalSensorWidget() override;

    int GetToolId() const override { return 6; }
    bool IsSupported() override;

    bool Parse(const QStringList& arguments) override;
    bool Execute(const DeviceInstanceMap& instances) override;
    bool GetUsage(QStringList& lines) override;

    void DetectDevices();
    void ApplySensorSelection();

    // The catalogue (one device; tree items under parent when given).
    static void AddDeviceSensors(CThermalSensorWidget* page, DeviceData* device, std::uint32_t mq2, int index,
                                 QTreeWidgetItem* parent);
    static void AddAcceleratorSensors(CThermalSensorWidget* page, DeviceData* device, int index,
                                      QTreeWidgetItem* parent, std::uint32_t asicType);

    // The logs.
    void WriteSample(std::FILE* file, std::string& status, bool csv);
    bool WriteSampleHeader();
    void WriteSummaryHeader();
    void WriteSummarySample();
    void WriteGNBSummary(bool append);

    // The sensor-list file: enables the listed sensors; false when the file cannot be read.
    bool LoadSensorList(const std::string& fileName);
    // Writes the active sensors as a sensor-list file; false when it cannot be written.
    bool ExportSensorList(const std::string& fileName);
    // One line of a sensor-list file; false when it does not match the grammar.
    static bool ParseSensorListLine(const std::string& line, int& index, std::string& name);

    // The ASIC type of a device from its device and revision ids.
    static std::uint32_t AsicTypeOf(DeviceData* device);

    void OpenStopListener();
    virtual bool CheckStopRequest();

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override;

    // The file-open failure of one log file, written once per monitoring run.
    void WarnUnopenedFile(const std::string& fileName);

    std::unique_ptr<Ui::CThermalSensorWidgetClass> m_ui;
    CThermalLogSetup* m_pLogSetup = nullptr;
    QTimer* m_pTimer = nullptr;
    QTimer* m_pGraphTimer = nullptr;
    QTimer* m_pLogTimer = nullptr;
    QStandardItemModel* m_pModel = nullptr;
    int m_nSuppressGeneric = 0;
    std::vector<CThermalBase*> m_Sensors;
    std::vector<CThermalBase*> m_Selected;
    std::vector<CThermalBase*> m_Catalogue;
    std::vector<CThermalBase*> m_Owned; // every sensor object made for the page, deleted once
    std::vector<CELNDG_I2C*> m_I2C;
    std::vector<ThermalDeviceEntry> m_Devices;
    int m_nSelectedRow = 0;
    bool m_bDevicesPresent = false;
    int m_nInterval = 1000;
    bool m_bSkipSmcMessage = false;
    bool m_bAllEnabled = false;
    std::string m_sSampleFile = "samples.csv";
    std::string m_sSummaryLog = "summarylog.csv";
    std::string m_sGNBSummaryLog = "gnbsummary.log";
    int m_nStartMinutes = 0;
    std::string m_sStartDate;
    std::string m_sStartTime;
    std::vector<DeviceSummaryStats> m_Summary;
    bool m_bFirstSummarySample = true;
    bool m_bFirstGNBSample = true;
    std::int64_t m_nSummarySamples = 0;
    std::int64_t m_nGNBSamples = 0;
    CListUIQT* m_pList = nullptr;
    struct ConsoleRequest {
        bool active = false;
        bool summaryLoop = false;
        bool gnbLoop = false;
        bool append = false;
        bool exportList = false;
        std::string exportFile;
        bool logSensors = false;
        std::string sensorListFile;
        bool logRdi = false;
        bool logRdiAverage = false;
        bool csv = true;
        bool avgMinMax = false;
    } m_Console;
    SensorGraph* m_pGraph = nullptr;
    std::unique_ptr<hvx::app::StopListener> m_pStopListener;
    quint16 m_nStopPort;
    std::vector<std::string> m_Warned; // files whose open failure this run has reported
    bool m_bConsoleActive = false;     // console mode running (the summary writers work without the check box)

private slots:
    void on_checkBoxTMONSWAvg_clicked(bool flag);
    void on_pushButtonSensorList_clicked();
    void on_checkBoxPlotSensor_clicked(bool checked);
    void on_pushButtonGraph_clicked();
    void on_checkBoxSaveSamples_clicked(bool checked);
    void on_pushButtonSetLogFile_clicked();
    void on_pushButtonEnableAll_clicked();
    void on_treeView_clicked(const QModelIndex& index);
    void on_checkBoxEnableSensor_clicked(bool checked);
    void on_comboBoxSamplingFreq_currentIndexChanged(const QString& text);
    void on_pushButtonClear_clicked();
    void on_pushButtonStart_clicked();
    void Update();
    void UpdateGraph();
    void LogPState();

private:
    // Takes ownership of a sensor the catalogue keeps.
    void Keep(CThermalBase* sensor);
    // The keep step: a tree item per candidate under heading (when given), the readable ones kept.
    void KeepCandidates(std::vector<CThermalBase*>& candidates, QTreeWidgetItem* heading);
    void DeleteSensors();
    void RefreshSensorChecks();
    void SetRunControlsEnabled(bool enabled);
    // Console loops (summary and GNB summary): true when a stop request ended them.
    bool WaitWithStopPolls(int milliseconds);
    bool RunSensorLogging();
    bool RunSummaryLoop();
    bool RunGNBSummaryLoop();
    // Reports a console file that could not be opened.
    static void ReportConsoleFile(const char* what, const std::string& fileName, int error);
};
