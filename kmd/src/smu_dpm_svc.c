/* DPM context services shared by the SMU back ends. */
#include "smu_dpm_svc.h"

#include "smu_cos.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/smu_dpm_svc";

uint32_t smu_dpm_svc_initialize_dpm_context(smu_service_context* context, const void* clock_table, uint32_t size)
{
    if (!context || !clock_table || size == 0)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_dpm_context* dpm = NULL;
    if (smu_alloc(context, sizeof *dpm, 2, (void**)&dpm) != SMU_RESULT_OK || !dpm) {
        smu_assert(context, 0, "smu_dpm_svc_initialize_dpm_context", kFile, __LINE__,
                   "Failed to allocate memory for dpm_context \n");
        return SMU_RESULT_FAILED;
    }
    memset(dpm, 0, sizeof *dpm);
    void* clocks = NULL;
    if (smu_alloc(context, size, 2, &clocks) != SMU_RESULT_OK || !clocks) {
        smu_assert(context, 0, "smu_dpm_svc_initialize_dpm_context", kFile, __LINE__,
                   "Failed to allocate memory for dpm_context clock_lut. \n");
        smu_free(context, dpm);
        return SMU_RESULT_FAILED;
    }
    memcpy(clocks, clock_table, size);
    dpm->clocks = (smu_clock_entry*)clocks;
    dpm->clock_count = size / (uint32_t)sizeof(smu_clock_entry);
    context->dpm_context = dpm;
    return SMU_RESULT_OK;
}

uint32_t smu_dpm_svc_destroy_dpm_context(smu_service_context* context)
{
    smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
    if (!dpm)
        return SMU_RESULT_OK;
    uint32_t result = SMU_RESULT_OK;
    if (smu_free(context, dpm->clocks) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_dpm_svc_destroy_dpm_context", kFile, __LINE__,
                   "DPM context clock_lut memory was not released!");
        result = SMU_RESULT_FAILED;
    }
    if (smu_free(context, dpm) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_dpm_svc_destroy_dpm_context", kFile, __LINE__,
                   "DPM context memory was not released!");
        result = SMU_RESULT_FAILED;
    }
    context->dpm_context = NULL;
    return result;
}

uint32_t smu_dpm_svc_get_clock_entry(smu_service_context* context, uint32_t clock_type, smu_clock_entry** entry)
{
    const smu_dpm_context* dpm = context ? SMU_DPM_CONTEXT(context) : NULL;
    if (!dpm || !dpm->clocks || clock_type >= dpm->clock_count || !dpm->clocks[clock_type].supported)
        return SMU_RESULT_NOT_SUPPORTED;
    if (entry)
        *entry = &dpm->clocks[clock_type];
    return SMU_RESULT_OK;
}

uint32_t* smu_dpm_svc_cached_limit(smu_clock_entry* entry, uint32_t kind)
{
    switch (kind) {
    case SMU_SOFT_MIN:
        return &entry->soft_min;
    case SMU_SOFT_MAX:
        return &entry->soft_max;
    case SMU_HARD_MIN:
        return &entry->hard_min;
    case SMU_HARD_MAX:
        return &entry->hard_max;
    default:
        return NULL;
    }
}

uint32_t smu_dpm_svc_clk_update_cache(smu_service_context* context, uint32_t clock_type, uint32_t kind,
                                      uint32_t value)
{
    smu_clock_entry* entry = NULL;
    uint32_t result = smu_dpm_svc_get_clock_entry(context, clock_type, &entry);
    if (result == SMU_RESULT_OK) {
        uint32_t* cached = smu_dpm_svc_cached_limit(entry, kind);
        if (cached) {
            *cached = value;
        } else {
            smu_assert(context, 0, "smu_dpm_svc_clk_update_cache", kFile, __LINE__,
                       "swSMU cannot cache this clk limit type!");
            result = SMU_RESULT_NOT_SUPPORTED;
        }
    }
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_dpm_svc_clk_update_cache", kFile, __LINE__, "swSMU failed to get clk frequency!");
    return result;
}

uint32_t smu_dpm_svc_get_pptable_clock_limits(smu_service_context* context, const uint32_t* request,
                                              uint32_t* limits)
{
    smu_clock_entry* entry = NULL;
    if (!request || !limits || smu_dpm_svc_get_clock_entry(context, request[0], &entry) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_dpm_svc_get_pptable_clock_limits", kFile, __LINE__,
                   "swSMU failed to retrieve pptable clock limits!");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    limits[0] = entry->minimum;
    limits[1] = request[1] == 1 ? entry->third_limit : entry->maximum;
    return SMU_RESULT_OK;
}
