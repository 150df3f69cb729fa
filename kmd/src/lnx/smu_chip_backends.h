/* Sizes and DPM-table records of the Lin-path SMU layer's chip tables. */
#ifndef KMD_SRC_LNX_SMU_CHIP_BACKENDS_H
#define KMD_SRC_LNX_SMU_CHIP_BACKENDS_H

#include "smu_core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SMU_CHIP24_GAVREL_BYTES 1192u
#define SMU_VYSTRAL_GAVREL_BYTES 1012u
#define SMU_QUESSAL_GAVREL_BYTES 760u
#define SMU_CHIP24_DPM_BYTES 96u
#define SMU_SINGLE_DPM_CONTEXT_BYTES 1500u
#define SMU_DPM_LEVELS 16u

typedef struct {
    uint8_t enabled;
    uint32_t frequency; /* MHz */
    uint32_t spare;
} smu_dpm_level;

typedef struct {
    uint32_t level_count;
    uint32_t soft_min, soft_max, hard_min, hard_max;
    smu_dpm_level levels[SMU_DPM_LEVELS];
} smu_single_dpm_table;

/* Positions of the filled tables among the seven of a Vystral or Quessal DPM context. */
enum { SMU_DPM_SOCCLK = 0, SMU_DPM_GFXCLK = 1, SMU_DPM_UCLK = 2, SMU_DPM_FCLK = 6 };

smu_single_dpm_table* smu_single_dpm_tables(smu_ctx* context);

#ifdef __cplusplus
}
#endif

#endif
