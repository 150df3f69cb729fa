/* SMU 14.0.2 built-in soft pptables: set by pptable id and handed out by id. Its 5692-byte table is
 * shorter than the table the plain (non-SCPM) firmware takes and is only used whole, under SCPM. */
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../14_0_3_tarsa48_common/smu_14_0_3_internal.h"

#include <stddef.h>

static const char kFile[] = "src/tarsa4x/14_0_2_tarsa44/smu_14_0_2_table_svc";

static const smu14_soft_image kGetImages[] = {
    {{43591, 0}, 43591, SMU14_SIGNED_IMAGE_BYTES},
    {{43592, 0}, 43592, SMU14_SIGNED_IMAGE_BYTES},
    {{43593, 0}, 43593, SMU14_SIGNED_IMAGE_BYTES},
    {{99441, 0}, 99441, SMU14_0_2_SHORT_IMAGE_BYTES},
};
static const smu14_soft_image kSetImages[] = {
    {{4359, 43591}, 43591, SMU14_SIGNED_IMAGE_BYTES},
    {{9944, 0}, 99441, SMU14_0_2_SHORT_IMAGE_BYTES},
};

uint32_t smu_14_0_2_set_soft_table(smu_service_context* context, const void* input)
{
    const smu14_soft_table_request* request = (const smu14_soft_table_request*)input;
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !request || request->flag != 0 || tables->pptable_id == 0)
        return SMU_RESULT_NOT_SUPPORTED;
    const smu14_soft_image* image =
        smu14_find_soft_image(kSetImages, sizeof kSetImages / sizeof kSetImages[0], tables->pptable_id);
    if (!smu14_soft_image_bytes(image)) {
        if (context->pptable_source == 1 || context->pptable_source > 4)
            smu_assert(context, 0, "smu_14_0_2_set_soft_table", kFile, 56,
                       "smu_14_0_2_set_soft_table does not have an valid pptable_id to override!\n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    const uint8_t* data = NULL;
    uint32_t size = 0;
    if (smu14_image_as_table(context, image, &data, &size) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_14_0_2_set_soft_table", kFile, 66,
                   "soft gavrel table size is less than sizeof(struct smu_14_0__gavrel_table)!\n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    return smu_svc_set_pptable(context, data, size);
}

uint32_t smu_14_0_2_select_soft_pptable(smu_service_context* context, void* input, void* output)
{
    smu14_soft_table_request* request = (smu14_soft_table_request*)input;
    smu14_soft_table_result* out = (smu14_soft_table_result*)output;
    uint32_t soft = 0;
    if (context->pptable_source == 1) {
        if (smu14_lut_find(smu14_0_2_lut, 3, request->pptable_id, &soft))
            request->pptable_id = soft;
    } else if (context->pptable_source > 4) {
        if (smu14_lut_find(smu14_0_2_lut, 3, context->pptable_source, &soft))
            request->pptable_id = soft;
    } else {
        return SMU_RESULT_BAD_ARGUMENT;
    }
    const smu14_soft_image* image =
        smu14_find_soft_image(kGetImages, sizeof kGetImages / sizeof kGetImages[0], request->pptable_id);
    const uint8_t* data = NULL;
    uint32_t size = 0;
    if (!smu14_soft_image_bytes(image) || smu14_image_as_table(context, image, &data, &size) != SMU_RESULT_OK)
        return SMU_RESULT_BAD_ARGUMENT;
    out->table = data;
    out->table_size = size;
    return SMU_RESULT_OK;
}
