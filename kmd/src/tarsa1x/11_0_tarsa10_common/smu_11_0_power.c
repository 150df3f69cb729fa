/* SMU 11.0 power: power source and limits, deep sleep, power gating of the JIR and JPEG blocks, the
 * firmware events (reset, reinitialisation, power-up, register snapshot) and the small controls. */
#include "../../smu.h"
#include "../../smu_cgs.h"
#include "../../smu_common_svc.h"
#include "../../smu_cos.h"
#include "../../smu_dpm_svc.h"
#include "smu_11_0_internal.h"
#include "smu_11_0_mailbox.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/tarsa1x/11_0_tarsa10_common/smu_11_0_power";

#define FEATURE(bit) (1ull << (bit))
#define FULLSCREEN_REGISTER 0x2C4u
#define MP1_STATUS 0x3010028u
#define MP1_APERTURE 0x3B00000u

uint32_t smu_11_0_set_power_limit(smu_service_context* context, const smu_11_0_power_limit* request)
{
    if (request->source > 5) {
        smu_assert(context, 0, "smu_11_0_set_power_limit", kFile, __LINE__, "SMU 11 has received incorrect power source\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    if (request->controller > 3) {
        smu_assert(context, 0, "smu_11_0_set_power_limit", kFile, __LINE__,
                   "SMU 11 has received incorrect controller id\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    uint32_t argument = (request->value & 0xFFFFu) | (request->controller << 24);
    if (request->source == 1 || request->source == 3)
        argument |= 0x10000u;
    return smu_11_0_send_msg_with_param(context, SMU11_MSG_SET_POWER_LIMIT, argument);
}

uint32_t smu_11_0_get_power_limit(smu_service_context* context, const smu_11_0_power_query* request, uint32_t* value)
{
    if (request->controller > 3) {
        smu_assert(context, 0, "smu_11_0_get_power_limit", kFile, __LINE__,
                   "SMU 11 has received incorrect controller id\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    const smu_11_0_power_record* power = SMU11_POWER(context);
    switch (request->kind) {
    case 0:
        if (power && power->limit_from_pptable) {
            if (!smu_11_0_pptable_at(context, 26, 2))
                return SMU_RESULT_FAILED;
            *value = smu_11_0_pptable_u16(context, 26);
            return SMU_RESULT_OK;
        }
        return smu_11_0_send_and_read(context, SMU11_MSG_GET_POWER_LIMIT, request->controller << 24, value);
    case 1:
        return smu_11_0_send_and_read(context, SMU11_MSG_GET_POWER_LIMIT, 0x10000u | request->controller << 24, value);
    case 4:
    case 5:
        if (!smu_11_0_pptable_at(context, 22, 4))
            return SMU_RESULT_FAILED;
        *value = smu_11_0_pptable_u16(context, request->kind == 4 ? 22 : 24);
        return SMU_RESULT_OK;
    default:
        smu_assert(context, 0, "smu_11_0_get_power_limit", kFile, __LINE__, "SMU 11 has received incorrect power source\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
}

static uint32_t smu_11_0_reapply_power_limit(smu_service_context* context)
{
    const smu_11_0_power_query query = {0, 0};
    uint32_t value = 0;
    const uint32_t result = smu_11_0_get_power_limit(context, &query, &value);
    if (result != SMU_RESULT_OK)
        return result;
    const smu_11_0_power_limit limit = {0, 0, value};
    return smu_11_0_set_power_limit(context, &limit);
}

uint32_t smu_11_0_set_power_limit_by_dpm(smu_service_context* context, const smu_11_0_power_limit* request)
{
    if (!context->smc_tables) {
        smu_assert(context, 0, "smu_11_0_set_power_limit_by_dpm", kFile, __LINE__, "SMU 11.0 smu table context is NULL!\n");
        return SMU_RESULT_FAILED;
    }
    const uint32_t limit = smu_11_0_pptable_u16(context, 494);
    if (limit == 0)
        return SMU_RESULT_FAILED;
    const uint32_t level = request->value < 7 ? request->value : 7;
    smu_11_0_power_limit scaled = *request;
    scaled.value = (uint32_t)((1.0 - level * 0.7 / 7.0) * limit);
    return smu_11_0_set_power_limit(context, &scaled);
}

uint32_t smu_11_0_deep_sleep_switch(smu_service_context* context, int enable)
{
    static const struct {
        uint32_t bit;
        const char* text;
    } steps[] = {{10, "SMU 11 Gfx Clk deep sleep failed\n"},
                 {11, "SMU 11 Soc Clk deep sleep failed\n"},
                 {12, "SMU 11 Link Clk deep sleep failed\n"}};
    if (smu_feature_enabled(context, FEATURE(10)) != SMU_RESULT_OK)
        return SMU_RESULT_OK;
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        if (i > 0 && smu_feature_enabled(context, FEATURE(steps[i].bit)) != SMU_RESULT_OK)
            continue;
        if (smu_11_0_feature_switch(context, FEATURE(steps[i].bit), enable) != SMU_RESULT_OK) {
            smu_assert(context, 0, "smu_11_0_deep_sleep_switch", kFile, __LINE__, steps[i].text);
            break;
        }
    }
    return SMU_RESULT_OK;
}

/* Powers a block down (enable gating) or up; the powered word follows the firmware's answer. */
static uint32_t smu_11_0_gate(smu_service_context* context, const smu_11_0_gating_request* request, int gate)
{
    smu_11_0_power_record* power = SMU11_POWER(context);
    if (request->block > 1) {
        smu_assert(context, 0, gate ? "smu_11_0_enable_power_gating" : "smu_11_0_disable_power_gating", kFile,
                   __LINE__,
                   gate ? "SMU 11.0 enable power gating failed. IP block not known!\n"
                        : "SMU 11.0 disable power gating failed. IP block not known!\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    if (!power)
        return SMU_RESULT_FAILED;
    const int jir = request->block == 0;
    uint32_t* powered = jir ? &power->jir_powered : &power->jpeg_powered;
    if (smu_feature_enabled(context, FEATURE(jir ? 19 : 20)) != SMU_RESULT_OK || *powered != (gate ? 1u : 0u))
        return SMU_RESULT_OK;
    uint32_t result;
    if (gate)
        result = smu_11_0_send_msg(context, jir ? SMU11_MSG_POWER_DOWN_JIR : SMU11_MSG_POWER_DOWN_JPEG);
    else
        result = smu_11_0_send_msg_with_param(context, jir ? SMU11_MSG_POWER_UP_JIR : SMU11_MSG_POWER_UP_JPEG,
                                              request->instance);
    if (result != SMU_RESULT_OK) {
        static const char* const texts[2][2] = {
            {"SMU 11.0 disable power gating for JPEG block failed!\n", "SMU 11.0 disable power gating for JIR block failed!\n"},
            {"SMU 11.0 enable power gating for JPEG block failed!\n", "SMU 11.0 enable power gating for JIR block failed!\n"}};
        smu_assert(context, 0, gate ? "smu_11_0_enable_power_gating" : "smu_11_0_disable_power_gating", kFile,
                   __LINE__, texts[gate ? 1 : 0][jir ? 1 : 0]);
        return result;
    }
    *powered = gate ? 0u : 1u;
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_power_control(smu_service_context* context, uint32_t command, void* request, void* output)
{
    if (command > 11 || command == 5) {
        smu_assert(context, 0, "smu_11_0_power_control", kFile, __LINE__,
                   "SMU 11.0 power control has received an invalid command \n");
        return SMU_RESULT_NOT_SUPPORTED;
    }
    if (!request)
        return SMU_RESULT_BAD_ARGUMENT;
    const uint32_t* words = (const uint32_t*)request;
    switch (command) {
    case 0: {
        smu_11_0_power_record* power = SMU11_POWER(context);
        if (!power)
            return SMU_RESULT_FAILED;
        power->power_source = words[0];
        uint32_t result = smu_11_0_reapply_power_limit(context);
        if (result != SMU_RESULT_OK)
            return result;
        switch (words[0]) {
        case 0:
        case 2:
        case 4:
        case 5:
            return smu_11_0_send_msg_with_param(context, SMU11_MSG_POWER_SOURCE, 0);
        case 1:
        case 3:
            return smu_11_0_send_msg_with_param(context, SMU11_MSG_POWER_SOURCE, 1);
        default:
            return SMU_RESULT_FAILED;
        }
    }
    case 1:
        return smu_11_0_set_power_limit(context, (const smu_11_0_power_limit*)request);
    case 2:
        if (!output)
            return SMU_RESULT_BAD_ARGUMENT;
        return smu_11_0_get_power_limit(context, (const smu_11_0_power_query*)request, (uint32_t*)output);
    case 3:
        return smu_11_0_reapply_power_limit(context);
    case 4:
        if (!output)
            return SMU_RESULT_BAD_ARGUMENT;
        *(uint8_t*)output = (context->enabled_features & FEATURE(28)) ? 1 : 0;
        return SMU_RESULT_OK;
    case 6:
        return smu_11_0_send_msg(context, SMU11_MSG_POWER_COMMAND_6);
    case 7:
    case 8:
        return smu_11_0_deep_sleep_switch(context, command == 7);
    case 9:
    case 10:
        return smu_11_0_gate(context, (const smu_11_0_gating_request*)request, command == 9);
    default: /* 11 */
        return smu_11_0_set_power_limit_by_dpm(context, (const smu_11_0_power_limit*)request);
    }
}

static uint32_t smu_11_0_set_memory_pool_location(smu_service_context* context)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables || !tables->smc_memory_pool.cpu_address || !tables->smc_memory_pool.size)
        return SMU_RESULT_OK;
    const smu_table_descriptor* pool = &tables->smc_memory_pool;
    const struct {
        uint32_t message;
        uint32_t argument;
    } steps[] = {
        {SMU11_MSG_POOL_CPU_HIGH, (uint32_t)(pool->cpu_address >> 32)},
        {SMU11_MSG_POOL_CPU_LOW, (uint32_t)pool->cpu_address},
        {SMU11_MSG_POOL_GPU_HIGH, (uint32_t)(pool->gpu_address >> 32)},
        {SMU11_MSG_POOL_GPU_LOW, (uint32_t)pool->gpu_address},
        {SMU11_MSG_POOL_SIZE, (uint32_t)pool->size},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const uint32_t result = smu_11_0_send_msg_with_param(context, steps[i].message, steps[i].argument);
        if (result != SMU_RESULT_OK)
            return result;
    }
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_power_up(smu_service_context* context)
{
    if (smu_11_0_set_default_dpm_tables(context) != SMU_RESULT_OK)
        smu_log(context, SMU_LOG_ERROR, "SMU 11.0 Failed to clear DPM table\n");
    uint32_t result = smu_11_0_check_fw_status(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_set_tool_table_location(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_set_memory_pool_location(context);
    if (result == SMU_RESULT_OK)
        result = smu_11_0_write_smc_table(context, 0);
    if (result == SMU_RESULT_OK && (context->flags & SMU_FLAG_ACTIVITY_MONITOR))
        result = smu_11_0_write_smc_table(context, 8);
    if (result == SMU_RESULT_OK && context->run_dc_btc == 1)
        result = smu_11_0_send_msg(context, SMU11_MSG_RUN_DC_BTC);
    if (result == SMU_RESULT_OK && (context->flags & SMU_FLAG_WATERMARKS_LOADED))
        result = smu_11_0_write_smc_table(context, 1);
    if (result != SMU_RESULT_OK)
        return result;
    smu_11_0_power_record* power = SMU11_POWER(context);
    if (!power)
        return SMU_RESULT_FAILED;
    power->jir_powered = 0;
    power->jpeg_powered = 0;
    return smu_11_0_write_smc_table(context, 7);
}

/* Event 11: the firmware's registers into the hang dump, reported with the event. */
static uint32_t smu_11_0_register_snapshot(smu_service_context* context)
{
    static const uint32_t kFirst[3] = {0x286, 0x296, 0x29E};
    static const uint32_t kFurther[24] = {0x284, 0x294, 0x29C, 0x280, 0x290, 0x298, 0x281, 0x291,
                                          0x299, 0x283, 0x293, 0x29B, 0x287, 0x297, 0x29F, 0x288,
                                          0x2A2, 0x2A0, 0x289, 0x2A3, 0x2A1, 0x28E, 0x271, 0x272};
    uint32_t* dump = context->hang_dump;
    dump[1] = context->ucode_info.version;
    dump[2] = smu_cgs_read_register(context, SMU_MAILBOX_MESSAGE, 0, SMU_IP_ID, 0);
    dump[3] = smu_cgs_read_register(context, SMU_MAILBOX_ARGUMENT, 0, SMU_IP_ID, 0);
    dump[4] = smu_cgs_read_register(context, SMU_MAILBOX_RESPONSE, 0, SMU_IP_ID, 0);
    for (uint32_t i = 0; i < 50; ++i) {
        dump[5 + i] = smu_cgs_read_register(context, MP1_STATUS, SMU_NO_BASE, SMU_IP_ID, MP1_APERTURE);
        smu_delay_us(context, 1);
    }
    /* Words 55 to 118 are the host's dump area. */
    uint32_t at = SMU_HANG_DUMP_HOST_AREA + 64;
    for (size_t i = 0; i < 3; ++i)
        dump[at++] = smu_cgs_read_register(context, kFirst[i], 0, SMU_IP_ID, 0);
    at += 3;
    for (size_t i = 0; i < 24; ++i)
        dump[at++] = smu_cgs_read_register(context, kFurther[i], 0, SMU_IP_ID, 0);
    smu_report_event(context, 0x900C0601u, 0, 3, dump, (uint32_t)sizeof context->hang_dump, NULL);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_notify_event(smu_service_context* context, const void* record)
{
    const smu_11_0_event* event = (const smu_11_0_event*)record;
    if (!context || !event)
        return SMU_RESULT_BAD_ARGUMENT;
    if (event->type > 11)
        return SMU_RESULT_FAILED;
    switch (event->type) {
    case 9: {
        if (!event->mode)
            return SMU_RESULT_BAD_ARGUMENT;
        if (smu_feature_enabled(context, FEATURE(16)) == SMU_RESULT_OK)
            smu_11_0_feature_switch(context, FEATURE(16), 0);
        if (*event->mode == 3)
            return smu_11_0_send_msg_with_param(context, SMU11_MSG_RESET_CONTROL, SMU11_RESET_GUARD);
        if (*event->mode == 2) {
            if (smu_feature_enabled(context, FEATURE(36)) == SMU_RESULT_OK)
                smu_11_0_feature_switch(context, FEATURE(36), 0);
            return smu_11_0_send_msg(context, SMU11_MSG_RESET_MODE2);
        }
        smu_assert(context, 0, "smu_11_0_notify_event", kFile, __LINE__,
                   "smu_11_0_notify_event reset received wrong reset mode\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    case 10: {
        if (!event->mode)
            return SMU_RESULT_BAD_ARGUMENT;
        if (*event->mode == 3) {
            uint32_t result = smu_11_0_send_msg_with_param(context, SMU11_MSG_RESET_CONTROL, 0);
            if (result == SMU_RESULT_OK)
                result = smu_11_0_check_fw_status(context);
            if (result == SMU_RESULT_OK && smu_feature_enabled(context, FEATURE(16)) == SMU_RESULT_OK)
                result = smu_11_0_feature_switch(context, FEATURE(16), 1);
            return result;
        }
        if (*event->mode == 2)
            return smu_11_0_power_up(context);
        smu_assert(context, 0, "smu_11_0_notify_event", kFile, __LINE__,
                   "smu_11_0_notify_event reinitialize received wrong reset mode\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    case 0:
    case 4:
    case 6:
        return smu_11_0_power_up(context);
    case 11:
        return smu_11_0_register_snapshot(context);
    default:
        return SMU_RESULT_OK;
    }
}

uint32_t smu_11_0_dummy_hw_init(smu_service_context* context)
{
    uint32_t result = smu_11_0_check_fw_status(context);
    if (result != SMU_RESULT_OK)
        return result;
    result = smu_11_0_set_tool_table_location(context);
    if (result != SMU_RESULT_OK)
        smu_assert(context, 0, "smu_11_0_dummy_hw_init", kFile, __LINE__,
                   "smu_11_0_dummy_hw_init has failed smu_11_0_set_tool_table_location\n");
    return result;
}

uint32_t smu_11_0_fullscreen_event(smu_service_context* context, uint32_t event)
{
    if (event == 1) {
        smu_cgs_write_register(context, FULLSCREEN_REGISTER,
                               smu_cgs_read_register(context, FULLSCREEN_REGISTER, 0, SMU_IP_ID, 0) + 1, 0, SMU_IP_ID, 0);
        return SMU_RESULT_OK;
    }
    if (event == 2) {
        smu_cgs_write_register(context, FULLSCREEN_REGISTER, 0, 0, SMU_IP_ID, 0);
        return SMU_RESULT_OK;
    }
    smu_assert(context, 0, "smu_11_0_fullscreen_event", kFile, __LINE__,
               "Input event to smu_11_0_fullscreen_event is incorrect \n");
    return SMU_RESULT_FAILED;
}

uint32_t smu_11_0_get_power_feature_caps(smu_service_context* context, uint8_t* caps)
{
    if (!caps)
        return SMU_RESULT_BAD_ARGUMENT;
    memset(caps, 0, 10);
    if (!context->smc_tables)
        return SMU_RESULT_BAD_ARGUMENT;
    const uint8_t* byte17 = smu_11_0_pptable_at(context, 17, 1);
    if (!byte17)
        return SMU_RESULT_FAILED;
    const uint8_t flags = *byte17;
    const uint64_t features = context->enabled_features;
    /* {source bit, output byte, output bit}: the pptable's flags, then the enabled features. */
    static const uint8_t kFlags[5][3] = {{2, 1, 1}, {1, 1, 0}, {0, 0, 7}, {3, 0, 1}, {4, 0, 2}};
    static const uint8_t kFeatures[8][3] = {{17, 0, 0}, {19, 0, 4}, {20, 0, 5}, {2, 1, 2},
                                            {33, 0, 3}, {1, 1, 3},  {3, 1, 4},  {32, 1, 5}};
    for (size_t i = 0; i < 5; ++i)
        if (flags & (1u << kFlags[i][0]))
            caps[kFlags[i][1]] |= (uint8_t)(1u << kFlags[i][2]);
    for (size_t i = 0; i < 8; ++i)
        if (features & FEATURE(kFeatures[i][0]))
            caps[kFeatures[i][1]] |= (uint8_t)(1u << kFeatures[i][2]);
    return SMU_RESULT_OK;
}

uint32_t smu_11_0_send_plain_32(smu_service_context* context)
{
    return smu_11_0_send_msg(context, SMU11_MSG_PLAIN_32);
}

uint32_t smu_11_0_send_plain_40(smu_service_context* context, uint32_t argument)
{
    return smu_11_0_send_msg_with_param(context, SMU11_MSG_PLAIN_40, argument);
}

uint32_t smu_11_0_read_i2c_results(smu_service_context* context, smu_11_0_i2c_request* request)
{
    const smu_table_context* tables = SMU_TABLE_CONTEXT(context);
    if (!tables)
        return SMU_RESULT_FAILED;
    if (!request)
        return SMU_RESULT_BAD_ARGUMENT;
    const smu_table_descriptor* table = &tables->smc_i2c_table;
    const uint8_t* results = (const uint8_t*)(uintptr_t)table->cpu_address;
    const uint32_t count = request->count < 8 ? request->count : 8;
    /* Result i sits at byte 10 + 4 i of the firmware's I2C table. */
    if (!results || (count && table->size < 10u + 4u * (count - 1) + 1))
        return SMU_RESULT_FAILED;
    for (uint32_t i = 0; i < count; ++i)
        request->transactions[i][0] = results[10 + 4 * i];
    return SMU_RESULT_OK;
}
