/* The SMU 13.0.7 back end: the 13.0.0 routines with 13.0.7's names, texts, registers and differences. */
#ifndef KMD_SRC_SMU_13_0_7_BACKEND_H
#define KMD_SRC_SMU_13_0_7_BACKEND_H

#include "../13_0_0_tarsa31_common/smu_13_0_backend.h"

#ifdef __cplusplus
extern "C" {
#endif

uint32_t smu_13_0_7_send_msg(smu_service_context* context, uint32_t message);
uint32_t smu_13_0_7_send_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter);
uint32_t smu_13_0_7_read_arg(smu_service_context* context, uint32_t* value);
uint8_t smu_13_0_7_wait_for_response(uint64_t context);
uint32_t smu_13_0_7_core_sw_init(smu_service_context* context, const void* input, void* output);
uint32_t smu_13_0_7_core_hw_init(smu_service_context* context, void* argument);
uint32_t smu_13_0_7_core_sw_exit(smu_service_context* context, void* argument);
uint32_t smu_13_0_7_core_hw_exit(smu_service_context* context, void* argument);
uint32_t smu_13_0_7_soft_table_control(smu_service_context* context, uint32_t command, const void* input,
                                       void* output, uint32_t caller_kind);
uint32_t smu_13_0_7_system_features_control(smu_service_context* context, void* request);
uint32_t smu_13_0_7_check_fw_status(smu_service_context* context);
uint32_t smu_13_0_7_read_smc_table(smu_service_context* context, uint32_t id);
uint32_t smu_13_0_7_write_smc_table(smu_service_context* context, uint32_t id);
/* The signed-pptable load its software start does not call: source 1 only, the slot-8 answer directly. */
uint32_t smu_13_0_7_load_signed_pptable(smu_service_context* context);

uint32_t smu_13_0_7_initialize_smc_tables(smu_service_context* context);
uint32_t smu_13_0_7_initialize_activity_monitor_coeff_table(smu_service_context* context);
uint32_t smu_13_0_7_free_smc_tables(smu_service_context* context);
uint32_t smu_13_0_7_check_pptable(smu_service_context* context);
uint32_t smu_13_0_7_trace_buffer_init(smu_service_context* context);
uint32_t smu_13_0_7_collect_tracebuffer_info(smu_service_context* context);
uint32_t smu_13_0_7_read_stb_fifo(smu_service_context* context);
uint32_t smu_13_0_7_read_stb_dram(smu_service_context* context);
uint32_t smu_13_0_7_push_to_stb(smu_service_context* context, uint32_t value);
bool smu_13_0_7_fw_alive(smu_service_context* context);
uint32_t smu_13_0_7_full_asic_reset(smu_service_context* context, const uint32_t* request);
uint32_t smu_13_0_7_fullscreen_event(smu_service_context* context, uint32_t event);
uint32_t smu_13_0_7_set_features_by_mask(smu_service_context* context, uint8_t enable, uint64_t mask);
uint32_t smu_13_0_7_notify_memory_pool(smu_service_context* context);
uint32_t smu_13_0_7_notify_tools_log(smu_service_context* context);
uint32_t smu_13_0_7_send_message_46(smu_service_context* context);
uint32_t smu_13_0_7_query_status_bit(smu_service_context* context);
bool smu_13_0_7_if_disable_features(smu_service_context* context);
void smu_13_0_7_install_ops(smu_service_context* context);

#ifdef __cplusplus
}
#endif

#endif
