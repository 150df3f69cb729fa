// The security processor's capability word, violation log and boot-configuration requests of a graphics
// device or a CPU die.
#include <cstdint>
#include <string>

#include "api/MQ2.h"
#include "api/MQ2Features.h"
#include "api/MQ2Frame.h"
#include "controls/OSKControl.h"

namespace {

using hvx::api::mq2::Catch;
using hvx::api::mq2::Site;

// Only the capability bits 0..14 are passed on.
constexpr std::uint32_t kCapabilityMask = 0x7FFF;
// Public field ids 0..15 are the control's ids 1..16.
constexpr std::uint32_t kLastField = 15;

template <class Body> std::int32_t osk(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::callEither(Site{name, Catch::Silent, 1}, handle, &CGraphicsDevice::GetOskControl,
                                     &CCPUDevice::GetOskControl, std::forward<Body>(body));
}

std::int32_t status(bool answered)
{
    return answered ? 0 : 1;
}

} // namespace

extern "C" {

int32_t MQ2_OSK_GetCapabilities(uint32_t handle, uint32_t* bits)
{
    if (!bits)
        return 1;
    *bits = 0;
    return osk("MQ2_OSK_GetCapabilities", handle, [&](COSKControl& control) -> std::int32_t {
        std::uint32_t word = 0;
        if (!control.GetViolationFieldMask(word))
            return 1;
        *bits = word & kCapabilityMask;
        return 0;
    });
}

int32_t MQ2_OSK_GetViolationCount(uint32_t handle, uint32_t* count)
{
    if (!count)
        return 1;
    *count = 0;
    return osk("MQ2_OSK_GetViolationCount", handle, [&](COSKControl& control) -> std::int32_t {
        std::uint32_t total = 0;
        if (!control.GetViolationCount(total))
            return 1;
        *count = total;
        return 0;
    });
}

int32_t MQ2_OSK_SaveRawViolationData(uint32_t handle, uint32_t index, void*)
{
    return osk("MQ2_OSK_SaveRawViolationData", handle,
               [&](COSKControl& control) { return status(control.SaveRawViolationData(index)); });
}

int32_t MQ2_OSK_SaveRawViolationDeviceData(uint32_t handle, uint32_t index)
{
    return osk("MQ2_OSK_SaveRawViolationDeviceData", handle,
               [&](COSKControl& control) { return status(control.SaveRawViolationDeviceData(index)); });
}

int32_t MQ2_OSK_GetViolationField(uint32_t handle, uint32_t field, uint32_t* value)
{
    if (field > kLastField || !value)
        return 1;
    *value = 0;
    return osk("MQ2_OSK_GetViolationField", handle, [&](COSKControl& control) -> std::int32_t {
        std::uint32_t read = 0;
        if (!control.GetViolationField(field + 1, read))
            return 1;
        *value = read;
        return 0;
    });
}

int32_t MQ2_OSK_GetClientName(uint32_t handle, uint32_t client, char* buffer)
{
    return osk("MQ2_OSK_GetClientName", handle, [&](COSKControl& control) -> std::int32_t {
        std::string name;
        if (!buffer || !control.GetViolationSourceName(client, name))
            return 1;
        return status(hvx::api::mq2::copyUnsized(buffer, name));
    });
}

int32_t MQ2_OSK_BootConfigControl(uint32_t handle, uint32_t a, uint32_t b, uint64_t c)
{
    return osk("MQ2_OSK_BootConfigControl", handle,
               [&](COSKControl& control) { return status(control.BootConfigControl(a, b, c)); });
}

} // extern "C"
