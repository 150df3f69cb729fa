/* SMU 11.0.11, 11.0.12 and 11.0.13: firmware images and interface versions, and the 11.0.13 table steps
 * the 11.0.7 back end calls for ip_index 10. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_fw_consts.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/tarsa2x/11_0_7_tarsa21_common/smu_11_0_13_table_svc";

#define SMU_11_0_1X_IMAGE_BYTES 242176u
#define PPTABLE_WORDS_AT 2342u
#define BOARD_TABLE 17u
#define BOARD_TABLE_BYTES 296u
#define BOARD_FIRST 4u
#define BOARD_LAST 251u
#define BOARD_SHIFT 2362u
#define SWAPPED_WORD_AT 2550u
#define SWAPPED_HIGH 188u
#define SWAPPED_LOW 189u

uint32_t smu_11_0_11_get_ucode_consts(smu_service_context* context, void* output)
{
    (void)context;
    return smu_fill_ucode_consts(output, 0x00413E00u, SMU_11_0_1X_IMAGE_BYTES);
}

uint32_t smu_11_0_12_get_ucode_consts(smu_service_context* context, void* output)
{
    (void)context;
    return smu_fill_ucode_consts(output, 0x003B2C00u, SMU_11_0_1X_IMAGE_BYTES);
}

uint32_t smu_11_0_13_get_ucode_consts(smu_service_context* context, void* output)
{
    (void)context;
    return smu_fill_ucode_consts(output, 0x00492200u, SMU_11_0_1X_IMAGE_BYTES);
}

uint32_t smu_11_0_11_iface_version_ok(smu_service_context* context, uint32_t value)
{
    (void)context;
    return value == 18 ? SMU_RESULT_OK : SMU_RESULT_FAILED;
}

uint32_t smu_11_0_12_iface_version_ok(smu_service_context* context, uint32_t value)
{
    (void)context;
    return value == 19 ? SMU_RESULT_OK : SMU_RESULT_FAILED;
}

uint32_t smu_11_0_13_iface_version_ok(smu_service_context* context, uint32_t value)
{
    (void)context;
    return value == 16 ? SMU_RESULT_OK : SMU_RESULT_FAILED;
}

/* Whether the pptable copy reaches the byte end; a shorter copy is refused with an assertion. */
static int smu_11_0_13_pptable_reaches(smu_service_context* context, const smu_table_context* tables,
                                       uint32_t end, const char* function)
{
    if (tables->pptable_size >= end)
        return 1;
    smu_assert(context, 0, function, kFile, __LINE__, "SMU 11.0.13 pptable is shorter than its layout \n");
    return 0;
}

uint32_t smu_11_0_13_read_pptable_words(smu_service_context* context, uint32_t* words)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable || !words)
        return SMU_RESULT_FAILED;
    if (!smu_11_0_13_pptable_reaches(context, tables, PPTABLE_WORDS_AT + 24, "smu_11_0_13_read_pptable_words"))
        return SMU_RESULT_FAILED;
    memcpy(words, tables->pptable + PPTABLE_WORDS_AT, 6 * sizeof(uint32_t));
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_13_set_table_sizes(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (tables)
        smu_set_table_descriptor(&tables->smc_pptable, 1888);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_13_copy_vbios_data_table(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return SMU_RESULT_OK;
    if (!smu_11_0_13_pptable_reaches(context, tables, BOARD_LAST + BOARD_SHIFT + 1,
                                     "smu_11_0_13_copy_vbios_data_table"))
        return SMU_RESULT_FAILED;
    uint8_t board[BOARD_TABLE_BYTES];
    memset(board, 0, sizeof board);
    if (smu_cgs_read_data_table(context, BOARD_TABLE, board, sizeof board) != SMU_RESULT_OK)
        return SMU_RESULT_OK;
    memcpy(tables->pptable + BOARD_FIRST + BOARD_SHIFT, board + BOARD_FIRST, BOARD_LAST - BOARD_FIRST + 1);
    /* One word of the board record is kept in the other byte order. */
    tables->pptable[SWAPPED_WORD_AT] = board[SWAPPED_LOW];
    tables->pptable[SWAPPED_WORD_AT + 1] = board[SWAPPED_HIGH];
    return SMU_RESULT_OK;
}
