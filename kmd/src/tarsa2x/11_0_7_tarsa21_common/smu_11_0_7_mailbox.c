/* The SMU 11.0.7 message mailbox. */
#include "smu_11_0_7_mailbox.h"

#include "../../tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"

uint8_t smu_11_0_7_wait_for_response(uint64_t context)
{
    return smu_mailbox_response_ready((smu_service_context*)(uintptr_t)context);
}

uint32_t smu_11_0_7_send_msg(smu_service_context* context, uint32_t message)
{
    return smu_mailbox_send(context, smu_11_0_7_wait_for_response, message, 0, 0);
}

uint32_t smu_11_0_7_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter)
{
    return smu_mailbox_send(context, smu_11_0_7_wait_for_response, message, parameter, 1);
}

uint32_t smu_11_0_7_read_arg(smu_service_context* context, uint32_t* value)
{
    return smu_11_0_read_arg(context, value);
}
