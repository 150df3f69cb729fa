/* SMU 11.0 tables: the pptable copy's fields, table transfers between the driver copies and the
 * firmware through the frame buffer, the tools-log location and the feature switch. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "smu_11_0_internal.h"
#include "smu_11_0_mailbox.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_table_svc";

uint8_t* smu_11_0_pptable_at(smu_service_context* context, uint32_t offset, uint32_t length)
{
    smu_table_context* tables = context ? SMU_TABLE_CONTEXT(context) : NULL;
    if (!tables || !tables->pptable || (uint64_t)offset + length > tables->pptable_size)
        return NULL;
    return tables->pptable + offset;
}

uint16_t smu_11_0_pptable_u16(smu_service_context* context, uint32_t offset)
{
    const uint8_t* bytes = smu_11_0_pptable_at(context, offset, 2);
    uint16_t value = 0;
    if (bytes)
        memcpy(&value, bytes, sizeof value);
    return value;
}

uint32_t smu_11_0_feature_switch(smu_service_context* context, uint64_t mask, int enable)
{
    uint32_t result = smu_11_0_send_msg_with_param(
        context, enable ? SMU11_MSG_ENABLE_FEATURES_LOW : SMU11_MSG_DISABLE_FEATURES_LOW, (uint32_t)mask);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_msg_with_param(
            context, enable ? SMU11_MSG_ENABLE_FEATURES_HIGH : SMU11_MSG_DISABLE_FEATURES_HIGH, (uint32_t)(mask >> 32));
    return result;
}

/* A table's GPU descriptor and driver copy, or 0 for an id the direction does not serve. */
static int smu_11_0_table_of(smu_service_context* context, uint32_t table_id, int to_smu,
                             smu_table_descriptor** descriptor, void** copy)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return 0;
    switch (table_id) {
    case 0:
        *descriptor = &tables->smc_pptable;
        *copy = tables->pptable && tables->pptable_size >= SMU11_PPTABLE_BYTES ? tables->pptable + SMU11_SMC_PART_AT
                                                                                : NULL;
        return 1;
    case 1:
        *descriptor = &tables->smc_watermark_table;
        *copy = tables->watermark_table;
        return 1;
    case 6:
        *descriptor = &tables->smc_metrics_table;
        *copy = tables->metrics_table;
        return !to_smu;
    case 7:
        *descriptor = &tables->smc_driver_smu_config_table;
        *copy = tables->driver_smu_config_table;
        return to_smu;
    case 8:
        *descriptor = &tables->smc_activity_monitor_table;
        *copy = tables->activity_monitor_table;
        return 1;
    case 9:
        *descriptor = &tables->smc_pennard_table;
        *copy = tables->pennard_table;
        return 1;
    case 10:
        *descriptor = &tables->smc_i2c_table;
        *copy = tables->i2c_table;
        return 1;
    default:
        return 0;
    }
}

static int smu_11_0_table_ready(smu_service_context* context, const smu_table_descriptor* descriptor,
                                const void* copy, const char* function)
{
    if (!descriptor || !descriptor->cpu_address)
        smu_assert(context, 0, function, kFile, __LINE__,
                   "SMU 11 hasn't allocated FB for SMC table, virtual address is null\n");
    if (!descriptor || !descriptor->gpu_address)
        smu_assert(context, 0, function, kFile, __LINE__, "SMU 11 hasn't allocated FB for SMC table, MC address is zero\n");
    if (!descriptor || !descriptor->size)
        smu_assert(context, 0, function, kFile, __LINE__, "SMU 11 hasn't allocated FB for SMC table, size is zero\n");
    if (!copy)
        smu_assert(context, 0, function, kFile, __LINE__, "SMU 11 hasn't allocated system memory for driver table\n");
    return descriptor && copy && descriptor->cpu_address;
}

static uint32_t smu_11_0_send_table_address(smu_service_context* context, const smu_table_descriptor* descriptor)
{
    uint32_t result =
        smu_11_0_send_msg_with_param(context, SMU11_MSG_DRIVER_TABLE_HIGH, (uint32_t)(descriptor->gpu_address >> 32));
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_msg_with_param(context, SMU11_MSG_DRIVER_TABLE_LOW, (uint32_t)descriptor->gpu_address);
    return result;
}

uint32_t smu_11_0_read_smc_table(smu_service_context* context, uint32_t table_id)
{
    smu_table_descriptor* descriptor = NULL;
    void* copy = NULL;
    if (!smu_11_0_table_of(context, table_id, 0, &descriptor, &copy))
        smu_assert(context, 0, "smu_11_0_read_smc_table", kFile, __LINE__, " SMU 11 has received wrong table ID\n");
    if (!smu_11_0_table_ready(context, descriptor, copy, "smu_11_0_copy_table_from_smc"))
        return SMU_RESULT_FAILED;
    uint32_t result = smu_11_0_send_table_address(context, descriptor);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_msg_with_param(context, SMU11_MSG_TABLE_TO_DRIVER, table_id);
    if (result == SMU_RESULT_OK)
        memcpy(copy, (const void*)(uintptr_t)descriptor->cpu_address, (size_t)descriptor->size);
    return result;
}

uint32_t smu_11_0_write_smc_table(smu_service_context* context, uint32_t table_id)
{
    smu_table_descriptor* descriptor = NULL;
    void* copy = NULL;
    if (!smu_11_0_table_of(context, table_id, 1, &descriptor, &copy))
        smu_assert(context, 0, "smu_11_0_write_smc_table", kFile, __LINE__, " SMU 11 has received wrong table ID\n");
    if (!smu_11_0_table_ready(context, descriptor, copy, "smu_11_0_copy_table_to_smc"))
        return SMU_RESULT_FAILED;
    memcpy((void*)(uintptr_t)descriptor->cpu_address, copy, (size_t)descriptor->size);
    /* The host moves the bytes into the frame buffer on the flush. */
    uint32_t result = smu_cgs_flush_gpu_memory(context, descriptor);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_table_address(context, descriptor);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_msg_with_param(context, SMU11_MSG_TABLE_TO_SMU, table_id);
    return result;
}

uint32_t smu_11_0_set_tool_table_location(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || context->tools_log_space_size == 0 || !tables->smc_pm_status_log_table.gpu_address)
        return SMU_RESULT_OK;
    const uint64_t address = tables->smc_pm_status_log_table.gpu_address;
    uint32_t result = smu_11_0_send_msg_with_param(context, SMU11_MSG_TOOLS_TABLE_HIGH, (uint32_t)(address >> 32));
    if (result == SMU_RESULT_OK)
        result = smu_11_0_send_msg_with_param(context, SMU11_MSG_TOOLS_TABLE_LOW, (uint32_t)address);
    return result;
}
