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
    return ip_record[11 + segment] + offset;
}

uint32_t lnx_cgs_get_hw_version(const uint32_t* ip_record)
{
    return (ip_record[2] << 16) | ((ip_record[3] << 8) & 0xFFFFu) | ip_record[4];
}
