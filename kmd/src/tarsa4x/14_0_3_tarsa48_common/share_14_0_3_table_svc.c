/* SMU 14.0.3 tables: transfers between the driver copies and the firmware through the frame buffer, the
 * full set-up and release of the further tables, the activity-monitor table, the pptable checks, the
 * built-in soft pptables and I2C transfers through the firmware's I2C table. */
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "../../smu.h"
#include "smu_14_0_3_internal.h"

#include <stddef.h>
#include <string.h>

/* ---- pptable layout and soft pptables ---- */

uint32_t smu_14_0_3_check_pptable_layout(smu_service_context* context, const char* function)
{
    return smu_svc_check_pptable_size(context, SMU14_GAVREL_TABLE_BYTES, function);
}

int smu14_lut_find(const smu14_pptable_lut_entry* lut, uint32_t count, uint32_t key, uint32_t* soft_id)
{
    for (uint32_t i = 0; i < count; ++i)
        if (lut[i].key == key) {
            *soft_id = lut[i].soft_id;
            return 1;
        }
    return 0;
}

const smu14_soft_image* smu14_find_soft_image(const smu14_soft_image* images, uint32_t count, uint32_t id)
{
    if (id == 0)
        return NULL;
    for (uint32_t i = 0; i < count; ++i)
        if (images[i].ids[0] == id || images[i].ids[1] == id)
            return &images[i];
    return NULL;
}

const uint8_t* smu14_soft_image_bytes(const smu14_soft_image* image)
{
    /* The product's soft pptables come from the host's image provider, one per image key and length. */
    return image ? (const uint8_t*)kmd_builtin_smu_image(0, image->image_key, image->bytes) : NULL;
}

uint32_t smu14_image_as_table(const smu_service_context* context, const smu14_soft_image* image,
                              const uint8_t** data, uint32_t* size)
{
    const uint8_t* bytes = smu14_soft_image_bytes(image);
    if (!bytes)
        return SMU_RESULT_BAD_ARGUMENT;
    if (context->flags2 & SMU_FLAG2_SCPM_ALLOWED) {
        *data = bytes;
        *size = image->bytes;
        return SMU_RESULT_OK;
    }
    /* Without SCPM the firmware takes the plain table; an image shorter than it is never read past its end. */
    if (image->bytes < SMU14_GAVREL_TABLE_BYTES)
        return SMU_RESULT_BAD_ARGUMENT;
    *data = image->bytes > SMU14_GAVREL_TABLE_BYTES ? bytes + SMU14_SIGNED_PREFIX_BYTES : bytes;
    *size = SMU14_GAVREL_TABLE_BYTES;
    return SMU_RESULT_OK;
}

/* ---- table transfers ---- */

typedef enum { TABLE_OK, TABLE_UNSUPPORTED, TABLE_READ_ONLY, TABLE_INVALID } table_kind;

/* The descriptor and system copy of a table id in one direction. */
static table_kind smu14_table_of(smu_table_context* tables, uint32_t id, int to_smu, smu_table_descriptor** descriptor,
                                 void** copy)
{
    switch (id) {
    case 0:
        *descriptor = &tables->smc_pptable;
        *copy = tables->pptable ? tables->pptable + SMU14_SMC_PPTABLE_AT : NULL;
        return TABLE_OK;
    case 1:
        *descriptor = &tables->smc_full_gavrel_table;
        *copy = tables->pptable;
        return TABLE_OK;
    case 2:
    case 3:
        return TABLE_UNSUPPORTED;
    case 5:
        *descriptor = &tables->smc_metrics_table;
        *copy = tables->metrics_table;
        return to_smu ? TABLE_UNSUPPORTED : TABLE_OK;
    case 6:
        *descriptor = &tables->smc_driver_smu_config_table;
        *copy = tables->driver_smu_config_table;
        return to_smu ? TABLE_OK : TABLE_UNSUPPORTED;
    case 7:
        *descriptor = &tables->smc_activity_monitor_table;
        *copy = tables->activity_monitor_table;
        return TABLE_OK;
    case 8:
        *descriptor = &tables->smc_pennard_table;
        *copy = tables->pennard_table;
        return TABLE_OK;
    case 9:
        *descriptor = &tables->smc_i2c_table;
        *copy = tables->i2c_table;
        return TABLE_OK;
    case 10:
        *descriptor = &tables->smc_clock_limits;
        *copy = tables->clock_limits_table;
        return to_smu ? TABLE_READ_ONLY : TABLE_OK;
    default:
        return TABLE_INVALID;
    }
}

/* The pptable tables live in the pptable copy: it must hold the bytes a transfer moves. */
static uint32_t smu14_pptable_room(smu_service_context* context, uint32_t id, uint64_t bytes, const char* function)
{
    if (id > 1)
        return SMU_RESULT_OK;
    const uint64_t end = (id == 0 ? SMU14_SMC_PPTABLE_AT : 0) + bytes;
    if (end <= SMU14_GAVREL_TABLE_BYTES)
        return smu_14_0_3_check_pptable_layout(context, function);
    return smu_svc_check_pptable_size(context, end > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)end, function);
}

/* The four allocation checks of a transfer; 1 when it may go on. */
static int smu14_transfer_ready(smu_service_context* context, const void* buffer,
                                const smu_table_descriptor* descriptor, const char* function, int first_line)
{
    smu_assert(context, descriptor->cpu_address != 0, function, smu14_table_file, first_line,
               "SMU 14.0.3 hasn't allocated FB for SMC table, virtual address is null\n");
    smu_assert(context, descriptor->gpu_address != 0, function, smu14_table_file, first_line + 1,
               "SMU 14.0.3 hasn't allocated FB for SMC table, MC address is zero\n");
    smu_assert(context, descriptor->size != 0, function, smu14_table_file, first_line + 2,
               "SMU 14.0.3 hasn't allocated FB for SMC table, size is zero\n");
    smu_assert(context, buffer != NULL, function, smu14_table_file, first_line + 3,
               "SMU 14.0.3 hasn't allocated system memory for driver table\n");
    return buffer && descriptor->cpu_address;
}

static uint32_t smu14_send_table_address(smu_service_context* context, const smu_table_descriptor* descriptor)
{
    uint32_t result =
        smu_14_0_3_send_msg_with_param(context, SMU14_MSG_TABLE_ADDR_HIGH, (uint32_t)(descriptor->gpu_address >> 32));
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_TABLE_ADDR_LOW, (uint32_t)descriptor->gpu_address);
    return result;
}

uint32_t smu_14_0_3_copy_table_from_smc(smu_service_context* context, void* buffer, uint32_t table_id,
                                        smu_table_descriptor* descriptor)
{
    if (!smu14_transfer_ready(context, buffer, descriptor, "smu_14_0_3_copy_table_from_smc", 290))
        return SMU_RESULT_FAILED;
    uint64_t bytes = descriptor->size;
    if (table_id != 1) {
        const uint32_t room = smu14_pptable_room(context, table_id, bytes, "smu_14_0_3_copy_table_from_smc");
        if (room != SMU_RESULT_OK)
            return room;
    }
    uint32_t result = smu14_send_table_address(context, descriptor);
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_TABLE_TO_DRIVER, table_id);
    if (result != SMU_RESULT_OK)
        return result;
    const uint8_t* source = (const uint8_t*)(uintptr_t)descriptor->cpu_address;
    if (table_id == 1) {
        /* The firmware's table tells its own size; only the two known layouts are taken. */
        uint16_t size_field = 0;
        memcpy(&size_field, source, sizeof size_field);
        if (size_field == SMU14_GAVREL_TABLE_SHORT_BYTES && descriptor->size >= SMU14_GAVREL_TABLE_SHORT_BYTES) {
            bytes = SMU14_GAVREL_TABLE_SHORT_BYTES;
        } else if (size_field == SMU14_GAVREL_TABLE_BYTES && descriptor->size == SMU14_GAVREL_TABLE_BYTES) {
            bytes = SMU14_GAVREL_TABLE_BYTES;
        } else {
            smu_assert(context, 0, "smu_14_0_3_copy_table_from_smc", smu14_table_file, 333,
                       "SMU 14.0.3 fb_memory size does not match PMFW pptable size!\n");
            return SMU_RESULT_INVALID_REQUEST;
        }
        result = smu14_pptable_room(context, 1, bytes, "smu_14_0_3_copy_table_from_smc");
        if (result != SMU_RESULT_OK)
            return result;
    }
    memcpy(buffer, source, (size_t)bytes);
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_copy_table_to_smc(smu_service_context* context, const void* buffer, uint32_t table_id,
                                      smu_table_descriptor* descriptor)
{
    if (!smu14_transfer_ready(context, buffer, descriptor, "smu_14_0_3_copy_table_to_smc", 416))
        return SMU_RESULT_FAILED;
    const uint32_t room = smu14_pptable_room(context, table_id, descriptor->size, "smu_14_0_3_copy_table_to_smc");
    if (room != SMU_RESULT_OK)
        return room;
    memcpy((void*)(uintptr_t)descriptor->cpu_address, buffer, (size_t)descriptor->size);
    smu_cgs_flush_gpu_memory(context, descriptor);
    uint32_t result = smu14_send_table_address(context, descriptor);
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_send_msg_with_param(context, SMU14_MSG_TABLE_TO_SMU, table_id);
    return result;
}

uint32_t smu_14_0_3_read_smc_table(smu_service_context* context, uint32_t table_id)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    smu_table_descriptor* descriptor = NULL;
    void* copy = NULL;
    const table_kind kind = smu14_table_of(tables, table_id, 0, &descriptor, &copy);
    if (kind == TABLE_OK)
        return smu_14_0_3_copy_table_from_smc(context, copy, table_id, descriptor);
    if (kind == TABLE_UNSUPPORTED)
        smu_assert(context, 0, "smu_14_0_3_read_smc_table", smu14_table_file, 396,
                   " SMU 14.0.3 has received an unsupported table ID\n");
    else
        smu_assert(context, 0, "smu_14_0_3_read_smc_table", smu14_table_file, 400,
                   " SMU 14.0.3 has received an invalid table ID\n");
    smu_table_descriptor none;
    memset(&none, 0, sizeof none);
    return smu_14_0_3_copy_table_from_smc(context, NULL, table_id, &none);
}

uint32_t smu_14_0_3_write_smc_table(smu_service_context* context, uint32_t table_id)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    smu_table_descriptor* descriptor = NULL;
    void* copy = NULL;
    const table_kind kind = smu14_table_of(tables, table_id, 1, &descriptor, &copy);
    if (kind == TABLE_OK)
        return smu_14_0_3_copy_table_to_smc(context, copy, table_id, descriptor);
    if (kind == TABLE_READ_ONLY)
        smu_assert(context, 0, "smu_14_0_3_write_smc_table", smu14_table_file, 485,
                   " SMU 14.0.3 table ID TABLE_DRIVER_INFO is read-only!\n");
    else if (kind == TABLE_UNSUPPORTED)
        smu_assert(context, 0, "smu_14_0_3_write_smc_table", smu14_table_file, 491,
                   " SMU 14.0.3 has received an unsupported table ID\n");
    else
        smu_assert(context, 0, "smu_14_0_3_write_smc_table", smu14_table_file, 495,
                   " SMU 14.0.3 has received an invalid table ID\n");
    smu_table_descriptor none;
    memset(&none, 0, sizeof none);
    return smu_14_0_3_copy_table_to_smc(context, NULL, table_id, &none);
}

/* ---- full table set-up and release ---- */

uint32_t smu_14_0_3_initialize_activity_monitor_coeff_table(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    uint8_t coefficients[SMU14_ACTIVITY_MONITOR_BYTES];
    memset(coefficients, 0, sizeof coefficients);
    uint32_t bytes = 0;
    const uint32_t result = smu_cos_read_config_setting(context, "SMU_ActivityMonitorTable", coefficients,
                                                        sizeof coefficients, 0, &bytes);
    if (bytes != SMU14_ACTIVITY_MONITOR_BYTES)
        return result;
    smu_set_table_descriptor(&tables->smc_activity_monitor_table, SMU14_ACTIVITY_MONITOR_BYTES);
    smu_free(context, tables->activity_monitor_table);
    tables->activity_monitor_table = NULL;
    smu_alloc(context, SMU14_ACTIVITY_MONITOR_BYTES, 1, &tables->activity_monitor_table);
    if (!tables->activity_monitor_table) {
        smu_assert(context, 0, "smu_14_0_3_initialize_activity_monitor_coeff_table", smu14_table_file, 676,
                   " SMU 14.0.3 has failed to allocate memory for activity_monitor_table \n");
        return SMU_RESULT_FAILED;
    }
    memcpy(tables->activity_monitor_table, coefficients, sizeof coefficients);
    context->flags |= SMU_FLAG_ACTIVITY_MONITOR;
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_initialize_smc_tables(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    smu_set_table_descriptor(&tables->smc_metrics_table, SMU14_METRICS_BYTES);
    smu_set_table_descriptor(&tables->smc_driver_smu_config_table, SMU14_DRIVER_CONFIG_BYTES);
    smu_set_table_descriptor(&tables->smc_pennard_table, SMU14_PENNARD_BYTES);
    smu_set_table_descriptor(&tables->smc_i2c_table, SMU14_I2C_BYTES);
    smu_set_table_descriptor(&tables->smc_clock_limits, SMU14_CLOCK_LIMITS_BYTES);
    if (context->tools_log_space_size)
        smu_set_table_descriptor(&tables->smc_pm_status_log_table, context->tools_log_space_size);
    struct {
        void** copy;
        uint32_t bytes;
        int line;
        const char* text;
    } copies[] = {
        {&tables->metrics_table, SMU14_METRICS_BYTES, 124,
         " SMU 14.0.3 has failed to allocate memory for metrics_table \n"},
        {&tables->driver_smu_config_table, SMU14_DRIVER_CONFIG_BYTES, 130,
         " SMU 14.0.3 has failed to allocate memory for driver_smu_config_table \n"},
        {&tables->pennard_table, SMU14_PENNARD_BYTES, 137,
         " SMU 14.0.3 has failed to allocate memory for pennard_table \n"},
        {&tables->i2c_table, SMU14_I2C_BYTES, 144, " SMU 14.0.3 has failed to allocate memory for i2c_table \n"},
        {&tables->clock_limits_table, SMU14_CLOCK_LIMITS_BYTES, 151,
         " SMU 14.0.3 has failed to allocate memory for clocks_limits_table \n"},
    };
    uint32_t result = SMU_RESULT_OK;
    for (size_t i = 0; i < sizeof copies / sizeof copies[0] && result == SMU_RESULT_OK; ++i) {
        smu_free(context, *copies[i].copy);
        *copies[i].copy = NULL;
        smu_alloc(context, copies[i].bytes, 1, copies[i].copy);
        if (!*copies[i].copy) {
            smu_assert(context, 0, "smu_14_0_3_initialize_smc_tables", smu14_table_file, copies[i].line,
                       copies[i].text);
            result = SMU_RESULT_FAILED;
        } else {
            memset(*copies[i].copy, 0, copies[i].bytes);
        }
    }
    if (result == SMU_RESULT_OK && (context->flags & SMU_FLAG_ALT_FIRMWARE))
        result = smu_14_0_3_initialize_activity_monitor_coeff_table(context);
    if (result != SMU_RESULT_OK)
        context->status2 |= SMU14_STATUS2_TABLES_FAILED;
    else
        context->status2 &= (uint8_t)~SMU14_STATUS2_TABLES_FAILED;
    return result;
}

uint32_t smu_14_0_3_free_smc_tables(smu_service_context* context)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    uint32_t result = SMU_RESULT_OK;
    if (tables) {
        void** copies[] = {&tables->metrics_table,  &tables->driver_smu_config_table, &tables->pennard_table,
                           &tables->further_table,  &tables->i2c_table,               &tables->activity_monitor_table,
                           &tables->clock_limits_table};
        for (size_t i = 0; i < sizeof copies / sizeof copies[0]; ++i) {
            if (*copies[i])
                result |= smu_free(context, *copies[i]);
            *copies[i] = NULL;
        }
        context->flags &= (uint8_t)~SMU_FLAG_ACTIVITY_MONITOR;
    }
    if (context->trace_data)
        result |= smu_free(context, context->trace_data);
    context->trace_data = NULL;
    result |= smu_dpm_svc_destroy_dpm_context(context);
    return result;
}

uint32_t smu_14_0_3_check_pptable(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->pptable)
        return SMU_RESULT_FAILED;
    if (smu_svc_check_pptable_size(context, 3, "smu_14_0_3_check_pptable") != SMU_RESULT_OK)
        return SMU_RESULT_FAILED;
    uint32_t result = SMU_RESULT_OK;
    if (tables->pptable[2] <= 5) {
        smu_assert(context, 0, "smu_14_0_3_check_pptable", smu14_table_file, 254, "Unsupported PPTable format!");
        result = SMU_RESULT_FAILED;
    }
    if ((tables->pptable[0] | (tables->pptable[1] << 8)) == 0) {
        smu_assert(context, 0, "smu_14_0_3_check_pptable", smu14_table_file, 260, "Invalid Gavrel Table!");
        return SMU_RESULT_FAILED;
    }
    return result;
}

/* ---- I2C through the firmware's I2C table ---- */

#define I2C_FLAG_WRITE 0x04u
#define I2C_FLAG_LAST 0x01u
#define I2C_COMMANDS_AT 4u
#define I2C_HEADER_BYTES 52u

uint8_t smu14_i2c_speed_code(uint32_t khz)
{
    if (khz == 0)
        return 0;
    if (khz <= 50)
        return 0;
    if (khz <= 100)
        return 1;
    if (khz <= 400)
        return 2;
    if (khz < 1000)
        return 3;
    return khz == 1000 ? 4 : 5;
}

uint32_t smu_14_0_3_fill_i2c_commands(smu_service_context* context, uint8_t count, const uint8_t* data,
                                      const uint8_t* flags)
{
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->i2c_table)
        return SMU_RESULT_FAILED;
    uint8_t* table = (uint8_t*)tables->i2c_table;
    table[3] = count;
    for (uint32_t i = 0; i < count && i < SMU14_I2C_MAX_BYTES; ++i) {
        table[I2C_COMMANDS_AT + 2 * i] = data[i];
        table[I2C_COMMANDS_AT + 2 * i + 1] = flags[i];
    }
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_write_i2c_data(smu_service_context* context, uint8_t length, const uint8_t* data)
{
    if (length > SMU14_I2C_MAX_BYTES) {
        smu_assert(context, 0, "smu_14_0_3_write_i2c_data", smu14_table_file, 880,
                   "smu_14_0_3_write_i2c_data size exceeded \n");
        return SMU_RESULT_INVALID_REQUEST;
    }
    uint8_t bytes[SMU14_I2C_MAX_BYTES];
    uint8_t flags[SMU14_I2C_MAX_BYTES];
    for (uint32_t i = 0; i < length; ++i) {
        bytes[i] = data[i];
        flags[i] = I2C_FLAG_WRITE;
    }
    if (length)
        flags[length - 1] |= I2C_FLAG_LAST;
    uint32_t result = smu_14_0_3_fill_i2c_commands(context, length, bytes, flags);
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_write_smc_table(context, 9);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_14_0_3_write_i2c_data", smu14_table_file, 870,
                   "smu_14_0_3_write_smc_table in write_i2c_data failed \n");
        return result;
    }
    smu_delay_us(context, 3000);
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_collect_i2c_data(smu_service_context* context, uint8_t count, uint8_t* taken, uint8_t* data)
{
    *taken = 0;
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    /* The firmware's answer is in its GPU copy of the table. */
    const uint8_t* table = tables ? (const uint8_t*)(uintptr_t)tables->smc_i2c_table.cpu_address : NULL;
    if (!table || tables->smc_i2c_table.size < I2C_HEADER_BYTES)
        return SMU_RESULT_OK;
    for (uint32_t i = 0; i < count && i < SMU14_I2C_MAX_BYTES; ++i) {
        data[i] = table[I2C_COMMANDS_AT + 2 * i];
        *taken = (uint8_t)(i + 1);
        if (table[I2C_COMMANDS_AT + 2 * i + 1] & I2C_FLAG_LAST)
            break;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_14_0_3_read_i2c_data(smu_service_context* context, uint8_t length, uint8_t* data, uint8_t* count)
{
    *count = 0;
    if (length > SMU14_I2C_MAX_BYTES) {
        smu_assert(context, 0, "smu_14_0_3_read_i2c_data", smu14_table_file, 916,
                   "smu_14_0_3_read_i2c_data size exceeded \n");
        return SMU_RESULT_INVALID_REQUEST;
    }
    uint8_t bytes[SMU14_I2C_MAX_BYTES];
    uint8_t flags[SMU14_I2C_MAX_BYTES];
    memset(bytes, 0, sizeof bytes);
    memset(flags, 0, sizeof flags);
    if (length)
        flags[length - 1] = I2C_FLAG_LAST;
    uint32_t result = smu_14_0_3_fill_i2c_commands(context, length, bytes, flags);
    if (result == SMU_RESULT_OK)
        result = smu_14_0_3_write_smc_table(context, 9);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_14_0_3_read_i2c_data", smu14_table_file, 907,
                   "smu_14_0_3_write_smc_table in read_i2c_data failed \n");
        return result;
    }
    return smu_14_0_3_collect_i2c_data(context, length, count, data);
}

uint32_t smu_14_0_3_i2c_control(smu_service_context* context, void* argument)
{
    smu14_i2c_request* request = (smu14_i2c_request*)argument;
    smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->i2c_table || !request)
        return SMU_RESULT_FAILED;
    uint8_t* table = (uint8_t*)tables->i2c_table;
    memset(table, 0, I2C_HEADER_BYTES);
    table[1] = smu14_i2c_speed_code(request->speed_khz);
    if (request->port == 0 || request->port == 1) {
        table[0] = (uint8_t)request->port;
    } else {
        smu_assert(context, 0, "smu_14_0_3_i2c_control", smu14_table_file, 984,
                   "Input controller port to smu_11_0_i2c_control is incorrect \n");
        table[0] = 0;
    }
    table[2] = (uint8_t)request->address;
    if (request->command == 1)
        return smu_14_0_3_write_i2c_data(context, request->length, request->data);
    if (request->command == 0) {
        uint8_t count = 0;
        const uint32_t result = smu_14_0_3_read_i2c_data(context, request->length, request->data, &count);
        if (result == SMU_RESULT_OK && count == request->length)
            return SMU_RESULT_OK;
        smu_assert(context, 0, "smu_14_0_3_i2c_control", smu14_table_file, 1000,
                   "read i2c data in smu_14_0_3_i2c_control failed \n");
        return SMU_RESULT_FAILED;
    }
    smu_assert(context, 0, "smu_14_0_3_i2c_control", smu14_table_file, 1006,
               "Input cmd to smu_14_0_3_i2c_control is incorrect  \n");
    return SMU_RESULT_BAD_ARGUMENT;
}
