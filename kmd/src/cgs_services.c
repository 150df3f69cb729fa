/* Register access through the CGS services table and the libraries' print sink. */
#include "cgs_services.h"

#include <stdarg.h>
#include <stdio.h>

void kmd_print(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    kmd_stdout_write(line);
}

static void* cgs_slot(const cgs_services* cgs, int slot)
{
    if (!cgs || cgs->slots[0] != CGS_SERVICES_SIZE)
        return NULL;
    return (void*)(uintptr_t)cgs->slots[slot];
}

uint32_t lnx_cgs_read_register(const cgs_services* cgs, uint32_t address, uint32_t ip_index)
{
    (void)ip_index;
    cgs_read_register_fn read = (cgs_read_register_fn)cgs_slot(cgs, CGS_SLOT_READ_REGISTER);
    if (!read) {
        kmd_print("ERR:%s: no backend implemented!\n", "lnx_cgs_read_register");
        return 0xFFFFFFFFu;
    }
    return read((void*)(uintptr_t)cgs->slots[1], address);
}

void lnx_cgs_write_register(const cgs_services* cgs, uint32_t address, uint32_t value, uint32_t ip_index)
{
    (void)ip_index;
    cgs_write_register_fn write = (cgs_write_register_fn)cgs_slot(cgs, CGS_SLOT_WRITE_REGISTER);
    if (!write) {
        kmd_print("ERR:%s: no backend implemented!\n", "lnx_cgs_write_register");
        return;
    }
    write((void*)(uintptr_t)cgs->slots[1], address, value);
}

uint32_t lnx_cgs_get_reg_offset(const uint32_t* ip_record, uint32_t segment, uint32_t offset)
{
    if (!ip_record || segment > 5) {
        kmd_print("ERR:%s: invalid hwip discovery info!\n", "lnx_cgs_get_reg_offset");
        return 0xFFFFFFFFu;
    }
    return ip_record[11 + segment] + offset;
}

uint32_t lnx_cgs_get_hw_version(const uint32_t* ip_record)
{
    if (!ip_record) {
        kmd_print("ERR:%s: invalid hwip version info!\n", "lnx_cgs_get_hw_version");
        return 0xFFFFFFFFu;
    }
    return (ip_record[2] << 16) | ((ip_record[3] << 8) & 0xFFFFu) | ip_record[4];
}

/* The host's records, laid out as the CGS table's callers fill them. */
typedef struct {
    int32_t memory_type;
    uint64_t size;
    uint32_t alignment;
    uint8_t flags;
} cgs_alloc_request;
typedef struct {
    int32_t memory_type;
    uint64_t size;
    uint64_t gpu_address;
    void* host_mirror;
    uint64_t release_key;
} cgs_release_request;
typedef struct {
    uint64_t reserved;
    uint64_t size;
    uint64_t gpu_address;
    const void* host_buffer;
    uint64_t reserved2;
} cgs_copy_request;

typedef uint32_t (*cgs_allocate_fn)(void*, const cgs_alloc_request*, lnx_cgs_allocation*);
typedef uint32_t (*cgs_release_fn)(void*, const cgs_release_request*);
typedef uint32_t (*cgs_copy_fn)(void*, const cgs_copy_request*);
typedef uint32_t (*cgs_data_table_fn)(void*, uint32_t, void*, uint32_t);
typedef uint32_t (*cgs_command_table_fn)(void*, uint32_t, void*, uint32_t);

static void* cgs_handle_of(const cgs_services* cgs)
{
    return (void*)(uintptr_t)cgs->slots[1];
}

int lnx_cgs_allocate_gpu_memory(const cgs_services* cgs, const char* wrapper, uint64_t size, uint32_t alignment,
                                uint8_t flags, lnx_cgs_allocation* out)
{
    cgs_allocate_fn allocate = (cgs_allocate_fn)cgs_slot(cgs, CGS_SLOT_ALLOCATE_GPU_MEMORY);
    if (!allocate) {
        kmd_print("ERR:%s: no backend implemented!\n", wrapper);
        return 1;
    }
    const cgs_alloc_request request = {1, size, alignment, flags};
    lnx_cgs_allocation result = {0, NULL, 0, 0, 0};
    if (allocate(cgs_handle_of(cgs), &request, &result) != 0)
        return 2;
    if (out)
        *out = result;
    return 0;
}

int lnx_cgs_release_gpu_memory(const cgs_services* cgs, uint64_t size, uint64_t gpu_address, void* host_mirror,
                               uint64_t release_key)
{
    cgs_release_fn release = (cgs_release_fn)cgs_slot(cgs, CGS_SLOT_RELEASE_GPU_MEMORY);
    if (!release) {
        kmd_print("ERR:%s: no backend implemented!\n", "lnx_cgs_release_gpu_memory");
        return 1;
    }
    const cgs_release_request request = {1, size, gpu_address, host_mirror, release_key};
    return release(cgs_handle_of(cgs), &request) != 0 ? 2 : 0;
}

int lnx_cgs_copy_sys_gpu_memory(const cgs_services* cgs, uint64_t gpu_address, const void* buffer, uint64_t size)
{
    if (!buffer || size == 0) {
        kmd_print("ERR:%s: invalid sys memory address or size!\n", "lnx_cgs_copy_sys_gpu_memory");
        return 1;
    }
    cgs_copy_fn copy = (cgs_copy_fn)cgs_slot(cgs, CGS_SLOT_COPY_SYS_GPU_MEMORY);
    if (!copy) {
        kmd_print("ERR:%s: no backend implemented!\n", "lnx_cgs_copy_sys_gpu_memory");
        return 1;
    }
    const cgs_copy_request request = {0, size, gpu_address, buffer, 0};
    return copy(cgs_handle_of(cgs), &request) != 0 ? 2 : 0;
}

int lnx_cgs_read_data_table(const cgs_services* cgs, uint32_t table, void* buffer, uint32_t size)
{
    cgs_data_table_fn read = (cgs_data_table_fn)cgs_slot(cgs, CGS_SLOT_READ_VBIOS_DATA_TABLE);
    if (!read) {
        kmd_print("ERR:%s: no backend implemented!\n", "lnx_cgs_read_data_table");
        return 1;
    }
    return read(cgs_handle_of(cgs), table, buffer, size) != 0 ? 2 : 0;
}

int lnx_cgs_execute_command_table(const cgs_services* cgs, uint32_t table, void* parameters, uint16_t size)
{
    cgs_command_table_fn execute = (cgs_command_table_fn)cgs_slot(cgs, CGS_SLOT_EXECUTE_VBIOS_CMD_TABLE);
    if (!execute) {
        kmd_print("ERR:%s: no backend implemented!\n", "lnx_cgs_execute_command_table");
        return 1;
    }
    return execute(cgs_handle_of(cgs), table, parameters, size) != 0 ? 2 : 0;
}
