// A scripted test device for the flat interfaces and the pages: a graphics device and a CPU tree (package,
// die, CCDs, cores) whose feature controls answer from tables, record every call with its arguments and
// can throw from any operation. The registry adopts them as enumeration lists the devices it finds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/CPUClockControl.h"
#include "controls/ClockControl.h"
#include "controls/ClockControlSlots.h"
#include "controls/ClockObservationControl.h"
#include "controls/EfuseControl.h"
#include "controls/GavrelDpmSlots.h"
#include "controls/GavrelTable.h"
#include "controls/HWIDControl.h"
#include "controls/SMUDebugControl.h"
#include "controls/SmcControl.h"
#include "controls/ThermalControl.h"
#include "controls/CurrentControl.h"
#include "controls/VoltageControl.h"
#include "controls/GavrelVoltageControl.h"
#include "controls/VIDVoltageControl.h"
#include "controls/JOQPllControl.h"
#include "device/Device.h"
#include "support/Script.h"
#include "support/ScriptedMemory.h"
#include "controls/EdcControlSource.h"

namespace hvx::test {

// The option bytes of a clock-set request as text ("0,1,0,..."), for the call record.
std::string optionBytes(const ClockOptions& options);
std::string optionBytes(const ClockReadOptions& options);

// One clock of the scripted clock control: a named domain (public number 0..23) or a clock by control id.
struct ScriptedClock {
    std::uint32_t capability = 0x3; // the control's capability word
    std::uint32_t frequency = 0;    // 10 kHz
    std::uint32_t status = 0;
    std::uint32_t dividerCode = 0;
    double divider = 0.0;
    // Per-instance frequency, status, name and measured value; empty: one instance.
    std::vector<std::uint32_t> instanceFrequencies;
    std::vector<std::uint32_t> instanceStatus;
    std::vector<std::string> instanceNames;
    std::vector<std::uint32_t> instanceMeasured;
    std::string name;
};

// One PLL of the scripted clock control, by control id.
struct ScriptedPll {
    std::uint32_t capability = 0x1;
    std::uint32_t frequency = 0;
    std::uint32_t reference = 0;
    std::uint32_t status = 0x2;
    std::uint32_t dividerCode = 0;
    double divider = 0.0;
    std::string name;
    // Tree children: control id and instance.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> children;
};

// A clock control over tables. An operation on a clock the tables lack answers false (0 for a query).
class ScriptedClockControl : public CClockControl, public CClockControlSlots {
public:
    using CClockControlSlots::CLOCK_ID;
    using CClockControlSlots::GetClk;
    using CClockControlSlots::GetClkDivider;
    using CClockControlSlots::GetClkStatus;
    using CClockControlSlots::GetPLLDFSCount;
    using CClockControlSlots::GetPLLName;
    using CClockControlSlots::SetClk;
    using CClockControlSlots::SetClkDivider;

    Script script;
    std::map<std::uint32_t, ScriptedClock> domains; // public domain 0..23
    std::map<CLOCK_ID, ScriptedClock> clocks;       // by control id
    std::map<CLOCK_ID, ScriptedPll> plls;           // by control id
    std::set<CLOCK_ID> refused;                     // the clock check refuses these control ids
    std::uint32_t engine = 0, memory = 0;           // GetClocks / SetClocks
    std::uint32_t defaultEngine = 0, defaultMemory = 0;
    bool defaultsKnown = true;
    bool readOptionsAccepted = true;
    bool featureSwitchAccepted = false;
    bool deepSleepAccepted = false;
    std::pair<std::uint32_t, std::uint32_t> driverJOQ{0, 0}, driverJEZ{0, 0};
    // Text SetClocks and SetClocksInstance leave in the tool log's message buffer.
    std::string message;

    // The clock the tables hold for a control id: a named domain (public ids 0..23) or a by-id clock.
    ScriptedClock* clockById(CLOCK_ID id);

    // The landed operations.
    bool SetClocks(std::uint32_t engine, std::uint32_t* newEngine, std::uint32_t memory, std::uint32_t* newMemory,
                   std::uint32_t reserved, ClockOptions options) override;
    bool GetClocks(std::uint32_t* engine, std::uint32_t* memory, ClockReadFlags flags, bool refresh) override;
    bool GetDefaultClocks(std::uint32_t* engine, std::uint32_t* memory) override;
    bool SetClockReadOptions(ClockReadFlags flags) override;

    // The slots.
    std::uint32_t QueryDomain(std::uint32_t domain) override;
    bool GetDomain(std::uint32_t domain, std::uint32_t* frequency) override;
    bool SetDomain(std::uint32_t domain, std::uint32_t frequency, ClockOptions options) override;
    bool GetDomainDivider(std::uint32_t domain, std::uint32_t* code, double* value) override;
    bool SetDomainDivider(std::uint32_t domain, bool nearest, double value) override;
    bool GetDomainStatus(std::uint32_t domain, std::uint32_t* status) override;
    std::uint32_t QueryClk(CLOCK_ID id) override;
    bool GetClk(CLOCK_ID id, std::uint32_t* frequency) override;
    bool GetClk(CLOCK_ID id, std::uint32_t* frequency, std::uint8_t instance) override;
    bool SetClk(CLOCK_ID id, std::uint32_t frequency, ClockOptions options) override;
    bool SetClk(CLOCK_ID id, std::uint32_t frequency, std::uint8_t instance, ClockOptions options) override;
    bool GetClkDivider(CLOCK_ID id, std::uint32_t* code, double* value) override;
    bool SetClkDivider(CLOCK_ID id, bool nearest, double value) override;
    bool GetClkStatus(CLOCK_ID id, std::uint32_t* status) override;
    bool GetClkStatus(CLOCK_ID id, std::uint8_t instance, std::uint32_t* status) override;
    std::uint32_t GetClkInstanceCount(CLOCK_ID id) override;
    bool GetClkName(CLOCK_ID id, std::uint8_t instance, char* text, std::uint32_t length) override;
    bool GetClkMeasured(CLOCK_ID id, std::uint8_t instance, std::uint32_t* frequency) override;
    std::uint32_t QueryPLL(CLOCK_ID id) override;
    bool GetPLLClock(CLOCK_ID id, std::uint32_t* frequency) override;
    bool GetPLLStatus(CLOCK_ID id, std::uint32_t* status) override;
    bool SetPLL(CLOCK_ID id, std::uint32_t frequency, ClockOptions options) override;
    bool GetPLLDivider(CLOCK_ID id, std::uint32_t* code, double* value) override;
    bool SetPLLDivider(CLOCK_ID id, bool nearest, double value) override;
    bool GetPLLRefClock(CLOCK_ID id, std::uint32_t* frequency) override;
    bool GetPLLName(CLOCK_ID id, char* text, std::uint32_t length) override;
    bool GetPLLDFSCount(CLOCK_ID id, std::uint32_t* count) override;
    bool GetPLLClockIndex(CLOCK_ID id, std::uint32_t child, CLOCK_ID* childId, std::uint8_t* instance) override;
    bool CheckClock(CLOCK_ID id, std::uint32_t frequency, ClockOptions options) override;
    bool SetClocksInstance(std::uint32_t engine, std::uint32_t* engineWord, std::uint32_t memory,
                           std::uint32_t* memoryWord, ClockOptions options, std::uint32_t instance) override;
    bool GetClocksInstance(std::uint32_t* engine0, std::uint32_t* engine1, std::uint32_t* memory,
                           ClockReadOptions options) override;
    bool EnableDisableClockFeature(CLOCK_ID id, std::uint32_t kind, bool enable) override;
    bool SetDeepSleepFrequency(CLOCK_ID id, std::uint32_t* frequency) override;
    void SetDriverJOQClocks(std::uint32_t vclk, std::uint32_t dclk) override;
    void SetDriverJEZClocks(std::uint32_t evclk, std::uint32_t ecclk) override;
    // DPM-monitor statuses by control id (absent: refused).
    std::map<std::uint32_t, std::uint32_t> monitorStatus;
    bool GetDPMMonitorControl(std::uint32_t id, std::uint32_t* value) override
    {
        auto it = monitorStatus.find(id);
        if (it == monitorStatus.end() || !value)
            return false;
        *value = it->second;
        return true;
    }

private:
    bool record(const std::string& op, const std::string& arguments);
};

// A clock-observation control: outputs 1..10 with their description entries, and measured counters.
class ScriptedObservationControl : public CClockObservationControl {
public:
    struct Counter {
        std::string name;
        std::uint32_t measured = 0;
        bool readable = true;
    };
    Script script;
    bool capable = true;
    bool observation = true;
    // Output select 0..9 (interface output id minus 1) → its description entries.
    std::map<std::uint32_t, std::vector<std::string>> outputs;
    std::set<std::uint32_t> outputCapabilities; // indexes 0..2 that QueryOutputCapability answers yes
    std::vector<Counter> counters;
    bool realTimeKnown = true;
    std::int32_t realTimeFirst = 0, realTimeSecond = 0;

    bool SetCGClockOutputPinControl(std::uint32_t select, std::uint32_t value) override;
    bool GetCGOutputClockDescription(std::uint32_t select, std::uint32_t value, std::string& text) override;
    bool QueryCapability() override;
    bool QueryOutputCapability(std::uint32_t index) override;
    bool IsObservationSupported() override;
    std::uint32_t GetClockCounterCount() override;
    bool GetClockCounterName(std::uint32_t counterId, std::string& name) override;
    bool IsClockCounterValid(std::uint32_t counterId) override;
    bool GetClockMeasured(std::uint32_t counterId, std::uint32_t* frequency) override;
    bool GetRealTimeClockInfo(std::int32_t* first, std::int32_t* second) override;
};

// The CPU clock control of a scripted die: core clocks in MHz.
class ScriptedCPUClockControl : public CCPUClockControl {
public:
    Script script;
    std::map<std::uint32_t, std::uint32_t> cores;

    bool SetCoreClock(std::uint32_t frequency, std::uint32_t core, std::uint8_t option0, std::uint8_t option1,
                      std::uint8_t option2) override;
    bool GetCoreClock(std::uint32_t core, std::uint32_t* frequency) override;
};

// The video decoder PLL: the answers of every operation come from the script (1 yes, 0 no).
class ScriptedJOQPll : public CJOQPllControl {
public:
    Script script;
    std::uint32_t vclk = 0, dclk = 0, vco = 0, maxVco = 0, spreadState = 1, fs = 0;
    double ds = 0.0;

    bool GetJOQCLK(std::uint32_t* vclkOut, std::uint32_t* dclkOut) override;
    bool GetUPLLVCO(std::uint32_t* frequency) override;
    bool GetUPLLMaxVCO(std::uint32_t* frequency) override;
    bool SetUPLLMaxVCO(std::uint32_t frequency) override;
    bool SetJOQCLK(std::uint32_t vclkIn, std::uint32_t* vclkWord, std::uint32_t dclkIn, std::uint32_t* dclkWord,
                   std::uint32_t preference) override;
    bool UpdateUPLL(bool apply) override;
    bool GetUPLLSpreadSpectrumStatus(std::uint32_t* state) override;
    bool SetUPLLSpreadSpectrumStatus(bool enable) override;
    bool GetUPLLSpreadSpectrum(std::uint32_t* fsOut, double* dsOut) override;
    bool SetUPLLSpreadSpectrum(std::uint32_t fsIn, double dsIn) override;
};

// The video encoder PLL, as its decoder twin.
class ScriptedJEZPll : public CJEZPllControl {
public:
    Script script;
    std::uint32_t evclk = 0, ecclk = 0, vco = 0, maxVco = 0, spreadState = 1, fs = 0;
    double ds = 0.0;

    bool GetJEZCLK(std::uint32_t* evclkOut, std::uint32_t* ecclkOut) override;
    bool GetJEZPLLVCO(std::uint32_t* frequency) override;
    bool GetJEZPLLMaxVCO(std::uint32_t* frequency) override;
    bool SetJEZPLLMaxVCO(std::uint32_t frequency) override;
    bool SetJEZCLK(std::uint32_t evclkIn, std::uint32_t* evclkWord, std::uint32_t ecclkIn, std::uint32_t* ecclkWord,
                   std::uint32_t preference) override;
    bool UpdateJEZPLL(bool apply) override;
    bool GetJEZPLLSpreadSpectrumStatus(std::uint32_t* state) override;
    bool SetJEZPLLSpreadSpectrumStatus(bool enable) override;
    bool GetJEZPLLSpreadSpectrum(std::uint32_t* fsOut, double* dsOut) override;
    bool SetJEZPLLSpreadSpectrum(std::uint32_t fsIn, double dsIn) override;
};

// The power-state control's DPM operations over a table per power-state clock index.
class ScriptedGavrel : public CGavrelDpmSlots {
public:
    struct Index {
        bool supported = true;
        bool enabled = true;
        std::uint32_t current = 0;
        std::uint32_t levels = 0;
        std::uint8_t stateByte = 0;
        std::uint8_t off = 0;      // 0: DPM runs
        std::uint8_t unforced = 1; // 0: a level is forced
        bool activityKnown = true;
        std::uint32_t activity = 0;
        std::vector<std::string> infoTexts; // per level
        std::set<std::uint32_t> activeLevels;
    };
    Script script;
    std::map<std::uint32_t, Index> indexes;
    bool controlAvailable = true;
    bool tableFree = false;
    bool enableAccepted = true;
    // The voltage row: clock (10 kHz) and voltage (mV) of a level, the EVV voltage (V) of a clock in MHz.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> dependencies;
    std::map<std::uint32_t, float> evvVoltages;

    // The components whose DPM voltage was brought in line, in order.
    std::vector<std::uint32_t> voltageUpdates;
    bool UpdateDPMVoltage(std::uint32_t index) override
    {
        voltageUpdates.push_back(index);
        return true;
    }
    bool IsDPMControlAvailable() override;
    bool IsDPMSupported(std::uint32_t index) override;
    bool IsDPMEnabled(std::uint32_t index) override;
    bool EnableDPM(std::uint32_t index, bool enable) override;
    std::uint32_t GetCurrentDPMState(std::uint32_t index) override;
    std::uint32_t GetDPMLevelCount(std::uint32_t index) override;
    std::uint8_t GetDPMStateByte(std::uint32_t index) override;
    std::uint8_t IsDPMOff(std::uint32_t index) override;
    std::uint8_t IsDPMUnforced(std::uint32_t index) override;
    bool GetDPMActivity(std::uint32_t index, std::uint32_t* value) override;
    bool GetDPMStateInfoText(std::uint32_t index, std::uint32_t level, char* text, std::uint32_t length) override;
    bool HasTableFreeInfo() override;
    bool IsDpmStateActive(std::uint32_t index, std::uint32_t level) override;
    bool SetDPMStateEnable(std::uint32_t index, std::uint32_t level, bool enable) override;
    bool GetVoltageClockDependency(std::uint32_t level, std::uint32_t& clock, std::uint32_t& voltage) override;
    bool GetEVVVoltage(std::uint32_t clockMHz, float voltage, float& result) override;
    // Force and release set the index's current level and forced byte; the sweep calls only record.
    // Each answers its script (default 0, done).
    std::uint8_t ForceDPMState(std::uint32_t index, std::uint32_t level) override;
    std::uint8_t UnForceDPMState(std::uint32_t index) override;
    std::uint8_t DpmSweepPrepare(std::uint32_t index, std::uint32_t base, std::uint32_t range) override;
    std::uint8_t DpmSweepEnable(std::uint32_t index) override;
    std::uint8_t DpmSweepDisable(std::uint32_t index) override;

private:
    Index* find(std::uint32_t index) { return indexes.count(index) ? &indexes[index] : nullptr; }
};

// A power-state table without content: only its presence matters to the flat interface.
class ScriptedGavrelTable : public CGavrelTable {
public:
    ScriptedGavrelTable() : CGavrelTable(nullptr) {}
    void OnTableImported() override {}
    bool IsSupportedRevision(std::uint32_t, std::uint32_t) override { return true; }
    CGavrelTable* Clone() override { return new ScriptedGavrelTable(); }
    bool IsValueIdSupported(std::uint32_t) override { return false; }
    bool SetClockValue(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool GetClockValue(std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool GetClockValue(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool GetMaxClockValue(std::uint32_t, std::uint32_t*) override { return false; }
    bool HasVoltageLevels(std::uint32_t) override { return false; }
    bool SetVoltageValue(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool GetVoltageValue(std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool GetVoltageValue(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool SpareCheckC() override { return false; }
    bool GetModeText(char*, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool GetPPModeFromName(const std::string&, std::int32_t*) override { return false; }
    bool IsFanTableDefined() override { return false; }
};

// A hardware-id control whose EVV reference voltage (parameter 2) the test sets.
class ScriptedHWID : public CHWIDControl {
public:
    using CHWIDControl::GetEVVParameter;
    ScriptedHWID() : CHWIDControl(nullptr) {}
    bool referenceKnown = true;
    float reference = 0.0f;
    bool GetHWInfoItem1(std::uint32_t&) override { return false; }
    bool GetActiveCUCount(std::uint32_t&) override { return false; }
    bool GetEVVROperDPMState(std::uint32_t, std::uint32_t, std::uint32_t&, float) override { return false; }
    bool GetVDDCPowerPerDPMState(std::uint32_t, std::uint32_t, std::uint32_t&) override { return false; }
    bool GetEVVParameter(std::uint32_t id, float& value) override;
};

// A fuse control: entries with texts and words; a dump names its arguments, repeated to the bit count.
class ScriptedEfuse : public CEfuseControl {
public:
    using CEfuseControl::GetFuseInfo;
    Script script;
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    bool ReadEfuseByFile(const std::string&, bool) override { return false; }
    bool GetFuseCount(std::int32_t& count) override;
    bool GetFuseInfo(std::uint32_t index, char* text, std::uint32_t length, std::uint32_t& value) override;
    bool ReadDieFuseByIndex(std::uint8_t mode, std::uint32_t dieType, std::uint32_t dieIndex, std::uint32_t firstBit,
                            std::uint32_t lastBit, std::string& text) override;
    bool SendFuseCommand(std::uint32_t first, std::uint32_t second) override;
    // The dump text of a call with these arguments.
    static std::string dumpOf(std::uint32_t mode, std::uint32_t dieType, std::uint32_t dieIndex,
                              std::uint32_t firstBit, std::uint32_t lastBit);
};

// A firmware test-message catalogue: rows of id, name, description, has-output flag and argument
// descriptors. A sent message records its words; its response text names the id and the first word.
class ScriptedSmuDebug : public CSMUDebugControl {
public:
    struct Row {
        std::uint32_t id = 0;
        std::string name, description;
        bool hasOutput = false;
        std::vector<SMUDebugArgumentDesc> arguments;
    };
    Script script;
    std::vector<Row> rows;
    ScriptedSmuDebug() : CSMUDebugControl(nullptr) {}
    std::uint32_t GetMessageCount() override;
    bool GetMessageId(std::uint32_t index, std::uint32_t* id) override;
    bool GetMessageName(std::uint32_t row, std::string& name) override;
    bool GetMessageDescription(std::uint32_t row, std::string& description) override;
    bool GetArgumentCount(std::uint32_t row, std::uint32_t* count) override;
    bool GetArgumentInfo(std::uint32_t row, std::uint32_t argument, SMUDebugArgumentDesc* info) override;
    bool HasOutput(std::uint32_t row, bool* hasOutput) override;
    bool GetMessageResponseText(std::uint32_t id, std::string& text) override;
    bool SendMessage(std::uint32_t id, const std::uint32_t* arguments, std::uint32_t argumentCount,
                     std::uint32_t* output, std::uint32_t* response) override;
};

// A CPU-side mailbox control whose five mailboxes record their messages; the ones listed in missing
// answer false.
class ScriptedSmc : public CSmcControl {
public:
    Script script;
    std::set<std::uint32_t> missing; // mailbox kinds 0..4
    bool send_cmd_return_value(std::uint32_t message, std::uint32_t argumentCount, std::uint32_t* arguments,
                               std::uint32_t resultCount, std::uint32_t* results, std::uint32_t* status) override;
    bool send_ppcmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                 std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status) override;
    bool send_bioscmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                   std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status) override;
    bool send_npucmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                  std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status) override;
    bool send_mp2cmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                  std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status) override;

private:
    bool mailbox(std::uint32_t kind, std::uint32_t message, std::uint32_t count, const std::uint32_t* inputs,
                 std::uint32_t outputCount, std::uint32_t* outputs);
};

// A thermal control: TMON capability words and switches, tuning parameters and external sensors by type.
class ScriptedThermal : public CThermalControl {
public:
    struct Sensor {
        std::string name;
        double celsius = 0.0;
    };
    Script script;
    std::map<std::int32_t, std::int32_t> tmonCapabilities;
    std::map<std::int32_t, bool> tmonForced;
    std::map<std::int32_t, std::int32_t> tuneParameters;
    std::map<std::int32_t, std::vector<Sensor>> sensors; // by sensor type
    ScriptedThermal() : CThermalControl(nullptr) {}
    bool GetRemoteTemperature(double*) override { return false; }
    std::int32_t GetRPMs() override { return 0; }
    bool GetManualRPMControl() override { return false; }
    bool SetManualRPMControl(bool) override { return false; }
    std::uint32_t GetFanSpeedSetting() override { return 0; }
    bool SetFanSpeedSetting(std::uint8_t) override { return false; }
    bool GetTMonControlCapabilities(std::int32_t tmon, std::int32_t* capabilities) override;
    bool GetTMonControlStatus(std::int32_t tmon, std::int32_t control, bool* value) override;
    bool SetTMonControlStatus(std::int32_t tmon, std::int32_t control, bool value) override;
    bool SetThermalTuneParam(std::int32_t parameter, std::int32_t value) override;
    bool GetThermalTuneParam(std::int32_t parameter, std::int32_t* value) override;
    bool ThermalSensorSupported(THERMAL_SENSOR_TYPE sensor) override;
    bool GetThermalSensorReading(THERMAL_SENSOR_TYPE sensor, double* value) override;
    std::uint32_t GetExtSensorCount() override;
    bool GetExtSensorReading(THERMAL_SENSOR_TYPE sensor, std::uint32_t number, double* celsius) override;
    bool GetExtSensorName(THERMAL_SENSOR_TYPE sensor, std::uint32_t number, std::string* name) override;
};

// A voltage control over a table of rails: volts (0.0 reads as no reading), capability bits, a list.
class ScriptedVoltage : public CVoltageControl {
public:
    struct Rail {
        double volts = 0.0;
        std::uint32_t caps = 0;
        std::vector<std::int32_t> list;
        bool settable = true;
        std::uint32_t sviCaps = 0;
        bool sviKnown = false;
        float sviValue = 0.0f;
    };
    Script script;
    std::map<std::int32_t, Rail> rails;
    bool vrInfo = false;
    std::string vrText = "VR vendor 0x12";
    bool vrPowerDetails = false;
    // Capability flags 0..6 and the detection of regulator kinds 1..14.
    void setCapabilityFlag(std::uint32_t index, bool on) { m_bCapabilityFlags[index] = on; }
    void setRegulator(std::uint32_t kind, bool on);
    void setSVI2(bool on) { m_bSVI2 = on; }
    bool IsRailSupported(std::int32_t rail) override;
    bool GetVoltage(std::int32_t rail, double* volts) override;
    bool SetVoltage(std::int32_t rail, double volts) override;
    std::uint32_t CheckRailDefault(std::int32_t rail) override;
    bool LoadVoltageLookupTable(std::int32_t rail, const char* path) override;
    bool GetVoltagelist(std::int32_t* values, std::uint32_t capacity, std::int32_t* count, std::int32_t rail) override;
    bool QuerySvi2TelemetryCapability(std::int32_t rail, std::uint32_t* caps) override;
    bool GetSVITelemetry(std::int32_t rail, std::uint8_t parameter, float* value) override;
    bool IsVRVendorInfoSupported() override { return vrInfo; }
    bool QueryVRVendorInfo(char* buffer, std::uint32_t capacity) override;
    bool IsDisplayVRPowerDetailsSupported() override { return vrPowerDetails; }
    void DisplayVRPowerDetails() override { script.next("DisplayVRPowerDetails", "", 0); }
};

// A VID or power-state voltage control over a table of rails; every accepted set is recorded.
template <class Base> class ScriptedRailControl : public Base {
public:
    struct Rail {
        double volts = 0.0;
        std::uint32_t caps = 0;
        std::vector<std::int32_t> list;
        bool settable = true;
    };
    std::map<std::int32_t, Rail> rails;
    std::vector<std::pair<std::int32_t, double>> sets;
    bool IsRailSupported(std::int32_t rail) override { return rails.count(rail) != 0; }
    bool GetVoltage(std::int32_t rail, double* volts) override
    {
        auto it = rails.find(rail);
        if (it == rails.end() || !volts)
            return false;
        *volts = it->second.volts;
        return true;
    }
    bool SetVoltage(std::int32_t rail, double volts) override
    {
        auto it = rails.find(rail);
        if (it == rails.end() || !it->second.settable)
            return false;
        it->second.volts = volts;
        sets.emplace_back(rail, volts);
        return true;
    }
    std::uint32_t CheckRailDefault(std::int32_t rail) override
    {
        auto it = rails.find(rail);
        return it == rails.end() ? 0 : it->second.caps;
    }
    bool GetVoltagelist(std::int32_t* values, std::uint32_t capacity, std::int32_t* count, std::int32_t rail) override
    {
        auto it = rails.find(rail);
        if (it == rails.end() || it->second.list.empty() || it->second.list.size() > capacity)
            return false;
        std::copy(it->second.list.begin(), it->second.list.end(), values);
        *count = static_cast<std::int32_t>(it->second.list.size());
        return true;
    }
    bool GetVoltageTable(std::uint32_t* table, std::uint32_t capacity, std::uint32_t* count, std::int32_t rail) override
    {
        auto it = rails.find(rail);
        if (it == rails.end() || it->second.list.size() > capacity)
            return false;
        for (std::size_t i = 0; i < it->second.list.size(); ++i)
            table[i] = static_cast<std::uint32_t>(it->second.list[i]);
        *count = static_cast<std::uint32_t>(it->second.list.size());
        return true;
    }
};
using ScriptedVIDVoltage = ScriptedRailControl<CVIDVoltageControl>;
using ScriptedPowerStateVoltage = ScriptedRailControl<CGavrelVoltageControl>;

// A current control with its fourteen capability flags and currents per id.
class ScriptedCurrent : public CCurrentControl {
public:
    ScriptedCurrent() : CCurrentControl(nullptr) {}
    std::map<std::uint32_t, double> currents;
    std::set<std::uint32_t> telemetry;
    void setFlag(std::uint32_t flag, bool on);
    double GetCurrent(std::uint32_t type) override;
    bool QueryCurrentCap(std::uint32_t type) override { return telemetry.count(type) != 0; }
};

// The controls a scripted device answers with (owned by the test's ScriptedSystem, so a test keeps
// scripting them while the registry holds the devices). Null members answer "no control".
struct ScriptedGraphicsControls {
    std::unique_ptr<ScriptedClockControl> clock = std::make_unique<ScriptedClockControl>();
    std::unique_ptr<ScriptedObservationControl> observation = std::make_unique<ScriptedObservationControl>();
    std::unique_ptr<ScriptedJOQPll> joqPll = std::make_unique<ScriptedJOQPll>();
    std::unique_ptr<ScriptedJEZPll> jezPll = std::make_unique<ScriptedJEZPll>();
    std::unique_ptr<ScriptedGavrel> gavrel = std::make_unique<ScriptedGavrel>();
    std::unique_ptr<ScriptedGavrelTable> gavrelTable = std::make_unique<ScriptedGavrelTable>();
    std::unique_ptr<ScriptedHWID> hwid = std::make_unique<ScriptedHWID>();
    std::unique_ptr<ScriptedEfuse> efuse = std::make_unique<ScriptedEfuse>();
    std::unique_ptr<ScriptedSmuDebug> smuDebug = std::make_unique<ScriptedSmuDebug>();
    std::unique_ptr<ScriptedThermal> thermal = std::make_unique<ScriptedThermal>();
    std::unique_ptr<ScriptedVoltage> voltage = std::make_unique<ScriptedVoltage>();
    std::unique_ptr<ScriptedCurrent> current = std::make_unique<ScriptedCurrent>();
    // The VID and power-state voltage controls, which no device of the system has: null unless a test
    // makes them.
    std::unique_ptr<ScriptedVIDVoltage> vid;
    std::unique_ptr<ScriptedPowerStateVoltage> powerState;
    // Clock-stretcher bytes 0..6 and word; null answers "cannot tell".
    std::unique_ptr<std::vector<std::uint8_t>> stretcherBytes;
    std::unique_ptr<std::uint32_t> stretcherWord;
    // The memory side (ScriptedMemory.h): null unless a test makes them.
    std::unique_ptr<ScriptedMemoryController> memory;
    std::unique_ptr<ScriptedEdcCounters> edcCounters;
    std::unique_ptr<ScriptedEdcInjection> edcInjection;
    std::unique_ptr<ScriptedSerialId> serialId;
    std::unique_ptr<ScriptedGpuSmc> gpuSmc;
    // The register database of the microcode upload; null: the device's own register-capture control.
    std::unique_ptr<ScriptedRegisterDetails> registerDetails;
};

struct ScriptedDieControls {
    std::unique_ptr<ScriptedClockControl> clock = std::make_unique<ScriptedClockControl>();
    std::unique_ptr<ScriptedCPUClockControl> cpuClock = std::make_unique<ScriptedCPUClockControl>();
    std::unique_ptr<ScriptedObservationControl> observation = std::make_unique<ScriptedObservationControl>();
    std::unique_ptr<ScriptedSmuDebug> smuDebug = std::make_unique<ScriptedSmuDebug>();
    std::unique_ptr<ScriptedSmc> smc = std::make_unique<ScriptedSmc>();
};

// A graphics device without a PCI function whose feature getters answer the scripted controls.
class ScriptedGraphicsDevice : public CGraphicsDevice, public CGavrelDpmSource, public CEdcControlSource {
public:
    // The decoder and encoder PLL controls are taken as the controls hold them now.
    explicit ScriptedGraphicsDevice(ScriptedGraphicsControls& controls);
    CClockControl* GetClockControl() override { return m_controls.clock.get(); }
    CClockObservationControl* GetClockObservationControl() override { return m_controls.observation.get(); }
    CGavrelDpmSlots* GetGavrelDpm() override { return m_controls.gavrel.get(); }
    CGavrelTable* GetGavrelTable() override { return m_controls.gavrelTable.get(); }
    CHWIDControl* GetHWIDControl() override { return m_controls.hwid.get(); }
    CEfuseControl* GetEfuseControl() override { return m_controls.efuse.get(); }
    CSMUDebugControl* GetSMUDebugControl() override { return m_controls.smuDebug.get(); }
    CThermalControl* GetThermalControl() override { return m_controls.thermal.get(); }
    CVoltageControl* GetVoltageControl() override { return m_controls.voltage.get(); }
    CCurrentControl* GetCurrentControl() override { return m_controls.current.get(); }
    CVIDVoltageControl* GetVIDVoltageControl() override { return m_controls.vid.get(); }
    CGavrelVoltageControl* GetGavrelVoltageControl() override { return m_controls.powerState.get(); }
    CMcControl* GetMcControl() override { return m_controls.memory.get(); }
    CEdcCounterControl* GetEdcCounterControl() override { return m_controls.edcCounters.get(); }
    CEdcInjectionControl* GetEdcInjectionControl() override { return m_controls.edcInjection.get(); }
    CSIDControl* GetSIDControl() override { return m_controls.serialId.get(); }
    CGpuSmcControl* GetSmcControl() override { return m_controls.gpuSmc.get(); }
    // With the register-database stand-in made: it answers register names and records register writes.
    CRegCaptureControl* GetRegCaptureControl() override
    {
        return m_controls.registerDetails ? m_controls.registerDetails.get() : CGraphicsDevice::GetRegCaptureControl();
    }
    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        if (!m_controls.registerDetails)
            return CGraphicsDevice::MMRegWrite32(index, value);
        m_controls.registerDetails->writes.emplace_back(index, value);
        return true;
    }
    bool GetClockStretcherStatus(std::uint32_t index, std::uint8_t& value) override;
    bool GetClockStretcherStatus(std::uint32_t& word) override;

private:
    ScriptedGraphicsControls& m_controls;
};

// A node of the scripted CPU tree; a die answers its scripted controls.
class ScriptedCPUNode : public CCPUDevice {
public:
    ScriptedCPUNode(CDEVICE_TYPE kind, std::uint32_t index, ScriptedDieControls* controls);
    CClockControl* GetClockControl() override { return m_pControls ? m_pControls->clock.get() : nullptr; }
    CCPUClockControl* GetCPUClockControl() override { return m_pControls ? m_pControls->cpuClock.get() : nullptr; }
    CClockObservationControl* GetClockObservationControl() override
    {
        return m_pControls ? m_pControls->observation.get() : nullptr;
    }
    CSMUDebugControl* GetSMUDebugControl() override { return m_pControls ? m_pControls->smuDebug.get() : nullptr; }
    CSmcControl* GetSmcControl() override { return m_pControls ? m_pControls->smc.get() : nullptr; }

private:
    ScriptedDieControls* m_pControls;
};

// The scripted devices of one test. adopt() hands them to the registry (graphics device first, then the
// CPU tree package → die → CCDs → cores) and notes their handles. The controls outlive the registry's
// devices; CTool::ResetForTests releases the devices.
class ScriptedSystem {
public:
    // ccds CCDs of coresPerCcd cores each under one die of one package; graphics: whether the graphics
    // device is listed at all.
    explicit ScriptedSystem(std::uint32_t ccds = 2, std::uint32_t coresPerCcd = 2, bool graphics = true);
    void adopt();

    ScriptedGraphicsControls gpu;
    ScriptedDieControls die;
    std::uint32_t gpuHandle = 0, packageHandle = 0, dieHandle = 0;
    std::vector<std::uint32_t> ccdHandles, coreHandles;
    ScriptedGraphicsDevice* graphicsDevice = nullptr;

private:
    std::uint32_t m_ccds, m_coresPerCcd;
    bool m_graphics;
};

} // namespace hvx::test
