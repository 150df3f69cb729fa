/* The SMU 11.0.7 firmware trace buffer: sized from the firmware's register, read from its FIFO or copied
 * from its DRAM copy, and handed to the host as one event. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "smu_11_0_7_internal.h"
#include "smu_11_0_7_mailbox.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/tarsa2x/11_0_7_tarsa21_common/smu_11_0_7_tracebuffer";

#define TRACE_SIZE_REG 0x3030208u
#define TRACE_FIFO_REG 0x3030600u
#define TRACE_STATUS_REG 0x3030604u
#define TRACE_EMPTY (1u << 1)

static uint32_t smu_11_0_7_read_mp1(smu_service_context* context, uint32_t reg)
{
    return smu_cgs_read_register(context, reg, SMU_NO_BASE, SMU_IP_ID, SMU1107_MP1_APERTURE);
}

uint32_t smu_11_0_7_trace_buffer_init(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    const uint32_t exponent = smu_11_0_7_read_mp1(context, TRACE_SIZE_REG) & 31u;
    const uint64_t count = 1ull << exponent;
    /* A size beyond 32 bits is no buffer this firmware keeps. */
    const uint64_t bytes = count * 8u;
    if (!tables || bytes > 0xFFFFFFFFu)
        return SMU_RESULT_OK;
    context->trace_fifo_reg = TRACE_FIFO_REG;
    context->trace_count = (uint32_t)count;
    context->trace_size = (uint32_t)bytes;
    tables->smc_trace_buffer.size = bytes;
    tables->smc_trace_buffer.alignment = 4096;
    tables->smc_trace_buffer.domain = 3;
    smu_free(context, context->trace_data);
    context->trace_data = NULL;
    if (smu_alloc(context, bytes, 1, &context->trace_data) != SMU_RESULT_OK || !context->trace_data) {
        smu_assert(context, 0, "smu_11_0_7_trace_buffer_init", kFile, __LINE__,
                   " SMU 11.0.7 has failed to allocate memory for Trace buffer data \n");
        context->trace_data = NULL;
        return SMU_RESULT_FAILED;
    }
    memset(context->trace_data, 0, (size_t)bytes);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_set_trace_buffer_location(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->smc_trace_buffer.cpu_address || !tables->smc_trace_buffer.size)
        return SMU_RESULT_OK;
    const smu_table_descriptor* trace = &tables->smc_trace_buffer;
    const struct {
        uint32_t message, value;
    } steps[] = {
        {SMU1107_MSG_TRACE_CPU_HIGH, (uint32_t)(trace->cpu_address >> 32)},
        {SMU1107_MSG_TRACE_CPU_LOW, (uint32_t)trace->cpu_address},
        {SMU1107_MSG_TRACE_GPU_HIGH, (uint32_t)(trace->gpu_address >> 32)},
        {SMU1107_MSG_TRACE_GPU_LOW, (uint32_t)trace->gpu_address},
        {SMU1107_MSG_TRACE_SIZE, (uint32_t)trace->size},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const uint32_t result = smu_11_0_7_send_msg_with_param(context, steps[i].message, steps[i].value);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_read_trace_fifo(smu_service_context* context)
{
    if (!context->trace_data)
        return SMU_RESULT_INVALID_REQUEST;
    if (smu_11_0_7_read_mp1(context, TRACE_STATUS_REG) & TRACE_EMPTY)
        return SMU_RESULT_OK;
    uint32_t* entries = (uint32_t*)context->trace_data;
    const uint32_t count = context->trace_size / 8u < context->trace_count ? context->trace_size / 8u
                                                                          : context->trace_count;
    for (uint32_t i = 0; i < count; ++i) {
        entries[2 * i] = smu_11_0_7_read_mp1(context, context->trace_fifo_reg);
        entries[2 * i + 1] = smu_11_0_7_read_mp1(context, context->trace_fifo_reg);
    }
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_copy_trace_dram(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!context->trace_data || !tables || !tables->smc_trace_buffer.cpu_address
        || !tables->smc_trace_buffer.gpu_address || !tables->smc_trace_buffer.size)
        return SMU_RESULT_INVALID_REQUEST;
    const uint32_t result = smu_11_0_7_send_msg(context, SMU1107_MSG_TRACE_FROM_DRAM);
    if (result != SMU_RESULT_OK)
        return result;
    const uint64_t bytes =
        tables->smc_trace_buffer.size < context->trace_size ? tables->smc_trace_buffer.size : context->trace_size;
    memcpy(context->trace_data, (const void*)(uintptr_t)tables->smc_trace_buffer.cpu_address, (size_t)bytes);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_push_to_stb(smu_service_context* context, uint32_t value)
{
    if (context->enable_stb_logging == 1 && context->trace_fifo_reg)
        smu_cgs_write_register(context, context->trace_fifo_reg, value, SMU_NO_BASE, SMU_IP_ID,
                               SMU1107_MP1_APERTURE);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_7_collect_tracebuffer_info(smu_service_context* context)
{
    if (!context->trace_data) {
        smu_assert(context, 0, "smu_11_0_7_collect_tracebuffer_info", kFile, __LINE__,
                   " SMU 11.0.7 is not supporting Trace buffer \n");
        return SMU_RESULT_INVALID_REQUEST;
    }
    uint32_t in_dram = 0;
    uint32_t result = smu_11_0_7_send_msg_with_param(context, SMU1107_MSG_PROBE_TRACE, 0);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_7_read_arg(context, &in_dram);
    if (result == SMU_RESULT_OK && in_dram == 1) {
        result = smu_11_0_7_copy_trace_dram(context);
        if (result != SMU_RESULT_OK)
            smu_assert(context, 0, "smu_11_0_7_collect_tracebuffer_info", kFile, __LINE__,
                       " SMU 11.0.7 failed to fetch STB from DRAM \n");
    } else {
        result = smu_11_0_7_read_trace_fifo(context);
        if (result != SMU_RESULT_OK)
            smu_assert(context, 0, "smu_11_0_7_collect_tracebuffer_info", kFile, __LINE__,
                       " SMU 11.0.7 failed to fetch STB from FIFO \n");
    }
    if (result != SMU_RESULT_OK)
        return result;
    smu_report_event(context, 0x900C0602u, 0, 1, context->trace_data, context->trace_size, NULL);
    return SMU_RESULT_OK;
}
