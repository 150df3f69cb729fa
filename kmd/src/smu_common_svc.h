/* Services shared by every SMU back end. */
#ifndef KMD_SRC_SMU_COMMON_SVC_H
#define KMD_SRC_SMU_COMMON_SVC_H

#include "smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One GPU-memory allocation of a table (size 0: not wanted). */
typedef struct {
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

/* Turns a firmware response code into a library result, asserting, logging and reporting failures. */
uint32_t smu_process_fw_response(smu_service_context* context, uint32_t response, uint32_t message,
                                 uint32_t parameter);

#ifdef __cplusplus
}
#endif

#endif
