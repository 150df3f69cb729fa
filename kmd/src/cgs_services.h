/* The CGS services table as the service libraries see it: 39 8-byte slots, slot 0 the size 312, slot 1 the
 * device-services handle, then the operations. Plain C view of the table the device interface fills. */
#ifndef KMD_SRC_CGS_SERVICES_H
#define KMD_SRC_CGS_SERVICES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CGS_SERVICES_SIZE 312u
#define CGS_SLOT_WRITE_REGISTER 7
#define CGS_SLOT_READ_REGISTER 8
#define CGS_SLOT_ALLOCATE_GPU_MEMORY 2
#define CGS_SLOT_COPY_SYS_GPU_MEMORY 3
#define CGS_SLOT_RELEASE_GPU_MEMORY 4
#define CGS_SLOT_READ_VBIOS_DATA_TABLE 25
#define CGS_SLOT_EXECUTE_VBIOS_CMD_TABLE 30

typedef struct {
    uint64_t slots[39];
} cgs_services;

typedef void (*cgs_write_register_fn)(void* handle, uint32_t address, uint32_t value);
typedef uint32_t (*cgs_read_register_fn)(void* handle, uint32_t address);

/* Register access of the Lin-path layers. The IP index names the block for the log; the table addresses
 * registers by dword offset alone. A missing table or function prints "ERR:<wrapper>: no backend
 * implemented!"; a read then answers 0xFFFFFFFF. */
uint32_t lnx_cgs_read_register(const cgs_services* cgs, uint32_t address, uint32_t ip_index);
void lnx_cgs_write_register(const cgs_services* cgs, uint32_t address, uint32_t value, uint32_t ip_index);
/* Segment base of instance 0 of a 688-byte IP record (u32 word 11 + segment) plus the offset. */
uint32_t lnx_cgs_get_reg_offset(const uint32_t* ip_record, uint32_t segment, uint32_t offset);
/* major << 16 | (minor << 8) & 0xFFFF | revision of instance 0. */
uint32_t lnx_cgs_get_hw_version(const uint32_t* ip_record);

/* What an allocation of GPU memory (memory type 1) returns. */
typedef struct {
    uint64_t gpu_address;
    void* host_mirror;
    uint64_t size;
    uint64_t handle;
    uint64_t gpu_address2; /* the GPU address again; kept as the release key */
} lnx_cgs_allocation;

/* GPU memory and video BIOS services of the table. Each answers 0 on success, 2 when the host refused
 * and 1 when the table or its entry is missing ("ERR:<wrapper>: no backend implemented!" printed with the
 * name given). A copy of 0 bytes or from no buffer prints "ERR:<wrapper>: invalid sys memory address or
 * size!" and answers 1. */
int lnx_cgs_allocate_gpu_memory(const cgs_services* cgs, const char* wrapper, uint64_t size, uint32_t alignment,
                                uint8_t flags, lnx_cgs_allocation* out);
int lnx_cgs_release_gpu_memory(const cgs_services* cgs, uint64_t size, uint64_t gpu_address, void* host_mirror,
                               uint64_t release_key);
int lnx_cgs_copy_sys_gpu_memory(const cgs_services* cgs, uint64_t gpu_address, const void* buffer, uint64_t size);
int lnx_cgs_read_data_table(const cgs_services* cgs, uint32_t table, void* buffer, uint32_t size);
int lnx_cgs_execute_command_table(const cgs_services* cgs, uint32_t table, void* parameters, uint16_t size);

/* The service libraries' "INFO:"/"WARN:"/"ERR:" lines: formatted, then handed to the core's
 * standard-output sink (kmd_stdout_write). */
void kmd_print(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void kmd_stdout_write(const char* text);

#ifdef __cplusplus
}
#endif

#endif
