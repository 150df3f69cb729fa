/* SMU 11.0.9 firmware image and interface-version checks, with the alternative-firmware checks of 11.0.0
 * and 11.0.5 that share the query. */
#include "../../smu.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_fw_consts.h"
#include "../11_0_tarsa10_common/smu_11_0_mailbox.h"

#include <stddef.h>

#define SMU_11_0_9_IMAGE_BYTES 262656u
#define MSG_GET_INTERFACE_VERSION 0x03

uint32_t smu_fill_ucode_consts(void* output, uint32_t version, uint32_t size)
{
    smu_ucode_consts* out = (smu_ucode_consts*)output;
    if (!out)
        return SMU_RESULT_FAILED;
    out->version = version;
    out->size = size;
    /* One carried image per version word. */
    out->image = kmd_builtin_smu_image(0, version, size);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_9_get_ucode_consts(smu_service_context* context, void* output)
{
    const int alt = (context->flags & SMU_FLAG_ALT_FIRMWARE) != 0;
    return smu_fill_ucode_consts(output, alt ? 0x04340B00u : 0x00341700u, SMU_11_0_9_IMAGE_BYTES);
}

/* Message 3 and the argument register: 1 with the value when both succeeded. */
static int smu_11_0_query_iface(smu_service_context* context, uint32_t* value)
{
    *value = 0;
    if (smu_11_0_send_msg(context, MSG_GET_INTERFACE_VERSION) != SMU_RESULT_OK)
        return 0;
    return smu_11_0_read_arg(context, value) == SMU_RESULT_OK;
}

static uint32_t smu_11_0_expect_iface(smu_service_context* context, uint32_t expected)
{
    uint32_t value = 0;
    return smu_11_0_query_iface(context, &value) && value == expected ? SMU_RESULT_OK : SMU_RESULT_FAILED;
}

uint32_t smu_11_0_alt_iface_check(smu_service_context* context)
{
    return smu_11_0_expect_iface(context, 54);
}

uint32_t smu_11_0_5_alt_iface_check(smu_service_context* context)
{
    return smu_11_0_expect_iface(context, 53);
}

uint32_t smu_11_0_9_alt_iface_check(smu_service_context* context)
{
    return smu_11_0_expect_iface(context, 53);
}

uint32_t smu_11_0_9_check_fw_version(smu_service_context* context)
{
    static const char kText[] = "smu_11_0_9_check_fw_version failed";
    if (context->flags & SMU_FLAG_ALT_FIRMWARE) {
        if (smu_11_0_9_alt_iface_check(context) == SMU_RESULT_OK)
            return SMU_RESULT_OK;
        smu_report_event(context, 0xC0140201u, 0, 3, NULL, 0, kText);
        return SMU_RESULT_FAILED;
    }
    if (context->flags & SMU_FLAG_DUMMY_BACKEND)
        return SMU_RESULT_OK;
    uint32_t value = 0;
    if (smu_11_0_query_iface(context, &value) && value == 54)
        return SMU_RESULT_OK;
    smu_report_event(context, 0xC0140201u, value, 3, NULL, 0, kText);
    return SMU_RESULT_FAILED;
}
