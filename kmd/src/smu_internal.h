/* Records shared by every part of the SMU service library: result codes, the creation records, the
 * per-GPU context, the back-end operation table and the host service tables it reaches the machine by. */
#ifndef KMD_SRC_SMU_INTERNAL_H
#define KMD_SRC_SMU_INTERNAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SMU_RESULT_OK = 0,
    SMU_RESULT_BAD_ARGUMENT = 1,
    SMU_RESULT_FAILED = 2,
    SMU_RESULT_NO_RESPONSE = 3,
    SMU_RESULT_NOT_SUPPORTED = 4,
    SMU_RESULT_INVALID_REQUEST = 5,
};

/* The host tables: a size word (the OS-services table also its version), a handle every operation
 * receives first, then the operation slots (operation n lives in table slot n + 2). */
typedef struct {
    uint64_t slots[39];
} cgs_interface;
typedef struct {
    uint64_t slots[40];
} cos_interface;

#define SMU_CGS_OP(n) ((n) + 2)
#define SMU_COS_OP(n) ((n) + 2)

/* Operation records of the OS-services table. */
typedef struct {
    uint8_t (*condition)(uint64_t argument);
    uint64_t argument;
    uint32_t timeout_ms;
} smu_cos_wait_request;

typedef struct {
    uint32_t kind; /* 13 */
    uint32_t code;
    uint8_t severity;
    uint64_t value;
    const void* data;
    uint32_t length;
} smu_cos_log_record;

typedef struct {
    uint32_t kind;  /* 4 */
    uint32_t width; /* 32 */
    const void* data;
    uint32_t length;
} smu_cos_dump_request;

typedef struct {
    uint32_t words[3]; /* {1, 1, 1} */
} smu_cos_hang_notice;

/* The 688-byte IP record of the SMU block. */
typedef struct {
    uint32_t words[172];
} smu_ip_block_info;

typedef struct {
    uint8_t kind;
    uint8_t unread[15];
    uint64_t pci_device_id;
    uint64_t device_word;
    uint64_t pci_revision_id;
    uint8_t unread2[16];
    uint64_t pci_subsystem_id;
    uint64_t pci_subsystem_vendor_id;
    uint64_t board_control_code;
} smu_device_info;

typedef struct {
    uint8_t present;
    uint32_t version;
    const void* image;
    uint64_t size;
    uint64_t mapping;
} smu_ucode_info;

typedef struct {
    uint8_t present;
    uint8_t is_signed;
    uint32_t version;
    const void* copy;
    uint32_t size;
    uint64_t mapping;
} smu_signed_pptable_info;

#define SMU_HANG_DUMP_WORDS 170
#define SMU_HANG_DUMP_HOST_AREA 55 /* the 64 words the host dump fills start here */
#define SMU_BACKEND_OPS 31

struct smu_service_context;
typedef uint32_t (*smu_backend_op)(struct smu_service_context* context, void* argument);

typedef struct smu_service_context {
    const cgs_interface* cgs;
    const cos_interface* cos;
    uint64_t enabled_features;
    smu_ip_block_info adapter_info;
    smu_device_info device_info;
    uint32_t ip_index;
    uint32_t mmio_limit; /* 0x80000 */
    uint8_t absolute_registers;
    uint8_t flags;
    uint8_t flags2;
    uint64_t disallowed_features;
    uint32_t memory_pool_size;
    uint32_t tools_log_space_size;
    uint32_t log_level;
    uint32_t log_source;
    uint32_t wait_timeout;
    uint32_t run_dc_btc;
    uint32_t disallowed_vbios_fwd_state;
    uint32_t override_uclk_states;
    uint32_t use_dummy_backend;
    uint32_t pmlog_gfxclk_source;
    uint32_t pmlog_pre_ds_workloads_mask;
    uint32_t enable_dummy_pstate_table;
    uint32_t pptable_source;
    uint32_t enable_stb_logging;
    uint32_t ignore_smu_if_version;
    uint32_t enable_jir_pg;
    uint32_t enable_jpeg_pg;
    uint32_t enable_isp_pg;
    uint32_t enable_mmhub_pg;
    uint32_t enable_features_low_mask;
    uint32_t enable_features_high_mask;
    uint32_t enable_sw_gc_bdfw_loading;
    uint32_t basic_feature_set;
    smu_ucode_info ucode_info;
    smu_signed_pptable_info signed_pptable_info;
    uint32_t trace_code;
    uint64_t trace_arg;
    void* smc_tables;
    void* dpm_context;
    void* power_context;
    void* backend_private;
    uint32_t trace_record[4];
    uint32_t trace_fifo_reg;
    uint32_t trace_count;
    uint32_t trace_size;
    void* trace_data;
    uint32_t hang_dump[SMU_HANG_DUMP_WORDS]; /* word 0 is fw_hung */
    void* scratch;
    uint32_t hang_reported;
    uint8_t status;
    uint8_t status2;
    smu_backend_op ops[SMU_BACKEND_OPS];
} smu_service_context;

#define SMU_FW_HUNG(context) ((context)->hang_dump[0])
#define SMU_MMIO_LIMIT 0x80000u
#define SMU_NO_BASE 255u

/* "PP_WaitOnRegisterTimeout" 0 is kept as this, which the host caps at its longest wait. */
#define SMU_WAIT_UNBOUNDED 0xFFFFFFFFu

#ifdef __cplusplus
}
#endif

#endif

#ifndef KMD_SRC_SMU_IP_INDEX_H
#define KMD_SRC_SMU_IP_INDEX_H
#ifdef __cplusplus
extern "C" {
#endif
/* The dense back-end index of an SMU IP version (9.0.0 -> 0 ... 14.0.4 -> 27); 29 for any other. */
uint32_t smu_ip_version_index(uint32_t major, uint32_t minor, uint32_t revision);
#ifdef __cplusplus
}
#endif
#endif
