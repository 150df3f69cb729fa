// USR link counters of a GPU: set-up, logging interval, start, stop, clear and event descriptions.
#include <cstdint>
#include <string>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/USRControl.h"

namespace {

using hvx::api::mq2::Site;

// Intervals above this many seconds do not fit the control's 32-bit milliseconds.
constexpr std::uint32_t kMaxIntervalSeconds = 0xFFFFFFFFu / 1000u;

template <class Body> std::int32_t usr(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::call(Site{name, hvx::api::mq2::Catch::Logged, 3}, handle, &CGraphicsDevice::GetUSRControl,
                               std::forward<Body>(body));
}

// Link kinds 1 CP, 2 DP, 4 REPLAY and 5 all.
bool linkKind(std::int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 4 || kind == 5;
}

// The frame for the per-kind functions: a refused kind gives 1 without calling the control.
template <class Body> std::int32_t usrKind(const char* name, std::uint32_t handle, std::int32_t kind, Body&& body)
{
    return usr(name, handle, [&](CUSRControl& control) -> std::int32_t {
        if (!linkKind(kind))
            return 1;
        return body(control, static_cast<std::uint32_t>(kind));
    });
}

} // namespace

extern "C" {

int32_t MQ2_USR_StopLogging(uint32_t handle)
{
    return usr("MQ2_USR_StopLogging", handle, [&](CUSRControl& control) -> std::int32_t {
        control.StopLogging();
        return 0;
    });
}

int32_t MQ2_USR_SetLogInterval(uint32_t handle, uint32_t seconds)
{
    return usr("MQ2_USR_SetLogInterval", handle, [&](CUSRControl& control) -> std::int32_t {
        if (seconds > kMaxIntervalSeconds)
            return 1;
        control.SetLogInterval(seconds * 1000u);
        return 0;
    });
}

int32_t MQ2_USR_ConfigureCounters(uint32_t handle, uint32_t a, uint32_t b)
{
    return usr("MQ2_USR_ConfigureCounters", handle, [&](CUSRControl& control) -> std::int32_t {
        control.SetupBERCounter(a, b);
        return 0;
    });
}

int32_t MQ2_USR_ClearCounters(uint32_t handle)
{
    return usr("MQ2_USR_ClearCounters", handle, [&](CUSRControl& control) -> std::int32_t {
        control.ClearBERCounter();
        return 0;
    });
}

int32_t MQ2_USR_StartLogging(uint32_t handle)
{
    return usr("MQ2_USR_StartLogging", handle, [&](CUSRControl& control) -> std::int32_t {
        control.StartBERLogging();
        return 0;
    });
}

int32_t MQ2_USR_SetupPerfEvent(uint32_t handle, int32_t kind, uint32_t a, uint32_t b)
{
    return usrKind("MQ2_USR_SetupPerfEvent", handle, kind, [&](CUSRControl& control, std::uint32_t k) -> std::int32_t {
        return control.SetupPerfCounter(k, a, b) ? 0 : 1;
    });
}

int32_t MQ2_USR_PulseCounterControl(uint32_t handle, int32_t kind)
{
    return usrKind("MQ2_USR_PulseCounterControl", handle, kind,
                   [&](CUSRControl& control, std::uint32_t k) -> std::int32_t {
                       return control.ClearPerfCounters(k) ? 0 : 1;
                   });
}

int32_t MQ2_USR_LogCounters(uint32_t handle, int32_t kind)
{
    return usrKind("MQ2_USR_LogCounters", handle, kind, [&](CUSRControl& control, std::uint32_t k) -> std::int32_t {
        control.StartPerfLogging(k);
        return 0;
    });
}

int32_t MQ2_USR_PrintEventList(uint32_t handle, int32_t kind)
{
    return usrKind("MQ2_USR_PrintEventList", handle, kind, [&](CUSRControl& control, std::uint32_t k) -> std::int32_t {
        control.PrintEvents(k);
        return 0;
    });
}

int32_t MQ2_USR_GetEventDescription(uint32_t handle, int32_t kind, void* in, char* buffer)
{
    return usrKind("MQ2_USR_GetEventDescription", handle, kind,
                   [&](CUSRControl& control, std::uint32_t k) -> std::int32_t {
                       if (!in || !buffer)
                           return 1;
                       auto* id = static_cast<std::uint32_t*>(in);
                       std::string description;
                       if (!control.GetNextEvent(k, *id, description))
                           return 1;
                       hvx::api::mq2::copyUnsized(buffer, description);
                       return 0;
                   });
}

} // extern "C"
