/* Services shared by every SMU back end: the table context, the pptable and its sources, the firmware
 * information and the frame-buffer allocations of the SMU tables. */
#include "smu_cgs.h"
#include "smu_common_svc.h"
#include "smu_cos.h"
#include "smu.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

static const char kFile[] = "src/smu_common_svc";

#define SOFT_PPTABLE_KEY "PP_PhmSoftGavrelTable"
#define SOFT_PPTABLE_MAX 8192u
#define TABLE_CONTEXT_BYTES 960u

typedef uint32_t (*smu_table_op)(smu_service_context* context, uint32_t command, const void* input, void* output,
                                 uint32_t caller_kind);
enum { OP_SOFT_TABLE = 8 };

static uint16_t rd16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}
static uint32_t rd32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint32_t smu_svc_create_table_context(smu_service_context* context)
{
    if (context->smc_tables)
        return SMU_RESULT_OK;
    const uint64_t bytes = sizeof(smu_table_context) > TABLE_CONTEXT_BYTES ? sizeof(smu_table_context)
                                                                             : TABLE_CONTEXT_BYTES;
    void* tables = NULL;
    const uint32_t result = smu_alloc(context, bytes, 1, &tables);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_svc_create_table_context", kFile, __LINE__,
                   " smu_svc_create_table_context has failed \n");
        return result;
    }
    memset(tables, 0, (size_t)bytes);
    context->smc_tables = tables;
    return SMU_RESULT_OK;
}

uint32_t smu_svc_destroy_pptable(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_OK;
    uint32_t result = smu_free(context, tables->pptable);
    tables->pptable = NULL;
    tables->pptable_size = 0;
    tables->soft_pptable = 0;
    if (smu_free(context, tables->signed_pptable) != SMU_RESULT_OK)
        result = SMU_RESULT_FAILED;
    tables->signed_pptable = NULL;
    tables->signed_pptable_size = 0;
    tables->signed_pptable_valid = 0;
    return result;
}

uint32_t smu_svc_destroy_table_context(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_OK;
    uint32_t result = smu_svc_destroy_pptable(context);
    void** copies[] = {&tables->watermark_table, &tables->metrics_table,  &tables->driver_smu_config_table,
                       &tables->pennard_table,   &tables->further_table,  &tables->i2c_table,
                       &tables->spare_table,     &tables->activity_monitor_table, &tables->clock_limits_table};
    for (size_t i = 0; i < sizeof copies / sizeof copies[0]; ++i) {
        if (smu_free(context, *copies[i]) != SMU_RESULT_OK)
            result = SMU_RESULT_FAILED;
        *copies[i] = NULL;
    }
    if (smu_free(context, tables) != SMU_RESULT_OK)
        result = SMU_RESULT_FAILED;
    context->smc_tables = NULL;
    return result;
}

/* The settings blob replaces the video BIOS pptable: say so, with what was taken. */
static void warn_soft_pptable(const uint8_t* data, uint32_t size)
{
    char digest[65];
    kmd_sha256_hex(data, size, digest);
    kmd_print("WARN:SMU pptable taken from the setting \"%s\" instead of the video BIOS: %u bytes, SHA-256 %s\n",
              SOFT_PPTABLE_KEY, size, digest);
}

uint32_t smu_svc_initialize_pptable(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    uint32_t result = SMU_RESULT_FAILED;
    uint8_t* soft = NULL;
    if (!tables || smu_alloc(context, SOFT_PPTABLE_MAX, 2, (void**)&soft) != SMU_RESULT_OK)
        goto done;
    uint32_t size = SOFT_PPTABLE_MAX;
    smu_cos_read_config_setting_binary(context, SOFT_PPTABLE_KEY, NULL, 0, soft, &size);
    if (size != 0) {
        tables->soft_pptable = 1;
    } else {
        uint8_t head[4] = {0, 0, 0, 0};
        size = smu_cgs_read_data_table(context, 8, head, sizeof head) == SMU_RESULT_OK ? rd16(head)
                                                                                         : SOFT_PPTABLE_MAX;
    }
    if (size == 0) {
        smu_free(context, soft);
        goto done;
    }
    smu_free(context, tables->pptable);
    tables->pptable = NULL;
    result = smu_alloc(context, size, 2, (void**)&tables->pptable);
    if (result == SMU_RESULT_OK) {
        memset(tables->pptable, 0, size);
        tables->pptable_size = size;
        if (tables->soft_pptable) {
            memcpy(tables->pptable, soft, size);
            warn_soft_pptable(tables->pptable, size);
        }
    }
    smu_free(context, soft);
done:
    if (result != SMU_RESULT_OK)
        context->status |= 0x80;
    return result;
}

uint32_t smu_svc_read_pptable_from_fw(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable || !context->ops[OP_SOFT_TABLE])
        return SMU_RESULT_FAILED;
    uint8_t input[64];
    uint8_t output[64];
    memset(input, 0, sizeof input);
    memset(output, 0, sizeof output);
    return ((smu_table_op)(void*)context->ops[OP_SOFT_TABLE])(context, 1, input, output, 4);
}

uint32_t smu_svc_read_pptable_from_vbios(smu_service_context* context)
{
    if (context->flags2 & SMU_FLAG2_SCPM_ALLOWED) {
        smu_assert(context, 0, "smu_svc_read_pptable_from_vbios", kFile, __LINE__,
                   " smu_svc_read_pptable_from_vbios not applicable since scpm mode is allowed!  Must query pptable "
                   "from PMFW instead \n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable || tables->soft_pptable)
        return SMU_RESULT_OK;
    if (smu_cgs_read_data_table(context, 8, tables->pptable, tables->pptable_size) == SMU_RESULT_OK)
        return SMU_RESULT_OK;
    smu_log(context, SMU_LOG_ERROR, "smu_svc_read_pptable_from_vbios Failed To Read From VBIOS\n");
    const uint32_t result = smu_svc_read_pptable_from_fw(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_svc_read_pptable_from_vbios", kFile, __LINE__,
                   " smu_svc_read_pptable_from_vbios Failed To Read Table From PMFW \n");
    return result;
}

uint32_t smu_svc_get_runtime_signed_pptable(smu_service_context* context, smu_signed_pptable_info* out)
{
    if (context->flags & SMU_FLAG_DUMMY_BACKEND)
        return SMU_RESULT_NOT_SUPPORTED;
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable || tables->pptable_size == 0 || !out) {
        smu_assert(context, 0, "smu_svc_get_runtime_signed_pptable", kFile, __LINE__,
                   " smu_svc_get_runtime_signed_pptable has failed! \n");
        return SMU_RESULT_FAILED;
    }
    if (tables->signed_pptable_valid != 1)
        return SMU_RESULT_NOT_SUPPORTED;
    if (tables->signed_pptable && tables->signed_pptable_size != tables->pptable_size) {
        smu_free(context, tables->signed_pptable);
        tables->signed_pptable = NULL;
    }
    if (!tables->signed_pptable) {
        const uint32_t result = smu_alloc(context, tables->pptable_size, 2, (void**)&tables->signed_pptable);
        if (result != SMU_RESULT_OK)
            return result;
    }
    tables->signed_pptable_size = tables->pptable_size;
    memcpy(tables->signed_pptable, tables->pptable, tables->pptable_size);
    out->present = 1;
    out->is_signed = tables->soft_pptable;
    out->version = 1;
    out->copy = tables->signed_pptable;
    out->size = tables->signed_pptable_size;
    out->mapping = smu_map_memory(context, tables->signed_pptable, tables->signed_pptable_size);
    context->signed_pptable_info = *out;
    return SMU_RESULT_OK;
}

uint32_t smu_svc_set_pptable(smu_service_context* context, const void* data, uint32_t size)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!data || size == 0 || !tables || !tables->pptable)
        return SMU_RESULT_BAD_ARGUMENT;
    if (tables->pptable_size != size) {
        smu_free(context, tables->pptable);
        tables->pptable = NULL;
        tables->pptable_size = 0;
        const uint32_t result = smu_alloc(context, size, 2, (void**)&tables->pptable);
        if (result != SMU_RESULT_OK)
            return result;
        tables->pptable_size = size;
    }
    memcpy(tables->pptable, data, size);
    return SMU_RESULT_OK;
}

uint32_t smu_svc_read_firmware_info(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    uint8_t head[4] = {0, 0, 0, 0};
    if (!tables || smu_cgs_read_data_table(context, 2, head, sizeof head) != SMU_RESULT_OK)
        return SMU_RESULT_BAD_ARGUMENT;
    const uint16_t size = rd16(head);
    /* The fields read end at byte 64; a shorter table is read into a zeroed buffer of that length. */
    const uint32_t bytes = size < 64 ? 64 : size;
    uint8_t* info = NULL;
    if (smu_alloc(context, bytes, 2, (void**)&info) != SMU_RESULT_OK)
        return SMU_RESULT_BAD_ARGUMENT;
    memset(info, 0, bytes);
    if (size == 0 || smu_cgs_read_data_table(context, 2, info, size) != SMU_RESULT_OK) {
        smu_free(context, info);
        return SMU_RESULT_BAD_ARGUMENT;
    }
    tables->firmware_info[0] = rd32(info + 4);
    tables->firmware_info[1] = rd32(info + 8);
    tables->firmware_info[2] = rd32(info + 12);
    tables->boot_clocks[0] = tables->boot_clocks[1] = 0;
    for (int i = 0; i < 4; ++i)
        tables->firmware_info16[i] = rd16(info + 28 + 2 * i);
    tables->firmware_info8 = info[37];
    const uint8_t format = head[2], content = head[3];
    tables->pptable_id = (format > 3 || (format == 3 && content >= 3)) ? rd32(info + 60) : 0;
    tables->firmware_info_word = rd32(info + 16);
    smu_free(context, info);
    return SMU_RESULT_OK;
}

typedef struct {
    size_t offset;
    const char* name;     /* the assertion's name; null: answered without one */
    const char* released; /* the release failure's name */
} fb_table;

#define FB(field) offsetof(smu_table_context, field)

static const fb_table kAllocationOrder[] = {
    {FB(smc_pptable), "smc_pptable", NULL},
    {FB(smc_full_gavrel_table), NULL, NULL},
    {FB(smc_watermark_table), "smc_watermark_table", NULL},
    {FB(smc_metrics_table), "smc_metrics_table", NULL},
    {FB(smc_driver_smu_config_table), "smc_driver_smu_config_table", NULL},
    {FB(smc_pennard_table), "smc_pennard_table", NULL},
    {FB(smc_avfs_table), "smc_avfs_table", NULL},
    {FB(smc_pm_status_log_table), "smc_pm_status_log_table", NULL},
    {FB(smc_i2c_table), "smc_i2c_table", NULL},
    {FB(smc_activity_monitor_table), "smc_activity_monitor_table", NULL},
    {FB(smc_dpmclocks_table), "smc_dpmclocks_table", NULL},
    {FB(smc_dummy_read_1_table), "smc_dummy_read_1_table", NULL},
    {FB(smc_trace_buffer), NULL, NULL},
    {FB(smc_clock_limits), NULL, NULL},
};

static const fb_table kReleaseOrder[] = {
    {FB(smc_pptable), NULL, "pptable"},
    {FB(smc_full_gavrel_table), NULL, "smc_full_gavrel_table"},
    {FB(smc_watermark_table), NULL, "watermark"},
    {FB(smc_metrics_table), NULL, "metrics"},
    {FB(smc_driver_smu_config_table), NULL, "driver smu config"},
    {FB(smc_pennard_table), NULL, "pennard"},
    {FB(smc_avfs_table), NULL, "avfs"},
    {FB(smc_pm_status_log_table), NULL, "smc tools"},
    {FB(smc_i2c_table), NULL, "i2c"},
    {FB(smc_activity_monitor_table), NULL, "activity monitor"},
    {FB(smc_dpmclocks_table), NULL, "dpmclocks"},
    {FB(smc_dummy_read_1_table), NULL, "smc dummy read1"},
    {FB(smc_trace_buffer), NULL, "smc trace buffer"},
    {FB(smc_clock_limits), NULL, "smc clock limits"},
};

static smu_table_descriptor* descriptor_at(smu_table_context* tables, size_t offset)
{
    return (smu_table_descriptor*)((uint8_t*)tables + offset);
}

static uint32_t allocate_descriptor(smu_service_context* context, smu_table_descriptor* d)
{
    return smu_cgs_alloc_memory(context, d->size, d->alignment, d->domain, &d->gpu_address, &d->cpu_address,
                                &d->handle);
}

uint32_t smu_svc_init_fb_allocations(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    for (size_t i = 0; i < sizeof kAllocationOrder / sizeof kAllocationOrder[0]; ++i) {
        smu_table_descriptor* d = descriptor_at(tables, kAllocationOrder[i].offset);
        if (d->size == 0)
            continue;
        const uint32_t result = allocate_descriptor(context, d);
        if (result != SMU_RESULT_OK) {
            if (kAllocationOrder[i].name) {
                char text[96];
                snprintf(text, sizeof text, " smu_svc_init_fb_allocations has failed - %s \n",
                         kAllocationOrder[i].name);
                smu_assert(context, 0, "smu_svc_init_fb_allocations", kFile, __LINE__, text);
            }
            return result;
        }
    }
    return SMU_RESULT_OK;
}

uint32_t smu_svc_release_fb_allocations(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_OK;
    uint32_t result = SMU_RESULT_OK;
    for (size_t i = 0; i < sizeof kReleaseOrder / sizeof kReleaseOrder[0]; ++i) {
        smu_table_descriptor* d = descriptor_at(tables, kReleaseOrder[i].offset);
        if (!d->cpu_address || d->size == 0)
            continue;
        if (smu_cgs_release_memory(context, d->cpu_address, d->size, d->domain, d->gpu_address, d->handle)
            != SMU_RESULT_OK) {
            char text[96];
            snprintf(text, sizeof text, " smu_svc_release_fb_allocations can't release %s FB memory \n",
                     kReleaseOrder[i].released);
            smu_assert(context, 0, "smu_svc_release_fb_allocations", kFile, __LINE__, text);
            result = SMU_RESULT_FAILED;
        }
        d->cpu_address = 0;
        d->size = 0;
    }
    return result;
}

uint32_t smu_svc_alloc_memory_pool(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    const uint32_t size = context->memory_pool_size;
    if (!tables || (size != 0x10000000u && size != 0x20000000u && size != 0x40000000u && size != 0x80000000u))
        return SMU_RESULT_OK;
    smu_table_descriptor* pool = &tables->smc_memory_pool;
    pool->size = size;
    pool->alignment = 4096;
    pool->domain = 3;
    return allocate_descriptor(context, pool);
}

uint32_t smu_svc_check_pptable_size(smu_service_context* context, uint32_t bytes, const char* function)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (tables && tables->pptable && tables->pptable_size >= bytes)
        return SMU_RESULT_OK;
    char text[128];
    snprintf(text, sizeof text, " %s pptable of %u bytes is shorter than its layout of %u bytes \n", function,
             tables ? tables->pptable_size : 0, bytes);
    smu_assert(context, 0, function, kFile, __LINE__, text);
    return SMU_RESULT_FAILED;
}
