/* SMU 11.0.7 DPM: clock types and their limits, the default DPM tables from the pptable, the limits the
 * firmware reports, and the DPM commands of the back end. */
#include "../../smu.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "../../smu_fw_consts.h"
#include "smu_11_0_7_internal.h"
#include "smu_11_0_7_mailbox.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

static const char kFile[] = "src/tarsa2x/11_0_7_tarsa21_common/share_11_0_7_dpm_svc";

#define NO_CLOCK 0xFFFFu
#define UCLK 1u
#define WORDS_AT 2122u

/* A clock type: firmware id, feature bit, the power word that must be 1 (0: none), the pptable's
 * frequency table (offset, levels), the level-count byte and the u32 third limit. */
typedef struct {
    uint32_t firmware_id;
    uint32_t feature_bit;
    uint32_t power_word;
    uint32_t table_at;
    uint32_t levels;
    uint32_t count_at;
    uint32_t third_at;
    const char* name; /* a display clock, cached only with levels */
} smu_11_0_7_clock_row;

#define NONE {NO_CLOCK, 0, 0, 0, 0, 0, 0, NULL}
static const smu_11_0_7_clock_row kClocks[SMU_CLOCK_TYPES] = {
    {0, 1, 0, 1326, 16, 964, 1574, NULL},
    {2, 3, 0, 1406, 4, 1020, 1582, NULL},
    {1, 5, 0, 1390, 8, 992, 1578, NULL},
    {5, 22, 2, 1358, 8, 1104, 1594, NULL},
    {4, 22, 2, 1374, 8, 1076, 1590, NULL},
    NONE,
    {8, 8, 0, 1414, 8, 1188, 1606, "DCEFCLK"},
    {9, 8, 0, 1430, 8, 1216, 1610, "DISPCLK"},
    {10, 8, 0, 1446, 8, 1244, 1614, "PIXCLK"},
    {11, 8, 0, 1462, 8, 1272, 1618, "PHYCLK"},
    {3, 4, 0, 1494, 8, 1048, 1586, NULL},
    NONE,
    NONE,
    {7, 22, 3, 1358, 8, 1160, 1602, NULL},
    {6, 22, 3, 1374, 8, 1132, 1598, NULL},
    {12, 8, 0, 1478, 8, 1300, 1622, NULL},
    NONE,
    NONE,
};

static const smu_11_0_7_clock_row* smu_11_0_7_clock_row_of(uint32_t clock_type)
{
    if (clock_type >= SMU_CLOCK_TYPES || kClocks[clock_type].firmware_id == NO_CLOCK)
        return NULL;
    return &kClocks[clock_type];
}

const void* smu_11_0_7_initial_clock_table(uint32_t* size)
{
    static const smu_clock_entry table[SMU_CLOCK_TYPES] = {
        [0] = {.supported = 1},  [1] = {.supported = 1},  [2] = {.supported = 1},  [3] = {.supported = 1},
        [4] = {.supported = 1},  [6] = {.supported = 1},  [7] = {.supported = 1},  [8] = {.supported = 1},
        [9] = {.supported = 1},  [10] = {.supported = 1}, [13] = {.supported = 1}, [14] = {.supported = 1},
        [15] = {.supported = 1},
    };
    if (size)
        *size = (uint32_t)sizeof table;
    return table;
}

uint32_t smu_11_0_7_convert_clock_type(smu_service_context* context, uint32_t clock_type)
{
    const smu_11_0_7_clock_row* row = smu_11_0_7_clock_row_of(clock_type);
    if (!row) {
        smu_assert(context, 0, "smu_11_0_7_convert_clock_type", kFile, __LINE__,
                   "SMU 11.0.7 clock type isn't supported \n");
        return NO_CLOCK;
    }
    return row->firmware_id;
}

uint32_t smu_11_0_7_can_use_dpm(smu_service_context* context, uint32_t clock_type)
{
    /* The power words live in a power record, which this back end never creates. */
    const uint32_t* power = (const uint32_t*)context->power_context;
    if (!power)
        return SMU_RESULT_FAILED;
    const smu_11_0_7_clock_row* row = smu_11_0_7_clock_row_of(clock_type);
    const uint64_t feature = row ? 1ull << row->feature_bit : 0;
    if (!row || smu_feature_enabled(context, feature) != SMU_RESULT_OK) {
        smu_log(context, SMU_LOG_ERROR, "[smu_11_0_7_can_use_dpm] SMU 11.0.7 DPM feature %x is not supported \n",
                (unsigned)feature);
        return SMU_RESULT_NOT_SUPPORTED;
    }
    if (row->power_word && power[row->power_word] != 1)
        return SMU_RESULT_NOT_SUPPORTED;
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_set_clock_limit(smu_service_context* context, const smu_11_0_7_clock_limit* request)
{
    if (!request)
        return SMU_RESULT_BAD_ARGUMENT;
    uint32_t result = smu_11_0_7_can_use_dpm(context, request->clock_type);
    if (result != SMU_RESULT_OK)
        return result;
    smu_clock_entry* entry = NULL;
    if (smu_dpm_svc_get_clock_entry(context, request->clock_type, &entry) != SMU_RESULT_OK)
        return SMU_RESULT_NOT_SUPPORTED;
    const uint32_t* cached = smu_dpm_svc_cached_limit(entry, request->kind);
    if (!cached) {
        smu_assert(context, 0, "smu_11_0_7_set_clock_limit", kFile, __LINE__,
                   "SMU 11.0.7 clock limit type is not supported \n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    if (*cached != request->value) {
        const uint32_t id = smu_11_0_7_convert_clock_type(context, request->clock_type);
        result = smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_SET_SOFT_MIN + request->kind,
                                                (id << 16) | (request->value & 0xFFFFu));
        if (result != SMU_RESULT_OK)
            return result;
    }
    return smu_dpm_svc_clk_update_cache(context, request->clock_type, request->kind, request->value);
}

static uint32_t smu_11_0_7_level_count(smu_service_context* context, const smu_11_0_7_clock_row* row)
{
    const uint8_t* count = smu_11_0_7_pptable_at(context, row->count_at, 1);
    if (!count)
        return 0;
    return *count < row->levels ? *count : row->levels;
}

static uint32_t smu_11_0_7_level(smu_service_context* context, const smu_11_0_7_clock_row* row, uint32_t level)
{
    return smu_11_0_7_pptable_u16(context, row->table_at + 2 * level);
}

uint32_t smu_11_0_7_set_default_dpm_tables(smu_service_context* context)
{
    smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
    if (!dpm || !context->smc_tables)
        return SMU_RESULT_FAILED;
    if (smu_11_0_7_check_pptable_size(context, "smu_11_0_7_set_default_dpm_tables") != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    dpm->workload_mask = 0;
    dpm->dcefclk = 0;
    for (uint32_t type = 0; type < SMU_CLOCK_TYPES; ++type) {
        const smu_11_0_7_clock_row* row = smu_11_0_7_clock_row_of(type);
        smu_clock_entry* entry = NULL;
        if (!row || smu_dpm_svc_get_clock_entry(context, type, &entry) != SMU_RESULT_OK)
            continue;
        const uint32_t count = smu_11_0_7_level_count(context, row);
        /* Without levels the type keeps its level-0 frequency as both limits. */
        entry->minimum = smu_11_0_7_level(context, row, 0);
        entry->maximum = smu_11_0_7_level(context, row, count ? count - 1 : 0);
        entry->third_limit = smu_11_0_7_pptable_u32(context, row->third_at);
        if (row->name && count == 0) {
            char text[96];
            snprintf(text, sizeof text, "smu_11_0_7_set_default_dpm_tables number of discrete levels for %s is 0\n",
                     row->name);
            smu_assert(context, 0, "smu_11_0_7_set_default_dpm_tables", kFile, __LINE__, text);
            continue;
        }
        entry->soft_min = entry->minimum;
        entry->soft_max = entry->maximum;
        entry->hard_min = 0;
        entry->hard_max = 0;
    }
    return SMU_RESULT_OK;
}

/* A query of one clock: the message with the firmware id in the upper half, then the returned value. */
static uint32_t smu_11_0_7_query_clock(smu_service_context* context, uint32_t message, uint32_t id, uint32_t* value)
{
    const uint32_t result = smu_11_0_7_send_msg_with_param(context, message, id << 16);
    return result == SMU_RESULT_OK ? smu_11_0_7_read_arg(context, value) : result;
}

uint32_t smu_11_0_7_get_clock_limits(smu_service_context* context, const uint32_t* request, uint32_t* limits)
{
    if (!request || !limits)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_clock_entry* entry = NULL;
    if (smu_dpm_svc_get_clock_entry(context, request[0], &entry) != SMU_RESULT_OK)
        return SMU_RESULT_NOT_SUPPORTED;
    if (smu_11_0_7_can_use_dpm(context, request[0]) != SMU_RESULT_OK)
        return smu_dpm_svc_get_pptable_clock_limits(context, request, limits);
    const uint32_t id = smu_11_0_7_convert_clock_type(context, request[0]);
    uint32_t minimum = 0, maximum = 0;
    uint32_t result = smu_11_0_7_query_clock(context, SMU1107_MSG_GET_MIN_FREQ, id, &minimum);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_query_clock(
            context, request[1] == 1 ? SMU1107_MSG_GET_MAX_FREQ_KIND1 : SMU1107_MSG_GET_MAX_FREQ, id, &maximum);
    if (result != SMU_RESULT_OK)
        return result;
    if (request[0] == UCLK) {
        const uint32_t floor = request[1] == 1 ? entry->third_limit : entry->maximum;
        if (maximum < floor)
            maximum = floor;
    }
    limits[0] = minimum;
    limits[1] = maximum;
    return SMU_RESULT_OK;
}

/* Command 10: the firmware's limits of every supported clock, asked once per clock and kept in the
 * clock entry's spare words (minimum, kind-0 maximum, kind-1 maximum). */
static uint32_t smu_11_0_7_get_all_clock_limits(smu_service_context* context, uint32_t kind, uint32_t* output)
{
    for (uint32_t type = 0; type < SMU_CLOCK_TYPES; ++type) {
        smu_clock_entry* entry = NULL;
        if (smu_dpm_svc_get_clock_entry(context, type, &entry) != SMU_RESULT_OK)
            continue;
        if (!entry->spare[0] && !entry->spare[1] && !entry->spare[2]) {
            const uint32_t low[2] = {type, 0}, high[2] = {type, 1};
            uint32_t limits0[2] = {0, 0}, limits1[2] = {0, 0};
            uint32_t result = smu_11_0_7_get_clock_limits(context, low, limits0);
            if (result == SMU_RESULT_OK)
                result = smu_11_0_7_get_clock_limits(context, high, limits1);
            if (result != SMU_RESULT_OK) {
                smu_assert(context, 0, "smu_11_0_7_get_all_clock_limits", kFile, __LINE__,
                           "smu_11_0_get_all_pptable_clock_limits failed to retrieve clock limits \n");
                return result;
            }
            entry->spare[0] = limits0[0];
            entry->spare[1] = limits0[1];
            entry->spare[2] = limits1[1];
        }
        output[2 * type] = entry->spare[0];
        output[2 * type + 1] = kind == 1 ? entry->spare[2] : entry->spare[1];
    }
    return SMU_RESULT_OK;
}

/* The upper limit commands 0 and 2 use: the maximum on the first power source, else the third limit. */
static uint32_t smu_11_0_7_upper(const smu_service_context* context, const smu_clock_entry* entry)
{
    const uint32_t* power = (const uint32_t*)context->power_context;
    return power && power[0] != 0 ? entry->third_limit : entry->maximum;
}

static uint32_t smu_11_0_7_limit(smu_service_context* context, uint32_t type, uint32_t kind, uint32_t value)
{
    const smu_11_0_7_clock_limit request = {type, kind, value};
    return smu_11_0_7_set_clock_limit(context, &request);
}

/* Commands 0 to 2: the clock-type-0 pair, then the UCLK pair. */
static uint32_t smu_11_0_7_force_levels(smu_service_context* context, uint32_t command)
{
    static const uint32_t kinds[3][2] = {{SMU_SOFT_MAX, SMU_SOFT_MIN}, {SMU_SOFT_MIN, SMU_SOFT_MAX},
                                         {SMU_SOFT_MIN, SMU_SOFT_MAX}};
    static const uint32_t uclk_kinds[2] = {SMU_SOFT_MIN, SMU_SOFT_MAX};
    uint32_t result = SMU_RESULT_OK;
    for (uint32_t type = 0; type <= UCLK; ++type) {
        result = smu_11_0_7_can_use_dpm(context, type);
        if (result != SMU_RESULT_OK)
            return result;
        smu_clock_entry* entry = NULL;
        result = smu_dpm_svc_get_clock_entry(context, type, &entry);
        if (result != SMU_RESULT_OK)
            return result;
        uint32_t values[2];
        if (command == 0)
            values[0] = values[1] = smu_11_0_7_upper(context, entry);
        else if (command == 1)
            values[0] = values[1] = entry->minimum;
        else {
            values[0] = entry->minimum;
            values[1] = smu_11_0_7_upper(context, entry);
        }
        const uint32_t* order = type == 0 ? kinds[command] : uclk_kinds;
        result = smu_11_0_7_limit(context, type, order[0], values[0]);
        if (result != SMU_RESULT_OK) {
            if (type == 0)
                continue; /* the second call of the pair is skipped, UCLK still follows */
            return result;
        }
        result = smu_11_0_7_limit(context, type, order[1], values[1]);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return result;
}

uint32_t smu_11_0_7_set_workload_policy(smu_service_context* context, uint32_t request, uint32_t* output)
{
    smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
    if (!dpm || !output)
        return SMU_RESULT_FAILED;
    const uint32_t mask = (request == 0 ? (request << 1) | 1u : request << 1) & 0xFFu;
    if (mask != dpm->workload_mask) {
        const uint32_t result = smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_WORKLOAD_MASK, mask);
        if (result != SMU_RESULT_OK)
            return result;
        dpm->workload_mask = mask;
        smu_log(context, SMU_LOG_INFO, "[smu_11_0_7_set_workload_policy] SMU 11.0.7 workload policy mask is %x\n",
                mask);
    }
    *output = request & 0x7Fu;
    return SMU_RESULT_OK;
}

static uint32_t smu_11_0_7_set_range_pair(smu_service_context* context, const smu_11_0_7_range_pair* request)
{
    const uint8_t* bounds = smu_11_0_7_pptable_at(context, 1782, 4);
    if (!bounds)
        return SMU_RESULT_FAILED;
    uint64_t a_low = request->a_low, a_high = request->a_high, b_low = request->b_low, b_high = request->b_high;
    if (!request->no_clamp_a) {
        if (a_low < bounds[0])
            a_low = bounds[0];
        if (a_low > bounds[1])
            a_low = bounds[1];
        if (a_high > bounds[1])
            a_high = bounds[1];
    }
    if (!request->no_clamp_b) {
        if (b_low < bounds[2])
            b_low = bounds[2];
        if (b_low > bounds[3])
            b_low = bounds[3];
        if (b_high > bounds[3])
            b_high = bounds[3];
    }
    const uint32_t result =
        smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_SET_RANGE_BYTE, (uint32_t)((a_low << 8) | b_low));
    if (result != SMU_RESULT_OK)
        return result;
    return smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_SET_RANGE_BYTE,
                                          0x10000u | (uint32_t)((a_high << 8) | b_high));
}

static uint32_t smu_11_0_7_get_dpm_table(smu_service_context* context, uint32_t clock_type, uint32_t* output)
{
    if (clock_type != UCLK) {
        smu_assert(context, 0, "smu_11_0_7_get_dpm_table", kFile, __LINE__,
                   "smu_11_0_7_get_dpm_table control has received an invalid clock type \n");
        return SMU_RESULT_INVALID_REQUEST;
    }
    const smu_11_0_7_clock_row* row = &kClocks[UCLK];
    const uint32_t count = smu_11_0_7_level_count(context, row);
    if (count == 0)
        return SMU_RESULT_INVALID_REQUEST;
    output[0] = count;
    for (uint32_t level = 0; level < count; ++level)
        output[1 + level] = smu_11_0_7_level(context, row, level);
    return SMU_RESULT_OK;
}

/* Command 11: every valid limit of every supported clock type. */
static uint32_t smu_11_0_7_apply_limits(smu_service_context* context, const smu_11_0_7_limit_slot* record)
{
    uint32_t result = SMU_RESULT_OK;
    for (uint32_t type = 0; type < SMU_CLOCK_TYPES; ++type) {
        if (smu_dpm_svc_get_clock_entry(context, type, NULL) != SMU_RESULT_OK)
            continue;
        for (uint32_t kind = 0; kind < 4; ++kind) {
            const smu_11_0_7_limit_slot* slot = &record[type * 4 + kind];
            if (!slot->valid)
                continue;
            result = smu_11_0_7_limit(context, type, kind, slot->value);
            if (result != SMU_RESULT_OK && result != SMU_RESULT_NOT_SUPPORTED)
                break;
        }
    }
    return result == SMU_RESULT_NOT_SUPPORTED ? SMU_RESULT_OK : result;
}

/* Command 5: the metrics table's u32 words at bytes 8, 0 and 4. */
static uint32_t smu_11_0_7_metrics_clocks(smu_service_context* context, uint32_t* output)
{
    const uint32_t result = smu_11_0_7_read_smc_table(context, SMU1107_TABLE_METRICS);
    if (result != SMU_RESULT_OK)
        return result;
    const uint8_t* metrics = (const uint8_t*)SMU_TABLE_CONTEXT(context)->metrics_table;
    static const uint32_t at[3] = {8, 0, 4};
    for (int i = 0; i < 3; ++i)
        memcpy(&output[i], metrics + at[i], sizeof output[i]);
    return SMU_RESULT_OK;
}

/* Command 13: four u16 words divided by 4, the first and third rounded down, the others up. */
static uint32_t smu_11_0_7_quarter_words(smu_service_context* context, uint32_t* output)
{
    if (!smu_11_0_7_pptable_at(context, 934, 8))
        return SMU_RESULT_FAILED;
    output[0] = smu_11_0_7_pptable_u16(context, 934) / 4u;
    output[1] = (smu_11_0_7_pptable_u16(context, 938) + 3u) / 4u;
    output[2] = smu_11_0_7_pptable_u16(context, 936) / 4u;
    output[3] = (smu_11_0_7_pptable_u16(context, 940) + 3u) / 4u;
    return SMU_RESULT_OK;
}

static uint32_t smu_11_0_7_pptable_words(smu_service_context* context, uint32_t* output)
{
    if (context->ip_index == SMU1107_INDEX_11_0_13)
        return smu_11_0_13_read_pptable_words(context, output);
    const uint8_t* words = smu_11_0_7_pptable_at(context, WORDS_AT, 24);
    if (!words)
        return SMU_RESULT_FAILED;
    memcpy(output, words, 24);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_dpm_control(smu_service_context* context, uint32_t command, void* request, void* output)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    if (command > 19 || command == 9 || (command >= 15 && command <= 17)) {
        smu_assert(context, 0, "smu_11_0_7_dpm_control", kFile, __LINE__,
                   "SMU 11.0.7 DPM control has received an invalid command \n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    if (!request || !output)
        return SMU_RESULT_BAD_ARGUMENT;
    const uint32_t* words = (const uint32_t*)request;
    uint32_t* out = (uint32_t*)output;
    switch (command) {
    case 0:
    case 1:
    case 2:
        return smu_11_0_7_force_levels(context, command);
    case 3:
        return smu_11_0_7_get_clock_limits(context, words, out);
    case 4:
        return smu_11_0_7_set_clock_limit(context, (const smu_11_0_7_clock_limit*)request);
    case 5:
        return smu_11_0_7_metrics_clocks(context, out);
    case 6:
        return smu_11_0_7_set_workload_policy(context, words[0], out);
    case 7:
    case 8: {
        const uint32_t result = smu_11_0_7_can_use_dpm(context, UCLK);
        if (result != SMU_RESULT_OK)
            return result;
        return smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_UCLK_SWITCH, command == 7 ? 1u : 0u);
    }
    case 10:
        return smu_11_0_7_get_all_clock_limits(context, words[0], out);
    case 11:
        return smu_11_0_7_apply_limits(context, (const smu_11_0_7_limit_slot*)request);
    case 12:
        return smu_11_0_7_get_dpm_table(context, words[0], out);
    case 13:
        return smu_11_0_7_quarter_words(context, out);
    case 14:
        return smu_11_0_7_set_range_pair(context, (const smu_11_0_7_range_pair*)request);
    case 18:
        return smu_11_0_7_pptable_words(context, out);
    default: /* 19 */
        if (!(context->enabled_features & 1u))
            return SMU_RESULT_OK;
        return smu_11_0_7_feature_switch(context, 1u, 0);
    }
}
