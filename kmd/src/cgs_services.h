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
