/* The SMU11 common operations of the Lin-path SMU layer: firmware status, video BIOS boot-up values, the
 * Gavrel table, the SMU tables, feature masks, power limit and maximum clocks. The mailbox itself lives
 * in smu11_mailbox.c. */
#include "smu11_ops.h"

#include "smu11_mailbox.h"

#include <stdlib.h>
#include <string.h>

#define GAVREL_BUFFER_BYTES 4096u
#define FIRMWARE_INFO_BYTES 108u
#define POWER_CONTEXT_BYTES 96u
#define SMU11_GAVREL_IMAGE_BYTES 1494u

static uint32_t rd32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static uint16_t rd16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

int smu11_init_smc_tables(smu_ctx* context)
{
    if (context->tables || context->table_count == 0)
        return SMU_LNX_EINVAL;
    context->tables = (smu_table_slot*)calloc(SMU_LNX_TABLE_COUNT, sizeof(smu_table_slot));
    if (!context->tables)
        return SMU_LNX_ENOMEM;
    if (context->chip_ops && context->chip_ops->define_tables) {
        const int result = context->chip_ops->define_tables(context);
        if (result != 0)
            return result;
    }
    if (context->dpm_context)
        return SMU_LNX_EINVAL;
    if (context->chip_ops && context->chip_ops->create_dpm_context)
        return context->chip_ops->create_dpm_context(context);
    return 0;
}

int smu11_fini_smc_tables(smu_ctx* context)
{
    /* What was never created (a context whose start never ran, a chip without tables) is finished
     * without complaint. */
    free(context->tables);
    context->tables = NULL;
    context->table_count = 0;
    free(context->dpm_context);
    context->dpm_context = NULL;
    context->dpm_context_size = 0;
    free(context->chip_buffers[0]);
    free(context->chip_buffers[1]);
    context->chip_buffers[0] = context->chip_buffers[1] = NULL;
    return 0;
}

int smu11_init_power(smu_ctx* context)
{
    if (context->power_context || context->power_context_size)
        return SMU_LNX_EINVAL;
    context->power_context = calloc(1, POWER_CONTEXT_BYTES);
    if (!context->power_context)
        return SMU_LNX_ENOMEM;
    context->power_context_size = POWER_CONTEXT_BYTES;
    return 0;
}

int smu11_fini_power(smu_ctx* context)
{
    if (!context->power_context)
        return 0; /* never created */
    free(context->power_context);
    context->power_context = NULL;
    context->power_context_size = 0;
    return 0;
}

int smu11_setup_gavrel_table(smu_ctx* context)
{
    if (context->gavrel_table && context->gavrel_table_size)
        return 0;
    uint8_t* buffer = (uint8_t*)calloc(1, GAVREL_BUFFER_BYTES);
    if (!buffer)
        return SMU_LNX_ENOMEM;
    uint16_t size = 0;
    const int result = smu_read_vbios_table(context, 8, buffer, GAVREL_BUFFER_BYTES, &size);
    if (result != 0) {
        free(buffer);
        return result;
    }
    free(context->gavrel_table);
    context->gavrel_table = buffer;
    context->gavrel_table_size = size;
    return 0;
}

static int read_bootup_values(smu_ctx* context, const char* family)
{
    uint8_t* info = (uint8_t*)calloc(1, FIRMWARE_INFO_BYTES);
    if (!info) {
        kmd_print("ERR:unable to alloc buffer for header\n");
        return SMU_LNX_ENOMEM;
    }
    const int result = smu_read_vbios_table(context, 2, info, FIRMWARE_INFO_BYTES, NULL);
    if (result != 0) {
        free(info);
        return result;
    }
    if (info[2] != 3) {
        kmd_print("ERR:unknown branox_firmware_info version! for %s\n", family);
        free(info);
        return SMU_LNX_EINVAL;
    }
    context->firmware_revision = rd32(info + 4);
    context->boot_gfxclk = rd32(info + 8);
    context->boot_uclk = rd32(info + 12);
    context->boot_vddc = rd16(info + 28);
    context->boot_vddci = rd16(info + 30);
    context->boot_mvddc = rd16(info + 32);
    context->boot_vddgfx = rd16(info + 34);
    context->cooling_id = info[37];
    context->gavrel_table_id = info[3] >= 3 ? rd32(info + 60) : 0;
    context->boot_socclk = 0;
    context->boot_dcefclk = 0;
    free(info);
    return 0;
}

int smu11_read_bootup_values(smu_ctx* context)
{
    return read_bootup_values(context, "smu11");
}

int smu13_read_bootup_values(smu_ctx* context)
{
    return read_bootup_values(context, "smu13");
}

int smu11_read_bootup_clocks(smu_ctx* context)
{
    struct {
        uint8_t clock_id;
        uint32_t* target;
    } const queries[] = {
        {1, &context->boot_socclk}, {5, &context->boot_dcefclk}, {0, &context->boot_eclk},
        {4, &context->boot_vclk},   {3, &context->boot_dclk},
    };
    for (size_t i = 0; i < sizeof queries / sizeof queries[0]; ++i) {
        uint8_t block[4] = {0, queries[i].clock_id, 0, 0};
        if (smu_execute_command_table(context, 8, block, sizeof block) != 0)
            return SMU_LNX_EINVAL;
        *queries[i].target = rd32(block) / 10000u;
    }
    return 0;
}

int smu11_parse_gavrel_table(smu_ctx* context)
{
    if (context->driver_gavrel_table)
        return SMU_LNX_EINVAL;
    const uint64_t size = context->tables ? context->tables[0].size : 0;
    context->driver_gavrel_table = calloc(1, size ? (size_t)size : 1);
    if (!context->driver_gavrel_table)
        return SMU_LNX_ENOMEM;
    const smu_chip_ops* chip = context->chip_ops;
    if (chip && chip->store_gavrel_table && chip->store_gavrel_table(context) != 0)
        return SMU_LNX_EINVAL;
    return chip && chip->append_gavrel_table ? chip->append_gavrel_table(context) : 0;
}

int smu11_check_driver_if_version(smu_ctx* context)
{
    const int result = smu11_send_message(context, 2);
    if (result != 0)
        return result;
    uint32_t reply = 255;
    smu11_read_argument(context, &reply);
    if (reply != context->expected_if_version) {
        kmd_print("INFO:smu driver if version = 0x%08x, smu fw if version = 0x%08x\n", context->expected_if_version,
                  reply);
        kmd_print("WARN:SMU driver if version not matched\n");
    }
    return 0;
}

int smu11_write_gavrel_table(smu_ctx* context)
{
    return smu_table_transfer(context, 0, context->driver_gavrel_table, true);
}

static int set_dcefclk_divider(smu_ctx* context, uint32_t clock_mhz, const char* family)
{
    const int result = smu11_send_message_with_arg(context, 47, clock_mhz);
    if (result != 0)
        kmd_print("ERR:%s attempt to set divider for DCEFCLK Failed!", family);
    return result;
}

int smu11_set_dcefclk_divider(smu_ctx* context, uint32_t clock_mhz)
{
    return set_dcefclk_divider(context, clock_mhz, "SMU11");
}

int smu13_set_dcefclk_divider(smu_ctx* context, uint32_t clock_mhz)
{
    return set_dcefclk_divider(context, clock_mhz, "SMU13");
}

int smu11_apply_boot_dcefclk(smu_ctx* context)
{
    const smu_common_ops* ops = context->common_ops;
    return ops && ops->set_dcefclk_divider ? ops->set_dcefclk_divider(context, context->boot_dcefclk / 100) : 0;
}

int smu11_send_tool_table_address(smu_ctx* context)
{
    if (!context->tables || SMU_LNX_TABLE_COUNT <= 5 || context->tables[5].gpu_address == 0)
        return 0;
    const uint64_t address = context->tables[5].gpu_address;
    int result = smu11_send_message_with_arg(context, 17, (uint32_t)(address >> 32));
    if (result == 0)
        result = smu11_send_message_with_arg(context, 18, (uint32_t)address);
    return result;
}

int smu11_read_enabled_mask(smu_ctx* context, uint32_t* words, uint32_t count)
{
    if (!words || count < 2)
        return SMU_LNX_EINVAL;
    uint32_t high = 0, low = 0;
    int result = smu11_send_message(context, 12);
    if (result != 0)
        return result;
    smu11_read_argument(context, &high);
    result = smu11_send_message(context, 11);
    if (result != 0)
        return result;
    smu11_read_argument(context, &low);
    words[0] = low;
    words[1] = high;
    return 0;
}

int smu11_features_control(smu_ctx* context, uint8_t enable)
{
    int result = smu11_send_message(context, enable ? 5 : 6);
    if (result != 0)
        return result;
    uint32_t words[2] = {0, 0};
    result = smu11_read_enabled_mask(context, words, 2);
    if (result != 0)
        return result;
    const uint64_t mask = ((uint64_t)words[1] << 32) | words[0];
    smu_mutex_lock(context->feature_mutex);
    context->enabled_features = mask;
    context->supported_features = mask;
    smu_mutex_unlock(context->feature_mutex);
    return 0;
}

int smu11_set_display_count(smu_ctx* context)
{
    return smu11_send_message_with_arg(context, 64, 0);
}

int smu11_send_allowed_mask(smu_ctx* context)
{
    if (context->allowed_features == 0 || context->feature_count < 64)
        return 0;
    int result = smu11_send_message_with_arg(context, 4, (uint32_t)(context->allowed_features >> 32));
    if (result == 0)
        result = smu11_send_message_with_arg(context, 3, (uint32_t)context->allowed_features);
    return result;
}

static uint32_t id_argument(int id)
{
    /* A number the chip's map lacks goes out as the low 16 bits of the error. */
    return ((uint32_t)id & 0xFFFFu) << 16;
}

int smu11_get_power_limit(smu_ctx* context, uint32_t* limit, uint8_t cached)
{
    if (!limit)
        return SMU_LNX_EINVAL;
    if (cached) {
        smu_mutex_lock(context->context_mutex);
        *limit = context->default_power_limit;
        smu_mutex_unlock(context->context_mutex);
        return 0;
    }
    const smu_chip_ops* chip = context->chip_ops;
    const int source = chip && chip->map_power_source ? chip->map_power_source(context, 0) : SMU_LNX_EINVAL;
    const int result = smu11_send_message_with_arg(context, 74, id_argument(source));
    if (result != 0) {
        kmd_print("ERR:[%s] get PPT limit failed!", "smu_v11_0_get_power_limit");
        return result;
    }
    smu11_read_argument(context, limit);
    context->current_power_limit = *limit;
    return 0;
}

static int max_sustainable_clock(smu_ctx* context, uint32_t* out, uint32_t generic_clock)
{
    const smu_chip_ops* chip = context->chip_ops;
    const int id = chip && chip->map_clock ? chip->map_clock(context, generic_clock) : SMU_LNX_EINVAL;
    int result = smu11_send_message_with_arg(context, 75, id_argument(id));
    if (result != 0) {
        kmd_print("ERR:[GetMaxSustainableClock] Failed to get max DC clock from SMC!");
        return result;
    }
    smu11_read_argument(context, out);
    if (*out != 0)
        return 0;
    result = smu11_send_message_with_arg(context, 36, id_argument(id));
    if (result != 0) {
        kmd_print("ERR:[GetMaxSustainableClock] failed to get max AC clock from SMC!");
        return result;
    }
    smu11_read_argument(context, out);
    return 0;
}

enum { MAX_DISPCLK, MAX_PHYCLK, MAX_PIXCLK, MAX_UCLK, MAX_DCEFCLK, MAX_SOCCLK };

int smu11_init_max_sustainable_clocks(smu_ctx* context)
{
    static const char kName[] = "smu_v11_0_init_max_sustainable_clocks";
    if (!context->max_sustainable_clocks) {
        context->max_sustainable_clocks = (uint32_t*)calloc(6, sizeof(uint32_t));
        if (!context->max_sustainable_clocks)
            return SMU_LNX_ENOMEM;
    }
    uint32_t* c = context->max_sustainable_clocks;
    c[MAX_UCLK] = context->boot_uclk / 100;
    c[MAX_SOCCLK] = context->boot_socclk / 100;
    c[MAX_DCEFCLK] = context->boot_dcefclk / 100;
    c[MAX_DISPCLK] = c[MAX_PHYCLK] = c[MAX_PIXCLK] = 0xFFFFFFFFu;
    struct {
        uint32_t feature;
        uint32_t clock;
        int slot;
        const char* what;
    } const steps[] = {
        {2, 5, MAX_UCLK, "UCLK"},       {3, 4, MAX_SOCCLK, "SOCCLK"}, {9, 6, MAX_DCEFCLK, "DCEFCLK"},
        {9, 7, MAX_DISPCLK, "DISPCLK"}, {9, 9, MAX_PHYCLK, "PHYCLK"}, {9, 8, MAX_PIXCLK, "PIXCLK"},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        if (!smu_test_feature(context, steps[i].feature))
            continue;
        const int result = max_sustainable_clock(context, &c[steps[i].slot], steps[i].clock);
        if (result != 0) {
            kmd_print("ERR:[%s] failed to get max %s from SMC!", kName, steps[i].what);
            return result;
        }
    }
    if (c[MAX_SOCCLK] < c[MAX_UCLK])
        c[MAX_UCLK] = c[MAX_SOCCLK];
    return 0;
}

/* The built-in Gavrel images come from the core's image provider; a machine without them answers
 * "not available" and the caller's failure path follows. */
static int builtin_image(const void** table, uint32_t* size, uint32_t image, uint32_t bytes)
{
    const void* bytes_ptr = kmd_builtin_gavrel_image(image, bytes);
    if (!bytes_ptr)
        return SMU_LNX_EINVAL;
    if (table)
        *table = bytes_ptr;
    if (size)
        *size = bytes;
    return 0;
}

int smu11_get_builtin_gavrel_table(smu_ctx* context, const void** table, uint32_t* size, uint32_t id)
{
    if (!context)
        return SMU_LNX_EINVAL;
    if (id == 0) {
        if (size)
            *size = 0;
        return 0;
    }
    return builtin_image(table, size, id == 2299 ? SMU_GAVREL_IMAGE_SMU11_SECOND : SMU_GAVREL_IMAGE_SMU11_FIRST,
                         SMU11_GAVREL_IMAGE_BYTES);
}

int smu13_get_builtin_gavrel_table(smu_ctx* context, const void** table, uint32_t* size, uint32_t id)
{
    if (!context)
        return SMU_LNX_EINVAL;
    if (id == 0) {
        if (size)
            *size = 0;
        return 0;
    }
    return builtin_image(table, size, SMU_GAVREL_IMAGE_SMU13, SMU13_GAVREL_IMAGE_BYTES);
}

const smu_common_ops smu11_common_ops = {
    .init_smc_tables = smu11_init_smc_tables,
    .fini_smc_tables = smu11_fini_smc_tables,
    .init_power = smu11_init_power,
    .fini_power = smu11_fini_power,
    .check_firmware_status = smu11_check_firmware_status,
    .setup_gavrel_table = smu11_setup_gavrel_table,
    .read_bootup_values = smu11_read_bootup_values,
    .read_bootup_clocks = smu11_read_bootup_clocks,
    .parse_gavrel_table = smu11_parse_gavrel_table,
    .check_driver_if_version = smu11_check_driver_if_version,
    .write_gavrel_table = smu11_write_gavrel_table,
    .apply_boot_dcefclk = smu11_apply_boot_dcefclk,
    .send_tool_table_address = smu11_send_tool_table_address,
    .features_control = smu11_features_control,
    .send_message = smu11_send_message,
    .send_message_with_arg = smu11_send_message_with_arg,
    .read_argument = smu11_read_argument,
    .set_display_count = smu11_set_display_count,
    .send_allowed_mask = smu11_send_allowed_mask,
    .read_enabled_mask = smu11_read_enabled_mask,
    .get_power_limit = smu11_get_power_limit,
    .init_max_sustainable_clocks = smu11_init_max_sustainable_clocks,
    .set_dcefclk_divider = smu11_set_dcefclk_divider,
    .get_builtin_gavrel_table = smu11_get_builtin_gavrel_table,
};
