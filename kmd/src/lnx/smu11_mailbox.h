/* The SMU11 message mailbox of the Lin-path SMU layer (also used by the SMU13 table). */
#ifndef KMD_SRC_LNX_SMU11_MAILBOX_H
#define KMD_SRC_LNX_SMU11_MAILBOX_H

#include "smu_lnx.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SMU11_REG_MESSAGE 0x282u
#define SMU11_REG_ARGUMENT 0x292u
#define SMU11_REG_RESPONSE 0x29Au
#define SMU11_REG_INDEX 0xEu
#define SMU11_REG_DATA 0xFu
#define SMU11_FIRMWARE_FLAGS 0x03B10024u

int smu_poll_response(smu_ctx* context);
int smu11_send_message(smu_ctx* context, uint32_t generic);
int smu11_send_message_with_arg(smu_ctx* context, uint32_t generic, uint32_t argument);
int smu11_read_argument(smu_ctx* context, uint32_t* value);
int smu11_check_firmware_status(smu_ctx* context);

#ifdef __cplusplus
}
#endif

#endif
