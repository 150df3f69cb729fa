/* The SMU 11.0 back end's starts and exits: the tables, pptable copy, DPM context and power record of the
 * software start; the pptable steps, frame-buffer tables and first uploads of the hardware start; and the
 * exits that give back what the starts made, every step run even after a failure. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "../../smu_fw_consts.h"
#include "smu_11_0_internal.h"
#include "smu_11_0_mailbox.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

static const char kFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_internal";
static const char kTableFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_table_svc";

#define INDEX_11_0_9 7u
#define PRIVATE_BYTES 4u
#define DUMMY_READ_BYTES 0x40000u
#define ACTIVITY_MONITOR_BYTES 136u
#define TABLE_ACTIVITY_MONITOR 8u

/* The system-memory copies of the tables: descriptor, copy pointer, size of the plain 11.0 layout. */
typedef struct {
    size_t descriptor;
    size_t copy;
    uint32_t bytes;
    const char* name;
} smu_11_0_table_row;

#define TC(field) offsetof(smu_table_context, field)

static const smu_11_0_table_row kTables[] = {
    {TC(smc_watermark_table), TC(watermark_table), 384, "watermark_table"},
    {TC(smc_metrics_table), TC(metrics_table), 104, "metrics_table"},
    {TC(smc_driver_smu_config_table), TC(driver_smu_config_table), 44, "driver_smu_config_table"},
    {TC(smc_pennard_table), TC(pennard_table), 64, "pennard_table"},
    {TC(smc_i2c_table), TC(i2c_table), 72, "i2c_table"},
};

static smu_table_descriptor* descriptor_of(smu_table_context* tables, const smu_11_0_table_row* row)
{
    return (smu_table_descriptor*)((uint8_t*)tables + row->descriptor);
}

static void** copy_of(smu_table_context* tables, const smu_11_0_table_row* row)
{
    return (void**)((uint8_t*)tables + row->copy);
}

static uint32_t smu_11_0_initialize_activity_monitor_coeff_table(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    uint8_t coefficients[ACTIVITY_MONITOR_BYTES];
    memset(coefficients, 0, sizeof coefficients);
    uint32_t read = 0;
    const uint32_t result = smu_cos_read_config_setting(context, "SMU_ActivityMonitorTable", coefficients,
                                                        sizeof coefficients, 0, &read);
    if (read != ACTIVITY_MONITOR_BYTES)
        return result;
    smu_set_table_descriptor(&tables->smc_activity_monitor_table, ACTIVITY_MONITOR_BYTES);
    void* copy = NULL;
    if (smu_alloc(context, ACTIVITY_MONITOR_BYTES, 1, &copy) != SMU_RESULT_OK || !copy) {
        smu_assert(context, 0, "smu_11_0_initialize_activity_monitor_coeff_table", kTableFile, __LINE__,
                   " SMU 11 has failed to allocate memory for activity_monitor_table \n");
        return SMU_RESULT_FAILED;
    }
    memcpy(copy, coefficients, sizeof coefficients);
    tables->activity_monitor_table = copy;
    context->flags |= SMU_FLAG_ACTIVITY_MONITOR;
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_initialize_smc_tables(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    const size_t rows = sizeof kTables / sizeof kTables[0];
    if (context->ip_index == INDEX_11_0_9) {
        smu_11_0_9_set_table_sizes(context);
    } else {
        smu_set_table_descriptor(&tables->smc_pptable, SMU11_PPTABLE_BYTES - SMU11_SMC_PART_AT);
        for (size_t i = 0; i < rows; ++i)
            smu_set_table_descriptor(descriptor_of(tables, &kTables[i]), kTables[i].bytes);
    }
    if (context->tools_log_space_size != 0)
        smu_set_table_descriptor(&tables->smc_pm_status_log_table, context->tools_log_space_size);
    smu_set_table_descriptor(&tables->smc_dummy_read_1_table, DUMMY_READ_BYTES);
    for (size_t i = 0; i < rows; ++i) {
        const uint64_t bytes = descriptor_of(tables, &kTables[i])->size;
        void** copy = copy_of(tables, &kTables[i]);
        if (smu_alloc(context, bytes, 1, copy) != SMU_RESULT_OK || !*copy) {
            char text[96];
            snprintf(text, sizeof text, " SMU 11 has failed to allocate memory for %s \n", kTables[i].name);
            smu_assert(context, 0, "smu_11_0_initialize_smc_tables", kTableFile, __LINE__, text);
            return SMU_RESULT_FAILED;
        }
        memset(*copy, 0, (size_t)bytes);
    }
    if (context->flags & SMU_FLAG_ALT_FIRMWARE) {
        const uint32_t result = context->ip_index == INDEX_11_0_9
                                    ? smu_11_0_9_initialize_activity_monitor_coeff_table(context)
                                    : smu_11_0_initialize_activity_monitor_coeff_table(context);
        if (result != SMU_RESULT_OK)
            return result;
    }
    uint32_t size = 0;
    const void* clocks = smu_11_0_initial_clock_table(&size);
    return smu_dpm_svc_initialize_dpm_context(context, clocks, size);
}

/* Frees the system-memory table copies and the DPM context; 2 when any release failed. */
uint32_t smu_11_0_destroy_smc_tables(smu_service_context* context)
{
    uint32_t result = SMU_RESULT_OK;
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (tables) {
        for (size_t i = 0; i < sizeof kTables / sizeof kTables[0]; ++i) {
            void** copy = copy_of(tables, &kTables[i]);
            if (smu_free(context, *copy) != SMU_RESULT_OK)
                result = SMU_RESULT_FAILED;
            *copy = NULL;
        }
        if (smu_free(context, tables->activity_monitor_table) != SMU_RESULT_OK)
            result = SMU_RESULT_FAILED;
        tables->activity_monitor_table = NULL;
    }
    context->flags &= (uint8_t)~SMU_FLAG_ACTIVITY_MONITOR;
    if (smu_dpm_svc_destroy_dpm_context(context) != SMU_RESULT_OK)
        result = SMU_RESULT_FAILED;
    return result;
}

static uint32_t smu_11_0_smc_table_sw_init(smu_service_context* context)
{
    uint32_t result = smu_svc_create_table_context(context);
    if (result == SMU_RESULT_OK)
        result = smu_svc_initialize_pptable(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_initialize_smc_tables(context);
    if (result == SMU_RESULT_OK && !context->power_context) {
        result = smu_alloc(context, sizeof(smu_11_0_power_record), 2, &context->power_context);
        if (result == SMU_RESULT_OK)
            memset(context->power_context, 0, sizeof(smu_11_0_power_record));
    }
    return result;
}

uint32_t smu_11_0_internal_sw_init(smu_service_context* context, const smu_init_input* input,
                                   smu_init_output* output)
{
    (void)input;
    (void)output;
    context->absolute_registers = 1;
    uint32_t result = smu_11_0_smc_table_sw_init(context);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_internal_sw_init", kFile, __LINE__,
                   "smu_11_0_internal_sw_init has failed smu_11_0_smc_table_sw_init\n");
        return result;
    }
    if (!context->backend_private) {
        result = smu_alloc(context, PRIVATE_BYTES, 2, &context->backend_private);
        if (result == SMU_RESULT_OK)
            memset(context->backend_private, 0, PRIVATE_BYTES);
    }
    return result;
}

/* The pptable steps of the hardware start, the tables in the frame buffer and the default DPM tables. */
static uint32_t smu_11_0_prepare_pptable(smu_service_context* context)
{
    uint32_t result = smu_svc_read_firmware_info(context);
    if (result == SMU_RESULT_OK)
        result = smu_svc_read_pptable_from_vbios(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_read_boot_clocks(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_import_board_params(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_check_pptable(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_adjust_pptable(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_apply_strap(context);
    return result;
}

static uint32_t smu_11_0_smc_table_hw_init(smu_service_context* context)
{
    uint32_t result = smu_11_0_prepare_pptable(context);
    if (result == SMU_RESULT_OK)
        result = smu_svc_init_fb_allocations(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_set_default_dpm_tables(context);
    if (result != SMU_RESULT_OK || (context->flags & SMU_FLAG_HOST_OWNS_FEATURES))
        return result;
    result = smu_11_0_write_smc_table(context, 0);
    if (result == SMU_RESULT_OK && (context->flags & SMU_FLAG_ACTIVITY_MONITOR))
        result = smu_11_0_write_smc_table(context, TABLE_ACTIVITY_MONITOR);
    if (result == SMU_RESULT_OK && context->run_dc_btc == 1)
        result = smu_11_0_send_msg(context, SMU11_MSG_RUN_DC_BTC);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_set_tool_table_location(context);
    return result;
}

uint32_t smu_11_0_internal_hw_init(smu_service_context* context, void* argument)
{
    (void)argument;
    uint32_t result = smu_11_0_check_fw_status(context);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_internal_hw_init", kFile, __LINE__,
                   "smu_11_0_internal_hw_init has failed smu_11_0_check_fw_status\n");
        return result;
    }
    result = smu_11_0_smc_table_hw_init(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_11_0_internal_hw_init", kFile, __LINE__,
                   "smu_11_0_internal_hw_init has failed smu_11_0_smc_table_hw_init\n");
    return result;
}

/* Asserts the text and makes the result 2 when the step failed. */
static void smu_11_0_exit_step(smu_service_context* context, uint32_t step, const char* function, int line,
                               const char* text, uint32_t* result)
{
    if (step == SMU_RESULT_OK)
        return;
    smu_assert(context, 0, function, kFile, line, text);
    *result = SMU_RESULT_FAILED;
}

uint32_t smu_11_0_internal_sw_exit(smu_service_context* context, void* argument)
{
    (void)argument;
    uint32_t result = SMU_RESULT_OK;
    smu_11_0_exit_step(context, smu_11_0_destroy_smc_tables(context), "smu_11_0_smc_table_sw_exit", __LINE__,
                       " smu_11_0_destroy_smc_tables has failed \n", &result);
    smu_11_0_exit_step(context, smu_svc_destroy_pptable(context), "smu_11_0_smc_table_sw_exit", __LINE__,
                       " smu_svc_destroy_pptable has failed \n", &result);
    smu_11_0_exit_step(context, smu_svc_destroy_table_context(context), "smu_11_0_smc_table_sw_exit", __LINE__,
                       " smu_svc_destroy_table_context has failed \n", &result);
    if (smu_free(context, context->power_context) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_destroy_power", kFile, __LINE__, "Power context memory was not released!\n");
        smu_11_0_exit_step(context, SMU_RESULT_FAILED, "smu_11_0_smc_table_sw_exit", __LINE__,
                           " smu_11_0_destroy_power has failed \n", &result);
    }
    context->power_context = NULL;
    if (smu_free(context, context->backend_private) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_destroy_private_data", kFile, __LINE__,
                   "Backend private data memory was not released!\n");
        smu_11_0_exit_step(context, SMU_RESULT_FAILED, "smu_11_0_internal_sw_exit", __LINE__,
                           " smu_11_0_destroy_private_data has failed \n", &result);
    }
    context->backend_private = NULL;
    return result;
}

uint32_t smu_11_0_internal_hw_exit(smu_service_context* context, void* argument)
{
    (void)argument;
    uint32_t result = SMU_RESULT_OK;
    if (!(context->flags & SMU_FLAG_HOST_OWNS_FEATURES) && context->ops[27]
        && context->ops[27](context, NULL) != SMU_RESULT_OK)
        smu_11_0_exit_step(context, SMU_RESULT_FAILED, "smu_11_0_internal_hw_exit", __LINE__,
                           "SMU 11.0 Failed to unload SMC FW \n", &result);
    /* The frame-buffer tables were made by the hardware start whoever owns the features. */
    if (smu_svc_release_fb_allocations(context) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_internal_hw_exit", kFile, __LINE__,
                   " smu_svc_release_fb_allocations has failed \n");
        smu_11_0_exit_step(context, SMU_RESULT_FAILED, "smu_11_0_internal_hw_exit", __LINE__,
                           "SMU 11.0 Failed to release SMC tables \n", &result);
    }
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (tables && tables->smc_memory_pool.cpu_address && tables->smc_memory_pool.size) {
        smu_table_descriptor* pool = &tables->smc_memory_pool;
        if (smu_cgs_release_memory(context, pool->cpu_address, pool->size, pool->domain, pool->gpu_address,
                                   pool->handle) != SMU_RESULT_OK)
            smu_11_0_exit_step(context, SMU_RESULT_FAILED, "smu_11_0_internal_hw_exit", __LINE__,
                               " SMU 11.0 Failed to release gart memory allocated for SMU memory pool \n", &result);
        pool->cpu_address = 0;
        pool->size = 0;
    }
    return result;
}

/* The back end's own configuration keys; the starts do not read them, so their fields keep 0 unless a
 * caller runs this. */
typedef struct {
    const char* key;
    size_t field;
    uint32_t size;
    uint32_t fallback;
} smu_11_0_key;

#define CF(name) offsetof(smu_service_context, name)

void smu_11_0_read_registry_settings(smu_service_context* context)
{
    const uint64_t device = context->device_info.pci_device_id;
    const uint64_t revision = context->device_info.pci_revision_id;
    const int without_bit12 = (device == 0x7340 && (revision == 0x40 || revision == 0x43)) ||
                              (device == 0x67DF && (revision == 0x70 || revision == 0x71));
    const smu_11_0_key keys_11_0[] = {
        {"SMU_DisallowedFeatures", CF(disallowed_features), 8, 0},
        {"SMU_MemoryPoolSize", CF(memory_pool_size), 4, 0},
        {"SMU_ToolsLogSpaceSize", CF(tools_log_space_size), 4, 102400},
        {"PP_Run_DcBTC", CF(run_dc_btc), 4, 1},
        {"PP_PMLogPreDsWorkloadsMask", CF(pmlog_pre_ds_workloads_mask), 4, 0},
    };
    const smu_11_0_key keys_11_0_5[] = {
        {"SMU_DisallowedFeatures", CF(disallowed_features), 8, without_bit12 ? 0x1000u : 0u},
        {"SMU_MemoryPoolSize", CF(memory_pool_size), 4, 0},
        {"SMU_ToolsLogSpaceSize", CF(tools_log_space_size), 4, 0},
        {"PP_Run_DcBTC", CF(run_dc_btc), 4, 2000},
        {"PP_DisallowedVBIOSPPTableFwdstate", CF(disallowed_vbios_fwd_state), 4, 1},
        {"PP_OverrideNumberOfUclkStates", CF(override_uclk_states), 4, 0},
    };
    const int variant_11_0_5 = context->ip_index == 5u;
    const smu_11_0_key* keys = variant_11_0_5 ? keys_11_0_5 : keys_11_0;
    const size_t count = variant_11_0_5 ? sizeof keys_11_0_5 / sizeof keys_11_0_5[0]
                                        : sizeof keys_11_0 / sizeof keys_11_0[0];
    for (size_t i = 0; i < count; ++i)
        smu_cos_read_config_setting(context, keys[i].key, (uint8_t*)context + keys[i].field, keys[i].size,
                                    keys[i].fallback, NULL);
}
