/* SMU 11.0.9 table steps: descriptor sizes, board parameters from VBIOS data table 17 and the
 * activity-monitor coefficients from the configuration. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_fw_consts.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/tarsa1x/11_0_9_tarsa12/smu_11_0_9_table_svc";

#define BOARD_TABLE 17u
#define BOARD_TABLE_BYTES 200u
#define BOARD_PARAMS_AT 1446u
#define BOARD_PARAMS_BYTES 196u
#define BOARD_FIRST 4u
#define BOARD_LAST 179u
#define ACTIVITY_MONITOR_BYTES 136u

uint32_t smu_11_0_9_copy_vbios_data_table(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return SMU_RESULT_OK;
    /* The board parameters end at byte 1641 of the copy; a shorter pptable is left alone. */
    if (tables->pptable_size < BOARD_PARAMS_AT + BOARD_PARAMS_BYTES) {
        smu_assert(context, 0, "smu_11_0_9_copy_vbios_data_table", kFile, __LINE__,
                   "SMU 11.0.9 pptable is too short for the board parameters \n");
        return SMU_RESULT_FAILED;
    }
    uint8_t board[BOARD_TABLE_BYTES];
    memset(board, 0, sizeof board);
    if (smu_cgs_read_data_table(context, BOARD_TABLE, board, sizeof board) != SMU_RESULT_OK)
        return SMU_RESULT_OK;
    memset(tables->pptable + BOARD_PARAMS_AT, 0, BOARD_PARAMS_BYTES);
    memcpy(tables->pptable + BOARD_PARAMS_AT, board + BOARD_FIRST, BOARD_LAST - BOARD_FIRST + 1);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_9_set_table_sizes(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_OK;
    smu_set_table_descriptor(&tables->smc_pptable, 1192);
    smu_set_table_descriptor(&tables->smc_watermark_table, 384);
    smu_set_table_descriptor(&tables->smc_metrics_table, 108);
    smu_set_table_descriptor(&tables->smc_driver_smu_config_table, 48);
    smu_set_table_descriptor(&tables->smc_pennard_table, 64);
    smu_set_table_descriptor(&tables->smc_i2c_table, 72);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_9_initialize_activity_monitor_coeff_table(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    uint8_t coefficients[ACTIVITY_MONITOR_BYTES];
    memset(coefficients, 0, sizeof coefficients);
    uint32_t read = 0;
    const uint32_t result = smu_cos_read_config_setting(context, "SMU_ActivityMonitorTable", coefficients,
                                                        sizeof coefficients, 0, &read);
    if (read != ACTIVITY_MONITOR_BYTES)
        return result;
    smu_set_table_descriptor(&tables->smc_activity_monitor_table, ACTIVITY_MONITOR_BYTES);
    void* copy = NULL;
    smu_alloc(context, ACTIVITY_MONITOR_BYTES, 1, &copy);
    if (!copy) {
        smu_assert(context, 0, "smu_11_0_9_initialize_activity_monitor_coeff_table", kFile, 211,
                   " SMU 11.0.9 has failed to allocate memory for activity_monitor_table \n");
        return SMU_RESULT_FAILED;
    }
    memcpy(copy, coefficients, sizeof coefficients);
    tables->activity_monitor_table = copy;
    context->flags |= SMU_FLAG_ACTIVITY_MONITOR;
    return SMU_RESULT_OK;
}
