// The clock family of the second-generation interface: domains, by-id clocks, PLLs, instances, the clock
// tree, core clocks and clock counters.
#include <array>
#include <cstring>

#include "access/ToolLog.h"
#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "api/mq2/ClockIds.h"
#include "controls/CPUClockControl.h"
#include "controls/ClockControl.h"
#include "controls/ClockControlSlots.h"
#include "controls/ClockObservationControl.h"

namespace hvx::api::mq2 {
namespace {

constexpr bool within(std::uint32_t id, std::uint32_t first, std::uint32_t last)
{
    return id >= first && id <= last;
}

// The id ranges the entry points dispatch on.
constexpr bool isDomain(std::uint32_t id)
{
    return id <= 23;
}
constexpr bool isById(std::uint32_t id)
{
    return within(id, 24, 60) || within(id, 64, 93);
}
constexpr bool isPll(std::uint32_t id)
{
    return within(id, 94, 128) || id == 137;
}
// Clocks with per-instance reads and status.
constexpr bool hasInstances(std::uint32_t id)
{
    return id == 0 || id == 2 || id == 4 || id == 5 || id == 19 || id == 20 || id == 26 || id == 44 ||
           within(id, 76, 81);
}
// Clocks with per-instance reads; the set serves fewer.
constexpr bool readsInstances(std::uint32_t id)
{
    return id != 0 && hasInstances(id);
}
constexpr bool setsInstances(std::uint32_t id)
{
    return id == 2 || id == 4 || id == 5 || id == 19 || id == 20 || id == 26 || within(id, 76, 79);
}

// Read options: byte 0 always 1, bytes 1..count from flag bits 17 on, one bit a byte.
ClockReadOptions readOptions(std::uint32_t flags, std::uint32_t count)
{
    std::array<std::uint8_t, 9> bytes{};
    bytes[0] = 1;
    for (std::uint32_t i = 1; i <= count; ++i)
        bytes[i] = (flags >> (16 + i)) & 1u;
    ClockReadOptions options;
    std::memcpy(options.flags, bytes.data(), 8);
    options.refresh = bytes[8];
    return options;
}

struct FlagBytes {
    std::uint32_t flag;
    std::array<int, 3> bytes; // -1: none
};

// The set options of the engine and memory set.
constexpr FlagBytes kSetClocksFlags[] = {
    {0x2, {1, -1, -1}},          {0x10, {7, -1, -1}},         {0x400000, {4, -1, -1}},
    {0x1000000, {13, -1, -1}},   {0x2000000, {2, 14, -1}},    {0x4000000, {5, -1, -1}},
    {0x8000000, {6, 16, -1}},    {0x10000000, {0, 17, -1}},   {0x20000000, {9, 10, 18}},
    {0x40000000, {11, 20, -1}},
};
// The set options of a one-clock set.
constexpr FlagBytes kSetClockFlags[] = {
    {0x10000000, {0, 17, -1}}, {0x20000000, {9, 10, 18}}, {0x80000000, {12, -1, -1}}, {0x1000000, {13, -1, -1}},
    {0x2000000, {14, -1, -1}}, {0x4000000, {15, -1, -1}}, {0x8000000, {16, -1, -1}},  {0x40000000, {20, -1, -1}},
};

template <std::size_t N> ClockOptions setOptions(std::uint32_t flags, const FlagBytes (&table)[N])
{
    std::array<std::uint8_t, sizeof(ClockOptions)> bytes{};
    for (const FlagBytes& row : table)
        if (flags & row.flag)
            for (int byte : row.bytes)
                if (byte >= 0)
                    bytes[static_cast<std::size_t>(byte)] = 1;
    ClockOptions options;
    std::memcpy(&options, bytes.data(), bytes.size());
    return options;
}

// The control's capability word as the public word.
std::uint32_t publicCapability(std::uint32_t c)
{
    static constexpr std::pair<std::uint32_t, std::uint32_t> kBits[] = {
        {0x1, 0x1},          {0x2, 0x2},          {0x4, 0x20},         {0x8, 0x40},         {0x20, 0x80},
        {0x40, 0x100},       {0x80, 0x200},       {0x200, 0x200000},   {0x400, 0x400000},   {0x800, 0x800000},
        {0x1000, 0x1000000}, {0x2000, 0x2000000}, {0x4000, 0x4000000}, {0x8000, 0x8000000}, {0x10000, 0x10000000},
        {0x20000, 0x20000000}, {0x40000, 0x40000000}, {0x80000, 0x80000000}, {0x100000, 0x1000},
    };
    std::uint32_t w = 0;
    for (const auto& [control, exposed] : kBits)
        if (c & control)
            w |= exposed;
    if (c & 0x3)
        w |= 0x4;
    return w;
}

// A status item of the status bits s; the value was set to 0 before.
std::int32_t statusItem(std::uint32_t s, std::uint32_t item, std::uint32_t* value)
{
    auto bit = [s](unsigned n) { return (s >> n) & 1u; };
    switch (item) {
    case 1:
        if (s & 0x1)
            *value = 0;
        else if (s & 0x2)
            *value = 1;
        else
            return 1;
        return 0;
    case 2:
        if (s & 0x4)
            *value = 2;
        return 0;
    case 3:
        *value = (s & 0x8) ? 0 : 1;
        return 0;
    case 4:
        *value = bit(4);
        return 0;
    case 5:
        *value = bit(6);
        return 0;
    case 6:
        *value = bit(7);
        return 0;
    case 7:
        *value = bit(10);
        return 0;
    case 8:
        *value = bit(11);
        return 0;
    case 9:
        *value = bit(12);
        return 0;
    case 10:
        *value = bit(13);
        return 0;
    default:
        return 3;
    }
}

std::int32_t result(bool ok)
{
    return ok ? 0 : 1;
}

// ---- bodies shared by the plain and the instance entry points (the guard is held) ----

std::int32_t getClock(CClockControl& control, std::uint32_t id, std::uint32_t* frequency, std::uint32_t flags)
{
    if (!frequency)
        return 1;
    if (!control.SetClockReadOptions(readOptions(flags, 8)))
        return 1;
    CClockControlSlots& slots = ClockSlotsOf(control);
    std::uint32_t controlId = 0;
    if (isDomain(id))
        return result(slots.GetDomain(id, frequency));
    if ((isById(id) || isPll(id)) && ClockIdToControlId(id, controlId))
        return result(isPll(id) ? slots.GetPLLClock(controlId, frequency) : slots.GetClk(controlId, frequency));
    return 3;
}

std::int32_t setClock(CClockControl& control, std::uint32_t id, std::uint32_t frequency, std::uint32_t flags)
{
    const ClockOptions options = setOptions(flags, kSetClockFlags);
    CClockControlSlots& slots = ClockSlotsOf(control);
    std::uint32_t controlId = 0;
    if (ClockIdToControlId(id, controlId) && !slots.CheckClock(controlId, frequency, options))
        return 5;
    if (id > 96)
        return 3;
    if (isDomain(id))
        return result(slots.SetDomain(id, frequency, options));
    if (id == 26 || within(id, 61, 63) || id == 80 || id == 81)
        return 3;
    if (within(id, 94, 96))
        return result(slots.SetPLL(controlId, frequency, options));
    return result(slots.SetClk(controlId, frequency, options));
}

std::int32_t getClockStatus(CClockControl& control, std::uint32_t id, std::uint32_t item, std::uint32_t* value)
{
    if (!value)
        return 1;
    *value = 0;
    CClockControlSlots& slots = ClockSlotsOf(control);
    std::uint32_t status = 0;
    std::uint32_t controlId = 0;
    bool ok = false;
    if (within(id, 0, 10) || within(id, 16, 23))
        ok = slots.GetDomainStatus(id, &status);
    else if (isById(id) && ClockIdToControlId(id, controlId))
        ok = slots.GetClkStatus(controlId, &status);
    else
        return 3;
    if (!ok)
        return 1;
    return statusItem(status, item, value);
}

std::uint32_t instanceCount(CClockControl& control, std::uint32_t id)
{
    std::uint32_t controlId = 0;
    if (hasInstances(id) && ClockIdToControlId(id, controlId))
        return ClockSlotsOf(control).GetClkInstanceCount(controlId);
    return 1;
}

// The frames of the family: the clock control of a graphics device or die, the die's CPU clock control,
// the clock-observation control of either.
template <class Body> std::int32_t withClock(const char* name, std::uint32_t handle, Body&& body)
{
    return callEither(Site{name, Catch::Unexpected}, handle, &CGraphicsDevice::GetClockControl,
                      &CCPUDevice::GetClockControl, std::forward<Body>(body));
}

template <class Body> std::int32_t withObservation(const char* name, std::uint32_t handle, Body&& body)
{
    return callEither(Site{name, Catch::Unexpected}, handle, &CGraphicsDevice::GetClockObservationControl,
                      &CCPUDevice::GetClockObservationControl, std::forward<Body>(body));
}

template <class Body> std::int32_t withCoreClock(const char* name, std::uint32_t handle, Body&& body)
{
    return call(Site{name, Catch::Unexpected}, handle, &CCPUDevice::GetCPUClockControl, std::forward<Body>(body));
}

std::int32_t setClocks(const char* name, std::uint32_t handle, std::uint32_t engine, std::uint32_t* engineWord,
                       std::uint32_t memory, std::uint32_t* memoryWord, std::uint32_t flags, const std::uint32_t* instance)
{
    return withClock(name, handle, [&](CClockControl& control) -> std::int32_t {
        if (!engineWord || !memoryWord)
            return 1;
        const ClockOptions options = setOptions(flags, kSetClocksFlags);
        CToolLog::Instance().ClearMessageBuffer();
        CClockControlSlots& slots = ClockSlotsOf(control);
        if (engine != 0 && !slots.CheckClock(1, engine, options))
            return 5;
        if (memory != 0 && !slots.CheckClock(2, memory, options))
            return 5;
        if (instance)
            return result(slots.SetClocksInstance(engine, engineWord, memory, memoryWord, options, *instance));
        return result(control.SetClocks(engine, engineWord, memory, memoryWord, 0, options));
    });
}

} // namespace
} // namespace hvx::api::mq2

using namespace hvx::api::mq2;

extern "C" {

int32_t MQ2_CLOCK_QueryClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* capability)
{
    return withClock("MQ2_CLOCK_QueryClock", handle, [&](CClockControl& control) -> std::int32_t {
        CClockControlSlots& slots = ClockSlotsOf(control);
        std::uint32_t controlId = 0;
        std::uint32_t c = 0;
        if (isDomain(id))
            c = slots.QueryDomain(id);
        else if ((isById(id) || isPll(id)) && ClockIdToControlId(id, controlId))
            c = isPll(id) ? slots.QueryPLL(controlId) : slots.QueryClk(controlId);
        else
            return 3;
        if (!capability)
            return 1;
        *capability = publicCapability(c);
        return 0;
    });
}

int32_t MQ2_CLOCK_GetClocks(uint32_t handle, uint32_t* engine, uint32_t* memory, uint32_t flags)
{
    return withClock("MQ2_CLOCK_GetClocks", handle, [&](CClockControl& control) -> std::int32_t {
        if (!engine || !memory)
            return 1;
        const ClockReadOptions options = readOptions(flags, 8);
        return result(control.GetClocks(engine, memory, options, options.refresh != 0));
    });
}

int32_t MQ2_CLOCK_GetClocksInstance(uint32_t handle, uint32_t* engine0, uint32_t* engine1, uint32_t* memory,
                                    uint32_t flags)
{
    return withClock("MQ2_CLOCK_GetClocksInstance", handle, [&](CClockControl& control) -> std::int32_t {
        if (!engine0 || !engine1 || !memory)
            return 1;
        return result(ClockSlotsOf(control).GetClocksInstance(engine0, engine1, memory, readOptions(flags, 4)));
    });
}

int32_t MQ2_CLOCK_SetClocks(uint32_t handle, uint32_t engine, uint32_t* engineWord, uint32_t memory,
                            uint32_t* memoryWord, uint32_t flags)
{
    return setClocks("MQ2_CLOCK_SetClocks", handle, engine, engineWord, memory, memoryWord, flags, nullptr);
}

int32_t MQ2_CLOCK_SetClocksInstance(uint32_t handle, uint32_t engine, uint32_t* engineWord, uint32_t memory,
                                    uint32_t* memoryWord, uint32_t flags, uint32_t instance)
{
    return setClocks("MQ2_CLOCK_SetClocksInstance", handle, engine, engineWord, memory, memoryWord, flags, &instance);
}

int32_t MQ2_CLOCK_SetClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t frequency, uint32_t flags)
{
    return withClock("MQ2_CLOCK_SetClock", handle,
                     [&](CClockControl& control) { return setClock(control, id, frequency, flags); });
}

int32_t MQ2_CLOCK_GetClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* frequency, uint32_t flags)
{
    return withClock("MQ2_CLOCK_GetClock", handle,
                     [&](CClockControl& control) { return getClock(control, id, frequency, flags); });
}

int32_t MQ2_CLOCK_GetPLLClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* frequency, uint32_t /*flags*/)
{
    return withClock("MQ2_CLOCK_GetPLLClock", handle, [&](CClockControl& control) -> std::int32_t {
        if (!frequency)
            return 1;
        CClockControlSlots& slots = ClockSlotsOf(control);
        if (id == CClockControl::DOMAIN_PLL)
            return result(slots.GetDomain(id, frequency));
        std::uint32_t controlId = 0;
        if (!ClockIdToControlId(id, controlId))
            return 1;
        return result(slots.GetPLLClock(controlId, frequency));
    });
}

int32_t MQ2_CLOCK_GetPLLStatus(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* status)
{
    return withClock("MQ2_CLOCK_GetPLLStatus", handle, [&](CClockControl& control) -> std::int32_t {
        std::uint32_t controlId = 0;
        if (!(id == CClockControl::DOMAIN_PLL || isPll(id)) || !ClockIdToControlId(id, controlId))
            return 3;
        if (!status)
            return 1;
        return result(ClockSlotsOf(control).GetPLLStatus(controlId, status));
    });
}

int32_t MQ2_CLOCK_GetRefClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* frequency, uint32_t /*flags*/)
{
    return withClock("MQ2_CLOCK_GetRefClock", handle, [&](CClockControl& control) -> std::int32_t {
        if (!frequency)
            return 1;
        CClockControlSlots& slots = ClockSlotsOf(control);
        if (id == CClockControl::DOMAIN_REFCLK || id == CClockControl::DOMAIN_PLL)
            return result(slots.GetDomain(CClockControl::DOMAIN_REFCLK, frequency));
        std::uint32_t controlId = 0;
        if (!ClockIdToControlId(id, controlId))
            return 1;
        return result(slots.GetPLLRefClock(controlId, frequency));
    });
}

int32_t MQ2_CLOCK_GetClockDivider(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* code, double* value)
{
    return withClock("MQ2_CLOCK_GetClockDivider", handle, [&](CClockControl& control) -> std::int32_t {
        if (id > 96 || id == 26 || within(id, 61, 63))
            return 3;
        if (!code || !value)
            return 1;
        CClockControlSlots& slots = ClockSlotsOf(control);
        std::uint32_t controlId = 0;
        bool ok = false;
        if (isDomain(id))
            ok = slots.GetDomainDivider(id, code, value);
        else if (ClockIdToControlId(id, controlId))
            ok = within(id, 94, 96) ? slots.GetPLLDivider(controlId, code, value)
                                    : slots.GetClkDivider(controlId, code, value);
        // A divider above 512 is no divider the hardware can have.
        if (!ok || *value > 512.0)
            return 1;
        return 0;
    });
}

int32_t MQ2_CLOCK_SetClockDivider(uint32_t handle, MQJ_CLOCK_ID id, uint32_t flags, double value)
{
    return withClock("MQ2_CLOCK_SetClockDivider", handle, [&](CClockControl& control) -> std::int32_t {
        if (id > 96 || id == 26 || within(id, 61, 63))
            return 3;
        const bool nearest = (flags & 0x10000000u) != 0;
        CClockControlSlots& slots = ClockSlotsOf(control);
        if (isDomain(id))
            return result(slots.SetDomainDivider(id, nearest, value));
        std::uint32_t controlId = 0;
        if (!ClockIdToControlId(id, controlId))
            return 1;
        return result(within(id, 94, 96) ? slots.SetPLLDivider(controlId, nearest, value)
                                         : slots.SetClkDivider(controlId, nearest, value));
    });
}

int32_t MQ2_CLOCK_GetClockStatus(uint32_t handle, MQJ_CLOCK_ID id, uint32_t item, uint32_t* value)
{
    return withClock("MQ2_CLOCK_GetClockStatus", handle,
                     [&](CClockControl& control) { return getClockStatus(control, id, item, value); });
}

int32_t MQ2_CLOCK_GetJIRInstCount(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* count)
{
    return withClock("MQ2_CLOCK_GetJIRInstCount", handle, [&](CClockControl& control) -> std::int32_t {
        if (!count)
            return 1;
        *count = instanceCount(control, id);
        return 0;
    });
}

int32_t MQ2_CLOCK_SetClockInstance(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, uint32_t frequency,
                                   uint32_t flags)
{
    return withClock("MQ2_CLOCK_SetClockInstance", handle, [&](CClockControl& control) -> std::int32_t {
        if (instanceCount(control, id) == 1)
            return setClock(control, id, frequency, flags);
        const ClockOptions options = setOptions(flags, kSetClockFlags);
        CClockControlSlots& slots = ClockSlotsOf(control);
        std::uint32_t controlId = 0;
        if (ClockIdToControlId(id, controlId) && !slots.CheckClock(controlId, frequency, options))
            return 5;
        if (!setsInstances(id))
            return 3;
        return result(slots.SetClk(controlId, frequency, static_cast<std::uint8_t>(instance), options));
    });
}

int32_t MQ2_CLOCK_GetClockInstance(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, uint32_t* frequency,
                                   uint32_t flags)
{
    return withClock("MQ2_CLOCK_GetClockInstance", handle, [&](CClockControl& control) -> std::int32_t {
        if (instanceCount(control, id) == 1)
            return getClock(control, id, frequency, flags);
        if (!frequency)
            return 1;
        if (!control.SetClockReadOptions(readOptions(flags, 4)))
            return 1;
        std::uint32_t controlId = 0;
        if (!readsInstances(id) || !ClockIdToControlId(id, controlId))
            return 3;
        return result(ClockSlotsOf(control).GetClk(controlId, frequency, static_cast<std::uint8_t>(instance)));
    });
}

int32_t MQ2_CLOCK_GetClockInstanceStatus(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, uint32_t item,
                                         uint32_t* value)
{
    return withClock("MQ2_CLOCK_GetClockInstanceStatus", handle, [&](CClockControl& control) -> std::int32_t {
        if (instanceCount(control, id) == 1)
            return getClockStatus(control, id, item, value);
        if (!value)
            return 1;
        *value = 0;
        std::uint32_t controlId = 0;
        if (!hasInstances(id) || !ClockIdToControlId(id, controlId))
            return 3;
        std::uint32_t status = 0;
        if (!ClockSlotsOf(control).GetClkStatus(controlId, static_cast<std::uint8_t>(instance), &status))
            return 1;
        return statusItem(status, item, value);
    });
}

int32_t MQ2_CLOCK_GetClockInstanceCounter(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, uint32_t* value)
{
    return withClock("MQ2_CLOCK_GetClockInstanceCounter", handle, [&](CClockControl& control) -> std::int32_t {
        std::uint32_t controlId = 0;
        if (!value || !ClockIdToControlId(id, controlId))
            return 1;
        std::uint32_t measured = 0;
        if (!ClockSlotsOf(control).GetClkMeasured(controlId, static_cast<std::uint8_t>(instance), &measured))
            return 1;
        *value = measured / 100; // 10 kHz to MHz
        return 0;
    });
}

int32_t MQ2_CLOCK_EnableDisableClockFeature(uint32_t handle, MQJ_CLOCK_ID id, uint32_t feature,
                                            const uint32_t* enable)
{
    return withClock("MQ2_CLOCK_EnableDisableClockFeature", handle, [&](CClockControl& control) -> std::int32_t {
        if (id != CClockControl::DOMAIN_SOCCLK)
            return 3;
        std::uint32_t controlId = 0;
        if (feature != 1 || !enable || !ClockIdToControlId(id, controlId))
            return 1;
        return result(ClockSlotsOf(control).EnableDisableClockFeature(controlId, 1, *enable != 0));
    });
}

int32_t MQ2_CLOCK_SetDeepSleepFrequency(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* frequency)
{
    return withClock("MQ2_CLOCK_SetDeepSleepFrequency", handle, [&](CClockControl& control) -> std::int32_t {
        std::uint32_t controlId = 0;
        if (!frequency || !ClockIdToControlId(id, controlId))
            return 1;
        return result(ClockSlotsOf(control).SetDeepSleepFrequency(controlId, frequency));
    });
}

int32_t MQ2_CLOCK_GetClockStretcherStatus(uint32_t handle, uint32_t item, uint32_t* value)
{
    std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
    return guarded(Site{"MQ2_CLOCK_GetClockStretcherStatus", Catch::Unexpected}, [&]() -> std::int32_t {
        CGraphicsDevice* device = deviceOf<CGraphicsDevice>(handle);
        if (!device)
            return 3;
        if (!value)
            return 1;
        if (within(item, 1, 7)) {
            std::uint8_t byte = 0;
            if (!device->GetClockStretcherStatus(item - 1, byte))
                return 1;
            *value = byte;
            return 0;
        }
        if (item == 8) {
            std::uint32_t word = 0;
            if (!device->GetClockStretcherStatus(word))
                return 1;
            *value = word;
            return 0;
        }
        return 1;
    });
}

int32_t MQ2_CLOCK_GetClockName(uint32_t handle, MQJ_CLOCK_ID id, char* text, uint32_t length)
{
    return withClock("MQ2_CLOCK_GetClockName", handle, [&](CClockControl& control) -> std::int32_t {
        std::uint32_t controlId = 0;
        if (!text || length == 0 || !ClockIdToControlId(id, controlId))
            return 1;
        std::string name(kUnsizedBufferBytes, '\0');
        if (!ClockSlotsOf(control).GetPLLName(controlId, name.data(), static_cast<std::uint32_t>(name.size())))
            return 1;
        return result(hvx::api::copyText(text, length, name.c_str()));
    });
}

int32_t MQ2_CLOCK_GetClockInstanceName(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, char* text,
                                       uint32_t length)
{
    return withClock("MQ2_CLOCK_GetClockInstanceName", handle, [&](CClockControl& control) -> std::int32_t {
        std::uint32_t controlId = 0;
        if (!text || length == 0 || !ClockIdToControlId(id, controlId))
            return 1;
        std::string name(kUnsizedBufferBytes, '\0');
        if (!ClockSlotsOf(control).GetClkName(controlId, static_cast<std::uint8_t>(instance), name.data(),
                                              static_cast<std::uint32_t>(name.size())))
            return 1;
        return result(hvx::api::copyText(text, length, name.c_str()));
    });
}

int32_t MQ2_CLOCK_GetClockChildCount(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* count)
{
    return withClock("MQ2_CLOCK_GetClockChildCount", handle, [&](CClockControl& control) -> std::int32_t {
        if (!count)
            return 1;
        *count = 0;
        std::uint32_t controlId = 0;
        if (!ClockIdToControlId(id, controlId) || !ClockSlotsOf(control).GetPLLDFSCount(controlId, count))
            return 3;
        return 0;
    });
}

int32_t MQ2_CLOCK_GetClockChild(uint32_t handle, MQJ_CLOCK_ID id, uint32_t child, MQJ_CLOCK_ID* childId,
                                uint32_t* childInstance)
{
    return withClock("MQ2_CLOCK_GetClockChild", handle, [&](CClockControl& control) -> std::int32_t {
        if (!childId || !childInstance)
            return 1;
        std::uint32_t controlId = 0;
        std::uint32_t childControlId = 0;
        std::uint8_t instance = 0;
        std::uint32_t publicId = 0;
        if (!ClockIdToControlId(id, controlId) ||
            !ClockSlotsOf(control).GetPLLClockIndex(controlId, child, &childControlId, &instance) ||
            !ControlIdToClockId(childControlId, publicId))
            return 3;
        *childId = publicId;
        *childInstance = instance;
        return 0;
    });
}

int32_t MQ2_CLOCK_GetCoreClock(uint32_t handle, uint32_t core, uint32_t* frequency)
{
    return withCoreClock("MQ2_CLOCK_GetCoreClock", handle, [&](CCPUClockControl& control) -> std::int32_t {
        if (!frequency)
            return 1;
        return result(control.GetCoreClock(core, frequency));
    });
}

int32_t MQ2_CLOCK_SetCoreClock(uint32_t handle, uint32_t core, uint32_t frequency, uint32_t flags)
{
    return withCoreClock("MQ2_CLOCK_SetCoreClock", handle, [&](CCPUClockControl& control) -> std::int32_t {
        CToolLog::Instance().ClearMessageBuffer();
        return result(control.SetCoreClock(frequency, core, (flags & 0x2u) ? 1 : 0, (flags & 0x4000000u) ? 1 : 0,
                                           (flags & 0x8000000u) ? 1 : 0));
    });
}

int32_t MQ2_CLOCK_GetNoClockCounters(uint32_t handle, uint32_t* count)
{
    return withObservation("MQ2_CLOCK_GetNoClockCounters", handle,
                           [&](CClockObservationControl& control) -> std::int32_t {
                               if (!count)
                                   return 1;
                               *count = control.GetClockCounterCount();
                               return 0;
                           });
}

int32_t MQ2_CLOCK_GetClockCounter(uint32_t handle, char* name, uint32_t length, uint16_t index, uint32_t* value)
{
    return withObservation("MQ2_CLOCK_GetClockCounter", handle,
                           [&](CClockObservationControl& control) -> std::int32_t {
                               if (index >= control.GetClockCounterCount() || !name || length == 0 || !value)
                                   return 1;
                               std::string text;
                               std::uint32_t measured = 0;
                               if (!control.GetClockCounterName(index, text) ||
                                   !control.GetClockMeasured(index, &measured))
                                   return 1;
                               hvx::api::copyText(name, length, text);
                               *value = measured;
                               return 0;
                           });
}

int32_t MQ2_CLOCK_GetClockCounterInfo(uint32_t handle, uint16_t index, char* name, uint32_t length, uint32_t* word)
{
    return withObservation("MQ2_CLOCK_GetClockCounterInfo", handle,
                           [&](CClockObservationControl& control) -> std::int32_t {
                               if (index >= control.GetClockCounterCount() || !name || length == 0 || !word)
                                   return 1;
                               std::string text;
                               if (!control.GetClockCounterName(index, text))
                                   return 1;
                               hvx::api::copyText(name, length, text);
                               *word = yesNo(control.IsClockCounterValid(index));
                               return 0;
                           });
}

int32_t MQ2_CLOCK_GetClockCounterCount(uint32_t handle, uint16_t index, uint32_t* value)
{
    return withObservation("MQ2_CLOCK_GetClockCounterCount", handle,
                           [&](CClockObservationControl& control) -> std::int32_t {
                               if (index >= control.GetClockCounterCount() || !value)
                                   return 1;
                               return result(control.GetClockMeasured(index, value));
                           });
}

int32_t MQ2_CLOCK_Reserved(uint32_t handle)
{
    return withClock("MQ2_CLOCK_Reserved", handle, [](CClockControl&) -> std::int32_t { return 3; });
}

} // extern "C"
