/* SMU 14.0.3 firmware side: the driver mailbox on register base 1, the firmware-loaded and interface
 * checks, the debug port, the reset, the full-screen counter and the small notification messages. */
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_fw_consts.h"
#include "../../smu.h"
#include "smu_14_0_3_internal.h"

#include <stddef.h>

const char smu14_core_file[] = "src/tarsa4x/14_0_3_tarsa48_common/share_14_0_3_core";
const char smu14_dispatcher_file[] = "src/tarsa4x/14_0_3_tarsa48_common/share_14_0_3_dispatcher";
const char smu14_fw_file[] = "src/tarsa4x/14_0_3_tarsa48_common/share_14_0_3_fw";
const char smu14_table_file[] = "src/tarsa4x/14_0_3_tarsa48_common/share_14_0_3_table_svc";
const char smu14_dpm_file[] = "src/tarsa4x/14_0_3_tarsa48_common/share_14_0_3_dpm_svc";

#define CONTEXT_OF(argument) ((smu_service_context*)(uintptr_t)(argument))

static uint32_t rd(smu_service_context* context, uint32_t reg, uint32_t base)
{
    return smu_cgs_read_register(context, reg, base, SMU14_IP_ID, 0);
}
static void wr(smu_service_context* context, uint32_t reg, uint32_t value, uint32_t base)
{
    smu_cgs_write_register(context, reg, value, base, SMU14_IP_ID, 0);
}

/* A mailbox: its three registers on one base, its wait predicate and its log texts. */
typedef struct {
    uint32_t base;
    uint32_t message;
    uint32_t argument;
    uint32_t response;
    smu_wait_predicate ready;
    const char* sending;
    const char* sending_with_param;
    const char* answered;
} smu14_port;

static uint32_t smu14_port_send(smu_service_context* context, const smu14_port* port, uint32_t message,
                                uint32_t parameter, int with_parameter)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    /* The previous command must have finished: nothing is sent into a busy mailbox. */
    if (smu_wait_for(context, port->ready, context->wait_timeout) != SMU_RESULT_OK)
        return SMU_RESULT_NO_RESPONSE;
    if (with_parameter)
        smu_log(context, SMU_LOG_MESSAGE, port->sending_with_param, message, parameter);
    else
        smu_log(context, SMU_LOG_MESSAGE, port->sending, message);
    wr(context, port->response, 0, port->base);
    if (with_parameter)
        wr(context, port->argument, parameter, port->base);
    wr(context, port->message, message, port->base);
    uint32_t response = 0;
    if (smu_wait_for(context, port->ready, context->wait_timeout) == SMU_RESULT_OK) {
        response = rd(context, port->response, port->base);
        smu_log(context, SMU_LOG_RESPONSE, port->answered, response);
    }
    return smu_process_fw_response(context, response, message, with_parameter ? parameter : 0);
}

uint8_t smu_14_0_3_wait_for_response(uint64_t argument)
{
    smu_service_context* context = CONTEXT_OF(argument);
    if (rd(context, SMU14_RESP_REG, SMU14_MAILBOX_BASE) != 0)
        return 1;
    smu_delay_us(context, 10);
    return 0;
}

static const smu14_port kDriverPort = {SMU14_MAILBOX_BASE,
                                       SMU14_MSG_REG,
                                       SMU14_ARG_REG,
                                       SMU14_RESP_REG,
                                       smu_14_0_3_wait_for_response,
                                       "SendingMsg Msg = %x\n",
                                       "SendingMsg Msg = %x, Param = %x\n",
                                       "Message response = %x\n"};

uint32_t smu_14_0_3_send_msg(smu_service_context* context, uint32_t message)
{
    return smu14_port_send(context, &kDriverPort, message, 0, 0);
}

uint32_t smu_14_0_3_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter)
{
    return smu14_port_send(context, &kDriverPort, message, parameter, 1);
}

uint32_t smu_14_0_3_read_arg(smu_service_context* context, uint32_t* value)
{
    if (!context || !value)
        return SMU_RESULT_BAD_ARGUMENT;
    *value = rd(context, SMU14_ARG_REG, SMU14_MAILBOX_BASE);
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_send_and_read(smu_service_context* context, uint32_t message, uint32_t parameter,
                                  uint32_t* value)
{
    if (!value)
        return SMU_RESULT_BAD_ARGUMENT;
    *value = 0;
    if (smu_14_0_3_send_msg_with_param(context, message, parameter) != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    return smu_14_0_3_read_arg(context, value);
}

/* ---- firmware checks (not part of the hardware start) ---- */

uint8_t smu_14_0_3_check_fw_loaded(uint64_t argument)
{
    smu_service_context* context = CONTEXT_OF(argument);
    return (smu_cgs_read_register(context, SMU14_FW_FLAGS_REG, SMU14_FW_BASE, SMU14_IP_ID, SMU14_FW_FLAGS_APERTURE)
            & 1u)
           != 0;
}

uint32_t smu_14_0_3_wait_for_fw_loaded(smu_service_context* context)
{
    const uint32_t result = smu_wait_for(context, smu_14_0_3_check_fw_loaded, context->wait_timeout);
    if (result != SMU_RESULT_OK)
        smu_report_event(context, 0xC0140201u, result, 3, NULL, 0, "smu_14_0_3_wait_for_fw_loaded timed out");
    return result;
}

uint32_t smu_14_0_3_check_fw_version(smu_service_context* context)
{
    if (context->ignore_smu_if_version == 1 || (context->flags & SMU_FLAG_HOST_OWNS_FEATURES))
        return SMU_RESULT_OK;
    uint32_t version = 0;
    const uint32_t sent = smu_14_0_3_send_msg(context, SMU14_MSG_GET_IF_VERSION);
    if (sent == SMU_RESULT_OK)
        smu_14_0_3_read_arg(context, &version);
    const uint32_t matches = context->ip_index == SMU14_INDEX_14_0_2
                                 ? smu_14_0_2_iface_version_ok(context, version)
                                 : (version == SMU14_IF_VERSION ? SMU_RESULT_OK : SMU_RESULT_FAILED);
    if (sent == SMU_RESULT_OK && matches == SMU_RESULT_OK)
        return SMU_RESULT_OK;
    smu_report_event(context, 0xC0140201u, version, 3, NULL, 0, "smu_14_0_3_check_fw_version mismatch");
    return SMU_RESULT_FAILED;
}

uint32_t smu_14_0_3_check_fw_status(smu_service_context* context)
{
    if (context->ucode_info.present) {
        const uint32_t result = smu_14_0_3_wait_for_fw_loaded(context);
        if (result != SMU_RESULT_OK) {
            smu_assert(context, 0, "smu_14_0_3_check_fw_status", smu14_fw_file, 232,
                       "smu_14_0_3_wait_for_fw_loaded has failed \n");
            return result;
        }
    }
    const uint32_t result = smu_14_0_3_check_fw_version(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_14_0_3_check_fw_status", smu14_fw_file, 238,
                   "smu_14_0_3_check_fw_version has failed \n");
    return result;
}

/* ---- debug port ---- */

uint8_t smu_14_0_3_wait_for_debug_response(uint64_t argument)
{
    smu_service_context* context = CONTEXT_OF(argument);
    if (rd(context, SMU14_DEBUG_RESP_REG, SMU14_MAILBOX_BASE) != 0)
        return 1;
    smu_delay_us(context, 10);
    return 0;
}

/* The send with an argument works on the registers of base 7; its wait ends on the response register it
 * cleared, so that it sees the answer to its own message. */
static uint8_t smu14_wait_for_debug_response_with_param(uint64_t argument)
{
    smu_service_context* context = CONTEXT_OF(argument);
    if (rd(context, SMU14_DEBUG2_RESP_REG, SMU14_DEBUG2_BASE) != 0)
        return 1;
    smu_delay_us(context, 10);
    return 0;
}

static const smu14_port kDebugPort = {SMU14_MAILBOX_BASE,
                                      SMU14_DEBUG_MSG_REG,
                                      SMU14_DEBUG_ARG_REG,
                                      SMU14_DEBUG_RESP_REG,
                                      smu_14_0_3_wait_for_debug_response,
                                      "Sending debug port msg = %x\n",
                                      "Sending debug port msg = %x, Param = %x\n",
                                      "Message response from debug port = %x\n"};

static const smu14_port kDebugPortWithParam = {SMU14_DEBUG2_BASE,
                                               SMU14_DEBUG2_MSG_REG,
                                               SMU14_DEBUG2_ARG_REG,
                                               SMU14_DEBUG2_RESP_REG,
                                               smu14_wait_for_debug_response_with_param,
                                               "Sending debug port msg = %x\n",
                                               "Sending debug port msg = %x, Param = %x\n",
                                               "Message response from debug port = %x\n"};

uint32_t smu_14_0_3_send_debug_msg(smu_service_context* context, uint32_t message)
{
    return smu14_port_send(context, &kDebugPort, message, 0, 0);
}

uint32_t smu_14_0_3_send_debug_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter)
{
    return smu14_port_send(context, &kDebugPortWithParam, message, parameter, 1);
}

uint32_t smu_14_0_3_read_debug_arg(smu_service_context* context, uint32_t* value)
{
    if (!context || !value)
        return SMU_RESULT_BAD_ARGUMENT;
    *value = rd(context, SMU14_DEBUG2_ARG_REG, SMU14_DEBUG2_BASE);
    return SMU_RESULT_OK;
}

/* ---- reset, full-screen event, features and notifications ---- */

uint32_t smu_14_0_3_full_asic_reset(smu_service_context* context, const uint32_t* request)
{
    if (!context || !request)
        return SMU_RESULT_BAD_ARGUMENT;
    switch (request[1]) {
    case 1:
        smu_log(context, SMU_LOG_MESSAGE, "SendingMsg Debug Msg = %x\n", 2u);
        wr(context, SMU14_DEBUG_ARG_REG, 0, SMU14_MAILBOX_BASE);
        wr(context, SMU14_DEBUG_MSG_REG, 2, SMU14_MAILBOX_BASE);
        wr(context, SMU14_DEBUG_RESP_REG, 0, SMU14_MAILBOX_BASE);
        smu_delay_us(context, 300000);
        return SMU_RESULT_OK;
    case 2:
        smu_assert(context, 0, "smu_14_0_3_full_asic_reset", smu14_fw_file, 656,
                   " SMU 14.0.3 has received unsupported reset mode\n");
        return SMU_RESULT_NOT_SUPPORTED;
    default:
        smu_assert(context, 0, "smu_14_0_3_full_asic_reset", smu14_fw_file, 660,
                   " SMU 14.0.3 has received invalid reset mode\n");
        return SMU_RESULT_INVALID_REQUEST;
    }
}

uint32_t smu_14_0_3_fullscreen_event(smu_service_context* context, uint32_t event)
{
    if (event == 1) {
        const uint32_t counter = rd(context, SMU14_FULLSCREEN_REG, SMU14_DEBUG2_BASE);
        wr(context, SMU14_FULLSCREEN_REG, counter + 1, SMU14_DEBUG2_BASE);
    } else if (event == 2) {
        wr(context, SMU14_FULLSCREEN_REG, 0, SMU14_DEBUG2_BASE);
    } else {
        smu_assert(context, 0, "smu_14_0_3_fullscreen_event", smu14_fw_file, 125,
                   "Input event to smu_14_0_3_fullscreen_event is incorrect \n");
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

#define SMU14_SCPM_SWITCHABLE_FEATURES 0x10000000FCFEull

uint32_t smu_14_0_3_set_features_by_mask(smu_service_context* context, uint8_t enable, uint64_t mask)
{
    /* Under SCPM only some features may be switched by the driver. */
    if ((context->flags2 & SMU_FLAG2_SCPM_ALLOWED) && !(mask & SMU14_SCPM_SWITCHABLE_FEATURES))
        return SMU_RESULT_OK;
    uint32_t result = smu_14_0_3_send_msg_with_param(context, enable ? SMU14_MSG_ENABLE_LOW : SMU14_MSG_DISABLE_LOW,
                                                     (uint32_t)mask);
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_send_msg_with_param(context, enable ? SMU14_MSG_ENABLE_HIGH : SMU14_MSG_DISABLE_HIGH,
                                                (uint32_t)(mask >> 32));
    return result;
}

uint32_t smu_14_0_3_notify_memory_pool(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->smc_memory_pool.cpu_address || !tables->smc_memory_pool.size)
        return SMU_RESULT_OK;
    const smu_table_descriptor* pool = &tables->smc_memory_pool;
    const uint32_t messages[5] = {SMU14_MSG_POOL_CPU_HIGH, SMU14_MSG_POOL_CPU_LOW, SMU14_MSG_POOL_GPU_HIGH,
                                  SMU14_MSG_POOL_GPU_LOW, SMU14_MSG_POOL_SIZE};
    const uint32_t values[5] = {(uint32_t)(pool->cpu_address >> 32), (uint32_t)pool->cpu_address,
                                (uint32_t)(pool->gpu_address >> 32), (uint32_t)pool->gpu_address,
                                (uint32_t)pool->size};
    uint32_t result = SMU_RESULT_OK;
    for (int i = 0; i < 5 && result == SMU_RESULT_OK; ++i)
        result = smu_14_0_3_send_msg_with_param(context, messages[i], values[i]);
    return result;
}

uint32_t smu_14_0_3_notify_tools_log(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (context->tools_log_space_size == 0 || !tables || !tables->smc_pm_status_log_table.gpu_address)
        return SMU_RESULT_OK;
    const uint64_t address = tables->smc_pm_status_log_table.gpu_address;
    uint32_t result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_TOOLS_ADDR_HIGH, (uint32_t)(address >> 32));
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_TOOLS_ADDR_LOW, (uint32_t)address);
    return result;
}

uint32_t smu_14_0_3_send_msg_46(smu_service_context* context)
{
    return smu_14_0_3_send_msg(context, SMU14_MSG_46);
}

uint8_t smu_14_0_3_fw_alive(smu_service_context* context)
{
    uint32_t value = 0;
    if (smu_14_0_3_send_msg_with_param(context, SMU14_MSG_TEST, 0) != SMU_RESULT_OK)
        return 0;
    if (smu_14_0_3_read_arg(context, &value) != SMU_RESULT_OK)
        return 0;
    return value == 1;
}

uint8_t smu_14_0_3_query_status_bits(smu_service_context* context)
{
    return (smu_cgs_read_register(context, SMU14_STATUS_REG, SMU14_FW_BASE, SMU14_IP_ID, SMU14_STATUS_APERTURE) & 7u)
           != 0;
}
