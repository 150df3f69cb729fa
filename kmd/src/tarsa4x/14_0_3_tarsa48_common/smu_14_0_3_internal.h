/* The SMU 14.0.3 back end (also serving SMU 14.0.2): registers, messages, the pptable layout, its records
 * and every routine of its files, the seven bound operations and the further services. */
#ifndef KMD_SRC_SMU_14_0_3_INTERNAL_H
#define KMD_SRC_SMU_14_0_3_INTERNAL_H

#include "../../smu_internal.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SMU14_IP_ID 4u
#define SMU14_INDEX_14_0_2 25u
#define SMU14_INDEX_14_0_3 26u

/* Mailbox registers: dword numbers relative to register base table entries 1, 2 and 7. */
#define SMU14_MAILBOX_BASE 1u
#define SMU14_MSG_REG 0x82u
#define SMU14_ARG_REG 0x92u
#define SMU14_RESP_REG 0x9Au
#define SMU14_DEBUG_MSG_REG 0x8Bu
#define SMU14_DEBUG_ARG_REG 0x75u
#define SMU14_DEBUG_RESP_REG 0x76u
#define SMU14_DEBUG2_BASE 7u
#define SMU14_DEBUG2_MSG_REG 0x428Bu
#define SMU14_DEBUG2_ARG_REG 0x4275u
#define SMU14_DEBUG2_RESP_REG 0x4276u
#define SMU14_FULLSCREEN_REG 0x4343u
#define SMU14_FW_BASE 2u
#define SMU14_FW_FLAGS_REG 0xBE7209u
#define SMU14_FW_FLAGS_APERTURE 0x3B00000u
#define SMU14_STATUS_REG 0xBE7225u
#define SMU14_STATUS_APERTURE 0x3800000u

/* Firmware messages. */
enum {
    SMU14_MSG_TEST = 1,
    SMU14_MSG_GET_IF_VERSION = 3,
    SMU14_MSG_ALLOWED_LOW = 4,
    SMU14_MSG_ALLOWED_HIGH = 5,
    SMU14_MSG_ENABLE_ALL = 6,
    SMU14_MSG_DISABLE_ALL = 7,
    SMU14_MSG_ENABLE_LOW = 8,
    SMU14_MSG_ENABLE_HIGH = 9,
    SMU14_MSG_DISABLE_LOW = 10,
    SMU14_MSG_DISABLE_HIGH = 11,
    SMU14_MSG_ENABLED_LOW = 12,
    SMU14_MSG_ENABLED_HIGH = 13,
    SMU14_MSG_TABLE_ADDR_HIGH = 14,
    SMU14_MSG_TABLE_ADDR_LOW = 15,
    SMU14_MSG_TOOLS_ADDR_HIGH = 16,
    SMU14_MSG_TOOLS_ADDR_LOW = 17,
    SMU14_MSG_TABLE_TO_DRIVER = 18,
    SMU14_MSG_TABLE_TO_SMU = 19,
    SMU14_MSG_USE_FW_PPTABLE = 20,
    SMU14_MSG_SOFT_MIN = 25,
    SMU14_MSG_SOFT_MAX = 26,
    SMU14_MSG_HARD_MIN = 27,
    SMU14_MSG_HARD_MAX = 28,
    SMU14_MSG_MIN_FREQ = 29,
    SMU14_MSG_MAX_FREQ = 30,
    SMU14_MSG_PCIE_PARAMETERS = 32,
    SMU14_MSG_POOL_GPU_HIGH = 33,
    SMU14_MSG_POOL_GPU_LOW = 34,
    SMU14_MSG_POOL_SIZE = 35,
    SMU14_MSG_WORKLOAD = 36,
    SMU14_MSG_MAX_FREQ_2 = 39,
    SMU14_MSG_46 = 46,
    SMU14_MSG_POOL_CPU_HIGH = 48,
    SMU14_MSG_POOL_CPU_LOW = 49,
};

#define SMU14_IF_VERSION 50u

/* The pptable copy: the whole firmware table (table 1) and its SMC part (table 0) from byte 1344. */
#define SMU14_GAVREL_TABLE_BYTES 5812u
#define SMU14_GAVREL_TABLE_SHORT_BYTES 4656u
#define SMU14_SMC_PPTABLE_AT 1344u
#define SMU14_SMC_PPTABLE_BYTES 4468u
#define SMU14_FEATURE_LOW_AT 1348u
#define SMU14_FEATURE_HIGH_AT 1352u
#define SMU14_VBIOS17_AT 5284u
#define SMU14_VBIOS17_BYTES 528u
#define SMU14_VBIOS17_READ 532u
#define SMU14_LEVEL_COUNTS_AT 1590u
#define SMU14_UCLK_LEVELS_AT 2020u
#define SMU14_PCIE_SPEED_AT 2480u
#define SMU14_PCIE_WIDTH_AT 2483u
#define SMU14_SIX_WORDS_AT 3948u

/* Built-in soft pptable images: a signed image (prefix + table) or the table alone. */
#define SMU14_SIGNED_IMAGE_BYTES 6368u
#define SMU14_SIGNED_PREFIX_BYTES 288u
#define SMU14_0_2_SHORT_IMAGE_BYTES 5692u

/* Further tables. */
#define SMU14_METRICS_BYTES 412u
#define SMU14_DRIVER_CONFIG_BYTES 84u
#define SMU14_PENNARD_BYTES 156u
#define SMU14_I2C_BYTES 116u
#define SMU14_CLOCK_LIMITS_BYTES 372u
#define SMU14_CLOCK_LIMIT_WORDS 186u
#define SMU14_ACTIVITY_MONITOR_BYTES 108u

/* Context status bits. */
#define SMU14_STATUS_CORE_SW_FAILED 0x20u
#define SMU14_STATUS_TABLE_SW_FAILED 0x40u
#define SMU14_STATUS2_TABLES_FAILED 0x01u

/* Soft-table records of back-end slot 8: the input carries the requested id in its second u32 (get) and
 * a flag that must be 0 in its fourth (set); the output receives the table's size and address. */
typedef struct {
    uint32_t size;
    uint32_t pptable_id;
    uint32_t data_size;
    uint32_t flag;
} smu14_soft_table_request;

/* The table's address and its size: the record the library's get-pptable adapter reads. */
typedef struct {
    const void* table;
    uint32_t table_size;
} smu14_soft_table_result;

/* One built-in soft pptable image: the ids it serves and its length. */
typedef struct {
    uint32_t ids[2];
    uint32_t image_key;
    uint32_t bytes;
} smu14_soft_image;

/* A pptable id of the video BIOS and the soft pptable id that replaces it. */
typedef struct {
    uint32_t key;
    uint32_t soft_id;
} smu14_pptable_lut_entry;

/* I2C request of smu_14_0_3_i2c_control (read: the data bytes are filled). */
#define SMU14_I2C_MAX_BYTES 24u
typedef struct {
    uint32_t command; /* 0 read, 1 write */
    uint32_t port;
    uint32_t speed_khz;
    uint16_t address;
    uint8_t length;
    uint8_t data[SMU14_I2C_MAX_BYTES];
} smu14_i2c_request;

/* ---- source file names of the reports ---- */
extern const char smu14_core_file[];
extern const char smu14_dispatcher_file[];
extern const char smu14_fw_file[];
extern const char smu14_table_file[];
extern const char smu14_dpm_file[];

/* ---- mailbox and firmware (share_14_0_3_fw) ---- */
uint8_t smu_14_0_3_wait_for_response(uint64_t context);
uint32_t smu_14_0_3_send_msg(smu_service_context* context, uint32_t message);
uint32_t smu_14_0_3_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter);
uint32_t smu_14_0_3_read_arg(smu_service_context* context, uint32_t* value);
uint32_t smu_14_0_3_send_and_read(smu_service_context* context, uint32_t message, uint32_t parameter,
                                  uint32_t* value);
uint8_t smu_14_0_3_check_fw_loaded(uint64_t context);
uint32_t smu_14_0_3_wait_for_fw_loaded(smu_service_context* context);
uint32_t smu_14_0_3_check_fw_version(smu_service_context* context);
uint32_t smu_14_0_3_check_fw_status(smu_service_context* context);
uint8_t smu_14_0_3_wait_for_debug_response(uint64_t context);
uint32_t smu_14_0_3_send_debug_msg(smu_service_context* context, uint32_t message);
uint32_t smu_14_0_3_send_debug_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter);
uint32_t smu_14_0_3_read_debug_arg(smu_service_context* context, uint32_t* value);
/* Reset request: {u32 size, u32 mode}. */
uint32_t smu_14_0_3_full_asic_reset(smu_service_context* context, const uint32_t* request);
uint32_t smu_14_0_3_fullscreen_event(smu_service_context* context, uint32_t event);
uint32_t smu_14_0_3_set_features_by_mask(smu_service_context* context, uint8_t enable, uint64_t mask);
uint32_t smu_14_0_3_notify_memory_pool(smu_service_context* context);
uint32_t smu_14_0_3_notify_tools_log(smu_service_context* context);
uint32_t smu_14_0_3_send_msg_46(smu_service_context* context);
uint8_t smu_14_0_3_fw_alive(smu_service_context* context);
uint8_t smu_14_0_3_query_status_bits(smu_service_context* context);

/* ---- software and hardware starts (share_14_0_3_core) ---- */
uint32_t smu_14_0_3_core_sw_init(smu_service_context* context, const void* input, void* output);
uint32_t smu_14_0_3_core_hw_init(smu_service_context* context, void* argument);
uint32_t smu_14_0_3_core_sw_exit(smu_service_context* context, void* argument);
uint32_t smu_14_0_3_core_hw_exit(smu_service_context* context, void* argument);
uint32_t smu_14_0_3_core_smc_table_sw_init(smu_service_context* context);
uint32_t smu_14_0_3_core_override_pptable_id(smu_service_context* context);
uint32_t smu_14_0_3_load_signed_pptable(smu_service_context* context);
uint32_t smu_14_0_3_core_initialize_smc_tables(smu_service_context* context);
uint32_t smu_14_0_3_core_smc_table_hw_init(smu_service_context* context);
uint32_t smu_14_0_3_apply_feature_masks(smu_service_context* context);
/* The unused second form: both masks written when the low one is not 0. */
uint32_t smu_14_0_3_apply_feature_masks_both(smu_service_context* context);
uint32_t smu_14_0_3_copy_vbios_data_table(smu_service_context* context);
/* The 792-byte initial clock table of the DPM context. */
const void* smu_14_0_3_initial_clock_table(uint32_t* size);

/* ---- dispatcher: installer, pptable control and features (share_14_0_3_dispatcher) ---- */
uint32_t smu_14_0_3_soft_table_control(smu_service_context* context, uint32_t command, const void* input,
                                       void* output, uint32_t caller_kind);
uint32_t smu_14_0_3_system_features_control(smu_service_context* context, void* request);
uint32_t smu_14_0_3_set_allowed_features(smu_service_context* context);
uint32_t smu_14_0_3_read_enabled_features(smu_service_context* context);
uint32_t smu_14_0_3_get_current_pptable(smu_service_context* context, void* output);
uint32_t smu_14_0_3_set_soft_table(smu_service_context* context, const void* input);
uint32_t smu_14_0_3_select_soft_pptable(smu_service_context* context, void* input, void* output);
/* Disables all features through this back end's feature operation with a zeroed request. */
uint32_t smu_14_0_3_disable_all_features(smu_service_context* context);

/* ---- tables (share_14_0_3_table_svc) ---- */
uint32_t smu_14_0_3_read_smc_table(smu_service_context* context, uint32_t table_id);
uint32_t smu_14_0_3_write_smc_table(smu_service_context* context, uint32_t table_id);
struct smu_table_descriptor_s;
uint32_t smu_14_0_3_copy_table_from_smc(smu_service_context* context, void* buffer, uint32_t table_id,
                                        struct smu_table_descriptor_s* descriptor);
uint32_t smu_14_0_3_copy_table_to_smc(smu_service_context* context, const void* buffer, uint32_t table_id,
                                      struct smu_table_descriptor_s* descriptor);
uint32_t smu_14_0_3_initialize_smc_tables(smu_service_context* context);
uint32_t smu_14_0_3_initialize_activity_monitor_coeff_table(smu_service_context* context);
uint32_t smu_14_0_3_free_smc_tables(smu_service_context* context);
uint32_t smu_14_0_3_check_pptable(smu_service_context* context);
/* The copy holds the back end's whole layout (5812 bytes), else asserted in the function's name and 2. */
uint32_t smu_14_0_3_check_pptable_layout(smu_service_context* context, const char* function);
/* Soft pptable images: the image of an id in a list (null when none or when the host carries none). */
const smu14_soft_image* smu14_find_soft_image(const smu14_soft_image* images, uint32_t count, uint32_t id);
const uint8_t* smu14_soft_image_bytes(const smu14_soft_image* image);
/* A driver look-up table: 1 and the soft id when the key is found. */
int smu14_lut_find(const smu14_pptable_lut_entry* lut, uint32_t count, uint32_t key, uint32_t* soft_id);
/* Hands out an image as the table the firmware takes: the whole signed image under SCPM; otherwise a
 * signed image from its prefix's end and a table-only image as it is, each as 5812 bytes. 0, or 1 for an
 * image shorter than the table. */
uint32_t smu14_image_as_table(const smu_service_context* context, const smu14_soft_image* image,
                              const uint8_t** data, uint32_t* size);
extern const smu14_pptable_lut_entry smu14_0_3_lut[3];
extern const smu14_pptable_lut_entry smu14_0_2_lut[3];

/* ---- I2C through the firmware (share_14_0_3_table_svc) ---- */
uint32_t smu_14_0_3_i2c_control(smu_service_context* context, void* request);
uint32_t smu_14_0_3_write_i2c_data(smu_service_context* context, uint8_t length, const uint8_t* data);
uint32_t smu_14_0_3_read_i2c_data(smu_service_context* context, uint8_t length, uint8_t* data, uint8_t* count);
uint32_t smu_14_0_3_fill_i2c_commands(smu_service_context* context, uint8_t count, const uint8_t* data,
                                      const uint8_t* flags);
uint32_t smu_14_0_3_collect_i2c_data(smu_service_context* context, uint8_t count, uint8_t* taken, uint8_t* data);
/* Speed code of a bus speed in kHz (0 for 0). */
uint8_t smu14_i2c_speed_code(uint32_t khz);

/* ---- DPM (share_14_0_3_dpm_svc) ---- */
uint32_t smu_14_0_3_dpm_control(smu_service_context* context, uint32_t command, void* request, void* output);
uint32_t smu_14_0_3_convert_clock_type(smu_service_context* context, uint32_t clock_type);
uint32_t smu_14_0_3_can_use_dpm(smu_service_context* context, uint32_t clock_type);
/* request {u32 clock type, u32 kind, u32 frequency} */
uint32_t smu_14_0_3_set_clock_limit(smu_service_context* context, const uint32_t* request);
uint32_t smu_14_0_3_set_default_dpm_tables(smu_service_context* context);
uint32_t smu_14_0_3_set_workload_policy(smu_service_context* context, const uint32_t* request, uint32_t* output);
uint32_t smu_14_0_3_get_dpm_table(smu_service_context* context, const uint32_t* request, uint32_t* output);

/* ---- the SMU 14.0.2 routines (tarsa4x/14_0_2_tarsa44) ---- */
uint32_t smu_14_0_2_core_override_pptable_id(smu_service_context* context);
uint32_t smu_14_0_2_set_soft_table(smu_service_context* context, const void* input);
uint32_t smu_14_0_2_select_soft_pptable(smu_service_context* context, void* input, void* output);

#ifdef __cplusplus
}
#endif

#endif
