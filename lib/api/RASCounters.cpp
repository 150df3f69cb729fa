// RAS error counts of a GPU's blocks: support, count, logging and clearing.
#include <cstdint>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/RASControl.h"

namespace {

using hvx::api::mq2::Site;

// The RAS frame: the byte output cleared first, then 1 for an unknown handle and 3 for a device of
// another kind, before body runs on the graphics device.
template <class Body> std::int32_t ras(const char* name, std::uint32_t handle, char* cleared, Body&& body)
{
    std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
    if (cleared)
        *cleared = 0;
    return hvx::api::mq2::guarded(Site{name}, [&]() -> std::int32_t {
        CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
        if (!device)
            return 1;
        auto* graphics = device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS
                             ? dynamic_cast<CGraphicsDevice*>(device)
                             : nullptr;
        if (!graphics)
            return 3;
        return body(*graphics);
    });
}

// As ras, with the device's RAS control (3 without one) and a required answer byte.
template <class Body> std::int32_t rasControl(const char* name, std::uint32_t handle, char* ok, Body&& body)
{
    return ras(name, handle, ok, [&](CGraphicsDevice& device) -> std::int32_t {
        CRASControl* control = device.GetRASControl();
        if (!control)
            return 3;
        if (!ok)
            return 1;
        return body(*control);
    });
}

} // namespace

extern "C" {

int32_t MQ2_RAS_QueryRASSupport(uint32_t handle, char* supported)
{
    return ras("MQ2_RAS_QueryRASSupport", handle, supported, [&](CGraphicsDevice& device) -> std::int32_t {
        if (!supported)
            return 1;
        *supported = device.GetRASControl() ? 1 : 0;
        return 0;
    });
}

int32_t MQ2_RAS_GetErrorCount(uint32_t handle, uint32_t block, uint32_t sub, const char* text, uint32_t* count,
                              char* ok)
{
    return rasControl("MQ2_RAS_GetErrorCount", handle, ok, [&](CRASControl& control) -> std::int32_t {
        if (!count)
            return 1;
        control.GetErrorCount(block, static_cast<std::uint8_t>(sub), text, count, ok);
        return *ok ? 0 : 3;
    });
}

int32_t MQ2_RAS_LogErrorCounts(uint32_t handle, uint32_t a, uint32_t b, const char* file, void* state, char* ok)
{
    return rasControl("MQ2_RAS_LogErrorCounts", handle, ok, [&](CRASControl& control) -> std::int32_t {
        *ok = control.LogErrorCounts(a, b, file, 0, state) ? 1 : 0;
        return *ok ? 0 : 3;
    });
}

int32_t MQ2_RAS_ClearErrorCount(uint32_t handle, uint32_t block, char* ok)
{
    return rasControl("MQ2_RAS_ClearErrorCount", handle, ok, [&](CRASControl& control) -> std::int32_t {
        *ok = control.ClearErrorCount(block) ? 1 : 0;
        return *ok ? 0 : 3;
    });
}

int32_t MQ2_RAS_IsSupported(uint32_t handle, char* supported)
{
    return MQ2_RAS_QueryRASSupport(handle, supported);
}

int32_t MQ2_RAS_GetErrorStatus(uint32_t handle, uint32_t block, uint8_t option, const char* file, uint32_t* mask,
                               char* ok)
{
    return MQ2_RAS_GetErrorCount(handle, block, option, file, mask, ok);
}

int32_t MQ2_RAS_ClearErrorCounts(uint32_t handle, uint32_t mask, char* ok)
{
    return MQ2_RAS_ClearErrorCount(handle, mask, ok);
}

} // extern "C"
