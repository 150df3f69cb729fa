/* The SMU11 and SMU13 common-operation tables of the Lin-path SMU layer and the steps they share. */
#ifndef KMD_SRC_LNX_SMU11_OPS_H
#define KMD_SRC_LNX_SMU11_OPS_H

#include "smu_core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SMU13_GAVREL_IMAGE_BYTES 1142u

/* Built-in Gavrel images by number, from the core's image provider (null when there is none). */
enum { SMU_GAVREL_IMAGE_SMU11_FIRST = 1, SMU_GAVREL_IMAGE_SMU11_SECOND = 2, SMU_GAVREL_IMAGE_SMU13 = 3 };
const void* kmd_builtin_gavrel_image(uint32_t image, uint32_t byte_size);

int smu11_init_smc_tables(smu_ctx* context);
int smu11_fini_smc_tables(smu_ctx* context);
int smu11_init_power(smu_ctx* context);
int smu11_fini_power(smu_ctx* context);
int smu11_setup_gavrel_table(smu_ctx* context);
int smu11_read_bootup_values(smu_ctx* context);
int smu13_read_bootup_values(smu_ctx* context);
int smu11_read_bootup_clocks(smu_ctx* context);
int smu11_parse_gavrel_table(smu_ctx* context);
int smu11_check_driver_if_version(smu_ctx* context);
int smu11_write_gavrel_table(smu_ctx* context);
int smu11_apply_boot_dcefclk(smu_ctx* context);
int smu11_send_tool_table_address(smu_ctx* context);
int smu11_features_control(smu_ctx* context, uint8_t enable);
int smu11_set_display_count(smu_ctx* context);
int smu11_send_allowed_mask(smu_ctx* context);
int smu11_read_enabled_mask(smu_ctx* context, uint32_t* words, uint32_t count);
int smu11_get_power_limit(smu_ctx* context, uint32_t* limit, uint8_t cached);
int smu11_init_max_sustainable_clocks(smu_ctx* context);
int smu11_set_dcefclk_divider(smu_ctx* context, uint32_t clock_mhz);
int smu13_set_dcefclk_divider(smu_ctx* context, uint32_t clock_mhz);
int smu11_get_builtin_gavrel_table(smu_ctx* context, const void** table, uint32_t* size, uint32_t id);
int smu13_get_builtin_gavrel_table(smu_ctx* context, const void** table, uint32_t* size, uint32_t id);

#ifdef __cplusplus
}
#endif

#endif
