/* Records of the GC service library: the creation records, the per-GPU context with its per-version
 * operation table, and the service wrappers every part of the library reaches the machine through. */
#ifndef KMD_SRC_GC_INTERNAL_H
#define KMD_SRC_GC_INTERNAL_H

#include "smu_internal.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GC_INIT_INPUT_SIZE 736u
#define GC_INIT_OUTPUT_SIZE 2128u
#define GC_IP_ID 11u

/* Statuses inside the library. */
enum {
    GC_OK = 0,
    GC_BAD_INTERFACE = 1,
    GC_FAILED = 2,
    GC_RLC_DISABLED = 3,
    GC_BUFFER_TOO_SMALL = 4,
};

#define GC_VERSION(major, minor, revision) (((uint32_t)(major) << 16) | ((uint32_t)(minor) << 8) | (uint32_t)(revision))

/* The creation request (736 bytes). */
typedef struct {
    uint32_t size;
    smu_ip_block_info ip_block; /* the GC's IP record (hardware IP 11) */
    uint32_t zero;
    const cgs_interface* cgs;
    const cos_interface* cos;
    uint8_t unused[24];
} gc_init_input;

typedef struct {
    uint32_t size; /* 2128 */
    struct gc_context* context;
    uint8_t unused[2112];
} gc_init_output;

struct gc_context;
typedef uint32_t (*gc_op)(struct gc_context* context);
typedef uint32_t (*gc_control_op)(struct gc_context* context, uint8_t enable);

typedef uint32_t (*gc_csb_info_op)(struct gc_context* context, uint32_t low, uint32_t high, uint32_t length);

typedef struct {
    gc_csb_info_op init_csb_info;
    gc_op setup_rlc;
    gc_op enter_rlc_safe_mode;
    gc_op exit_rlc_safe_mode;
    gc_op tmz_config;
    gc_op enable_qos_measurement;
    gc_op set_clock_gating_feature_flag;
    gc_op program_cp_arch_select;
    gc_control_op control_power_features;
    gc_control_op control_power_gating;
    gc_op force_enable_spp;
    gc_op enable_spi_wave_throttle;
} gc_ip_funcs;

/* The clear-state buffer: allocated when the GPU address is set; the CPU address is the host's mirror
 * until the first flush hands it back. */
typedef struct {
    uint64_t gpu_address;
    void* cpu_address;
    uint64_t size;
    uint64_t handle;
} gc_csb_buffer;

#define GC_STATE_IN_SAFE_MODE 0x01u

typedef struct gc_context {
    const cgs_interface* cgs;
    const cos_interface* cos;
    smu_ip_block_info ip;
    uint8_t qos_measurement;
    uint8_t power_gating;
    uint8_t force_spp;
    uint8_t spi_wave_throttle;
    gc_csb_buffer csb;
    uint8_t state;
    uint32_t gc_cg_feature_mask;
    gc_ip_funcs funcs;
} gc_context;

/* The record the register poll checks read. */
typedef struct {
    gc_context* context;
    uint32_t address;
    uint32_t mask;
    uint32_t shift;
    uint32_t expected;
} gc_poll_record;

/* Entry points. */
bool gc_sw_init(const gc_init_input* input, gc_init_output* output);
void gc_set_config_flags(gc_context* context, uint64_t qos_and_spi, uint32_t spp);
bool gc_hw_init(gc_context* context);
bool gc_enable_clock_gating(gc_context* context, uint32_t flags, uint8_t enable);
uint32_t gc_sw_fini(gc_context* context);

uint32_t gc_init_function_pointer_list(gc_context* context, uint32_t version);
uint32_t gc_ip_version(const gc_context* context);
/* The dword address of segment:offset of instance 0; 0xFFFFFFFF without an IP record. */
uint32_t gc_reg_offset(const smu_ip_block_info* ip, uint32_t segment, uint32_t offset);
uint32_t gc_program_golden_settings(gc_context* context);
uint32_t gc_apply_golden_list(gc_context* context, const uint32_t* list);

/* Service wrappers (gc_cgs). */
uint32_t gc_cgs_read_register(gc_context* context, uint32_t address, uint32_t ip_id);
void gc_cgs_write_register(gc_context* context, uint32_t address, uint32_t value, uint32_t ip_id);
void gc_cgs_write_register_ext(gc_context* context, uint32_t address, uint32_t value, uint32_t ip_id);
uint32_t gc_cgs_read_register_ext2(gc_context* context, uint32_t address, uint32_t ip_id, uint32_t form);
void gc_cgs_write_register_ext2(gc_context* context, uint32_t address, uint32_t value, uint32_t ip_id, uint32_t form);
const uint32_t* gc_cgs_query_golden_settings(gc_context* context, uint32_t ip_id, uint32_t major, uint32_t minor);
void* gc_alloc_sys_mem(const cos_interface* cos, uint64_t size);
uint32_t gc_free_sys_mem(const cos_interface* cos, void* address);
uint32_t gc_zero_mem(const cos_interface* cos, void* address, uint32_t size);
uint32_t gc_wait_for(gc_context* context, uint8_t (*condition)(uint64_t), uint64_t argument, uint32_t timeout_ms);
uint32_t gc_read_config_setting(gc_context* context, const char* name, uint32_t* value, uint32_t default_value);
void gc_log(const gc_context* context, uint32_t level, const char* function, const char* file, int line,
            const char* message);

/* Segment:offset register helpers over the plain, second and third forms. */
uint32_t gc_read(gc_context* context, uint32_t segment, uint32_t offset);
void gc_write(gc_context* context, uint32_t segment, uint32_t offset, uint32_t value);
void gc_write_ext(gc_context* context, uint32_t segment, uint32_t offset, uint32_t value);
uint32_t gc_read_ext2(gc_context* context, uint32_t segment, uint32_t offset);
void gc_write_ext2(gc_context* context, uint32_t segment, uint32_t offset, uint32_t value);

/* Optional features. */
uint32_t gc_tmz_config_10_1(gc_context* context);
uint32_t gc_program_cp_arch_select_11_0(gc_context* context);
uint32_t gc_enable_qos_measurement_11_0(gc_context* context);
uint32_t gc_enable_spi_wave_throttle_11_0(gc_context* context);
uint32_t gc_force_enable_spp_11_0(gc_context* context);

/* RLC set-up and safe mode (per version). */
uint8_t gc_check_register_equal(uint64_t record);
uint8_t gc_check_register_equal_ext(uint64_t record);
uint32_t gc_init_csb_info_9_0(gc_context* context, uint32_t low, uint32_t high, uint32_t length);
uint32_t gc_init_csb_info_10_1(gc_context* context, uint32_t low, uint32_t high, uint32_t length);
uint32_t gc_init_csb_info_10_3_1(gc_context* context, uint32_t low, uint32_t high, uint32_t length);
uint32_t gc_init_csb_info_11_0_2(gc_context* context, uint32_t low, uint32_t high, uint32_t length);
uint32_t gc_init_csb_info_11_0_3(gc_context* context, uint32_t low, uint32_t high, uint32_t length);
uint32_t gc_init_csb_info_11_5(gc_context* context, uint32_t low, uint32_t high, uint32_t length);
uint32_t gc_init_csb_info_12_0(gc_context* context, uint32_t low, uint32_t high, uint32_t length);
uint32_t gc_setup_rlc_9_0(gc_context* context);
uint32_t gc_setup_rlc_10_1(gc_context* context);
uint32_t gc_setup_rlc_10_3_1(gc_context* context);
uint32_t gc_setup_rlc_11_0(gc_context* context);
uint32_t gc_setup_rlc_11_0_1(gc_context* context);
uint32_t gc_setup_rlc_11_0_2(gc_context* context);
uint32_t gc_setup_rlc_11_0_3(gc_context* context);
uint32_t gc_setup_rlc_11_5(gc_context* context);
uint32_t gc_setup_rlc_12_0(gc_context* context);
uint32_t gc_enter_rlc_safe_mode_10_1(gc_context* context);
uint32_t gc_exit_rlc_safe_mode_10_1(gc_context* context);
uint32_t gc_enter_rlc_safe_mode_10_3(gc_context* context);
uint32_t gc_exit_rlc_safe_mode_10_3(gc_context* context);
uint32_t gc_enter_rlc_safe_mode_10_3_1(gc_context* context);
uint32_t gc_exit_rlc_safe_mode_10_3_1(gc_context* context);
uint32_t gc_enter_rlc_safe_mode_11_0(gc_context* context);
uint32_t gc_exit_rlc_safe_mode_11_0(gc_context* context);
uint32_t gc_enter_rlc_safe_mode_11_0_1(gc_context* context);
uint32_t gc_exit_rlc_safe_mode_11_0_1(gc_context* context);
uint32_t gc_enter_rlc_safe_mode_11_0_2(gc_context* context);
uint32_t gc_exit_rlc_safe_mode_11_0_2(gc_context* context);
uint32_t gc_enter_rlc_safe_mode_11_0_3(gc_context* context);
uint32_t gc_exit_rlc_safe_mode_11_0_3(gc_context* context);
uint32_t gc_enter_rlc_safe_mode_11_5(gc_context* context);
uint32_t gc_exit_rlc_safe_mode_11_5(gc_context* context);

/* Clock and power gating (per version). */
uint32_t gc_control_power_features_10_1(gc_context* context, uint8_t enable);
uint32_t gc_control_power_features_10_3_1(gc_context* context, uint8_t enable);
uint32_t gc_control_power_gating_10_3_1(gc_context* context, uint8_t enable);
uint32_t gc_control_power_features_11_0(gc_context* context, uint8_t enable);
uint32_t gc_control_power_features_11_0_1(gc_context* context, uint8_t enable);
uint32_t gc_control_power_features_11_0_3(gc_context* context, uint8_t enable);
uint32_t gc_control_power_features_11_5(gc_context* context, uint8_t enable);
uint32_t gc_control_power_features_12_0(gc_context* context, uint8_t enable);
uint32_t gc_set_clock_gating_feature_flag_12_0(gc_context* context);

/* Clear-state buffer (gc_csb_init). */
typedef struct {
    uint32_t code;
    uint32_t parameter;
} gc_csb_hc_record;
uint32_t gc_init_csb_lib(gc_context* context);
uint32_t gc_release_csb_buffer(gc_context* context);
uint32_t gc_csb_get_size(uint16_t interface_version, const gc_csb_hc_record* record, uint32_t flags, uint32_t* size);
uint32_t gc_csb_fill(uint16_t interface_version, const gc_csb_hc_record* record, uint32_t flags, uint32_t buffer_size,
                     void* buffer);
/* The hc code of a GC version (0 for none). */
uint32_t gc_csb_hc_code(uint32_t version);

#ifdef __cplusplus
}
#endif

#endif
