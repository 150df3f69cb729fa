// Test subclasses of the feature-control bases: each records the operations it receives with their
// arguments and answers from a script (values, or one of several kinds of exception).
#pragma once

#include "controls/DCCounterControl.h"
#include "controls/DPTCControl.h"
#include "controls/JIRControl.h"
#include "controls/JOQControl.h"
#include "controls/phyeye/PhyEyeParser.h"
#include "controls/mc/McControl.h"
#include "controls/OSKControl.h"
#include "controls/PCIEControl.h"
#include "controls/PCIEMarginControl.h"
#include "controls/PowerManagementControl.h"
#include "controls/RASControl.h"
#include "controls/SIDControl.h"
#include "controls/USRControl.h"
#include "support/Script.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace hvx::test {

// A register whose hardware access and field values answer from the owner's script.
class ScriptedRegister : public CPowerManagementControl::CRegister {
public:
    ScriptedRegister(Script& script, const std::string& name, std::size_t fields) : CRegister(name), m_script(script)
    {
        for (std::size_t i = 0; i < fields; ++i)
            m_Fields.push_back({name + ".F" + std::to_string(i), 0, static_cast<std::uint32_t>(i), 1});
    }
    bool ReadFromHardware() override { return m_script.next("Read", m_sName, 1) != 0; }
    bool WriteToHardware() override { return m_script.next("Write", m_sName, 1) != 0; }
    bool GetFieldValue(std::size_t index, std::uint32_t* value) override
    {
        const std::int64_t answer = m_script.next("GetFieldValue", args(index), -1);
        if (answer < 0)
            return false;
        *value = static_cast<std::uint32_t>(answer);
        return true;
    }
    bool SetFieldValue(std::size_t index, std::uint32_t value) override
    {
        return m_script.next("SetFieldValue", args(index, value), 1) != 0;
    }

private:
    Script& m_script;
};

class ScriptedPowerManagement : public CPowerManagementControl {
public:
    Script script;
    // Tile names the tile operations write when they fit.
    std::string tiles = "T0,T1";

    // Registers named R0, R1 ... with the given field counts; a negative count leaves the entry null.
    void setRegisters(const std::vector<int>& fieldCounts)
    {
        for (int fields : fieldCounts) {
            std::string name(1, 'R');
            name += std::to_string(m_RegisterList.size());
            m_RegisterList.push_back(fields < 0 ? nullptr
                                                : new ScriptedRegister(script, name, static_cast<std::size_t>(fields)));
        }
    }

    bool QueryClockGatingInstanceCount(std::uint32_t id, std::uint32_t* count) override
    {
        return countAnswer("CGInstanceCount", id, count);
    }
    bool IsClockGatingStatusSupported(std::uint32_t id) override { return yes("CGStatusSupported", args(id)); }
    bool IsClockGatingStateSupported(std::uint32_t id) override { return yes("CGStateSupported", args(id)); }
    bool IsClockGatingControlSupported(std::uint32_t id) override { return yes("CGControlSupported", args(id)); }
    bool GetClockGatingStatus(std::uint32_t id) override { return yes("CGStatus", args(id)); }
    bool GetClockGatingInstanceStatus(std::uint32_t id, std::uint32_t instance) override
    {
        return yes("CGInstanceStatus", args(id, instance));
    }
    bool GetClockGatingState(std::uint32_t id) override { return yes("CGState", args(id)); }
    bool GetClockGatingInstanceState(std::uint32_t id, std::uint32_t instance) override
    {
        return yes("CGInstanceState", args(id, instance));
    }
    void SetClockGatingControl(std::uint32_t id, bool enable) override { script.next("CGSet", args(id, enable), 0); }
    bool QueryPowerGatingInstanceCount(std::uint32_t id, std::uint32_t* count) override
    {
        return countAnswer("PGInstanceCount", id, count);
    }
    bool IsPowerGatingStatusSupported(std::uint32_t id) override { return yes("PGStatusSupported", args(id)); }
    bool QueryPowerGatingFlag8(std::uint32_t id) override { return yes("PGFlag8", args(id)); }
    bool IsPowerGatingStateSupported(std::uint32_t id) override { return yes("PGStateSupported", args(id)); }
    bool QueryPowerGatingFlag10(std::uint32_t id) override { return yes("PGFlag10", args(id)); }
    bool GetPowerGatingStatus(std::uint32_t id) override { return yes("PGStatus", args(id)); }
    bool GetPowerGatingInstanceStatus(std::uint32_t id, std::uint32_t instance) override
    {
        return yes("PGInstanceStatus", args(id, instance));
    }
    void SetPowerGatingControl(std::uint32_t id, bool enable) override { script.next("PGSet", args(id, enable), 0); }
    bool GetPowerGatingState(std::uint32_t id) override { return yes("PGPowered", args(id)); }
    bool GetPowerGatingInstanceState(std::uint32_t id, std::uint32_t instance) override
    {
        return yes("PGInstancePowered", args(id, instance));
    }
    std::uint32_t GetPowerGatingCount(std::uint32_t id) override
    {
        return static_cast<std::uint32_t>(script.next("PGCount", args(id), 0));
    }
    std::int32_t GetPowerGatingType(std::uint32_t id) override
    {
        return static_cast<std::int32_t>(script.next("PGType", args(id), -1));
    }
    std::int32_t GetPowerGatingInstanceType(std::uint32_t id, std::uint32_t instance) override
    {
        return static_cast<std::int32_t>(script.next("PGInstanceType", args(id, instance), -1));
    }
    std::int32_t GetPowerGatingPoweredOnTiles(std::uint32_t id, char* buffer, std::uint32_t length) override
    {
        return tileAnswer("PGTiles", args(id, length), buffer, length);
    }
    std::int32_t GetPowerGatingInstancePoweredOnTiles(std::uint32_t id, char* buffer, std::uint32_t length,
                                                      std::uint32_t instance) override
    {
        return tileAnswer("PGInstanceTiles", args(id, length) + "," + args(instance), buffer, length);
    }
    bool PCCSetControl(std::uint8_t mode) override { return yes("PCCSet", args(mode)); }
    bool PCCGetStatus(std::uint32_t kind, std::uint32_t* value) override
    {
        return valueAnswer("PCCStatus", kind, value);
    }
    bool SetPowerLevel(std::uint32_t level) override { return yes("SetPowerLevel", args(level)); }
    bool SetPowerLimit(std::uint32_t watts) override { return yes("SetPowerLimit", args(watts)); }
    bool GetPowerLevel(std::uint32_t* value) override { return valueAnswer("GetPowerLevel", 0, value); }
    bool GetPowerLevel1(std::uint32_t* value) override { return valueAnswer("GetPowerLevel1", 1, value); }

private:
    bool yes(const std::string& op, const std::string& a) { return script.next(op, a, 0) != 0; }
    // A negative answer refuses; otherwise the answer is the count.
    bool countAnswer(const std::string& op, std::uint32_t id, std::uint32_t* count)
    {
        const std::int64_t answer = script.next(op, args(id), 1);
        if (answer < 0)
            return false;
        *count = static_cast<std::uint32_t>(answer);
        return true;
    }
    bool valueAnswer(const std::string& op, std::uint32_t a, std::uint32_t* value)
    {
        const std::int64_t answer = script.next(op, args(a), -1);
        if (answer < 0)
            return false;
        *value = static_cast<std::uint32_t>(answer);
        return true;
    }
    std::int32_t tileAnswer(const std::string& op, const std::string& a, char* buffer, std::uint32_t length)
    {
        const auto count = static_cast<std::int32_t>(script.next(op, a, 2));
        if (buffer && tiles.size() < length)
            std::memcpy(buffer, tiles.c_str(), tiles.size() + 1);
        return count;
    }
};

class ScriptedJOQ : public CJOQControl {
public:
    Script script;
    std::uint8_t GetJOQInstanceCount() override
    {
        return static_cast<std::uint8_t>(script.next("InstanceCount", "", 1));
    }
    bool IsJOQPoweredOff(std::uint32_t i) override { return script.next("PoweredOff", args(i), 0) != 0; }
    bool IsJOQActive(std::uint32_t i) override { return script.next("Active", args(i), 0) != 0; }
    bool IsDecodeErrorDetected(std::uint32_t i) override { return script.next("DecodeError", args(i), 0) != 0; }
    std::uint8_t IsJOQFeatureSupported(std::uint32_t i) override
    {
        return static_cast<std::uint8_t>(script.next("Supported", args(i), 1));
    }
    bool ClearDecodeError(std::uint32_t i) override { return script.next("ClearDecodeError", args(i), 1) != 0; }
    std::uint8_t IsJOQControlSWCounterEnabled(std::uint32_t i) override
    {
        return static_cast<std::uint8_t>(script.next("SWEnabled", args(i), 0));
    }
    std::uint32_t GetDecodeErrorSWCounter(std::uint32_t i, std::uint32_t count) override
    {
        return static_cast<std::uint32_t>(script.next("SWCounter", args(i, count), 0));
    }
    bool RefreshDecodeErrorSWCounter(std::uint32_t i) override { return script.next("Refresh", args(i), 1) != 0; }
    bool ResetDecodeErrorSWCounter(std::uint32_t i) override { return script.next("Reset", args(i), 1) != 0; }
    bool SetJOQControlSWCounterEnabled(bool enable, std::uint32_t i) override
    {
        return script.next("SetSWEnabled", args(enable, i), 1) != 0;
    }
};

class ScriptedJIR : public CJIRControl {
public:
    Script script;
    bool Start() override { return script.next("Start", "", 1) != 0; }
    bool Stop() override { return script.next("Stop", "", 1) != 0; }
    bool IsActivitySupported(std::uint32_t id) override { return script.next("Supported", args(id), 0) != 0; }
    bool GetActivity(std::uint32_t id, std::uint32_t instance, std::uint32_t* value) override
    {
        const std::int64_t answer = script.next("Activity", args(id, instance), -1);
        if (answer < 0)
            return false;
        *value = static_cast<std::uint32_t>(answer);
        return true;
    }
};

class ScriptedDC : public CDCCounterControl {
public:
    Script script;
    std::string name = "counter name";
    ScriptedDC() : CDCCounterControl(nullptr) {}

    std::string GetCounterName(std::uint32_t i) override
    {
        script.next("CounterName", args(i), 0);
        return name;
    }
    bool RefreshCounter(std::uint32_t c) override { return yes("Refresh", args(c)); }
    std::uint32_t ReadCounter(std::uint32_t c, std::uint32_t n) override
    {
        return static_cast<std::uint32_t>(script.next("Read", args(c, n), 0));
    }
    bool ResetCounter(std::uint32_t c) override { return yes("Reset", args(c)); }
    bool EnableCounter(std::uint32_t c, bool enable) override { return yes("Enable", args(c, enable)); }
    bool GetStatus(std::uint32_t c) override { return yes("Status", args(c)); }
    std::string GetCommonCounterName(std::uint32_t i) override
    {
        script.next("CommonName", args(i), 0);
        return name;
    }
    bool RefreshCommonCounters() override { return yes("CommonRefresh", ""); }
    std::uint32_t ReadCommonCounter(std::uint32_t n) override
    {
        return static_cast<std::uint32_t>(script.next("CommonRead", args(n), 0));
    }
    bool ResetCommonCounters() override { return yes("CommonReset", ""); }
    bool SetCounterParameter(bool enable) override { return yes("CommonEnable", args(enable)); }
    bool GetCounterParameter() override { return yes("CommonStatus", ""); }
    bool SetCounterMode(bool software) override { return yes("SetSW", args(software)); }
    bool GetSWCounterStatus() override { return yes("SWStatus", ""); }
    bool GetCommonCounterSourceSelSupport() override { return yes("SourceSupport", ""); }
    bool SetCommonCounterSource(std::uint32_t source) override { return yes("SetSource", args(source)); }
    bool SetCounterControlFlag(bool urgent) override { return yes("SetUrgent", args(urgent)); }
    bool GetCounterControlFlag() override { return yes("Urgent", ""); }
    bool GetExtendedStatus(std::uint32_t, std::uint32_t*) override { return false; }
    bool ResetExtendedStatus(std::uint32_t) override { return false; }

private:
    bool yes(const std::string& op, const std::string& a) { return script.next(op, a, 1) != 0; }
};

class ScriptedRAS : public CRASControl {
public:
    Script script;
    bool LogErrorCounts(std::uint32_t a, std::uint32_t b, const char* file, std::uint32_t reserved,
                        void* state) override
    {
        return script.next("Log",
                           args(a, b) + "," + (file ? file : "null") + "," + args(reserved) + "," +
                               (state ? "state" : "null"),
                           1) != 0;
    }
    // A negative answer leaves ok 0 and the count untouched.
    void GetErrorCount(std::uint32_t block, std::uint8_t sub, const char* text, std::uint32_t* count, char* ok) override
    {
        const std::int64_t answer = script.next("Count", args(block, sub) + "," + (text ? text : "null"), -1);
        *ok = answer >= 0 ? 1 : 0;
        if (answer >= 0)
            *count = static_cast<std::uint32_t>(answer);
    }
    bool ClearErrorCount(std::uint32_t block) override { return script.next("Clear", args(block), 1) != 0; }
};

class ScriptedDPTC : public CDPTCControl {
public:
    Script script;
    std::string name = "Fast PPT Limit (mW)";
    bool IsDPTCSupported() override { return script.next("Supported", "", 1) != 0; }
    std::uint32_t GetParameterSupport(std::uint32_t id) override
    {
        return static_cast<std::uint32_t>(script.next("Support", args(id), 3));
    }
    bool GetParameter(std::uint32_t id, double* value) override
    {
        const std::int64_t answer = script.next("Get", args(id), -1);
        if (answer < 0)
            return false;
        *value = static_cast<double>(answer) / 2;
        return true;
    }
    bool SetParameter(std::uint32_t id, double value) override
    {
        return script.next("Set", args(id) + "," + std::to_string(value), 1) != 0;
    }
    bool GetParameterName(std::uint32_t id, std::string& out) override
    {
        if (script.next("Name", args(id), 1) == 0)
            return false;
        out = name;
        return true;
    }
};

class ScriptedMargin : public CPCIEMarginControl {
public:
    Script script;
    bool Init() override { return true; }
    bool GetPortCount(std::uint64_t* count) override
    {
        *count = static_cast<std::uint64_t>(script.next("PortCount", "", 0));
        return true;
    }
    // Item 0 answers the packed bus, device and function of the port (bus 0x41, device port, function 1).
    bool GetPortDetails(std::uint32_t item, std::uint32_t port, std::uint32_t* value) override
    {
        if (script.next("PortDetails", args(item, port), 1) == 0)
            return false;
        *value = item == 0 ? (0x41u << 16 | port << 8 | 1u) : item * 100;
        return true;
    }
    std::int32_t PCIELinkRetrain(std::uint32_t port, std::uint32_t target) override
    {
        return static_cast<std::int32_t>(script.next("Retrain", args(port, target), 0));
    }
    // The runs record the report name they were handed.
    std::int32_t MarginPort(std::uint8_t port, std::uint8_t receiver, std::uint32_t mask, const char* report,
                            std::int32_t ber) override
    {
        return static_cast<std::int32_t>(
            script.next("Margin", args(port, receiver) + "," + args(mask) + "," + report + "," + args(ber), -1));
    }
    std::int32_t MarginPort2D(std::uint8_t port, std::uint8_t receiver, std::uint32_t mask, const char* report,
                              std::int32_t ber, std::uint64_t c, std::int32_t d) override
    {
        return static_cast<std::int32_t>(script.next("Margin2D",
                                                     args(port, receiver) + "," + args(mask) + "," + report + "," +
                                                         args(ber, c) + "," + std::to_string(d),
                                                     -1));
    }
    // The port lists are recorded element by element.
    static std::string list(const std::int32_t* ports, std::uint8_t count)
    {
        std::string text = "[";
        for (std::uint8_t i = 0; i < count; ++i)
            text += (i ? " " : "") + std::to_string(ports[i]);
        return text + "]";
    }
    std::int32_t MarginPort2DParallel(const std::int32_t* ports, std::uint8_t count, std::uint32_t mask,
                                      std::uint64_t data, std::int32_t ber, const std::int32_t* parameters,
                                      std::int32_t use) override
    {
        return static_cast<std::int32_t>(script.next("Parallel",
                                                     list(ports, count) + "," + args(mask, data) + "," +
                                                         args(ber) + "," + (parameters ? "p" : "null") + "," +
                                                         args(use),
                                                     -1));
    }
    std::int32_t MarginPort2DSliced(const std::int32_t* ports, std::uint8_t count, std::uint32_t mask,
                                    std::uint64_t data, std::int32_t ber, const std::int32_t* parameters,
                                    std::int32_t use) override
    {
        return static_cast<std::int32_t>(script.next("PerPcs",
                                                     list(ports, count) + "," + args(mask, data) + "," +
                                                         args(ber) + "," + (parameters ? "p" : "null") + "," +
                                                         args(use),
                                                     -1));
    }
    // Writes the scripted answer into the caller's buffer.
    bool QueryPort(std::uint32_t kind, std::uint8_t port, std::uint32_t* buffer, std::uint32_t lane,
                   std::uint32_t rate, bool presets) override
    {
        const std::int64_t answer =
            script.next("PortOp", args(kind, port) + "," + args(lane, rate) + "," + args(presets), -1);
        if (answer < 0)
            return false;
        *buffer = static_cast<std::uint32_t>(answer);
        return true;
    }
    bool PortTestCheck(std::uint32_t kind, std::uint8_t port, std::uint64_t c, std::uint64_t d, std::uint32_t a,
                       std::int32_t b, std::uint8_t e) override
    {
        return script.next("PortQuery", args(kind, port) + "," + args(c, d) + "," + args(a, b) + "," + args(e), 1) !=
               0;
    }
    bool PortSetting(std::uint32_t kind, std::uint8_t port, std::uint64_t c, std::uint64_t d, std::uint32_t a,
                     std::int32_t b) override
    {
        return script.next("PortSetting", args(kind, port) + "," + args(c, d) + "," + args(a, b), 1) != 0;
    }
    bool PCIEMarginSetParameter(std::uint32_t id, double* value, std::uint32_t c) override
    {
        return script.next("SetParameter", args(id) + "," + std::to_string(*value) + "," + args(c), 1) != 0;
    }
    bool GetLinkPerfCount(std::uint32_t kind, std::uint32_t port, std::uint32_t c, std::uint64_t* count) override
    {
        const std::int64_t answer = script.next("LinkPerf", args(kind, port) + "," + args(c), -1);
        if (answer < 0)
            return false;
        *count = static_cast<std::uint64_t>(answer);
        return true;
    }
    bool GetAERError(std::uint32_t port, std::uint32_t b, std::uint32_t c, std::uint32_t a, std::uint32_t* d) override
    {
        const std::int64_t answer = script.next("AER", args(port, b) + "," + args(c, a), -1);
        if (answer < 0)
            return false;
        *d = static_cast<std::uint32_t>(answer);
        return true;
    }
    std::int32_t GetValue32(std::uint32_t a, std::uint32_t b) override
    {
        return static_cast<std::int32_t>(script.next("Value", args(a, b), -7));
    }
    bool RestoreSavedData(const std::string& file) override { return script.next("Restore", file, 1) != 0; }
};

// A serial-id control with the base's range-checked field access over its own field table.
class ScriptedSID : public CSIDControl {
public:
    Script script;
    // Die serial texts answered per kind ("AID", "GFX", "XCD", "CCD", "MCD").
    std::map<std::string, std::string> serials;

    ScriptedSID()
    {
        m_FieldValues = {"1", "2", "3", "4", "5", "6", "7"};
        m_Data = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    }
    // Shrinks the tables below the counts the control reports, so that the vector access throws.
    void shortenTables()
    {
        m_FieldNames.resize(2);
        m_FieldValues.resize(2);
    }
    bool IsSerialIdSupported() override { return script.next("Supported", "", 1) != 0; }
    bool RefreshSerialID(bool force) override { return script.next("Refresh", args(force), 1) != 0; }
    bool RefreshSerialIDAlternate(bool force) override { return script.next("RefreshRaw", args(force), 1) != 0; }
    bool GetSerialIdString(std::string& text) override
    {
        text = "SLT-0042";
        return script.next("SLT", "", 1) != 0;
    }
    std::uint32_t GetAIDCount() override { return count("AIDCount"); }
    std::uint32_t GetGraphicsDieCount() override { return count("GfxCount"); }
    std::uint32_t GetXCDCount() override { return count("XCDCount"); }
    std::uint32_t GetCCDCount() override { return count("CCDCount"); }
    std::uint32_t GetMCDCount() override { return count("MCDCount"); }
    std::string GetAIDSerialNumber(std::uint32_t die) override { return serial("AID", die); }
    std::string GetGraphicsSerialNumber(std::uint32_t die) override { return serial("GFX", die); }
    std::string GetXCDSerialNumber(std::uint32_t die) override { return serial("XCD", die); }
    std::string GetCCDSerialNumber(std::uint32_t die) override { return serial("CCD", die); }
    std::string GetMCDSerialNumber(std::uint32_t die) override { return serial("MCD", die); }

private:
    std::uint32_t count(const std::string& op) { return static_cast<std::uint32_t>(script.next(op, "", 0)); }
    std::string serial(const std::string& kind, std::uint32_t die)
    {
        script.next("Serial", kind + "," + args(die), 0);
        auto text = serials.find(kind);
        return text == serials.end() ? std::string("Not supported") : text->second;
    }
};

class ScriptedUSR : public CUSRControl {
public:
    Script script;
    std::string description = "Replay event";

    ScriptedUSR() : CUSRControl(nullptr) {}
    void SetupBERCounter(std::uint32_t scale, std::uint32_t threshold) override
    {
        script.next("SetupBER", args(scale, threshold), 0);
    }
    bool SetupPerfCounter(std::uint32_t kind, std::uint32_t counter, std::uint32_t eventId) override
    {
        return script.next("SetupPerf", args(kind, counter) + "," + args(eventId), 1) != 0;
    }
    void ClearBERCounter() override { script.next("ClearBER", "", 0); }
    bool ClearPerfCounters(std::uint32_t kind) override { return script.next("ClearPerf", args(kind), 1) != 0; }
    void StartBERLogging() override { script.next("StartBER", "", 0); }
    void StartPerfLogging(std::uint32_t kind) override { script.next("StartPerf", args(kind), 0); }
    void PrintEvents(std::uint32_t kind) override { script.next("PrintEvents", args(kind), 0); }
    bool GetNextEvent(std::uint32_t kind, std::uint32_t& id, std::string& text) override
    {
        if (script.next("NextEvent", args(kind, id), 1) == 0)
            return false;
        ++id;
        text = description;
        return true;
    }
    void StopLogging() override { script.next("Stop", "", 0); }
    void SetLogInterval(std::uint32_t milliseconds) override { script.next("Interval", args(milliseconds), 0); }
};

// A PCIe control whose equalisation and restore operations answer from the script.
class ScriptedPCIE : public CPCIEControl {
public:
    Script script;
    std::uint32_t AuxOperationC(const char* file) override { return static_cast<std::uint32_t>(script.next("Restore", file, 1)); }
    std::uint32_t AuxOperationG(std::uint32_t lane, std::uint64_t value) override
    {
        return static_cast<std::uint32_t>(script.next("EqQuery", args(lane, value), 1));
    }
    std::uint32_t AuxOperationH(std::uint32_t lane, std::uint64_t value) override
    {
        return static_cast<std::uint32_t>(script.next("EqReport", args(lane, value), 0));
    }
    // The debug operations record their control ids; 1 (success) unless scripted otherwise.
    std::uint32_t PCIEGetStatus(std::uint32_t kind, std::uint32_t* buffer, std::uint32_t index) override
    {
        if (buffer)
            *buffer = 0x600 + kind;
        return static_cast<std::uint32_t>(script.next("GetStatus", args(kind, index), 1));
    }
    std::uint32_t PCIESetControl(std::uint32_t kind, std::uint32_t value, std::uint32_t extra) override
    {
        return static_cast<std::uint32_t>(script.next("SetControl", args(kind, value) + "," + args(extra), 1));
    }
    std::uint32_t PCIESetParameter(std::uint32_t kind, const std::int32_t* values, const char* text) override
    {
        return static_cast<std::uint32_t>(
            script.next("SetParameter", args(kind) + "," + (values ? std::to_string(values[0]) + "," +
                                                                       std::to_string(values[1])
                                                                 : std::string("null")) +
                                            "," + (text ? text : "null"),
                        1));
    }
    std::uint32_t GetEyeImage(const EyeImageOut& out) override
    {
        return static_cast<std::uint32_t>(
            script.next("EyeImage", std::to_string(out.pixelCapacity) + "," + std::to_string(out.topCapacity) + "," +
                                        std::to_string(out.bottomCapacity),
                        1));
    }
    std::uint32_t parse_phy_eye_image_from_buffer(const EyeParseArgs& a) override
    {
        return static_cast<std::uint32_t>(script.next(
            "ParseEye",
            std::to_string(a.pbuffer1 ? a.pbuffer1[0] : -1) + "," + (a.trailer ? a.trailer : "null") + "," +
                std::to_string(a.lane) + "," + (a.fileStem ? a.fileStem : "null") + "," + std::to_string(a.minWidthUI) +
                "," + std::to_string(a.writeReport) + "," + std::to_string(a.reportCapacity) + "," +
                std::to_string(a.minHeight) + "," + std::to_string(a.words1),
            1));
    }
    static std::string list(std::initializer_list<std::uint32_t> values)
    {
        std::string text;
        for (std::uint32_t v : values)
            text += (text.empty() ? "" : ",") + std::to_string(v);
        return text;
    }
    std::uint32_t phy_margining(std::uint32_t lane, std::uint8_t laneMargining, std::uint32_t left, std::uint32_t right,
                                std::uint32_t top, std::uint32_t bottom, std::uint8_t twoD) override
    {
        return static_cast<std::uint32_t>(
            script.next("PhyMargining", list({lane, laneMargining, left, right, top, bottom, twoD}), 1));
    }
    std::uint32_t AuxOperationB(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                std::uint8_t e) override
    {
        return static_cast<std::uint32_t>(script.next("Parallel2D", list({a, b, c, d, e}), 1));
    }
    std::uint32_t AuxOperationD(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) override
    {
        return static_cast<std::uint32_t>(script.next("Slice2D", list({a, b, c, d}), 1));
    }
};

// A security-processor control; a negative answer refuses, otherwise it is the value read.
class ScriptedOSK : public COSKControl {
public:
    Script script;
    std::string clientName = "SMUIO";

    ScriptedOSK() : COSKControl(nullptr) {}
    bool GetMaxViolationIndex(std::uint32_t& value) override { return valueAnswer("Capabilities", "", value); }
    bool GetViolationCount(std::uint32_t& count) override { return valueAnswer("Count", "", count); }
    bool SaveRawViolationData(std::uint32_t index) override { return script.next("Save", args(index), 1) != 0; }
    bool SaveRawViolationDeviceData(std::uint32_t index) override
    {
        return script.next("SaveDevice", args(index), 1) != 0;
    }
    bool GetViolationField(std::uint32_t field, std::uint32_t& value) override
    {
        return valueAnswer("Field", args(field), value);
    }
    bool GetUnitName(std::uint32_t unit, std::string& name) override
    {
        name = clientName;
        return script.next("ClientName", args(unit), 1) != 0;
    }
    bool BootConfigControl(std::uint32_t a, std::uint32_t b, std::uint64_t c) override
    {
        return script.next("BootConfig", args(a, b) + "," + args(c), 1) != 0;
    }

private:
    bool valueAnswer(const std::string& op, const std::string& a, std::uint32_t& value)
    {
        const std::int64_t answer = script.next(op, a, -1);
        if (answer < 0)
            return false;
        value = static_cast<std::uint32_t>(answer);
        return true;
    }
};

// A memory-controller control: the operations of the pass-through record their arguments and answer from
// the script (1 yes, 0 no; for reads the value, a negative one refusing); the others answer no.
class ScriptedMc : public CMcControl {
public:
    Script script;
    std::string text = "CH_A";

    ScriptedMc() : CMcControl(static_cast<CDevice*>(nullptr)) {}
    CMcControl* Clone() const override { return nullptr; }
    bool GetChannel(char* out) override
    {
        std::memcpy(out, text.c_str(), text.size() + 1);
        return yes("GetChannel", "");
    }
    bool SetChannel(std::uint32_t channel) override { return yes("SetChannel", args(channel)); }
    bool ReadReg(std::uint32_t, std::uint32_t*) override { return false; }
    bool WriteReg(std::uint32_t, std::uint32_t) override { return false; }
    bool RegOffToName(std::uint32_t offset, std::uint32_t type, std::uint32_t length, char* name) override
    {
        std::memcpy(name, text.c_str(), text.size() + 1);
        return yes("RegOffToName", args(offset, type) + "," + args(length));
    }
    bool RegNameToOff(const char*, std::uint32_t*) override { return false; }
    bool GetRegList(std::uint32_t* offsets, std::uint32_t* types, bool all, std::uint32_t* count) override
    {
        offsets[0] = 0x10;
        types[0] = 2;
        *count = 1;
        return yes("GetRegList", args(all));
    }
    bool ReadRegList(const std::uint32_t* offsets, const std::uint32_t* types, std::uint32_t flag,
                     std::uint32_t* values, std::uint32_t* count) override
    {
        values[0] = offsets[0] + types[0];
        return yes("ReadRegList", args(flag, *count));
    }
    bool WriteRegList(const std::uint32_t* offsets, const std::uint32_t*, const std::uint32_t* values,
                      std::uint32_t* count) override
    {
        return yes("WriteRegList", args(offsets[0], values[0]) + "," + args(*count));
    }
    bool ReadRegGroup(std::uint32_t, std::uint32_t*, std::uint32_t*, bool, std::uint32_t*, std::uint32_t*) override
    {
        return false;
    }
    bool WriteRegGroup(std::uint32_t, std::uint32_t, std::uint32_t*, std::uint32_t*, bool, std::uint32_t*) override
    {
        return false;
    }
    bool RegOffToGroupName(std::uint32_t, bool, char*) override { return false; }
    bool RegGroupNameToOff(const char*, std::uint32_t*, bool) override { return false; }
    bool GetConfig(std::uint32_t id, void* value) override
    {
        const std::int64_t answer = script.next("GetConfig", args(id), -1);
        if (answer < 0)
            return false;
        *static_cast<std::uint32_t*>(value) = static_cast<std::uint32_t>(answer);
        return true;
    }
    bool SetConfig(std::uint32_t id, std::uint32_t value) override { return yes("SetConfig", args(id, value)); }
    std::uint32_t MEM_Read(std::uint64_t address) override { return value("MEM_Read", args(address)); }
    void MEM_Write(std::uint64_t address, std::uint32_t v) override { script.next("MEM_Write", args(address, v), 0); }
    std::uint32_t IODEBUGIND_Read(std::uint32_t address) override { return value("IODEBUGIND_Read", args(address)); }
    void IODEBUGIND_Write(std::uint32_t address, std::uint32_t v) override
    {
        script.next("IODEBUGIND_Write", args(address, v), 0);
    }
    std::uint32_t Detect_Memory_Size(int) override { return 0; }
    bool Help(bool internal) override { return yes("Help", args(internal)); }
    bool DisplaySettings(std::uint32_t a) override { return yes("DisplaySettings", args(a)); }
    bool DisplayAcParams(const char* selector) override
    {
        return yes("DisplayAcParams", selector ? selector : "null");
    }
    bool MiscFunctions(std::uint32_t command, void* input, void* output) override
    {
        return yes("Misc", args(command) + "," + pointers(input, output));
    }
    bool MiscFunctionsEx(std::uint32_t command, void* input, std::uint32_t a, void* output) override
    {
        return yes("MiscEx", args(command, a) + "," + pointers(input, output));
    }
    bool HBMFunctions(std::uint32_t command, std::uint32_t a, std::uint32_t b) override
    {
        return yes("HBM", args(command, a) + "," + args(b));
    }
    bool UMCFunctions(std::uint32_t command, void* input, void* output) override
    {
        return yes("UMC", args(command) + "," + pointers(input, output));
    }
    std::uint32_t GetMCDTileCount() override { return value("TileCount", ""); }
    bool IODEBUGIND_Read_Tile(std::uint32_t a, std::uint32_t* out, std::uint32_t tile) override
    {
        *out = 0x55;
        return yes("IODEBUGIND_Read_Tile", args(a, tile));
    }
    bool REG_Write_Tile(std::uint32_t a, std::uint32_t v, std::uint32_t tile) override
    {
        return yes("REG_Write_Tile", args(a, v) + "," + args(tile));
    }
    bool GetVrefInt(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) override
    {
        return yes("GetVrefInt", args(a, b) + "," + args(c, d));
    }
    bool MCUcodeTrain() override { return yes("Train", ""); }
    bool HBM_BIST_Test(std::uint32_t id, std::uint32_t a, std::uint32_t b) override
    {
        return yes("BIST", args(id, a) + "," + args(b));
    }
    bool Call_McUcode_Function(std::uint32_t function, std::uint32_t* result) override
    {
        const std::int64_t answer = script.next("Ucode", args(function), -1);
        if (answer < 0)
            return false;
        *result = static_cast<std::uint32_t>(answer);
        return true;
    }
    bool SetShmooParaFunctions(std::uint32_t id, std::uint32_t a, void* data) override
    {
        return yes("SetShmoo", args(id, a) + "," + pointers(data, nullptr));
    }
    bool GetShmooParaFunctions(std::uint32_t id, std::uint32_t a, void* b) override
    {
        return yes("GetShmoo", args(id, a) + "," + args(reinterpret_cast<std::uintptr_t>(b)));
    }
    bool ApplyPhySetting() override { return yes("ApplyPhy", ""); }
    bool IfNamedHighBandwidthCache() override { return yes("HBCache", ""); }

private:
    bool yes(const std::string& op, const std::string& a) { return script.next(op, a, 1) != 0; }
    std::uint32_t value(const std::string& op, const std::string& a)
    {
        return static_cast<std::uint32_t>(script.next(op, a, 0));
    }
    static std::string pointers(const void* a, const void* b)
    {
        return std::string(a ? "p" : "null") + "," + (b ? "p" : "null");
    }
};

} // namespace hvx::test
