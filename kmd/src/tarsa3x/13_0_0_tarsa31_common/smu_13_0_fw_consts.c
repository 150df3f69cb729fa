/* SMU 13.0.0 and 13.0.10 firmware images and the 13.0.10 interface version. */
#include "../../smu_fw_consts.h"

#define SMU_13_0_IMAGE_BYTES 261632u

uint32_t smu_13_0_0_get_ucode_consts(smu_service_context* context, void* output)
{
    (void)context;
    return smu_fill_ucode_consts(output, 0x004E8000u, SMU_13_0_IMAGE_BYTES);
}

uint32_t smu_13_0_10_get_ucode_consts(smu_service_context* context, void* output)
{
    (void)context;
    return smu_fill_ucode_consts(output, 0x00505300u, SMU_13_0_IMAGE_BYTES);
}

uint32_t smu_13_0_10_iface_version_ok(smu_service_context* context, uint32_t value)
{
    (void)context;
    return value == 64 ? SMU_RESULT_OK : SMU_RESULT_FAILED;
}
