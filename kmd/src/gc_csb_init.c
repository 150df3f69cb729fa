/* The clear-state buffer of the GC library: its size and contents per version (packet stream or register
 * list), allocation in GPU memory, filling, flushing and release. */
#include "gc_csb_tables.h"
#include "gc_internal.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "gc_csb_init";

enum { CGS_ALLOC = 0, CGS_FLUSH = 1, CGS_RELEASE = 2, CGS_FILL = 14 };

typedef struct {
    int32_t type;
    uint64_t size;
    uint32_t alignment;
    uint8_t flags;
} gc_cgs_alloc_request;
typedef struct {
    uint64_t gpu_address;
    void* cpu_address;
    uint64_t size;
    uint64_t unused;
    uint64_t handle;
} gc_cgs_alloc_result;
typedef struct {
    int32_t zero;
    uint64_t size;
    uint64_t gpu_address;
    void* cpu_address;
    uint64_t handle;
} gc_cgs_buffer_request;
typedef struct {
    uint64_t gpu_address;
    uint64_t zero;
    uint64_t size;
} gc_cgs_fill_request;

typedef uint32_t (*cgs_alloc_fn)(void*, const gc_cgs_alloc_request*, gc_cgs_alloc_result*);
typedef uint32_t (*cgs_buffer_fn)(void*, const gc_cgs_buffer_request*);
typedef uint32_t (*cgs_fill_fn)(void*, const gc_cgs_fill_request*);

static void* cgs_slot(const gc_context* context, int op)
{
    return context->cgs ? (void*)(uintptr_t)context->cgs->slots[SMU_CGS_OP(op)] : NULL;
}
static void* cgs_handle(const gc_context* context)
{
    return (void*)(uintptr_t)context->cgs->slots[1];
}

uint32_t gc_csb_hc_code(uint32_t version)
{
    switch (version) {
    case GC_VERSION(9, 0, 1):
    case GC_VERSION(9, 2, 1):
    case GC_VERSION(9, 4, 0):
        return 141;
    case GC_VERSION(9, 1, 0):
    case GC_VERSION(9, 3, 0):
        return 142;
    case GC_VERSION(10, 1, 0):
    case GC_VERSION(10, 1, 1):
    case GC_VERSION(10, 1, 2):
    case GC_VERSION(10, 1, 10):
        return 143;
    case GC_VERSION(11, 0, 0):
    case GC_VERSION(11, 0, 2):
    case GC_VERSION(11, 0, 3):
        return 145;
    case GC_VERSION(11, 0, 1):
    case GC_VERSION(11, 0, 4):
        return 148;
    case GC_VERSION(12, 0, 0):
    case GC_VERSION(12, 0, 1):
        return 152;
    case GC_VERSION(13, 0, 0):
        return 153;
    default:
        if (version >= GC_VERSION(10, 3, 0) && version <= GC_VERSION(10, 3, 7))
            return 143;
        if (version >= GC_VERSION(11, 5, 0) && version <= GC_VERSION(11, 5, 3))
            return 150;
        return 0;
    }
}

/* The table of a code and whether it is written as packets; null for codes without a buffer. */
static const gc_csb_extent* table_of(uint32_t code, int* packets)
{
    *packets = 1;
    switch (code) {
    case 143:
        return gc_csb_table_10;
    case 145:
    case 148:
    case 150:
        return gc_csb_table_11;
    case 152:
        *packets = 0;
        return gc_csb_table_12;
    case 153:
        *packets = 0;
        return gc_csb_table_13;
    default:
        return NULL;
    }
}

static uint32_t check(uint16_t interface_version, const gc_csb_hc_record* record, uint32_t flags,
                      const gc_csb_extent** table, int* packets, uint32_t* dwords)
{
    if (interface_version != 1)
        return GC_BAD_INTERFACE;
    if (!record || flags != 0)
        return GC_FAILED;
    *table = table_of(record->code, packets);
    if (!*table)
        return GC_RLC_DISABLED;
    uint32_t total = *packets ? 12 : 1;
    for (const gc_csb_extent* e = *table; e->values; ++e)
        total += e->count + 2;
    *dwords = total;
    return GC_OK;
}

uint32_t gc_csb_get_size(uint16_t interface_version, const gc_csb_hc_record* record, uint32_t flags, uint32_t* size)
{
    const gc_csb_extent* table = NULL;
    int packets = 0;
    uint32_t dwords = 0;
    const uint32_t status = check(interface_version, record, flags, &table, &packets, &dwords);
    if (status != GC_OK)
        return status;
    if (!size)
        return GC_FAILED;
    *size = packets ? (dwords * 4 + 31) / 32 * 32 : dwords * 4;
    return GC_OK;
}

#define HEADER(length, opcode) (0xC0000000u | (((uint32_t)(length) - 2) << 16) | ((uint32_t)(opcode) << 8))

uint32_t gc_csb_fill(uint16_t interface_version, const gc_csb_hc_record* record, uint32_t flags, uint32_t buffer_size,
                     void* buffer)
{
    const gc_csb_extent* table = NULL;
    int packets = 0;
    uint32_t dwords = 0;
    uint32_t status = check(interface_version, record, flags, &table, &packets, &dwords);
    if (status != GC_OK)
        return status;
    uint32_t size = 0;
    gc_csb_get_size(interface_version, record, flags, &size);
    if (!buffer || buffer_size < size)
        return GC_BUFFER_TOO_SMALL;
    uint32_t* out = (uint32_t*)buffer;
    uint32_t n = 0;
    if (!packets) {
        uint32_t extents = 0;
        for (const gc_csb_extent* e = table; e->values; ++e)
            ++extents;
        out[n++] = extents;
        for (const gc_csb_extent* e = table; e->values; ++e) {
            out[n++] = e->count;
            out[n++] = e->first;
            memcpy(&out[n], e->values, e->count * 4u);
            n += e->count;
        }
        return GC_OK;
    }
    out[n++] = HEADER(2, 0x4A);
    out[n++] = 0x20000000u;
    out[n++] = HEADER(3, 0x28);
    out[n++] = 0x80000000u;
    out[n++] = 0x80000000u;
    for (const gc_csb_extent* e = table; e->values; ++e) {
        out[n++] = HEADER(e->count + 2, 0x69);
        out[n++] = e->first - 0xA000u;
        memcpy(&out[n], e->values, e->count * 4u);
        n += e->count;
    }
    out[n++] = HEADER(3, 0x69);
    out[n++] = 0xD7;
    out[n++] = record->parameter;
    out[n++] = HEADER(2, 0x4A);
    out[n++] = 0x30000000u;
    out[n++] = HEADER(2, 0x12);
    out[n++] = 0;
    const uint32_t gap = (8 - n % 8) % 8;
    if (gap == 1)
        out[n] = 0xFFFF1000u;
    else if (gap >= 2)
        out[n] = ((gap - 2) << 16) | 0xC0001000u;
    return GC_OK;
}

uint32_t gc_init_csb_lib(gc_context* context)
{
    gc_csb_hc_record record = {gc_csb_hc_code(gc_ip_version(context)), 0};
    if (record.code == 0)
        gc_log(context, 0, "gc_init_csb_lib", kFile, __LINE__, "Invalid hc version\n");
    uint32_t size = 0;
    if (gc_csb_get_size(1, &record, 0, &size) != GC_OK)
        return GC_FAILED;
    gc_csb_buffer* csb = &context->csb;
    if (!csb->gpu_address && !csb->cpu_address) {
        cgs_alloc_fn alloc = (cgs_alloc_fn)cgs_slot(context, CGS_ALLOC);
        const gc_cgs_alloc_request request = {0, size, 256, 5};
        gc_cgs_alloc_result result;
        memset(&result, 0, sizeof result);
        if (!alloc || alloc(cgs_handle(context), &request, &result) != 0 || !result.cpu_address)
            return GC_FAILED;
        csb->gpu_address = result.gpu_address;
        csb->cpu_address = result.cpu_address;
        csb->size = result.size ? result.size : size;
        csb->handle = result.handle;
    }
    /* The host takes its mirror back when it flushes it, so a rebuild of the same GPU block is staged in
     * system memory of the library's own. */
    void* staging = csb->cpu_address;
    void* own = NULL;
    if (!staging) {
        own = gc_alloc_sys_mem(context->cos, csb->size);
        if (!own)
            return GC_FAILED;
        staging = own;
    }
    /* The host may zero the block itself; otherwise the CPU does. */
    cgs_fill_fn fill = (cgs_fill_fn)cgs_slot(context, CGS_FILL);
    const gc_cgs_fill_request zero = {csb->gpu_address, 0, csb->size};
    if (!csb->gpu_address || !fill || fill(cgs_handle(context), &zero) != 0)
        memset(staging, 0, (size_t)csb->size);
    uint32_t status = gc_csb_fill(1, &record, 0, (uint32_t)csb->size, staging);
    if (status == GC_OK) {
        cgs_buffer_fn flush = (cgs_buffer_fn)cgs_slot(context, CGS_FLUSH);
        const gc_cgs_buffer_request request = {0, csb->size, csb->gpu_address, staging, csb->handle};
        if (flush) {
            status = flush(cgs_handle(context), &request) == 0 ? GC_OK : GC_FAILED;
            csb->cpu_address = NULL; /* handed to the host with the flush */
        }
    } else {
        status = GC_FAILED;
    }
    if (own)
        gc_free_sys_mem(context->cos, own);
    return status;
}

uint32_t gc_release_csb_buffer(gc_context* context)
{
    gc_csb_buffer* csb = &context->csb;
    if (csb->handle == 0 && !csb->gpu_address)
        return GC_OK;
    cgs_buffer_fn release = (cgs_buffer_fn)cgs_slot(context, CGS_RELEASE);
    const gc_cgs_buffer_request request = {0, csb->size, csb->gpu_address, csb->cpu_address, csb->handle};
    if (!release || release(cgs_handle(context), &request) != 0) {
        gc_log(context, 0, "gc_release_csb_buffer", kFile, __LINE__, "Failed to release  buffer\n");
        return GC_FAILED;
    }
    memset(csb, 0, sizeof *csb);
    return GC_OK;
}
