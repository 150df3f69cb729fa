// Display-controller counters of a GPU: per-controller counters and the common counters with their source,
// urgent-only mode and software counter.
#include <cstdint>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/DCCounterControl.h"

namespace {

using hvx::api::mq2::Catch;
using hvx::api::mq2::Site;
using DC = CDCCounterControl;

constexpr auto kDC = &CGraphicsDevice::GetDCCounterControl;

// Yes/no as this family writes it.
std::uint32_t yesNo(bool value)
{
    return value ? 1u : 2u;
}

// The two catch forms of the family: silent, or the exception's text alone on the Error stream.
template <class Body> std::int32_t silent(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::call(Site{name, Catch::Silent}, handle, kDC, std::forward<Body>(body));
}
template <class Body> std::int32_t logged(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::call(Site{name, Catch::TextOnly}, handle, kDC, std::forward<Body>(body));
}

// The count members, which no operation of the control computes.
std::int32_t count(const char* name, std::uint32_t handle, std::uint32_t* out, std::uint32_t DC::*member)
{
    return hvx::api::mq2::call(Site{name}, handle, kDC, [&](DC& dc) -> std::int32_t {
        if (!out)
            return 1;
        *out = dc.*member;
        return 0;
    });
}

// Writes the yes/no answer of a query after it returned.
template <class Query> std::int32_t status(std::uint32_t* out, Query&& query)
{
    if (!out)
        return 1;
    const bool answer = query();
    *out = yesNo(answer);
    return 0;
}

} // namespace

extern "C" {

int32_t MQ2_DC_GetNoOfControllers(uint32_t handle, uint32_t* count)
{
    return ::count("MQ2_DC_GetNoOfControllers", handle, count, &DC::m_nControllerCount);
}

int32_t MQ2_DC_GetNoOfCounters(uint32_t handle, uint32_t* count)
{
    return ::count("MQ2_DC_GetNoOfCounters", handle, count, &DC::m_nCounterCount);
}

int32_t MQ2_DC_GetNoOfCommonCounters(uint32_t handle, uint32_t* count)
{
    return ::count("MQ2_DC_GetNoOfCommonCounters", handle, count, &DC::m_nCommonCounterCount);
}

int32_t MQ2_DC_GetCounterName(uint32_t handle, uint32_t counter, char* buffer, uint32_t length)
{
    return silent("MQ2_DC_GetCounterName", handle, [&](DC& dc) -> std::int32_t {
        if (!buffer || length == 0)
            return 1;
        return hvx::api::copyText(buffer, length, dc.GetCounterName(counter)) ? 0 : 1;
    });
}

int32_t MQ2_DC_RefreshCounters(uint32_t handle, uint32_t controller)
{
    return silent("MQ2_DC_RefreshCounters", handle, [&](DC& dc) -> std::int32_t {
        dc.RefreshCounter(controller);
        return 0;
    });
}

int32_t MQ2_DC_ReadCounter(uint32_t handle, uint32_t controller, uint32_t counter, uint32_t* value)
{
    return silent("MQ2_DC_ReadCounter", handle, [&](DC& dc) -> std::int32_t {
        if (!value)
            return 1;
        const std::uint32_t read = dc.ReadCounter(controller, counter);
        *value = read;
        return 0;
    });
}

int32_t MQ2_DC_ResetCounter(uint32_t handle, uint32_t controller)
{
    return silent("MQ2_DC_ResetCounter", handle, [&](DC& dc) -> std::int32_t {
        dc.ResetCounter(controller);
        return 0;
    });
}

int32_t MQ2_DC_EnableCounter(uint32_t handle, uint32_t controller, int32_t enable)
{
    return silent("MQ2_DC_EnableCounter", handle, [&](DC& dc) -> std::int32_t {
        dc.EnableCounter(controller, enable == 1);
        return 0;
    });
}

int32_t MQ2_DC_GetCounterStatus(uint32_t handle, uint32_t controller, uint32_t* status)
{
    return silent("MQ2_DC_GetCounterStatus", handle,
                  [&](DC& dc) { return ::status(status, [&] { return dc.GetStatus(controller); }); });
}

int32_t MQ2_DC_GetCommonCounterName(uint32_t handle, uint32_t counter, char* buffer, uint32_t length)
{
    return silent("MQ2_DC_GetCommonCounterName", handle, [&](DC& dc) -> std::int32_t {
        if (!buffer || length == 0)
            return 1;
        return hvx::api::copyText(buffer, length, dc.GetCommonCounterName(counter)) ? 0 : 1;
    });
}

int32_t MQ2_DC_RefreshCommonCounters(uint32_t handle)
{
    return logged("MQ2_DC_RefreshCommonCounters", handle, [&](DC& dc) -> std::int32_t {
        dc.RefreshCommonCounters();
        return 0;
    });
}

int32_t MQ2_DC_ReadCommonCounter(uint32_t handle, uint32_t counter, uint32_t* value)
{
    return logged("MQ2_DC_ReadCommonCounter", handle, [&](DC& dc) -> std::int32_t {
        if (!value)
            return 1;
        const std::uint32_t read = dc.ReadCommonCounter(counter);
        *value = read;
        return 0;
    });
}

int32_t MQ2_DC_ResetCommonCounter(uint32_t handle)
{
    return logged("MQ2_DC_ResetCommonCounter", handle, [&](DC& dc) -> std::int32_t {
        dc.ResetCommonCounters();
        return 0;
    });
}

int32_t MQ2_DC_EnableCommonCounter(uint32_t handle, int32_t enable)
{
    return logged("MQ2_DC_EnableCommonCounter", handle, [&](DC& dc) -> std::int32_t {
        dc.SetCounterParameter(enable == 1);
        return 0;
    });
}

int32_t MQ2_DC_GetCommonCounterStatus(uint32_t handle, uint32_t* status)
{
    return logged("MQ2_DC_GetCommonCounterStatus", handle,
                  [&](DC& dc) { return ::status(status, [&] { return dc.GetCounterParameter(); }); });
}

int32_t MQ2_DC_SetSWCounterStatus(uint32_t handle, int32_t enable)
{
    return logged("MQ2_DC_SetSWCounterStatus", handle,
                  [&](DC& dc) -> std::int32_t { return dc.SetCounterMode(enable == 1) ? 0 : 1; });
}

int32_t MQ2_DC_GetSWCounterStatus(uint32_t handle, uint32_t* status)
{
    return logged("MQ2_DC_GetSWCounterStatus", handle,
                  [&](DC& dc) { return ::status(status, [&] { return dc.GetSWCounterStatus(); }); });
}

int32_t MQ2_DC_GetCommonCounterSourceSelSupport(uint32_t handle, uint32_t* status)
{
    return silent("MQ2_DC_GetCommonCounterSourceSelSupport", handle,
                  [&](DC& dc) { return ::status(status, [&] { return dc.GetCommonCounterSourceSelSupport(); }); });
}

int32_t MQ2_DC_SetCommonCounterSource(uint32_t handle, uint32_t source)
{
    return silent("MQ2_DC_SetCommonCounterSource", handle,
                  [&](DC& dc) -> std::int32_t { return dc.SetCommonCounterSource(source) ? 0 : 1; });
}

int32_t MQ2_DC_SetCommonCounterUrgentOnly(uint32_t handle, int32_t urgent)
{
    return logged("MQ2_DC_SetCommonCounterUrgentOnly", handle,
                  [&](DC& dc) -> std::int32_t { return dc.SetCounterControlFlag(urgent == 1) ? 0 : 1; });
}

int32_t MQ2_DC_GetCommonCounterUrgentOnly(uint32_t handle, uint32_t* status)
{
    return silent("MQ2_DC_GetCommonCounterUrgentOnly", handle,
                  [&](DC& dc) { return ::status(status, [&] { return dc.GetCounterControlFlag(); }); });
}

} // extern "C"
