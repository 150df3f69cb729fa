/* What the SMU 11.0 back end's files share: its messages, clock types, power record and the internal
 * operations of its DPM, power and table services. */
#ifndef KMD_SRC_SMU_11_0_INTERNAL_H
#define KMD_SRC_SMU_11_0_INTERNAL_H

#include "../../smu.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Firmware messages. */
enum {
    SMU11_MSG_ENABLE_FEATURES_LOW = 0x08,
    SMU11_MSG_ENABLE_FEATURES_HIGH = 0x09,
    SMU11_MSG_DISABLE_FEATURES_LOW = 0x0A,
    SMU11_MSG_DISABLE_FEATURES_HIGH = 0x0B,
    SMU11_MSG_DRIVER_TABLE_HIGH = 0x0E,
    SMU11_MSG_DRIVER_TABLE_LOW = 0x0F,
    SMU11_MSG_TOOLS_TABLE_HIGH = 0x10,
    SMU11_MSG_TOOLS_TABLE_LOW = 0x11,
    SMU11_MSG_TABLE_TO_DRIVER = 0x12,
    SMU11_MSG_TABLE_TO_SMU = 0x13,
    SMU11_MSG_POOL_CPU_HIGH = 0x16,
    SMU11_MSG_POOL_CPU_LOW = 0x17,
    SMU11_MSG_SET_SOFT_MIN = 0x1A,
    SMU11_MSG_SET_RANGE_BYTE = 0x21,
    SMU11_MSG_DCEFCLK = 0x22,
    SMU11_MSG_WORKLOAD_MASK = 0x24,
    SMU11_MSG_UCLK_SWITCH = 0x25,
    SMU11_MSG_POWER_UP_JIR = 0x2B,
    SMU11_MSG_POWER_DOWN_JIR = 0x2C,
    SMU11_MSG_POWER_UP_JPEG = 0x2D,
    SMU11_MSG_POWER_DOWN_JPEG = 0x2E,
    SMU11_MSG_PLAIN_32 = 0x32,
    SMU11_MSG_RESET_CONTROL = 0x33,
    SMU11_MSG_RESET_MODE2 = 0x34,
    SMU11_MSG_SET_POWER_LIMIT = 0x35,
    SMU11_MSG_GET_POWER_LIMIT = 0x36,
    SMU11_MSG_POWER_COMMAND_6 = 0x37,
    SMU11_MSG_POWER_SOURCE = 0x38,
    SMU11_MSG_RUN_DC_BTC = 0x3A,
    SMU11_MSG_POOL_GPU_HIGH = 0x3B,
    SMU11_MSG_POOL_GPU_LOW = 0x3C,
    SMU11_MSG_POOL_SIZE = 0x3D,
    SMU11_MSG_PLAIN_40 = 0x40,
    SMU11_MSG_ENABLE_DUMMY_PSTATE = 0x4A,
    SMU11_MSG_DUMMY_PSTATE_HIGH = 0x4E,
    SMU11_MSG_DUMMY_PSTATE_LOW = 0x4F,
    SMU11_MSG_UMC_FW_WORKAROUND = 0x50,
};

/* The guard word the firmware expects with a mode-3 reset. */
#define SMU11_RESET_GUARD 0x5AFE0B33u

/* The smallest pptable copy the back end's offsets fit in: 482 bytes before the 1192-byte SMC part. */
#define SMU11_PPTABLE_BYTES 1674u
#define SMU11_SMC_PART_AT 482u

/* The power record (power_context of the service context). */
typedef struct {
    uint32_t power_source;
    uint32_t limit_from_pptable;
    uint32_t spare;
    uint32_t jir_powered;
    uint32_t jpeg_powered;
} smu_11_0_power_record;

#define SMU11_POWER(context) ((smu_11_0_power_record*)(context)->power_context)

/* A clock-limit request: clock type, limit kind 0 to 3, value. */
typedef struct {
    uint32_t clock_type;
    uint32_t kind;
    uint32_t value;
} smu_11_0_clock_limit;

/* Hardware-start steps on the pptable copy; each refuses (2, asserted) a copy shorter than its layout. */
uint32_t smu_11_0_read_boot_clocks(smu_service_context* context);
uint32_t smu_11_0_import_board_params(smu_service_context* context);
uint32_t smu_11_0_check_pptable(smu_service_context* context);
uint32_t smu_11_0_adjust_pptable(smu_service_context* context);
uint32_t smu_11_0_apply_strap(smu_service_context* context);

/* The pptable bytes [offset, offset + length) when the copy holds them, else null. */
uint8_t* smu_11_0_pptable_at(smu_service_context* context, uint32_t offset, uint32_t length);
uint16_t smu_11_0_pptable_u16(smu_service_context* context, uint32_t offset);

uint32_t smu_11_0_feature_switch(smu_service_context* context, uint64_t mask, int enable);
uint32_t smu_11_0_can_use_dpm(smu_service_context* context, uint32_t clock_type);
uint32_t smu_11_0_convert_clock_type(smu_service_context* context, uint32_t clock_type);
uint32_t smu_11_0_set_clock_limit(smu_service_context* context, const smu_11_0_clock_limit* request);
int smu_11_0_uclk_cap_applies(const smu_service_context* context);
uint32_t smu_11_0_set_default_dpm_tables(smu_service_context* context);
uint32_t smu_11_0_read_smc_table(smu_service_context* context, uint32_t table_id);
uint32_t smu_11_0_write_smc_table(smu_service_context* context, uint32_t table_id);
uint32_t smu_11_0_check_fw_status(smu_service_context* context);
uint32_t smu_11_0_set_tool_table_location(smu_service_context* context);
/* The initial clock table: types 0 to 4 and 6 to 9 supported. */
const void* smu_11_0_initial_clock_table(uint32_t* size);

/* DPM, power and event operations of the back end (not placed in the operation table). */
uint32_t smu_11_0_dpm_control(smu_service_context* context, uint32_t command, void* request, void* output);
uint32_t smu_11_0_set_workload_policy(smu_service_context* context, uint32_t request, uint32_t* mask);
uint32_t smu_11_0_power_control(smu_service_context* context, uint32_t command, void* request, void* output);
uint32_t smu_11_0_notify_event(smu_service_context* context, const void* record);
uint32_t smu_11_0_power_up(smu_service_context* context);
uint32_t smu_11_0_dummy_hw_init(smu_service_context* context);
uint32_t smu_11_0_fullscreen_event(smu_service_context* context, uint32_t event);
uint32_t smu_11_0_get_power_feature_caps(smu_service_context* context, uint8_t* caps);
uint32_t smu_11_0_send_plain_32(smu_service_context* context);
uint32_t smu_11_0_send_plain_40(smu_service_context* context, uint32_t argument);

/* The memory-controller workaround and its two paths. */
uint32_t smu_11_0_run_umc_cdr_workaround(smu_service_context* context);
uint32_t smu_11_0_set_dummy_pstate_table(smu_service_context* context);
uint32_t smu_11_0_umc_hybrid_cdr_workaround(smu_service_context* context);
/* The power record's spare word: 4 without a power record. */
uint32_t smu_11_0_set_power_spare(smu_service_context* context, uint32_t value);
uint32_t smu_11_0_get_power_spare(smu_service_context* context, uint32_t* value);
/* The operation the back end keeps without a function: always 2. */
uint32_t smu_11_0_unsupported_operation(smu_service_context* context);

/* Power-limit requests: {source 0 to 5, controller 0 to 3, value} and {kind, controller}. */
typedef struct {
    uint32_t source;
    uint32_t controller;
    uint32_t value;
} smu_11_0_power_limit;
typedef struct {
    uint32_t kind;
    uint32_t controller;
} smu_11_0_power_query;

uint32_t smu_11_0_set_power_limit(smu_service_context* context, const smu_11_0_power_limit* request);
uint32_t smu_11_0_get_power_limit(smu_service_context* context, const smu_11_0_power_query* request, uint32_t* value);
uint32_t smu_11_0_set_power_limit_by_dpm(smu_service_context* context, const smu_11_0_power_limit* request);
/* Switches deep sleep of the graphics, SoC and link clocks; always 0. */
uint32_t smu_11_0_deep_sleep_switch(smu_service_context* context, int enable);

/* The range pair of DPM command 14. */
typedef struct {
    uint8_t no_clamp_a;
    uint8_t no_clamp_b;
    uint64_t a_low;
    uint64_t a_high;
    uint64_t b_low;
    uint64_t b_high;
} smu_11_0_range_pair;

/* Power-gating request of power commands 9 and 10: block 0 JIR, 1 JPEG; the instance byte powers up. */
typedef struct {
    uint32_t block;
    uint8_t instance;
} smu_11_0_gating_request;

/* One limit of a clock type in the limits record of DPM command 11. */
typedef struct {
    uint32_t value;
    uint8_t valid;
    uint8_t padding[3];
} smu_11_0_limit_slot;

/* The I2C request whose results smu_11_0_read_i2c_results fills: the transaction count (at most 8) and
 * one 12-byte slot per transaction; the result byte goes to the slot's first byte. */
typedef struct {
    uint8_t count;
    uint8_t padding[3];
    uint8_t transactions[8][12];
} smu_11_0_i2c_request;

uint32_t smu_11_0_read_i2c_results(smu_service_context* context, smu_11_0_i2c_request* request);

/* Back-end slots 0 to 3, 8 and 20, and the steps of the software start they share with the pptable reload. */
uint32_t smu_11_0_internal_sw_init(smu_service_context* context, const smu_init_input* input,
                                   smu_init_output* output);
uint32_t smu_11_0_internal_hw_init(smu_service_context* context, void* argument);
uint32_t smu_11_0_internal_sw_exit(smu_service_context* context, void* argument);
uint32_t smu_11_0_internal_hw_exit(smu_service_context* context, void* argument);
uint32_t smu_11_0_initialize_smc_tables(smu_service_context* context);
uint32_t smu_11_0_destroy_smc_tables(smu_service_context* context);
/* The back end's second key reader (pool and tools-log sizes, DC BTC, the 11.0.5 keys); not part of the
 * starts. */
void smu_11_0_read_registry_settings(smu_service_context* context);

/* The feature request of slot 20: enable (1) or disable all (0); option bits 0 to 3 keep feature bits 3, 4,
 * 8 and 9 from the allowed mask (bit 0 also skips the UCLK cap). */
typedef struct {
    uint8_t enable;
    uint32_t options;
} smu_11_0_feature_request;
uint32_t smu_11_0_system_features_control(smu_service_context* context, void* argument);
uint32_t smu_11_0_set_allowed_mask(smu_service_context* context, uint32_t options);
uint32_t smu_11_0_read_enabled_features(smu_service_context* context);

/* The pptable control of slot 8: input {data, size, mode} (a get takes the pptable id from its second
 * u32), output {address, size}. */
typedef struct {
    const void* data;
    uint32_t size;
    uint32_t mode;
} smu_11_0_table_input;
typedef struct {
    const void* address;
    uint32_t size;
} smu_11_0_table_output;
uint32_t smu_11_0_soft_table_control(smu_service_context* context, uint32_t command, const void* input, void* output,
                                     uint32_t caller_kind);
uint32_t smu_11_0_set_watermark_table(smu_service_context* context, const void* data, uint32_t size);
/* The built-in pptable (1674 bytes) of a pptable id; null when the host carries none. */
const void* smu_11_0_builtin_pptable(uint32_t pptable_id);
/* Host: the built-in pptable image of a family and image number (the fixture's on the simulated machine). */
const void* kmd_builtin_pptable(uint32_t family_code, uint32_t image, uint32_t byte_size);

/* An event record: size, type, the mode word. */
typedef struct {
    uint32_t size;
    uint32_t type;
    const uint32_t* mode;
} smu_11_0_event;

#ifdef __cplusplus
}
#endif

#endif
