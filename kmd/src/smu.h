/* Entry points of the SMU service library that the device interface calls. */
#ifndef KMD_SRC_SMU_H
#define KMD_SRC_SMU_H

#include "smu_internal.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sends a 16-bit message with its parameter through the SMU 11 mailbox, whatever the back end; true
 * when the firmware answered success. */
bool smu_if_send_message(smu_service_context* context, uint16_t message, uint32_t parameter);

#ifdef __cplusplus
}
#endif

#endif
