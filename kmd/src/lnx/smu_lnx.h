/* Records of the Lin-path SMU layer: the device record, the context, table slots and the per-chip and
 * per-SMU-version operation tables. Operations answer 0 or a negative error. */
#ifndef KMD_SRC_LNX_SMU_LNX_H
#define KMD_SRC_LNX_SMU_LNX_H

#include "../cgs_services.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SMU_LNX_EIO (-5)
#define SMU_LNX_ENOMEM (-12)
#define SMU_LNX_EINVAL (-22)
#define SMU_LNX_ETIME (-62)

#define SMU_LNX_POLL_LIMIT 100000u
#define SMU_LNX_TABLE_COUNT 12

struct smu_ctx;
struct smu_common_ops;

typedef struct smu_dev {
    uint32_t asic_type;
    uint8_t initialised;
    uint32_t pcie_speed_caps; /* 0x0007000F at creation */
    uint32_t pcie_width_caps; /* 0x003F0000 */
    uint32_t feature_mask;    /* 0xFFFF3FFF */
    uint32_t poll_limit;      /* SMU_LNX_POLL_LIMIT */
    struct smu_ctx* context;
} smu_dev;

typedef struct {
    uint64_t size;
    uint32_t alignment;
    uint32_t domain;
    uint64_t gpu_address;
    void* host_mirror;
    uint64_t release_key;
} smu_table_slot;

typedef int (*smu_map_fn)(struct smu_ctx* context, uint32_t generic);
typedef int (*smu_chip_step_fn)(struct smu_ctx* context);
/* The allowed-feature words (low word first); a count above 2 is refused. */
typedef int (*smu_allowed_features_fn)(struct smu_ctx* context, uint32_t* words, uint32_t count);

typedef struct {
    smu_chip_step_fn create_dpm_context;
    smu_chip_step_fn store_gavrel_table;
    smu_chip_step_fn append_gavrel_table;
    smu_map_fn map_message;
    smu_map_fn map_clock;
    smu_map_fn map_feature;
    smu_map_fn map_table;
    smu_map_fn map_power_source;
    smu_chip_step_fn run_calibration;
    smu_allowed_features_fn compute_allowed_features;
    smu_chip_step_fn set_default_dpm_table;
    smu_chip_step_fn define_tables;
} smu_chip_ops;

typedef struct smu_ctx {
    smu_dev* device;
    const struct smu_common_ops* common_ops;
    const smu_chip_ops* chip_ops;
    void* context_mutex;
    void* gavrel_table;
    uint32_t gavrel_table_size;
    uint32_t* max_sustainable_clocks;
    uint32_t firmware_revision;
    uint32_t boot_gfxclk, boot_uclk, boot_socclk, boot_dcefclk, boot_eclk, boot_vclk, boot_dclk;
    uint16_t boot_vddc, boot_vddci, boot_mvddc, boot_vddgfx;
    uint8_t cooling_id;
    uint32_t gavrel_table_id;
    void* driver_gavrel_table;
    smu_table_slot* tables;
    uint32_t table_count;
    void* dpm_context;
    uint32_t dpm_context_size;
    void* dpm_context_copy;
    void* chip_buffers[2];
    void* power_context;
    uint32_t power_context_size;
    uint32_t feature_count;
    uint64_t supported_features, allowed_features, enabled_features;
    void* feature_mutex;
    uint32_t default_power_limit, current_power_limit;
    uint32_t expected_if_version;
    const cgs_services* cgs;
    uint32_t ip_record[172];
} smu_ctx;

/* Register access in segment 0 of the SMU block, IP index 4. */
uint32_t smu_lnx_read_reg(const smu_ctx* context, uint32_t offset);
void smu_lnx_write_reg(const smu_ctx* context, uint32_t offset, uint32_t value);

/* Sleeps on the platform clock (the core's delay). */
void kmd_sleep_us(uint32_t microseconds);

#ifdef __cplusplus
}
#endif

#endif
