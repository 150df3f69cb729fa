/* The SMU 13.0.7 back end: its version record, its soft pptables, its routines under their own names and
 * its installer. */
#include "../../smu.h"
#include "../../smu_backends.h"
#include "../../smu_fw_consts.h"
#include "../../tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "smu_13_0_7_backend.h"

#include <string.h>

#define COUNT(a) ((uint32_t)(sizeof(a) / sizeof((a)[0])))

static const smu13_soft_entry kImages[] = {
    {3667, SMU13_SOFT_SHORT_BYTES, 3667},   {3688, SMU13_SOFT_SHORT_BYTES, 3688},
    {38001, SMU13_SOFT_SHORT_BYTES, 38001}, {38002, SMU13_SOFT_SHORT_BYTES, 38002},
    {40591, SMU13_SOFT_LONG_BYTES, 40591},
};
static const smu13_board_rule kRules[] = {
    {{0xF6, 0xF6}, {38001, 38002}},
    {{0xC0, 0xC0}, {40591, 0}},
};
const smu13_soft_set smu13_soft_set_13_0_7 = {kImages, COUNT(kImages), NULL, 0, kRules, COUNT(kRules)};

static const uint32_t kSettable[] = {3667, 3688};

const smu13_variant smu13_variant_13_0_7 = {
    "smu_13_0_7",
    "13.0.7",
    {"src/tarsa3x/13_0_7_tarsa33_common/share_13_0_7_core", "src/tarsa3x/13_0_7_tarsa33_common/share_13_0_7_dispatcher",
     "src/tarsa3x/13_0_7_tarsa33_common/share_13_0_7_fw", "src/tarsa3x/13_0_7_tarsa33_common/share_13_0_7_table_svc",
     "src/tarsa3x/13_0_7_tarsa33_common/smu_13_0_7_tracebuffer"},
    {
        [SMU13_LINE_SW_INIT] = 142,
        [SMU13_LINE_INIT_PPTABLE] = 107,
        [SMU13_LINE_INIT_SMC_TABLES] = 128,
        [SMU13_LINE_DPM_CONTEXT] = 53,
        [SMU13_LINE_HW_FW_STATUS] = 260,
        [SMU13_LINE_HW_TABLES] = 265,
        [SMU13_LINE_WAIT_FW] = 222,
        [SMU13_LINE_FW_VERSION] = 228,
        [SMU13_LINE_READ_UNSUPPORTED] = 355,
        [SMU13_LINE_READ_INVALID] = 359,
        [SMU13_LINE_WRITE_READ_ONLY] = 444,
        [SMU13_LINE_WRITE_UNSUPPORTED] = 450,
        [SMU13_LINE_WRITE_INVALID] = 454,
        [SMU13_LINE_COPY_FROM] = 276,
        [SMU13_LINE_COPY_TO] = 375,
        [SMU13_LINE_SET_SOFT_TABLE] = 471,
        [SMU13_LINE_BAD_COMMAND] = 538,
        [SMU13_LINE_DISABLE_ALL] = 237,
        [SMU13_LINE_ALLOC_METRICS] = 119,
        [SMU13_LINE_ALLOC_DRIVER_CONFIG] = 125,
        [SMU13_LINE_ALLOC_PENNARD] = 132,
        [SMU13_LINE_ALLOC_I2C] = 139,
        [SMU13_LINE_ALLOC_CLOCK_LIMITS] = 146,
        [SMU13_LINE_ACTIVITY_MONITOR] = 572,
        [SMU13_LINE_CHECK_FORMAT] = 247,
        [SMU13_LINE_CHECK_SIZE] = 253,
        [SMU13_LINE_RESET_UNSUPPORTED] = 559,
        [SMU13_LINE_RESET_INVALID] = 563,
    },
    0xBEE00Au,
    0xFFFFFu,
    0,
    kSettable,
    COUNT(kSettable),
    "SMU soft gavrel table pptable_Id is not supported!\n",
    SMU13_FILE_DISPATCHER,
};

#define V (&smu13_variant_13_0_7)

uint32_t smu_13_0_7_send_msg(smu_service_context* context, uint32_t message)
{
    return smu13_send_msg(context, V, message);
}
uint32_t smu_13_0_7_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter)
{
    return smu13_send_msg_with_param(context, V, message, parameter);
}
uint32_t smu_13_0_7_read_arg(smu_service_context* context, uint32_t* value)
{
    return smu13_read_arg(context, value);
}
uint8_t smu_13_0_7_wait_for_response(uint64_t context)
{
    return smu_mailbox_response_ready((smu_service_context*)(uintptr_t)context);
}
uint32_t smu_13_0_7_load_signed_pptable(smu_service_context* context)
{
    return smu13_load_signed_pptable(context, V, false);
}

uint32_t smu_13_0_7_core_sw_init(smu_service_context* context, const void* input, void* output)
{
    (void)input;
    (void)output;
    return smu13_core_sw_init(context, V);
}
uint32_t smu_13_0_7_core_hw_init(smu_service_context* context, void* argument)
{
    (void)argument;
    return smu13_core_hw_init(context, V);
}
uint32_t smu_13_0_7_core_sw_exit(smu_service_context* context, void* argument)
{
    (void)argument;
    return smu13_core_sw_exit(context);
}
uint32_t smu_13_0_7_core_hw_exit(smu_service_context* context, void* argument)
{
    (void)context;
    (void)argument;
    return SMU_RESULT_OK;
}
uint32_t smu_13_0_7_soft_table_control(smu_service_context* context, uint32_t command, const void* input,
                                       void* output, uint32_t caller_kind)
{
    return smu13_soft_table_control(context, V, command, input, output, caller_kind);
}
uint32_t smu_13_0_7_system_features_control(smu_service_context* context, void* request)
{
    return smu13_system_features_control(context, V, (const uint8_t*)request);
}
uint32_t smu_13_0_7_check_fw_status(smu_service_context* context)
{
    return smu13_check_fw_status(context, V);
}
uint32_t smu_13_0_7_read_smc_table(smu_service_context* context, uint32_t id)
{
    return smu13_read_smc_table(context, V, id);
}
uint32_t smu_13_0_7_write_smc_table(smu_service_context* context, uint32_t id)
{
    return smu13_write_smc_table(context, V, id);
}

uint32_t smu_13_0_7_initialize_smc_tables(smu_service_context* context)
{
    return smu13_initialize_smc_tables(context, V);
}
uint32_t smu_13_0_7_initialize_activity_monitor_coeff_table(smu_service_context* context)
{
    return smu13_initialize_activity_monitor_coeff_table(context, V);
}
uint32_t smu_13_0_7_free_smc_tables(smu_service_context* context)
{
    return smu13_free_smc_tables(context);
}
uint32_t smu_13_0_7_check_pptable(smu_service_context* context)
{
    return smu13_check_pptable(context, V);
}
uint32_t smu_13_0_7_trace_buffer_init(smu_service_context* context)
{
    return smu13_trace_buffer_init(context, V);
}
uint32_t smu_13_0_7_collect_tracebuffer_info(smu_service_context* context)
{
    return smu13_collect_tracebuffer_info(context, V);
}
uint32_t smu_13_0_7_read_stb_fifo(smu_service_context* context)
{
    return smu13_read_stb_fifo(context);
}
uint32_t smu_13_0_7_read_stb_dram(smu_service_context* context)
{
    return smu13_read_stb_dram(context, V);
}
uint32_t smu_13_0_7_push_to_stb(smu_service_context* context, uint32_t value)
{
    return smu13_push_to_stb(context, value);
}
bool smu_13_0_7_fw_alive(smu_service_context* context)
{
    return smu13_fw_alive(context, V);
}
uint32_t smu_13_0_7_full_asic_reset(smu_service_context* context, const uint32_t* request)
{
    return smu13_full_asic_reset(context, V, request);
}
uint32_t smu_13_0_7_fullscreen_event(smu_service_context* context, uint32_t event)
{
    return smu13_fullscreen_event(context, V, event);
}
uint32_t smu_13_0_7_set_features_by_mask(smu_service_context* context, uint8_t enable, uint64_t mask)
{
    return smu13_set_features_by_mask(context, V, enable, mask);
}
uint32_t smu_13_0_7_notify_memory_pool(smu_service_context* context)
{
    return smu13_notify_memory_pool(context, V);
}
uint32_t smu_13_0_7_notify_tools_log(smu_service_context* context)
{
    return smu13_notify_tools_log(context, V);
}
uint32_t smu_13_0_7_send_message_46(smu_service_context* context)
{
    return smu13_send_message_46(context, V);
}
uint32_t smu_13_0_7_query_status_bit(smu_service_context* context)
{
    return smu13_query_status_bit(context);
}
bool smu_13_0_7_if_disable_features(smu_service_context* context)
{
    uint8_t request[24];
    memset(request, 0, sizeof request);
    return context && smu13_system_features_control(context, V, request) == SMU_RESULT_OK;
}

void smu_13_0_7_install_ops(smu_service_context* context)
{
    context->ops[0] = (smu_backend_op)(void*)smu_13_0_7_core_sw_init; /* called with the creation records */
    context->ops[1] = smu_13_0_7_core_hw_init;
    context->ops[2] = smu_13_0_7_core_sw_exit;
    context->ops[3] = smu_13_0_7_core_hw_exit;
    context->ops[8] = (smu_backend_op)(void*)smu_13_0_7_soft_table_control;
    context->ops[20] = smu_13_0_7_system_features_control;
    context->ops[30] = smu_13_0_7_get_ucode_consts;
}

void smu_13_0_7_install(smu_service_context* context)
{
    smu_13_0_7_install_ops(context);
}
