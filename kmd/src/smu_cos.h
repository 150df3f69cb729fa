/* The SMU library's operating-system services over cos_interface: delays, waits, logging, assertions,
 * event reports, the hang dump and trace points. */
#ifndef KMD_SRC_SMU_COS_H
#define KMD_SRC_SMU_COS_H

#include "smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t (*smu_wait_predicate)(uint64_t context);

uint32_t smu_delay_us(smu_service_context* context, uint32_t microseconds);
/* 0 the predicate answered true, 1 bad argument, 2 failure, 3 time-out (firmware hang handling done). */
uint32_t smu_wait_for(smu_service_context* context, smu_wait_predicate predicate, uint32_t timeout_ms);
void smu_log(const smu_service_context* context, uint32_t level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
void smu_assert(const smu_service_context* context, int condition, const char* function, const char* file,
                int line, const char* text);
void smu_report_event(const smu_service_context* context, uint32_t code, uint64_t value, uint8_t severity,
                      const void* data, uint32_t length, const char* text);
/* Hands data to the host's dump service; an empty slot counts as success (0). */
uint32_t smu_dump_registers(const smu_service_context* context, const void* data, uint32_t length);
void smu_set_trace_point(smu_service_context* context, uint32_t code, uint64_t argument);
/* System memory of the host with its handle kept in 8 bytes in front of the block; kind 1 or 2. 0, or 2
 * with an event when the host refuses. */
uint32_t smu_alloc(smu_service_context* context, uint64_t size, uint32_t kind, void** pointer);
/* Gives a block of smu_alloc back (null: nothing to do). */
uint32_t smu_free(smu_service_context* context, void* pointer);
/* A host handle for a block of memory the firmware side reads; 0 when the host gives none. */
uint64_t smu_map_memory(smu_service_context* context, const void* address, uint64_t size);
uint32_t smu_unmap_memory(smu_service_context* context, uint64_t mapping);

/* The host's built-in SMU firmware image of a family and id (the synthetic image on the simulated
 * machine); null when there is none. */
const void* kmd_builtin_smu_image(uint32_t family_code, uint32_t id, uint32_t byte_size);

#define SMU_LOG_ERROR 1
#define SMU_LOG_INFO 3
#define SMU_LOG_MESSAGE 4
#define SMU_LOG_RESPONSE 5

#ifdef __cplusplus
}
#endif

#endif

#ifndef KMD_SRC_SMU_COS_CONFIG_H
#define KMD_SRC_SMU_COS_CONFIG_H
#ifdef __cplusplus
extern "C" {
#endif
/* Reads a configuration key of buffer_size bytes; when the host read nothing the default is stored (as
 * a u32, the rest of the buffer zero) and *bytes_read is 0. 1 for a null buffer, else 0. */
uint32_t smu_cos_read_config_setting(smu_service_context* context, const char* key, void* buffer,
                                     uint32_t buffer_size, uint32_t default_value, uint32_t* bytes_read);
/* Reads a binary key into buffer (*size bytes at most); *size becomes the bytes read, or the default's
 * length when the host had nothing and a default is given. 1 for a null key, buffer or size. */
uint32_t smu_cos_read_config_setting_binary(smu_service_context* context, const char* key, const void* default_data,
                                            uint32_t default_length, void* buffer, uint32_t* size);
/* The configuration keys read at every creation into the context's fields. */
void smu_read_registry_settings(smu_service_context* context);
#ifdef __cplusplus
}
#endif
#endif
