// The memory side of the scripted test device.
#include "support/ScriptedMemory.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace hvx::test {

using namespace std::string_literals;
namespace {

std::uint32_t word(void* buffer)
{
    return buffer ? *static_cast<std::uint32_t*>(buffer) : 0;
}

std::string wordText(void* buffer)
{
    return buffer ? std::to_string(*static_cast<std::uint32_t*>(buffer)) : std::string("none");
}

} // namespace

std::vector<std::string> ScriptedMemoryController::callsOf(const std::vector<std::string>& kinds) const
{
    std::vector<std::string> out;
    for (const std::string& call : script.calls) {
        std::size_t end = 0;
        while (end < call.size() && std::isalpha(static_cast<unsigned char>(call[end])))
            ++end;
        const std::string kind = call.substr(0, end);
        for (const std::string& wanted : kinds)
            if (kind == wanted)
                out.push_back(call);
    }
    return out;
}

bool ScriptedMemoryController::GetChannel(char* text)
{
    if (!answer("GetChannel", "", channelTextKnown))
        return false;
    std::memcpy(text, channelText.c_str(), channelText.size() + 1);
    return true;
}

bool ScriptedMemoryController::GetConfig(std::uint32_t id, void* value)
{
    script.next("GetConfig", args(id), 0);
    std::uint32_t* out = static_cast<std::uint32_t*>(value);
    if (id == 24) {
        *out = memoryTypeCode;
        return true;
    }
    auto it = config.find(id);
    if (it == config.end())
        return false;
    *out = it->second;
    return true;
}

bool ScriptedMemoryController::Gddr5Functions(std::uint32_t id, void* buffer, std::uint32_t)
{
    const std::string op = "Gddr"s + std::to_string(id);
    const bool yes = answer(op, wordText(buffer), false);
    if (id == 45 && buffer)
        *static_cast<std::uint32_t*>(buffer) = gddr5Flag;
    return yes;
}

bool ScriptedMemoryController::MiscFunctions(std::uint32_t id, void* input, void*)
{
    // The GDDR6 controllers answer no to function 83 (it opens the parameter log).
    return answer("Misc"s + std::to_string(id), wordText(input), id != 83);
}

bool ScriptedMemoryController::UMCFunctions(std::uint32_t id, void* input, void* output)
{
    const std::string op = "UMC"s + std::to_string(id);
    std::uint32_t* in = static_cast<std::uint32_t*>(input);
    std::uint32_t* out = static_cast<std::uint32_t*>(output);
    switch (id) {
    case 0:
        if (!answer(op, "", true) || !in)
            return false;
        *in = capabilities;
        return true;
    case 1: {
        const std::uint32_t counter = word(input);
        if (!answer(op, args(counter), true) || !out)
            return false;
        auto it = counterEvents.find(counter);
        if (it == counterEvents.end() || it->second.first >= events.size())
            return false;
        out[0] = it->second.first;
        out[1] = it->second.second;
        return true;
    }
    case 3: {
        const std::uint32_t mask = word(input);
        if (!answer(op, args(mask), true) || !out)
            return false;
        for (std::uint32_t c = 0; c < 32; ++c)
            if (mask & (1u << c))
                out[c] = eccCounts.count(c) ? eccCounts[c] : 0;
        return true;
    }
    case 4: {
        const std::uint32_t channel = word(input);
        if (!answer(op, args(channel), true) || !out)
            return false;
        const std::uint64_t value = clockCounters.count(channel) ? clockCounters[channel] : 0;
        out[0] = static_cast<std::uint32_t>(value);
        out[1] = static_cast<std::uint32_t>(value >> 32);
        return true;
    }
    case 5: {
        const std::uint32_t channel = word(input);
        if (!answer(op, args(channel), unreadableChannels.count(channel) == 0) || !out)
            return false;
        std::vector<std::uint64_t> values;
        if (counterValues)
            values = counterValues(channel);
        else if (channelCounters.count(channel))
            values = channelCounters[channel];
        for (std::uint32_t k = 0; k < countersPerChannel; ++k) {
            const std::uint64_t value = k < values.size() ? values[k] : 0;
            out[2 * k] = static_cast<std::uint32_t>(value);
            out[2 * k + 1] = static_cast<std::uint32_t>(value >> 32);
        }
        return true;
    }
    case 8: {
        const std::uint32_t counter = word(input);
        const std::int32_t event = out ? static_cast<std::int32_t>(out[0]) : -1;
        const std::int32_t mode = out ? static_cast<std::int32_t>(out[1]) : -1;
        if (!answer(op, args(counter) + ","s + std::to_string(event) + ","s + std::to_string(mode), true))
            return false;
        auto& slot = counterEvents[counter];
        if (event >= 0)
            slot.first = static_cast<std::uint32_t>(event);
        if (mode >= 0)
            slot.second = static_cast<std::uint32_t>(mode);
        return true;
    }
    default:
        return answer(op, wordText(input), true);
    }
}

bool ScriptedMemoryController::IODEBUGIND_Read_Tile(std::uint32_t address, std::uint32_t* value, std::uint32_t tile)
{
    if (!answer("IODebugRead", args(address, tile), true))
        return false;
    *value = ioDebug.count(address) ? ioDebug[address] : 0;
    return true;
}

bool ScriptedMemoryController::IODEBUGIND_Write_Tile(std::uint32_t address, std::uint32_t value, std::uint32_t tile)
{
    if (!answer("IODebugWrite", args(address, value) + ","s + args(tile), true))
        return false;
    ioDebug[address] = value;
    return true;
}

bool ScriptedMemoryController::SetShmooParaFunctions(std::uint32_t id, std::uint32_t mode, void* value)
{
    const std::int32_t offset = value ? *static_cast<std::int32_t*>(value) : 0;
    if (!answer("Shmoo"s + std::to_string(id), std::to_string(mode) + ","s + std::to_string(offset), true))
        return false;
    offsets[id] = offset;
    return true;
}

bool ScriptedMemoryController::GetPerfCounterInfo(std::uint32_t query, void* input, void* output)
{
    const std::uint32_t in = word(input);
    switch (query) {
    case 1:
        if (!answer("PerfInfo1", "", counterCountKnown) || !input)
            return false;
        *static_cast<std::uint32_t*>(input) = countersPerChannel;
        return true;
    case 2:
        if (!answer("PerfInfo2", "", true) || !input)
            return false;
        *static_cast<std::uint32_t*>(input) = static_cast<std::uint32_t>(events.size());
        return true;
    case 3:
    case 4: {
        if (!answer("PerfInfo"s + std::to_string(query), args(in), true) || !output || in >= events.size())
            return false;
        const std::string& text = query == 3 ? events[in].first : events[in].second;
        std::memcpy(output, text.c_str(), text.size() + 1);
        return true;
    }
    default:
        return false;
    }
}

bool ScriptedMemoryController::OverrideMCUcode(const char* path)
{
    script.next("Override", path ? path : "null", 0);
    if (!overrideAccepted)
        return false;
    overridden.push_back(path ? path : "");
    return true;
}

std::uint32_t ScriptedEdcCounters::GetMCTiles()
{
    script.next("GetMCTiles", "", 0);
    return tiles;
}

std::string ScriptedEdcCounters::GetMCTileName(std::uint32_t tile)
{
    script.next("GetMCTileName", args(tile), 0);
    return "Tile"s + std::to_string(tile);
}

void ScriptedEdcCounters::GetNoOfCounters(std::uint32_t& c, std::uint32_t& f, std::uint32_t& t)
{
    script.next("GetNoOfCounters", "", 0);
    c = counters;
    f = fields;
    t = third;
}

std::uint32_t ScriptedEdcCounters::GetCounterProperty(std::uint32_t tile, std::uint32_t counter)
{
    script.next("GetCounterProperty", args(tile, counter), 0);
    auto it = properties.find({tile, counter});
    return it == properties.end() ? 0 : it->second;
}

std::string ScriptedEdcCounters::GetCounterName(std::uint32_t tile, std::uint32_t counter)
{
    script.next("GetCounterName", args(tile, counter), 0);
    return "Counter"s + std::to_string(counter);
}

std::string ScriptedEdcCounters::GetCounterEventName(std::uint32_t tile, std::uint32_t counter)
{
    script.next("GetCounterEventName", args(tile, counter), 0);
    auto it = eventIds.find({tile, counter});
    return "Event"s + std::to_string(it == eventIds.end() ? counter : it->second);
}

std::string ScriptedEdcCounters::GetErrorRateFieldName(std::uint32_t tile, std::uint32_t field)
{
    script.next("GetErrorRateFieldName", args(tile, field), 0);
    return "Field"s + std::to_string(field);
}

void ScriptedEdcCounters::SetEventID(std::uint32_t tile, std::uint32_t counter, std::uint32_t event)
{
    script.next("SetEventID", args(tile, counter) + ","s + args(event), 0);
    eventIds[{tile, counter}] = event;
}

void ScriptedEdcCounters::ResetCounters(std::uint32_t tile)
{
    script.next("ResetCounters", args(tile), 0);
}

bool ScriptedEdcCounters::LatchCounters(std::uint32_t tile)
{
    script.next("LatchCounters", args(tile), 0);
    return latchAccepted;
}

std::uint64_t ScriptedEdcCounters::ReadCounter(std::uint32_t tile, std::uint32_t counter)
{
    script.next("ReadCounter", args(tile, counter), 0);
    if (failingCounters.count({tile, counter}))
        throw std::runtime_error("counter read failed");
    auto it = values.find({tile, counter});
    return it == values.end() ? 0 : it->second;
}

double ScriptedEdcCounters::ReadErrorRateField(std::uint32_t tile, std::uint32_t field)
{
    script.next("ReadErrorRateField", args(tile, field), 0);
    if (failingFields.count({tile, field}))
        throw std::runtime_error("field read failed");
    auto it = rates.find({tile, field});
    return it == rates.end() ? 0.0 : it->second;
}

bool ScriptedEdcCounters::HasEDCHardwareCountBug()
{
    script.next("HasEDCHardwareCountBug", "", 0);
    return countBug;
}

bool ScriptedEdcCounters::HasARBCounters()
{
    script.next("HasARBCounters", "", 0);
    return arbCounters;
}

bool ScriptedEdcInjection::GetEDCReadErrorInjection(std::uint32_t& counter, std::uint32_t& channel)
{
    script.next("GetRead", "", 0);
    counter = read.first;
    channel = read.second;
    return accepted;
}

bool ScriptedEdcInjection::SetEDCReadErrorInjection(std::uint32_t counter, std::uint32_t channel)
{
    script.next("SetRead", args(counter, channel), 0);
    if (accepted)
        read = {counter, channel};
    return accepted;
}

bool ScriptedEdcInjection::GetEDCWriteErrorInjection(std::uint32_t& counter, std::uint32_t& channel)
{
    script.next("GetWrite", "", 0);
    counter = write.first;
    channel = write.second;
    return accepted;
}

bool ScriptedEdcInjection::SetEDCWriteErrorInjection(std::uint32_t counter, std::uint32_t channel)
{
    script.next("SetWrite", args(counter, channel), 0);
    if (accepted)
        write = {counter, channel};
    return accepted;
}

bool ScriptedEdcInjection::GetMaxTrainingTime(std::uint32_t& time, std::uint32_t& period)
{
    script.next("GetMaxTrainingTime", "", 0);
    time = maxTime;
    period = xclkPeriod;
    return accepted;
}

bool ScriptedEdcInjection::ResetMaxTrainingTime()
{
    script.next("ResetMaxTrainingTime", "", 0);
    if (accepted)
        maxTime = 0;
    return accepted;
}

std::uint32_t ScriptedEdcInjection::GetChannels()
{
    script.next("GetChannels", "", 0);
    return channels;
}

std::string ScriptedEdcInjection::GetChannelName(std::uint32_t channel)
{
    script.next("GetChannelName", args(channel), 0);
    return std::string(1, static_cast<char>('A' + channel));
}

std::string ScriptedEdcInjection::GetSubChannelName(std::uint32_t subChannel)
{
    script.next("GetSubChannelName", args(subChannel), 0);
    return std::string(1, static_cast<char>('A' + subChannel / 2)) + std::to_string(subChannel % 2);
}

void ScriptedEdcInjection::SetQualityCheckControl(std::uint32_t control, std::uint32_t channel, std::uint32_t value)
{
    script.next("SetQualityCheckControl", args(control, channel) + ","s + args(value), 0);
    quality[{control, channel}] = value;
}

std::uint32_t ScriptedEdcInjection::GetQualityCheckControl(std::uint32_t control, std::uint32_t channel)
{
    script.next("GetQualityCheckControl", args(control, channel), 0);
    return quality[{control, channel}];
}

std::uint32_t ScriptedEdcInjection::GetTrainingCount(std::uint32_t channel, std::uint32_t type)
{
    script.next("GetTrainingCount", args(channel, type), 0);
    return trainings[{channel, type}];
}

void ScriptedEdcInjection::ResetTrainingCount(std::uint32_t channel, std::uint32_t type)
{
    script.next("ResetTrainingCount", args(channel, type), 0);
    trainings[{channel, type}] = 0;
}

std::uint32_t ScriptedEdcInjection::GetQualityCheckCounter(std::uint32_t subChannel, std::uint32_t counter)
{
    script.next("GetQualityCheckCounter", args(subChannel, counter), 0);
    return qualityCounters[{subChannel, counter}];
}

void ScriptedEdcInjection::ResetQualityCheckCounter(std::uint32_t subChannel, std::uint32_t counter)
{
    script.next("ResetQualityCheckCounter", args(subChannel, counter), 0);
    qualityCounters[{subChannel, counter}] = 0;
}

bool ScriptedRegisterDetails::RetrieveRegisterDetails(std::string expression, std::uint32_t& space,
                                                      std::uint32_t& offset, std::uint32_t& fieldStart,
                                                      std::uint32_t& fieldEnd)
{
    for (char& c : expression)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    script.next("Details", expression, 1);
    auto it = registers.find(expression);
    if (!loaded || it == registers.end())
        return false;
    space = it->second.first;
    offset = it->second.second;
    fieldStart = 0;
    fieldEnd = 31;
    return true;
}

} // namespace hvx::test
