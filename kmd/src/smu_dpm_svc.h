/* The DPM context of the SMU library: the clock table with each clock type's limits and the limits last
 * sent to the firmware. */
#ifndef KMD_SRC_SMU_DPM_SVC_H
#define KMD_SRC_SMU_DPM_SVC_H

#include "smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SMU_CLOCK_TYPES 18u

/* One clock type (44 bytes). */
typedef struct {
    uint32_t supported;
    uint32_t minimum;
    uint32_t maximum;
    uint32_t third_limit;
    uint32_t soft_min;
    uint32_t soft_max;
    uint32_t hard_min;
    uint32_t hard_max;
    uint32_t spare[3];
} smu_clock_entry;

typedef struct {
    smu_clock_entry* clocks;
    uint32_t workload_mask;
    uint32_t dcefclk;
    uint32_t clock_count;
} smu_dpm_context;

#define SMU_DPM_CONTEXT(context) ((smu_dpm_context*)(context)->dpm_context)

/* Limit kinds of the cache and of the firmware's limit messages. */
enum { SMU_SOFT_MIN = 0, SMU_SOFT_MAX = 1, SMU_HARD_MIN = 2, SMU_HARD_MAX = 3 };

/* Creates the DPM context with a copy of the back end's initial clock table (size bytes). */
uint32_t smu_dpm_svc_initialize_dpm_context(smu_service_context* context, const void* clock_table, uint32_t size);
uint32_t smu_dpm_svc_destroy_dpm_context(smu_service_context* context);
/* The entry of a supported clock type, else 4. */
uint32_t smu_dpm_svc_get_clock_entry(smu_service_context* context, uint32_t clock_type, smu_clock_entry** entry);
/* The cached limit of a kind (soft or hard, minimum or maximum) in a clock entry; null for any other kind. */
uint32_t* smu_dpm_svc_cached_limit(smu_clock_entry* entry, uint32_t kind);
uint32_t smu_dpm_svc_clk_update_cache(smu_service_context* context, uint32_t clock_type, uint32_t kind,
                                      uint32_t value);
/* request {clock type, kind} -> limits {minimum, third limit for kind 1 else maximum}. */
uint32_t smu_dpm_svc_get_pptable_clock_limits(smu_service_context* context, const uint32_t* request,
                                              uint32_t* limits);

#ifdef __cplusplus
}
#endif

#endif
