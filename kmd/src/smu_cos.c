/* Operating-system services of the SMU library through cos_interface. */
#include "smu_cos.h"

#include "cgs_services.h"
#include "smu.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

typedef uint32_t (*cos_delay_fn)(void* handle, uint32_t microseconds);
typedef uint32_t (*cos_wait_fn)(void* handle, const smu_cos_wait_request* request);
typedef uint32_t (*cos_print_fn)(void* handle, const char* text);
typedef uint32_t (*cos_log_fn)(void* handle, const smu_cos_log_record* record, uint32_t* out, const char* format, ...);
typedef uint32_t (*cos_dump_fn)(void* handle, const smu_cos_dump_request* request, uint32_t* out);
typedef uint32_t (*cos_hang_fn)(void* handle, const smu_cos_hang_notice* notice);

enum { COS_PRINT = 11, COS_DELAY = 14, COS_WAIT = 17, COS_LOG = 31, COS_DUMP = 33, COS_HANG = 36 };

static void* cos_op(const smu_service_context* context, int op)
{
    if (!context || !context->cos)
        return NULL;
    return (void*)(uintptr_t)context->cos->slots[SMU_COS_OP(op)];
}

static void* cos_handle(const smu_service_context* context)
{
    return (void*)(uintptr_t)context->cos->slots[1];
}

uint32_t smu_delay_us(smu_service_context* context, uint32_t microseconds)
{
    cos_delay_fn delay = (cos_delay_fn)cos_op(context, COS_DELAY);
    if (!delay)
        return SMU_RESULT_FAILED;
    return delay(cos_handle(context), microseconds) == 0 ? SMU_RESULT_OK : SMU_RESULT_FAILED;
}

void smu_set_trace_point(smu_service_context* context, uint32_t code, uint64_t argument)
{
    if (!context)
        return;
    context->trace_code = code;
    context->trace_arg = argument;
}

void smu_log(const smu_service_context* context, uint32_t level, const char* format, ...)
{
    if (!cos_op(context, COS_PRINT) || level > context->log_level || !(context->log_source & (1u << 12)))
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    kmd_print("%s", line);
}

void smu_assert(const smu_service_context* context, int condition, const char* function, const char* file,
                int line, const char* text)
{
    if (condition)
        return;
    cos_log_fn log = (cos_log_fn)cos_op(context, COS_LOG);
    if (!log)
        return;
    smu_cos_log_record record = {13, context->trace_code, 3, context->trace_arg, NULL, 0};
    uint32_t out = 0;
    log(cos_handle(context), &record, &out, "%s %s %d %s", function, file, line, text);
}

void smu_report_event(const smu_service_context* context, uint32_t code, uint64_t value, uint8_t severity,
                      const void* data, uint32_t length, const char* text)
{
    cos_log_fn log = (cos_log_fn)cos_op(context, COS_LOG);
    if (log) {
        smu_cos_log_record record = {13, code, (uint8_t)(severity & 0x7F), value, data, length};
        uint32_t out = 0;
        if (text && !(code & 0x80000000u))
            log(cos_handle(context), &record, &out, "%s", text);
        else
            log(cos_handle(context), &record, &out, NULL);
    }
    cos_print_fn print = (cos_print_fn)cos_op(context, COS_PRINT);
    if (text && print)
        print(cos_handle(context), text);
}

uint32_t smu_dump_registers(const smu_service_context* context, const void* data, uint32_t length)
{
    cos_dump_fn dump = (cos_dump_fn)cos_op(context, COS_DUMP);
    if (!dump)
        return SMU_RESULT_OK;
    smu_cos_dump_request request = {4, 32, data, length};
    uint32_t out = 0;
    return dump(cos_handle(context), &request, &out) == 0 ? SMU_RESULT_OK : SMU_RESULT_FAILED;
}

/* The firmware stopped answering: record it once, refresh the dump, tell the back end and the host. */
static void smu_handle_timeout(smu_service_context* context)
{
    if (SMU_FW_HUNG(context) == 0) {
        SMU_FW_HUNG(context) = 1;
        smu_dump_registers(context, &context->hang_dump[SMU_HANG_DUMP_HOST_AREA], 256);
        const uint32_t event[4] = {16, 11, 0, 0};
        smu_event_notify(context, event, 0);
    }
    cos_hang_fn notify = (cos_hang_fn)cos_op(context, COS_HANG);
    if (notify && context->hang_reported == 0) {
        const smu_cos_hang_notice notice = {{1, 1, 1}};
        if (notify(cos_handle(context), &notice) == 0)
            context->hang_reported = 1;
    }
}

uint32_t smu_wait_for(smu_service_context* context, smu_wait_predicate predicate, uint32_t timeout_ms)
{
    if (!context || !predicate)
        return SMU_RESULT_BAD_ARGUMENT;
    cos_wait_fn wait = (cos_wait_fn)cos_op(context, COS_WAIT);
    if (!wait)
        return SMU_RESULT_FAILED;
    const smu_cos_wait_request request = {predicate, (uint64_t)(uintptr_t)context, timeout_ms};
    switch (wait(cos_handle(context), &request)) {
    case 0:
        return SMU_RESULT_OK;
    case 2:
        return SMU_RESULT_BAD_ARGUMENT;
    case 4:
        smu_handle_timeout(context);
        return SMU_RESULT_NO_RESPONSE;
    default:
        return SMU_RESULT_FAILED;
    }
}

typedef struct {
    uint32_t pool;
    uint32_t zero;
    uint32_t eight;
    uint64_t size;
} smu_cos_alloc_request;
typedef struct {
    void* block;
    uint64_t handle;
} smu_cos_alloc_result;
typedef struct {
    void* block;
    uint64_t handle;
    uint32_t eight;
} smu_cos_release_request;
typedef uint32_t (*cos_alloc_fn)(void* handle, const smu_cos_alloc_request* request, smu_cos_alloc_result* result);
typedef uint32_t (*cos_release_fn)(void* handle, const smu_cos_release_request* request, void* block);

enum { COS_ALLOC = 0, COS_RELEASE = 1 };

uint32_t smu_alloc(smu_service_context* context, uint64_t size, uint32_t kind, void** pointer)
{
    if (!pointer)
        return SMU_RESULT_BAD_ARGUMENT;
    *pointer = NULL;
    cos_alloc_fn alloc = (cos_alloc_fn)cos_op(context, COS_ALLOC);
    smu_cos_alloc_result result = {NULL, 0};
    const smu_cos_alloc_request request = {kind == 1 ? 1u : 0u, 0, 8, size + 8};
    if (!alloc || size > UINT32_MAX || alloc(cos_handle(context), &request, &result) != 0 || !result.block) {
        smu_report_event(context, 0x40080201u, kind, 3, NULL, 0, NULL);
        return SMU_RESULT_FAILED;
    }
    /* The host's handle rides in front of the block the caller sees. */
    *(uint64_t*)result.block = result.handle;
    *pointer = (char*)result.block + 8;
    return SMU_RESULT_OK;
}

uint32_t smu_free(smu_service_context* context, void* pointer)
{
    if (!pointer)
        return SMU_RESULT_OK;
    void* block = (char*)pointer - 8;
    const uint64_t stored = *(uint64_t*)block;
    cos_release_fn release = (cos_release_fn)cos_op(context, COS_RELEASE);
    const smu_cos_release_request request = {block, stored, 8};
    if (!release || release(cos_handle(context), &request, block) != 0) {
        smu_report_event(context, 0x40080202u, stored, 3, NULL, 0, NULL);
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

typedef struct {
    const void* address;
    uint64_t zero;
    uint32_t eight;
    uint64_t size;
} smu_cos_map_request;
typedef uint32_t (*cos_map_fn)(void* handle, const smu_cos_map_request* request, uint64_t* out);
typedef uint32_t (*cos_unmap_fn)(void* handle, uint64_t mapping);

enum { COS_MAP = 4, COS_UNMAP = 5 };

uint64_t smu_map_memory(smu_service_context* context, const void* address, uint64_t size)
{
    cos_map_fn map = (cos_map_fn)cos_op(context, COS_MAP);
    uint64_t handle = 0;
    const smu_cos_map_request request = {address, 0, 8, size};
    if (!map || !address || map(cos_handle(context), &request, &handle) != 0)
        return 0;
    return handle;
}

uint32_t smu_unmap_memory(smu_service_context* context, uint64_t mapping)
{
    cos_unmap_fn unmap = (cos_unmap_fn)cos_op(context, COS_UNMAP);
    if (!mapping)
        return SMU_RESULT_OK;
    if (!unmap || unmap(cos_handle(context), mapping) != 0)
        return SMU_RESULT_FAILED;
    return SMU_RESULT_OK;
}
