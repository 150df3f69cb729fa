/* The SMU 11.0 back end's firmware constants, its firmware check (loaded, and speaking the interface
 * version of its variant) and its installer. */
#include "../../smu.h"
#include "../../smu_backends.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_fw_consts.h"
#include "smu_11_0_internal.h"
#include "smu_11_0_mailbox.h"

#include <stddef.h>

static const char kFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_core";

#define SMU_11_0_IMAGE_BYTES 0x40200u
#define MP1_FIRMWARE_FLAGS 0x3010024u
#define MP1_APERTURE 0x3B00000u
#define MSG_GET_INTERFACE_VERSION 0x03
#define INDEX_11_0_0 3u
#define INDEX_11_0_5 5u

#define INDEX_11_0_9 7u

/* The boards that run the second firmware line of 11.0.0. */
static int smu_11_0_second_line(const smu_service_context* context)
{
    const uint64_t device = context->device_info.pci_device_id;
    const uint64_t revision = context->device_info.pci_revision_id;
    return (device == 0x731F && (revision == 0xE1 || revision == 0xE2 || revision == 0xEB)) ||
           (device == 0x73BF && (revision == 0xD1 || revision == 0xD2 || revision == 0xDB));
}

static int smu_11_0_alt(const smu_service_context* context)
{
    return (context->flags & SMU_FLAG_ALT_FIRMWARE) != 0;
}

static uint32_t smu_11_0_get_ucode_consts(smu_service_context* context, void* argument)
{
    if (context->ip_index == INDEX_11_0_9)
        return smu_11_0_9_get_ucode_consts(context, argument);
    smu_ucode_consts* out = (smu_ucode_consts*)argument;
    if (!out)
        return SMU_RESULT_FAILED;
    if (context->ip_index == INDEX_11_0_5)
        out->version = smu_11_0_alt(context) ? 0x04350B00u : 0x00352500u;
    else if (smu_11_0_alt(context))
        out->version = 0x042A0700u;
    else
        out->version = smu_11_0_second_line(context) ? 0x052A0100u : 0x002A4300u;
    out->size = SMU_11_0_IMAGE_BYTES;
    /* One built-in image per version word. */
    out->image = kmd_builtin_smu_image(0, out->version, SMU_11_0_IMAGE_BYTES);
    return SMU_RESULT_OK;
}

static uint8_t smu_11_0_check_fw_loaded(uint64_t argument)
{
    smu_service_context* context = (smu_service_context*)(uintptr_t)argument;
    return (smu_cgs_read_register(context, MP1_FIRMWARE_FLAGS, SMU_NO_BASE, SMU_IP_ID, MP1_APERTURE) & 1u) != 0;
}

/* The interface version the variant's firmware speaks. */
static uint32_t smu_11_0_expected_version(const smu_service_context* context)
{
    if (context->ip_index == INDEX_11_0_5)
        return smu_11_0_alt(context) ? 53 : 56;
    return smu_11_0_alt(context) || smu_11_0_second_line(context) ? 54 : 55;
}

/* Message 3 against the variant's interface version; 11.0.9 has its own check. */
static uint32_t smu_11_0_check_fw_version(smu_service_context* context)
{
    if (context->ip_index == INDEX_11_0_9)
        return smu_11_0_9_check_fw_version(context);
    uint32_t version = 0;
    uint32_t result = smu_11_0_send_msg(context, MSG_GET_INTERFACE_VERSION);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_read_arg(context, &version);
    if (result != SMU_RESULT_OK || version != smu_11_0_expected_version(context)) {
        smu_report_event(context, 0xC0140201u, version, 3, NULL, 0,
                         context->ip_index == INDEX_11_0_5 ? "smu_11_0_5_check_fw_version failed"
                                                           : "smu_11_0_check_fw_version mismatch");
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_check_fw_status(smu_service_context* context)
{
    if (context->ucode_info.present) {
        const uint32_t result = smu_wait_for(context, smu_11_0_check_fw_loaded, context->wait_timeout);
        if (result != SMU_RESULT_OK) {
            smu_report_event(context, 0xC0140201u, result, 3, NULL, 0, "smu_11_0_wait_for_fw_loaded timed out");
            smu_assert(context, 0, "smu_11_0_wait_for_fw_loaded", kFile, __LINE__,
                       "smu_11_0_wait_for_fw_loaded has failed \n");
            return result;
        }
    }
    if (smu_11_0_check_fw_version(context) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_check_fw_status", kFile, __LINE__, "smu_11_0_check_fw_version has failed \n");
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

void smu_11_0_install(smu_service_context* context)
{
    /* 11.0.0, 11.0.5 and 11.0.9; 11.0.9 with its own constants, check, table sizes and board parameters. */
    if (context->ip_index != INDEX_11_0_0 && context->ip_index != INDEX_11_0_5 && context->ip_index != INDEX_11_0_9)
        return;
    context->ops[0] = (smu_backend_op)(void*)smu_11_0_internal_sw_init; /* called with the creation records */
    context->ops[1] = smu_11_0_internal_hw_init;
    context->ops[2] = smu_11_0_internal_sw_exit;
    context->ops[3] = smu_11_0_internal_hw_exit;
    context->ops[8] = (smu_backend_op)(void*)smu_11_0_soft_table_control;
    context->ops[20] = smu_11_0_system_features_control;
    context->ops[30] = smu_11_0_get_ucode_consts;
}
