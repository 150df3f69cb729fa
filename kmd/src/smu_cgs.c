/* Register access of the SMU library through cgs_interface. */
#include "smu_cgs.h"

#include "smu_common_svc.h"
#include "smu_cos.h"

#include <stddef.h>

typedef void (*cgs_write_fn)(void* handle, uint32_t address, uint32_t value);
typedef uint32_t (*cgs_read_fn)(void* handle, uint32_t address);

enum { CGS_WRITE = 5, CGS_READ = 6, CGS_WRITE_INDIRECT = 21, CGS_READ_INDIRECT = 22, CGS_READ_DATA_TABLE = 23 };

static const char kFile[] = "src/smu_cgs";

static void* cgs_op(const smu_service_context* context, int op)
{
    if (!context || !context->cgs)
        return NULL;
    return (void*)(uintptr_t)context->cgs->slots[SMU_CGS_OP(op)];
}

static void* cgs_handle(const smu_service_context* context)
{
    return (void*)(uintptr_t)context->cgs->slots[1];
}

uint32_t smu_cgs_register_base(const smu_service_context* context, uint32_t base_index)
{
    /* Instance 0 starts at word 2; its base table 36 bytes into it. */
    const uint32_t word = 2 + 9 + base_index;
    return word < 172 ? context->adapter_info.words[word] : 0;
}

/* Whether the access goes indirect, and the address it uses either way. */
static int smu_cgs_route(const smu_service_context* context, uint32_t reg, uint32_t base_index, uint32_t aperture,
                         uint32_t* address)
{
    if (context->absolute_registers && (reg | aperture) > context->mmio_limit) {
        *address = reg | aperture;
        return 1;
    }
    const uint32_t dword = reg + (base_index == SMU_NO_BASE ? 0 : smu_cgs_register_base(context, base_index));
    const uint32_t bytes = (dword * 4) | aperture;
    if (bytes <= context->mmio_limit) {
        *address = dword;
        return 0;
    }
    *address = bytes;
    return 1;
}

uint32_t smu_cgs_read_register(smu_service_context* context, uint32_t reg, uint32_t base_index, uint32_t ip_id,
                               uint32_t aperture)
{
    (void)ip_id;
    if (!context)
        return 0xFFFFFFFFu;
    uint32_t address = 0;
    const int indirect = smu_cgs_route(context, reg, base_index, aperture, &address);
    cgs_read_fn read = (cgs_read_fn)cgs_op(context, indirect ? CGS_READ_INDIRECT : CGS_READ);
    if (!read) {
        smu_assert(context, 0, "smu_cgs_read_register", kFile, __LINE__,
                   indirect ? "SMU CGS cgs_readindirectregister is NULL! \n" : "SMU CGS cgs_readregister is NULL! \n");
        return 0xFFFFFFFFu;
    }
    return read(cgs_handle(context), address);
}

void smu_cgs_write_register(smu_service_context* context, uint32_t reg, uint32_t value, uint32_t base_index,
                            uint32_t ip_id, uint32_t aperture)
{
    (void)ip_id;
    if (!context)
        return;
    uint32_t address = 0;
    const int indirect = smu_cgs_route(context, reg, base_index, aperture, &address);
    cgs_write_fn write = (cgs_write_fn)cgs_op(context, indirect ? CGS_WRITE_INDIRECT : CGS_WRITE);
    if (!write) {
        smu_assert(context, 0, "smu_cgs_write_register", kFile, __LINE__,
                   indirect ? "SMU CGS cgs_writeindirectregister is NULL! \n"
                            : "SMU CGS cgs_writeregister is NULL! \n");
        return;
    }
    write(cgs_handle(context), address, value);
}

typedef uint32_t (*cgs_data_table_fn)(void* handle, uint32_t table, void* buffer, uint32_t size);

uint32_t smu_cgs_read_data_table(smu_service_context* context, uint32_t table, void* buffer, uint32_t size)
{
    cgs_data_table_fn read = (cgs_data_table_fn)cgs_op(context, CGS_READ_DATA_TABLE);
    if (!read) {
        smu_assert(context, 0, "smu_cgs_read_data_table", kFile, __LINE__, "SMU CGS cgs_atom_get_data_table is NULL! \n");
        return SMU_RESULT_FAILED;
    }
    if (read(cgs_handle(context), table, buffer, size) != 0) {
        smu_assert(context, 0, "smu_cgs_read_data_table", kFile, __LINE__, "SMU CGS failed to read VBIOS data table \n");
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

enum { CGS_ALLOCATE = 0, CGS_FLUSH = 1, CGS_RELEASE = 2, CGS_EXECUTE_CMD_TABLE = 28 };

typedef struct {
    uint32_t domain_code;
    uint64_t size;
    uint32_t alignment;
    uint8_t flags;
} smu_cgs_alloc_request;
typedef struct {
    uint64_t gpu_address;
    uint64_t cpu_address;
    uint64_t size;
    uint64_t further;
    uint64_t handle;
} smu_cgs_alloc_result;
typedef struct {
    uint32_t domain_code;
    uint64_t size;
    uint64_t gpu_address;
    uint64_t cpu_address;
    uint64_t handle;
} smu_cgs_buffer_request;
typedef uint32_t (*cgs_alloc_fn)(void* handle, const smu_cgs_alloc_request* request, smu_cgs_alloc_result* result);
typedef uint32_t (*cgs_buffer_fn)(void* handle, const smu_cgs_buffer_request* request);
typedef uint32_t (*cgs_cmd_table_fn)(void* handle, uint32_t table, void* arguments, uint32_t size);

uint32_t smu_cgs_domain_code(uint32_t domain)
{
    return domain >= 1 && domain <= 4 ? domain - 1 : 0xFFFFFFFFu;
}

uint32_t smu_cgs_alloc_memory(smu_service_context* context, uint64_t size, uint32_t alignment, uint32_t domain,
                              uint64_t* gpu_address, uint64_t* cpu_address, uint64_t* handle)
{
    cgs_alloc_fn allocate = (cgs_alloc_fn)cgs_op(context, CGS_ALLOCATE);
    const smu_cgs_alloc_request request = {smu_cgs_domain_code(domain), size, alignment, 1};
    smu_cgs_alloc_result result = {0, 0, 0, 0, 0};
    if (!allocate || allocate(cgs_handle(context), &request, &result) != 0) {
        smu_assert(context, 0, "smu_cgs_alloc_memory", kFile, __LINE__, "swSMU can't allocate memory! \n");
        return SMU_RESULT_FAILED;
    }
    *gpu_address = result.gpu_address;
    *cpu_address = result.cpu_address;
    *handle = result.handle;
    return SMU_RESULT_OK;
}

uint32_t smu_cgs_flush_gpu_memory(smu_service_context* context, smu_table_descriptor* descriptor)
{
    cgs_buffer_fn flush = (cgs_buffer_fn)cgs_op(context, CGS_FLUSH);
    if (!flush || !descriptor)
        return SMU_RESULT_OK;
    const smu_cgs_buffer_request request = {0, descriptor->size, descriptor->gpu_address, descriptor->cpu_address,
                                            descriptor->handle};
    if (flush(cgs_handle(context), &request) != 0) {
        smu_assert(context, 0, "smu_cgs_flush_gpu_memory", kFile, __LINE__, "swSMU can't flush memory! \n");
        return SMU_RESULT_FAILED;
    }
    descriptor->cpu_address = 0;
    return SMU_RESULT_OK;
}

uint32_t smu_cgs_release_memory(smu_service_context* context, uint64_t cpu_address, uint64_t size,
                                uint32_t domain, uint64_t gpu_address, uint64_t handle)
{
    cgs_buffer_fn release = (cgs_buffer_fn)cgs_op(context, CGS_RELEASE);
    const smu_cgs_buffer_request request = {smu_cgs_domain_code(domain), size, gpu_address, cpu_address, handle};
    if (!release || release(cgs_handle(context), &request) != 0) {
        smu_assert(context, 0, "smu_cgs_release_memory", kFile, __LINE__, "swSMU can't release memory! \n");
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_execute_vbios_cmd_table(smu_service_context* context, uint32_t table, void* arguments, uint32_t size)
{
    cgs_cmd_table_fn execute = (cgs_cmd_table_fn)cgs_op(context, CGS_EXECUTE_CMD_TABLE);
    if (!execute || execute(cgs_handle(context), table, arguments, size) != 0) {
        smu_assert(context, 0, "smu_execute_vbios_cmd_table", kFile, __LINE__, "swSMU can't execute command table! \n");
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}
