/* The SMU 13.0.x back ends: the 13.0.0 routines (also serving 13.0.10) and the 13.0.7 copy of them share
 * one implementation that takes the version's record (names, texts, source files, line numbers, registers
 * and the points where 13.0.7 differs). The version-named routines are thin wrappers over it. */
#ifndef KMD_SRC_SMU_13_0_BACKEND_H
#define KMD_SRC_SMU_13_0_BACKEND_H

#include "../../smu_internal.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Registers (dword numbers relative to entry 0 of the register base table). */
#define SMU13_REG_DEBUG_MESSAGE 0x28Bu
#define SMU13_REG_DEBUG_ARGUMENT 0x275u
#define SMU13_REG_DEBUG_RESPONSE 0x276u
#define SMU13_REG_FULLSCREEN 0x2C4u
#define SMU13_REG_STATUS_WORD 0xBEE070u
#define SMU13_REG_STB_SIZE 0xBF6082u
#define SMU13_REG_STB_CONTROL 0xBF6081u
#define SMU13_REG_STB_STATUS 0xBF6181u
#define SMU13_REG_STB_DATA 0xBF6180u
#define SMU13_REG_STB_HEADER0 0xBF6183u
#define SMU13_REG_STB_HEADER1 0xBF6182u
#define SMU13_APERTURE_MP1 0x3B00000u
#define SMU13_APERTURE_STATUS 0x3800000u

/* Firmware messages. */
enum {
    SMU13_MSG_TEST = 1,
    SMU13_MSG_GET_INTERFACE_VERSION = 3,
    SMU13_MSG_ALLOWED_LOW = 4,
    SMU13_MSG_ALLOWED_HIGH = 5,
    SMU13_MSG_ENABLE_ALL = 6,
    SMU13_MSG_DISABLE_ALL = 7,
    SMU13_MSG_ENABLE_LOW = 8,
    SMU13_MSG_ENABLE_HIGH = 9,
    SMU13_MSG_DISABLE_LOW = 10,
    SMU13_MSG_DISABLE_HIGH = 11,
    SMU13_MSG_ENABLED_LOW = 12,
    SMU13_MSG_ENABLED_HIGH = 13,
    SMU13_MSG_TABLE_ADDRESS_HIGH = 14,
    SMU13_MSG_TABLE_ADDRESS_LOW = 15,
    SMU13_MSG_TOOLS_ADDRESS_HIGH = 16,
    SMU13_MSG_TOOLS_ADDRESS_LOW = 17,
    SMU13_MSG_TABLE_TO_DRIVER = 18,
    SMU13_MSG_TABLE_TO_SMU = 19,
    SMU13_MSG_POOL_GPU_HIGH = 33,
    SMU13_MSG_POOL_GPU_LOW = 34,
    SMU13_MSG_POOL_SIZE = 35,
    SMU13_MSG_PLAIN_46 = 46,
    SMU13_MSG_POOL_CPU_HIGH = 48,
    SMU13_MSG_POOL_CPU_LOW = 49,
    SMU13_MSG_STB_TO_DRAM = 61,
};

#define SMU13_INTERFACE_VERSION 64u
/* The pptable copy's layout: the 4804-byte plain pptable, its SMC part from byte 832 (3972 bytes), the
 * feature masks at 836 and 840 and the copy of VBIOS data table 17 at bytes 4316 to 4803. */
#define SMU13_PPTABLE_BYTES 4804u
#define SMU13_SMC_PART_AT 832u
#define SMU13_SMC_PART_BYTES 3972u
#define SMU13_DATA_TABLE_17_AT 4316u
#define SMU13_DATA_TABLE_17_BYTES 492u
/* Built-in soft pptables: a 288-byte prefix for the secure form in front of the plain pptable. */
#define SMU13_SOFT_PREFIX_BYTES 288u
#define SMU13_SOFT_SHORT_BYTES 5360u
#define SMU13_SOFT_LONG_BYTES 5968u
#define SMU13_ACTIVITY_MONITOR_BYTES 96u
#define SMU13_STB_RECORD_BYTES 28u
#define SMU13_RESET_WAIT_US 300000u

/* Status bits of the context this back end sets. */
#define SMU13_STATUS_TRACE_BUFFER 0x08u
#define SMU13_STATUS_CORE_SW_INIT 0x20u
#define SMU13_STATUS_TABLE_SW_INIT 0x40u
#define SMU13_STATUS2_TABLES 0x01u

/* Soft-table records of back-end slot 8. */
typedef struct {
    uint64_t data; /* not read; for a get by id its high half (bytes 4 to 7) is the requested id */
    uint32_t size; /* not read */
    uint32_t flag; /* must be 0 */
} smu_soft_table_request;

/* The table's address and its size: the record the library's get-pptable adapter reads. */
typedef struct {
    const void* table;
    uint32_t table_size;
} smu_soft_table_result;

/* Source files of the reports. */
enum { SMU13_FILE_CORE, SMU13_FILE_DISPATCHER, SMU13_FILE_FW, SMU13_FILE_TABLE_SVC, SMU13_FILE_TRACEBUFFER,
       SMU13_FILE_COUNT };

/* Assertion lines that differ between the versions. */
enum {
    SMU13_LINE_SW_INIT,
    SMU13_LINE_INIT_PPTABLE,
    SMU13_LINE_INIT_SMC_TABLES,
    SMU13_LINE_DPM_CONTEXT,
    SMU13_LINE_HW_FW_STATUS,
    SMU13_LINE_HW_TABLES,
    SMU13_LINE_WAIT_FW,
    SMU13_LINE_FW_VERSION,
    SMU13_LINE_READ_UNSUPPORTED,
    SMU13_LINE_READ_INVALID,
    SMU13_LINE_WRITE_READ_ONLY,
    SMU13_LINE_WRITE_UNSUPPORTED,
    SMU13_LINE_WRITE_INVALID,
    SMU13_LINE_COPY_FROM,
    SMU13_LINE_COPY_TO,
    SMU13_LINE_SET_SOFT_TABLE,
    SMU13_LINE_BAD_COMMAND,
    SMU13_LINE_DISABLE_ALL,
    SMU13_LINE_ALLOC_METRICS,
    SMU13_LINE_ALLOC_DRIVER_CONFIG,
    SMU13_LINE_ALLOC_PENNARD,
    SMU13_LINE_ALLOC_I2C,
    SMU13_LINE_ALLOC_CLOCK_LIMITS,
    SMU13_LINE_ACTIVITY_MONITOR,
    SMU13_LINE_CHECK_FORMAT,
    SMU13_LINE_CHECK_SIZE,
    SMU13_LINE_RESET_UNSUPPORTED,
    SMU13_LINE_RESET_INVALID,
    SMU13_LINE_COUNT
};

/* A built-in soft pptable: its id, its size and the id of the image it shares (the id itself mostly). */
typedef struct {
    uint32_t id;
    uint32_t size;
    uint32_t image_id;
} smu13_soft_entry;

typedef struct {
    uint32_t vbios_id;
    uint32_t soft_id;
} smu13_lut_entry;

typedef struct {
    uint8_t revision[2]; /* one or two revisions the rule matches */
    uint32_t ids[2];     /* control code 0, control code 0x60 (0: no rule) */
} smu13_board_rule;

/* The soft pptables of one SMU version. */
typedef struct {
    const smu13_soft_entry* images;
    uint32_t image_count;
    const smu13_lut_entry* lut;
    uint32_t lut_count;
    const smu13_board_rule* rules;
    uint32_t rule_count;
} smu13_soft_set;

typedef struct {
    const char* prefix;  /* "smu_13_0_0" */
    const char* version; /* "13.0.0" */
    const char* files[SMU13_FILE_COUNT];
    int lines[SMU13_LINE_COUNT];
    uint32_t firmware_flags_reg;
    uint32_t stb_position_mask;
    /* The 13.0.0 form: pptable-id override and signed pptable at the software start, the firmware's
     * pptable under SCPM, the SCPM case of the disable, the debug port. */
    uint8_t full;
    /* The ids set_soft_table accepts and its refusal. */
    const uint32_t* settable_ids;
    uint32_t settable_count;
    const char* set_refusal;
    int set_refusal_file;
} smu13_variant;

extern const smu13_variant smu13_variant_13_0_0;
extern const smu13_variant smu13_variant_13_0_7;
extern const smu13_soft_set smu13_soft_set_13_0_0;
extern const smu13_soft_set smu13_soft_set_13_0_7;

/* The soft pptables of a context's version (13.0.10 for ip_index 21 on the 13.0.0 record). */
const smu13_soft_set* smu13_soft_set_of(const smu_service_context* context, const smu13_variant* v);
/* The built-in image of a soft id of the set, with its size; null when the set has none. */
const uint8_t* smu13_soft_image(const smu13_soft_set* set, uint32_t id, uint32_t* size);
uint32_t smu13_lut_lookup(const smu13_lut_entry* lut, uint32_t count, uint32_t id, uint32_t* soft_id);

/* Assertion through the host with the version's routine name (prefix + "_" + routine) and file. */
void smu13_assert(const smu_service_context* context, const smu13_variant* v, const char* routine, int file,
                  int line, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 6, 7)))
#endif
    ;

/* Mailbox. */
uint32_t smu13_send_msg(smu_service_context* context, const smu13_variant* v, uint32_t message);
uint32_t smu13_send_msg_with_param(smu_service_context* context, const smu13_variant* v, uint32_t message,
                                   uint32_t parameter);
uint32_t smu13_read_arg(smu_service_context* context, uint32_t* value);
uint32_t smu13_send_and_read(smu_service_context* context, const smu13_variant* v, uint32_t message,
                             uint32_t parameter, uint32_t* value);

/* Bound operations. */
uint32_t smu13_core_sw_init(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_core_hw_init(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_core_sw_exit(smu_service_context* context);
uint32_t smu13_soft_table_control(smu_service_context* context, const smu13_variant* v, uint32_t command,
                                  const void* input, void* output, uint32_t caller_kind);
uint32_t smu13_system_features_control(smu_service_context* context, const smu13_variant* v,
                                       const uint8_t* request);

/* Start. */
uint32_t smu13_core_smc_table_sw_init(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_core_override_pptable_id(smu_service_context* context);
uint32_t smu13_load_signed_pptable(smu_service_context* context, const smu13_variant* v, bool size_check);
uint32_t smu13_core_initialize_smc_tables(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_core_smc_table_hw_init(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_apply_feature_masks(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_copy_vbios_data_table(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_check_fw_status(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_check_fw_version(smu_service_context* context, const smu13_variant* v);

/* Tables and pptable. */
uint32_t smu13_read_smc_table(smu_service_context* context, const smu13_variant* v, uint32_t id);
uint32_t smu13_write_smc_table(smu_service_context* context, const smu13_variant* v, uint32_t id);
uint32_t smu13_set_soft_table(smu_service_context* context, const smu13_variant* v,
                              const smu_soft_table_request* input, uint32_t caller_kind);
uint32_t smu13_select_soft_pptable(smu_service_context* context, const smu13_variant* v, uint32_t* input,
                                   smu_soft_table_result* output);
uint32_t smu13_get_current_pptable(smu_service_context* context, smu_soft_table_result* output);
uint32_t smu13_set_allowed_features(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_read_enabled_features(smu_service_context* context, const smu13_variant* v);

/* Further services. */
uint32_t smu13_initialize_smc_tables(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_initialize_activity_monitor_coeff_table(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_free_smc_tables(smu_service_context* context);
uint32_t smu13_check_pptable(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_trace_buffer_init(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_collect_tracebuffer_info(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_read_stb_fifo(smu_service_context* context);
uint32_t smu13_read_stb_dram(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_push_to_stb(smu_service_context* context, uint32_t value);
bool smu13_fw_alive(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_full_asic_reset(smu_service_context* context, const smu13_variant* v, const uint32_t* request);
uint32_t smu13_fullscreen_event(smu_service_context* context, const smu13_variant* v, uint32_t event);
uint32_t smu13_set_features_by_mask(smu_service_context* context, const smu13_variant* v, uint8_t enable,
                                    uint64_t mask);
uint32_t smu13_notify_memory_pool(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_notify_tools_log(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_send_message_46(smu_service_context* context, const smu13_variant* v);
uint32_t smu13_query_status_bit(smu_service_context* context);

/* The 13.0.0 routines under their own names. */
uint32_t smu_13_0_0_send_msg(smu_service_context* context, uint32_t message);
uint32_t smu_13_0_0_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter);
uint32_t smu_13_0_0_read_arg(smu_service_context* context, uint32_t* value);
uint8_t smu_13_0_0_wait_for_response(uint64_t context);
uint32_t smu_13_0_0_send_and_read(smu_service_context* context, uint32_t message, uint32_t parameter,
                                  uint32_t* value);
uint32_t smu_13_0_0_core_sw_init(smu_service_context* context, const void* input, void* output);
uint32_t smu_13_0_0_core_hw_init(smu_service_context* context, void* argument);
uint32_t smu_13_0_0_core_sw_exit(smu_service_context* context, void* argument);
uint32_t smu_13_0_0_core_hw_exit(smu_service_context* context, void* argument);
uint32_t smu_13_0_0_soft_table_control(smu_service_context* context, uint32_t command, const void* input,
                                       void* output, uint32_t caller_kind);
uint32_t smu_13_0_0_system_features_control(smu_service_context* context, void* request);
uint32_t smu_13_0_0_check_fw_status(smu_service_context* context);
uint32_t smu_13_0_0_check_fw_version(smu_service_context* context);
uint32_t smu_13_0_0_read_smc_table(smu_service_context* context, uint32_t id);
uint32_t smu_13_0_0_write_smc_table(smu_service_context* context, uint32_t id);
uint32_t smu_13_0_0_initialize_smc_tables(smu_service_context* context);
uint32_t smu_13_0_0_initialize_activity_monitor_coeff_table(smu_service_context* context);
uint32_t smu_13_0_0_free_smc_tables(smu_service_context* context);
uint32_t smu_13_0_0_check_pptable(smu_service_context* context);
uint32_t smu_13_0_0_trace_buffer_init(smu_service_context* context);
uint32_t smu_13_0_0_collect_tracebuffer_info(smu_service_context* context);
uint32_t smu_13_0_0_read_stb_fifo(smu_service_context* context);
uint32_t smu_13_0_0_read_stb_dram(smu_service_context* context);
uint32_t smu_13_0_0_push_to_stb(smu_service_context* context, uint32_t value);
bool smu_13_0_0_fw_alive(smu_service_context* context);
uint32_t smu_13_0_0_full_asic_reset(smu_service_context* context, const uint32_t* request);
uint32_t smu_13_0_0_fullscreen_event(smu_service_context* context, uint32_t event);
uint32_t smu_13_0_0_set_features_by_mask(smu_service_context* context, uint8_t enable, uint64_t mask);
uint32_t smu_13_0_0_notify_memory_pool(smu_service_context* context);
uint32_t smu_13_0_0_notify_tools_log(smu_service_context* context);
uint32_t smu_13_0_0_send_message_46(smu_service_context* context);
uint32_t smu_13_0_0_query_status_bit(smu_service_context* context);
uint32_t smu_13_0_0_send_debug_msg(smu_service_context* context, uint32_t message);
uint32_t smu_13_0_0_send_debug_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter);
uint32_t smu_13_0_0_read_debug_arg(smu_service_context* context, uint32_t* value);
uint8_t smu_13_0_0_wait_for_debug_response(uint64_t context);
/* Disables all features through this back end's feature switch with a zeroed request. */
bool smu_13_0_0_if_disable_features(smu_service_context* context);
void smu_13_0_0_install_ops(smu_service_context* context);

#ifdef __cplusplus
}
#endif

#endif
