/* The chip tables of the Lin-path SMU layer: number maps, table sizes, the chip part of the Gavrel
 * table, board data from the video BIOS, allowed features, default DPM tables and calibration. */
#include "smu_chip_backends.h"

#include "smu_chip_maps.h"

#include <stdlib.h>
#include <string.h>

#define GAVREL_CHIP_PART_OFFSET 482u

static uint32_t asic_of(const smu_ctx* context)
{
    return context->device ? context->device->asic_type : 0;
}

static int map_message(smu_ctx* c, uint32_t g)
{
    return smu_chip_map_message(asic_of(c), g);
}
static int map_clock(smu_ctx* c, uint32_t g)
{
    return smu_chip_map_clock(asic_of(c), g);
}
static int map_feature(smu_ctx* c, uint32_t g)
{
    return smu_chip_map_feature(asic_of(c), g);
}
static int map_table(smu_ctx* c, uint32_t g)
{
    return smu_chip_map_table_id(asic_of(c), g);
}
static int map_power_source(smu_ctx* c, uint32_t g)
{
    return smu_chip_map_power_source(asic_of(c), g);
}

static int send(smu_ctx* context, uint32_t generic)
{
    const smu_common_ops* ops = context->common_ops;
    return ops && ops->send_message ? ops->send_message(context, generic) : SMU_LNX_EINVAL;
}
static int send_arg(smu_ctx* context, uint32_t generic, uint32_t argument)
{
    const smu_common_ops* ops = context->common_ops;
    return ops && ops->send_message_with_arg ? ops->send_message_with_arg(context, generic, argument)
                                             : SMU_LNX_EINVAL;
}
static uint32_t reply(smu_ctx* context)
{
    uint32_t value = 0;
    const smu_common_ops* ops = context->common_ops;
    if (ops && ops->read_argument)
        ops->read_argument(context, &value);
    return value;
}

/* ---- tables ---- */

static void define(smu_ctx* context, uint32_t generic, uint64_t size)
{
    context->tables[generic].size = size;
    context->tables[generic].alignment = 4096;
    context->tables[generic].domain = 4;
}

static int define_tables_24(smu_ctx* context)
{
    define(context, 0, SMU_CHIP24_GAVREL_BYTES);
    define(context, 1, 384);
    define(context, 5, 102400);
    define(context, 6, 96);
    define(context, 8, 136);
    define(context, 9, 64);
    return 0;
}
static int define_tables_vystral(smu_ctx* context)
{
    define(context, 0, SMU_VYSTRAL_GAVREL_BYTES);
    return 0;
}
static int define_tables_quessal(smu_ctx* context)
{
    define(context, 0, SMU_QUESSAL_GAVREL_BYTES);
    return 0;
}

static int create_dpm_context_24(smu_ctx* context)
{
    if (context->dpm_context)
        return SMU_LNX_EINVAL;
    context->dpm_context = calloc(1, SMU_CHIP24_DPM_BYTES);
    if (!context->dpm_context)
        return SMU_LNX_ENOMEM;
    context->dpm_context_size = SMU_CHIP24_DPM_BYTES;
    return 0;
}

static int create_dpm_context_single_tables(smu_ctx* context)
{
    if (context->dpm_context)
        return SMU_LNX_EINVAL;
    if (context->dpm_context_copy)
        return SMU_LNX_EINVAL;
    context->dpm_context = calloc(1, SMU_SINGLE_DPM_CONTEXT_BYTES);
    context->dpm_context_copy = calloc(1, SMU_SINGLE_DPM_CONTEXT_BYTES);
    context->chip_buffers[0] = calloc(1, 80);
    context->chip_buffers[1] = calloc(1, 80);
    if (!context->dpm_context || !context->dpm_context_copy || !context->chip_buffers[0] || !context->chip_buffers[1])
        return SMU_LNX_ENOMEM; /* what was allocated stays with the context and goes with it */
    context->dpm_context_size = SMU_SINGLE_DPM_CONTEXT_BYTES;
    return 0;
}

/* ---- the Gavrel table ---- */

static int store_gavrel_table(smu_ctx* context, uint32_t bytes)
{
    if (!context->gavrel_table || !context->driver_gavrel_table)
        return SMU_LNX_EINVAL;
    if (context->gavrel_table_size < GAVREL_CHIP_PART_OFFSET + bytes) {
        /* A short table has no chip part to take; nothing is read past its end. */
        kmd_print("ERR:Gavrel table of %u bytes is shorter than its chip part (%u bytes at %u)!\n",
                  context->gavrel_table_size, bytes, GAVREL_CHIP_PART_OFFSET);
        return SMU_LNX_EINVAL;
    }
    memcpy(context->driver_gavrel_table, (const uint8_t*)context->gavrel_table + GAVREL_CHIP_PART_OFFSET, bytes);
    return 0;
}
static int store_gavrel_table_24(smu_ctx* context)
{
    return store_gavrel_table(context, SMU_CHIP24_GAVREL_BYTES);
}
static int store_gavrel_table_vystral(smu_ctx* context)
{
    return store_gavrel_table(context, SMU_VYSTRAL_GAVREL_BYTES);
}
static int store_gavrel_table_quessal(smu_ctx* context)
{
    return store_gavrel_table(context, SMU_QUESSAL_GAVREL_BYTES);
}

/* Board data from video BIOS data table 17: read `read` bytes, copy `length` bytes from `from` to `to`
 * of the driver table when the revisions match (format 0: any). */
static int append_board_data(smu_ctx* context, uint32_t read, uint8_t format, uint8_t content, uint32_t from,
                             uint32_t length, uint32_t to)
{
    uint8_t buffer[256];
    memset(buffer, 0, sizeof buffer);
    const int result = smu_read_vbios_table_part(context, 17, buffer, read);
    if (result != 0)
        return result;
    if (format != 0 && (buffer[2] != format || buffer[3] != content))
        return 0;
    if (!context->driver_gavrel_table)
        return SMU_LNX_EINVAL;
    memcpy((uint8_t*)context->driver_gavrel_table + to, buffer + from, length);
    return 0;
}
static int append_gavrel_table_24(smu_ctx* context)
{
    return append_board_data(context, 200, 0, 0, 4, 160, 964);
}
static int append_gavrel_table_vystral(smu_ctx* context)
{
    return append_board_data(context, 236, 4, 6, 16, 220, 760);
}
static int append_gavrel_table_quessal(smu_ctx* context)
{
    return append_board_data(context, 172, 4, 10, 4, 168, 592);
}

/* ---- features and calibration ---- */

static int allowed_features_24(smu_ctx* context, uint32_t* words, uint32_t count)
{
    if (count > 2 || !words)
        return SMU_LNX_EINVAL;
    const uint32_t feature_mask = context->device ? context->device->feature_mask : 0;
    uint64_t mask = 0x31333C5ACF3ull;
    if (feature_mask & (1u << 1))
        mask |= 0x308;
    if (feature_mask & (1u << 15)) {
        mask |= 0x2000020000ull;
        mask &= ~(1ull << 16);
    }
    mask |= 1ull << 19;
    if (count > 0)
        words[0] = (uint32_t)mask;
    if (count > 1)
        words[1] = (uint32_t)(mask >> 32);
    return 0;
}

static int allowed_features_all(smu_ctx* context, uint32_t* words, uint32_t count)
{
    (void)context;
    if (count > 2 || !words)
        return SMU_LNX_EINVAL;
    for (uint32_t i = 0; i < count; ++i)
        words[i] = 0xFFFFFFFFu;
    return 0;
}

static int run_calibration_vystral(smu_ctx* context)
{
    const int result = send(context, 78);
    if (result != 0) {
        kmd_print("ERR:RunAfllBtc failed!\n");
        return result;
    }
    return send(context, 90);
}

static int run_calibration_quessal(smu_ctx* context)
{
    return send(context, 90);
}

/* ---- default DPM tables ---- */

smu_single_dpm_table* smu_single_dpm_tables(smu_ctx* context)
{
    return (smu_single_dpm_table*)context->dpm_context;
}

static int set_single_dpm_table(smu_ctx* context, smu_single_dpm_table* table, uint32_t chip_clock,
                                const char* name)
{
    int result = send_arg(context, 37, (chip_clock << 16) | 0xFFu);
    if (result != 0) {
        kmd_print("ERR:[%s] failed to get dpm levels!\n", name);
        return result;
    }
    uint32_t levels = reply(context);
    if (levels == 0) {
        kmd_print("ERR:[%s] number of clk levels is invalid!\n", name);
        return SMU_LNX_EINVAL;
    }
    if (levels > SMU_DPM_LEVELS)
        levels = SMU_DPM_LEVELS;
    table->level_count = levels;
    for (uint32_t i = 0; i < levels; ++i) {
        result = send_arg(context, 37, (chip_clock << 16) | i);
        if (result != 0) {
            kmd_print("ERR:[%s] failed to get dpm freq by index!\n", name);
            return result;
        }
        const uint32_t frequency = reply(context);
        if (frequency == 0) {
            kmd_print("ERR:[%s] clk value is invalid!\n", name);
            return SMU_LNX_EINVAL;
        }
        table->levels[i].frequency = frequency;
        table->levels[i].enabled = 1;
    }
    return 0;
}

static void set_limits(smu_single_dpm_table* table)
{
    table->soft_min = 0;
    table->soft_max = 0xFFFF;
    table->hard_min = 0;
    table->hard_max = 0xFFFF;
}

static int set_default_single_tables(smu_ctx* context, const char* function, const char* step)
{
    if (!context->dpm_context || context->dpm_context_size < SMU_SINGLE_DPM_CONTEXT_BYTES)
        return SMU_LNX_EINVAL;
    smu_single_dpm_table* tables = smu_single_dpm_tables(context);
    struct {
        uint32_t feature;
        uint32_t chip_clock;
        int table;
        uint32_t boot;
        const char* failure;
    } const clocks[] = {
        {3, 3, SMU_DPM_SOCCLK, context->boot_socclk / 100, NULL},
        {1, 0, SMU_DPM_GFXCLK, context->boot_gfxclk / 100,
         "ERR:[SetupDefaultDpmTable] failed to get gfxclk dpm levels!"},
        {2, 4, SMU_DPM_UCLK, context->boot_uclk / 100, "ERR:[SetupDefaultDpmTable] failed to get memclk dpm levels!"},
        {28, 5, SMU_DPM_FCLK, 0, "ERR:[SetupDefaultDpmTable] failed to get fclk dpm levels!"},
    };
    for (size_t i = 0; i < sizeof clocks / sizeof clocks[0]; ++i) {
        smu_single_dpm_table* table = &tables[clocks[i].table];
        if (smu_test_feature(context, clocks[i].feature)) {
            const int result = set_single_dpm_table(context, table, clocks[i].chip_clock, step);
            if (result != 0) {
                if (clocks[i].failure)
                    kmd_print("%s", clocks[i].failure);
                else
                    kmd_print("ERR:[%s] failed to get socclk dpm levels!\n", function);
                return result;
            }
        } else if (clocks[i].table == SMU_DPM_FCLK) {
            table->level_count = 0;
        } else {
            table->level_count = 1;
            table->levels[0].frequency = clocks[i].boot;
        }
        set_limits(table);
    }
    if (context->dpm_context_copy)
        memcpy(context->dpm_context_copy, context->dpm_context, SMU_SINGLE_DPM_CONTEXT_BYTES);
    return 0;
}

static int set_default_dpm_table_vystral(smu_ctx* context)
{
    return set_default_single_tables(context, "vystral_set_default_dpm_table", "vystral_set_single_dpm_table");
}
static int set_default_dpm_table_quessal(smu_ctx* context)
{
    return set_default_single_tables(context, "quessal_set_default_dpm_table", "quessal_set_single_dpm_table");
}

static int set_default_dpm_table_24(smu_ctx* context)
{
    static const struct {
        uint16_t offset;
        uint8_t word;
    } kFields[] = {{396, 0},  {410, 1},  {332, 2},  {362, 3},  {412, 4},  {418, 5},  {364, 8},  {378, 9},  {380, 10},
                   {394, 11}, {420, 12}, {434, 13}, {452, 14}, {466, 15}, {436, 16}, {450, 17}, {468, 18}, {482, 19}};
    if (!context->dpm_context || !context->driver_gavrel_table)
        return 0;
    uint32_t* words = (uint32_t*)context->dpm_context;
    const uint8_t* table = (const uint8_t*)context->driver_gavrel_table;
    for (size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i)
        words[kFields[i].word] = (uint32_t)(table[kFields[i].offset] | (table[kFields[i].offset + 1] << 8));
    return 0;
}

/* ---- the tables and their binding ---- */

static const smu_chip_ops kChip24 = {
    .create_dpm_context = create_dpm_context_24,
    .store_gavrel_table = store_gavrel_table_24,
    .append_gavrel_table = append_gavrel_table_24,
    .map_message = map_message,
    .map_clock = map_clock,
    .map_feature = map_feature,
    .map_table = map_table,
    .map_power_source = map_power_source,
    .compute_allowed_features = allowed_features_24,
    .set_default_dpm_table = set_default_dpm_table_24,
    .define_tables = define_tables_24,
};

static const smu_chip_ops kVystral = {
    .create_dpm_context = create_dpm_context_single_tables,
    .store_gavrel_table = store_gavrel_table_vystral,
    .append_gavrel_table = append_gavrel_table_vystral,
    .map_message = map_message,
    .map_clock = map_clock,
    .map_feature = map_feature,
    .map_table = map_table,
    .map_power_source = map_power_source,
    .run_calibration = run_calibration_vystral,
    .compute_allowed_features = allowed_features_all,
    .set_default_dpm_table = set_default_dpm_table_vystral,
    .define_tables = define_tables_vystral,
};

static const smu_chip_ops kQuessal = {
    .create_dpm_context = create_dpm_context_single_tables,
    .store_gavrel_table = store_gavrel_table_quessal,
    .append_gavrel_table = append_gavrel_table_quessal,
    .map_message = map_message,
    .map_clock = map_clock,
    .map_feature = map_feature,
    .map_table = map_table,
    .run_calibration = run_calibration_quessal,
    .compute_allowed_features = allowed_features_all,
    .set_default_dpm_table = set_default_dpm_table_quessal,
    .define_tables = define_tables_quessal,
};

static const smu_chip_ops kChip26 = {
    .map_message = map_message,
};

void smu_set_chip_ops_24(smu_ctx* context)
{
    context->chip_ops = &kChip24;
    context->expected_if_version = 51;
    context->table_count = 12;
}
void smu_set_chip_ops_vystral(smu_ctx* context)
{
    context->chip_ops = &kVystral;
    context->expected_if_version = 23;
    context->table_count = 11;
}
void smu_set_chip_ops_quessal(smu_ctx* context)
{
    context->chip_ops = &kQuessal;
    context->expected_if_version = 8;
    context->table_count = 7;
}
void smu_set_chip_ops_26(smu_ctx* context)
{
    context->chip_ops = &kChip26;
}

_Static_assert(7 * sizeof(smu_single_dpm_table) <= SMU_SINGLE_DPM_CONTEXT_BYTES, "seven DPM tables fit the context");
