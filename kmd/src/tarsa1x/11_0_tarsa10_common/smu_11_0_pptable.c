/* SMU 11.0 hardware-start steps on the pptable copy: boot clocks from the video BIOS, board parameters
 * from data table 17, the format checks, the board and revision adjustments and the strap. Every step
 * writes at fixed offsets, so each first checks that the copy holds the back end's layout. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_fw_consts.h"
#include "smu_11_0_internal.h"
#include "smu_11_0_mailbox.h"

#include <string.h>

static const char kFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_table_svc";

#define INDEX_11_0_0 3u
#define INDEX_11_0_5 5u
#define INDEX_11_0_9 7u
#define DISALLOWED_FWD_STATE_AT 566u
#define BOARD_AT 1446u
#define BOARD_ZEROED 196u
#define FEATURE_MASK_AT 486u
#define GFX_VENDOR_ID 0x1002u

static uint32_t rd32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
static void wr32(uint8_t* p, uint32_t v)
{
    memcpy(p, &v, 4);
}
static uint16_t rd16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
static void wr16(uint8_t* p, uint16_t v)
{
    memcpy(p, &v, 2);
}

static uint8_t* pptable(smu_service_context* context)
{
    return SMU_TABLE_CONTEXT(context)->pptable;
}

uint32_t smu_11_0_read_boot_clocks(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    const uint8_t ids[2] = {1, 5};
    for (int i = 0; i < 2; ++i) {
        uint8_t block[4] = {0, ids[i], 0, 0};
        const uint32_t result = smu_execute_vbios_cmd_table(context, 8, block, sizeof block);
        if (result != SMU_RESULT_OK)
            return result;
        tables->boot_clocks[i] = rd32(block) / 10000u;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_import_board_params(smu_service_context* context)
{
    if (context->ip_index == INDEX_11_0_9)
        return smu_11_0_9_copy_vbios_data_table(context);
    const uint32_t last = context->ip_index == INDEX_11_0_5 ? 171u : 163u;
    if (smu_svc_check_pptable_size(context, BOARD_AT + BOARD_ZEROED, "smu_11_0_import_board_params")
        != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    uint8_t board[200];
    memset(board, 0, sizeof board);
    if (smu_cgs_read_data_table(context, 17, board, sizeof board) != SMU_RESULT_OK)
        return SMU_RESULT_OK; /* no board data: the step is skipped */
    uint8_t* table = pptable(context);
    memset(table + BOARD_AT, 0, BOARD_ZEROED);
    memcpy(table + BOARD_AT, board + 4, last - 4 + 1);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_check_pptable(smu_service_context* context)
{
    if (smu_svc_check_pptable_size(context, 4, "smu_11_0_check_pptable") != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    const uint8_t* table = pptable(context);
    uint32_t result = SMU_RESULT_OK;
    if (table[2] <= 11) {
        smu_assert(context, 0, "smu_11_0_check_pptable", kFile, __LINE__, "Unsupported PPTable format!");
        result = SMU_RESULT_FAILED;
    }
    if (rd16(table) == 0) {
        smu_assert(context, 0, "smu_11_0_check_pptable", kFile, __LINE__, "Invalid Gavrel Table!");
        result = SMU_RESULT_FAILED;
    }
    return result;
}

static int revision_in(uint64_t revision, const uint8_t* list, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (revision == list[i])
            return 1;
    return 0;
}

uint32_t smu_11_0_adjust_pptable(smu_service_context* context)
{
    if (smu_svc_check_pptable_size(context, SMU11_PPTABLE_BYTES, "smu_11_0_adjust_pptable") != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    uint8_t* t = pptable(context);
    const uint64_t revision = context->device_info.pci_revision_id;
    const uint64_t device = context->device_info.pci_device_id;
    const int keep28 = (context->flags & SMU_FLAG_KEEP_FEATURE_BIT28) != 0;
    const int variant_11_0_5 = context->ip_index == INDEX_11_0_5;
    uint32_t mask = 0xFFFFFFFFu;
    if (variant_11_0_5)
        wr32(t + DISALLOWED_FWD_STATE_AT, rd32(t + DISALLOWED_FWD_STATE_AT) & ~context->disallowed_vbios_fwd_state);
    static const uint8_t kOverrideRevisions[] = {0xC0, 0xC1, 0xC4, 0xF0, 0xF1, 0xF2};
    if (context->ip_index == INDEX_11_0_0
        && revision_in(revision, kOverrideRevisions, sizeof kOverrideRevisions)) {
        uint32_t low = 0;
        smu_cos_read_config_setting(context, "PP_OverrideVBIOSPPTableLow", &low, sizeof low, 0x20004u, NULL);
        mask = ~low;
        if (t[1274] != 0 && context->run_dc_btc == 0)
            wr16(t + 1270, 25);
        if (t[1275] != 0 && context->run_dc_btc == 0)
            wr16(t + 1272, 25);
        if ((revision == 0xC4 || revision == 0xF2) && rd32(t + 7) == 0x8C6
            && context->device_info.pci_subsystem_vendor_id == GFX_VENDOR_ID)
            wr16(t + 1144, 1900);
    }
    if ((context->ip_index == INDEX_11_0_0 || variant_11_0_5) && !keep28)
        wr32(t + FEATURE_MASK_AT, rd32(t + FEATURE_MASK_AT) & ~(1u << 28));
    const uint32_t c = rd16(t + 1142);
    static const uint16_t kFloors[] = {434, 442, 450, 458, 466};
    int below = 0;
    for (size_t i = 0; i < 5; ++i)
        below |= rd32(t + kFloors[i]) < c;
    if (below)
        for (size_t i = 0; i < 5; ++i)
            wr32(t + kFloors[i], c);
    if ((context->flags & SMU_FLAG_OVERRIDE_LIMITS) && !keep28) {
        const uint32_t d = rd16(t + 1148);
        t[198] = t[199] = 1;
        const uint32_t scaled = (uint32_t)(int32_t)((int64_t)c * d / 100);
        wr32(t + 398, scaled);
        wr32(t + 394, scaled);
        wr32(t + 270, d);
        wr32(t + 266, d);
        t[208] = 1;
        wr32(t + 470, 0);
        wr32(t + 342, 1);
    }
    if (variant_11_0_5)
        return SMU_RESULT_OK; /* the revision mask is not applied to 11.0.5 */
    if ((context->flags & SMU_FLAG_ALT_FIRMWARE) && revision == 0x40 && (device == 0x7319 || device == 0x731B))
        mask &= ~(1u << 6);
    wr32(t + FEATURE_MASK_AT, rd32(t + FEATURE_MASK_AT) & mask);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_apply_strap(smu_service_context* context)
{
    if (context->ip_index != INDEX_11_0_0)
        return SMU_RESULT_OK;
    if (smu_svc_check_pptable_size(context, FEATURE_MASK_AT + 4, "smu_11_0_apply_strap") != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    const uint32_t strap = smu_cgs_read_register(context, 0x30101C0u, SMU_NO_BASE, SMU_IP_ID, 0x3800000u);
    if ((strap & (1u << 19)) && context->device_info.device_word == 0) {
        uint8_t* t = pptable(context);
        wr32(t + FEATURE_MASK_AT, rd32(t + FEATURE_MASK_AT) & ~((1u << 3) | (1u << 11)));
    }
    return SMU_RESULT_OK;
}
