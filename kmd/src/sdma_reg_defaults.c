/* SDMA instances and the walker that writes their register defaults. */
#include "sdma_reg_defaults.h"

#include <stdlib.h>
#include <string.h>

static const uint32_t kSupported[] = {0x40202, 0x40400, 0x40402, 0x50000};

uint32_t sdma_ip_code_to_index(uint32_t ip_code)
{
    static const uint32_t indexes[] = {35, 36, 76, 77, 78, 79, 80, 81};
    if (ip_code >= 3 && ip_code <= 10)
        return indexes[ip_code - 3];
    return 11;
}

int sdma_check_version(const sdma_instance* instance, uint32_t version)
{
    (void)instance;
    for (size_t i = 0; i < sizeof kSupported / sizeof kSupported[0]; ++i)
        if (kSupported[i] == version)
            return 0;
    return 2;
}

bool sdma_create_instance(const sdma_create_request* request, sdma_create_result* result)
{
    if (!request || !result || request->size != SDMA_CREATE_REQUEST_SIZE || result->size != SDMA_CREATE_RESULT_SIZE
        || request->ip_record[1] != 1)
        return false;
    sdma_instance* instance = (sdma_instance*)calloc(1, sizeof *instance);
    if (!instance)
        return false;
    instance->cgs = request->cgs;
    memcpy(instance->ip_record, request->ip_record, sizeof instance->ip_record);
    if (sdma_check_version(instance, lnx_cgs_get_hw_version(instance->ip_record)) != 0) {
        free(instance);
        return false;
    }
    result->instance = instance;
    return true;
}

void sdma_destroy_instance(sdma_instance* instance)
{
    free(instance);
}

void sdma_program_register_sequence(const sdma_instance* instance, const reg_default_entry* e)
{
    for (; e->ip_code != 0xFFFFFFFFu && e->instance != 0xFFFFFFFFu && e->segment != 0xFFFFFFFFu
           && e->offset != 0xFFFFFFFFu;
         ++e) {
        const uint32_t address = lnx_cgs_get_reg_offset(instance->ip_record, e->segment, e->offset);
        const uint32_t ip_index = sdma_ip_code_to_index(e->ip_code);
        uint32_t value = e->value;
        if (e->mask != 0xFFFFFFFFu) {
            const uint32_t old = lnx_cgs_read_register(instance->cgs, address, ip_index);
            value = (old & ~e->mask) | (e->value & e->mask);
        }
        lnx_cgs_write_register(instance->cgs, address, value, ip_index);
    }
}

bool sdma_apply_register_defaults(const sdma_instance* instance)
{
    if (!instance)
        return false;
    const uint32_t version = lnx_cgs_get_hw_version(instance->ip_record);
    if (sdma_check_version(instance, version) != 0)
        return false;
    const uint32_t ip_index = instance->ip_record[0];
    for (const sdma_default_list* list = sdma_default_lists; list->version != 0; ++list)
        if (list->version == version && list->ip_index == ip_index)
            sdma_program_register_sequence(instance, list->entries);
    return true;
}
