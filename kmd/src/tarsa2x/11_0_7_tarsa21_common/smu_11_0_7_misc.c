/* Smaller SMU 11.0.7 operations: the mode-1 reset, the full-screen event, the two plain commands and the
 * strap bit. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "smu_11_0_7_internal.h"
#include "smu_11_0_7_mailbox.h"

#include <stddef.h>

static const char kFile[] = "src/tarsa2x/11_0_7_tarsa21_common/share_11_0_7_dispatcher";

#define FULLSCREEN_REG 0x2C4u
#define STRAP_REG 0x30101C0u
#define STRAP_APERTURE 0x3800000u
#define RESET_SETTLE_US 1000000u

uint32_t smu_11_0_7_full_asic_reset(smu_service_context* context, const uint32_t* record)
{
    if (!context || !record)
        return SMU_RESULT_BAD_ARGUMENT;
    switch (record[1]) {
    case 1:
        /* The firmware resets the whole chip on this message and answers nothing, so it is written
         * straight to the message register, without the mailbox protocol. */
        smu_log(context, SMU_LOG_MESSAGE, "SendingMsg Msg = %x\n", SMU1107_MSG_MODE1_RESET);
        smu_cgs_write_register(context, SMU_MAILBOX_MESSAGE, SMU1107_MSG_MODE1_RESET, 0, SMU_IP_ID, 0);
        smu_delay_us(context, RESET_SETTLE_US);
        return SMU_RESULT_OK;
    case 2:
        smu_assert(context, 0, "smu_11_0_7_full_asic_reset", kFile, __LINE__,
                   " SMU 11.0.7 has received unsupported reset mode\n");
        return SMU_RESULT_NOT_SUPPORTED;
    default:
        smu_assert(context, 0, "smu_11_0_7_full_asic_reset", kFile, __LINE__,
                   " SMU 11.0.7 has received invalid reset mode\n");
        return SMU_RESULT_INVALID_REQUEST;
    }
}

uint32_t smu_11_0_7_fullscreen_event(smu_service_context* context, uint32_t event)
{
    switch (event) {
    case 1:
        smu_cgs_write_register(context, FULLSCREEN_REG, smu_cgs_read_register(context, FULLSCREEN_REG, 0, SMU_IP_ID, 0) + 1,
                               0, SMU_IP_ID, 0);
        return SMU_RESULT_OK;
    case 2:
        smu_cgs_write_register(context, FULLSCREEN_REG, 0, 0, SMU_IP_ID, 0);
        return SMU_RESULT_OK;
    default:
        smu_assert(context, 0, "smu_11_0_7_fullscreen_event", kFile, __LINE__,
                   "Input event to smu_11_0_7_fullscreen_event is incorrect \n");
        return SMU_RESULT_FAILED;
    }
}

uint32_t smu_11_0_7_send_plain_2e(smu_service_context* context)
{
    return smu_11_0_7_send_msg(context, SMU1107_MSG_PLAIN_2E);
}

uint32_t smu_11_0_7_send_plain_57(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->signed_pptable || tables->signed_pptable_size <= 57)
        return SMU_RESULT_FAILED;
    return smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_PLAIN_57, (tables->signed_pptable[57] >> 7) & 1u);
}

uint32_t smu_11_0_7_read_strap_bit(smu_service_context* context)
{
    return (smu_cgs_read_register(context, STRAP_REG, SMU_NO_BASE, SMU_IP_ID, STRAP_APERTURE) >> 19) & 1u;
}
