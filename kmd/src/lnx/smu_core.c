/* The Lin-path SMU core: table binding, start-up, DPM control, messages, table memory and transfers. */
#include "smu_core.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#define SMU_IP_INDEX 4u

void* smu_mutex_create(void)
{
    pthread_mutex_t* mutex = (pthread_mutex_t*)malloc(sizeof *mutex);
    if (mutex)
        pthread_mutex_init(mutex, NULL);
    return mutex;
}

void smu_mutex_destroy(void* mutex)
{
    if (!mutex)
        return;
    pthread_mutex_destroy((pthread_mutex_t*)mutex);
    free(mutex);
}

void smu_mutex_lock(void* mutex)
{
    if (mutex)
        pthread_mutex_lock((pthread_mutex_t*)mutex);
}

void smu_mutex_unlock(void* mutex)
{
    if (mutex)
        pthread_mutex_unlock((pthread_mutex_t*)mutex);
}

uint32_t smu_asic_type_of_version(uint32_t version)
{
    switch (version) {
    case 0x090000:
        return 19;
    case 0x090001:
        return 20;
    case 0x0A0000:
        return 22;
    case 0x0B0000:
        return 24;
    case 0x0B0002:
        return 23;
    case 0x0D0002:
        return 25;
    case 0x0D0006:
        return 26;
    default:
        return 0;
    }
}

static uint32_t asic_type(const smu_ctx* context)
{
    return context->device ? context->device->asic_type : 0;
}

/* ---- CGS services ---- */

int smu_cgs_allocate_gpu_memory(smu_dev* device, uint64_t size, uint32_t alignment, uint32_t domain,
                                void** host_mirror, uint64_t* gpu_address, uint64_t* release_key)
{
    if (size == 0 && domain != 4)
        return SMU_LNX_EINVAL;
    if (!device || !device->context)
        return SMU_LNX_EINVAL;
    lnx_cgs_allocation allocation;
    const int status = lnx_cgs_allocate_gpu_memory(device->context->cgs, "smu_cgs_allocate_gpu_memory", size,
                                                   alignment, 1, &allocation);
    if (status != 0)
        return SMU_LNX_ENOMEM;
    *host_mirror = allocation.host_mirror;
    *gpu_address = allocation.gpu_address;
    *release_key = allocation.gpu_address2;
    return 0;
}

void smu_cgs_release_gpu_memory(void* host_mirror, uint64_t gpu_address, uint64_t release_key, uint64_t size,
                                smu_dev* device)
{
    if (device && device->context)
        lnx_cgs_release_gpu_memory(device->context->cgs, size, gpu_address, host_mirror, release_key);
}

int smu_cgs_copy_sys_gpu_memory(smu_ctx* context, uint64_t gpu_address, const void* buffer, uint64_t size)
{
    if (size == 0)
        return 0;
    return lnx_cgs_copy_sys_gpu_memory(context->cgs, gpu_address, buffer, size) == 0 ? 0 : SMU_LNX_EINVAL;
}

int smu_read_vbios_table(smu_ctx* context, uint32_t table, void* buffer, uint32_t capacity, uint16_t* size)
{
    uint8_t head[4];
    if (lnx_cgs_read_data_table(context->cgs, table, head, sizeof head) != 0)
        return SMU_LNX_EINVAL;
    uint16_t bytes = (uint16_t)(head[0] | (head[1] << 8));
    /* A table longer than the buffer it lands in is cut there. */
    if (bytes > capacity)
        bytes = (uint16_t)capacity;
    if (size)
        *size = bytes;
    if (bytes == 0 || lnx_cgs_read_data_table(context->cgs, table, buffer, bytes) != 0)
        return SMU_LNX_EINVAL;
    return 0;
}

int smu_read_vbios_table_part(smu_ctx* context, uint32_t table, void* buffer, uint32_t bytes)
{
    return lnx_cgs_read_data_table(context->cgs, table, buffer, bytes) == 0 ? 0 : SMU_LNX_EINVAL;
}

int smu_execute_command_table(smu_ctx* context, uint32_t table, void* parameters, uint16_t size)
{
    return lnx_cgs_execute_command_table(context->cgs, table, parameters, size) == 0 ? 0 : SMU_LNX_EINVAL;
}

/* ---- features and tables ---- */

bool smu_test_feature(smu_ctx* context, uint32_t generic_feature)
{
    if (!context->chip_ops || !context->chip_ops->map_feature)
        return false;
    const int bit = context->chip_ops->map_feature(context, generic_feature);
    if (bit < 0 || bit >= 64)
        return false;
    return (context->enabled_features >> bit) & 1u;
}

int smu_table_transfer(smu_ctx* context, uint32_t generic_table, void* buffer, bool to_smu)
{
    if (!context->chip_ops || !context->chip_ops->map_table)
        return SMU_LNX_EINVAL;
    const int chip = context->chip_ops->map_table(context, generic_table);
    if (chip < 0 || !buffer || (uint32_t)chip >= context->table_count || !context->tables)
        return SMU_LNX_EINVAL;
    const smu_table_slot* slot = &context->tables[chip];
    const smu_common_ops* ops = context->common_ops;
    if (!ops || !ops->send_message_with_arg)
        return SMU_LNX_EINVAL;
    if (to_smu)
        (void)smu_cgs_copy_sys_gpu_memory(context, slot->gpu_address, buffer, slot->size);
    int result = ops->send_message_with_arg(context, 15, (uint32_t)(slot->gpu_address >> 32));
    if (result == 0)
        result = ops->send_message_with_arg(context, 16, (uint32_t)slot->gpu_address);
    if (result == 0)
        result = ops->send_message_with_arg(context, to_smu ? 20 : 19, (uint32_t)chip);
    if (result != 0)
        return result;
    if (!to_smu && slot->host_mirror)
        memcpy(buffer, slot->host_mirror, (size_t)slot->size);
    return 0;
}

static void release_table_memory(smu_ctx* context, uint32_t below)
{
    if (!context->tables)
        return;
    for (uint32_t i = 0; i < below && i < SMU_LNX_TABLE_COUNT; ++i) {
        smu_table_slot* slot = &context->tables[i];
        if (slot->size == 0 || (slot->gpu_address == 0 && !slot->host_mirror))
            continue;
        smu_cgs_release_gpu_memory(slot->host_mirror, slot->gpu_address, slot->release_key, slot->size,
                                   context->device);
        slot->gpu_address = 0;
        slot->host_mirror = NULL;
        slot->release_key = 0;
    }
}

static int allocate_table_memory(smu_ctx* context)
{
    if (!context->tables)
        return 0;
    for (uint32_t i = 0; i < context->table_count && i < SMU_LNX_TABLE_COUNT; ++i) {
        smu_table_slot* slot = &context->tables[i];
        if (slot->size == 0)
            continue;
        const int result = smu_cgs_allocate_gpu_memory(context->device, slot->size, slot->alignment, slot->domain,
                                                       &slot->host_mirror, &slot->gpu_address, &slot->release_key);
        if (result != 0) {
            release_table_memory(context, i);
            return result;
        }
    }
    return 0;
}

/* ---- entry operations ---- */

int smu_early_setup(smu_dev* device)
{
    if (!device || !device->context)
        return SMU_LNX_EINVAL;
    smu_ctx* context = device->context;
    context->device = device;
    if (!context->context_mutex)
        context->context_mutex = smu_mutex_create();
    switch (device->asic_type) {
    case 23:
        context->common_ops = &smu11_common_ops;
        smu_set_chip_ops_vystral(context);
        return 0;
    case 24:
        context->common_ops = &smu11_common_ops;
        smu_set_chip_ops_24(context);
        return 0;
    case 25:
        context->common_ops = &smu13_common_ops;
        smu_set_chip_ops_quessal(context);
        return 0;
    case 26:
        context->common_ops = &smu13_common_ops;
        smu_set_chip_ops_26(context);
        return 0;
    default:
        return SMU_LNX_EINVAL;
    }
}

#define RUN_STEP(ops, step, context) ((ops)->step ? (ops)->step(context) : 0)

int smu_soft_init(smu_ctx* context)
{
    const smu_common_ops* ops = context->common_ops;
    context->feature_count = 64;
    if (!context->feature_mutex)
        context->feature_mutex = smu_mutex_create();
    context->supported_features = context->allowed_features = context->enabled_features = 0;
    if (!ops)
        return SMU_LNX_EINVAL;
    int result = RUN_STEP(ops, init_smc_tables, context);
    if (result != 0) {
        kmd_print("ERR:Failed to init smc tables!\n");
        kmd_print("ERR:Failed to sw init smc table!\n");
        return result;
    }
    result = RUN_STEP(ops, init_power, context);
    if (result != 0) {
        kmd_print("ERR:Failed to init smu_init_power!\n");
        kmd_print("ERR:Failed to sw init smc table!\n");
        return result;
    }
    return 0;
}

static int collect_allowed_features(smu_ctx* context)
{
    smu_mutex_lock(context->feature_mutex);
    context->allowed_features = 0;
    smu_mutex_unlock(context->feature_mutex);
    uint32_t words[2] = {0, 0};
    if (context->chip_ops && context->chip_ops->compute_allowed_features) {
        const int result = context->chip_ops->compute_allowed_features(context, words, 2);
        if (result != 0)
            return result;
    }
    smu_mutex_lock(context->feature_mutex);
    context->allowed_features |= ((uint64_t)words[1] << 32) | words[0];
    smu_mutex_unlock(context->feature_mutex);
    return 0;
}

static bool skips_display_steps(uint32_t type)
{
    return type == 23 || type == 25 || type == 26;
}

static int override_pcie_parameters(smu_ctx* context)
{
    const uint32_t speeds = context->device->pcie_speed_caps;
    const uint32_t widths = context->device->pcie_width_caps;
    uint32_t speed = 0;
    for (uint32_t bit = 19; bit >= 17; --bit)
        if (speeds & (1u << bit)) {
            speed = bit - 16;
            break;
        }
    uint32_t width = 0;
    for (uint32_t bit = 21; bit >= 16; --bit)
        if (widths & (1u << bit)) {
            width = bit - 15;
            break;
        }
    const smu_common_ops* ops = context->common_ops;
    const int result = ops->send_message_with_arg
                           ? ops->send_message_with_arg(context, 45, 0x10000u | (speed << 8) | width)
                           : SMU_LNX_EINVAL;
    if (result != 0)
        kmd_print("ERR:[%s] Attempt to override pcie params failed!\n", "smu_override_pcie_parameters");
    return result;
}

int smu_startup_sequence(smu_ctx* context, bool first_start)
{
    const smu_common_ops* ops = context->common_ops;
    const uint32_t type = asic_type(context);
    int result = 0;
    if (!skips_display_steps(type) && (result = RUN_STEP(ops, set_display_count, context)) != 0)
        return result;
    if (first_start) {
        if ((result = RUN_STEP(ops, read_bootup_values, context)) != 0
            || (result = RUN_STEP(ops, setup_gavrel_table, context)) != 0
            || (result = RUN_STEP(ops, read_bootup_clocks, context)) != 0)
            return result;
        if ((result = allocate_table_memory(context)) != 0)
            return result;
        if ((result = RUN_STEP(ops, parse_gavrel_table, context)) != 0
            || (result = RUN_STEP(ops, check_driver_if_version, context)) != 0)
            return result;
    }
    if ((result = RUN_STEP(ops, write_gavrel_table, context)) != 0)
        return result;
    if (!skips_display_steps(type)) {
        if ((result = override_pcie_parameters(context)) != 0)
            return result;
        if ((result = RUN_STEP(ops, apply_boot_dcefclk, context)) != 0)
            return result;
    }
    if (first_start) {
        if (context->chip_ops && (result = RUN_STEP(context->chip_ops, set_default_dpm_table, context)) != 0)
            return result;
        if (!skips_display_steps(type) && (result = RUN_STEP(ops, init_max_sustainable_clocks, context)) != 0)
            return result;
        if (ops->get_power_limit && (result = ops->get_power_limit(context, &context->default_power_limit, 0)) != 0)
            return result;
    }
    return RUN_STEP(ops, send_tool_table_address, context);
}

int smu_hard_init(smu_ctx* context)
{
    const smu_common_ops* ops = context->common_ops;
    if (asic_type(context) == 26)
        return 0;
    int result = RUN_STEP(ops, check_firmware_status, context);
    if (result != 0) {
        kmd_print("ERR:SMC firmware status is not correct\n");
        return result;
    }
    smu_mutex_lock(context->context_mutex);
    result = collect_allowed_features(context);
    if (result == 0)
        result = smu_startup_sequence(context, true);
    smu_mutex_unlock(context->context_mutex);
    if (result != 0)
        return result;
    context->device->initialised = 1;
    kmd_print("INFO:SMU is initialized successfully!\n");
    return 0;
}

bool smu_start(smu_ctx* context, void* unused0, void* unused1)
{
    (void)unused0;
    (void)unused1;
    if (!context || !context->common_ops)
        return false;
    return smu_soft_init(context) == 0 && smu_hard_init(context) == 0;
}

int smu_soft_fini(smu_ctx* context)
{
    const smu_common_ops* ops = context->common_ops;
    if (!ops)
        return 0;
    int result = RUN_STEP(ops, fini_smc_tables, context);
    if (result != 0) {
        kmd_print("ERR:Failed to smu_fini_smc_tables!\n");
        kmd_print("ERR:Failed to sw fini smc table!\n");
        return result;
    }
    result = RUN_STEP(ops, fini_power, context);
    if (result != 0) {
        kmd_print("ERR:Failed to init smu_fini_power!\n");
        return result;
    }
    return 0;
}

bool smu_destroy(smu_ctx* context)
{
    if (!context)
        return false;
    /* The GPU memory of the table slots goes back first, so a re-created context finds the pool whole;
     * fini_smc_tables frees the slot array itself. */
    release_table_memory(context, SMU_LNX_TABLE_COUNT);
    const bool ok = smu_soft_fini(context) == 0;
    free(context->tables);
    free(context->dpm_context);
    free(context->dpm_context_copy);
    free(context->chip_buffers[0]);
    free(context->chip_buffers[1]);
    free(context->power_context);
    free(context->max_sustainable_clocks);
    free(context->driver_gavrel_table);
    free(context->gavrel_table);
    smu_mutex_destroy(context->context_mutex);
    smu_mutex_destroy(context->feature_mutex);
    smu_dev* device = context->device;
    free(context);
    free(device);
    return ok;
}

bool smu_core_dpm_control(smu_ctx* context, uint8_t enable)
{
    if (!context || !context->common_ops)
        return false;
    const smu_common_ops* ops = context->common_ops;
    const smu_chip_ops* chip = context->chip_ops;
    const uint32_t type = asic_type(context);
    if (enable && type != 26) {
        if (RUN_STEP(ops, send_allowed_mask, context) != 0)
            return false;
        if (type == 23 && chip && chip->run_calibration && chip->run_calibration(context) != 0)
            return false;
    }
    int result = ops->features_control ? ops->features_control(context, enable) : 0;
    /* The calibration runs on a switch the firmware took; a refused one is not reported as done. */
    if (result == 0 && type == 25 && chip && chip->run_calibration)
        result = chip->run_calibration(context);
    return result == 0;
}

bool smu_send_message(smu_ctx* context, uint16_t generic, uint32_t argument)
{
    if (!context || !context->common_ops || !context->common_ops->send_message_with_arg)
        return false;
    return context->common_ops->send_message_with_arg(context, generic, argument) == 0;
}

bool smu_get_builtin_gavrel_table(smu_ctx* context, const void** table, uint32_t* size, uint32_t id)
{
    if (size)
        *size = 0;
    if (!context || !context->common_ops || !context->common_ops->get_builtin_gavrel_table)
        return false;
    return context->common_ops->get_builtin_gavrel_table(context, table, size, id) == 0;
}

bool smu_create_context(const smu_lnx_create_request* request, smu_lnx_create_result* result)
{
    if (!request || !result || request->size != SMU_LNX_CREATE_REQUEST_SIZE
        || result->size != SMU_LNX_CREATE_RESULT_SIZE)
        return false;
    smu_dev* device = (smu_dev*)calloc(1, sizeof *device);
    smu_ctx* context = (smu_ctx*)calloc(1, sizeof *context);
    if (!device || !context) {
        free(device);
        free(context);
        return false;
    }
    device->context = context;
    context->device = device;
    device->asic_type = smu_asic_type_of_version(lnx_cgs_get_hw_version(request->ip_record));
    device->pcie_speed_caps = 0x0007000Fu;
    device->pcie_width_caps = 0x003F0000u;
    device->feature_mask = 0xFFFF3FFFu;
    device->poll_limit = SMU_LNX_POLL_LIMIT;
    if (device->asic_type == 0 || smu_early_setup(device) != 0) {
        smu_mutex_destroy(context->context_mutex);
        free(context);
        free(device);
        return false;
    }
    context->cgs = request->cgs;
    memcpy(context->ip_record, request->ip_record, sizeof context->ip_record);
    result->context = context;
    return true;
}
