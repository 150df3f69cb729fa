/* The SMU 11.0 message mailbox: wait for the previous command, clear the response, write argument and
 * message, wait for the answer and turn it into a result. */
#include "smu_11_0_mailbox.h"

#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"

uint8_t smu_mailbox_response_ready(smu_service_context* context)
{
    if (smu_cgs_read_register(context, SMU_MAILBOX_RESPONSE, 0, SMU_IP_ID, 0) != 0)
        return 1;
    smu_delay_us(context, 10);
    return 0;
}

uint8_t smu_11_0_wait_for_response(uint64_t context)
{
    return smu_mailbox_response_ready((smu_service_context*)(uintptr_t)context);
}

uint32_t smu_mailbox_send(smu_service_context* context, smu_wait_predicate predicate, uint32_t message,
                          uint32_t parameter, int with_parameter)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    if (smu_wait_for(context, predicate, context->wait_timeout) != SMU_RESULT_OK)
        return SMU_RESULT_NO_RESPONSE;
    if (with_parameter)
        smu_log(context, SMU_LOG_MESSAGE, "SendingMsg Msg = %x, Param = %x\n", message, parameter);
    else
        smu_log(context, SMU_LOG_MESSAGE, "SendingMsg Msg = %x\n", message);
    smu_cgs_write_register(context, SMU_MAILBOX_RESPONSE, 0, 0, SMU_IP_ID, 0);
    if (with_parameter)
        smu_cgs_write_register(context, SMU_MAILBOX_ARGUMENT, parameter, 0, SMU_IP_ID, 0);
    smu_cgs_write_register(context, SMU_MAILBOX_MESSAGE, message, 0, SMU_IP_ID, 0);
    uint32_t response = 0;
    if (smu_wait_for(context, predicate, context->wait_timeout) == SMU_RESULT_OK) {
        response = smu_cgs_read_register(context, SMU_MAILBOX_RESPONSE, 0, SMU_IP_ID, 0);
        smu_log(context, SMU_LOG_RESPONSE, "Message response = %x\n", response);
    }
    return smu_process_fw_response(context, response, message, with_parameter ? parameter : 0);
}

uint32_t smu_11_0_send_msg(smu_service_context* context, uint32_t message)
{
    return smu_mailbox_send(context, smu_11_0_wait_for_response, message, 0, 0);
}

uint32_t smu_11_0_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter)
{
    return smu_mailbox_send(context, smu_11_0_wait_for_response, message, parameter, 1);
}

uint32_t smu_11_0_read_arg(smu_service_context* context, uint32_t* value)
{
    if (!context || !value)
        return SMU_RESULT_BAD_ARGUMENT;
    *value = smu_cgs_read_register(context, SMU_MAILBOX_ARGUMENT, 0, SMU_IP_ID, 0);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_send_and_read(smu_service_context* context, uint32_t message, uint32_t parameter, uint32_t* value)
{
    if (!value)
        return SMU_RESULT_BAD_ARGUMENT;
    const uint32_t result = smu_11_0_send_msg_with_param(context, message, parameter);
    if (result != SMU_RESULT_OK)
        return result;
    return smu_11_0_read_arg(context, value);
}
