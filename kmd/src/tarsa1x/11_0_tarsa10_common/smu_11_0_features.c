/* SMU 11.0 feature switching (the allowed mask, enable all, the enabled mask read back and the UCLK cap)
 * and the pptable control: the built-in pptables by id, the current copy, a new pptable installed and
 * reloaded into the firmware, and the watermark table upload. */
#include "../../smu.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "smu_11_0_internal.h"
#include "smu_11_0_mailbox.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_internal";
static const char kTableFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_table_svc";

#define INDEX_11_0_5 5u
#define MSG_SET_ALLOWED_LOW 0x04u
#define MSG_SET_ALLOWED_HIGH 0x05u
#define MSG_ENABLE_ALL 0x06u
#define MSG_DISABLE_ALL 0x07u
#define MSG_GET_ENABLED_LOW 0x0Cu
#define MSG_GET_ENABLED_HIGH 0x0Du
#define MSG_UCLK_CAP_APPLIED 0x4Bu
#define UCLK_CAP 740u
#define WATERMARK_BYTES 384u
#define TABLE_WATERMARKS 1u

uint32_t smu_11_0_read_enabled_features(smu_service_context* context)
{
    uint32_t low = 0, high = 0;
    uint32_t result = smu_11_0_send_msg(context, MSG_GET_ENABLED_LOW);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_read_arg(context, &low);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_msg(context, MSG_GET_ENABLED_HIGH);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_read_arg(context, &high);
    if (result == SMU_RESULT_OK)
        context->enabled_features = ((uint64_t)high << 32) | low;
    return result;
}

/* The devices whose firmware must not get feature bit 12. */
static int smu_11_0_without_bit12(const smu_service_context* context)
{
    const uint64_t device = context->device_info.pci_device_id;
    const uint64_t revision = context->device_info.pci_revision_id;
    return (device == 0x7340 && (revision == 0x40 || revision == 0x43)) ||
           (device == 0x67DF && (revision == 0x70 || revision == 0x71));
}

uint32_t smu_11_0_set_allowed_mask(smu_service_context* context, uint32_t options)
{
    uint32_t low = ~(uint32_t)context->disallowed_features;
    static const uint32_t kOptionBits[4] = {3, 4, 8, 9};
    for (uint32_t i = 0; i < 4; ++i)
        if (options & (1u << i))
            low &= ~(1u << kOptionBits[i]);
    if (smu_11_0_without_bit12(context))
        low &= ~(1u << 12);
    uint32_t result = smu_11_0_send_msg_with_param(context, MSG_SET_ALLOWED_LOW, low);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_msg_with_param(context, MSG_SET_ALLOWED_HIGH,
                                              ~(uint32_t)(context->disallowed_features >> 32));
    return result;
}

uint32_t smu_11_0_system_features_control(smu_service_context* context, void* argument)
{
    const smu_11_0_feature_request* request = (const smu_11_0_feature_request*)argument;
    if (!context || !request)
        return SMU_RESULT_BAD_ARGUMENT;
    const int host_owns = (context->flags & SMU_FLAG_HOST_OWNS_FEATURES) != 0;
    if (!request->enable) {
        smu_assert(context, 0, "smu_11_0_system_features_control", kFile, __LINE__,
                   "SMU 11 is trying to disable all smu features\n");
        if (!host_owns) {
            const uint32_t result = smu_11_0_send_msg(context, MSG_DISABLE_ALL);
            if (result != SMU_RESULT_OK)
                return result;
        }
        context->enabled_features = 0;
        return SMU_RESULT_OK;
    }
    if (host_owns)
        return smu_11_0_read_enabled_features(context);
    uint32_t result = smu_11_0_set_allowed_mask(context, request->options);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_msg(context, MSG_ENABLE_ALL);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_read_enabled_features(context);
    if (result != SMU_RESULT_OK || (request->options & 1u))
        return result;
    const int capped = smu_11_0_uclk_cap_applies(context);
    if (capped) {
        const smu_11_0_clock_limit cap = {1, SMU_HARD_MAX, UCLK_CAP};
        result = smu_11_0_set_clock_limit(context, &cap);
        if (result != SMU_RESULT_OK)
            return result;
    }
    if (context->ip_index == INDEX_11_0_5 && (context->flags & SMU_FLAG_ALT_FIRMWARE))
        result = smu_11_0_send_msg_with_param(context, MSG_UCLK_CAP_APPLIED, capped ? 1u : 0u);
    return result;
}

/* The built-in pptable of a pptable id: 2204, 2207, 2300 or 2309, 2308, 2336, 2337, and one for the rest. */
const void* smu_11_0_builtin_pptable(uint32_t pptable_id)
{
    static const uint32_t kIds[][2] = {{2204, 0}, {2207, 1}, {2300, 2}, {2309, 2}, {2308, 3}, {2336, 4}, {2337, 5}};
    uint32_t image = 6;
    for (size_t i = 0; i < sizeof kIds / sizeof kIds[0]; ++i)
        if (kIds[i][0] == pptable_id)
            image = kIds[i][1];
    return kmd_builtin_pptable(0, image, SMU11_PPTABLE_BYTES);
}

uint32_t smu_11_0_set_watermark_table(smu_service_context* context, const void* data, uint32_t size)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (size != WATERMARK_BYTES) {
        smu_assert(context, 0, "smu_11_0_set_watermark_table", kTableFile, __LINE__,
                   " Size of received watermark table doesn't match SMU 11.0 watermark table size\n");
        return SMU_RESULT_FAILED;
    }
    if (!tables || !tables->watermark_table)
        return SMU_RESULT_FAILED;
    memcpy(tables->watermark_table, data, WATERMARK_BYTES);
    const uint32_t result = smu_11_0_write_smc_table(context, TABLE_WATERMARKS);
    if (result == SMU_RESULT_OK)
        context->flags |= SMU_FLAG_WATERMARKS_LOADED;
    return result;
}

/* A new pptable copy into the firmware: board parameters, the check, the tables made anew, the default
 * DPM tables from it, and the upload. */
static uint32_t smu_11_0_reload_pptable(smu_service_context* context)
{
    uint32_t result = smu_11_0_import_board_params(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_check_pptable(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_destroy_smc_tables(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_initialize_smc_tables(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_set_default_dpm_tables(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_write_smc_table(context, 0);
    return result;
}

static uint32_t smu_11_0_set_pp_table(smu_service_context* context, const smu_11_0_table_input* input,
                                      uint32_t caller_kind)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (input->mode == 1 && input->data && input->size)
        return smu_11_0_set_watermark_table(context, input->data, input->size);
    if (input->mode != 0)
        return SMU_RESULT_NOT_SUPPORTED;
    if (caller_kind == 1 && tables && tables->pptable_id != 0) {
        const void* builtin = smu_11_0_builtin_pptable(tables->pptable_id);
        return builtin ? smu_svc_set_pptable(context, builtin, SMU11_PPTABLE_BYTES) : SMU_RESULT_FAILED;
    }
    if (caller_kind != 2)
        return SMU_RESULT_BAD_ARGUMENT;
    uint32_t result;
    if (input->data && input->size) {
        result = smu_svc_set_pptable(context, input->data, input->size);
    } else {
        result = smu_svc_destroy_pptable(context);
        if (result == SMU_RESULT_OK)
            result = smu_svc_initialize_pptable(context);
        if (result == SMU_RESULT_OK)
            result = smu_svc_read_pptable_from_vbios(context);
    }
    if (result == SMU_RESULT_OK)
        result = smu_11_0_reload_pptable(context);
    return result;
}

uint32_t smu_11_0_soft_table_control(smu_service_context* context, uint32_t command, const void* input, void* output,
                                     uint32_t caller_kind)
{
    const smu_11_0_table_input* in = (const smu_11_0_table_input*)input;
    smu_11_0_table_output* out = (smu_11_0_table_output*)output;
    if (command == 1) {
        if (!out)
            return SMU_RESULT_BAD_ARGUMENT;
        if (caller_kind == 1) {
            /* The pptable id is the record's second u32. */
            out->address = smu_11_0_builtin_pptable(input ? ((const uint32_t*)input)[1] : 0);
            out->size = SMU11_PPTABLE_BYTES;
            return out->address ? SMU_RESULT_OK : SMU_RESULT_FAILED;
        }
        const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
        if (!tables || !tables->pptable)
            return SMU_RESULT_BAD_ARGUMENT;
        out->address = tables->pptable;
        out->size = tables->pptable_size;
        return SMU_RESULT_OK;
    }
    if (command == 0 && in)
        return smu_11_0_set_pp_table(context, in, caller_kind);
    smu_assert(context, 0, "smu_11_0_soft_table_control", kFile, __LINE__, "[smu_set_pp_table] invalid command! \n");
    return SMU_RESULT_BAD_ARGUMENT;
}
