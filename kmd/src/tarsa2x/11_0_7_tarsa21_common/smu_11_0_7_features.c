/* SMU 11.0.7 feature switching: allow every feature not disallowed, enable them all, read back the mask;
 * or disable all. */
#include "../../smu.h"
#include "../../smu_backends.h"
#include "../../smu_cos.h"
#include "smu_11_0_7_internal.h"
#include "smu_11_0_7_mailbox.h"

static const char kFile[] = "src/tarsa2x/11_0_7_tarsa21_common/share_11_0_7_core";

enum {
    MSG_SET_ALLOWED_LOW = SMU1107_MSG_SET_ALLOWED_LOW,
    MSG_SET_ALLOWED_HIGH = SMU1107_MSG_SET_ALLOWED_HIGH,
    MSG_ENABLE_ALL = SMU1107_MSG_ENABLE_ALL,
    MSG_DISABLE_ALL = SMU1107_MSG_DISABLE_ALL,
    MSG_GET_ENABLED_LOW = SMU1107_MSG_GET_ENABLED_LOW,
    MSG_GET_ENABLED_HIGH = SMU1107_MSG_GET_ENABLED_HIGH,
};

uint32_t smu_11_0_7_feature_switch(smu_service_context* context, uint64_t mask, int enable)
{
    uint32_t result = smu_11_0_7_send_msg_with_param(
        context, enable ? SMU1107_MSG_ENABLE_FEATURES_LOW : SMU1107_MSG_DISABLE_FEATURES_LOW, (uint32_t)mask);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_send_msg_with_param(
            context, enable ? SMU1107_MSG_ENABLE_FEATURES_HIGH : SMU1107_MSG_DISABLE_FEATURES_HIGH,
            (uint32_t)(mask >> 32));
    return result;
}

uint32_t smu_11_0_7_read_enabled_features(smu_service_context* context)
{
    uint32_t low = 0, high = 0;
    uint32_t result = smu_11_0_7_send_msg(context, MSG_GET_ENABLED_LOW);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_read_arg(context, &low);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_send_msg(context, MSG_GET_ENABLED_HIGH);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_read_arg(context, &high);
    if (result == SMU_RESULT_OK)
        context->enabled_features = ((uint64_t)high << 32) | low;
    return result;
}

uint32_t smu_11_0_7_system_features_control(smu_service_context* context, void* argument)
{
    if (!context || !argument)
        return SMU_RESULT_BAD_ARGUMENT;
    const int enable = ((const uint8_t*)argument)[0] != 0;
    const int host_owns = (context->flags & SMU_FLAG_HOST_OWNS_FEATURES) != 0;
    if (!enable) {
        smu_assert(context, 0, "smu_11_0_7_system_features_control", kFile, __LINE__,
                   "SMU 11.0.7 is trying to disable all smu features\n");
        if (!host_owns) {
            const uint32_t result = smu_11_0_7_send_msg_with_param(context, MSG_DISABLE_ALL, 0);
            if (result != SMU_RESULT_OK)
                return result;
        }
        context->enabled_features = 0;
        return SMU_RESULT_OK;
    }
    if (!host_owns) {
        uint32_t result =
            smu_11_0_7_send_msg_with_param(context, MSG_SET_ALLOWED_LOW, ~(uint32_t)context->disallowed_features);
        if (result == SMU_RESULT_OK)
            result = smu_11_0_7_send_msg_with_param(context, MSG_SET_ALLOWED_HIGH,
                                                    ~(uint32_t)(context->disallowed_features >> 32));
        if (result == SMU_RESULT_OK)
            result = smu_11_0_7_send_msg_with_param(context, MSG_ENABLE_ALL, 0);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return smu_11_0_7_read_enabled_features(context);
}
