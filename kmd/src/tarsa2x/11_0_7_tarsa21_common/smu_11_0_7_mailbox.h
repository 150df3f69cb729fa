/* The SMU 11.0.7 mailbox: the 11.0 protocol with the back end's own wait predicate. */
#ifndef KMD_SRC_SMU_11_0_7_MAILBOX_H
#define KMD_SRC_SMU_11_0_7_MAILBOX_H

#include "../../smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

uint32_t smu_11_0_7_send_msg(smu_service_context* context, uint32_t message);
uint32_t smu_11_0_7_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter);
uint32_t smu_11_0_7_read_arg(smu_service_context* context, uint32_t* value);
uint8_t smu_11_0_7_wait_for_response(uint64_t context);

#ifdef __cplusplus
}
#endif

#endif
