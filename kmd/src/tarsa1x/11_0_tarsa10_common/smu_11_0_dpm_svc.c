/* SMU 11.0 DPM: clock types and their limits, the default DPM tables from the pptable, and the DPM
 * commands of the back end (levels, limits, workload policy, ranges). */
#include "../../smu.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "smu_11_0_internal.h"
#include "smu_11_0_mailbox.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

static const char kFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_dpm_svc";

#define NO_CLOCK 0xFFFFu
#define UCLK 1u
#define DCEFCLK 6u
#define UCLK_CAP 740u
#define UCLK_LEVEL_LIMIT 739u

/* A clock type of the back end: firmware id, feature bit, pptable frequency table (offset, levels),
 * the level-count byte and the third limit's u16. */
typedef struct {
    uint32_t firmware_id;
    uint32_t feature_bit;
    uint32_t table_at;
    uint32_t levels;
    uint32_t count_at;
    uint32_t third_at;
    const char* name;
} smu_11_0_clock_row;

static const smu_11_0_clock_row kClocks[10] = {
    {0, 1, 814, 16, 600, 1030, NULL},       {2, 3, 894, 4, 648, 1034, NULL},       {1, 4, 878, 8, 624, 1032, NULL},
    {4, 19, 846, 8, 696, 1038, NULL},       {3, 19, 862, 8, 672, 1036, NULL},      {NO_CLOCK, 0, 0, 0, 0, 0, NULL},
    {5, 7, 902, 8, 720, 1040, "DCEFCLK"},   {6, 7, 918, 8, 744, 1042, "DISPCLK"}, {7, 7, 934, 8, 768, 1044, "PIXCLK"},
    {8, 7, 950, 8, 792, 1046, "PHYCLK"},
};

static const smu_11_0_clock_row* smu_11_0_clock_row_of(uint32_t clock_type)
{
    if (clock_type >= sizeof kClocks / sizeof kClocks[0] || kClocks[clock_type].firmware_id == NO_CLOCK)
        return NULL;
    return &kClocks[clock_type];
}

const void* smu_11_0_initial_clock_table(uint32_t* size)
{
    static smu_clock_entry table[SMU_CLOCK_TYPES];
    for (uint32_t type = 0; type < SMU_CLOCK_TYPES; ++type)
        table[type].supported = smu_11_0_clock_row_of(type) != NULL;
    if (size)
        *size = (uint32_t)sizeof table;
    return table;
}

uint32_t smu_11_0_convert_clock_type(smu_service_context* context, uint32_t clock_type)
{
    const smu_11_0_clock_row* row = smu_11_0_clock_row_of(clock_type);
    if (!row) {
        smu_assert(context, 0, "smu_11_0_convert_clock_type", kFile, __LINE__, "SMU 11.0 clock type isn't supported \n");
        return NO_CLOCK;
    }
    return row->firmware_id;
}

uint32_t smu_11_0_can_use_dpm(smu_service_context* context, uint32_t clock_type)
{
    const smu_11_0_power_record* power = SMU11_POWER(context);
    if (!power)
        return SMU_RESULT_FAILED;
    const smu_11_0_clock_row* row = smu_11_0_clock_row_of(clock_type);
    if (!row)
        return SMU_RESULT_NOT_SUPPORTED;
    const uint64_t feature = 1ull << row->feature_bit;
    if (smu_feature_enabled(context, feature) != SMU_RESULT_OK) {
        smu_log(context, SMU_LOG_ERROR, "[smu_11_0_can_use_dpm] SMU 11.0 DPM feature %x is not supported \n",
                (unsigned)feature);
        return SMU_RESULT_NOT_SUPPORTED;
    }
    if ((clock_type == 3 || clock_type == 4) && power->jir_powered != 1)
        return SMU_RESULT_NOT_SUPPORTED;
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_set_clock_limit(smu_service_context* context, const smu_11_0_clock_limit* request)
{
    if (!request)
        return SMU_RESULT_BAD_ARGUMENT;
    uint32_t result = smu_11_0_can_use_dpm(context, request->clock_type);
    if (result != SMU_RESULT_OK)
        return result;
    smu_clock_entry* entry = NULL;
    if (smu_dpm_svc_get_clock_entry(context, request->clock_type, &entry) != SMU_RESULT_OK)
        return SMU_RESULT_NOT_SUPPORTED;
    const uint32_t* cached = smu_dpm_svc_cached_limit(entry, request->kind);
    if (!cached) {
        smu_assert(context, 0, "smu_11_0_set_clock_limit", kFile, __LINE__, "SMU 11.0 clock limit isn't supported \n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    if (*cached != request->value) {
        const uint32_t id = smu_11_0_convert_clock_type(context, request->clock_type);
        result = smu_11_0_send_msg_with_param(context, SMU11_MSG_SET_SOFT_MIN + request->kind,
                                              (id << 16) | (request->value & 0xFFFFu));
        if (result != SMU_RESULT_OK)
            return result;
    }
    return smu_dpm_svc_clk_update_cache(context, request->clock_type, request->kind, request->value);
}

int smu_11_0_uclk_cap_applies(const smu_service_context* context)
{
    if (!(context->flags & SMU_FLAG_ALT_FIRMWARE) || context->override_uclk_states == 4)
        return 0;
    const uint64_t device = context->device_info.pci_device_id;
    const uint64_t revision = context->device_info.pci_revision_id;
    return context->override_uclk_states == 3 || (device == 0x7340 && (revision == 0x40 || revision == 0x43));
}

/* The valid levels of a clock type's frequency table (at most its table's levels). */
static uint32_t smu_11_0_level_count(smu_service_context* context, const smu_11_0_clock_row* row)
{
    const uint8_t* count = smu_11_0_pptable_at(context, row->count_at, 1);
    if (!count)
        return 0;
    return *count < row->levels ? *count : row->levels;
}

static uint32_t smu_11_0_level(smu_service_context* context, const smu_11_0_clock_row* row, uint32_t level)
{
    return smu_11_0_pptable_u16(context, row->table_at + 2 * level);
}

uint32_t smu_11_0_set_default_dpm_tables(smu_service_context* context)
{
    smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
    if (!dpm || !context->smc_tables || !smu_11_0_pptable_at(context, 0, SMU11_PPTABLE_BYTES))
        return SMU_RESULT_FAILED;
    dpm->workload_mask = 0;
    dpm->dcefclk = 0;
    for (uint32_t type = 0; type < sizeof kClocks / sizeof kClocks[0]; ++type) {
        const smu_11_0_clock_row* row = smu_11_0_clock_row_of(type);
        smu_clock_entry* entry = NULL;
        if (!row || smu_dpm_svc_get_clock_entry(context, type, &entry) != SMU_RESULT_OK)
            continue;
        const uint32_t count = smu_11_0_level_count(context, row);
        /* Without levels the type keeps its level-0 frequency as both limits. */
        entry->minimum = smu_11_0_level(context, row, 0);
        entry->maximum = smu_11_0_level(context, row, count ? count - 1 : 0);
        entry->third_limit = smu_11_0_pptable_u16(context, row->third_at);
        if (row->name && count == 0) {
            char text[96];
            snprintf(text, sizeof text, "smu_11_0_set_default_dpm_tables number of discrete levels for %s is 0\n",
                     row->name);
            smu_assert(context, 0, "smu_11_0_set_default_dpm_tables", kFile, __LINE__, text);
            continue;
        }
        entry->soft_min = entry->minimum;
        entry->soft_max = entry->maximum;
        entry->hard_min = 0;
        entry->hard_max = 0;
    }
    if (smu_11_0_uclk_cap_applies(context)) {
        const smu_11_0_clock_row* row = &kClocks[UCLK];
        smu_clock_entry* entry = NULL;
        if (smu_dpm_svc_get_clock_entry(context, UCLK, &entry) == SMU_RESULT_OK) {
            uint32_t capped = 0;
            for (uint32_t level = smu_11_0_level_count(context, row); level-- > 0;) {
                const uint32_t frequency = smu_11_0_level(context, row, level);
                if (frequency < UCLK_CAP) {
                    capped = frequency;
                    break;
                }
            }
            if (entry->maximum > capped)
                entry->maximum = capped;
            if (entry->third_limit > capped)
                entry->third_limit = capped;
            entry->soft_max = 0;
        }
    }
    return SMU_RESULT_OK;
}

/* The upper limit commands 0 and 2 use: the maximum on the first power source, else the third limit. */
static uint32_t smu_11_0_upper(const smu_service_context* context, const smu_clock_entry* entry)
{
    const smu_11_0_power_record* power = SMU11_POWER(context);
    return power && power->power_source != 0 ? entry->third_limit : entry->maximum;
}

static uint32_t smu_11_0_limit(smu_service_context* context, uint32_t type, uint32_t kind, uint32_t value)
{
    const smu_11_0_clock_limit request = {type, kind, value};
    return smu_11_0_set_clock_limit(context, &request);
}

/* Commands 0 to 2: the clock-type-0 pair, then the UCLK pair. */
static uint32_t smu_11_0_force_levels(smu_service_context* context, uint32_t command)
{
    static const uint32_t kinds[3][2] = {{SMU_SOFT_MAX, SMU_SOFT_MIN}, {SMU_SOFT_MIN, SMU_SOFT_MAX},
                                         {SMU_SOFT_MIN, SMU_SOFT_MAX}};
    static const uint32_t uclk_kinds[2] = {SMU_SOFT_MIN, SMU_SOFT_MAX};
    uint32_t result = SMU_RESULT_OK;
    for (uint32_t type = 0; type <= UCLK; ++type) {
        result = smu_11_0_can_use_dpm(context, type);
        if (result != SMU_RESULT_OK)
            return result;
        smu_clock_entry* entry = NULL;
        result = smu_dpm_svc_get_clock_entry(context, type, &entry);
        if (result != SMU_RESULT_OK)
            return result;
        uint32_t values[2];
        if (command == 0)
            values[0] = values[1] = smu_11_0_upper(context, entry);
        else if (command == 1)
            values[0] = values[1] = entry->minimum;
        else {
            values[0] = entry->minimum;
            values[1] = smu_11_0_upper(context, entry);
        }
        const uint32_t* order = type == 0 ? kinds[command] : uclk_kinds;
        result = smu_11_0_limit(context, type, order[0], values[0]);
        if (result != SMU_RESULT_OK) {
            if (type == 0)
                continue; /* the second call of the pair is skipped, UCLK still follows */
            return result;
        }
        result = smu_11_0_limit(context, type, order[1], values[1]);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return result;
}

uint32_t smu_11_0_set_workload_policy(smu_service_context* context, uint32_t request, uint32_t* mask)
{
    smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
    if (!dpm || !mask)
        return SMU_RESULT_FAILED;
    const uint32_t wanted = (request & 0x3Fu) ? (request & 0x3Fu) << 1 : 1u;
    if (wanted != dpm->workload_mask) {
        const uint32_t result = smu_11_0_send_msg_with_param(context, SMU11_MSG_WORKLOAD_MASK, wanted);
        if (result != SMU_RESULT_OK)
            return result;
        dpm->workload_mask = wanted;
        smu_log(context, SMU_LOG_INFO, "[smu_11_0_set_workload_policy] SMU 11.0 workload policy mask is %x\n", wanted);
    }
    *mask = wanted;
    return SMU_RESULT_OK;
}

static uint32_t smu_11_0_set_range_pair(smu_service_context* context, const smu_11_0_range_pair* request)
{
    const uint8_t* bounds = smu_11_0_pptable_at(context, 1102, 4);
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
        smu_11_0_send_msg_with_param(context, SMU11_MSG_SET_RANGE_BYTE, (uint32_t)((a_low << 8) | b_low));
    if (result != SMU_RESULT_OK)
        return result;
    return smu_11_0_send_msg_with_param(context, SMU11_MSG_SET_RANGE_BYTE,
                                        0x10000u | (uint32_t)((a_high << 8) | b_high));
}

static uint32_t smu_11_0_get_dpm_table(smu_service_context* context, uint32_t clock_type, uint32_t* output)
{
    if (clock_type != UCLK) {
        smu_assert(context, 0, "smu_11_0_get_dpm_table", kFile, __LINE__,
                   "smu_11_0_get_dpm_table control has received an invalid clock type \n");
        return SMU_RESULT_INVALID_REQUEST;
    }
    const smu_11_0_clock_row* row = &kClocks[UCLK];
    const uint32_t count = smu_11_0_level_count(context, row);
    if (count == 0)
        return SMU_RESULT_INVALID_REQUEST;
    const int capped = smu_11_0_uclk_cap_applies(context);
    uint32_t given = 0;
    for (uint32_t level = 0; level < count; ++level) {
        const uint32_t frequency = smu_11_0_level(context, row, level);
        output[1 + level] = frequency;
        if (!capped || frequency <= UCLK_LEVEL_LIMIT)
            ++given;
    }
    output[0] = given;
    return SMU_RESULT_OK;
}

/* Command 11: every valid limit of every supported clock type. */
static uint32_t smu_11_0_apply_limits(smu_service_context* context, const smu_11_0_limit_slot* record)
{
    uint32_t result = SMU_RESULT_OK;
    for (uint32_t type = 0; type < SMU_CLOCK_TYPES; ++type) {
        if (smu_dpm_svc_get_clock_entry(context, type, NULL) != SMU_RESULT_OK)
            continue;
        for (uint32_t kind = 0; kind < 4; ++kind) {
            const smu_11_0_limit_slot* slot = &record[type * 4 + kind];
            if (!slot->valid)
                continue;
            result = smu_11_0_limit(context, type, kind, slot->value);
            if (result != SMU_RESULT_OK && result != SMU_RESULT_NOT_SUPPORTED)
                break;
        }
    }
    return result == SMU_RESULT_NOT_SUPPORTED ? SMU_RESULT_OK : result;
}

static uint32_t smu_11_0_all_clock_limits(smu_service_context* context, uint32_t kind, uint32_t* output)
{
    for (uint32_t type = 0; type < SMU_CLOCK_TYPES; ++type) {
        if (smu_dpm_svc_get_clock_entry(context, type, NULL) != SMU_RESULT_OK)
            continue;
        const uint32_t request[2] = {type, kind};
        const uint32_t result = smu_dpm_svc_get_pptable_clock_limits(context, request, &output[2 * type]);
        if (result != SMU_RESULT_OK) {
            smu_assert(context, 0, "smu_11_0_get_all_pptable_clock_limits", kFile, __LINE__,
                       "smu_11_0_get_all_pptable_clock_limits failed to retrieve clock limits \n");
            return result;
        }
    }
    return SMU_RESULT_OK;
}

static uint32_t smu_11_0_metrics_clocks(smu_service_context* context, uint32_t* output)
{
    const uint32_t result = smu_11_0_read_smc_table(context, 6);
    if (result != SMU_RESULT_OK)
        return result;
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    const uint8_t* metrics = (const uint8_t*)tables->metrics_table;
    static const uint32_t at[3] = {4, 0, 2};
    for (int i = 0; i < 3; ++i) {
        uint16_t word = 0;
        memcpy(&word, metrics + at[i], sizeof word);
        output[i] = word;
    }
    return SMU_RESULT_OK;
}

static uint32_t smu_11_0_pptable_words(smu_service_context* context, uint32_t command, uint32_t* output)
{
    if (command == 18) {
        const uint8_t* words = smu_11_0_pptable_at(context, 1414, 24);
        if (!words)
            return SMU_RESULT_FAILED;
        memcpy(output, words, 24);
        return SMU_RESULT_OK;
    }
    if (!smu_11_0_pptable_at(context, 586, 8))
        return SMU_RESULT_FAILED;
    output[0] = smu_11_0_pptable_u16(context, 586) / 4u;
    output[1] = (smu_11_0_pptable_u16(context, 590) + 3u) / 4u;
    output[2] = smu_11_0_pptable_u16(context, 588) / 4u;
    output[3] = (smu_11_0_pptable_u16(context, 592) + 3u) / 4u;
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_dpm_control(smu_service_context* context, uint32_t command, void* request, void* output)
{
    if (command > 18 || (command >= 15 && command <= 17)) {
        smu_assert(context, 0, "smu_11_0_dpm_control", kFile, __LINE__,
                   "SMU 11.0 DPM control has received an invalid command \n");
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
        return smu_11_0_force_levels(context, command);
    case 3:
        return smu_dpm_svc_get_pptable_clock_limits(context, words, out);
    case 4:
        return smu_11_0_set_clock_limit(context, (const smu_11_0_clock_limit*)request);
    case 5:
        return smu_11_0_metrics_clocks(context, out);
    case 6:
        return smu_11_0_set_workload_policy(context, words[0], out);
    case 7:
    case 8: {
        const uint32_t result = smu_11_0_can_use_dpm(context, UCLK);
        if (result != SMU_RESULT_OK)
            return result;
        return smu_11_0_send_msg_with_param(context, SMU11_MSG_UCLK_SWITCH, command == 7 ? 1u : 0u);
    }
    case 9: {
        smu_dpm_context* dpm = SMU_DPM_CONTEXT(context);
        uint32_t result = smu_11_0_can_use_dpm(context, DCEFCLK);
        if (result == SMU_RESULT_OK)
            result = smu_feature_enabled(context, 1ull << 13);
        if (result != SMU_RESULT_OK)
            return result;
        if (!dpm)
            return SMU_RESULT_FAILED;
        dpm->dcefclk = words[0];
        return smu_11_0_send_msg_with_param(context, SMU11_MSG_DCEFCLK, words[0] / 100u);
    }
    case 10:
        return smu_11_0_all_clock_limits(context, words[0], out);
    case 11:
        return smu_11_0_apply_limits(context, (const smu_11_0_limit_slot*)request);
    case 12:
        return smu_11_0_get_dpm_table(context, words[0], out);
    case 13:
    case 18:
        return smu_11_0_pptable_words(context, command, out);
    default: /* 14 */
        return smu_11_0_set_range_pair(context, (const smu_11_0_range_pair*)request);
    }
}
