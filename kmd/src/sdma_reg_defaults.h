/* Register defaults of the system DMA engines, written per engine before first use, chosen by the SDMA
 * block's IP version. */
#ifndef KMD_SRC_SDMA_REG_DEFAULTS_H
#define KMD_SRC_SDMA_REG_DEFAULTS_H

#include "cgs_services.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SDMA_IP_RECORD_WORDS 172
#define SDMA_CREATE_REQUEST_SIZE 728u
#define SDMA_CREATE_RESULT_SIZE 64u

typedef struct {
    uint32_t size; /* SDMA_CREATE_REQUEST_SIZE */
    uint32_t reserved0;
    uint32_t ip_record[SDMA_IP_RECORD_WORDS];
    uint8_t reserved1[16];
    const cgs_services* cgs;
    uint8_t reserved2[8];
} sdma_create_request;

typedef struct {
    uint32_t size; /* SDMA_CREATE_RESULT_SIZE */
    struct sdma_instance* instance;
    uint8_t reserved[48];
} sdma_create_result;

typedef struct sdma_instance {
    const cgs_services* cgs;
    uint32_t ip_record[SDMA_IP_RECORD_WORDS];
} sdma_instance;

/* Six u32; a table ends at the first entry whose IP code, instance, segment or offset is 0xFFFFFFFF. */
typedef struct {
    uint32_t ip_code;
    uint32_t instance;
    uint32_t segment;
    uint32_t offset;
    uint32_t mask;
    uint32_t value;
} reg_default_entry;

typedef struct {
    uint32_t version;  /* packed major << 16 | minor << 8 | revision */
    uint32_t ip_index; /* the SDMA block the list is for */
    const reg_default_entry* entries;
} sdma_default_list;

/* Every (version, IP index) list, ended by version 0; versions with no entries have none here. */
extern const sdma_default_list sdma_default_lists[];

bool sdma_create_instance(const sdma_create_request* request, sdma_create_result* result);
void sdma_destroy_instance(sdma_instance* instance);
int sdma_check_version(const sdma_instance* instance, uint32_t version);
bool sdma_apply_register_defaults(const sdma_instance* instance);
void sdma_program_register_sequence(const sdma_instance* instance, const reg_default_entry* entries);
/* The IP index passed with a register access for an entry's IP code (3..10 -> 35, 36, 76..81, else 11). */
uint32_t sdma_ip_code_to_index(uint32_t ip_code);

#ifdef __cplusplus
}
#endif

#endif
