/* Services shared by every SMU back end. */
#ifndef KMD_SRC_SMU_COMMON_SVC_H
#define KMD_SRC_SMU_COMMON_SVC_H

#include "smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One GPU-memory allocation of a table (size 0: not wanted). */
typedef struct smu_table_descriptor_s {
    uint64_t size;
    uint32_t alignment;
    uint64_t gpu_address;
    uint32_t domain;
    uint64_t cpu_address;
    uint64_t handle;
} smu_table_descriptor;

/* The table context (smc_tables of the service context): the pptable copy, firmware information, the
 * system-memory copies of the tables and their GPU allocations. */
typedef struct {
    uint8_t* pptable;
    uint8_t* signed_pptable;
    uint32_t pptable_size;
    uint32_t signed_pptable_size;
    uint8_t soft_pptable;
    uint8_t signed_pptable_valid;
    uint32_t firmware_info[3];
    uint32_t boot_clocks[2];
    uint16_t firmware_info16[4];
    uint8_t firmware_info8;
    uint32_t pptable_id;
    uint32_t firmware_info_word;
    void* watermark_table;
    void* metrics_table;
    void* driver_smu_config_table;
    void* pennard_table;
    void* further_table;
    void* i2c_table;
    void* spare_table;
    void* activity_monitor_table;
    void* clock_limits_table;
    smu_table_descriptor smc_full_gavrel_table;
    smu_table_descriptor smc_pptable;
    smu_table_descriptor smc_watermark_table;
    smu_table_descriptor smc_avfs_table;
    smu_table_descriptor smc_unnamed_table[2];
    smu_table_descriptor smc_pm_status_log_table;
    smu_table_descriptor smc_metrics_table;
    smu_table_descriptor smc_driver_smu_config_table;
    smu_table_descriptor smc_activity_monitor_table;
    smu_table_descriptor smc_pennard_table;
    smu_table_descriptor smc_i2c_table;
    smu_table_descriptor smc_dpmclocks_table;
    smu_table_descriptor smc_dummy_read_1_table;
    smu_table_descriptor smc_trace_buffer;
    smu_table_descriptor smc_clock_limits;
    smu_table_descriptor smc_memory_pool;
} smu_table_context;

#define SMU_TABLE_CONTEXT(context) ((smu_table_context*)(context)->smc_tables)

/* The firmware image a back end carries for its SMU version (back-end slot 30's output). */
typedef struct {
    uint32_t version;
    uint32_t size;
    const void* image;
} smu_ucode_consts;

/* Sets a descriptor's size with alignment 4096 and domain 1, as every SMU table is placed. */
void smu_set_table_descriptor(smu_table_descriptor* descriptor, uint64_t size);

/* 0 when any bit of the mask is among the enabled firmware features, else 4 (logged at level 4). */
uint32_t smu_feature_enabled(const smu_service_context* context, uint64_t mask);

/* The table context (960 bytes or more, zero-filled) and its release with every copy it holds. */
uint32_t smu_svc_create_table_context(smu_service_context* context);
uint32_t smu_svc_destroy_table_context(smu_service_context* context);
/* The pptable copy, sized from the settings blob "PP_PhmSoftGavrelTable" (a Warning line with its size
 * and SHA-256 when it is used) or from the size field of video BIOS data table 8 (8192 when unreadable). */
uint32_t smu_svc_initialize_pptable(smu_service_context* context);
uint32_t smu_svc_read_pptable_from_vbios(smu_service_context* context);
uint32_t smu_svc_read_pptable_from_fw(smu_service_context* context);
uint32_t smu_svc_get_runtime_signed_pptable(smu_service_context* context, smu_signed_pptable_info* out);
uint32_t smu_svc_set_pptable(smu_service_context* context, const void* data, uint32_t size);
uint32_t smu_svc_destroy_pptable(smu_service_context* context);
uint32_t smu_svc_read_firmware_info(smu_service_context* context);
uint32_t smu_svc_init_fb_allocations(smu_service_context* context);
uint32_t smu_svc_release_fb_allocations(smu_service_context* context);
uint32_t smu_svc_alloc_memory_pool(smu_service_context* context);

/* The pptable copy is at least `bytes` long; otherwise the back end's layout does not fit it, which is
 * asserted with the function's name and answered 2. */
uint32_t smu_svc_check_pptable_size(smu_service_context* context, uint32_t bytes, const char* function);

/* Host: the SHA-256 of data as 64 lower-case hexadecimal digits and a terminating zero. */
void kmd_sha256_hex(const void* data, uint32_t size, char* digest);
/* Host: the libraries' standard-output lines. */
void kmd_print(const char* format, ...);

/* Turns a firmware response code into a library result, asserting, logging and reporting failures. */
uint32_t smu_process_fw_response(smu_service_context* context, uint32_t response, uint32_t message,
                                 uint32_t parameter);

#ifdef __cplusplus
}
#endif

#endif
