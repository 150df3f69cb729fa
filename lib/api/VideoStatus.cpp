// Video decoder (JOQ) status and control, and the video codec (JIR) activity, of a GPU.
#include <cstdint>
#include <cstring>
#include <ostream>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/JIRControl.h"
#include "controls/JOQControl.h"

namespace {

using hvx::api::mq2::Site;

constexpr auto kJOQ = &CGraphicsDevice::GetJOQControl;
constexpr auto kJIR = &CGraphicsDevice::GetJIRControl;

// Public power-gating ids the decoder activity consults first.
constexpr std::int32_t kJOQPowerGating = 1;
constexpr std::int32_t kJIRPowerGating = 31;

// JIR activity ids the interface passes on.
bool activityIdValid(std::int32_t id)
{
    return id >= 0 && id <= 5;
}

// Whether power gating reports the decoder instance's block enabled and gated now. The JOQ id is asked
// first; when its status query fails the JIR id is used for both queries.
bool gatedByPowerGating(std::uint32_t handle, std::uint32_t instance)
{
    using namespace hvx::api::mq2;
    std::int32_t id = kJOQPowerGating;
    std::uint32_t status = 0;
    std::int32_t result = powerGatingInstanceStatus(handle, id, instance, &status);
    if (result != 0) {
        id = kJIRPowerGating;
        result = powerGatingInstanceStatus(handle, id, instance, &status);
    }
    if (result != 0 || status != 1)
        return false;
    std::uint32_t state = 0;
    return powerGatingInstanceState(handle, id, instance, &state) == 0 && state == 1;
}

std::int32_t activity(const char* name, std::uint32_t handle, std::int32_t id, std::uint32_t instance, void* value)
{
    return hvx::api::mq2::call(Site{name}, handle, kJIR, [&](CJIRControl& jir) -> std::int32_t {
        if (!activityIdValid(id))
            return 3;
        if (!value)
            return 1;
        std::uint32_t count = 0;
        if (!jir.GetActivity(static_cast<std::uint32_t>(id), instance, &count))
            return 1;
        std::memcpy(value, &count, sizeof count);
        return 0;
    });
}

} // namespace

extern "C" {

int32_t MQ2_JOQ_GetJOQStatus(uint32_t handle, uint32_t id, uint32_t instance, uint32_t* value)
{
    std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
    return hvx::api::mq2::guarded(Site{"MQ2_JOQ_GetJOQStatus"}, [&]() -> std::int32_t {
        CJOQControl* joq = hvx::api::mq2::controlOf(handle, kJOQ);
        if (!joq) {
            if (value)
                *value = 0;
            return 1;
        }
        const std::uint8_t count = joq->GetJOQInstanceCount();
        if (instance >= count || !value)
            return 1;
        switch (id) {
        case 1:
            *value = joq->IsJOQFeatureSupported(instance);
            return 0;
        case 2:
            if (gatedByPowerGating(handle, instance))
                *value = 2;
            else
                *value = joq->IsJOQPoweredOff(instance) ? 2 : hvx::api::mq2::yesNo(joq->IsJOQActive(instance));
            return 0;
        case 3:
            *value = joq->IsDecodeErrorDetected(instance) ? 2 : 0;
            return 0;
        case 4:
            *value = joq->IsJOQControlSWCounterEnabled(instance);
            return 0;
        case 5:
            *value = count;
            return count == 1 || count == 2 ? 0 : 1;
        default:
            CToolLog::Instance().Error << "MQ2_JOQ_GetJOQStatus( " << instance << "), unknown id = " << id << std::endl;
            return 1;
        }
    });
}

int32_t MQ2_JOQ_SetJOQControl(uint32_t handle, uint32_t command, uint32_t instance)
{
    return hvx::api::mq2::call(Site{"MQ2_JOQ_SetJOQControl", hvx::api::mq2::Catch::Logged, 1}, handle, kJOQ,
                               [&](CJOQControl& joq) -> std::int32_t {
                                   if (instance >= joq.GetJOQInstanceCount())
                                       return 1;
                                   bool done = false;
                                   switch (command) {
                                   case 1:
                                   case 2:
                                       done = joq.SetJOQControlSWCounterEnabled(command == 1, instance);
                                       break;
                                   case 3:
                                       done = joq.RefreshDecodeErrorSWCounter(instance);
                                       break;
                                   case 4:
                                       done = joq.ResetDecodeErrorSWCounter(instance);
                                       break;
                                   case 5:
                                       done = joq.ClearDecodeError(instance);
                                       break;
                                   default:
                                       return 1;
                                   }
                                   return done ? 0 : 1;
                               });
}

int32_t MQ2_JOQ_GetCounter(uint32_t handle, int32_t counter, uint32_t instance, uint32_t* value)
{
    return hvx::api::mq2::call(Site{"MQ2_JOQ_GetCounter", hvx::api::mq2::Catch::Logged, 1}, handle, kJOQ,
                               [&](CJOQControl& joq) -> std::int32_t {
                                   const std::uint8_t count = joq.GetJOQInstanceCount();
                                   if (instance >= count || counter != 1 || !value)
                                       return 1;
                                   *value = joq.GetDecodeErrorSWCounter(instance, count);
                                   return 0;
                               });
}

int32_t MQ2_JIR_QueryActivitySupport(uint32_t handle, int32_t id, uint32_t* supported)
{
    return hvx::api::mq2::call(
        Site{"MQ2_JIR_QueryActivitySupport"}, handle, kJIR, [&](CJIRControl& jir) -> std::int32_t {
            if (!activityIdValid(id))
                return 3;
            if (!supported)
                return 1;
            *supported = hvx::api::mq2::yesNo(jir.IsActivitySupported(static_cast<std::uint32_t>(id)));
            return 0;
        });
}

int32_t MQ2_JIR_GetActivity(uint32_t handle, int32_t id, void* value)
{
    return activity("MQ2_JIR_GetActivity", handle, id, 0, value);
}

int32_t MQ2_JIR_GetInstanceActivity(uint32_t handle, int32_t id, uint32_t instance, void* value)
{
    return activity("MQ2_JIR_GetInstanceActivity", handle, id, instance, value);
}

int32_t MQ2_JIR_EnableActivityMonitor(uint32_t handle, int32_t enable)
{
    return hvx::api::mq2::call(
        Site{"MQ2_JIR_EnableActivityMonitor"}, handle, kJIR,
        [&](CJIRControl& jir) -> std::int32_t { return (enable == 1 ? jir.Start() : jir.Stop()) ? 0 : 1; });
}

} // extern "C"
