/* The SMU 13.0.0 back end (also serving 13.0.10): its routines under their own names and its installer. */
#include "../../smu.h"
#include "../../smu_backends.h"
#include "../../smu_fw_consts.h"
#include "../../tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "smu_13_0_backend.h"

#include <string.h>

#define V (&smu13_variant_13_0_0)

uint32_t smu_13_0_0_send_msg(smu_service_context* context, uint32_t message)
{
    return smu13_send_msg(context, V, message);
}
uint32_t smu_13_0_0_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter)
{
    return smu13_send_msg_with_param(context, V, message, parameter);
}
uint32_t smu_13_0_0_read_arg(smu_service_context* context, uint32_t* value)
{
    return smu13_read_arg(context, value);
}
uint8_t smu_13_0_0_wait_for_response(uint64_t context)
{
    return smu_mailbox_response_ready((smu_service_context*)(uintptr_t)context);
}
uint32_t smu_13_0_0_send_and_read(smu_service_context* context, uint32_t message, uint32_t parameter,
                                  uint32_t* value)
{
    return smu13_send_and_read(context, V, message, parameter, value);
}

uint32_t smu_13_0_0_core_sw_init(smu_service_context* context, const void* input, void* output)
{
    (void)input;
    (void)output;
    return smu13_core_sw_init(context, V);
}
uint32_t smu_13_0_0_core_hw_init(smu_service_context* context, void* argument)
{
    (void)argument;
    return smu13_core_hw_init(context, V);
}
uint32_t smu_13_0_0_core_sw_exit(smu_service_context* context, void* argument)
{
    (void)argument;
    return smu13_core_sw_exit(context);
}
uint32_t smu_13_0_0_core_hw_exit(smu_service_context* context, void* argument)
{
    (void)context;
    (void)argument;
    return SMU_RESULT_OK;
}
uint32_t smu_13_0_0_soft_table_control(smu_service_context* context, uint32_t command, const void* input,
                                       void* output, uint32_t caller_kind)
{
    return smu13_soft_table_control(context, V, command, input, output, caller_kind);
}
uint32_t smu_13_0_0_system_features_control(smu_service_context* context, void* request)
{
    return smu13_system_features_control(context, V, (const uint8_t*)request);
}
uint32_t smu_13_0_0_check_fw_status(smu_service_context* context)
{
    return smu13_check_fw_status(context, V);
}
uint32_t smu_13_0_0_check_fw_version(smu_service_context* context)
{
    return smu13_check_fw_version(context, V);
}
uint32_t smu_13_0_0_read_smc_table(smu_service_context* context, uint32_t id)
{
    return smu13_read_smc_table(context, V, id);
}
uint32_t smu_13_0_0_write_smc_table(smu_service_context* context, uint32_t id)
{
    return smu13_write_smc_table(context, V, id);
}

uint32_t smu_13_0_0_initialize_smc_tables(smu_service_context* context)
{
    return smu13_initialize_smc_tables(context, V);
}
uint32_t smu_13_0_0_initialize_activity_monitor_coeff_table(smu_service_context* context)
{
    return smu13_initialize_activity_monitor_coeff_table(context, V);
}
uint32_t smu_13_0_0_free_smc_tables(smu_service_context* context)
{
    return smu13_free_smc_tables(context);
}
uint32_t smu_13_0_0_check_pptable(smu_service_context* context)
{
    return smu13_check_pptable(context, V);
}
uint32_t smu_13_0_0_trace_buffer_init(smu_service_context* context)
{
    return smu13_trace_buffer_init(context, V);
}
uint32_t smu_13_0_0_collect_tracebuffer_info(smu_service_context* context)
{
    return smu13_collect_tracebuffer_info(context, V);
}
uint32_t smu_13_0_0_read_stb_fifo(smu_service_context* context)
{
    return smu13_read_stb_fifo(context);
}
uint32_t smu_13_0_0_read_stb_dram(smu_service_context* context)
{
    return smu13_read_stb_dram(context, V);
}
uint32_t smu_13_0_0_push_to_stb(smu_service_context* context, uint32_t value)
{
    return smu13_push_to_stb(context, value);
}
bool smu_13_0_0_fw_alive(smu_service_context* context)
{
    return smu13_fw_alive(context, V);
}
uint32_t smu_13_0_0_full_asic_reset(smu_service_context* context, const uint32_t* request)
{
    return smu13_full_asic_reset(context, V, request);
}
uint32_t smu_13_0_0_fullscreen_event(smu_service_context* context, uint32_t event)
{
    return smu13_fullscreen_event(context, V, event);
}
uint32_t smu_13_0_0_set_features_by_mask(smu_service_context* context, uint8_t enable, uint64_t mask)
{
    return smu13_set_features_by_mask(context, V, enable, mask);
}
uint32_t smu_13_0_0_notify_memory_pool(smu_service_context* context)
{
    return smu13_notify_memory_pool(context, V);
}
uint32_t smu_13_0_0_notify_tools_log(smu_service_context* context)
{
    return smu13_notify_tools_log(context, V);
}
uint32_t smu_13_0_0_send_message_46(smu_service_context* context)
{
    return smu13_send_message_46(context, V);
}
uint32_t smu_13_0_0_query_status_bit(smu_service_context* context)
{
    return smu13_query_status_bit(context);
}
bool smu_13_0_0_if_disable_features(smu_service_context* context)
{
    uint8_t request[24];
    memset(request, 0, sizeof request);
    return context && smu13_system_features_control(context, V, request) == SMU_RESULT_OK;
}

void smu_13_0_0_install_ops(smu_service_context* context)
{
    context->ops[0] = (smu_backend_op)(void*)smu_13_0_0_core_sw_init; /* called with the creation records */
    context->ops[1] = smu_13_0_0_core_hw_init;
    context->ops[2] = smu_13_0_0_core_sw_exit;
    context->ops[3] = smu_13_0_0_core_hw_exit;
    context->ops[8] = (smu_backend_op)(void*)smu_13_0_0_soft_table_control;
    context->ops[20] = smu_13_0_0_system_features_control;
    context->ops[30] = context->ip_index == 21 ? smu_13_0_10_get_ucode_consts : smu_13_0_0_get_ucode_consts;
}

void smu_13_0_0_install(smu_service_context* context)
{
    smu_13_0_0_install_ops(context);
}
