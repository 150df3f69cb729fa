/* The GC library's service wrappers over cgs_interface and cos_interface: registers, golden settings,
 * system memory, waits and configuration settings. */
#include "gc_internal.h"

#include <stddef.h>
#include <string.h>

enum {
    CGS_WRITE = 5,
    CGS_READ = 6,
    CGS_GOLDEN = 16,
    CGS_WRITE_EXT = 30,
    CGS_READ_EXT2 = 33,
    CGS_WRITE_EXT2 = 34,
};
enum { COS_ALLOC = 0, COS_RELEASE = 1, COS_FILL = 7, COS_WAIT = 17, COS_CONFIG = 19 };

static const char kFile[] = "gc_cgs";

typedef void (*cgs_write_fn)(void* handle, uint32_t address, uint32_t value);
typedef uint32_t (*cgs_read_fn)(void* handle, uint32_t address);
typedef uint32_t (*cgs_golden_fn)(void* handle, const uint32_t* query, const void** list);

static void* cgs_slot(const gc_context* context, int op)
{
    if (!context || !context->cgs)
        return NULL;
    return (void*)(uintptr_t)context->cgs->slots[SMU_CGS_OP(op)];
}
static void* cgs_handle(const gc_context* context)
{
    return (void*)(uintptr_t)context->cgs->slots[1];
}
static void* cos_slot(const cos_interface* cos, int op)
{
    return cos ? (void*)(uintptr_t)cos->slots[SMU_COS_OP(op)] : NULL;
}
static void* cos_handle(const cos_interface* cos)
{
    return (void*)(uintptr_t)cos->slots[1];
}

void gc_log(const gc_context* context, uint32_t level, const char* function, const char* file, int line,
            const char* message)
{
    /* The library's failure hook; it records nothing. */
    (void)context;
    (void)level;
    (void)function;
    (void)file;
    (void)line;
    (void)message;
}

uint32_t gc_reg_offset(const smu_ip_block_info* ip, uint32_t segment, uint32_t offset)
{
    if (!ip || segment > 7)
        return 0xFFFFFFFFu;
    /* Instance 0 starts at word 2; its eight segment bases 36 bytes into it. */
    return ip->words[2 + 9 + segment] + offset;
}

uint32_t gc_ip_version(const gc_context* context)
{
    return GC_VERSION(context->ip.words[2], context->ip.words[3], context->ip.words[4]);
}

static uint32_t gc_read_with(gc_context* context, int op, uint32_t address, const char* function)
{
    cgs_read_fn read = (cgs_read_fn)cgs_slot(context, op);
    if (!read) {
        gc_log(context, 0, function, kFile, __LINE__, "Can't read register! \n");
        return 0xFFFFFFFFu;
    }
    return read(cgs_handle(context), address);
}

static void gc_write_with(gc_context* context, int op, uint32_t address, uint32_t value, const char* function)
{
    cgs_write_fn write = (cgs_write_fn)cgs_slot(context, op);
    if (!write) {
        gc_log(context, 0, function, kFile, __LINE__, "Can't write register! \n");
        return;
    }
    write(cgs_handle(context), address, value);
}

/* The host's register services take the dword address alone; the IP id and form name the block. */
uint32_t gc_cgs_read_register(gc_context* context, uint32_t address, uint32_t ip_id)
{
    (void)ip_id;
    return gc_read_with(context, CGS_READ, address, "gc_cgs_read_register");
}
void gc_cgs_write_register(gc_context* context, uint32_t address, uint32_t value, uint32_t ip_id)
{
    (void)ip_id;
    gc_write_with(context, CGS_WRITE, address, value, "gc_cgs_write_register");
}
void gc_cgs_write_register_ext(gc_context* context, uint32_t address, uint32_t value, uint32_t ip_id)
{
    (void)ip_id;
    gc_write_with(context, CGS_WRITE_EXT, address, value, "gc_cgs_write_register_ext");
}
uint32_t gc_cgs_read_register_ext2(gc_context* context, uint32_t address, uint32_t ip_id, uint32_t form)
{
    (void)ip_id;
    (void)form;
    return gc_read_with(context, CGS_READ_EXT2, address, "gc_cgs_read_register_ext2");
}
void gc_cgs_write_register_ext2(gc_context* context, uint32_t address, uint32_t value, uint32_t ip_id, uint32_t form)
{
    (void)ip_id;
    (void)form;
    gc_write_with(context, CGS_WRITE_EXT2, address, value, "gc_cgs_write_register_ext2");
}

const uint32_t* gc_cgs_query_golden_settings(gc_context* context, uint32_t ip_id, uint32_t major, uint32_t minor)
{
    cgs_golden_fn query = (cgs_golden_fn)cgs_slot(context, CGS_GOLDEN);
    if (!query) {
        gc_log(context, 0, "gc_cgs_query_golden_settings", kFile, __LINE__, "Can't query soc golden settings! \n");
        return NULL;
    }
    const uint32_t record[3] = {ip_id, major, minor};
    const void* list = NULL;
    if (query(cgs_handle(context), record, &list) != 0)
        return NULL;
    return (const uint32_t*)list;
}

uint32_t gc_read(gc_context* context, uint32_t segment, uint32_t offset)
{
    return gc_cgs_read_register(context, gc_reg_offset(&context->ip, segment, offset), GC_IP_ID);
}
void gc_write(gc_context* context, uint32_t segment, uint32_t offset, uint32_t value)
{
    gc_cgs_write_register(context, gc_reg_offset(&context->ip, segment, offset), value, GC_IP_ID);
}
void gc_write_ext(gc_context* context, uint32_t segment, uint32_t offset, uint32_t value)
{
    gc_cgs_write_register_ext(context, gc_reg_offset(&context->ip, segment, offset), value, GC_IP_ID);
}
uint32_t gc_read_ext2(gc_context* context, uint32_t segment, uint32_t offset)
{
    return gc_cgs_read_register_ext2(context, gc_reg_offset(&context->ip, segment, offset), GC_IP_ID, 1);
}
void gc_write_ext2(gc_context* context, uint32_t segment, uint32_t offset, uint32_t value)
{
    gc_cgs_write_register_ext2(context, gc_reg_offset(&context->ip, segment, offset), value, GC_IP_ID, 1);
}

typedef struct {
    uint32_t pool;
    uint32_t zero;
    uint32_t seven;
    uint64_t size;
} gc_cos_alloc_request;
typedef struct {
    void* block;
    uint64_t handle;
} gc_cos_alloc_result;
typedef struct {
    void* block;
    uint64_t handle;
    uint32_t seven;
} gc_cos_release_request;
typedef struct {
    void* address;
    uint32_t size;
    uint32_t value;
} gc_cos_fill_request;
typedef struct {
    uint8_t (*condition)(uint64_t);
    uint64_t argument;
    uint32_t timeout_ms;
} gc_cos_wait_request;
typedef struct {
    const char* name;
    uint32_t binary;
    uint32_t size;
    void* buffer;
} gc_cos_config_request;

typedef uint32_t (*cos_alloc_fn)(void*, const gc_cos_alloc_request*, gc_cos_alloc_result*);
typedef uint32_t (*cos_release_fn)(void*, const gc_cos_release_request*);
typedef uint32_t (*cos_fill_fn)(void*, const gc_cos_fill_request*);
typedef uint32_t (*cos_wait_fn)(void*, const gc_cos_wait_request*);
typedef uint32_t (*cos_config_fn)(void*, const gc_cos_config_request*, uint32_t*);

void* gc_alloc_sys_mem(const cos_interface* cos, uint64_t size)
{
    cos_alloc_fn alloc = (cos_alloc_fn)cos_slot(cos, COS_ALLOC);
    gc_cos_alloc_result result = {NULL, 0};
    const gc_cos_alloc_request request = {1, 0, 7, size + 8};
    if (!alloc || alloc(cos_handle(cos), &request, &result) != 0 || !result.block)
        return NULL;
    /* The host's handle rides in front of the block the caller sees. */
    memcpy(result.block, &result.handle, sizeof result.handle);
    return (char*)result.block + 8;
}

uint32_t gc_free_sys_mem(const cos_interface* cos, void* address)
{
    if (!address)
        return GC_OK;
    cos_release_fn release = (cos_release_fn)cos_slot(cos, COS_RELEASE);
    void* block = (char*)address - 8;
    gc_cos_release_request request = {block, 0, 7};
    memcpy(&request.handle, block, sizeof request.handle);
    if (!release || release(cos_handle(cos), &request) != 0)
        return GC_FAILED;
    return GC_OK;
}

uint32_t gc_zero_mem(const cos_interface* cos, void* address, uint32_t size)
{
    cos_fill_fn fill = (cos_fill_fn)cos_slot(cos, COS_FILL);
    const gc_cos_fill_request request = {address, size, 0};
    if (!fill || fill(cos_handle(cos), &request) != 0)
        return GC_FAILED;
    return GC_OK;
}

uint32_t gc_wait_for(gc_context* context, uint8_t (*condition)(uint64_t), uint64_t argument, uint32_t timeout_ms)
{
    cos_wait_fn wait = (cos_wait_fn)cos_slot(context->cos, COS_WAIT);
    const gc_cos_wait_request request = {condition, argument, timeout_ms};
    if (!wait || wait(cos_handle(context->cos), &request) != 0)
        return GC_FAILED;
    return GC_OK;
}

uint32_t gc_read_config_setting(gc_context* context, const char* name, uint32_t* value, uint32_t default_value)
{
    cos_config_fn config = (cos_config_fn)cos_slot(context->cos, COS_CONFIG);
    uint32_t buffer = 0;
    uint32_t read = 0;
    const gc_cos_config_request request = {name, 0, 4, &buffer};
    if (!config || config(cos_handle(context->cos), &request, &read) != 0 || read != 4) {
        *value = default_value;
        return GC_FAILED;
    }
    *value = buffer;
    return GC_OK;
}
