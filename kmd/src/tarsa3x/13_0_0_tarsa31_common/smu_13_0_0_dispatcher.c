/* SMU 13.0.x pptable control (slot 8: set a built-in soft pptable, get one by id or the current copy) and
 * the feature switch (slot 20). */
#include "../../smu.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "smu_13_0_backend.h"

#include <stddef.h>
#include <string.h>

static int scpm(const smu_service_context* context)
{
    return (context->flags2 & SMU_FLAG2_SCPM_ALLOWED) != 0;
}
static int host_owns_features(const smu_service_context* context)
{
    return (context->flags & SMU_FLAG_HOST_OWNS_FEATURES) != 0;
}

uint32_t smu13_set_soft_table(smu_service_context* context, const smu13_variant* v,
                              const smu_soft_table_request* input, uint32_t caller_kind)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !input || input->flag != 0)
        return SMU_RESULT_NOT_SUPPORTED;
    if (tables->pptable_id == 0 || caller_kind != 1)
        return SMU_RESULT_NOT_SUPPORTED;
    int accepted = 0;
    for (uint32_t i = 0; i < v->settable_count; ++i)
        accepted |= v->settable_ids[i] == tables->pptable_id;
    /* 13.0.10 sets from the 13.0.0 images: the accepted ids are 13.0.0's. */
    const smu13_soft_set* set = v->full ? &smu13_soft_set_13_0_0 : &smu13_soft_set_13_0_7;
    uint32_t size = 0;
    const uint8_t* image = accepted ? smu13_soft_image(set, tables->pptable_id, &size) : NULL;
    if (!image) {
        smu13_assert(context, v, "set_soft_table", v->set_refusal_file, v->lines[SMU13_LINE_SET_SOFT_TABLE], "%s",
                     v->set_refusal);
        return SMU_RESULT_NOT_SUPPORTED;
    }
    /* The table always comes from the built-in image; the request's data and size are not used. */
    if (scpm(context))
        return smu_svc_set_pptable(context, image, size);
    return smu_svc_set_pptable(context, image + SMU13_SOFT_PREFIX_BYTES, SMU13_PPTABLE_BYTES);
}

static const smu13_board_rule* smu13_revision_rule(const smu13_soft_set* set, uint64_t revision)
{
    for (uint32_t i = 0; i < set->rule_count; ++i)
        if (set->rules[i].revision[0] == revision || set->rules[i].revision[1] == revision)
            return &set->rules[i];
    return NULL;
}

uint32_t smu13_select_soft_pptable(smu_service_context* context, const smu13_variant* v, uint32_t* input,
                                   smu_soft_table_result* output)
{
    const smu13_soft_set* set = smu13_soft_set_of(context, v);
    const uint32_t source = context->pptable_source;
    const int by_source = v->full && source > 4;
    if (source != 1 && !by_source)
        return SMU_RESULT_BAD_ARGUMENT;
    uint32_t id = input[1];
    if (source == 1) {
        const smu13_board_rule* rule = smu13_revision_rule(set, context->device_info.pci_revision_id);
        const uint64_t code = context->device_info.board_control_code;
        if (rule && (code == 0 || code == 0x60) && rule->ids[code == 0x60])
            id = rule->ids[code == 0x60];
        /* 13.0.10 falls back on its look-up table when the revision matches none of its rules. */
        uint32_t soft = 0;
        if (!rule && context->ip_index == 21 && smu13_lut_lookup(set->lut, set->lut_count, id, &soft))
            id = soft;
    } else {
        uint32_t soft = 0;
        if (smu13_lut_lookup(set->lut, set->lut_count, source, &soft))
            id = soft;
    }
    input[1] = id;
    uint32_t size = 0;
    const uint8_t* image = smu13_soft_image(set, id, &size);
    if (!image)
        return SMU_RESULT_BAD_ARGUMENT;
    if (!scpm(context)) {
        image += SMU13_SOFT_PREFIX_BYTES;
        size = SMU13_PPTABLE_BYTES;
    }
    output->table = image;
    output->table_size = size;
    return SMU_RESULT_OK;
}

uint32_t smu13_get_current_pptable(smu_service_context* context, smu_soft_table_result* output)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !output || !tables->pptable)
        return SMU_RESULT_BAD_ARGUMENT;
    output->table = tables->pptable;
    output->table_size = tables->pptable_size;
    return SMU_RESULT_OK;
}

uint32_t smu13_soft_table_control(smu_service_context* context, const smu13_variant* v, uint32_t command,
                                  const void* input, void* output, uint32_t caller_kind)
{
    if (command == 0) {
        if (!input)
            return SMU_RESULT_BAD_ARGUMENT;
        return smu13_set_soft_table(context, v, (const smu_soft_table_request*)input, caller_kind);
    }
    if (command == 1) {
        if (!input || !output)
            return SMU_RESULT_BAD_ARGUMENT;
        smu_soft_table_result* result = (smu_soft_table_result*)output;
        if (caller_kind == 3) {
            const uint32_t read = smu13_read_smc_table(context, v, 1);
            if (read != SMU_RESULT_OK)
                return read;
            return smu13_get_current_pptable(context, result);
        }
        if (caller_kind == 1)
            return smu13_select_soft_pptable(context, v, (uint32_t*)(uintptr_t)input, result);
        return smu13_get_current_pptable(context, result);
    }
    smu13_assert(context, v, "soft_table_control", SMU13_FILE_DISPATCHER, v->lines[SMU13_LINE_BAD_COMMAND],
                 "[smu_set_pp_table] invalid command! \n");
    return SMU_RESULT_BAD_ARGUMENT;
}

uint32_t smu13_set_allowed_features(smu_service_context* context, const smu13_variant* v)
{
    if (scpm(context))
        return v->full ? SMU_RESULT_NOT_SUPPORTED : SMU_RESULT_OK;
    const uint64_t disallowed = context->disallowed_features;
    uint32_t result = smu13_send_msg_with_param(context, v, SMU13_MSG_ALLOWED_LOW, ~(uint32_t)disallowed);
    if (result == SMU_RESULT_OK)
        result = smu13_send_msg_with_param(context, v, SMU13_MSG_ALLOWED_HIGH, ~(uint32_t)(disallowed >> 32));
    return result;
}

uint32_t smu13_read_enabled_features(smu_service_context* context, const smu13_variant* v)
{
    uint32_t low = 0, high = 0;
    if (smu13_send_msg(context, v, SMU13_MSG_ENABLED_LOW) != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    smu13_read_arg(context, &low);
    const uint32_t result = smu13_send_msg(context, v, SMU13_MSG_ENABLED_HIGH);
    if (result != SMU_RESULT_OK)
        return result;
    smu13_read_arg(context, &high);
    context->enabled_features = ((uint64_t)high << 32) | low;
    return SMU_RESULT_OK;
}

uint32_t smu13_system_features_control(smu_service_context* context, const smu13_variant* v,
                                       const uint8_t* request)
{
    if (!request)
        return SMU_RESULT_BAD_ARGUMENT;
    if (request[0] != 0) {
        if (host_owns_features(context))
            return smu13_read_enabled_features(context, v);
        uint32_t result = smu13_set_allowed_features(context, v);
        if (result == SMU_RESULT_OK || result == SMU_RESULT_NOT_SUPPORTED)
            result = smu13_send_msg_with_param(context, v, SMU13_MSG_ENABLE_ALL, 0);
        if (result != SMU_RESULT_OK)
            return result;
        return smu13_read_enabled_features(context, v);
    }
    smu13_assert(context, v, "system_features_control", SMU13_FILE_DISPATCHER, v->lines[SMU13_LINE_DISABLE_ALL],
                 "SMU %s is trying to disable all smu features\n", v->version);
    if (!host_owns_features(context)) {
        if (v->full && scpm(context)) {
            smu13_assert(context, v, "system_features_control", SMU13_FILE_DISPATCHER, 248,
                         "SMU %s is trying to disable all smu features when SCPM is enabled\n", v->version);
        } else {
            const uint32_t result = smu13_send_msg_with_param(context, v, SMU13_MSG_DISABLE_ALL, 0);
            if (result != SMU_RESULT_OK)
                return result;
        }
    }
    context->enabled_features = 0;
    return SMU_RESULT_OK;
}
