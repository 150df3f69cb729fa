/* SMU 11.0.7 tables: the descriptors and system copies of the SMC tables, table transfers between the
 * driver copies and the firmware through the frame buffer, and the tools-log and memory-pool locations. */
#include "../../smu.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "../../smu_fw_consts.h"
#include "smu_11_0_7_internal.h"
#include "smu_11_0_7_mailbox.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

static const char kFile[] = "src/tarsa2x/11_0_7_tarsa21_common/share_11_0_7_table_svc";

#define METRICS_BYTES 200u
#define DRIVER_CONFIG_BYTES 76u
#define PENNARD_BYTES 116u
#define I2C_BYTES 116u

uint32_t smu_11_0_7_core_initialize_smc_tables(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    if (context->ip_index == SMU1107_INDEX_11_0_13)
        smu_11_0_13_set_table_sizes(context);
    else
        smu_set_table_descriptor(&tables->smc_pptable, SMU1107_SMC_PPTABLE_BYTES);
    uint32_t size = 0;
    const void* clocks = smu_11_0_7_initial_clock_table(&size);
    const uint32_t result = smu_dpm_svc_initialize_dpm_context(context, clocks, size);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_11_0_7_core_initialize_smc_tables", kFile, __LINE__,
                   " SMU 11.0.7 has failed to initialize dpm context \n");
    return result;
}

/* A system copy of a table (kind 1), zeroed. */
static uint32_t smu_11_0_7_alloc_copy(smu_service_context* context, void** copy, uint32_t size, const char* name)
{
    if (smu_alloc(context, size, 1, copy) != SMU_RESULT_OK || !*copy) {
        char text[96];
        snprintf(text, sizeof text, " SMU 11.0.7 has failed to allocate memory for %s \n", name);
        smu_assert(context, 0, "smu_11_0_7_initialize_smc_tables", kFile, __LINE__, text);
        *copy = NULL;
        return SMU_RESULT_FAILED;
    }
    memset(*copy, 0, size);
    return SMU_RESULT_OK;
}

/* The activity-monitor coefficients of the settings, taken only when exactly the table's size came. */
static uint32_t smu_11_0_7_initialize_activity_monitor(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    uint8_t coefficients[SMU1107_ACTIVITY_MONITOR_BYTES];
    memset(coefficients, 0, sizeof coefficients);
    uint32_t bytes = 0;
    const uint32_t result = smu_cos_read_config_setting(context, "SMU_ActivityMonitorTable", coefficients,
                                                        sizeof coefficients, 0, &bytes);
    if (result != SMU_RESULT_OK || bytes != SMU1107_ACTIVITY_MONITOR_BYTES)
        return result;
    smu_set_table_descriptor(&tables->smc_activity_monitor_table, SMU1107_ACTIVITY_MONITOR_BYTES);
    if (smu_11_0_7_alloc_copy(context, &tables->activity_monitor_table, SMU1107_ACTIVITY_MONITOR_BYTES,
                              "activity_monitor_table")
        != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    memcpy(tables->activity_monitor_table, coefficients, sizeof coefficients);
    context->flags |= SMU_FLAG_ACTIVITY_MONITOR;
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_initialize_smc_tables(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    smu_set_table_descriptor(&tables->smc_metrics_table, METRICS_BYTES);
    smu_set_table_descriptor(&tables->smc_driver_smu_config_table, DRIVER_CONFIG_BYTES);
    smu_set_table_descriptor(&tables->smc_pennard_table, PENNARD_BYTES);
    smu_set_table_descriptor(&tables->smc_i2c_table, I2C_BYTES);
    if (context->tools_log_space_size)
        smu_set_table_descriptor(&tables->smc_pm_status_log_table, context->tools_log_space_size);
    uint32_t result = smu_11_0_7_alloc_copy(context, &tables->metrics_table, METRICS_BYTES, "metrics_table");
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_alloc_copy(context, &tables->driver_smu_config_table, DRIVER_CONFIG_BYTES,
                                       "driver_smu_config_table");
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_alloc_copy(context, &tables->pennard_table, PENNARD_BYTES, "pennard_table");
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_alloc_copy(context, &tables->i2c_table, I2C_BYTES, "i2c_table");
    if (result == SMU_RESULT_OK && (context->flags & SMU_FLAG_ALT_FIRMWARE))
        result = smu_11_0_7_initialize_activity_monitor(context);
    if (result == SMU_RESULT_OK && !(context->flags & SMU_FLAG_HOST_OWNS_FEATURES))
        result = smu_11_0_7_trace_buffer_init(context);
    return result;
}

uint32_t smu_11_0_7_free_table_copies(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    uint32_t result = SMU_RESULT_OK;
    if (tables) {
        void** copies[] = {&tables->metrics_table, &tables->driver_smu_config_table, &tables->pennard_table,
                           &tables->i2c_table, &tables->activity_monitor_table};
        for (size_t i = 0; i < sizeof copies / sizeof copies[0]; ++i) {
            if (smu_free(context, *copies[i]) != SMU_RESULT_OK)
                result = SMU_RESULT_FAILED;
            *copies[i] = NULL;
        }
    }
    context->flags &= (uint8_t)~SMU_FLAG_ACTIVITY_MONITOR;
    if (smu_free(context, context->trace_data) != SMU_RESULT_OK)
        result = SMU_RESULT_FAILED;
    context->trace_data = NULL;
    context->trace_fifo_reg = context->trace_count = context->trace_size = 0;
    return result;
}

/* A table's GPU descriptor, its driver copy and the copy's length; 0 for an id the direction does not
 * serve. The pptable's driver copy is its SMC part, which the copy must hold whole. */
static int smu_11_0_7_table_of(smu_service_context* context, uint32_t table_id, int to_smu,
                               smu_table_descriptor** descriptor, void** copy)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return 0;
    switch (table_id) {
    case SMU1107_TABLE_PPTABLE:
        *descriptor = &tables->smc_pptable;
        *copy = smu_11_0_7_pptable_at(context, SMU1107_SMC_PART_AT, (uint32_t)tables->smc_pptable.size);
        return 1;
    case SMU1107_TABLE_METRICS:
        *descriptor = &tables->smc_metrics_table;
        *copy = tables->metrics_table;
        return !to_smu;
    case SMU1107_TABLE_DRIVER_SMU_CONFIG:
        *descriptor = &tables->smc_driver_smu_config_table;
        *copy = tables->driver_smu_config_table;
        return to_smu;
    case SMU1107_TABLE_ACTIVITY_MONITOR:
        *descriptor = &tables->smc_activity_monitor_table;
        *copy = tables->activity_monitor_table;
        return 1;
    case SMU1107_TABLE_PENNARD:
        *descriptor = &tables->smc_pennard_table;
        *copy = tables->pennard_table;
        return 1;
    case SMU1107_TABLE_I2C:
        *descriptor = &tables->smc_i2c_table;
        *copy = tables->i2c_table;
        return 1;
    default:
        return 0;
    }
}

static int smu_11_0_7_table_ready(smu_service_context* context, const smu_table_descriptor* descriptor,
                                  const void* copy, const char* function)
{
    if (!descriptor || !descriptor->cpu_address)
        smu_assert(context, 0, function, kFile, __LINE__,
                   "SMU 11.0.7 hasn't allocated FB for SMC table, virtual address is null\n");
    if (!descriptor || !descriptor->gpu_address)
        smu_assert(context, 0, function, kFile, __LINE__,
                   "SMU 11.0.7 hasn't allocated FB for SMC table, MC address is zero\n");
    if (!descriptor || !descriptor->size)
        smu_assert(context, 0, function, kFile, __LINE__,
                   "SMU 11.0.7 hasn't allocated FB for SMC table, size is zero\n");
    if (!copy)
        smu_assert(context, 0, function, kFile, __LINE__,
                   "SMU 11.0.7 hasn't allocated system memory for driver table\n");
    return descriptor && copy && descriptor->cpu_address && descriptor->size;
}

static uint32_t smu_11_0_7_send_table_address(smu_service_context* context, const smu_table_descriptor* descriptor)
{
    uint32_t result = smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_DRIVER_TABLE_HIGH,
                                                     (uint32_t)(descriptor->gpu_address >> 32));
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_DRIVER_TABLE_LOW,
                                                (uint32_t)descriptor->gpu_address);
    return result;
}

uint32_t smu_11_0_7_read_smc_table(smu_service_context* context, uint32_t table_id)
{
    smu_table_descriptor* descriptor = NULL;
    void* copy = NULL;
    if (!smu_11_0_7_table_of(context, table_id, 0, &descriptor, &copy))
        smu_assert(context, 0, "smu_11_0_7_read_smc_table", kFile, __LINE__,
                   " SMU 11.0.7 has received wrong table ID\n");
    if (!smu_11_0_7_table_ready(context, descriptor, copy, "smu_11_0_7_copy_table_from_smc"))
        return SMU_RESULT_FAILED;
    uint32_t result = smu_11_0_7_send_table_address(context, descriptor);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_TABLE_TO_DRIVER, table_id);
    if (result == SMU_RESULT_OK)
        memcpy(copy, (const void*)(uintptr_t)descriptor->cpu_address, (size_t)descriptor->size);
    return result;
}

uint32_t smu_11_0_7_write_smc_table(smu_service_context* context, uint32_t table_id)
{
    smu_table_descriptor* descriptor = NULL;
    void* copy = NULL;
    if (!smu_11_0_7_table_of(context, table_id, 1, &descriptor, &copy))
        smu_assert(context, 0, "smu_11_0_7_write_smc_table", kFile, __LINE__,
                   " SMU 11.0.7 has received wrong table ID\n");
    if (!smu_11_0_7_table_ready(context, descriptor, copy, "smu_11_0_7_copy_table_to_smc"))
        return SMU_RESULT_FAILED;
    memcpy((void*)(uintptr_t)descriptor->cpu_address, copy, (size_t)descriptor->size);
    uint32_t result = smu_11_0_7_send_table_address(context, descriptor);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_TABLE_TO_SMU, table_id);
    return result;
}

uint32_t smu_11_0_7_set_tool_table_location(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || context->tools_log_space_size == 0 || !tables->smc_pm_status_log_table.gpu_address)
        return SMU_RESULT_OK;
    const uint64_t address = tables->smc_pm_status_log_table.gpu_address;
    uint32_t result = smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_TOOLS_TABLE_HIGH, (uint32_t)(address >> 32));
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_TOOLS_TABLE_LOW, (uint32_t)address);
    return result;
}

uint32_t smu_11_0_7_set_memory_pool_location(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->smc_memory_pool.cpu_address || !tables->smc_memory_pool.size)
        return SMU_RESULT_OK;
    const smu_table_descriptor* pool = &tables->smc_memory_pool;
    const struct {
        uint32_t message, value;
    } steps[] = {
        {SMU1107_MSG_POOL_CPU_HIGH, (uint32_t)(pool->cpu_address >> 32)},
        {SMU1107_MSG_POOL_CPU_LOW, (uint32_t)pool->cpu_address},
        {SMU1107_MSG_POOL_GPU_HIGH, (uint32_t)(pool->gpu_address >> 32)},
        {SMU1107_MSG_POOL_GPU_LOW, (uint32_t)pool->gpu_address},
        {SMU1107_MSG_POOL_SIZE, (uint32_t)pool->size},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const uint32_t result = smu_11_0_7_send_msg_with_param(context, steps[i].message, steps[i].value);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return SMU_RESULT_OK;
}
