// The thermal sensor page's test fixture: a stand-in for the page's library calls with scripted devices,
// the page with its inner state in reach, an offscreen application with a temporary working directory
// and recorded dialogs, and the CSV check run through Python's csv module.
#pragma once

#include "../clock/ClockPageFixture.h"
#include "thermal/ThermalFlatCalls.h"
#include "thermal/ThermalPageLibrary.h"
#include "thermal/ThermalSensorWidget.h"
#include "ui_ThermalSensorWidget.h"

#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace hvx::test {

// One scripted graphics device as the page's library calls see it.
struct FakeThermalDevice {
    std::uint32_t deviceId = 0x73A0; // Tarsa21
    std::uint32_t revision = 0;
    std::uint32_t kind = 0;
    std::uint32_t family = 16;
    std::string board = "P659";
    bool boardFails = false;
    bool mq2Fails = false;
    bool dpmActive = true;
    bool realTime = true;             // CLOCK_RealTimeClockInfo answers non-zero
    std::uint32_t engine = 150000;    // 1500 MHz in 10 kHz units
    std::uint32_t memory = 100000;
    std::int32_t realTimeFirst = 1400, realTimeSecond = 900;
    std::uint32_t levels[3] = {3, 2, 1};
    std::uint32_t activities[3] = {40, 30, 20};
    std::uint32_t stateRegister = 0;
    std::uint32_t activityRegister = 0;
    std::uint32_t speed = 4;
    bool speedFails = false;
    std::uint32_t width = 16;
    bool widthFails = false;
    // Display counters: controllers query status, counts, names.
    int controllersStatus = 0;
    std::uint32_t controllers = 2;
    std::uint32_t counters = 2;
    std::vector<std::string> counterNames = {"vblank", ""}; // "" leaves the name query failing
    std::uint32_t commonCounters = 1;
    // Decoder status answers for items 2, 3, 4 (status 0) unless joqFails.
    bool joqFails = false;
    std::uint32_t joq[5] = {0, 0, 1, 0, 1};
    std::uint32_t joqCounter = 7;
    bool jezOk = false;
    std::set<std::uint32_t> clocksOn = {6, 7};    // CLOCK_QueryClock bit 0
    std::map<std::uint32_t, std::uint32_t> clocks = {{4, 50000}, {5, 60000}, {6, 70000}, {7, 80000}, {8, 90000}};
    std::uint32_t activity = 4250; // DEVICE_GetStatus 3
    bool activityFails = false;
};

class FakeThermalLibrary : public ThermalPageLibrary {
public:
    std::vector<FakeThermalDevice> devices;
    std::vector<std::string> calls; // the counter and control calls, in order
    std::size_t cursor = 0;

    static DeviceData* handleOf(std::size_t i) { return reinterpret_cast<DeviceData*>(0x1000 + 0x100 * i); }
    FakeThermalDevice* find(DeviceData* handle);

    int32_t EnumerateDevices(DeviceData** device) override;
    int32_t GetMQ2HandleFromDevice(DeviceData* device, uint32_t* mq2) override;
    int32_t GetDeviceInfo(DeviceData* device, uint32_t item, uint32_t* value) override;
    int32_t GetVBIOSInfo(DeviceData* device, uint32_t item, char* buffer, uint32_t length) override;
    int32_t GetISRNumber(DeviceData* device, uint32_t* first, uint32_t* second) override;
    int32_t MMRegRead32(DeviceData* device, uint32_t index, uint32_t* value) override;
    int32_t DEVICE_GetStatus(DeviceData* device, uint32_t item, uint32_t* value) override;
    int32_t CLOCK_RealTimeClockInfo(DeviceData* device) override;
    int32_t CLOCK_GetRealTimeClockInfo(DeviceData* device, int32_t* first, int32_t* second, uint32_t flags) override;
    int32_t CLOCK_GetClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t flags) override;
    int32_t CLOCK_GetClocks(DeviceData* device, uint32_t* engine, uint32_t* memory, uint32_t flags) override;
    int32_t CLOCK_GetDPMStatus(DeviceData* device, int32_t component, int32_t query, uint32_t* value) override;
    int32_t CLOCK_QueryClock(DeviceData* device, uint32_t id, uint32_t* capability) override;
    int32_t PCIE_GetDebugStatus(DeviceData* device, uint32_t item, uint32_t* value, uint32_t word) override;
    int32_t JOQ_GetJOQCLK(DeviceData* device, uint32_t* vclk, uint32_t* dclk) override;
    int32_t JOQ_GetJOQStatus(DeviceData* device, uint32_t item, uint32_t* value) override;
    int32_t JOQ_GetCounter(DeviceData* device, uint32_t counter, uint32_t* value) override;
    int32_t JOQ_SetJOQControl(DeviceData* device, uint32_t command) override;
    int32_t JEZ_UpdateJEZPLL(DeviceData* device, uint32_t enable) override;
    int32_t JEZ_GetJEZCLK(DeviceData* device, uint32_t* evclk, uint32_t* ecclk) override;
    int32_t DC_SetSWCounterStatus(DeviceData* device, uint32_t on) override;
    int32_t DC_GetNoOfControllers(DeviceData* device, uint32_t* count) override;
    int32_t DC_GetNoOfCounters(DeviceData* device, uint32_t* count) override;
    int32_t DC_GetCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length) override;
    int32_t DC_RefreshCounters(DeviceData* device, uint32_t controller) override;
    int32_t DC_ReadCounter(DeviceData* device, uint32_t controller, uint32_t counter, uint32_t* value) override;
    int32_t DC_EnableCounter(DeviceData* device, uint32_t controller, uint32_t on) override;
    int32_t DC_ResetCounter(DeviceData* device, uint32_t controller) override;
    int32_t DC_GetNoOfCommonCounters(DeviceData* device, uint32_t* count) override;
    int32_t DC_GetCommonCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length) override;
    int32_t DC_RefreshCommonCounters(DeviceData* device) override;
    int32_t DC_ReadCommonCounter(DeviceData* device, uint32_t counter, uint32_t* value) override;
    int32_t DC_EnableCommonCounter(DeviceData* device, uint32_t on) override;
    int32_t DC_ResetCommonCounter(DeviceData* device) override;
    int32_t VCTF_SetTemperatureConfig(DeviceData* device, uint32_t item, uint32_t value) override;
    int32_t I2C_RequestLock(DeviceData* device) override;
    int32_t I2C_ReleaseLock(DeviceData* device) override;

private:
    void note(const std::string& call, DeviceData* device);
};

// The page with its inner state in reach.
class TestThermalPage : public CThermalSensorWidget {
public:
    explicit TestThermalPage(int suppressGeneric = 0, quint16 stopPort = 0)
        : CThermalSensorWidget(nullptr, suppressGeneric, stopPort)
    {
    }
    using CThermalSensorWidget::DeinitializeGUI;
    using CThermalSensorWidget::InitializeGUI;
    using CThermalSensorWidget::m_bConsoleActive;
    using CThermalSensorWidget::m_bFirstGNBSample;
    using CThermalSensorWidget::m_bFirstSummarySample;
    using CThermalSensorWidget::m_Catalogue;
    using CThermalSensorWidget::m_Console;
    using CThermalSensorWidget::m_Devices;
    using CThermalSensorWidget::m_I2C;
    using CThermalSensorWidget::m_nGNBSamples;
    using CThermalSensorWidget::m_nInterval;
    using CThermalSensorWidget::m_nSelectedRow;
    using CThermalSensorWidget::m_nSummarySamples;
    using CThermalSensorWidget::m_pGraph;
    using CThermalSensorWidget::m_pGraphTimer;
    using CThermalSensorWidget::m_pList;
    using CThermalSensorWidget::m_pLogSetup;
    using CThermalSensorWidget::m_pModel;
    using CThermalSensorWidget::m_pTimer;
    using CThermalSensorWidget::m_Sensors;
    using CThermalSensorWidget::m_sGNBSummaryLog;
    using CThermalSensorWidget::m_sSampleFile;
    using CThermalSensorWidget::m_sSummaryLog;
    Ui::CThermalSensorWidgetClass& ui() { return *m_ui; }

    // Slots run as the form's controls and the timers would run them.
    void invoke(const char* slot) { ASSERT_TRUE(QMetaObject::invokeMethod(this, slot, Qt::DirectConnection)); }

    // Console stop requests: answered true from the given poll on (0: never; the real listener otherwise).
    int stopAtPoll = -1;
    int polls = 0;
    bool CheckStopRequest() override
    {
        ++polls;
        if (stopAtPoll < 0)
            return CThermalSensorWidget::CheckStopRequest();
        return stopAtPoll > 0 && polls >= stopAtPoll;
    }
};

class ThermalPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestThermalPage& page(int suppressGeneric = 0);
    std::string workFile(const std::string& name) const { return m_work.file(name); }
    std::string read(const std::string& name) const;
    // Python's csv module over a file: "" when every row has the header's field count, the time stamps match
    // and the first `sensors` fields after the time stamp carry the given decimals; else what failed.
    // "skip" when python3 is absent.
    std::string checkCsv(const std::string& name, int sensors, const std::vector<int>& decimals) const;
    std::string takeOutput();
    // The tool log's text so far.
    std::string toolLog();

    // The scripted quantities: temperature ids and rails that answer, and their values.
    void scriptQuantities(const std::set<std::uint32_t>& temperatureIds, const std::set<std::uint32_t>& voltageRails);

    FakeThermalLibrary m_library;
    DialogRecorder m_dialogs;
    std::string m_output;
    double m_temperature = 45.0;
    std::unique_ptr<TestThermalPage> m_page;
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;

private:
    TempDir m_logDir;
    TempDir m_work;
    std::string m_previousDirectory;
    hvx::app::Dialogs* m_previousDialogs = nullptr;
    ThermalPageLibrary* m_previousLibrary = nullptr;
};

} // namespace hvx::test
