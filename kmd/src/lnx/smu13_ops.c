/* The SMU13 common operations: the SMU11 steps without power context, allowed mask, power limit and
 * maximum clocks; asic type 26 keeps no SMU tables. */
#include "smu11_mailbox.h"
#include "smu11_ops.h"

static int smu13_init_smc_tables(smu_ctx* context)
{
    if (context->device && context->device->asic_type == 26)
        return 0;
    return smu11_init_smc_tables(context);
}

const smu_common_ops smu13_common_ops = {
    .init_smc_tables = smu13_init_smc_tables,
    .fini_smc_tables = smu11_fini_smc_tables,
    .fini_power = smu11_fini_power,
    .check_firmware_status = smu11_check_firmware_status,
    .setup_gavrel_table = smu11_setup_gavrel_table,
    .read_bootup_values = smu13_read_bootup_values,
    .read_bootup_clocks = smu11_read_bootup_clocks,
    .parse_gavrel_table = smu11_parse_gavrel_table,
    .check_driver_if_version = smu11_check_driver_if_version,
    .write_gavrel_table = smu11_write_gavrel_table,
    .apply_boot_dcefclk = smu11_apply_boot_dcefclk,
    .send_tool_table_address = smu11_send_tool_table_address,
    .features_control = smu11_features_control,
    .send_message = smu11_send_message,
    .send_message_with_arg = smu11_send_message_with_arg,
    .read_argument = smu11_read_argument,
    .set_display_count = smu11_set_display_count,
    .read_enabled_mask = smu11_read_enabled_mask,
    .set_dcefclk_divider = smu13_set_dcefclk_divider,
    .get_builtin_gavrel_table = smu13_get_builtin_gavrel_table,
};
