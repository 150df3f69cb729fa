/* SMU 14.0.2 pptable-id override: the 14.0.2 driver look-up table and its fall-back id. */
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../14_0_3_tarsa48_common/smu_14_0_3_internal.h"

static const char kFile[] = "src/tarsa4x/14_0_2_tarsa44/smu_14_0_2_core";

const smu14_pptable_lut_entry smu14_0_2_lut[3] = {{4359, 43591}, {9944, 99441}, {0, 43591}};

#define SMU14_0_2_FALLBACK_PPTABLE_ID 9944u

uint32_t smu_14_0_2_core_override_pptable_id(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_OK;
    uint32_t soft = 0;
    if (context->pptable_source == 1) {
        if (smu14_lut_find(smu14_0_2_lut, 3, tables->pptable_id, &soft)) {
            tables->pptable_id = soft;
        } else {
            smu_assert(context, 0, "smu_14_0_2_core_override_pptable_id", kFile, 37,
                       "smu_14_0_2_core_override_pptable_id failed to find pptable from driver LUT!\n");
            tables->pptable_id = SMU14_0_2_FALLBACK_PPTABLE_ID;
        }
    } else if (context->pptable_source > 4) {
        if (smu14_lut_find(smu14_0_2_lut, 3, context->pptable_source, &soft))
            tables->pptable_id = soft;
        else
            smu_assert(context, 0, "smu_14_0_2_core_override_pptable_id", kFile, 57,
                       "smu_14_0_2_core_override_pptable_id failed to find pptable from driver LUT!\n");
    }
    return SMU_RESULT_OK;
}
