/* SMU 13.0.x trace buffer (STB): its set-up from the size register, its collection from the firmware's GPU
 * copy or from the FIFO, and the driver's own entries. Also the 13.0.0 debug-port mailbox. */
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "smu_13_0_backend.h"

#include <stddef.h>
#include <string.h>

#define STB_RECORD_HEADER0 0
#define STB_RECORD_HEADER1 1
#define STB_RECORD_POSITION 2
#define STB_RECORD_COUNT 3

static uint32_t stb_read(smu_service_context* context, uint32_t reg)
{
    return smu_cgs_read_register(context, reg, 0, SMU_IP_ID, SMU13_APERTURE_MP1);
}
static void stb_write(smu_service_context* context, uint32_t reg, uint32_t value)
{
    smu_cgs_write_register(context, reg, value, 0, SMU_IP_ID, SMU13_APERTURE_MP1);
}

uint32_t smu13_trace_buffer_init(smu_service_context* context, const smu13_variant* v)
{
    const uint32_t entries = 1u << (stb_read(context, SMU13_REG_STB_SIZE) & 31u);
    const uint32_t size = entries * 8u; /* 32-bit arithmetic: the largest counts give 0 */
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || size == 0)
        return SMU_RESULT_OK;
    context->trace_record[STB_RECORD_COUNT] = entries;
    context->trace_fifo_reg = SMU13_REG_STB_DATA;
    context->trace_count = entries;
    context->trace_size = size;
    smu_table_descriptor* buffer = &tables->smc_trace_buffer;
    buffer->size = size;
    buffer->alignment = 4096;
    buffer->domain = 3;
    /* A second set-up replaces the buffer of the first. */
    smu_free(context, context->trace_data);
    context->trace_data = NULL;
    const uint32_t result = smu_alloc(context, size, 1, &context->trace_data);
    if (!context->trace_data) {
        smu13_assert(context, v, "trace_buffer_init", SMU13_FILE_TRACEBUFFER, 67,
                     " SMU %s has failed to allocate memory for Trace buffer data \n", v->version);
        context->status |= SMU13_STATUS_TRACE_BUFFER;
        return result != SMU_RESULT_OK ? result : SMU_RESULT_FAILED;
    }
    memset(context->trace_data, 0, size);
    context->status &= (uint8_t)~SMU13_STATUS_TRACE_BUFFER;
    return SMU_RESULT_OK;
}

uint32_t smu13_read_stb_fifo(smu_service_context* context)
{
    if (!context->trace_data)
        return SMU_RESULT_INVALID_REQUEST;
    const uint32_t status = stb_read(context, SMU13_REG_STB_STATUS);
    const uint32_t control = stb_read(context, SMU13_REG_STB_CONTROL);
    stb_write(context, SMU13_REG_STB_CONTROL, control & 0x7FFFFFFFu);
    if (!(status & 0x2u)) {
        uint32_t* words = (uint32_t*)context->trace_data;
        /* The count never reaches past the buffer it was sized with. */
        const uint32_t count = context->trace_count < context->trace_size / 8u ? context->trace_count
                                                                              : context->trace_size / 8u;
        for (uint32_t i = 0; i < count; ++i) {
            words[2 * i] = stb_read(context, SMU13_REG_STB_DATA);
            words[2 * i + 1] = stb_read(context, SMU13_REG_STB_DATA);
        }
    }
    stb_write(context, SMU13_REG_STB_CONTROL, control | 0x80000000u);
    return SMU_RESULT_OK;
}

uint32_t smu13_read_stb_dram(smu_service_context* context, const smu13_variant* v)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!context->trace_data || !tables)
        return SMU_RESULT_INVALID_REQUEST;
    const smu_table_descriptor* d = &tables->smc_trace_buffer;
    if (!d->cpu_address || !d->gpu_address || !d->size)
        return SMU_RESULT_INVALID_REQUEST;
    const uint32_t result = smu13_send_msg(context, v, SMU13_MSG_STB_TO_DRAM);
    if (result == SMU_RESULT_OK) {
        const uint64_t bytes = d->size < context->trace_size ? d->size : context->trace_size;
        memcpy(context->trace_data, (const void*)(uintptr_t)d->cpu_address, (size_t)bytes);
    }
    return result;
}

bool smu13_fw_alive(smu_service_context* context, const smu13_variant* v)
{
    uint32_t value = 0;
    if (smu13_send_msg_with_param(context, v, SMU13_MSG_TEST, 0) != SMU_RESULT_OK)
        return false;
    return smu13_read_arg(context, &value) == SMU_RESULT_OK && value == 1;
}

uint32_t smu13_collect_tracebuffer_info(smu_service_context* context, const smu13_variant* v)
{
    if (!context->trace_data) {
        smu13_assert(context, v, "collect_tracebuffer_info", SMU13_FILE_TRACEBUFFER, 212,
                     " SMU %s is not supporting Trace buffer \n", v->version);
        return SMU_RESULT_INVALID_REQUEST;
    }
    const uint32_t control = stb_read(context, SMU13_REG_STB_CONTROL);
    context->trace_record[STB_RECORD_HEADER0] = stb_read(context, SMU13_REG_STB_HEADER0);
    context->trace_record[STB_RECORD_HEADER1] = stb_read(context, SMU13_REG_STB_HEADER1);
    context->trace_record[STB_RECORD_POSITION] = control & v->stb_position_mask;
    uint32_t result;
    if (smu13_fw_alive(context, v)) {
        result = smu13_read_stb_dram(context, v);
        if (result != SMU_RESULT_OK)
            smu13_assert(context, v, "collect_tracebuffer_info", SMU13_FILE_TRACEBUFFER, 224,
                         " SMU %s failed to fetch STB from DRAM \n", v->version);
    } else {
        result = smu13_read_stb_fifo(context);
        if (result != SMU_RESULT_OK)
            smu13_assert(context, v, "collect_tracebuffer_info", SMU13_FILE_TRACEBUFFER, 229,
                         " SMU %s failed to fetch STB from FIFO \n", v->version);
    }
    smu_report_event(context, 0x900C0602u, 0, 0, context->trace_data, context->trace_size, NULL);
    smu_report_event(context, 0x900C0604u, 0, 0, context->trace_record, SMU13_STB_RECORD_BYTES, NULL);
    return result;
}

uint32_t smu13_push_to_stb(smu_service_context* context, uint32_t value)
{
    if (context->enable_stb_logging == 1 && context->trace_data && context->trace_fifo_reg)
        stb_write(context, context->trace_fifo_reg, value);
    return SMU_RESULT_OK;
}

/* ---- debug port (13.0.0) ---- */

uint8_t smu_13_0_0_wait_for_debug_response(uint64_t argument)
{
    smu_service_context* context = (smu_service_context*)(uintptr_t)argument;
    if (smu_cgs_read_register(context, SMU13_REG_DEBUG_RESPONSE, 0, SMU_IP_ID, 0) != 0)
        return 1;
    smu_delay_us(context, 10);
    return 0;
}

static uint32_t smu13_send_debug(smu_service_context* context, uint32_t message, uint32_t parameter,
                                 int with_parameter)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    if (smu_wait_for(context, smu_13_0_0_wait_for_debug_response, context->wait_timeout) != SMU_RESULT_OK)
        return SMU_RESULT_NO_RESPONSE;
    if (with_parameter)
        smu_log(context, SMU_LOG_MESSAGE, "Sending debug port msg = %x, Param = %x\n", message, parameter);
    else
        smu_log(context, SMU_LOG_MESSAGE, "Sending debug port msg = %x\n", message);
    smu_cgs_write_register(context, SMU13_REG_DEBUG_RESPONSE, 0, 0, SMU_IP_ID, 0);
    if (with_parameter)
        smu_cgs_write_register(context, SMU13_REG_DEBUG_ARGUMENT, parameter, 0, SMU_IP_ID, 0);
    smu_cgs_write_register(context, SMU13_REG_DEBUG_MESSAGE, message, 0, SMU_IP_ID, 0);
    uint32_t response = 0;
    if (smu_wait_for(context, smu_13_0_0_wait_for_debug_response, context->wait_timeout) == SMU_RESULT_OK) {
        response = smu_cgs_read_register(context, SMU13_REG_DEBUG_RESPONSE, 0, SMU_IP_ID, 0);
        smu_log(context, SMU_LOG_RESPONSE, "Message response from debug port = %x\n", response);
    }
    return smu_process_fw_response(context, response, message, with_parameter ? parameter : 0);
}

uint32_t smu_13_0_0_send_debug_msg(smu_service_context* context, uint32_t message)
{
    return smu13_send_debug(context, message, 0, 0);
}

uint32_t smu_13_0_0_send_debug_msg_with_param(smu_service_context* context, uint32_t message, uint32_t parameter)
{
    return smu13_send_debug(context, message, parameter, 1);
}

uint32_t smu_13_0_0_read_debug_arg(smu_service_context* context, uint32_t* value)
{
    if (!context || !value)
        return SMU_RESULT_BAD_ARGUMENT;
    *value = smu_cgs_read_register(context, SMU13_REG_DEBUG_ARGUMENT, 0, SMU_IP_ID, 0);
    return SMU_RESULT_OK;
}
