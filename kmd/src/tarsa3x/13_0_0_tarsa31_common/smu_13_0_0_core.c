/* The SMU 13.0.x mailbox, software start and hardware start: table context, pptable and its sources,
 * descriptors, DPM context; firmware-loaded wait and interface check, GPU memory, pptable upload and the
 * enabling of every feature. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "../../tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "smu_13_0_backend.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#define SOFT_TABLE_SLOT 8
#define CLOCK_TABLE_BYTES 792u

typedef uint32_t (*smu13_table_op)(smu_service_context* context, uint32_t command, const void* input, void* output,
                                   uint32_t caller_kind);

static int scpm(const smu_service_context* context)
{
    return (context->flags2 & SMU_FLAG2_SCPM_ALLOWED) != 0;
}
static int host_owns_features(const smu_service_context* context)
{
    return (context->flags & SMU_FLAG_HOST_OWNS_FEATURES) != 0;
}

/* ---- mailbox ---- */

static uint8_t smu13_response_ready(uint64_t context)
{
    return smu_mailbox_response_ready((smu_service_context*)(uintptr_t)context);
}

uint32_t smu13_send_msg(smu_service_context* context, const smu13_variant* v, uint32_t message)
{
    (void)v;
    return smu_mailbox_send(context, smu13_response_ready, message, 0, 0);
}

uint32_t smu13_send_msg_with_param(smu_service_context* context, const smu13_variant* v, uint32_t message,
                                   uint32_t parameter)
{
    (void)v;
    return smu_mailbox_send(context, smu13_response_ready, message, parameter, 1);
}

uint32_t smu13_read_arg(smu_service_context* context, uint32_t* value)
{
    if (!context || !value)
        return SMU_RESULT_BAD_ARGUMENT;
    *value = smu_cgs_read_register(context, SMU_MAILBOX_ARGUMENT, 0, SMU_IP_ID, 0);
    return SMU_RESULT_OK;
}

uint32_t smu13_send_and_read(smu_service_context* context, const smu13_variant* v, uint32_t message,
                             uint32_t parameter, uint32_t* value)
{
    if (!value)
        return SMU_RESULT_BAD_ARGUMENT;
    *value = 0;
    if (smu13_send_msg_with_param(context, v, message, parameter) != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    return smu13_read_arg(context, value);
}

/* ---- software start ---- */

/* 18 clock types of 44 bytes: every value 0, the supported flag set for 0-4, 6, 7, 10 and 13-17. */
static const smu_clock_entry kInitialClocks[SMU_CLOCK_TYPES] = {
    [0] = {.supported = 1},  [1] = {.supported = 1},  [2] = {.supported = 1},  [3] = {.supported = 1},
    [4] = {.supported = 1},  [6] = {.supported = 1},  [7] = {.supported = 1},  [10] = {.supported = 1},
    [13] = {.supported = 1}, [14] = {.supported = 1}, [15] = {.supported = 1}, [16] = {.supported = 1},
    [17] = {.supported = 1},
};
_Static_assert(sizeof kInitialClocks == CLOCK_TABLE_BYTES, "the initial clock table is 792 bytes");

uint32_t smu13_core_override_pptable_id(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_OK;
    uint32_t soft = 0;
    if (context->pptable_source == 1 &&
        smu13_lut_lookup(smu13_soft_set_13_0_0.lut, smu13_soft_set_13_0_0.lut_count, tables->pptable_id, &soft))
        tables->pptable_id = soft;
    if (context->ip_index == 21)
        tables->pptable_id = 9999;
    return SMU_RESULT_OK;
}

uint32_t smu13_load_signed_pptable(smu_service_context* context, const smu13_variant* v, bool size_check)
{
    (void)v;
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable || !scpm(context))
        return SMU_RESULT_OK;
    tables->signed_pptable_valid = 0;
    if (tables->soft_pptable) {
        tables->signed_pptable_valid = 1;
    } else {
        const uint32_t source = context->pptable_source;
        /* The full form loads for source 1 and the sources above 4; the 13.0.7 form for source 1 only. */
        const int wanted = size_check ? (source == 1 || source > 4) : source == 1;
        if (!wanted || !context->ops[SOFT_TABLE_SLOT])
            return SMU_RESULT_OK;
        smu_soft_table_request request = {0, 8192, 0};
        smu_soft_table_result result = {NULL, 0};
        const uint32_t answer =
            ((smu13_table_op)(void*)context->ops[SOFT_TABLE_SLOT])(context, 0, &request, &result, 1);
        if (!size_check) {
            if (answer == SMU_RESULT_OK)
                tables->signed_pptable_valid = 1;
            return answer;
        }
        if (answer == SMU_RESULT_NOT_SUPPORTED)
            return SMU_RESULT_OK;
        if (answer != SMU_RESULT_OK)
            return answer;
        tables->signed_pptable_valid = 1;
    }
    if (size_check && tables->pptable_size != SMU13_SOFT_SHORT_BYTES)
        smu_log(context, 2, "Registry key size %d does not match expected signed pptable size!\n",
                (int)tables->pptable_size);
    return SMU_RESULT_OK;
}

uint32_t smu13_core_initialize_smc_tables(smu_service_context* context, const smu13_variant* v)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    smu_set_table_descriptor(&tables->smc_pptable, SMU13_SMC_PART_BYTES);
    smu_set_table_descriptor(&tables->smc_full_gavrel_table, SMU13_PPTABLE_BYTES);
    const uint32_t result = smu_dpm_svc_initialize_dpm_context(context, kInitialClocks, CLOCK_TABLE_BYTES);
    if (result != SMU_RESULT_OK)
        smu13_assert(context, v, "core_initialize_smc_tables", SMU13_FILE_CORE, v->lines[SMU13_LINE_DPM_CONTEXT],
                     " SMU %s has failed to initialize dpm context \n", v->version);
    return result;
}

uint32_t smu13_core_smc_table_sw_init(smu_service_context* context, const smu13_variant* v)
{
    uint32_t result = smu_svc_create_table_context(context);
    if (result == SMU_RESULT_OK) {
        result = smu_svc_initialize_pptable(context);
        if (result != SMU_RESULT_OK)
            smu13_assert(context, v, "core_smc_table_sw_init", SMU13_FILE_CORE, v->lines[SMU13_LINE_INIT_PPTABLE],
                         "smu_svc_initialize_pptable has failed %s_core_smc_table_sw_init\n", v->prefix);
    }
    if (result == SMU_RESULT_OK)
        result = smu_svc_read_firmware_info(context);
    if (result == SMU_RESULT_OK && v->full)
        result = smu13_core_override_pptable_id(context);
    if (result == SMU_RESULT_OK && v->full)
        result = smu13_load_signed_pptable(context, v, true);
    if (result == SMU_RESULT_OK) {
        result = smu13_core_initialize_smc_tables(context, v);
        if (result != SMU_RESULT_OK)
            smu13_assert(context, v, "core_smc_table_sw_init", SMU13_FILE_CORE, v->lines[SMU13_LINE_INIT_SMC_TABLES],
                         "%s_core_initialize_smc_tables has failed %s_core_smc_table_sw_init\n", v->prefix,
                         v->prefix);
    }
    if (result != SMU_RESULT_OK)
        context->status |= SMU13_STATUS_TABLE_SW_INIT;
    else
        context->status &= (uint8_t)~SMU13_STATUS_TABLE_SW_INIT;
    return result;
}

uint32_t smu13_core_sw_init(smu_service_context* context, const smu13_variant* v)
{
    const uint32_t result = smu13_core_smc_table_sw_init(context, v);
    if (result != SMU_RESULT_OK) {
        smu13_assert(context, v, "core_sw_init", SMU13_FILE_CORE, v->lines[SMU13_LINE_SW_INIT],
                     "%s_core_smc_table_sw_init has failed %s_core_sw_init\n", v->prefix, v->prefix);
        context->status |= SMU13_STATUS_CORE_SW_INIT;
    } else {
        context->status &= (uint8_t)~SMU13_STATUS_CORE_SW_INIT;
    }
    return result;
}

uint32_t smu13_core_sw_exit(smu_service_context* context)
{
    const uint32_t dpm = smu_dpm_svc_destroy_dpm_context(context);
    const uint32_t pptable = smu_svc_destroy_pptable(context);
    const uint32_t tables = smu_svc_destroy_table_context(context);
    return (dpm | pptable | tables) != 0 ? SMU_RESULT_FAILED : SMU_RESULT_OK;
}

/* ---- hardware start ---- */

/* The firmware-loaded wait runs on one version at a time; the predicate learns its register here. */
static uint8_t smu13_fw_loaded(smu_service_context* context, uint32_t reg)
{
    return (smu_cgs_read_register(context, reg, 0, SMU_IP_ID, SMU13_APERTURE_MP1) & 1u) != 0;
}
static uint8_t smu13_check_fw_loaded_13_0_0(uint64_t context)
{
    return smu13_fw_loaded((smu_service_context*)(uintptr_t)context, smu13_variant_13_0_0.firmware_flags_reg);
}
static uint8_t smu13_check_fw_loaded_13_0_7(uint64_t context)
{
    return smu13_fw_loaded((smu_service_context*)(uintptr_t)context, smu13_variant_13_0_7.firmware_flags_reg);
}

static uint32_t smu13_wait_for_fw_loaded(smu_service_context* context, const smu13_variant* v)
{
    const smu_wait_predicate predicate =
        v == &smu13_variant_13_0_0 ? smu13_check_fw_loaded_13_0_0 : smu13_check_fw_loaded_13_0_7;
    const uint32_t result = smu_wait_for(context, predicate, context->wait_timeout);
    if (result != SMU_RESULT_OK) {
        char text[80];
        snprintf(text, sizeof text, "%s_wait_for_fw_loaded timed out", v->prefix);
        smu_report_event(context, 0xC0140201u, result, 3, NULL, 0, text);
        smu13_assert(context, v, "check_fw_status", SMU13_FILE_FW, v->lines[SMU13_LINE_WAIT_FW],
                     "%s_wait_for_fw_loaded has failed \n", v->prefix);
    }
    return result;
}

uint32_t smu13_check_fw_version(smu_service_context* context, const smu13_variant* v)
{
    if (context->ignore_smu_if_version == 1 || host_owns_features(context))
        return SMU_RESULT_OK;
    uint32_t value = 0;
    if (smu13_send_msg(context, v, SMU13_MSG_GET_INTERFACE_VERSION) == SMU_RESULT_OK &&
        smu13_read_arg(context, &value) == SMU_RESULT_OK && value == SMU13_INTERFACE_VERSION)
        return SMU_RESULT_OK;
    char text[80];
    snprintf(text, sizeof text, "%s_check_fw_version mismatch", v->prefix);
    smu_report_event(context, 0xC0140201u, value, 3, NULL, 0, text);
    return SMU_RESULT_FAILED;
}

uint32_t smu13_check_fw_status(smu_service_context* context, const smu13_variant* v)
{
    if (context->ucode_info.present) {
        const uint32_t result = smu13_wait_for_fw_loaded(context, v);
        if (result != SMU_RESULT_OK)
            return result;
    }
    const uint32_t result = smu13_check_fw_version(context, v);
    if (result != SMU_RESULT_OK)
        smu13_assert(context, v, "check_fw_status", SMU13_FILE_FW, v->lines[SMU13_LINE_FW_VERSION],
                     "%s_check_fw_version has failed \n", v->prefix);
    return result;
}

uint32_t smu13_apply_feature_masks(smu_service_context* context, const smu13_variant* v)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return SMU_RESULT_OK;
    const uint32_t low = context->enable_features_low_mask, high = context->enable_features_high_mask;
    if ((low | high) == 0)
        return SMU_RESULT_OK;
    char function[64];
    snprintf(function, sizeof function, "%s_apply_feature_masks", v->prefix);
    if (smu_svc_check_pptable_size(context, SMU13_PPTABLE_BYTES, function) != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    memcpy(tables->pptable + SMU13_SMC_PART_AT + 4, &low, 4);
    memcpy(tables->pptable + SMU13_SMC_PART_AT + 8, &high, 4);
    return SMU_RESULT_OK;
}

uint32_t smu13_copy_vbios_data_table(smu_service_context* context, const smu13_variant* v)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return SMU_RESULT_FAILED;
    uint8_t table[SMU13_DATA_TABLE_17_BYTES];
    memset(table, 0, sizeof table);
    if (smu_cgs_read_data_table(context, 17, table, sizeof table) != SMU_RESULT_OK)
        return SMU_RESULT_OK;
    char function[64];
    snprintf(function, sizeof function, "%s_copy_vbios_data_table", v->prefix);
    if (smu_svc_check_pptable_size(context, SMU13_PPTABLE_BYTES, function) != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    memcpy(tables->pptable + SMU13_DATA_TABLE_17_AT, table + 4, SMU13_DATA_TABLE_17_BYTES - 4);
    return SMU_RESULT_OK;
}

uint32_t smu13_core_smc_table_hw_init(smu_service_context* context, const smu13_variant* v)
{
    uint32_t result = smu_svc_init_fb_allocations(context);
    if (scpm(context)) {
        if (result == SMU_RESULT_OK && v->full)
            result = smu_svc_read_pptable_from_fw(context);
    } else if (result == SMU_RESULT_OK) {
        result = smu_svc_read_pptable_from_vbios(context);
        if (result == SMU_RESULT_OK)
            result = smu13_apply_feature_masks(context, v);
        if (result == SMU_RESULT_OK)
            result = smu13_copy_vbios_data_table(context, v);
    }
    if (result == SMU_RESULT_OK && !host_owns_features(context)) {
        const int skip_pptable = scpm(context) || (!v->full && context->pptable_source == 0);
        if (!skip_pptable)
            result = smu13_write_smc_table(context, v, 0);
        if (result == SMU_RESULT_OK && (context->flags & SMU_FLAG_ACTIVITY_MONITOR))
            result = smu13_write_smc_table(context, v, 7);
    }
    if (result != SMU_RESULT_OK && scpm(context))
        return result;
    /* Without SCPM an earlier failure does not stop the start: the features are enabled all the same. */
    const uint8_t enable[24] = {1};
    return smu13_system_features_control(context, v, enable);
}

uint32_t smu13_core_hw_init(smu_service_context* context, const smu13_variant* v)
{
    uint32_t result = smu13_check_fw_status(context, v);
    if (result != SMU_RESULT_OK) {
        smu13_assert(context, v, "core_hw_init", SMU13_FILE_CORE, v->lines[SMU13_LINE_HW_FW_STATUS],
                     "%s_core_hw_init has failed %s_check_fw_status\n", v->prefix, v->prefix);
        return result;
    }
    result = smu13_core_smc_table_hw_init(context, v);
    if (result != SMU_RESULT_OK)
        smu13_assert(context, v, "core_hw_init", SMU13_FILE_CORE, v->lines[SMU13_LINE_HW_TABLES],
                     "%s_core_hw_init has failed %s_core_smc_table_hw_init\n", v->prefix, v->prefix);
    return result;
}
