// The power-state actions of the first-generation interface: forcing and releasing a component's DPM level
// and the firmware's DPM sweep, answered by the device's power-state operations.
#include <shared_mutex>

#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "api/Vestrel.h"
#include "api/mq2/GavrelDpmOf.h"
#include "controls/GavrelDpmSlots.h"
#include "device/Device.h"

namespace hvx::api {
namespace {

constexpr std::uint8_t kDone = 0;
constexpr std::uint8_t kNotSupported = 2;
constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

// Resolves the handle under the device guard and runs body with the device's power-state operations and the
// control's id of the component: 1 for a bad handle or an id without translation, 3 without the operations.
template <class Body> std::int32_t onPowerState(const char* name, DeviceData* handle, std::int32_t component,
                                                Body&& body)
{
    return mq2::entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        CGraphicsDevice* device = resolveVestrel(handle, name);
        if (!device)
            return 1;
        CGavrelDpmSlots* slots = mq2::gavrelDpmOf(*device);
        if (!slots)
            return 3;
        const std::uint32_t id = MQ2_CLOCK_TranslateClockId(component);
        if (id == kNoId)
            return 1;
        return body(*slots, id);
    });
}

// A level action: done or failed.
std::int32_t levelResult(std::uint8_t status)
{
    return status == kDone ? 0 : 1;
}

// A sweep action: a control without the sweep answers 3.
std::int32_t sweepResult(std::uint8_t status)
{
    if (status == kDone)
        return 0;
    return status == kNotSupported ? 3 : 1;
}

} // namespace
} // namespace hvx::api

using namespace hvx::api;

extern "C" {

int32_t VESTREL_PP_ForceDPMState(DeviceData* device, int32_t component, uint32_t level)
{
    return onPowerState("VESTREL_PP_ForceDPMState", device, component, [&](CGavrelDpmSlots& s, std::uint32_t id) {
        return levelResult(s.ForceDPMState(id, level));
    });
}

int32_t VESTREL_PP_UnForceDPMState(DeviceData* device, int32_t component)
{
    return onPowerState("VESTREL_PP_UnForceDPMState", device, component, [&](CGavrelDpmSlots& s, std::uint32_t id) {
        return levelResult(s.UnForceDPMState(id));
    });
}

int32_t VESTREL_PP_DpmSweepPrepare(DeviceData* device, int32_t component, uint32_t base, uint32_t range)
{
    return onPowerState("VESTREL_PP_DpmSweepPrepare", device, component, [&](CGavrelDpmSlots& s, std::uint32_t id) {
        return sweepResult(s.DpmSweepPrepare(id, base, range));
    });
}

int32_t VESTREL_PP_DpmSweepEnable(DeviceData* device, int32_t component, uint32_t enable)
{
    return onPowerState("VESTREL_PP_DpmSweepEnable", device, component, [&](CGavrelDpmSlots& s, std::uint32_t id) {
        return sweepResult(enable ? s.DpmSweepEnable(id) : s.DpmSweepDisable(id));
    });
}

} // extern "C"
