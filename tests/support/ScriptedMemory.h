// The memory side of the scripted test device: a memory-controller control over tables (memory type,
// channel text, capability flags, counters per channel, event table, counter values, IO-debug registers,
// margining offsets), the error-detection counter control, the EDC-injection and training-time control,
// and a serial-id control with set bytes. Every call is recorded with its arguments; answers come from the
// tables or the script (op names below).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/EdcCounterControl.h"
#include "controls/EdcInjectionControl.h"
#include "controls/SIDControl.h"
#include "controls/SmcControl.h"
#include "controls/mc/McControl.h"
#include "device/RegCaptureControl.h"
#include "support/Script.h"

namespace hvx::test {

// Recorded ops: "GetConfig(id)", "GetChannel()", "Misc<id>(value)" (value: the first buffer's word, or
// "none"), "UMC<id>(first word)", "Shmoo<id>(mode,offset)", "IODebugRead(register,tile)",
// "IODebugWrite(register,value,tile)", "PerfInfo<query>(word)", "Gddr<id>(word)", "Override(path)".
// The answers of the Misc, UMC, Shmoo, IODebug and Gddr5 ops can be scripted by op name (1 yes, 0 no).
class ScriptedMemoryController : public CMcControl {
public:
    ScriptedMemoryController() : CMcControl(static_cast<CDevice*>(nullptr)) {}
    Script script;
    std::uint32_t memoryTypeCode = 7; // configuration item 24
    std::map<std::uint32_t, std::uint32_t> config; // other configuration items (38: channels)
    std::string channelText = "A0A1B0B1";
    bool channelTextKnown = true;
    std::uint32_t capabilities = 13;   // UMC function 0
    std::uint32_t countersPerChannel = 5;
    bool counterCountKnown = true;     // performance-counter query 1
    std::vector<std::pair<std::string, std::string>> events; // name, description
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> counterEvents; // counter → event, mode
    // Counter values of a channel (function 5); by default the table below, zeros when absent.
    std::function<std::vector<std::uint64_t>(std::uint32_t channel)> counterValues;
    std::map<std::uint32_t, std::vector<std::uint64_t>> channelCounters;
    std::map<std::uint32_t, std::uint32_t> eccCounts;      // function 3, per channel
    std::map<std::uint32_t, std::uint64_t> clockCounters;  // function 4, per channel
    std::set<std::uint32_t> unreadableChannels;             // function 5 answers no
    std::map<std::uint32_t, std::uint32_t> ioDebug;         // IO-debug registers by index
    std::map<std::uint32_t, std::int32_t> offsets;          // margining offset by function id
    std::uint32_t gddr5Flag = 0;                            // Gddr5 function 45's flag
    std::vector<std::string> overridden;                    // microcode paths taken
    bool overrideAccepted = true;

    // The calls of the given op kinds, in order ("Misc", "UMC", ...: the name up to the digits).
    std::vector<std::string> callsOf(const std::vector<std::string>& kinds) const;

    CMcControl* Clone() const override { return nullptr; }
    bool GetChannel(char* text) override;
    bool SetChannel(std::uint32_t) override { return false; }
    bool ReadReg(std::uint32_t, std::uint32_t*) override { return false; }
    bool WriteReg(std::uint32_t, std::uint32_t) override { return false; }
    bool RegOffToName(std::uint32_t, std::uint32_t, std::uint32_t, char*) override { return false; }
    bool RegNameToOff(const char*, std::uint32_t*) override { return false; }
    bool GetRegList(std::uint32_t*, std::uint32_t*, bool, std::uint32_t*) override { return false; }
    bool ReadRegList(const std::uint32_t*, const std::uint32_t*, std::uint32_t, std::uint32_t*,
                     std::uint32_t*) override
    {
        return false;
    }
    bool WriteRegList(const std::uint32_t*, const std::uint32_t*, const std::uint32_t*, std::uint32_t*) override
    {
        return false;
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
    bool GetConfig(std::uint32_t id, void* value) override;
    bool SetConfig(std::uint32_t, std::uint32_t) override { return false; }
    std::uint32_t MEM_Read(std::uint64_t) override { return 0; }
    void MEM_Write(std::uint64_t, std::uint32_t) override {}
    std::uint32_t IODEBUGIND_Read(std::uint32_t) override { return 0; }
    void IODEBUGIND_Write(std::uint32_t, std::uint32_t) override {}
    std::uint32_t Detect_Memory_Size(int) override { return 0; }
    bool Help(bool) override { return false; }
    bool DisplaySettings(std::uint32_t) override { return false; }
    bool DisplayAcParams(const char*) override { return false; }
    bool Gddr5Functions(std::uint32_t id, void* buffer, std::uint32_t length) override;
    bool MiscFunctions(std::uint32_t id, void* input, void* output) override;
    bool UMCFunctions(std::uint32_t id, void* input, void* output) override;
    bool IODEBUGIND_Read_Tile(std::uint32_t address, std::uint32_t* value, std::uint32_t tile) override;
    bool IODEBUGIND_Write_Tile(std::uint32_t address, std::uint32_t value, std::uint32_t tile) override;
    bool SetShmooParaFunctions(std::uint32_t id, std::uint32_t mode, void* value) override;
    bool GetPerfCounterInfo(std::uint32_t query, void* input, void* output) override;
    bool OverrideMCUcode(const char* path) override;

private:
    bool answer(const std::string& op, const std::string& arguments, bool fallback)
    {
        return script.next(op, arguments, fallback ? 1 : 0) != 0;
    }
};

// The error-detection counter control: T tiles of K counters and R error-rate fields. Values by (tile,
// counter) and (tile, field); reads of the listed failing pairs throw.
class ScriptedEdcCounters : public CEdcCounterControl {
public:
    Script script;
    std::uint32_t tiles = 2, counters = 14, fields = 2, third = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> properties;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> values;
    std::map<std::pair<std::uint32_t, std::uint32_t>, double> rates;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> eventIds;
    std::set<std::pair<std::uint32_t, std::uint32_t>> failingCounters, failingFields;
    bool latchAccepted = true, countBug = false, arbCounters = true;

    std::uint32_t GetMCTiles() override;
    std::string GetMCTileName(std::uint32_t tile) override;
    void GetNoOfCounters(std::uint32_t& c, std::uint32_t& f, std::uint32_t& t) override;
    std::uint32_t GetCounterProperty(std::uint32_t tile, std::uint32_t counter) override;
    std::string GetCounterName(std::uint32_t tile, std::uint32_t counter) override;
    std::string GetCounterEventName(std::uint32_t tile, std::uint32_t counter) override;
    std::string GetErrorRateFieldName(std::uint32_t tile, std::uint32_t field) override;
    void SetEventID(std::uint32_t tile, std::uint32_t counter, std::uint32_t event) override;
    void ResetCounters(std::uint32_t tile) override;
    bool LatchCounters(std::uint32_t tile) override;
    std::uint64_t ReadCounter(std::uint32_t tile, std::uint32_t counter) override;
    double ReadErrorRateField(std::uint32_t tile, std::uint32_t field) override;
    bool HasEDCHardwareCountBug() override;
    bool HasARBCounters() override;
};

// The EDC-injection and training-time control over plain members.
class ScriptedEdcInjection : public CEdcInjectionControl {
public:
    Script script;
    std::pair<std::uint32_t, std::uint32_t> read{0, 0}, write{0, 0};
    bool accepted = true;
    std::uint32_t maxTime = 0, xclkPeriod = 0;
    std::uint32_t channels = 8;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> quality;  // (control, channel)
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> trainings; // (channel, type)
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> qualityCounters; // (sub-channel, counter)

    bool GetEDCReadErrorInjection(std::uint32_t& counter, std::uint32_t& channel) override;
    bool SetEDCReadErrorInjection(std::uint32_t counter, std::uint32_t channel) override;
    bool GetEDCWriteErrorInjection(std::uint32_t& counter, std::uint32_t& channel) override;
    bool SetEDCWriteErrorInjection(std::uint32_t counter, std::uint32_t channel) override;
    bool GetMaxTrainingTime(std::uint32_t& time, std::uint32_t& period) override;
    bool ResetMaxTrainingTime() override;
    std::uint32_t GetChannels() override;
    std::string GetChannelName(std::uint32_t channel) override;
    std::string GetSubChannelName(std::uint32_t subChannel) override;
    void SetQualityCheckControl(std::uint32_t control, std::uint32_t channel, std::uint32_t value) override;
    std::uint32_t GetQualityCheckControl(std::uint32_t control, std::uint32_t channel) override;
    std::uint32_t GetTrainingCount(std::uint32_t channel, std::uint32_t type) override;
    void ResetTrainingCount(std::uint32_t channel, std::uint32_t type) override;
    std::uint32_t GetQualityCheckCounter(std::uint32_t subChannel, std::uint32_t counter) override;
    void ResetQualityCheckCounter(std::uint32_t subChannel, std::uint32_t counter) override;
};

// The register database as the microcode upload reaches it: names resolve from a table (upper case, as the
// control upper-cases the expression) to a space and a byte offset; a name outside the table, or every name
// while the database is not loaded, is refused. Every call is recorded as "Details(NAME)" and can be
// scripted to throw. The device's 32-bit register writes are recorded as (dword index, value) while the
// stand-in is in place.
class ScriptedRegisterDetails : public CRegCaptureControl {
public:
    ScriptedRegisterDetails() : CRegCaptureControl(nullptr) {}
    Script script;
    bool loaded = true;
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> registers; // name -> space, byte offset
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;              // dword index, value

    bool RetrieveRegisterDetails(std::string expression, std::uint32_t& space, std::uint32_t& offset,
                                 std::uint32_t& fieldStart, std::uint32_t& fieldEnd) override;
};

// A serial-id control whose bytes the test sets; refused while supported is false.
class ScriptedSerialId : public CSIDControl {
public:
    bool supported = true;
    void setBytes(const std::vector<std::uint8_t>& bytes)
    {
        m_Data = bytes;
        m_nDataSize = static_cast<std::uint32_t>(bytes.size());
    }
    bool RefreshSerialID(bool) override { return supported; }
    bool IsSerialIdSupported() override { return supported; }
};

// The GPU mailbox control of the memory pages: the firmware generation word and test messages, each
// recorded as "Msg(id)" and answered from the script (default: done).
class ScriptedGpuSmc : public CGpuSmcControl {
public:
    ScriptedGpuSmc() : CGpuSmcControl(nullptr) {}
    Script script;
    std::uint32_t generation = 0x0900;
    bool send_test_cmd(std::uint32_t message) override { return script.next("Msg", args(message), 1) != 0; }
    std::uint32_t GetSmcGeneration() override { return generation; }
    bool IsSmcStatusBit0Set() override { return false; }
    bool QuerySmcStateA() override { return false; }
    bool is_smc_active() override { return true; }
    bool IsSmcInactive() override { return false; }
    bool QuerySmcStateB() override { return false; }
    bool QuerySmcStateC() override { return false; }
    bool QuerySmcValueA(std::uint32_t&) override { return false; }
    bool QuerySmcValueB(std::uint32_t&) override { return false; }
    std::uint32_t QuerySmcStateD() override { return 0; }
    bool SaveAndDisableCAC() override { return false; }
    bool RestoreCAC() override { return false; }
    bool SaveAndDisableOstric() override { return false; }
    bool RestoreOstric() override { return false; }
};

} // namespace hvx::test
