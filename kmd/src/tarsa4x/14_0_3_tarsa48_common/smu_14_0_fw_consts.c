/* SMU 14.0.2 and 14.0.3 firmware images and the 14.0.2 interface version. */
#include "../../smu_fw_consts.h"

uint32_t smu_14_0_2_get_ucode_consts(smu_service_context* context, void* output)
{
    (void)context;
    return smu_fill_ucode_consts(output, 0x00664000u, 327168u);
}

uint32_t smu_14_0_3_get_ucode_consts(smu_service_context* context, void* output)
{
    (void)context;
    return smu_fill_ucode_consts(output, 0x00684600u, 326656u);
}

uint32_t smu_14_0_2_iface_version_ok(smu_service_context* context, uint32_t value)
{
    (void)context;
    return value == 50 ? SMU_RESULT_OK : SMU_RESULT_FAILED;
}
