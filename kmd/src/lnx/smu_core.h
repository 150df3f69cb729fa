/* The Lin-path SMU core: binding of the per-version and per-chip operation tables, start-up, DPM control,
 * single messages, table memory and transfers. Operations answer 0 or a negative error. */
#ifndef KMD_SRC_LNX_SMU_CORE_H
#define KMD_SRC_LNX_SMU_CORE_H

#include "smu_lnx.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*smu_step_fn)(smu_ctx* context);

/* The firmware-generic steps of one SMU version; a null entry is skipped and counts as success. */
typedef struct smu_common_ops {
    smu_step_fn init_smc_tables;
    smu_step_fn fini_smc_tables;
    smu_step_fn init_power;
    smu_step_fn fini_power;
    smu_step_fn check_firmware_status;
    smu_step_fn setup_gavrel_table;
    smu_step_fn read_bootup_values;
    smu_step_fn read_bootup_clocks;
    smu_step_fn parse_gavrel_table;
    smu_step_fn check_driver_if_version;
    smu_step_fn write_gavrel_table;
    smu_step_fn apply_boot_dcefclk;
    smu_step_fn send_tool_table_address;
    int (*features_control)(smu_ctx* context, uint8_t enable);
    int (*send_message)(smu_ctx* context, uint32_t generic);
    int (*send_message_with_arg)(smu_ctx* context, uint32_t generic, uint32_t argument);
    int (*read_argument)(smu_ctx* context, uint32_t* value);
    smu_step_fn set_display_count;
    smu_step_fn send_allowed_mask;
    int (*read_enabled_mask)(smu_ctx* context, uint32_t* words, uint32_t count);
    int (*get_power_limit)(smu_ctx* context, uint32_t* limit, uint8_t cached);
    smu_step_fn init_max_sustainable_clocks;
    int (*set_dcefclk_divider)(smu_ctx* context, uint32_t clock_mhz);
    int (*get_builtin_gavrel_table)(smu_ctx* context, const void** table, uint32_t* size, uint32_t id);
} smu_common_ops;

extern const smu_common_ops smu11_common_ops;
extern const smu_common_ops smu13_common_ops;

/* Chip bindings: each stores its table, the expected driver interface version and the table count. */
void smu_set_chip_ops_24(smu_ctx* context);
void smu_set_chip_ops_vystral(smu_ctx* context);
void smu_set_chip_ops_quessal(smu_ctx* context);
void smu_set_chip_ops_26(smu_ctx* context);

/* Asic type of an SMU IP version (major << 16 | minor << 8 | revision); 0 for a version not served. */
uint32_t smu_asic_type_of_version(uint32_t version);

/* Entry operations of the SMU interface. */
int smu_early_setup(smu_dev* device);
bool smu_start(smu_ctx* context, void* unused0, void* unused1);
bool smu_destroy(smu_ctx* context);
bool smu_core_dpm_control(smu_ctx* context, uint8_t enable);
bool smu_send_message(smu_ctx* context, uint16_t generic, uint32_t argument);
bool smu_get_builtin_gavrel_table(smu_ctx* context, const void** table, uint32_t* size, uint32_t id);

int smu_soft_init(smu_ctx* context);
int smu_hard_init(smu_ctx* context);
int smu_soft_fini(smu_ctx* context);
int smu_startup_sequence(smu_ctx* context, bool first_start);

/* Services for the back ends. */
int smu_table_transfer(smu_ctx* context, uint32_t generic_table, void* buffer, bool to_smu);
bool smu_test_feature(smu_ctx* context, uint32_t generic_feature);
int smu_read_vbios_table(smu_ctx* context, uint32_t table, void* buffer, uint32_t capacity, uint16_t* size);
int smu_read_vbios_table_part(smu_ctx* context, uint32_t table, void* buffer, uint32_t bytes);
int smu_execute_command_table(smu_ctx* context, uint32_t table, void* parameters, uint16_t size);
int smu_cgs_allocate_gpu_memory(smu_dev* device, uint64_t size, uint32_t alignment, uint32_t domain,
                                void** host_mirror, uint64_t* gpu_address, uint64_t* release_key);
void smu_cgs_release_gpu_memory(void* host_mirror, uint64_t gpu_address, uint64_t release_key, uint64_t size,
                                smu_dev* device);
int smu_cgs_copy_sys_gpu_memory(smu_ctx* context, uint64_t gpu_address, const void* buffer, uint64_t size);

/* Process-local mutexes of the context. */
void* smu_mutex_create(void);
void smu_mutex_destroy(void* mutex);
void smu_mutex_lock(void* mutex);
void smu_mutex_unlock(void* mutex);

#ifdef __cplusplus
}
#endif

#endif

#ifndef KMD_SRC_LNX_SMU_CORE_CREATE_H
#define KMD_SRC_LNX_SMU_CORE_CREATE_H
#ifdef __cplusplus
extern "C" {
#endif

#define SMU_LNX_CREATE_REQUEST_SIZE 712u
#define SMU_LNX_CREATE_RESULT_SIZE 16u

/* The context request of the SMU interface: the SMU block's IP record and the CGS services table. */
typedef struct {
    uint32_t size; /* SMU_LNX_CREATE_REQUEST_SIZE */
    uint32_t ip_record[172];
    uint32_t reserved0;
    const cgs_services* cgs;
    uint8_t reserved1[8];
} smu_lnx_create_request;

typedef struct {
    uint32_t size; /* SMU_LNX_CREATE_RESULT_SIZE */
    smu_ctx* context;
} smu_lnx_create_result;

/* Creates the device record and context for the SMU IP version of the record (asic types 23-26), binds
 * the tables; false, with nothing kept, for a wrong tag, a version not served or a failed binding. */
bool smu_create_context(const smu_lnx_create_request* request, smu_lnx_create_result* result);

#ifdef __cplusplus
}
#endif
#endif
