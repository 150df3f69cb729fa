/* SMU 13.0.7 firmware image. */
#include "../../smu_fw_consts.h"

uint32_t smu_13_0_7_get_ucode_consts(smu_service_context* context, void* output)
{
    (void)context;
    return smu_fill_ucode_consts(output, 0x00525C00u, 261632u);
}
