/* SMU 13.0.x table transfers between the system-memory copies and the firmware, through the GPU copies
 * the table descriptors carry. */
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "smu_13_0_backend.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* What a table id moves: its system-memory side, its descriptor and the directions it supports. */
typedef struct {
    uint8_t* buffer;
    smu_table_descriptor* descriptor;
    uint32_t offset; /* into the pptable copy for ids 0 and 1 */
    int readable;
    int writable;
} smu13_table_route;

static int smu13_route(smu_table_context* tables, uint32_t id, smu13_table_route* route)
{
    memset(route, 0, sizeof *route);
    switch (id) {
    case 0:
        *route = (smu13_table_route){tables->pptable, &tables->smc_pptable, SMU13_SMC_PART_AT, 1, 1};
        break;
    case 1:
        *route = (smu13_table_route){tables->pptable, &tables->smc_full_gavrel_table, 0, 1, 1};
        break;
    case 5:
        *route = (smu13_table_route){tables->metrics_table, &tables->smc_metrics_table, 0, 1, 0};
        break;
    case 6:
        *route = (smu13_table_route){tables->driver_smu_config_table, &tables->smc_driver_smu_config_table, 0, 0, 1};
        break;
    case 7:
        *route = (smu13_table_route){tables->activity_monitor_table, &tables->smc_activity_monitor_table, 0, 1, 1};
        break;
    case 8:
        *route = (smu13_table_route){tables->pennard_table, &tables->smc_pennard_table, 0, 1, 1};
        break;
    case 9:
        *route = (smu13_table_route){tables->i2c_table, &tables->smc_i2c_table, 0, 1, 1};
        break;
    case 10:
        *route = (smu13_table_route){tables->clock_limits_table, &tables->smc_clock_limits, 0, 1, 0};
        break;
    case 2:
    case 3:
        break; /* known, supported in neither direction */
    default:
        return 0; /* invalid */
    }
    return 1;
}

/* The four allocation checks of both copy directions; 0 when the transfer may go on. */
static int smu13_copy_checks(smu_service_context* context, const smu13_variant* v, const char* routine, int line,
                             const void* buffer, const smu_table_descriptor* d)
{
    const int file = SMU13_FILE_TABLE_SVC;
    if (!d->cpu_address)
        smu13_assert(context, v, routine, file, line,
                     "SMU %s hasn't allocated FB for SMC table, virtual address is null\n", v->version);
    if (!d->gpu_address)
        smu13_assert(context, v, routine, file, line + 1,
                     "SMU %s hasn't allocated FB for SMC table, MC address is zero\n", v->version);
    if (!d->size)
        smu13_assert(context, v, routine, file, line + 2,
                     "SMU %s hasn't allocated FB for SMC table, size is zero\n", v->version);
    if (!buffer)
        smu13_assert(context, v, routine, file, line + 3,
                     "SMU %s hasn't allocated system memory for driver table\n", v->version);
    return buffer && d->cpu_address;
}

static uint32_t smu13_send_table_address(smu_service_context* context, const smu13_variant* v,
                                         const smu_table_descriptor* d)
{
    uint32_t result = smu13_send_msg_with_param(context, v, SMU13_MSG_TABLE_ADDRESS_HIGH,
                                                (uint32_t)(d->gpu_address >> 32));
    if (result == SMU_RESULT_OK)
        result = smu13_send_msg_with_param(context, v, SMU13_MSG_TABLE_ADDRESS_LOW, (uint32_t)d->gpu_address);
    return result;
}

static uint32_t smu13_copy_table_from_smc(smu_service_context* context, const smu13_variant* v, uint8_t* buffer,
                                          uint32_t id, const smu_table_descriptor* d)
{
    if (!smu13_copy_checks(context, v, "copy_table_from_smc", v->lines[SMU13_LINE_COPY_FROM], buffer, d))
        return SMU_RESULT_FAILED;
    uint32_t result = smu13_send_table_address(context, v, d);
    if (result == SMU_RESULT_OK)
        result = smu13_send_msg_with_param(context, v, SMU13_MSG_TABLE_TO_DRIVER, id);
    if (result == SMU_RESULT_OK)
        memcpy(buffer, (const void*)(uintptr_t)d->cpu_address, (size_t)d->size);
    return result;
}

static uint32_t smu13_copy_table_to_smc(smu_service_context* context, const smu13_variant* v, const uint8_t* buffer,
                                        uint32_t id, smu_table_descriptor* d)
{
    if (!smu13_copy_checks(context, v, "copy_table_to_smc", v->lines[SMU13_LINE_COPY_TO], buffer, d))
        return SMU_RESULT_FAILED;
    memcpy((void*)(uintptr_t)d->cpu_address, buffer, (size_t)d->size);
    smu_cgs_flush_gpu_memory(context, d);
    uint32_t result = smu13_send_table_address(context, v, d);
    if (result == SMU_RESULT_OK)
        result = smu13_send_msg_with_param(context, v, SMU13_MSG_TABLE_TO_SMU, id);
    return result;
}

/* The pptable ids move descriptor-sized slices of the pptable copy: a copy too short for the slice is
 * refused before anything is read or written past its end. */
static uint32_t smu13_check_pptable_slice(smu_service_context* context, const smu13_variant* v, const char* routine,
                                          const smu13_table_route* route)
{
    if (!route->buffer || route->descriptor->size == 0)
        return SMU_RESULT_OK; /* the copy routine reports these */
    char function[64];
    snprintf(function, sizeof function, "%s_%s", v->prefix, routine);
    const uint64_t end = route->offset + route->descriptor->size;
    return smu_svc_check_pptable_size(context, end > UINT32_MAX ? UINT32_MAX : (uint32_t)end, function);
}

uint32_t smu13_read_smc_table(smu_service_context* context, const smu13_variant* v, uint32_t id)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    smu13_table_route route;
    const int known = smu13_route(tables, id, &route);
    if (known && route.readable) {
        if (id <= 1 && smu13_check_pptable_slice(context, v, "read_smc_table", &route) != SMU_RESULT_OK)
            return SMU_RESULT_FAILED;
        return smu13_copy_table_from_smc(context, v, route.buffer ? route.buffer + route.offset : NULL, id,
                                         route.descriptor);
    }
    if (known)
        smu13_assert(context, v, "read_smc_table", SMU13_FILE_TABLE_SVC, v->lines[SMU13_LINE_READ_UNSUPPORTED],
                     " SMU %s has received an unsupported table ID\n", v->version);
    else
        smu13_assert(context, v, "read_smc_table", SMU13_FILE_TABLE_SVC, v->lines[SMU13_LINE_READ_INVALID],
                     " SMU %s has received an invalid table ID\n", v->version);
    const smu_table_descriptor none = {0, 0, 0, 0, 0, 0};
    return smu13_copy_table_from_smc(context, v, NULL, id, &none);
}

uint32_t smu13_write_smc_table(smu_service_context* context, const smu13_variant* v, uint32_t id)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    smu13_table_route route;
    const int known = smu13_route(tables, id, &route);
    if (known && route.writable) {
        if (id <= 1 && smu13_check_pptable_slice(context, v, "write_smc_table", &route) != SMU_RESULT_OK)
            return SMU_RESULT_FAILED;
        return smu13_copy_table_to_smc(context, v, route.buffer ? route.buffer + route.offset : NULL, id,
                                       route.descriptor);
    }
    if (known && id == 10)
        smu13_assert(context, v, "write_smc_table", SMU13_FILE_TABLE_SVC, v->lines[SMU13_LINE_WRITE_READ_ONLY],
                     " SMU %s table ID TABLE_DRIVER_INFO is read-only!\n", v->version);
    else if (known)
        smu13_assert(context, v, "write_smc_table", SMU13_FILE_TABLE_SVC, v->lines[SMU13_LINE_WRITE_UNSUPPORTED],
                     " SMU %s has received an unsupported table ID\n", v->version);
    else
        smu13_assert(context, v, "write_smc_table", SMU13_FILE_TABLE_SVC, v->lines[SMU13_LINE_WRITE_INVALID],
                     " SMU %s has received an invalid table ID\n", v->version);
    smu_table_descriptor none = {0, 0, 0, 0, 0, 0};
    return smu13_copy_table_to_smc(context, v, NULL, id, &none);
}
