/* The SMU 11.0.7 back end's software and hardware starts, its firmware constants and its installer:
 * the firmware is checked for having loaded and for speaking interface version 65. */
#include "../../smu.h"
#include "../../smu_backends.h"
#include "../../smu_cgs.h"
#include "../../smu_cos.h"
#include "../../smu_fw_consts.h"
#include "../../tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "smu_11_0_7_mailbox.h"

#include <stddef.h>

static const char kCore[] = "src/tarsa2x/11_0_7_tarsa21_common/share_11_0_7_core";
static const char kFw[] = "src/tarsa2x/11_0_7_tarsa21_common/share_11_0_7_fw";

#define SMU_11_0_7_IMAGE_BYTES 0x3B200u
#define SMU_11_0_7_IMAGE_VERSION 0x003A5800u
#define SMU_11_0_7_INTERFACE_VERSION 65u
#define SMU_TARSA21_FAMILY 3u
#define MP1_FIRMWARE_FLAGS 0x3010024u
#define MP1_APERTURE 0x3B00000u
#define MSG_GET_INTERFACE_VERSION 0x03

uint32_t smu_11_0_7_system_features_control(smu_service_context* context, void* argument);

typedef struct {
    uint32_t version;
    uint32_t size;
    const void* image;
} smu_ucode_consts;

static uint32_t smu_11_0_7_get_ucode_consts(smu_service_context* context, void* argument)
{
    (void)context;
    smu_ucode_consts* out = (smu_ucode_consts*)argument;
    if (!out)
        return SMU_RESULT_FAILED;
    out->version = SMU_11_0_7_IMAGE_VERSION;
    out->size = SMU_11_0_7_IMAGE_BYTES;
    /* The family's SMU image, the one its microcode loader loads (firmware id 1). */
    out->image = kmd_builtin_smu_image(SMU_TARSA21_FAMILY, 1, SMU_11_0_7_IMAGE_BYTES);
    return SMU_RESULT_OK;
}

static uint32_t smu_11_0_7_core_sw_init(smu_service_context* context, const smu_init_input* input,
                                        smu_init_output* output)
{
    (void)input;
    (void)output;
    context->absolute_registers = 1;
    return SMU_RESULT_OK;
}

static uint8_t smu_11_0_7_check_fw_loaded(uint64_t argument)
{
    smu_service_context* context = (smu_service_context*)(uintptr_t)argument;
    return (smu_cgs_read_register(context, MP1_FIRMWARE_FLAGS, SMU_NO_BASE, SMU_IP_ID, MP1_APERTURE) & 1u) != 0;
}

static uint32_t smu_11_0_7_wait_for_fw_loaded(smu_service_context* context)
{
    const uint32_t result = smu_wait_for(context, smu_11_0_7_check_fw_loaded, context->wait_timeout);
    if (result != SMU_RESULT_OK) {
        smu_report_event(context, 0xC0140201u, result, 3, NULL, 0, "smu_11_0_7_wait_for_fw_loaded timed out");
        smu_assert(context, 0, "smu_11_0_7_wait_for_fw_loaded", kFw, __LINE__,
                   "smu_11_0_7_wait_for_fw_loaded has failed \n");
    }
    return result;
}

static uint32_t smu_11_0_7_check_fw_version(smu_service_context* context)
{
    if (context->flags & SMU_FLAG_HOST_OWNS_FEATURES)
        return SMU_RESULT_OK;
    uint32_t version = 0;
    uint32_t result = smu_11_0_7_send_msg(context, MSG_GET_INTERFACE_VERSION);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_read_arg(context, &version);
    if (result != SMU_RESULT_OK || version != SMU_11_0_7_INTERFACE_VERSION) {
        smu_report_event(context, 0xC0140201u, version, 3, NULL, 0, "smu_11_0_7_check_fw_version mismatch");
        smu_assert(context, 0, "smu_11_0_7_check_fw_status", kFw, __LINE__, "smu_11_0_7_check_fw_version has failed \n");
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

static uint32_t smu_11_0_7_check_fw_status(smu_service_context* context)
{
    if (context->ucode_info.present) {
        const uint32_t result = smu_11_0_7_wait_for_fw_loaded(context);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return smu_11_0_7_check_fw_version(context);
}

static uint32_t smu_11_0_7_core_hw_init(smu_service_context* context, void* argument)
{
    (void)argument;
    const uint32_t result = smu_11_0_7_check_fw_status(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_11_0_7_core_hw_init", kCore, __LINE__,
                   "smu_11_0_7_core_hw_init has failed smu_11_0_7_check_fw_status\n");
    return result;
}

static uint32_t smu_11_0_7_core_sw_exit(smu_service_context* context, void* argument)
{
    (void)context;
    (void)argument;
    return SMU_RESULT_OK;
}

static uint32_t smu_11_0_7_core_hw_exit(smu_service_context* context, void* argument)
{
    (void)context;
    (void)argument;
    return SMU_RESULT_OK;
}

void smu_11_0_7_install(smu_service_context* context)
{
    /* 11.0.11 to 11.0.13 get the feature switch and their firmware images; their starts are not part of
     * this build. The tables and pptable steps of the starts are not part of
     * this build either; the starts check the firmware. */
    context->ops[20] = smu_11_0_7_system_features_control;
    if (context->ip_index == 8)
        context->ops[30] = smu_11_0_11_get_ucode_consts;
    else if (context->ip_index == 9)
        context->ops[30] = smu_11_0_12_get_ucode_consts;
    else if (context->ip_index == 10)
        context->ops[30] = smu_11_0_13_get_ucode_consts;
    if (context->ip_index != 6)
        return;
    context->ops[0] = (smu_backend_op)(void*)smu_11_0_7_core_sw_init; /* called with the creation records */
    context->ops[1] = smu_11_0_7_core_hw_init;
    context->ops[2] = smu_11_0_7_core_sw_exit;
    context->ops[3] = smu_11_0_7_core_hw_exit;
    context->ops[30] = smu_11_0_7_get_ucode_consts;
}
