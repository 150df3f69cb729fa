/* SMU 13.0.x services no bound operation reaches: the full set-up and release of the firmware tables, the
 * activity-monitor table, the pptable check, the reset, the full-screen event, the feature switch by mask,
 * the memory-pool and tools-log addresses, the status bit and the debug port. */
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

static uint32_t smu13_alloc_copy(smu_service_context* context, const smu13_variant* v, void** copy, uint32_t size,
                                 int line, const char* name)
{
    const uint32_t result = smu_alloc(context, size, 1, copy);
    if (!*copy) {
        smu13_assert(context, v, "initialize_smc_tables", SMU13_FILE_TABLE_SVC, line,
                     " SMU %s has failed to allocate memory for %s \n", v->version, name);
        return result != SMU_RESULT_OK ? result : SMU_RESULT_FAILED;
    }
    memset(*copy, 0, size);
    return SMU_RESULT_OK;
}

uint32_t smu13_initialize_smc_tables(smu_service_context* context, const smu13_variant* v)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    smu_set_table_descriptor(&tables->smc_metrics_table, 392);
    smu_set_table_descriptor(&tables->smc_driver_smu_config_table, 80);
    smu_set_table_descriptor(&tables->smc_pennard_table, 140);
    smu_set_table_descriptor(&tables->smc_i2c_table, 116);
    smu_set_table_descriptor(&tables->smc_clock_limits, 372);
    if (context->tools_log_space_size != 0)
        smu_set_table_descriptor(&tables->smc_pm_status_log_table, context->tools_log_space_size);
    smu_set_table_descriptor(&tables->smc_activity_monitor_table, SMU13_ACTIVITY_MONITOR_BYTES);

    const struct {
        void** copy;
        uint32_t size;
        int line;
        const char* name;
    } copies[] = {
        {&tables->metrics_table, 392, SMU13_LINE_ALLOC_METRICS, "metrics_table"},
        {&tables->driver_smu_config_table, 80, SMU13_LINE_ALLOC_DRIVER_CONFIG, "driver_smu_config_table"},
        {&tables->pennard_table, 140, SMU13_LINE_ALLOC_PENNARD, "pennard_table"},
        {&tables->i2c_table, 116, SMU13_LINE_ALLOC_I2C, "i2c_table"},
        {&tables->clock_limits_table, 372, SMU13_LINE_ALLOC_CLOCK_LIMITS, "clocks_limits_table"},
    };
    uint32_t result = SMU_RESULT_OK;
    for (size_t i = 0; i < sizeof copies / sizeof copies[0] && result == SMU_RESULT_OK; ++i) {
        /* A second set-up keeps the copies it made the first time. */
        if (*copies[i].copy)
            continue;
        result = smu13_alloc_copy(context, v, copies[i].copy, copies[i].size, v->lines[copies[i].line],
                                  copies[i].name);
    }
    /* Both follow-ups run once every copy is there, whatever the other answered. */
    const int copies_made = result == SMU_RESULT_OK;
    if (copies_made && (context->flags & SMU_FLAG_ALT_FIRMWARE))
        result = smu13_initialize_activity_monitor_coeff_table(context, v);
    if (copies_made && !(context->flags & SMU_FLAG_HOST_OWNS_FEATURES)) {
        const uint32_t trace = smu13_trace_buffer_init(context, v);
        if (result == SMU_RESULT_OK)
            result = trace;
    }
    if (result != SMU_RESULT_OK)
        context->status2 |= SMU13_STATUS2_TABLES;
    else
        context->status2 &= (uint8_t)~SMU13_STATUS2_TABLES;
    return result;
}

uint32_t smu13_initialize_activity_monitor_coeff_table(smu_service_context* context, const smu13_variant* v)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    uint8_t coefficients[SMU13_ACTIVITY_MONITOR_BYTES];
    memset(coefficients, 0, sizeof coefficients);
    uint32_t delivered = 0;
    const uint32_t result = smu_cos_read_config_setting(context, "SMU_ActivityMonitorTable", coefficients,
                                                        sizeof coefficients, 0, &delivered);
    if (delivered != SMU13_ACTIVITY_MONITOR_BYTES)
        return result;
    smu_set_table_descriptor(&tables->smc_activity_monitor_table, SMU13_ACTIVITY_MONITOR_BYTES);
    if (!tables->activity_monitor_table) {
        smu_alloc(context, SMU13_ACTIVITY_MONITOR_BYTES, 1, &tables->activity_monitor_table);
        if (!tables->activity_monitor_table) {
            smu13_assert(context, v, "initialize_activity_monitor_coeff_table", SMU13_FILE_DISPATCHER,
                         v->lines[SMU13_LINE_ACTIVITY_MONITOR],
                         " SMU %s has failed to allocate memory for activity_monitor_table \n", v->version);
            return SMU_RESULT_FAILED;
        }
    }
    memcpy(tables->activity_monitor_table, coefficients, SMU13_ACTIVITY_MONITOR_BYTES);
    context->flags |= SMU_FLAG_ACTIVITY_MONITOR;
    return SMU_RESULT_OK;
}

static uint32_t smu13_release(smu_service_context* context, void** copy)
{
    if (!*copy)
        return SMU_RESULT_OK;
    const uint32_t result = smu_free(context, *copy);
    *copy = NULL;
    return result;
}

uint32_t smu13_free_smc_tables(smu_service_context* context)
{
    uint32_t result = SMU_RESULT_OK;
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (tables) {
        result |= smu13_release(context, &tables->metrics_table);
        result |= smu13_release(context, &tables->driver_smu_config_table);
        result |= smu13_release(context, &tables->pennard_table);
        result |= smu13_release(context, &tables->further_table);
        result |= smu13_release(context, &tables->i2c_table);
        result |= smu13_release(context, &tables->activity_monitor_table);
        context->flags &= (uint8_t)~SMU_FLAG_ACTIVITY_MONITOR;
        result |= smu13_release(context, &tables->clock_limits_table);
    }
    result |= smu13_release(context, &context->trace_data);
    result |= smu_dpm_svc_destroy_dpm_context(context);
    return result;
}

uint32_t smu13_check_pptable(smu_service_context* context, const smu13_variant* v)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return SMU_RESULT_FAILED;
    char function[64];
    snprintf(function, sizeof function, "%s_check_pptable", v->prefix);
    if (smu_svc_check_pptable_size(context, 4, function) != SMU_RESULT_OK)
        return SMU_RESULT_FAILED; /* not even the header to look at */
    uint32_t result = SMU_RESULT_OK;
    if (tables->pptable[2] <= 14) {
        smu13_assert(context, v, "check_pptable", SMU13_FILE_TABLE_SVC, v->lines[SMU13_LINE_CHECK_FORMAT],
                     "Unsupported PPTable format!");
        result = SMU_RESULT_FAILED;
    }
    if ((tables->pptable[0] | tables->pptable[1]) == 0) {
        smu13_assert(context, v, "check_pptable", SMU13_FILE_TABLE_SVC, v->lines[SMU13_LINE_CHECK_SIZE],
                     "Invalid Gavrel Table!");
        return SMU_RESULT_FAILED;
    }
    return result;
}

uint32_t smu13_full_asic_reset(smu_service_context* context, const smu13_variant* v, const uint32_t* request)
{
    if (!request)
        return SMU_RESULT_BAD_ARGUMENT;
    switch (request[1]) {
    case 1:
        smu_log(context, SMU_LOG_MESSAGE, "SendingMsg Debug Msg = %x\n", 2u);
        smu_cgs_write_register(context, SMU13_REG_DEBUG_MESSAGE, 2, 0, SMU_IP_ID, 0);
        smu_delay_us(context, SMU13_RESET_WAIT_US);
        return SMU_RESULT_OK;
    case 2:
        smu13_assert(context, v, "full_asic_reset", SMU13_FILE_DISPATCHER, v->lines[SMU13_LINE_RESET_UNSUPPORTED],
                     " SMU %s has received unsupported reset mode\n", v->version);
        return SMU_RESULT_NOT_SUPPORTED;
    default:
        smu13_assert(context, v, "full_asic_reset", SMU13_FILE_DISPATCHER, v->lines[SMU13_LINE_RESET_INVALID],
                     " SMU %s has received invalid reset mode\n", v->version);
        return SMU_RESULT_INVALID_REQUEST;
    }
}

uint32_t smu13_fullscreen_event(smu_service_context* context, const smu13_variant* v, uint32_t event)
{
    if (event == 1) {
        const uint32_t count = smu_cgs_read_register(context, SMU13_REG_FULLSCREEN, 0, SMU_IP_ID, 0);
        smu_cgs_write_register(context, SMU13_REG_FULLSCREEN, count + 1, 0, SMU_IP_ID, 0);
    } else if (event == 2) {
        smu_cgs_write_register(context, SMU13_REG_FULLSCREEN, 0, 0, SMU_IP_ID, 0);
    } else {
        smu13_assert(context, v, "fullscreen_event", SMU13_FILE_DISPATCHER, 126,
                     "Input event to %s_fullscreen_event is incorrect \n", v->prefix);
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

uint32_t smu13_set_features_by_mask(smu_service_context* context, const smu13_variant* v, uint8_t enable,
                                    uint64_t mask)
{
    const uint32_t low = enable ? SMU13_MSG_ENABLE_LOW : SMU13_MSG_DISABLE_LOW;
    const uint32_t high = enable ? SMU13_MSG_ENABLE_HIGH : SMU13_MSG_DISABLE_HIGH;
    const uint32_t result = smu13_send_msg_with_param(context, v, low, (uint32_t)mask);
    if (result != SMU_RESULT_OK)
        return result;
    return smu13_send_msg_with_param(context, v, high, (uint32_t)(mask >> 32));
}

uint32_t smu13_notify_memory_pool(smu_service_context* context, const smu13_variant* v)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->smc_memory_pool.cpu_address || !tables->smc_memory_pool.size)
        return SMU_RESULT_OK;
    const smu_table_descriptor* pool = &tables->smc_memory_pool;
    const struct {
        uint32_t message, parameter;
    } steps[] = {
        {SMU13_MSG_POOL_CPU_HIGH, (uint32_t)(pool->cpu_address >> 32)},
        {SMU13_MSG_POOL_CPU_LOW, (uint32_t)pool->cpu_address},
        {SMU13_MSG_POOL_GPU_HIGH, (uint32_t)(pool->gpu_address >> 32)},
        {SMU13_MSG_POOL_GPU_LOW, (uint32_t)pool->gpu_address},
        {SMU13_MSG_POOL_SIZE, (uint32_t)pool->size},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const uint32_t result = smu13_send_msg_with_param(context, v, steps[i].message, steps[i].parameter);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return SMU_RESULT_OK;
}

uint32_t smu13_notify_tools_log(smu_service_context* context, const smu13_variant* v)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (context->tools_log_space_size == 0 || !tables || !tables->smc_pm_status_log_table.gpu_address)
        return SMU_RESULT_OK;
    const uint64_t address = tables->smc_pm_status_log_table.gpu_address;
    const uint32_t result = smu13_send_msg_with_param(context, v, SMU13_MSG_TOOLS_ADDRESS_HIGH,
                                                      (uint32_t)(address >> 32));
    if (result != SMU_RESULT_OK)
        return result;
    return smu13_send_msg_with_param(context, v, SMU13_MSG_TOOLS_ADDRESS_LOW, (uint32_t)address);
}

uint32_t smu13_send_message_46(smu_service_context* context, const smu13_variant* v)
{
    return smu13_send_msg(context, v, SMU13_MSG_PLAIN_46);
}

uint32_t smu13_query_status_bit(smu_service_context* context)
{
    return (smu_cgs_read_register(context, SMU13_REG_STATUS_WORD, 0, SMU_IP_ID, SMU13_APERTURE_STATUS) >> 19) & 1u;
}
