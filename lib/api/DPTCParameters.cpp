// DPTC limit parameters of a CPU die: support, values and names.
#include <cstdint>
#include <string>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/DPTCControl.h"

namespace {

using hvx::api::mq2::Catch;
using hvx::api::mq2::Site;

constexpr auto kDPTC = &CCPUDevice::GetDPTCControl;
constexpr std::uint32_t kLastParameter = 39;

template <class Body> std::int32_t dptc(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::call(Site{name, Catch::Logged, 1}, handle, kDPTC, std::forward<Body>(body));
}

} // namespace

extern "C" {

int32_t MQ2_DPTC_QueryDPTCSupport(uint32_t handle)
{
    return dptc("MQ2_DPTC_QueryDPTCSupport", handle,
                [&](CDPTCControl& control) -> std::int32_t { return control.IsDPTCSupported() ? 0 : 1; });
}

int32_t MQ2_DPTC_IsSupported(uint32_t handle)
{
    return MQ2_DPTC_QueryDPTCSupport(handle);
}

int32_t MQ2_DPTC_QueryParameterSupport(uint32_t handle, uint32_t id, uint32_t* bits)
{
    return dptc("MQ2_DPTC_QueryParameterSupport", handle, [&](CDPTCControl& control) -> std::int32_t {
        if (id > kLastParameter || !bits)
            return 1;
        *bits = control.GetParameterSupport(id);
        return 0;
    });
}

int32_t MQ2_DPTC_GetParameterValue(uint32_t handle, uint32_t id, double* value)
{
    return dptc("MQ2_DPTC_GetParameterValue", handle, [&](CDPTCControl& control) -> std::int32_t {
        if (id > kLastParameter || !value)
            return 1;
        return control.GetParameter(id, value) ? 0 : 1;
    });
}

int32_t MQ2_DPTC_SetParameterValue(uint32_t handle, uint32_t id, const double* value)
{
    return dptc("MQ2_DPTC_SetParameterValue", handle, [&](CDPTCControl& control) -> std::int32_t {
        if (id > kLastParameter || !value)
            return 1;
        return control.SetParameter(id, *value) ? 0 : 1;
    });
}

int32_t MQ2_DPTC_GetParameterName(uint32_t handle, uint32_t id, char* buffer)
{
    return dptc("MQ2_DPTC_GetParameterName", handle, [&](CDPTCControl& control) -> std::int32_t {
        if (id > kLastParameter || !buffer)
            return 1;
        std::string name;
        if (!control.GetParameterName(id, name))
            return 1;
        return hvx::api::mq2::copyUnsized(buffer, name) ? 0 : 1;
    });
}

} // extern "C"
