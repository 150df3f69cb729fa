/* The SMU library's register access over cgs_interface: direct up to mmio_limit, indirect beyond. */
#ifndef KMD_SRC_SMU_CGS_H
#define KMD_SRC_SMU_CGS_H

#include "smu_internal.h"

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

#ifdef __cplusplus
}
#endif

#endif
