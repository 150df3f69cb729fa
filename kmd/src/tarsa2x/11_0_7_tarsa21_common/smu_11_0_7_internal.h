/* What the SMU 11.0.7 back end's files share: its messages, table ids, pptable layout and the operations
 * its start, DPM, table and trace-buffer services call on one another. */
#ifndef KMD_SRC_SMU_11_0_7_INTERNAL_H
#define KMD_SRC_SMU_11_0_7_INTERNAL_H

#include "../../smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Firmware messages. */
enum {
    SMU1107_MSG_PROBE_TRACE = 0x01,
    SMU1107_MSG_GET_INTERFACE_VERSION = 0x03,
    SMU1107_MSG_SET_ALLOWED_LOW = 0x04,
    SMU1107_MSG_SET_ALLOWED_HIGH = 0x05,
    SMU1107_MSG_ENABLE_ALL = 0x06,
    SMU1107_MSG_DISABLE_ALL = 0x07,
    SMU1107_MSG_ENABLE_FEATURES_LOW = 0x08,
    SMU1107_MSG_ENABLE_FEATURES_HIGH = 0x09,
    SMU1107_MSG_DISABLE_FEATURES_LOW = 0x0A,
    SMU1107_MSG_DISABLE_FEATURES_HIGH = 0x0B,
    SMU1107_MSG_GET_ENABLED_LOW = 0x0C,
    SMU1107_MSG_GET_ENABLED_HIGH = 0x0D,
    SMU1107_MSG_DRIVER_TABLE_HIGH = 0x0E,
    SMU1107_MSG_DRIVER_TABLE_LOW = 0x0F,
    SMU1107_MSG_TOOLS_TABLE_HIGH = 0x10,
    SMU1107_MSG_TOOLS_TABLE_LOW = 0x11,
    SMU1107_MSG_TABLE_TO_DRIVER = 0x12,
    SMU1107_MSG_TABLE_TO_SMU = 0x13,
    SMU1107_MSG_SET_SOFT_MIN = 0x19, /* 0x19 to 0x1C: soft min, soft max, hard min, hard max */
    SMU1107_MSG_GET_MIN_FREQ = 0x1D,
    SMU1107_MSG_GET_MAX_FREQ = 0x1E,
    SMU1107_MSG_SET_RANGE_BYTE = 0x20,
    SMU1107_MSG_POOL_GPU_HIGH = 0x21,
    SMU1107_MSG_WORKLOAD_MASK = 0x22,
    SMU1107_MSG_UCLK_SWITCH = 0x23,
    SMU1107_MSG_GET_MAX_FREQ_KIND1 = 0x26,
    SMU1107_MSG_POOL_GPU_LOW = 0x27,
    SMU1107_MSG_PLAIN_2E = 0x2E,
    SMU1107_MSG_POOL_SIZE = 0x2F,
    SMU1107_MSG_MODE1_RESET = 0x30,
    SMU1107_MSG_POOL_CPU_HIGH = 0x31,
    SMU1107_MSG_DC_BTC = 0x36,
    SMU1107_MSG_POOL_CPU_LOW = 0x38,
    SMU1107_MSG_TRACE_FROM_DRAM = 0x50,
    SMU1107_MSG_TRACE_GPU_HIGH = 0x51,
    SMU1107_MSG_TRACE_GPU_LOW = 0x52,
    SMU1107_MSG_TRACE_SIZE = 0x53,
    SMU1107_MSG_TRACE_CPU_HIGH = 0x54,
    SMU1107_MSG_TRACE_CPU_LOW = 0x55,
    SMU1107_MSG_PLAIN_57 = 0x57,
};

/* Table ids of the transfer messages. */
enum {
    SMU1107_TABLE_PPTABLE = 0,
    SMU1107_TABLE_METRICS = 5,
    SMU1107_TABLE_DRIVER_SMU_CONFIG = 6,
    SMU1107_TABLE_ACTIVITY_MONITOR = 7,
    SMU1107_TABLE_PENNARD = 8,
    SMU1107_TABLE_I2C = 9,
};

/* The back-end indexes of the versions this back end serves. */
#define SMU1107_INDEX_11_0_7 6u
#define SMU1107_INDEX_11_0_11 8u
#define SMU1107_INDEX_11_0_12 9u
#define SMU1107_INDEX_11_0_13 10u

/* The SMC part of the pptable copy begins this far into it; it is as long as the pptable descriptor. */
#define SMU1107_SMC_PART_AT 802u
#define SMU1107_SMC_PPTABLE_BYTES 1668u
/* The built-in pptables: 2470 bytes, 2502 for pptable id 2551. */
#define SMU1107_PPTABLE_BYTES 2470u
#define SMU1107_PPTABLE_BYTES_2551 2502u
#define SMU1107_ACTIVITY_MONITOR_BYTES 104u

#define SMU1107_MP1_APERTURE 0x3B00000u

/* The pptable copy must hold the SMC part the firmware receives and every field the steps read or
 * write: the SMC offset plus the pptable descriptor's size. A shorter copy is asserted with the
 * function's name and answered 2. */
uint32_t smu_11_0_7_pptable_layout(const smu_service_context* context);
uint32_t smu_11_0_7_check_pptable_size(smu_service_context* context, const char* function);
/* The pptable bytes [offset, offset + length) when the copy holds them, else null. */
uint8_t* smu_11_0_7_pptable_at(smu_service_context* context, uint32_t offset, uint32_t length);
uint16_t smu_11_0_7_pptable_u16(smu_service_context* context, uint32_t offset);
uint32_t smu_11_0_7_pptable_u32(smu_service_context* context, uint32_t offset);

/* Starts and stops. */
uint32_t smu_11_0_7_core_initialize_smc_tables(smu_service_context* context);
uint32_t smu_11_0_7_initialize_smc_tables(smu_service_context* context);
uint32_t smu_11_0_7_free_table_copies(smu_service_context* context);
uint32_t smu_11_0_7_check_fw_status(smu_service_context* context);
uint32_t smu_11_0_7_read_enabled_features(smu_service_context* context);
uint32_t smu_11_0_7_feature_switch(smu_service_context* context, uint64_t mask, int enable);
/* Bit 19 of the strap register; no step of the back end uses it. */
uint32_t smu_11_0_7_read_strap_bit(smu_service_context* context);

/* Pptable steps of the hardware start and of a reload. */
uint32_t smu_11_0_7_read_boot_clocks(smu_service_context* context);
uint32_t smu_11_0_7_import_board_params(smu_service_context* context);
uint32_t smu_11_0_7_check_pptable(smu_service_context* context);
uint32_t smu_11_0_7_adjust_pptable(smu_service_context* context);
uint32_t smu_11_0_7_read_dc_btc_result(smu_service_context* context, uint32_t* word);
uint32_t smu_11_0_7_reload_pptable(smu_service_context* context);
/* The built-in pptable of a pptable id (2470 bytes, 2502 for 2551). */
const uint8_t* smu_11_0_7_builtin_pptable(uint32_t pptable_id, uint32_t* size);

/* Back-end slot 8. Input record: size stamp, the pptable id a get asks for, the mode of a set, then the
 * bytes a set installs (none: a fresh copy from the video BIOS). Output record of a get: size stamp,
 * the table's size and address. */
typedef struct {
    uint32_t size;
    uint32_t table_id;
    uint32_t mode;
    uint32_t data_size;
    const void* data;
} smu_11_0_7_pptable_request;
/* The table's address and its size: the record the library's get-pptable adapter reads. */
typedef struct {
    const void* table;
    uint32_t table_size;
} smu_11_0_7_pptable_output;
uint32_t smu_11_0_7_soft_table_control(smu_service_context* context, uint32_t command, const void* input,
                                       void* output, uint32_t caller_kind);

/* Table transfers between the driver copies and the firmware through the frame buffer. */
uint32_t smu_11_0_7_read_smc_table(smu_service_context* context, uint32_t table_id);
uint32_t smu_11_0_7_write_smc_table(smu_service_context* context, uint32_t table_id);
uint32_t smu_11_0_7_set_tool_table_location(smu_service_context* context);
uint32_t smu_11_0_7_set_memory_pool_location(smu_service_context* context);

/* DPM. */
uint32_t smu_11_0_7_convert_clock_type(smu_service_context* context, uint32_t clock_type);
uint32_t smu_11_0_7_can_use_dpm(smu_service_context* context, uint32_t clock_type);
const void* smu_11_0_7_initial_clock_table(uint32_t* size);
uint32_t smu_11_0_7_set_default_dpm_tables(smu_service_context* context);
/* A clock-limit request: clock type, limit kind 0 to 3, value. */
typedef struct {
    uint32_t clock_type;
    uint32_t kind;
    uint32_t value;
} smu_11_0_7_clock_limit;
uint32_t smu_11_0_7_set_clock_limit(smu_service_context* context, const smu_11_0_7_clock_limit* request);
/* request {clock type, kind} -> limits {minimum, maximum}. */
uint32_t smu_11_0_7_get_clock_limits(smu_service_context* context, const uint32_t* request, uint32_t* limits);
uint32_t smu_11_0_7_set_workload_policy(smu_service_context* context, uint32_t request, uint32_t* output);
/* Commands 0 to 19; request and output as the command needs them. */
uint32_t smu_11_0_7_dpm_control(smu_service_context* context, uint32_t command, void* request, void* output);

/* The range pair of DPM command 14 (the layout of the 11.0 back end's). */
typedef struct {
    uint8_t no_clamp_a;
    uint8_t no_clamp_b;
    uint64_t a_low;
    uint64_t a_high;
    uint64_t b_low;
    uint64_t b_high;
} smu_11_0_7_range_pair;
/* One limit of a clock type in the limits record of DPM command 11 (18 blocks of four). */
typedef struct {
    uint32_t value;
    uint8_t valid;
    uint8_t padding[3];
} smu_11_0_7_limit_slot;

/* Trace buffer. */
uint32_t smu_11_0_7_trace_buffer_init(smu_service_context* context);
uint32_t smu_11_0_7_set_trace_buffer_location(smu_service_context* context);
uint32_t smu_11_0_7_read_trace_fifo(smu_service_context* context);
uint32_t smu_11_0_7_copy_trace_dram(smu_service_context* context);
uint32_t smu_11_0_7_push_to_stb(smu_service_context* context, uint32_t value);
uint32_t smu_11_0_7_collect_tracebuffer_info(smu_service_context* context);

/* Other operations. Full ASIC reset record: {size 8, mode}. */
uint32_t smu_11_0_7_full_asic_reset(smu_service_context* context, const uint32_t* record);
uint32_t smu_11_0_7_fullscreen_event(smu_service_context* context, uint32_t event);
uint32_t smu_11_0_7_send_plain_2e(smu_service_context* context);
uint32_t smu_11_0_7_send_plain_57(smu_service_context* context);

#ifdef __cplusplus
}
#endif

#endif
