/* Public records and entry points of the SMU service library: creation, start, stop, resets, events,
 * controls and the device-interface adapters. */
#ifndef KMD_SRC_SMU_H
#define KMD_SRC_SMU_H

#include "smu_internal.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SMU_INIT_INPUT_SIZE 792u
#define SMU_INIT_OUTPUT_SIZE 80u
#define SMU_ENTRY_TABLE_SLOTS 23

/* Flag byte A of the creation request. */
#define SMU_INIT_A_ALT_FIRMWARE 0x01u
#define SMU_INIT_A_FLAGS2_BIT0 0x02u
#define SMU_INIT_A_DUMMY_BACKEND 0x04u
#define SMU_INIT_A_HOST_OWNS_FEATURES 0x08u
#define SMU_INIT_A_DUMMY_BACKEND2 0x10u
#define SMU_INIT_A_KEEP_FEATURE_BIT28 0x20u
#define SMU_INIT_A_READ_PG_SETTINGS 0x40u
#define SMU_INIT_A_OVERRIDE_LIMITS 0x80u
/* Flag byte B. */
#define SMU_INIT_B_FLAGS2_BIT1 0x01u
#define SMU_INIT_B_SCPM_ALLOWED 0x02u

/* Context flags (smu_service_context.flags / flags2). */
#define SMU_FLAG_DUMMY_BACKEND 0x01u
#define SMU_FLAG_HOST_OWNS_FEATURES 0x02u
#define SMU_FLAG_WATERMARKS_LOADED 0x04u
#define SMU_FLAG_ALT_FIRMWARE 0x08u
#define SMU_FLAG_KEEP_FEATURE_BIT28 0x10u
#define SMU_FLAG_ACTIVITY_MONITOR 0x20u
#define SMU_FLAG_READ_PG 0x40u
#define SMU_FLAG_OVERRIDE_LIMITS 0x80u
#define SMU_FLAG2_SCPM_ALLOWED 0x04u

/* The creation request the caller fills (792 bytes). */
typedef struct {
    uint32_t size;                 /* 792 */
    smu_ip_block_info ip_block;    /* the SMU's IP record (hardware IP 4) */
    uint8_t flags_a;
    uint8_t flags_b;
    uint8_t padding[2];
    smu_device_info device;        /* 80 bytes */
    const cgs_interface* cgs;
    const cos_interface* cos;
} smu_init_input;

typedef struct {
    uint32_t size; /* 80 */
    smu_service_context* context;
    smu_ucode_info ucode;
    smu_signed_pptable_info signed_pptable;
} smu_init_output;

/* The public entry points the start hands to the caller; entries 0 and 15 stay as the caller left them. */
typedef struct {
    void* entries[SMU_ENTRY_TABLE_SLOTS];
} smu_entry_table;

/* A request of the controls taking a command and two words. */
typedef struct {
    uint32_t size;
    uint32_t command;
} smu_reset_record;

/* Lifecycle; results are the library's codes (0 success). */
uint32_t smu_sw_init(const smu_init_input* input, smu_init_output* output);
uint32_t smu_hw_init(smu_service_context* context, void* opaque, smu_entry_table* table);
uint32_t smu_hw_exit(smu_service_context* context);
uint32_t smu_sw_exit(smu_service_context* context);
uint32_t smu_unload(smu_service_context* context);

/* Back-end selection and forwarding. */
uint32_t smu_init_function_pointer_list(smu_service_context* context, uint32_t major, uint32_t minor,
                                        uint32_t revision);
uint32_t smu_internal_sw_init(smu_service_context* context, const smu_init_input* input, smu_init_output* output);
uint32_t smu_internal_hw_init(smu_service_context* context);
uint32_t smu_release_backend(smu_service_context* context);
uint32_t smu_call_internal_hw_exit(smu_service_context* context);

/* Resets and events: each record starts with its size (16, 8 and 16 bytes). */
uint32_t smu_perform_per_engine_reset(smu_service_context* context, const uint32_t* record);
uint32_t smu_perform_full_asic_reset(smu_service_context* context, const uint32_t* record);
uint32_t smu_event_notify(smu_service_context* context, const void* record, uint64_t extra);

/* Controls: null context 1, absent back-end operation 4 (aux control and RAS status: 0). */
uint32_t smu_pennard_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b);
uint32_t smu_thermal_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b);
uint32_t smu_fan_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b);
uint32_t smu_dpm_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b);
uint32_t smu_power_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b);
uint32_t smu_pm_log(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b);
uint32_t smu_ips_control(smu_service_context* context, uint32_t value);
uint32_t smu_azalia_control(smu_service_context* context, uint32_t value);
uint32_t smu_ulv_control(smu_service_context* context, uint32_t value);
uint32_t smu_gfx_off_control(smu_service_context* context, uint32_t value);
uint32_t smu_notify_number_of_displays(smu_service_context* context, uint32_t count);
uint32_t smu_aux_control(smu_service_context* context, uint32_t value);
uint32_t smu_system_features_control(smu_service_context* context, const uint8_t* request);
uint32_t smu_i2c_control(smu_service_context* context, const uint32_t* request);
uint32_t smu_power_feature_caps(smu_service_context* context, void* output);
uint32_t smu_query_ras_status(smu_service_context* context, void* output);
uint32_t smu_pp_table_control(smu_service_context* context, uint32_t command, const void* input, void* output);
uint32_t smu_push_to_stb(smu_service_context* context, uint64_t word);
uint32_t smu_misc_control(smu_service_context* context, uint64_t a, uint64_t b);

/* Writes length bytes to a file; the close result, 0 when the file cannot be opened. */
int smu_dump_to_file(const void* data, uint32_t length, const char* path);

/* Device-interface adapters: true when the library answered 0. */
bool smu_if_sw_init(const smu_init_input* input, smu_init_output* output);
bool smu_if_sw_exit(smu_service_context* context);
bool smu_if_hw_init(smu_service_context* context, void* opaque, smu_entry_table* table);
bool smu_if_enable_features(smu_service_context* context, uint32_t flag);
bool smu_if_get_pptable(smu_service_context* context, void** table, uint32_t* size, uint32_t table_id);
/* Sends a 16-bit message with its parameter through the SMU 11 mailbox, whatever the back end; true
 * when the firmware answered success. */
bool smu_if_send_message(smu_service_context* context, uint16_t message, uint32_t parameter);

#ifdef __cplusplus
}
#endif

#endif
