/* SMU 11.0 memory-controller workaround: the dummy P-state table the firmware reads for the UMC hybrid
 * CDR workaround, or the UCLK hard-maximum sequence on the first 11.0 version. */
#include "../../smu.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "smu_11_0_internal.h"
#include "smu_11_0_mailbox.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_power";

#define INDEX_11_0_0 3u
#define INDEX_11_0_5 5u
#define PATTERN_PAGE 4096u
#define DUMMY_TABLE_BYTES 0x40000u
#define UCLK_TOP_LIMIT 750u

/* The 128-bit pattern, most significant byte first. */
static const uint8_t kPattern[16] = {0xFE, 0xF3, 0xEB, 0x0E, 0xE3, 0x2A, 0x41, 0xF2,
                                     0xE7, 0x1A, 0x12, 0x36, 0x94, 0x4C, 0xEA, 0x02};

/* One 4 KiB page: the pattern 16 times, two bytes per bit from the most significant on. */
static void smu_11_0_pattern_page(uint8_t* page, int page_a)
{
    uint32_t at = 0;
    for (uint32_t repeat = 0; repeat < 16; ++repeat) {
        for (uint32_t bit = 0; bit < 128; ++bit) {
            const int one = (kPattern[bit / 8] >> (7 - bit % 8)) & 1;
            uint8_t value;
            if (!page_a)
                value = one ? 0xFF : 0x00;
            else if (bit == 1) /* bit 126 counted from the least significant */
                value = 0xFF;
            else
                value = one ? 0x0F : 0xF0;
            page[at++] = value;
            page[at++] = value;
        }
    }
}

uint32_t smu_11_0_set_dummy_pstate_table(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    const smu_table_descriptor* table = &tables->smc_dummy_read_1_table;
    if (table->size < DUMMY_TABLE_BYTES || !table->gpu_address || !table->cpu_address)
        return SMU_RESULT_FAILED;
    uint8_t* bytes = (uint8_t*)(uintptr_t)table->cpu_address;
    for (uint32_t pair = 0; pair < DUMMY_TABLE_BYTES / (2 * PATTERN_PAGE); ++pair) {
        smu_11_0_pattern_page(bytes + pair * 2 * PATTERN_PAGE, 1);
        smu_11_0_pattern_page(bytes + pair * 2 * PATTERN_PAGE + PATTERN_PAGE, 0);
    }
    uint32_t result =
        smu_11_0_send_msg_with_param(context, SMU11_MSG_DUMMY_PSTATE_HIGH, (uint32_t)(table->gpu_address >> 32));
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_msg_with_param(context, SMU11_MSG_DUMMY_PSTATE_LOW, (uint32_t)table->gpu_address);
    return result;
}

uint32_t smu_11_0_umc_hybrid_cdr_workaround(smu_service_context* context)
{
    if (smu_11_0_can_use_dpm(context, 1) != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_umc_hybrid_cdr_workaround", kFile, __LINE__,
                   "SMU 11.0 UMC hybrid CDR workaround failed to use UCLK DPM! \n");
        return SMU_RESULT_OK;
    }
    uint32_t request = 1;
    uint32_t levels[5] = {0};
    uint32_t result = smu_11_0_dpm_control(context, 12, &request, levels);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_umc_hybrid_cdr_workaround", kFile, __LINE__,
                   "SMU 11.0 UMC hybrid CDR workaround failed to get UCLK DPM table! \n");
        return result;
    }
    const uint32_t top = levels[levels[0]];
    if (top > UCLK_TOP_LIMIT)
        return SMU_RESULT_OK;
    smu_11_0_clock_limit limit = {1, SMU_HARD_MAX, levels[1]};
    result = smu_11_0_set_clock_limit(context, &limit);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_umc_hybrid_cdr_workaround", kFile, __LINE__,
                   "SMU 11.0 UMC hybrid CDR workaround failed to set UCLK hard max low! \n");
        return result;
    }
    limit.value = top;
    result = smu_11_0_set_clock_limit(context, &limit);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_umc_hybrid_cdr_workaround", kFile, __LINE__,
                   "SMU 11.0 UMC hybrid CDR workaround failed to set UCLK hard max high! \n");
        return result;
    }
    result = smu_11_0_send_msg(context, SMU11_MSG_ENABLE_DUMMY_PSTATE);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_11_0_umc_hybrid_cdr_workaround", kFile, __LINE__,
                   "SMU 11.0 UMC hybrid CDR workaround failed to enable dummy pstate! \n");
    return result;
}

uint32_t smu_11_0_run_umc_cdr_workaround(smu_service_context* context)
{
    if (smu_feature_enabled(context, 1ull << 3) != SMU_RESULT_OK || context->enable_dummy_pstate_table == 0 ||
        (context->ip_index != INDEX_11_0_0 && context->ip_index != INDEX_11_0_5) ||
        (context->flags & SMU_FLAG_ALT_FIRMWARE))
        return SMU_RESULT_OK;
    uint32_t flags = 0;
    uint32_t result = smu_11_0_send_msg(context, SMU11_MSG_UMC_FW_WORKAROUND);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_read_arg(context, &flags);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_11_0_run_umc_cdr_workaround", kFile, __LINE__,
                   "[smu_11_0_run_umc_cdr_workaround] failed to get UMC FW W/A! \n");
        return result;
    }
    if (flags & 1u)
        return SMU_RESULT_OK;
    const uint32_t mode = context->enable_dummy_pstate_table;
    if (mode == 3 || (mode != 2 && !(flags & 2u))) {
        result = smu_11_0_set_dummy_pstate_table(context);
        if (result != SMU_RESULT_OK)
            smu_assert(context, 0, "smu_11_0_run_umc_cdr_workaround", kFile, __LINE__,
                       "SMU 11.0 failed to set dummy pstates table location for UMC hybrid CDR workaround for Tarsa10! \n");
        return result;
    }
    if (context->ip_index != INDEX_11_0_0)
        return SMU_RESULT_OK;
    result = smu_11_0_umc_hybrid_cdr_workaround(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_11_0_run_umc_cdr_workaround", kFile, __LINE__,
                   "SMU 11.0 failed to enable UMC hybrid CDR workaround for Tarsa10! \n");
    return result;
}

uint32_t smu_11_0_set_power_spare(smu_service_context* context, uint32_t value)
{
    smu_11_0_power_record* power = SMU11_POWER(context);
    if (!power)
        return SMU_RESULT_NOT_SUPPORTED;
    power->spare = value;
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_get_power_spare(smu_service_context* context, uint32_t* value)
{
    const smu_11_0_power_record* power = SMU11_POWER(context);
    if (!power || !value)
        return SMU_RESULT_NOT_SUPPORTED;
    *value = power->spare;
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_unsupported_operation(smu_service_context* context)
{
    (void)context;
    return SMU_RESULT_FAILED;
}
