/* The SMU 11.0 mailbox: message, argument and response registers at base 0. */
#ifndef KMD_SRC_SMU_11_0_MAILBOX_H
#define KMD_SRC_SMU_11_0_MAILBOX_H

#include "../../smu_cos.h"
#include "../../smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SMU_MAILBOX_MESSAGE 0x282u
#define SMU_MAILBOX_ARGUMENT 0x292u
#define SMU_MAILBOX_RESPONSE 0x29Au
#define SMU_IP_ID 4u

uint32_t smu_11_0_send_msg(smu_service_context* context, uint32_t message);
uint32_t smu_11_0_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter);
uint32_t smu_11_0_read_arg(smu_service_context* context, uint32_t* value);
uint8_t smu_11_0_wait_for_response(uint64_t context);
/* A query: the message with its parameter, then the returned argument. */
uint32_t smu_11_0_send_and_read(smu_service_context* context, uint32_t message, uint32_t parameter, uint32_t* value);

/* The protocol both 11.0 back ends share, with the back end's wait predicate. */
uint32_t smu_mailbox_send(smu_service_context* context, smu_wait_predicate predicate, uint32_t message,
                          uint32_t parameter, int with_parameter);
/* The predicate's body: true when the response register is non-zero, else a 10 us delay and false. */
uint8_t smu_mailbox_response_ready(smu_service_context* context);

#ifdef __cplusplus
}
#endif

#endif
