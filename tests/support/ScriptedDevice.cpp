// The scripted test device: table-driven controls that record their calls, and their adoption.
#include "support/ScriptedDevice.h"

#include <algorithm>
#include <cstring>

#include "access/ToolLog.h"
#include "api/mq2/ClockIds.h"
#include "device/Tool.h"

namespace hvx::test {

namespace {

std::string bytesText(const std::uint8_t* bytes, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += std::to_string(bytes[i]);
    }
    return out;
}

std::string number(double value)
{
    std::string text = std::to_string(value);
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

bool copyName(const std::string& name, char* text, std::uint32_t length)
{
    if (!text || length == 0)
        return false;
    const std::size_t n = std::min<std::size_t>(name.size(), length - 1);
    std::memcpy(text, name.data(), n);
    text[n] = '\0';
    return true;
}

template <class T> bool put(T* out, T value)
{
    if (!out)
        return false;
    *out = value;
    return true;
}

} // namespace

std::string optionBytes(const ClockOptions& options)
{
    return bytesText(reinterpret_cast<const std::uint8_t*>(&options), sizeof(options));
}

std::string optionBytes(const ClockReadOptions& options)
{
    std::uint8_t bytes[9];
    std::memcpy(bytes, options.flags, 8);
    bytes[8] = options.refresh;
    return bytesText(bytes, 9);
}

// ---- clock control ----

bool ScriptedClockControl::record(const std::string& op, const std::string& arguments)
{
    return script.next(op, arguments, 1) != 0;
}

ScriptedClock* ScriptedClockControl::clockById(CLOCK_ID id)
{
    std::uint32_t publicId = 0;
    if (hvx::api::mq2::ControlIdToClockId(id, publicId) && publicId <= 23) {
        auto found = domains.find(publicId);
        if (found != domains.end())
            return &found->second;
    }
    auto found = clocks.find(id);
    return found == clocks.end() ? nullptr : &found->second;
}

bool ScriptedClockControl::SetClocks(std::uint32_t e, std::uint32_t* newEngine, std::uint32_t m,
                                     std::uint32_t* newMemory, std::uint32_t, ClockOptions options)
{
    if (!record("SetClocks", args(e, newEngine ? *newEngine : 0) + "," + args(m, newMemory ? *newMemory : 0) + "," +
                                 optionBytes(options)))
        return false;
    CToolLog::Instance().AppendToMessageBuffer(message);
    engine = e;
    memory = m;
    return true;
}

bool ScriptedClockControl::GetClocks(std::uint32_t* e, std::uint32_t* m, ClockReadFlags flags, bool refresh)
{
    if (!record("GetClocks", optionBytes(flags) + "," + args(refresh)))
        return false;
    return put(e, engine) && put(m, memory);
}

bool ScriptedClockControl::GetDefaultClocks(std::uint32_t* e, std::uint32_t* m)
{
    if (!record("GetDefaultClocks", "") || !defaultsKnown)
        return false;
    return put(e, defaultEngine) && put(m, defaultMemory);
}

bool ScriptedClockControl::SetClockReadOptions(ClockReadFlags flags)
{
    return record("SetClockReadOptions", optionBytes(flags)) && readOptionsAccepted;
}

std::uint32_t ScriptedClockControl::QueryDomain(std::uint32_t domain)
{
    script.next("QueryDomain", args(domain), 0);
    auto found = domains.find(domain);
    return found == domains.end() ? 0 : found->second.capability;
}

bool ScriptedClockControl::GetDomain(std::uint32_t domain, std::uint32_t* frequency)
{
    auto found = domains.find(domain);
    return record("GetDomain", args(domain)) && found != domains.end() && put(frequency, found->second.frequency);
}

bool ScriptedClockControl::SetDomain(std::uint32_t domain, std::uint32_t frequency, ClockOptions options)
{
    auto found = domains.find(domain);
    if (!record("SetDomain", args(domain, frequency) + "," + optionBytes(options)) || found == domains.end())
        return false;
    found->second.frequency = frequency;
    return true;
}

bool ScriptedClockControl::GetDomainDivider(std::uint32_t domain, std::uint32_t* code, double* value)
{
    auto found = domains.find(domain);
    return record("GetDomainDivider", args(domain)) && found != domains.end() &&
           put(code, found->second.dividerCode) && put(value, found->second.divider);
}

bool ScriptedClockControl::SetDomainDivider(std::uint32_t domain, bool nearest, double value)
{
    auto found = domains.find(domain);
    if (!record("SetDomainDivider", args(domain, nearest) + "," + number(value)) || found == domains.end())
        return false;
    found->second.divider = value;
    return true;
}

bool ScriptedClockControl::GetDomainStatus(std::uint32_t domain, std::uint32_t* status)
{
    auto found = domains.find(domain);
    return record("GetDomainStatus", args(domain)) && found != domains.end() && put(status, found->second.status);
}

std::uint32_t ScriptedClockControl::QueryClk(CLOCK_ID id)
{
    script.next("QueryClk", args(id), 0);
    auto found = clocks.find(id);
    return found == clocks.end() ? 0 : found->second.capability;
}

bool ScriptedClockControl::GetClk(CLOCK_ID id, std::uint32_t* frequency)
{
    auto found = clocks.find(id);
    return record("GetClk", args(id)) && found != clocks.end() && put(frequency, found->second.frequency);
}

bool ScriptedClockControl::GetClk(CLOCK_ID id, std::uint32_t* frequency, std::uint8_t instance)
{
    ScriptedClock* clock = clockById(id);
    if (!record("GetClkInstance", args(id, instance)) || !clock || instance >= clock->instanceFrequencies.size())
        return false;
    return put(frequency, clock->instanceFrequencies[instance]);
}

bool ScriptedClockControl::SetClk(CLOCK_ID id, std::uint32_t frequency, ClockOptions options)
{
    auto found = clocks.find(id);
    if (!record("SetClk", args(id, frequency) + "," + optionBytes(options)) || found == clocks.end())
        return false;
    found->second.frequency = frequency;
    return true;
}

bool ScriptedClockControl::SetClk(CLOCK_ID id, std::uint32_t frequency, std::uint8_t instance, ClockOptions options)
{
    ScriptedClock* clock = clockById(id);
    if (!record("SetClkInstance", args(id, frequency) + "," + args(instance) + "," + optionBytes(options)) || !clock ||
        instance >= clock->instanceFrequencies.size())
        return false;
    clock->instanceFrequencies[instance] = frequency;
    return true;
}

bool ScriptedClockControl::GetClkDivider(CLOCK_ID id, std::uint32_t* code, double* value)
{
    auto found = clocks.find(id);
    return record("GetClkDivider", args(id)) && found != clocks.end() && put(code, found->second.dividerCode) &&
           put(value, found->second.divider);
}

bool ScriptedClockControl::SetClkDivider(CLOCK_ID id, bool nearest, double value)
{
    auto found = clocks.find(id);
    if (!record("SetClkDivider", args(id, nearest) + "," + number(value)) || found == clocks.end())
        return false;
    found->second.divider = value;
    return true;
}

bool ScriptedClockControl::GetClkStatus(CLOCK_ID id, std::uint32_t* status)
{
    auto found = clocks.find(id);
    return record("GetClkStatus", args(id)) && found != clocks.end() && put(status, found->second.status);
}

bool ScriptedClockControl::GetClkStatus(CLOCK_ID id, std::uint8_t instance, std::uint32_t* status)
{
    ScriptedClock* clock = clockById(id);
    if (!record("GetClkStatusInstance", args(id, instance)) || !clock || instance >= clock->instanceStatus.size())
        return false;
    return put(status, clock->instanceStatus[instance]);
}

std::uint32_t ScriptedClockControl::GetClkInstanceCount(CLOCK_ID id)
{
    script.next("GetClkInstanceCount", args(id), 0);
    ScriptedClock* clock = clockById(id);
    if (!clock || clock->instanceFrequencies.empty())
        return 1;
    return static_cast<std::uint32_t>(clock->instanceFrequencies.size());
}

bool ScriptedClockControl::GetClkName(CLOCK_ID id, std::uint8_t instance, char* text, std::uint32_t length)
{
    ScriptedClock* clock = clockById(id);
    if (!record("GetClkName", args(id, instance)) || !clock)
        return false;
    if (instance < clock->instanceNames.size())
        return copyName(clock->instanceNames[instance], text, length);
    return copyName(clock->name, text, length);
}

bool ScriptedClockControl::GetClkMeasured(CLOCK_ID id, std::uint8_t instance, std::uint32_t* frequency)
{
    ScriptedClock* clock = clockById(id);
    if (!record("GetClkMeasured", args(id, instance)) || !clock || instance >= clock->instanceMeasured.size())
        return false;
    return put(frequency, clock->instanceMeasured[instance]);
}

std::uint32_t ScriptedClockControl::QueryPLL(CLOCK_ID id)
{
    script.next("QueryPLL", args(id), 0);
    auto found = plls.find(id);
    return found == plls.end() ? 0 : found->second.capability;
}

bool ScriptedClockControl::GetPLLClock(CLOCK_ID id, std::uint32_t* frequency)
{
    auto found = plls.find(id);
    return record("GetPLLClock", args(id)) && found != plls.end() && put(frequency, found->second.frequency);
}

bool ScriptedClockControl::GetPLLStatus(CLOCK_ID id, std::uint32_t* status)
{
    auto found = plls.find(id);
    return record("GetPLLStatus", args(id)) && found != plls.end() && put(status, found->second.status);
}

bool ScriptedClockControl::SetPLL(CLOCK_ID id, std::uint32_t frequency, ClockOptions options)
{
    auto found = plls.find(id);
    if (!record("SetPLL", args(id, frequency) + "," + optionBytes(options)) || found == plls.end())
        return false;
    found->second.frequency = frequency;
    return true;
}

bool ScriptedClockControl::GetPLLDivider(CLOCK_ID id, std::uint32_t* code, double* value)
{
    auto found = plls.find(id);
    return record("GetPLLDivider", args(id)) && found != plls.end() && put(code, found->second.dividerCode) &&
           put(value, found->second.divider);
}

bool ScriptedClockControl::SetPLLDivider(CLOCK_ID id, bool nearest, double value)
{
    auto found = plls.find(id);
    if (!record("SetPLLDivider", args(id, nearest) + "," + number(value)) || found == plls.end())
        return false;
    found->second.divider = value;
    return true;
}

bool ScriptedClockControl::GetPLLRefClock(CLOCK_ID id, std::uint32_t* frequency)
{
    auto found = plls.find(id);
    return record("GetPLLRefClock", args(id)) && found != plls.end() && put(frequency, found->second.reference);
}

bool ScriptedClockControl::GetPLLName(CLOCK_ID id, char* text, std::uint32_t length)
{
    auto found = plls.find(id);
    return record("GetPLLName", args(id)) && found != plls.end() && copyName(found->second.name, text, length);
}

bool ScriptedClockControl::GetPLLDFSCount(CLOCK_ID id, std::uint32_t* count)
{
    auto found = plls.find(id);
    return record("GetPLLDFSCount", args(id)) && found != plls.end() &&
           put(count, static_cast<std::uint32_t>(found->second.children.size()));
}

bool ScriptedClockControl::GetPLLClockIndex(CLOCK_ID id, std::uint32_t child, CLOCK_ID* childId,
                                            std::uint8_t* instance)
{
    auto found = plls.find(id);
    if (!record("GetPLLClockIndex", args(id, child)) || found == plls.end() ||
        child >= found->second.children.size())
        return false;
    return put(childId, found->second.children[child].first) && put(instance, found->second.children[child].second);
}

bool ScriptedClockControl::CheckClock(CLOCK_ID id, std::uint32_t frequency, ClockOptions options)
{
    return record("CheckClock", args(id, frequency) + "," + optionBytes(options)) && refused.count(id) == 0;
}

bool ScriptedClockControl::SetClocksInstance(std::uint32_t e, std::uint32_t* engineWord, std::uint32_t m,
                                             std::uint32_t* memoryWord, ClockOptions options, std::uint32_t instance)
{
    CToolLog::Instance().AppendToMessageBuffer(message);
    return record("SetClocksInstance", args(e, engineWord ? *engineWord : 0) + "," +
                                           args(m, memoryWord ? *memoryWord : 0) + "," + optionBytes(options) + "," +
                                           args(instance));
}

bool ScriptedClockControl::GetClocksInstance(std::uint32_t* engine0, std::uint32_t* engine1, std::uint32_t* m,
                                             ClockReadOptions options)
{
    return record("GetClocksInstance", optionBytes(options)) && put(engine0, engine) && put(engine1, engine + 1) &&
           put(m, memory);
}

bool ScriptedClockControl::EnableDisableClockFeature(CLOCK_ID id, std::uint32_t kind, bool enable)
{
    return record("EnableDisableClockFeature", args(id, kind) + "," + args(enable)) && featureSwitchAccepted;
}

bool ScriptedClockControl::SetDeepSleepFrequency(CLOCK_ID id, std::uint32_t* frequency)
{
    return record("SetDeepSleepFrequency", args(id, frequency ? *frequency : 0)) && deepSleepAccepted;
}

void ScriptedClockControl::SetDriverJOQClocks(std::uint32_t vclk, std::uint32_t dclk)
{
    script.next("SetDriverJOQClocks", args(vclk, dclk), 0);
    driverJOQ = {vclk, dclk};
}

void ScriptedClockControl::SetDriverJEZClocks(std::uint32_t evclk, std::uint32_t ecclk)
{
    script.next("SetDriverJEZClocks", args(evclk, ecclk), 0);
    driverJEZ = {evclk, ecclk};
}

// ---- observation control ----

bool ScriptedObservationControl::SetCGClockOutputPinControl(std::uint32_t select, std::uint32_t value)
{
    auto found = outputs.find(select);
    return script.next("SetCGClockOutputPinControl", args(select, value), 1) != 0 && found != outputs.end() &&
           value < found->second.size();
}

bool ScriptedObservationControl::GetCGOutputClockDescription(std::uint32_t select, std::uint32_t value,
                                                             std::string& text)
{
    auto found = outputs.find(select);
    if (script.next("GetCGOutputClockDescription", args(select, value), 1) == 0 || found == outputs.end() ||
        value >= found->second.size())
        return false;
    text = found->second[value];
    return true;
}

bool ScriptedObservationControl::QueryCapability()
{
    return script.next("QueryCapability", "", 1) != 0 && capable;
}

bool ScriptedObservationControl::QueryOutputCapability(std::uint32_t index)
{
    return script.next("QueryOutputCapability", args(index), 1) != 0 && outputCapabilities.count(index) != 0;
}

bool ScriptedObservationControl::IsObservationSupported()
{
    return script.next("IsObservationSupported", "", 1) != 0 && observation;
}

std::uint32_t ScriptedObservationControl::GetClockCounterCount()
{
    script.next("GetClockCounterCount", "", 0);
    return static_cast<std::uint32_t>(counters.size());
}

bool ScriptedObservationControl::GetClockCounterName(std::uint32_t counterId, std::string& name)
{
    if (script.next("GetClockCounterName", args(counterId), 1) == 0 || counterId >= counters.size())
        return false;
    name = counters[counterId].name;
    return true;
}

bool ScriptedObservationControl::IsClockCounterValid(std::uint32_t counterId)
{
    return script.next("IsClockCounterValid", args(counterId), 1) != 0 && (counterId & 0xFFFF) < counters.size();
}

bool ScriptedObservationControl::GetClockMeasured(std::uint32_t counterId, std::uint32_t* frequency)
{
    if (script.next("GetClockMeasured", args(counterId), 1) == 0 || counterId >= counters.size() ||
        !counters[counterId].readable)
        return false;
    return put(frequency, counters[counterId].measured);
}

bool ScriptedObservationControl::GetRealTimeClockInfo(std::int32_t* first, std::int32_t* second)
{
    if (script.next("GetRealTimeClockInfo", "", 1) == 0 || !realTimeKnown)
        return false;
    if (first)
        *first = realTimeFirst;
    if (second)
        *second = realTimeSecond;
    return true;
}

// ---- CPU clock control ----

bool ScriptedCPUClockControl::SetCoreClock(std::uint32_t frequency, std::uint32_t core, std::uint8_t option0,
                                           std::uint8_t option1, std::uint8_t option2)
{
    if (script.next("SetCoreClock", args(frequency, core) + "," + args(option0, option1) + "," + args(option2), 1) ==
            0 ||
        cores.count(core) == 0)
        return false;
    cores[core] = frequency;
    return true;
}

bool ScriptedCPUClockControl::GetCoreClock(std::uint32_t core, std::uint32_t* frequency)
{
    auto found = cores.find(core);
    return script.next("GetCoreClock", args(core), 1) != 0 && found != cores.end() && put(frequency, found->second);
}

// ---- decoder and encoder PLLs ----

bool ScriptedJOQPll::GetJOQCLK(std::uint32_t* vclkOut, std::uint32_t* dclkOut)
{
    return script.next("GetJOQCLK", "", 1) != 0 && put(vclkOut, vclk) && put(dclkOut, dclk);
}
bool ScriptedJOQPll::GetUPLLVCO(std::uint32_t* frequency)
{
    return script.next("GetUPLLVCO", "", 1) != 0 && put(frequency, vco);
}
bool ScriptedJOQPll::GetUPLLMaxVCO(std::uint32_t* frequency)
{
    return script.next("GetUPLLMaxVCO", "", 1) != 0 && put(frequency, maxVco);
}
bool ScriptedJOQPll::SetUPLLMaxVCO(std::uint32_t frequency)
{
    maxVco = frequency;
    return script.next("SetUPLLMaxVCO", args(frequency), 1) != 0;
}
bool ScriptedJOQPll::SetJOQCLK(std::uint32_t vclkIn, std::uint32_t* vclkWord, std::uint32_t dclkIn,
                               std::uint32_t* dclkWord, std::uint32_t preference)
{
    const bool ok = script.next("SetJOQCLK",
                                args(vclkIn, vclkWord ? *vclkWord : 0) + "," + args(dclkIn, dclkWord ? *dclkWord : 0) +
                                    "," + args(preference),
                                1) != 0;
    if (ok) {
        vclk = vclkIn;
        dclk = dclkIn;
    }
    return ok;
}
bool ScriptedJOQPll::UpdateUPLL(bool apply)
{
    return script.next("UpdateUPLL", args(apply), 1) != 0;
}
bool ScriptedJOQPll::GetUPLLSpreadSpectrumStatus(std::uint32_t* state)
{
    return script.next("GetUPLLSpreadSpectrumStatus", "", 1) != 0 && put(state, spreadState);
}
bool ScriptedJOQPll::SetUPLLSpreadSpectrumStatus(bool enable)
{
    return script.next("SetUPLLSpreadSpectrumStatus", args(enable), 1) != 0;
}
bool ScriptedJOQPll::GetUPLLSpreadSpectrum(std::uint32_t* fsOut, double* dsOut)
{
    return script.next("GetUPLLSpreadSpectrum", "", 1) != 0 && put(fsOut, fs) && put(dsOut, ds);
}
bool ScriptedJOQPll::SetUPLLSpreadSpectrum(std::uint32_t fsIn, double dsIn)
{
    return script.next("SetUPLLSpreadSpectrum", args(fsIn) + "," + number(dsIn), 1) != 0;
}

bool ScriptedJEZPll::GetJEZCLK(std::uint32_t* evclkOut, std::uint32_t* ecclkOut)
{
    return script.next("GetJEZCLK", "", 1) != 0 && put(evclkOut, evclk) && put(ecclkOut, ecclk);
}
bool ScriptedJEZPll::GetJEZPLLVCO(std::uint32_t* frequency)
{
    return script.next("GetJEZPLLVCO", "", 1) != 0 && put(frequency, vco);
}
bool ScriptedJEZPll::GetJEZPLLMaxVCO(std::uint32_t* frequency)
{
    return script.next("GetJEZPLLMaxVCO", "", 1) != 0 && put(frequency, maxVco);
}
bool ScriptedJEZPll::SetJEZPLLMaxVCO(std::uint32_t frequency)
{
    maxVco = frequency;
    return script.next("SetJEZPLLMaxVCO", args(frequency), 1) != 0;
}
bool ScriptedJEZPll::SetJEZCLK(std::uint32_t evclkIn, std::uint32_t* evclkWord, std::uint32_t ecclkIn,
                               std::uint32_t* ecclkWord, std::uint32_t preference)
{
    const bool ok = script.next("SetJEZCLK",
                                args(evclkIn, evclkWord ? *evclkWord : 0) + "," +
                                    args(ecclkIn, ecclkWord ? *ecclkWord : 0) + "," + args(preference),
                                1) != 0;
    if (ok) {
        evclk = evclkIn;
        ecclk = ecclkIn;
    }
    return ok;
}
bool ScriptedJEZPll::UpdateJEZPLL(bool apply)
{
    return script.next("UpdateJEZPLL", args(apply), 1) != 0;
}
bool ScriptedJEZPll::GetJEZPLLSpreadSpectrumStatus(std::uint32_t* state)
{
    return script.next("GetJEZPLLSpreadSpectrumStatus", "", 1) != 0 && put(state, spreadState);
}
bool ScriptedJEZPll::SetJEZPLLSpreadSpectrumStatus(bool enable)
{
    return script.next("SetJEZPLLSpreadSpectrumStatus", args(enable), 1) != 0;
}
bool ScriptedJEZPll::GetJEZPLLSpreadSpectrum(std::uint32_t* fsOut, double* dsOut)
{
    return script.next("GetJEZPLLSpreadSpectrum", "", 1) != 0 && put(fsOut, fs) && put(dsOut, ds);
}
bool ScriptedJEZPll::SetJEZPLLSpreadSpectrum(std::uint32_t fsIn, double dsIn)
{
    return script.next("SetJEZPLLSpreadSpectrum", args(fsIn) + "," + number(dsIn), 1) != 0;
}

// ---- power state ----

bool ScriptedGavrel::IsDPMControlAvailable()
{
    return script.next("IsDPMControlAvailable", "", 1) != 0 && controlAvailable;
}
bool ScriptedGavrel::IsDPMSupported(std::uint32_t index)
{
    return script.next("IsDPMSupported", args(index), 1) != 0 && find(index) && find(index)->supported;
}
bool ScriptedGavrel::IsDPMEnabled(std::uint32_t index)
{
    return script.next("IsDPMEnabled", args(index), 1) != 0 && find(index) && find(index)->enabled;
}
bool ScriptedGavrel::EnableDPM(std::uint32_t index, bool enable)
{
    if (script.next("EnableDPM", args(index, enable), 1) == 0 || !enableAccepted || !find(index))
        return false;
    find(index)->enabled = enable;
    return true;
}
std::uint32_t ScriptedGavrel::GetCurrentDPMState(std::uint32_t index)
{
    script.next("GetCurrentDPMState", args(index), 0);
    return find(index) ? find(index)->current : 0;
}
std::uint32_t ScriptedGavrel::GetDPMLevelCount(std::uint32_t index)
{
    script.next("GetDPMLevelCount", args(index), 0);
    return find(index) ? find(index)->levels : 0;
}
std::uint8_t ScriptedGavrel::GetDPMStateByte(std::uint32_t index)
{
    script.next("GetDPMStateByte", args(index), 0);
    return find(index) ? find(index)->stateByte : 0;
}
std::uint8_t ScriptedGavrel::IsDPMOff(std::uint32_t index)
{
    script.next("IsDPMOff", args(index), 0);
    return find(index) ? find(index)->off : 1;
}
std::uint8_t ScriptedGavrel::IsDPMUnforced(std::uint32_t index)
{
    script.next("IsDPMUnforced", args(index), 0);
    return find(index) ? find(index)->unforced : 1;
}
bool ScriptedGavrel::GetDPMActivity(std::uint32_t index, std::uint32_t* value)
{
    if (script.next("GetDPMActivity", args(index), 1) == 0 || !find(index) || !find(index)->activityKnown)
        return false;
    return put(value, find(index)->activity);
}
bool ScriptedGavrel::GetDPMStateInfoText(std::uint32_t index, std::uint32_t level, char* text, std::uint32_t length)
{
    Index* entry = find(index);
    if (script.next("GetDPMStateInfoText", args(index, level) + "," + args(length), 1) == 0 || !entry ||
        level >= entry->infoTexts.size())
        return false;
    return copyName(entry->infoTexts[level], text, length);
}
bool ScriptedGavrel::HasTableFreeInfo()
{
    return script.next("HasTableFreeInfo", "", 1) != 0 && tableFree;
}
bool ScriptedGavrel::IsDpmStateActive(std::uint32_t index, std::uint32_t level)
{
    return script.next("IsDpmStateActive", args(index, level), 1) != 0 && find(index) &&
           find(index)->activeLevels.count(level) != 0;
}
bool ScriptedGavrel::SetDPMStateEnable(std::uint32_t index, std::uint32_t level, bool enable)
{
    Index* entry = find(index);
    if (script.next("SetDPMStateEnable", args(index, level) + "," + args(enable), 1) == 0 || !entry)
        return false;
    if (enable)
        entry->activeLevels.insert(level);
    else
        entry->activeLevels.erase(level);
    return true;
}
std::uint8_t ScriptedGavrel::ForceDPMState(std::uint32_t index, std::uint32_t level)
{
    const auto status = static_cast<std::uint8_t>(script.next("ForceDPMState", args(index, level), 0));
    if (status == 0 && find(index)) {
        find(index)->current = level;
        find(index)->unforced = 0;
    }
    return status;
}
std::uint8_t ScriptedGavrel::UnForceDPMState(std::uint32_t index)
{
    const auto status = static_cast<std::uint8_t>(script.next("UnForceDPMState", args(index), 0));
    if (status == 0 && find(index))
        find(index)->unforced = 1;
    return status;
}
std::uint8_t ScriptedGavrel::DpmSweepPrepare(std::uint32_t index, std::uint32_t base, std::uint32_t range)
{
    return static_cast<std::uint8_t>(script.next("DpmSweepPrepare", args(index, base) + "," + args(range), 0));
}
std::uint8_t ScriptedGavrel::DpmSweepEnable(std::uint32_t index)
{
    return static_cast<std::uint8_t>(script.next("DpmSweepEnable", args(index), 0));
}
std::uint8_t ScriptedGavrel::DpmSweepDisable(std::uint32_t index)
{
    return static_cast<std::uint8_t>(script.next("DpmSweepDisable", args(index), 0));
}
bool ScriptedGavrel::GetVoltageClockDependency(std::uint32_t level, std::uint32_t& clock, std::uint32_t& voltage)
{
    auto found = dependencies.find(level);
    if (script.next("GetVoltageClockDependency", args(level), 1) == 0 || found == dependencies.end())
        return false;
    clock = found->second.first;
    voltage = found->second.second;
    return true;
}
bool ScriptedGavrel::GetEVVVoltage(std::uint32_t clockMHz, float voltage, float& result)
{
    auto found = evvVoltages.find(clockMHz);
    if (script.next("GetEVVVoltage", args(clockMHz) + "," + number(voltage), 1) == 0 || found == evvVoltages.end())
        return false;
    result = found->second;
    return true;
}

bool ScriptedHWID::GetEVVParameter(std::uint32_t id, float& value)
{
    if (id != 2 || !referenceKnown)
        return false;
    value = reference;
    return true;
}

// ---- fuses ----

bool ScriptedEfuse::GetFuseCount(std::int32_t& count)
{
    count = static_cast<std::int32_t>(entries.size());
    return script.next("GetFuseCount", "", 1) != 0;
}

bool ScriptedEfuse::GetFuseInfo(std::uint32_t index, char* text, std::uint32_t length, std::uint32_t& value)
{
    if (script.next("GetFuseInfo", args(index, length), 1) == 0 || index >= entries.size())
        return false;
    value = entries[index].second;
    return copyName(entries[index].first, text, length);
}

std::string ScriptedEfuse::dumpOf(std::uint32_t mode, std::uint32_t dieType, std::uint32_t dieIndex,
                                  std::uint32_t firstBit, std::uint32_t lastBit)
{
    const std::string unit = "[" + args(mode, dieType) + "," + args(dieIndex, firstBit) + "," + args(lastBit) + "]";
    std::string text;
    for (std::uint32_t bit = firstBit; bit <= lastBit && bit < firstBit + 64; ++bit)
        text += unit;
    return text;
}

bool ScriptedEfuse::ReadDieFuseByIndex(std::uint8_t mode, std::uint32_t dieType, std::uint32_t dieIndex,
                                       std::uint32_t firstBit, std::uint32_t lastBit, std::string& text)
{
    if (script.next("ReadDieFuseByIndex", args(mode, dieType) + "," + args(dieIndex, firstBit) + "," + args(lastBit),
                    1) == 0)
        return false;
    text = dumpOf(mode, dieType, dieIndex, firstBit, lastBit);
    return true;
}

bool ScriptedEfuse::SendFuseCommand(std::uint32_t first, std::uint32_t second)
{
    return script.next("SendFuseCommand", args(first, second), 1) != 0;
}

// ---- firmware messages ----

std::uint32_t ScriptedSmuDebug::GetMessageCount()
{
    return static_cast<std::uint32_t>(rows.size());
}
bool ScriptedSmuDebug::GetMessageId(std::uint32_t index, std::uint32_t* id)
{
    return index < rows.size() && put(id, rows[index].id);
}
bool ScriptedSmuDebug::GetMessageName(std::uint32_t row, std::string& name)
{
    if (script.next("GetMessageName", args(row), 1) == 0 || row >= rows.size())
        return false;
    name = rows[row].name;
    return true;
}
bool ScriptedSmuDebug::GetMessageDescription(std::uint32_t row, std::string& description)
{
    if (script.next("GetMessageDescription", args(row), 1) == 0 || row >= rows.size())
        return false;
    description = rows[row].description;
    return true;
}
bool ScriptedSmuDebug::GetArgumentCount(std::uint32_t row, std::uint32_t* count)
{
    return row < rows.size() && put(count, static_cast<std::uint32_t>(rows[row].arguments.size()));
}
bool ScriptedSmuDebug::GetArgumentInfo(std::uint32_t row, std::uint32_t argument, SMUDebugArgumentDesc* info)
{
    if (row >= rows.size() || argument >= rows[row].arguments.size() || !info)
        return false;
    *info = rows[row].arguments[argument];
    return true;
}
bool ScriptedSmuDebug::HasOutput(std::uint32_t row, bool* hasOutput)
{
    return row < rows.size() && put(hasOutput, rows[row].hasOutput);
}
bool ScriptedSmuDebug::GetMessageResponseText(std::uint32_t id, std::string& text)
{
    if (script.next("GetMessageResponseText", args(id), 1) == 0)
        return false;
    text = "response of " + args(id);
    return true;
}
bool ScriptedSmuDebug::SendMessage(std::uint32_t id, const std::uint32_t* arguments, std::uint32_t argumentCount,
                                   std::uint32_t* output, std::uint32_t* response)
{
    std::string words;
    for (std::uint32_t i = 0; i < argumentCount; ++i)
        words += "," + args(arguments[i]);
    if (script.next("SendMessage", args(id, argumentCount) + words, 1) == 0)
        return false;
    if (output)
        *output = argumentCount > 0 ? arguments[0] : 0;
    if (response)
        *response = 1;
    return true;
}

bool ScriptedSmc::mailbox(std::uint32_t kind, std::uint32_t message, std::uint32_t count, const std::uint32_t* inputs,
                          std::uint32_t outputCount, std::uint32_t* outputs)
{
    std::string words;
    for (std::uint32_t i = 0; i < count; ++i)
        words += "," + args(inputs[i]);
    if (script.next("Mailbox", args(kind, message) + "," + args(count) + words, 1) == 0 || missing.count(kind))
        return false;
    if (outputCount > 0 && outputs)
        outputs[0] = message + 1;
    return true;
}
bool ScriptedSmc::send_cmd_return_value(std::uint32_t message, std::uint32_t argumentCount, std::uint32_t* arguments,
                                        std::uint32_t resultCount, std::uint32_t* results, std::uint32_t*)
{
    return mailbox(2, message, argumentCount, arguments, resultCount, results);
}
bool ScriptedSmc::send_ppcmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                          std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t*)
{
    return mailbox(0, message, inputCount, inputs, outputCount, outputs);
}
bool ScriptedSmc::send_bioscmd_return_value(std::uint32_t message, std::uint32_t inputCount,
                                            const std::uint32_t* inputs, std::uint32_t outputCount,
                                            std::uint32_t* outputs, std::uint32_t*)
{
    return mailbox(1, message, inputCount, inputs, outputCount, outputs);
}
bool ScriptedSmc::send_npucmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                           std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t*)
{
    return mailbox(3, message, inputCount, inputs, outputCount, outputs);
}
bool ScriptedSmc::send_mp2cmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                           std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t*)
{
    return mailbox(4, message, inputCount, inputs, outputCount, outputs);
}

// ---- thermal ----

bool ScriptedThermal::GetTMonControlCapabilities(std::int32_t tmon, std::int32_t* capabilities)
{
    auto found = tmonCapabilities.find(tmon);
    return script.next("GetTMonControlCapabilities", args(static_cast<std::uint32_t>(tmon)), 1) != 0 &&
           found != tmonCapabilities.end() && put(capabilities, found->second);
}
bool ScriptedThermal::GetTMonControlStatus(std::int32_t tmon, std::int32_t control, bool* value)
{
    auto found = tmonForced.find(tmon);
    return script.next("GetTMonControlStatus", args(static_cast<std::uint32_t>(tmon), control), 1) != 0 &&
           found != tmonForced.end() && put(value, found->second);
}
bool ScriptedThermal::SetTMonControlStatus(std::int32_t tmon, std::int32_t control, bool value)
{
    if (script.next("SetTMonControlStatus", args(static_cast<std::uint32_t>(tmon), control) + "," + args(value), 1) ==
            0 ||
        tmonForced.count(tmon) == 0)
        return false;
    tmonForced[tmon] = value;
    return true;
}
bool ScriptedThermal::SetThermalTuneParam(std::int32_t parameter, std::int32_t value)
{
    if (script.next("SetThermalTuneParam", args(static_cast<std::uint32_t>(parameter)), 1) == 0 ||
        tuneParameters.count(parameter) == 0)
        return false;
    tuneParameters[parameter] = value;
    return true;
}
bool ScriptedThermal::GetThermalTuneParam(std::int32_t parameter, std::int32_t* value)
{
    auto found = tuneParameters.find(parameter);
    return script.next("GetThermalTuneParam", args(static_cast<std::uint32_t>(parameter)), 1) != 0 &&
           found != tuneParameters.end() && put(value, found->second);
}
bool ScriptedThermal::ThermalSensorSupported(THERMAL_SENSOR_TYPE sensor)
{
    return script.next("ThermalSensorSupported", args(static_cast<std::uint32_t>(sensor)), 1) != 0 &&
           sensors.count(sensor) != 0;
}
bool ScriptedThermal::GetThermalSensorReading(THERMAL_SENSOR_TYPE sensor, double* value)
{
    auto found = sensors.find(sensor);
    if (script.next("GetThermalSensorReading", args(static_cast<std::uint32_t>(sensor)), 1) == 0 ||
        found == sensors.end() || found->second.empty())
        return false;
    return put(value, found->second.front().celsius);
}
std::uint32_t ScriptedThermal::GetExtSensorCount()
{
    script.next("GetExtSensorCount", "", 0);
    std::uint32_t count = 0;
    for (const auto& [type, list] : sensors)
        if (type == 157 || type == 158)
            count += static_cast<std::uint32_t>(list.size());
    return count;
}
bool ScriptedThermal::GetExtSensorReading(THERMAL_SENSOR_TYPE sensor, std::uint32_t number, double* celsius)
{
    auto found = sensors.find(sensor);
    if (script.next("GetExtSensorReading", args(static_cast<std::uint32_t>(sensor), number), 1) == 0 ||
        found == sensors.end() || number >= found->second.size())
        return false;
    return put(celsius, found->second[number].celsius);
}
bool ScriptedThermal::GetExtSensorName(THERMAL_SENSOR_TYPE sensor, std::uint32_t number, std::string* name)
{
    auto found = sensors.find(sensor);
    if (script.next("GetExtSensorName", args(static_cast<std::uint32_t>(sensor), number), 1) == 0 ||
        found == sensors.end() || number >= found->second.size() || !name)
        return false;
    *name = found->second[number].name;
    return true;
}

// ---- voltage and current ----

void ScriptedVoltage::setRegulator(std::uint32_t kind, bool on)
{
    bool* flags[] = {&m_bVT1105,  &m_bVT1103,  &m_bVT1165, &m_bUnnamedRegulator, &m_bSTL6788A,
                     &m_bCHIL8214, &m_bVT1556,  &m_bCHIL8228, &m_bCHIL8225,      &m_bUP6266,
                     &m_bUP1801,  &m_bISL62883, &m_bIR3564, &m_bIR3567};
    if (kind >= 1 && kind <= 14)
        *flags[kind - 1] = on;
}
bool ScriptedVoltage::IsRailSupported(std::int32_t rail)
{
    return rails.count(rail) != 0;
}
bool ScriptedVoltage::GetVoltage(std::int32_t rail, double* volts)
{
    auto found = rails.find(rail);
    return script.next("GetVoltage", args(static_cast<std::uint32_t>(rail)), 1) != 0 && found != rails.end() &&
           put(volts, found->second.volts);
}
bool ScriptedVoltage::SetVoltage(std::int32_t rail, double volts)
{
    auto found = rails.find(rail);
    if (script.next("SetVoltage", args(static_cast<std::uint32_t>(rail)) + "," + number(volts), 1) == 0 ||
        found == rails.end() || !found->second.settable)
        return false;
    found->second.volts = volts;
    return true;
}
std::uint32_t ScriptedVoltage::CheckRailDefault(std::int32_t rail)
{
    auto found = rails.find(rail);
    return found == rails.end() ? 0 : found->second.caps;
}
bool ScriptedVoltage::LoadVoltageLookupTable(std::int32_t rail, const char* path)
{
    return script.next("LoadVoltageLookupTable", args(static_cast<std::uint32_t>(rail)) + "," + path, 1) != 0 &&
           rails.count(rail) != 0;
}
bool ScriptedVoltage::GetVoltagelist(std::int32_t* values, std::uint32_t capacity, std::int32_t* count,
                                     std::int32_t rail)
{
    auto found = rails.find(rail);
    script.next("GetVoltagelist", args(capacity, static_cast<std::uint32_t>(rail)), 1);
    if (found == rails.end() || found->second.list.empty())
        return false;
    // Reports the whole length; writes no more than the capacity.
    const auto& list = found->second.list;
    for (std::size_t i = 0; i < list.size() && i < capacity; ++i)
        values[i] = list[i];
    *count = static_cast<std::int32_t>(list.size());
    return true;
}
bool ScriptedVoltage::QuerySvi2TelemetryCapability(std::int32_t rail, std::uint32_t* caps)
{
    auto found = rails.find(rail);
    return found != rails.end() && found->second.sviKnown && put(caps, found->second.sviCaps);
}
bool ScriptedVoltage::GetSVITelemetry(std::int32_t rail, std::uint8_t parameter, float* value)
{
    auto found = rails.find(rail);
    script.next("GetSVITelemetry", args(static_cast<std::uint32_t>(rail), parameter), 1);
    return found != rails.end() && found->second.sviKnown && put(value, found->second.sviValue + parameter);
}
bool ScriptedVoltage::QueryVRVendorInfo(char* buffer, std::uint32_t capacity)
{
    script.next("QueryVRVendorInfo", args(capacity), 1);
    return copyName(vrText, buffer, capacity);
}

void ScriptedCurrent::setFlag(std::uint32_t flag, bool on)
{
    bool* flags[] = {&m_bVT1105, &m_bVT1103,  &m_bVT1165,  &m_bUnnamedRegulator, &m_bSTL6788A,
                     &m_bCHIL8214, &m_bVT1556, &m_bCHIL8228, &m_bCHIL8225,        &m_bSVI2,
                     &m_bSVI3,    &m_bIR3564, &m_bSpareRegulator, &m_bVDDGfxCurrentSupported};
    if (flag <= 13)
        *flags[flag] = on;
}
double ScriptedCurrent::GetCurrent(std::uint32_t type)
{
    auto found = currents.find(type);
    return found == currents.end() ? 0.0 : found->second;
}

// ---- devices ----

ScriptedGraphicsDevice::ScriptedGraphicsDevice(ScriptedGraphicsControls& controls)
    : CGraphicsDevice(0, 0, nullptr), m_controls(controls)
{
    SetJOQPllControl(controls.joqPll.get());
    SetJEZPllControl(controls.jezPll.get());
}

bool ScriptedGraphicsDevice::GetClockStretcherStatus(std::uint32_t index, std::uint8_t& value)
{
    if (!m_controls.stretcherBytes || index >= m_controls.stretcherBytes->size())
        return false;
    value = (*m_controls.stretcherBytes)[index];
    return true;
}

bool ScriptedGraphicsDevice::GetClockStretcherStatus(std::uint32_t& word)
{
    if (!m_controls.stretcherWord)
        return false;
    word = *m_controls.stretcherWord;
    return true;
}

ScriptedCPUNode::ScriptedCPUNode(CDEVICE_TYPE kind, std::uint32_t index, ScriptedDieControls* controls)
    : CCPUDevice(kind, index, nullptr), m_pControls(controls)
{
}

ScriptedSystem::ScriptedSystem(std::uint32_t ccds, std::uint32_t coresPerCcd, bool graphics)
    : m_ccds(ccds), m_coresPerCcd(coresPerCcd), m_graphics(graphics)
{
}

void ScriptedSystem::adopt()
{
    CTool& tool = CTool::Instance();
    if (m_graphics) {
        graphicsDevice = static_cast<ScriptedGraphicsDevice*>(
            tool.AdoptForTests(std::make_unique<ScriptedGraphicsDevice>(gpu)));
        gpuHandle = graphicsDevice->GetHandle();
    }
    auto* package = static_cast<ScriptedCPUNode*>(
        tool.AdoptForTests(std::make_unique<ScriptedCPUNode>(CDevice::CDEVICE_TYPE_PACKAGE, 0, nullptr)));
    auto* dieNode = static_cast<ScriptedCPUNode*>(
        tool.AdoptForTests(std::make_unique<ScriptedCPUNode>(CDevice::CDEVICE_TYPE_DIE, 0, &die)));
    package->AddChild(dieNode);
    packageHandle = package->GetHandle();
    dieHandle = dieNode->GetHandle();
    std::uint32_t coreIndex = 0;
    for (std::uint32_t c = 0; c < m_ccds; ++c) {
        auto* ccd = static_cast<ScriptedCPUNode*>(
            tool.AdoptForTests(std::make_unique<ScriptedCPUNode>(CDevice::CDEVICE_TYPE_CCD, c, nullptr)));
        dieNode->AddChild(ccd);
        ccdHandles.push_back(ccd->GetHandle());
        for (std::uint32_t k = 0; k < m_coresPerCcd; ++k) {
            auto* core = static_cast<ScriptedCPUNode*>(tool.AdoptForTests(
                std::make_unique<ScriptedCPUNode>(CDevice::CDEVICE_TYPE_CORE, coreIndex++, nullptr)));
            ccd->AddChild(core);
            coreHandles.push_back(core->GetHandle());
        }
    }
}

} // namespace hvx::test
