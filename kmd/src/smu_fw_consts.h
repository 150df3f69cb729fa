/* The SMU firmware images the library carries per SMU version and the firmware-interface version checks
 * of the version variants. */
#ifndef KMD_SRC_SMU_FW_CONSTS_H
#define KMD_SRC_SMU_FW_CONSTS_H

#include "smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Back-end slot 30: fill the output (smu_ucode_consts) and answer 0, or 2 for a null output. */
uint32_t smu_11_0_9_get_ucode_consts(smu_service_context* context, void* output);
uint32_t smu_11_0_11_get_ucode_consts(smu_service_context* context, void* output);
uint32_t smu_11_0_12_get_ucode_consts(smu_service_context* context, void* output);
uint32_t smu_11_0_13_get_ucode_consts(smu_service_context* context, void* output);
uint32_t smu_13_0_0_get_ucode_consts(smu_service_context* context, void* output);
uint32_t smu_13_0_7_get_ucode_consts(smu_service_context* context, void* output);
uint32_t smu_13_0_10_get_ucode_consts(smu_service_context* context, void* output);
uint32_t smu_14_0_2_get_ucode_consts(smu_service_context* context, void* output);
uint32_t smu_14_0_3_get_ucode_consts(smu_service_context* context, void* output);

/* Message 3, then the argument register against the expected interface version: 0 or 2. */
uint32_t smu_11_0_alt_iface_check(smu_service_context* context);
uint32_t smu_11_0_5_alt_iface_check(smu_service_context* context);
uint32_t smu_11_0_9_alt_iface_check(smu_service_context* context);
/* A value already read against the version's expected one: 0 or 2. */
uint32_t smu_11_0_11_iface_version_ok(smu_service_context* context, uint32_t value);
uint32_t smu_11_0_12_iface_version_ok(smu_service_context* context, uint32_t value);
uint32_t smu_11_0_13_iface_version_ok(smu_service_context* context, uint32_t value);
uint32_t smu_13_0_10_iface_version_ok(smu_service_context* context, uint32_t value);
uint32_t smu_14_0_2_iface_version_ok(smu_service_context* context, uint32_t value);

/* The SMU 11.0.9 variants the 11.0 back end calls for ip_index 7. */
uint32_t smu_11_0_9_check_fw_version(smu_service_context* context);
uint32_t smu_11_0_9_copy_vbios_data_table(smu_service_context* context);
uint32_t smu_11_0_9_set_table_sizes(smu_service_context* context);
uint32_t smu_11_0_9_initialize_activity_monitor_coeff_table(smu_service_context* context);

/* The SMU 11.0.13 variants the 11.0.7 back end calls for ip_index 10. */
uint32_t smu_11_0_13_read_pptable_words(smu_service_context* context, uint32_t* words);
uint32_t smu_11_0_13_set_table_sizes(smu_service_context* context);
uint32_t smu_11_0_13_copy_vbios_data_table(smu_service_context* context);

/* Fills a firmware-image record from one row of the carried images (shared by the routines above). */
uint32_t smu_fill_ucode_consts(void* output, uint32_t version, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
