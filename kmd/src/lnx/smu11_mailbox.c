/* SMU11 mailbox: wait for the previous message, clear the response, write argument and message, wait. */
#include "smu11_mailbox.h"

#include <stddef.h>

uint32_t smu_lnx_read_reg(const smu_ctx* context, uint32_t offset)
{
    return lnx_cgs_read_register(context->cgs, lnx_cgs_get_reg_offset(context->ip_record, 0, offset), 4);
}

void smu_lnx_write_reg(const smu_ctx* context, uint32_t offset, uint32_t value)
{
    lnx_cgs_write_register(context->cgs, lnx_cgs_get_reg_offset(context->ip_record, 0, offset), value, 4);
}

int smu_poll_response(smu_ctx* context)
{
    const uint32_t limit = context->device ? context->device->poll_limit : 0;
    if (limit == 0)
        return SMU_LNX_ETIME;
    uint32_t reads = 1;
    while (smu_lnx_read_reg(context, SMU11_REG_RESPONSE) == 0) {
        if (reads >= limit)
            return SMU_LNX_ETIME;
        kmd_sleep_us(1);
        ++reads;
    }
    return smu_lnx_read_reg(context, SMU11_REG_RESPONSE) == 1 ? 0 : SMU_LNX_EIO;
}

static int map_message(smu_ctx* context, uint32_t generic)
{
    if (!context->chip_ops || !context->chip_ops->map_message)
        return SMU_LNX_EINVAL;
    return context->chip_ops->map_message(context, generic);
}

int smu11_send_message_with_arg(smu_ctx* context, uint32_t generic, uint32_t argument)
{
    const int chip = map_message(context, generic);
    if (chip < 0)
        return chip;
    int result = smu_poll_response(context);
    if (result != 0) {
        /* A busy or failed mailbox: nothing is written over it. */
        kmd_print("ERR:Failed to send message 0x%x, response 0x%x, param 0x%x\n", (unsigned)chip, (unsigned)result,
                  argument);
        return result;
    }
    smu_lnx_write_reg(context, SMU11_REG_RESPONSE, 0);
    smu_lnx_write_reg(context, SMU11_REG_ARGUMENT, argument);
    smu_lnx_write_reg(context, SMU11_REG_MESSAGE, (uint32_t)chip & 0xFFFFu);
    result = smu_poll_response(context);
    if (result != 0)
        kmd_print("ERR:Failed to send message 0x%x, response 0x%x param 0x%x\n", (unsigned)chip, (unsigned)result,
                  argument);
    return result;
}

int smu11_send_message(smu_ctx* context, uint32_t generic)
{
    const int chip = map_message(context, generic);
    if (chip < 0)
        return chip;
    int result = smu_poll_response(context);
    if (result == SMU_LNX_ETIME)
        return result; /* the previous message is still in the mailbox */
    smu_lnx_write_reg(context, SMU11_REG_RESPONSE, 0);
    smu_lnx_write_reg(context, SMU11_REG_MESSAGE, (uint32_t)chip & 0xFFFFu);
    result = smu_poll_response(context);
    if (result != 0)
        kmd_print("ERR:Failed to send message 0x%x, response 0x%x\n", (unsigned)chip, (unsigned)result);
    return result;
}

int smu11_read_argument(smu_ctx* context, uint32_t* value)
{
    if (value)
        *value = smu_lnx_read_reg(context, SMU11_REG_ARGUMENT);
    return 0;
}

int smu11_check_firmware_status(smu_ctx* context)
{
    lnx_cgs_write_register(context->cgs, SMU11_REG_INDEX, SMU11_FIRMWARE_FLAGS, 4);
    return (lnx_cgs_read_register(context->cgs, SMU11_REG_DATA, 4) & 1u) ? 0 : SMU_LNX_EIO;
}
