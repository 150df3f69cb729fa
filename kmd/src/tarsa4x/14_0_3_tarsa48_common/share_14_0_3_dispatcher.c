/* SMU 14.0.3 dispatcher: the installer of the seven operations (for SMU 14.0.2 and 14.0.3), the pptable
 * control with the built-in soft pptables, and the switch of all firmware features. */
#include "../../smu_backends.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_fw_consts.h"
#include "../../smu.h"
#include "smu_14_0_3_internal.h"

#include <stddef.h>
#include <string.h>

enum { OP_SW_INIT = 0, OP_HW_INIT = 1, OP_SW_EXIT = 2, OP_HW_EXIT = 3, OP_SOFT_TABLE = 8, OP_FEATURES = 20,
       OP_UCODE_CONSTS = 30 };

void smu_14_0_3_install(smu_service_context* context)
{
    context->ops[OP_SW_INIT] = (smu_backend_op)(void*)smu_14_0_3_core_sw_init; /* takes the creation records */
    context->ops[OP_HW_INIT] = smu_14_0_3_core_hw_init;
    context->ops[OP_SW_EXIT] = smu_14_0_3_core_sw_exit;
    context->ops[OP_HW_EXIT] = smu_14_0_3_core_hw_exit;
    context->ops[OP_SOFT_TABLE] = (smu_backend_op)(void*)smu_14_0_3_soft_table_control;
    context->ops[OP_FEATURES] = smu_14_0_3_system_features_control;
    context->ops[OP_UCODE_CONSTS] =
        context->ip_index == SMU14_INDEX_14_0_2 ? smu_14_0_2_get_ucode_consts : smu_14_0_3_get_ucode_consts;
}

/* Built-in soft pptables of SMU 14.0.3: handed out by id, and set by pptable id. */
static const smu14_soft_image kGetImages[] = {
    {{43491, 43493}, 43491, SMU14_SIGNED_IMAGE_BYTES}, {{43492, 0}, 43492, SMU14_SIGNED_IMAGE_BYTES},
    {{44331, 44333}, 44331, SMU14_SIGNED_IMAGE_BYTES}, {{44332, 0}, 44332, SMU14_SIGNED_IMAGE_BYTES},
    {{99991, 0}, 99991, SMU14_GAVREL_TABLE_BYTES},
};
static const smu14_soft_image kSetImages[] = {
    {{4349, 43491}, 4349, SMU14_SIGNED_IMAGE_BYTES},
    {{9999, 0}, 99991, SMU14_GAVREL_TABLE_BYTES},
};

#define BOARD_RULE_REVISION 0xC0u
#define BOARD_RULE_PPTABLE_ID 43491u

uint32_t smu_14_0_3_get_current_pptable(smu_service_context* context, void* output)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    smu14_soft_table_result* out = (smu14_soft_table_result*)output;
    if (!tables || !out || !tables->pptable)
        return SMU_RESULT_BAD_ARGUMENT;
    out->table = tables->pptable;
    out->table_size = tables->pptable_size;
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_set_soft_table(smu_service_context* context, const void* input)
{
    const smu14_soft_table_request* request = (const smu14_soft_table_request*)input;
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !request || request->flag != 0 || tables->pptable_id == 0)
        return SMU_RESULT_NOT_SUPPORTED;
    const smu14_soft_image* image =
        smu14_find_soft_image(kSetImages, sizeof kSetImages / sizeof kSetImages[0], tables->pptable_id);
    const uint8_t* bytes = smu14_soft_image_bytes(image);
    if (!bytes) {
        if (context->pptable_source == 1 || context->pptable_source > 4)
            smu_assert(context, 0, "smu_14_0_3_set_soft_table", smu14_dispatcher_file, 573,
                       "smu_14_0_3_set_soft_table does not have an valid pptable_id to override!\n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    const uint8_t* data = NULL;
    uint32_t size = 0;
    if (smu14_image_as_table(context, image, &data, &size) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_14_0_3_set_soft_table", smu14_dispatcher_file, 583,
                   "soft gavrel table size is less than sizeof(struct smu_14_0_3_gavrel_table)!\n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    return smu_svc_set_pptable(context, data, size);
}

uint32_t smu_14_0_3_select_soft_pptable(smu_service_context* context, void* input, void* output)
{
    if (context->ip_index == SMU14_INDEX_14_0_2)
        return smu_14_0_2_select_soft_pptable(context, input, output);
    smu14_soft_table_request* request = (smu14_soft_table_request*)input;
    smu14_soft_table_result* out = (smu14_soft_table_result*)output;
    if (context->pptable_source != 1 && context->pptable_source <= 4)
        return SMU_RESULT_BAD_ARGUMENT;
    if (context->device_info.pci_revision_id == BOARD_RULE_REVISION && context->device_info.board_control_code == 0)
        request->pptable_id = BOARD_RULE_PPTABLE_ID;
    const smu14_soft_image* image =
        smu14_find_soft_image(kGetImages, sizeof kGetImages / sizeof kGetImages[0], request->pptable_id);
    const uint8_t* data = NULL;
    uint32_t size = 0;
    if (!smu14_soft_image_bytes(image) || smu14_image_as_table(context, image, &data, &size) != SMU_RESULT_OK)
        return SMU_RESULT_BAD_ARGUMENT;
    out->table = data;
    out->table_size = size;
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_soft_table_control(smu_service_context* context, uint32_t command, const void* input,
                                       void* output, uint32_t caller_kind)
{
    switch (command) {
    case 0:
        if (!input)
            return SMU_RESULT_BAD_ARGUMENT;
        return context->ip_index == SMU14_INDEX_14_0_2 ? smu_14_0_2_set_soft_table(context, input)
                                                       : smu_14_0_3_set_soft_table(context, input);
    case 1:
        if (!input || !output)
            return SMU_RESULT_BAD_ARGUMENT;
        if (caller_kind == 4) {
            const uint32_t result = smu_14_0_3_read_smc_table(context, 1);
            if (result != SMU_RESULT_OK)
                return result;
            return smu_14_0_3_get_current_pptable(context, output);
        }
        if (caller_kind == 1)
            return smu_14_0_3_select_soft_pptable(context, (void*)(uintptr_t)input, output);
        return smu_14_0_3_get_current_pptable(context, output);
    default:
        smu_assert(context, 0, "smu_14_0_3_soft_table_control", smu14_dispatcher_file, 642,
                   "[smu_set_pp_table] invalid command! \n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
}

uint32_t smu_14_0_3_set_allowed_features(smu_service_context* context)
{
    if (context->flags2 & SMU_FLAG2_SCPM_ALLOWED)
        return SMU_RESULT_NOT_SUPPORTED;
    uint32_t result =
        smu_14_0_3_send_msg_with_param(context, SMU14_MSG_ALLOWED_LOW, ~(uint32_t)context->disallowed_features);
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_ALLOWED_HIGH,
                                                ~(uint32_t)(context->disallowed_features >> 32));
    return result;
}

uint32_t smu_14_0_3_read_enabled_features(smu_service_context* context)
{
    uint32_t low = 0, high = 0;
    if (smu_14_0_3_send_msg(context, SMU14_MSG_ENABLED_LOW) != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    smu_14_0_3_read_arg(context, &low);
    const uint32_t result = smu_14_0_3_send_msg(context, SMU14_MSG_ENABLED_HIGH);
    if (result != SMU_RESULT_OK)
        return result;
    smu_14_0_3_read_arg(context, &high);
    context->enabled_features = ((uint64_t)high << 32) | low;
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_system_features_control(smu_service_context* context, void* argument)
{
    const uint8_t* request = (const uint8_t*)argument;
    if (!context || !request)
        return SMU_RESULT_BAD_ARGUMENT;
    const int host_owns = (context->flags & SMU_FLAG_HOST_OWNS_FEATURES) != 0;
    if (request[0]) {
        if (!host_owns) {
            uint32_t result = smu_14_0_3_set_allowed_features(context);
            if (result == SMU_RESULT_OK || result == SMU_RESULT_NOT_SUPPORTED)
                result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_ENABLE_ALL, 0);
            if (result != SMU_RESULT_OK)
                return result;
        }
        return smu_14_0_3_read_enabled_features(context);
    }
    smu_assert(context, 0, "smu_14_0_3_system_features_control", smu14_dispatcher_file, 245,
               "SMU 14.0.3 is trying to disable all smu features\n");
    if (!host_owns) {
        if (context->flags2 & SMU_FLAG2_SCPM_ALLOWED) {
            smu_assert(context, 0, "smu_14_0_3_system_features_control", smu14_dispatcher_file, 250,
                       "SMU 14.0.3 is trying to disable all smu features when SCPM is enabled\n");
        } else {
            const uint32_t result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_DISABLE_ALL, 0);
            if (result != SMU_RESULT_OK)
                return result;
        }
    }
    context->enabled_features = 0;
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_disable_all_features(smu_service_context* context)
{
    uint8_t request[24];
    memset(request, 0, sizeof request);
    return smu_14_0_3_system_features_control(context, request);
}
