/* The SMU library's register access over cgs_interface: direct up to mmio_limit, indirect beyond. */
#ifndef KMD_SRC_SMU_CGS_H
#define KMD_SRC_SMU_CGS_H

#include "smu_internal.h"

struct smu_table_descriptor_s;

#ifdef __cplusplus
extern "C" {
#endif

/* The register base table entry of a base number (dword address); 0 beyond the table. */
uint32_t smu_cgs_register_base(const smu_service_context* context, uint32_t base_index);
uint32_t smu_cgs_read_register(smu_service_context* context, uint32_t reg, uint32_t base_index, uint32_t ip_id,
                               uint32_t aperture);
void smu_cgs_write_register(smu_service_context* context, uint32_t reg, uint32_t value, uint32_t base_index,
                            uint32_t ip_id, uint32_t aperture);

/* Reads size bytes of a VBIOS data table into buffer: 0, or 2 when the host has no such table. */
uint32_t smu_cgs_read_data_table(smu_service_context* context, uint32_t table, void* buffer, uint32_t size);

/* The host's domain code of a library memory domain (1 -> 0 frame buffer, 2 -> 1, 3 -> 2 GART, 4 -> 3),
 * 0xFFFFFFFF for any other. */
uint32_t smu_cgs_domain_code(uint32_t domain);
/* GPU memory through cgs_interface: 0, or 2 with the "swSMU can't ..." assertion. */
uint32_t smu_cgs_alloc_memory(smu_service_context* context, uint64_t size, uint32_t alignment, uint32_t domain,
                              uint64_t* gpu_address, uint64_t* cpu_address, uint64_t* handle);
/* Copies the descriptor's CPU image to its GPU memory; the host takes the CPU image back with it, so the
 * descriptor's CPU address is cleared. An empty slot means nothing to do. */
uint32_t smu_cgs_flush_gpu_memory(smu_service_context* context, struct smu_table_descriptor_s* descriptor);
uint32_t smu_cgs_release_memory(smu_service_context* context, uint64_t cpu_address, uint64_t size,
                                uint32_t domain, uint64_t gpu_address, uint64_t handle);
uint32_t smu_execute_vbios_cmd_table(smu_service_context* context, uint32_t table, void* arguments, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
