/* The SMU service library's public entry points: creation, start, stop, resets, events, the controls and
 * the device-interface adapters. Each checks its arguments, records a trace point and forwards to the
 * back end's operation table. */
#include "smu.h"

#include "smu_cos.h"
#include "tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

static const char kFile[] = "src/smu";

#define SMU_SCRATCH_BYTES 0x8000u

_Static_assert(sizeof(smu_init_input) == SMU_INIT_INPUT_SIZE, "the creation request is 792 bytes");
_Static_assert(sizeof(smu_init_output) == SMU_INIT_OUTPUT_SIZE, "the creation result is 80 bytes");
_Static_assert(sizeof(smu_device_info) == 80, "the device block is 80 bytes");

enum {
    OP_SW_INIT = 0,
    OP_HW_INIT = 1,
    OP_SW_EXIT = 2,
    OP_HW_EXIT = 3,
    OP_PER_ENGINE_RESET = 4,
    OP_FULL_ASIC_RESET = 5,
    OP_EVENT_NOTIFY = 6,
    OP_SOFT_TABLE = 8,
    OP_AUX = 9,
    OP_PENNARD = 10,
    OP_THERMAL = 11,
    OP_FAN = 12,
    OP_DPM = 13,
    OP_POWER = 14,
    OP_IPS = 15,
    OP_AZALIA = 16,
    OP_ULV = 17,
    OP_GFX_OFF = 18,
    OP_MISC = 19,
    OP_SYSTEM_FEATURES = 20,
    OP_I2C = 21,
    OP_POWER_CAPS = 22,
    OP_PM_LOG = 23,
    OP_RAS = 24,
    OP_DISPLAYS = 25,
    OP_UNLOAD = 27,
    OP_STB = 29,
};

/* The back-end operations with more than one argument after the context. */
typedef uint32_t (*smu_command_op)(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b);
typedef uint32_t (*smu_value_op)(smu_service_context* context, uint32_t value);
typedef uint32_t (*smu_event_op)(smu_service_context* context, const void* record, uint64_t extra);
typedef uint32_t (*smu_table_op)(smu_service_context* context, uint32_t command, const void* input, void* output,
                                 uint32_t caller_kind);
typedef uint32_t (*smu_pair_op)(smu_service_context* context, uint64_t a, uint64_t b);
typedef uint32_t (*smu_word_op)(smu_service_context* context, uint64_t word);

#define OP(context, slot, type) ((type)(void*)(context)->ops[slot])

uint32_t smu_sw_init(const smu_init_input* input, smu_init_output* output)
{
    if (!input || !output)
        return SMU_RESULT_FAILED;
    if (input->size != SMU_INIT_INPUT_SIZE || output->size != SMU_INIT_OUTPUT_SIZE ||
        input->ip_block.words[1] != 1)
        return SMU_RESULT_BAD_ARGUMENT;
    if ((input->flags_a & SMU_INIT_A_HOST_OWNS_FEATURES) &&
        !(input->flags_a & (SMU_INIT_A_DUMMY_BACKEND | SMU_INIT_A_DUMMY_BACKEND2)))
        return SMU_RESULT_BAD_ARGUMENT;

    /* A context of the caller's tables only, to reach the host before the real one exists. */
    smu_service_context host;
    memset(&host, 0, sizeof host);
    host.cgs = input->cgs;
    host.cos = input->cos;

    void* memory = NULL;
    uint32_t result = smu_alloc(&host, sizeof(smu_service_context), 1, &memory);
    smu_service_context* context = NULL;
    if (result == SMU_RESULT_OK) {
        context = (smu_service_context*)memory;
        memset(context, 0, sizeof *context);
        output->context = context;
        output->ucode.present = 0;

        const uint8_t a = input->flags_a;
        const uint8_t b = input->flags_b;
        context->cgs = input->cgs;
        context->cos = input->cos;
        context->flags = (uint8_t)(((a & (SMU_INIT_A_DUMMY_BACKEND | SMU_INIT_A_DUMMY_BACKEND2)) ? SMU_FLAG_DUMMY_BACKEND : 0) |
                                   ((a & SMU_INIT_A_HOST_OWNS_FEATURES) ? SMU_FLAG_HOST_OWNS_FEATURES : 0) |
                                   ((a & SMU_INIT_A_ALT_FIRMWARE) ? SMU_FLAG_ALT_FIRMWARE : 0) |
                                   ((a & SMU_INIT_A_KEEP_FEATURE_BIT28) ? SMU_FLAG_KEEP_FEATURE_BIT28 : 0) |
                                   ((a & SMU_INIT_A_READ_PG_SETTINGS) ? SMU_FLAG_READ_PG : 0) |
                                   ((a & SMU_INIT_A_OVERRIDE_LIMITS) ? SMU_FLAG_OVERRIDE_LIMITS : 0));
        context->flags2 = (uint8_t)(((a & SMU_INIT_A_FLAGS2_BIT0) ? 0x01 : 0) | ((b & SMU_INIT_B_FLAGS2_BIT1) ? 0x02 : 0) |
                                    ((b & SMU_INIT_B_SCPM_ALLOWED) ? SMU_FLAG2_SCPM_ALLOWED : 0));
        context->mmio_limit = SMU_MMIO_LIMIT;
        context->adapter_info = input->ip_block;
        context->device_info = input->device;

        smu_set_trace_point(context, 0x000C0201u, 0);
        result = smu_init_function_pointer_list(context, input->ip_block.words[2], input->ip_block.words[3],
                                                input->ip_block.words[4]);
        if (result == SMU_RESULT_OK) {
            result = smu_alloc(context, SMU_SCRATCH_BYTES, 1, &context->scratch);
            if (result == SMU_RESULT_OK)
                memset(context->scratch, 0, SMU_SCRATCH_BYTES);
        }
        if (result == SMU_RESULT_OK)
            result = smu_internal_sw_init(context, input, output);
        if (result == SMU_RESULT_OK)
            return SMU_RESULT_OK;
    }

    output->context = NULL;
    smu_service_context* reporter = context ? context : &host;
    if (input->cos && input->cos->slots[SMU_COS_OP(31)]) {
        reporter->status |= 0x01;
        const uint32_t status = reporter->status;
        smu_report_event(reporter, 0x900C0605u, 0, 1, &status, 4, NULL);
    }
    if (context) {
        smu_assert(context, 0, "smu_sw_init", kFile, 157, "SMU SW initialization has failed \n");
        if (context->scratch)
            smu_free(context, context->scratch);
        smu_free(&host, context);
    }
    return result;
}

uint32_t smu_hw_init(smu_service_context* context, void* opaque, smu_entry_table* table)
{
    if (!context || !opaque || !table)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0x00100201u, 0);
    const uint32_t result = smu_internal_hw_init(context);
    if (result != SMU_RESULT_OK)
        return result;
    void** e = table->entries;
    e[1] = (void*)smu_event_notify;
    e[2] = (void*)smu_perform_full_asic_reset;
    e[3] = (void*)smu_perform_per_engine_reset;
    e[4] = (void*)smu_pp_table_control;
    e[5] = (void*)smu_pennard_control;
    e[6] = (void*)smu_fan_control;
    e[7] = (void*)smu_thermal_control;
    e[8] = (void*)smu_aux_control;
    e[9] = (void*)smu_dpm_control;
    e[10] = (void*)smu_power_control;
    e[11] = (void*)smu_ips_control;
    e[12] = (void*)smu_azalia_control;
    e[13] = (void*)smu_ulv_control;
    e[14] = (void*)smu_gfx_off_control;
    e[16] = (void*)smu_system_features_control;
    e[17] = (void*)smu_i2c_control;
    e[18] = (void*)smu_power_feature_caps;
    e[19] = (void*)smu_pm_log;
    e[20] = (void*)smu_query_ras_status;
    e[21] = (void*)smu_notify_number_of_displays;
    e[22] = (void*)smu_push_to_stb;
    return SMU_RESULT_OK;
}

uint32_t smu_hw_exit(smu_service_context* context)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0x00100401u, 0);
    if (smu_call_internal_hw_exit(context) != SMU_RESULT_OK) {
        smu_log(context, SMU_LOG_ERROR, "SMU internal HW exit has failed \n");
        return SMU_RESULT_FAILED;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_sw_exit(smu_service_context* context)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0x000C0401u, 0);
    smu_release_backend(context);
    if (context->scratch)
        smu_free(context, context->scratch);
    /* The context's own block goes back through a copy of the host tables it names. */
    smu_service_context host;
    memset(&host, 0, sizeof host);
    host.cgs = context->cgs;
    host.cos = context->cos;
    smu_free(&host, context);
    return SMU_RESULT_OK;
}

uint32_t smu_unload(smu_service_context* context)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0xC0140202u, 0);
    if (!context->ops[OP_UNLOAD])
        return SMU_RESULT_OK;
    const uint32_t result = context->ops[OP_UNLOAD](context, NULL);
    if (result != SMU_RESULT_OK)
        smu_log(context, SMU_LOG_ERROR, "SMU failed to prepare for unload \n");
    return result;
}

uint32_t smu_perform_per_engine_reset(smu_service_context* context, const uint32_t* record)
{
    if (!context || !record || record[0] != 16)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0x00180202u, record[2]);
    if (!context->ops[OP_PER_ENGINE_RESET])
        return SMU_RESULT_OK;
    const uint32_t result = context->ops[OP_PER_ENGINE_RESET](context, (void*)record);
    if (result != SMU_RESULT_OK)
        smu_log(context, SMU_LOG_ERROR, "SMU has failed to perform per engine  reset \n");
    return result;
}

uint32_t smu_perform_full_asic_reset(smu_service_context* context, const uint32_t* record)
{
    if (!context || !record || record[0] != 8)
        return SMU_RESULT_BAD_ARGUMENT;
    const uint32_t mode = record[1];
    smu_set_trace_point(context, 0x00180202u, mode);
    if (!context->ops[OP_FULL_ASIC_RESET])
        return SMU_RESULT_OK;
    smu_report_event(context, 0x00180202u, mode, 1, NULL, 0, "smu_perform_full_asic_reset began");
    const uint32_t result = context->ops[OP_FULL_ASIC_RESET](context, (void*)record);
    if (result != SMU_RESULT_OK)
        smu_log(context, SMU_LOG_ERROR, "SMU has failed to perform full ASIC reset \n");
    smu_report_event(context, 0x00180202u, result, 2, NULL, 0, "smu_perform_full_asic_reset finished");
    /* After a reset a hung firmware may be reported again. */
    context->hang_reported = 0;
    SMU_FW_HUNG(context) = 0;
    return result;
}

uint32_t smu_event_notify(smu_service_context* context, const void* record, uint64_t extra)
{
    if (!context || !record || ((const uint32_t*)record)[0] != 16)
        return SMU_RESULT_BAD_ARGUMENT;
    if (!context->ops[OP_EVENT_NOTIFY])
        return SMU_RESULT_OK;
    const uint32_t type = ((const uint32_t*)record)[1];
    smu_set_trace_point(context, 0x00180201u, type);
    smu_report_event(context, 0x00180201u, type, 1, NULL, 0, "smu_event_notify began");
    const uint32_t result = OP(context, OP_EVENT_NOTIFY, smu_event_op)(context, record, extra);
    if (result != SMU_RESULT_OK)
        smu_log(context, SMU_LOG_ERROR, "SMU has failed to perform event notify \n");
    smu_report_event(context, 0x00180201u, type, 2, NULL, 0, "smu_event_notify ended");
    return result;
}

static uint32_t smu_command(smu_service_context* context, uint32_t trace, int slot, uint32_t command, uint64_t a,
                            uint64_t b)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, trace, command);
    if (!context->ops[slot])
        return SMU_RESULT_NOT_SUPPORTED;
    return OP(context, slot, smu_command_op)(context, command, a, b);
}

static uint32_t smu_value(smu_service_context* context, uint32_t trace, int slot, uint32_t value, uint32_t absent)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, trace, value);
    if (!context->ops[slot])
        return absent;
    return OP(context, slot, smu_value_op)(context, value);
}

uint32_t smu_pennard_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b)
{
    return smu_command(context, 0x00180203u, OP_PENNARD, command, a, b);
}
uint32_t smu_thermal_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b)
{
    return smu_command(context, 0x00180204u, OP_THERMAL, command, a, b);
}
uint32_t smu_fan_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b)
{
    return smu_command(context, 0x00180205u, OP_FAN, command, a, b);
}
uint32_t smu_dpm_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b)
{
    return smu_command(context, 0x00180206u, OP_DPM, command, a, b);
}
uint32_t smu_power_control(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b)
{
    return smu_command(context, 0x00180207u, OP_POWER, command, a, b);
}
uint32_t smu_pm_log(smu_service_context* context, uint32_t command, uint64_t a, uint64_t b)
{
    return smu_command(context, 0x0018020Fu, OP_PM_LOG, command, a, b);
}
uint32_t smu_ips_control(smu_service_context* context, uint32_t value)
{
    return smu_value(context, 0x00180208u, OP_IPS, value, SMU_RESULT_NOT_SUPPORTED);
}
uint32_t smu_azalia_control(smu_service_context* context, uint32_t value)
{
    return smu_value(context, 0x00180209u, OP_AZALIA, value, SMU_RESULT_NOT_SUPPORTED);
}
uint32_t smu_ulv_control(smu_service_context* context, uint32_t value)
{
    return smu_value(context, 0x0018020Au, OP_ULV, value, SMU_RESULT_NOT_SUPPORTED);
}
uint32_t smu_gfx_off_control(smu_service_context* context, uint32_t value)
{
    return smu_value(context, 0x0018020Bu, OP_GFX_OFF, value, SMU_RESULT_NOT_SUPPORTED);
}
uint32_t smu_notify_number_of_displays(smu_service_context* context, uint32_t count)
{
    return smu_value(context, 0x00180211u, OP_DISPLAYS, count, SMU_RESULT_NOT_SUPPORTED);
}
uint32_t smu_aux_control(smu_service_context* context, uint32_t value)
{
    return smu_value(context, 0x00180213u, OP_AUX, value, SMU_RESULT_OK);
}

uint32_t smu_system_features_control(smu_service_context* context, const uint8_t* request)
{
    if (!context || !request)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0x0018020Cu, request[0]);
    if (!context->ops[OP_SYSTEM_FEATURES])
        return SMU_RESULT_NOT_SUPPORTED;
    return context->ops[OP_SYSTEM_FEATURES](context, (void*)request);
}

uint32_t smu_i2c_control(smu_service_context* context, const uint32_t* request)
{
    if (!context || !request)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0x0018020Eu, request[0]);
    if (!context->ops[OP_I2C])
        return SMU_RESULT_NOT_SUPPORTED;
    return context->ops[OP_I2C](context, (void*)request);
}

uint32_t smu_power_feature_caps(smu_service_context* context, void* output)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0x0018020Du, 0);
    if (!context->ops[OP_POWER_CAPS])
        return SMU_RESULT_NOT_SUPPORTED;
    return context->ops[OP_POWER_CAPS](context, output);
}

uint32_t smu_query_ras_status(smu_service_context* context, void* output)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0x00180210u, 0);
    if (!context->ops[OP_RAS])
        return SMU_RESULT_OK;
    return context->ops[OP_RAS](context, output);
}

uint32_t smu_pp_table_control(smu_service_context* context, uint32_t command, const void* input, void* output)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    smu_set_trace_point(context, 0x00180212u, command);
    if (!context->ops[OP_SOFT_TABLE])
        return SMU_RESULT_NOT_SUPPORTED;
    return OP(context, OP_SOFT_TABLE, smu_table_op)(context, command, input, output, 2);
}

uint32_t smu_push_to_stb(smu_service_context* context, uint64_t word)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    if (!context->ops[OP_STB])
        return SMU_RESULT_NOT_SUPPORTED;
    return OP(context, OP_STB, smu_word_op)(context, word);
}

uint32_t smu_misc_control(smu_service_context* context, uint64_t a, uint64_t b)
{
    if (!context)
        return SMU_RESULT_BAD_ARGUMENT;
    if (!context->ops[OP_MISC])
        return SMU_RESULT_NOT_SUPPORTED;
    return OP(context, OP_MISC, smu_pair_op)(context, a, b);
}

int smu_dump_to_file(const void* data, uint32_t length, const char* path)
{
    FILE* file = path ? fopen(path, "wb") : NULL;
    if (!file)
        return 0;
    if (data && length)
        fwrite(data, 1, length, file);
    return fclose(file);
}

bool smu_if_sw_init(const smu_init_input* input, smu_init_output* output)
{
    return smu_sw_init(input, output) == SMU_RESULT_OK;
}

bool smu_if_sw_exit(smu_service_context* context)
{
    return !context || smu_sw_exit(context) == SMU_RESULT_OK;
}

bool smu_if_hw_init(smu_service_context* context, void* opaque, smu_entry_table* table)
{
    return smu_hw_init(context, opaque, table) == SMU_RESULT_OK;
}

bool smu_if_enable_features(smu_service_context* context, uint32_t flag)
{
    uint8_t request[24];
    memset(request, 0, sizeof request);
    request[0] = (uint8_t)flag;
    return smu_system_features_control(context, request) == SMU_RESULT_OK;
}

bool smu_if_get_pptable(smu_service_context* context, void** table, uint32_t* size, uint32_t table_id)
{
    if (!context || !table || !size || !context->ops[OP_SOFT_TABLE])
        return false;
    /* The pptable id is the input record's second u32; the output is {address, size}. */
    uint32_t input[4] = {16, table_id, 0, 0};
    struct {
        void* table;
        uint32_t table_size;
    } output = {NULL, 0};
    if (OP(context, OP_SOFT_TABLE, smu_table_op)(context, 1, input, &output, 1) != SMU_RESULT_OK)
        return false;
    *table = output.table;
    *size = output.table_size;
    return true;
}

bool smu_if_send_message(smu_service_context* context, uint16_t message, uint32_t parameter)
{
    return context && smu_11_0_send_msg_with_param(context, message, parameter) == SMU_RESULT_OK;
}
