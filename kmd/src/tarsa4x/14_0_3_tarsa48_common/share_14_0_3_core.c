/* SMU 14.0.3 software and hardware starts: the table context and pptable copy, the pptable-id override,
 * the signed pptable, the DPM context, and the hardware start that places the tables, uploads the
 * pptable (or lets the firmware use its own) and enables the features. The firmware is not waited for. */
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "../../smu.h"
#include "smu_14_0_3_internal.h"

#include <stddef.h>
#include <string.h>

typedef uint32_t (*smu14_table_op)(smu_service_context* context, uint32_t command, const void* input, void* output,
                                   uint32_t caller_kind);
enum { OP_SOFT_TABLE = 8 };

const smu14_pptable_lut_entry smu14_0_3_lut[3] = {{4349, 43491}, {9999, 99991}, {0, 43491}};

#define SMU14_SOURCE_FW_PPTABLE 3u
#define SMU14_FALLBACK_PPTABLE_ID 4349u

const void* smu_14_0_3_initial_clock_table(uint32_t* size)
{
    /* Every value 0; supported: clock types 0 to 4, 6, 7, 10 and 13 to 17. */
#define CLOCK(supported) {supported, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}}
    static const smu_clock_entry table[SMU_CLOCK_TYPES] = {
        CLOCK(1), CLOCK(1), CLOCK(1), CLOCK(1), CLOCK(1), CLOCK(0), CLOCK(1), CLOCK(1), CLOCK(0),
        CLOCK(0), CLOCK(1), CLOCK(0), CLOCK(0), CLOCK(1), CLOCK(1), CLOCK(1), CLOCK(1), CLOCK(1)};
#undef CLOCK
    if (size)
        *size = (uint32_t)sizeof table;
    return table;
}

uint32_t smu_14_0_3_core_override_pptable_id(smu_service_context* context)
{
    if (context->ip_index == SMU14_INDEX_14_0_2) {
        smu_14_0_2_core_override_pptable_id(context);
        return SMU_RESULT_OK;
    }
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_OK;
    uint32_t soft = 0;
    if (context->pptable_source > 4) {
        if (smu14_lut_find(smu14_0_3_lut, 3, context->pptable_source, &soft))
            tables->pptable_id = soft;
        else
            smu_assert(context, 0, "smu_14_0_3_core_override_pptable_id", smu14_core_file, 91,
                       "smu_14_0_3_core_override_pptable_id failed to find pptable from driver LUT!\n");
    } else if (smu14_lut_find(smu14_0_3_lut, 3, tables->pptable_id, &soft)) {
        tables->pptable_id = soft;
    } else if (context->pptable_source == 1) {
        tables->pptable_id = SMU14_FALLBACK_PPTABLE_ID;
        smu_assert(context, 0, "smu_14_0_3_core_override_pptable_id", smu14_core_file, 108,
                   "smu_14_0_3_core_override_pptable_id failed to find pptable from driver LUT, using driver copy "
                   "of PPTable ID 4349.\n");
    }
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_load_signed_pptable(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable || !(context->flags2 & SMU_FLAG2_SCPM_ALLOWED))
        return SMU_RESULT_OK;
    tables->signed_pptable_valid = 0;
    if (!tables->soft_pptable) {
        /* The firmware brings its own pptable: nothing to load. */
        if (context->pptable_source == SMU14_SOURCE_FW_PPTABLE || !context->ops[OP_SOFT_TABLE])
            return SMU_RESULT_OK;
        const smu14_soft_table_request request = {0, 0, 8192, 0};
        const uint32_t result =
            ((smu14_table_op)(void*)context->ops[OP_SOFT_TABLE])(context, 0, &request, NULL, 1);
        if (result == SMU_RESULT_NOT_SUPPORTED)
            return SMU_RESULT_OK;
        if (result != SMU_RESULT_OK)
            return result;
    }
    tables->signed_pptable_valid = 1;
    if (tables->pptable_size != SMU14_SIGNED_IMAGE_BYTES)
        smu_log(context, 2, "Registry key size %d does not match expected signed pptable size!\n",
                (int)tables->pptable_size);
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_core_initialize_smc_tables(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    smu_set_table_descriptor(&tables->smc_pptable, SMU14_SMC_PPTABLE_BYTES);
    smu_set_table_descriptor(&tables->smc_full_gavrel_table, SMU14_GAVREL_TABLE_BYTES);
    uint32_t size = 0;
    const void* clocks = smu_14_0_3_initial_clock_table(&size);
    const uint32_t result = smu_dpm_svc_initialize_dpm_context(context, clocks, size);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_14_0_3_core_initialize_smc_tables", smu14_core_file, 57,
                   " SMU 14.0.3 has failed to initialize dpm context \n");
    return result;
}

uint32_t smu_14_0_3_core_smc_table_sw_init(smu_service_context* context)
{
    uint32_t result = smu_svc_create_table_context(context);
    if (result == SMU_RESULT_OK) {
        result = smu_svc_initialize_pptable(context);
        if (result != SMU_RESULT_OK)
            smu_assert(context, 0, "smu_14_0_3_core_smc_table_sw_init", smu14_core_file, 135,
                       "smu_svc_initialize_pptable has failed smu_14_0_3_core_smc_table_sw_init\n");
    }
    if (result == SMU_RESULT_OK)
        result = smu_svc_read_firmware_info(context);
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_core_override_pptable_id(context);
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_load_signed_pptable(context);
    if (result == SMU_RESULT_OK) {
        result = smu_14_0_3_core_initialize_smc_tables(context);
        if (result != SMU_RESULT_OK)
            smu_assert(context, 0, "smu_14_0_3_core_smc_table_sw_init", smu14_core_file, 160,
                       "smu_14_0_3_core_initialize_smc_tables has failed smu_14_0_3_core_smc_table_sw_init\n");
    }
    if (result != SMU_RESULT_OK)
        context->status |= SMU14_STATUS_TABLE_SW_FAILED;
    else
        context->status &= (uint8_t)~SMU14_STATUS_TABLE_SW_FAILED;
    return result;
}

uint32_t smu_14_0_3_core_sw_init(smu_service_context* context, const void* input, void* output)
{
    (void)input;
    (void)output;
    const uint32_t result = smu_14_0_3_core_smc_table_sw_init(context);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_14_0_3_core_sw_init", smu14_core_file, 174,
                   "smu_14_0_3_core_smc_table_sw_init has failed smu_14_0_3_core_sw_init\n");
        context->status |= SMU14_STATUS_CORE_SW_FAILED;
    } else {
        context->status &= (uint8_t)~SMU14_STATUS_CORE_SW_FAILED;
    }
    return result;
}

static void put32(uint8_t* at, uint32_t value)
{
    memcpy(at, &value, sizeof value);
}

uint32_t smu_14_0_3_apply_feature_masks(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return SMU_RESULT_OK;
    if (!context->enable_features_low_mask && !context->enable_features_high_mask)
        return SMU_RESULT_OK;
    const uint32_t result = smu_14_0_3_check_pptable_layout(context, "smu_14_0_3_apply_feature_masks");
    if (result != SMU_RESULT_OK)
        return result;
    if (context->enable_features_low_mask)
        put32(tables->pptable + SMU14_FEATURE_LOW_AT, context->enable_features_low_mask);
    if (context->enable_features_high_mask)
        put32(tables->pptable + SMU14_FEATURE_HIGH_AT, context->enable_features_high_mask);
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_apply_feature_masks_both(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable || !context->enable_features_low_mask)
        return SMU_RESULT_OK;
    const uint32_t result = smu_14_0_3_check_pptable_layout(context, "smu_14_0_3_apply_feature_masks");
    if (result != SMU_RESULT_OK)
        return result;
    put32(tables->pptable + SMU14_FEATURE_LOW_AT, context->enable_features_low_mask);
    put32(tables->pptable + SMU14_FEATURE_HIGH_AT, context->enable_features_high_mask);
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_copy_vbios_data_table(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return SMU_RESULT_FAILED;
    const uint32_t result = smu_14_0_3_check_pptable_layout(context, "smu_14_0_3_copy_vbios_data_table");
    if (result != SMU_RESULT_OK)
        return result;
    uint8_t table17[SMU14_VBIOS17_READ];
    memset(table17, 0, sizeof table17);
    if (smu_cgs_read_data_table(context, 17, table17, sizeof table17) != SMU_RESULT_OK)
        return SMU_RESULT_OK;
    memcpy(tables->pptable + SMU14_VBIOS17_AT, table17 + 4, SMU14_VBIOS17_BYTES);
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_core_smc_table_hw_init(smu_service_context* context)
{
    uint32_t result = smu_svc_init_fb_allocations(context);
    if (result != SMU_RESULT_OK)
        return result;
    const int scpm = (context->flags2 & SMU_FLAG2_SCPM_ALLOWED) != 0;
    int firmware_pptable = scpm;
    if (!scpm) {
        const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
        if (!tables) {
            smu_assert(context, 0, "smu_14_0_3_core_smc_table_hw_init", smu14_core_file, 201,
                       "SMU_14_0_3_core_smc_table_hw_int invalid table context\n");
            return SMU_RESULT_FAILED;
        }
        if (!tables->soft_pptable && (context->pptable_source == 0 || context->pptable_source == 3)) {
            firmware_pptable = 1;
        } else {
            result = smu_svc_read_pptable_from_vbios(context);
            if (result == SMU_RESULT_OK)
                result = smu_14_0_3_apply_feature_masks(context);
            if (result == SMU_RESULT_OK)
                result = smu_14_0_3_copy_vbios_data_table(context);
            if (result == SMU_RESULT_OK)
                result = smu_14_0_3_write_smc_table(context, 0);
            if (result != SMU_RESULT_OK)
                return result;
        }
    }
    if (firmware_pptable && context->pptable_source == SMU14_SOURCE_FW_PPTABLE) {
        result = smu_14_0_3_send_msg(context, SMU14_MSG_USE_FW_PPTABLE);
        if (result != SMU_RESULT_OK)
            return result;
    }
    if (!(context->flags & SMU_FLAG_HOST_OWNS_FEATURES) && (context->flags & SMU_FLAG_ACTIVITY_MONITOR)) {
        result = smu_14_0_3_write_smc_table(context, 7);
        if (result != SMU_RESULT_OK)
            return result;
    }
    uint8_t request[24];
    memset(request, 0, sizeof request);
    request[0] = 1;
    return smu_14_0_3_system_features_control(context, request);
}

uint32_t smu_14_0_3_core_hw_init(smu_service_context* context, void* argument)
{
    (void)argument;
    const uint32_t result = smu_14_0_3_core_smc_table_hw_init(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_14_0_3_core_hw_init", smu14_core_file, 313,
                   "smu_14_0_3_core_hw_init has failed smu_14_0_3_core_smc_table_hw_init\n");
    return result;
}

uint32_t smu_14_0_3_core_sw_exit(smu_service_context* context, void* argument)
{
    (void)argument;
    const uint32_t dpm = smu_dpm_svc_destroy_dpm_context(context);
    const uint32_t pptable = smu_svc_destroy_pptable(context);
    const uint32_t tables = smu_svc_destroy_table_context(context);
    return (dpm | pptable | tables) != SMU_RESULT_OK ? SMU_RESULT_FAILED : SMU_RESULT_OK;
}

uint32_t smu_14_0_3_core_hw_exit(smu_service_context* context, void* argument)
{
    (void)context;
    (void)argument;
    return SMU_RESULT_OK;
}
