/* SMU 14.0.3 DPM service: clock limits through the firmware's limit messages and the limit cache, forced
 * levels, clock ranges, the workload policy, the default clock table from the pptable and the firmware's
 * clock-limits table, and the pptable words of the DPM commands. */
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "../../smu.h"
#include "smu_14_0_3_internal.h"

#include <stddef.h>
#include <string.h>

#define NO_CLOCK_ID 0xFFFFu
#define FEATURE_MEMORY_CLOCKS 0x100000ull

/* A clock type of the library, its firmware clock id, its level-count byte in the pptable, its first level
 * and third limit in the clock-limits table and the feature that must be enabled. */
typedef struct {
    uint32_t clock_type;
    uint32_t firmware_id;
    uint32_t level_count_at;
    uint32_t first_level;
    uint32_t third_limit;
    uint64_t feature;
    const char* no_levels; /* the text when the pptable gives the clock no level; null: not checked */
    int no_levels_line;
} smu14_clock_row;

/* In the order the default tables are filled. */
static const smu14_clock_row kClocks[] = {
    {2, 1, 1622, 32, 95, 0x20, NULL, 0},
    {0, 0, 1590, 0, 94, 0x2, NULL, 0},
    {1, 2, 1654, 40, 96, 0x8, NULL, 0},
    {3, 5, 1750, 16, 99, FEATURE_MEMORY_CLOCKS, NULL, 0},
    {4, 4, 1718, 24, 98, FEATURE_MEMORY_CLOCKS, NULL, 0},
    {6, 9, 1878, 70, 103, 0x80,
     "smu_14_0_3_set_default_dpm_tables number of discrete levels for DCEFCLK is 0\n", 375},
    {16, 7, 1814, 54, 101, 0x80,
     "smu_14_0_3_set_default_dpm_tables number of discrete levels for DPPCLK is 0\n", 387},
    {7, 6, 1782, 46, 100, 0x80,
     "smu_14_0_3_set_default_dpm_tables number of discrete levels for DISPCLK is 0\n", 399},
    {17, 8, 1846, 62, 102, 0x80,
     "smu_14_0_3_set_default_dpm_tables number of discrete levels for DPREFCLK is 0\n", 411},
    {10, 3, 1686, 86, 97, 0x10, NULL, 0},
    {15, 10, 1910, 78, 104, 0x80, NULL, 0},
};
#define CLOCK_ROWS (sizeof kClocks / sizeof kClocks[0])

static const smu14_clock_row* smu14_clock_row_of(uint32_t clock_type)
{
    for (size_t i = 0; i < CLOCK_ROWS; ++i)
        if (kClocks[i].clock_type == clock_type)
            return &kClocks[i];
    return NULL;
}

static uint16_t u16_at(const uint8_t* bytes, uint32_t at)
{
    uint16_t value;
    memcpy(&value, bytes + at, sizeof value);
    return value;
}

static const uint32_t* power_words(const smu_service_context* context)
{
    return (const uint32_t*)context->power_context;
}

uint32_t smu_14_0_3_convert_clock_type(smu_service_context* context, uint32_t clock_type)
{
    const smu14_clock_row* row = smu14_clock_row_of(clock_type);
    if (row)
        return row->firmware_id;
    smu_assert(context, 0, "smu_14_0_3_convert_clock_type", smu14_dpm_file, 98,
               "SMU 14.0.3 clock type isn't supported \n");
    return NO_CLOCK_ID;
}

uint32_t smu_14_0_3_can_use_dpm(smu_service_context* context, uint32_t clock_type)
{
    if (!context->power_context)
        return SMU_RESULT_FAILED;
    const smu14_clock_row* row = smu14_clock_row_of(clock_type);
    if (!row || (row->feature == FEATURE_MEMORY_CLOCKS && power_words(context)[2] != 1)) {
        smu_log(context, SMU_LOG_ERROR, "[smu_14_0_3_can_use_dpm] SMU 14.0.3 DPM feature %x is not supported \n",
                row ? (uint32_t)row->feature : 0u);
        return SMU_RESULT_NOT_SUPPORTED;
    }
    return smu_feature_enabled(context, row->feature);
}

uint32_t smu_14_0_3_set_clock_limit(smu_service_context* context, const uint32_t* request)
{
    const uint32_t clock_type = request[0], kind = request[1], frequency = request[2];
    uint32_t result = smu_14_0_3_can_use_dpm(context, clock_type);
    if (result != SMU_RESULT_OK)
        return result;
    smu_clock_entry* entry = NULL;
    result = smu_dpm_svc_get_clock_entry(context, clock_type, &entry);
    if (result != SMU_RESULT_OK)
        return result;
    uint32_t message = 0, cached = 0;
    switch (kind) {
    case SMU_SOFT_MIN:
        message = SMU14_MSG_SOFT_MIN;
        cached = entry->soft_min;
        break;
    case SMU_SOFT_MAX:
        message = SMU14_MSG_SOFT_MAX;
        cached = entry->soft_max;
        break;
    case SMU_HARD_MIN:
        message = SMU14_MSG_HARD_MIN;
        cached = entry->hard_min;
        break;
    case SMU_HARD_MAX:
        message = SMU14_MSG_HARD_MAX;
        cached = entry->hard_max;
        break;
    default:
        smu_assert(context, 0, "smu_14_0_3_set_clock_limit", smu14_dpm_file, 213,
                   "SMU 14.0.3 clock limit type is not supported \n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    const uint32_t firmware_id = smu_14_0_3_convert_clock_type(context, clock_type);
    if (frequency != cached && firmware_id != NO_CLOCK_ID) {
        result = smu_14_0_3_send_msg_with_param(context, message, (firmware_id << 16) | (frequency & 0xFFFFu));
        if (result != SMU_RESULT_OK)
            return result;
    }
    return smu_dpm_svc_clk_update_cache(context, clock_type, kind, frequency);
}

static uint32_t smu14_set_limit(smu_service_context* context, uint32_t clock_type, uint32_t kind, uint32_t frequency)
{
    const uint32_t request[3] = {clock_type, kind, frequency};
    return smu_14_0_3_set_clock_limit(context, request);
}

/* Commands 0 to 2: the primary clocks pinned high, low, or released to their whole range. */
static uint32_t smu14_force_level(smu_service_context* context, uint32_t command)
{
    if (!context->dpm_context || !context->power_context)
        return SMU_RESULT_FAILED;
    uint32_t result = SMU_RESULT_OK;
    for (uint32_t clock_type = 0; clock_type < 2; ++clock_type) {
        result = smu_14_0_3_can_use_dpm(context, clock_type);
        if (result != SMU_RESULT_OK)
            return result;
        smu_clock_entry* entry = NULL;
        result = smu_dpm_svc_get_clock_entry(context, clock_type, &entry);
        if (result != SMU_RESULT_OK)
            return result;
        const uint32_t high = power_words(context)[0] != 0 ? entry->third_limit : entry->maximum;
        const uint32_t low = entry->minimum;
        uint32_t first_kind = SMU_SOFT_MIN, first = low, second_kind = SMU_SOFT_MAX, second = low;
        if (command == 0) {
            first = second = high;
            if (clock_type == 0) {
                first_kind = SMU_SOFT_MAX;
                second_kind = SMU_SOFT_MIN;
            }
        } else if (command == 2) {
            second = high;
        }
        result = smu14_set_limit(context, clock_type, first_kind, first);
        if (result != SMU_RESULT_OK) {
            if (clock_type == 0)
                continue; /* the primary clock's first setting may fail; the memory clock still follows */
            return result;
        }
        result = smu14_set_limit(context, clock_type, second_kind, second);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return result;
}

/* Command 3: request {clock type, second-kind flag}, output {minimum, maximum}. */
static uint32_t smu14_clock_range(smu_service_context* context, const uint32_t* request, uint32_t* output)
{
    if (!context->dpm_context || smu_dpm_svc_get_clock_entry(context, request[0], NULL) != SMU_RESULT_OK)
        return SMU_RESULT_NOT_SUPPORTED;
    if (smu_14_0_3_can_use_dpm(context, request[0]) != SMU_RESULT_OK)
        return smu_dpm_svc_get_pptable_clock_limits(context, request, output);
    const uint32_t id = smu_14_0_3_convert_clock_type(context, request[0]) << 16;
    uint32_t result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_MIN_FREQ, id);
    if (result != SMU_RESULT_OK)
        return result;
    uint32_t local[2] = {0, 0};
    if (request[0] == 1) {
        result = smu_dpm_svc_get_pptable_clock_limits(context, request, local);
        if (result != SMU_RESULT_OK)
            return result;
    }
    result = smu_14_0_3_read_arg(context, &output[0]);
    if (result != SMU_RESULT_OK)
        return result;
    result = smu_14_0_3_send_msg_with_param(context, request[1] ? SMU14_MSG_MAX_FREQ_2 : SMU14_MSG_MAX_FREQ, id);
    if (result != SMU_RESULT_OK)
        return result;
    uint32_t maximum = 0;
    result = smu_14_0_3_read_arg(context, &maximum);
    output[1] = maximum > local[1] ? maximum : local[1];
    return result;
}

/* Command 5: three words of the firmware's metrics table. */
static uint32_t smu14_metrics(smu_service_context* context, uint32_t* output)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->metrics_table)
        return SMU_RESULT_FAILED;
    const uint32_t result = smu_14_0_3_read_smc_table(context, 5);
    if (result != SMU_RESULT_OK)
        return result;
    const uint32_t* metrics = (const uint32_t*)tables->metrics_table;
    output[1] = metrics[0];
    output[2] = metrics[1];
    output[0] = metrics[2];
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_set_workload_policy(smu_service_context* context, const uint32_t* request, uint32_t* output)
{
    const uint32_t workload = request[0];
    const uint32_t mask = workload == 0 ? 1u : (workload & 0x7Fu) << 1;
    smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
    if (!dpm)
        return SMU_RESULT_FAILED;
    if (mask != dpm->workload_mask) {
        const uint32_t result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_WORKLOAD, mask);
        if (result != SMU_RESULT_OK)
            return result;
        dpm->workload_mask = mask;
        smu_log(context, SMU_LOG_INFO, "[smu_14_0_3_set_workload_policy] SMU 14.0.3 workload policy mask is %x\n",
                mask);
    }
    output[0] = workload;
    return SMU_RESULT_OK;
}

/* Command 10: {minimum, maximum} of every supported clock, then the third limits in the second words of
 * records 18 and up. */
static uint32_t smu14_all_limits(smu_service_context* context, uint32_t* output)
{
    const smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
    if (!dpm || !dpm->clocks)
        return SMU_RESULT_OK;
    for (uint32_t t = 0; t < SMU_CLOCK_TYPES && t < dpm->clock_count; ++t) {
        const smu_clock_entry* entry = &dpm->clocks[t];
        if (!entry->supported)
            continue;
        output[2 * t] = entry->minimum;
        output[2 * t + 1] = entry->maximum;
        output[2 * (SMU_CLOCK_TYPES + t) + 1] = entry->third_limit;
    }
    return SMU_RESULT_OK;
}

/* Command 11: per clock type four records {u32 frequency, u8 set, 3 spare} of 8 bytes, 32 bytes a clock. */
static uint32_t smu14_set_all_limits(smu_service_context* context, const uint8_t* request)
{
    const smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
    if (!SMU_TABLE_CONTEXT(context) || !dpm || !dpm->clocks)
        return SMU_RESULT_FAILED;
    uint32_t result = SMU_RESULT_OK;
    for (uint32_t t = 0; t < SMU_CLOCK_TYPES && t < dpm->clock_count; ++t) {
        if (!dpm->clocks[t].supported)
            continue;
        for (uint32_t kind = 0; kind < 4; ++kind) {
            const uint8_t* record = request + 32 * t + 8 * kind;
            if (!record[4])
                continue;
            uint32_t frequency;
            memcpy(&frequency, record, sizeof frequency);
            result = smu14_set_limit(context, t, kind, frequency);
            if (result == SMU_RESULT_NOT_SUPPORTED)
                result = SMU_RESULT_OK;
            else if (result != SMU_RESULT_OK)
                break;
        }
    }
    return result;
}

/* The pptable copy for the DPM commands that read it: it must hold the back end's layout. */
static const uint8_t* smu14_dpm_pptable(smu_service_context* context, const char* function)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return NULL;
    if (smu_14_0_3_check_pptable_layout(context, function) != SMU_RESULT_OK)
        return NULL;
    return tables->pptable;
}

uint32_t smu_14_0_3_get_dpm_table(smu_service_context* context, const uint32_t* request, uint32_t* output)
{
    const uint8_t* pptable = smu14_dpm_pptable(context, "smu_14_0_3_get_dpm_table");
    if (!pptable)
        return SMU_RESULT_FAILED;
    if (request[0] != 1) {
        smu_assert(context, 0, "smu_14_0_3_get_dpm_table", smu14_dpm_file, 709,
                   "smu_14_0_3_get_dpm_table control has received an invalid clock type \n");
        return SMU_RESULT_INVALID_REQUEST;
    }
    const uint32_t levels = pptable[1654];
    if (levels == 0)
        return SMU_RESULT_INVALID_REQUEST;
    output[0] = levels;
    for (uint32_t i = 0; i < levels; ++i)
        output[1 + 2 * i] = u16_at(pptable, SMU14_UCLK_LEVELS_AT + 2 * i);
    return SMU_RESULT_OK;
}

/* Command 13: four pptable words in quarter steps. */
static uint32_t smu14_quarter_words(smu_service_context* context, uint32_t* output)
{
    const uint8_t* pptable = smu14_dpm_pptable(context, "smu_14_0_3_dpm_control");
    if (!pptable)
        return SMU_RESULT_FAILED;
    output[0] = u16_at(pptable, 1464) / 4u;
    output[1] = (u16_at(pptable, 1436) + 3u) / 4u;
    output[2] = u16_at(pptable, 1466) / 4u;
    output[3] = (u16_at(pptable, 1438) + 3u) / 4u;
    return SMU_RESULT_OK;
}

static uint64_t clamp64(uint64_t value, uint64_t low, uint64_t high)
{
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}

/* Command 14: request {u8 fixed speed, u8 fixed width, 6 spare, u64 lowest speed, u64 highest speed, u64
 * lowest width, u64 highest width}. */
static uint32_t smu14_pcie_parameters(smu_service_context* context, const uint8_t* request)
{
    const uint8_t* pptable = smu14_dpm_pptable(context, "smu_14_0_3_dpm_control");
    if (!pptable)
        return SMU_RESULT_FAILED;
    uint64_t bounds[4];
    memcpy(bounds, request + 8, sizeof bounds);
    const uint64_t lowest_speed = bounds[0], highest_speed = bounds[1];
    const uint64_t lowest_width = bounds[2], highest_width = bounds[3];
    uint32_t result = SMU_RESULT_OK;
    for (uint32_t level = 0; level < 3 && result == SMU_RESULT_OK; ++level) {
        const uint64_t speed =
            request[0] ? highest_speed
                       : clamp64(pptable[SMU14_PCIE_SPEED_AT + level],
                                 lowest_speed < highest_speed ? lowest_speed : highest_speed, highest_speed);
        const uint64_t width =
            request[1] ? highest_width : clamp64(pptable[SMU14_PCIE_WIDTH_AT + level], lowest_width, highest_width);
        result = smu_14_0_3_send_msg_with_param(
            context, SMU14_MSG_PCIE_PARAMETERS,
            (level << 16) | ((uint32_t)(speed & 0xFFu) << 8) | (uint32_t)(width & 0xFFu));
    }
    return result;
}

/* Command 18: six pptable words. */
static uint32_t smu14_six_words(smu_service_context* context, uint32_t* output)
{
    const uint8_t* pptable = smu14_dpm_pptable(context, "smu_14_0_3_dpm_control");
    if (!pptable)
        return SMU_RESULT_FAILED;
    for (uint32_t i = 0; i < 6; ++i)
        output[i] = u16_at(pptable, SMU14_SIX_WORDS_AT + 2 * i);
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_set_default_dpm_tables(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
    if (!dpm || !dpm->clocks || !tables || !tables->pptable || !tables->clock_limits_table)
        return SMU_RESULT_FAILED;
    uint32_t result = smu_14_0_3_check_pptable_layout(context, "smu_14_0_3_set_default_dpm_tables");
    if (result != SMU_RESULT_OK)
        return result;
    memset(tables->clock_limits_table, 0, SMU14_CLOCK_LIMITS_BYTES);
    result = smu_14_0_3_read_smc_table(context, 10);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_14_0_3_set_default_dpm_tables", smu14_dpm_file, 267,
                   "smu_14_0_3_set_default_dpm_tables control failed to read TABLE_DRIVER_INFO \n");
        return result;
    }
    dpm->workload_mask = 0;
    dpm->dcefclk = 0;
    const uint8_t* limits = (const uint8_t*)tables->clock_limits_table;
    const uint8_t* pptable = tables->pptable;
    uint32_t last_level[CLOCK_ROWS];
    for (size_t i = 0; i < CLOCK_ROWS; ++i) {
        const smu14_clock_row* row = &kClocks[i];
        const uint32_t levels = pptable[row->level_count_at];
        /* The last level stays inside the clock-limits table; without levels it is the first. */
        uint32_t last = row->first_level + (levels ? levels - 1 : 0);
        if (last >= SMU14_CLOCK_LIMIT_WORDS)
            last = SMU14_CLOCK_LIMIT_WORDS - 1;
        last_level[i] = last;
        if (row->clock_type >= dpm->clock_count)
            continue;
        smu_clock_entry* entry = &dpm->clocks[row->clock_type];
        entry->minimum = u16_at(limits, 2 * row->first_level);
        entry->maximum = row->clock_type == 1 && levels ? u16_at(pptable, SMU14_UCLK_LEVELS_AT + 2 * (levels - 1))
                                                        : u16_at(limits, 2 * last);
        entry->third_limit = u16_at(limits, 2 * row->third_limit);
    }
    for (size_t i = 0; i < CLOCK_ROWS; ++i) {
        const smu14_clock_row* row = &kClocks[i];
        if (row->clock_type >= dpm->clock_count)
            continue;
        if (row->no_levels && pptable[row->level_count_at] == 0) {
            smu_assert(context, 0, "smu_14_0_3_set_default_dpm_tables", smu14_dpm_file, row->no_levels_line,
                       row->no_levels);
            continue;
        }
        smu_clock_entry* entry = &dpm->clocks[row->clock_type];
        entry->soft_min = u16_at(limits, 2 * row->first_level);
        entry->soft_max = u16_at(limits, 2 * last_level[i]);
        entry->hard_min = 0;
        entry->hard_max = 0;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_dpm_control(smu_service_context* context, uint32_t command, void* request, void* output)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    if (command > 18 || command == 9 || (command >= 15 && command <= 17)) {
        smu_assert(context, 0, "smu_14_0_3_dpm_control", smu14_dpm_file, 1151,
                   "SMU 14.0.3 DPM control has received an invalid command \n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    const int needs_request = command == 3 || command == 4 || command == 6 || command == 11 || command == 12
                              || command == 14;
    const int needs_output = command == 3 || command == 5 || command == 6 || command == 10 || command == 12
                             || command == 13 || command == 18;
    if ((needs_request && !request) || (needs_output && !output))
        return SMU_RESULT_BAD_ARGUMENT;
    uint32_t* out = (uint32_t*)output;
    switch (command) {
    case 0:
    case 1:
    case 2:
        return smu14_force_level(context, command);
    case 3:
        return smu14_clock_range(context, (const uint32_t*)request, out);
    case 4:
        return smu_14_0_3_set_clock_limit(context, (const uint32_t*)request);
    case 5:
        return smu14_metrics(context, out);
    case 6:
        return smu_14_0_3_set_workload_policy(context, (const uint32_t*)request, out);
    case 10:
        return smu14_all_limits(context, out);
    case 11:
        return smu14_set_all_limits(context, (const uint8_t*)request);
    case 12:
        return smu_14_0_3_get_dpm_table(context, (const uint32_t*)request, out);
    case 13:
        return smu14_quarter_words(context, out);
    case 14:
        return smu14_pcie_parameters(context, (const uint8_t*)request);
    case 18:
        return smu14_six_words(context, out);
    default: /* 7 and 8 */
        return SMU_RESULT_NOT_SUPPORTED;
    }
}
