/* Configuration keys of the SMU library, read through cos_interface at creation. */
#include "smu_cos.h"

#include <stddef.h>
#include <string.h>

typedef struct {
    const char* key;
    uint32_t binary;
    uint32_t size;
    void* buffer;
} smu_cos_config_request;

typedef uint32_t (*cos_config_fn)(void* handle, const smu_cos_config_request* request, uint32_t* out);

enum { COS_READ_CONFIG = 19 };

static const char kFile[] = "src/smu_cos";

uint32_t smu_cos_read_config_setting(smu_service_context* context, const char* key, void* buffer,
                                     uint32_t buffer_size, uint32_t default_value, uint32_t* bytes_read)
{
    if (!key)
        smu_assert(context, 0, "smu_cos_read_config_setting", kFile, __LINE__, "SMU Config Setting Name is invalid!");
    if (!buffer) {
        smu_assert(context, 0, "smu_cos_read_config_setting", kFile, __LINE__, "SMU Config Setting buffer is NULL!");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    uint32_t read = 0;
    cos_config_fn config = NULL;
    if (context && context->cos)
        config = (cos_config_fn)(uintptr_t)context->cos->slots[SMU_COS_OP(COS_READ_CONFIG)];
    if (config && key) {
        const smu_cos_config_request request = {key, 0, buffer_size, buffer};
        config((void*)(uintptr_t)context->cos->slots[1], &request, &read);
    }
    if (read == 0) {
        memset(buffer, 0, buffer_size);
        memcpy(buffer, &default_value, buffer_size < sizeof default_value ? buffer_size : sizeof default_value);
    }
    if (bytes_read)
        *bytes_read = read;
    return SMU_RESULT_OK;
}

typedef struct {
    const char* key;
    uint32_t default_value;
    size_t offset;
    uint32_t size;
    int pg_only; /* read only with read_pg_settings */
} smu_config_key;

#define FIELD(name) offsetof(smu_service_context, name)

static const smu_config_key kKeys[] = {
    {"PP_WaitOnRegisterTimeout", 2000, FIELD(wait_timeout), 4, 0},
    {"PP_LogLevel", 0, FIELD(log_level), 4, 0},
    {"PP_LogSource", 0xFF7FFFFFu, FIELD(log_source), 4, 0},
    {"PP_PhmUseDummyBackEnd", 0, FIELD(use_dummy_backend), 4, 0},
    {"PP_PMLogGfxClkSource", 3, FIELD(pmlog_gfxclk_source), 4, 0},
    {"SMU_DisallowedFeatures", 0, FIELD(disallowed_features), 8, 0},
    {"PP_EnableDummyPstateTable", 1, FIELD(enable_dummy_pstate_table), 4, 0},
    {"PP_Run_DcBTC", 1, FIELD(run_dc_btc), 4, 0},
    {"SMU_EnableFeaturesLowMask", 0, FIELD(enable_features_low_mask), 4, 0},
    {"SMU_EnableFeaturesHighMask", 0, FIELD(enable_features_high_mask), 4, 0},
    {"SMU_IgnoreSmuIfVersion", 0, FIELD(ignore_smu_if_version), 4, 0},
    {"SMU_PPtableSource", 0, FIELD(pptable_source), 4, 0},
    {"SMU_BasicFeatureSet", 0, FIELD(basic_feature_set), 4, 0},
    {"SMU_EnableJIRPG", 1, FIELD(enable_jir_pg), 4, 1},
    {"SMU_EnableJPEGPG", 1, FIELD(enable_jpeg_pg), 4, 1},
    {"SMU_EnableISPPG", 1, FIELD(enable_isp_pg), 4, 1},
    {"SMU_EnableMMHUBPG", 1, FIELD(enable_mmhub_pg), 4, 1},
    {"PP_EnableSTBLogging", 1, FIELD(enable_stb_logging), 4, 1},
    {"EnableswGCBDFWloading", 0, FIELD(enable_sw_gc_bdfw_loading), 4, 1},
};

#define SMU_FLAG_READ_PG_SETTINGS 0x40u

void smu_read_registry_settings(smu_service_context* context)
{
    if (!context)
        return;
    for (size_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) {
        if (kKeys[i].pg_only && !(context->flags & SMU_FLAG_READ_PG_SETTINGS))
            continue;
        void* field = (char*)context + kKeys[i].offset;
        smu_cos_read_config_setting(context, kKeys[i].key, field, kKeys[i].size, kKeys[i].default_value, NULL);
    }
    if (context->wait_timeout == 0)
        context->wait_timeout = SMU_WAIT_UNBOUNDED;
}

uint32_t smu_cos_read_config_setting_binary(smu_service_context* context, const char* key, const void* default_data,
                                            uint32_t default_length, void* buffer, uint32_t* size)
{
    if (!key) {
        smu_assert(context, 0, "smu_cos_read_config_setting_binary", kFile, __LINE__,
                   "SMU Config Setting Name is invalid!\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    if (!buffer) {
        smu_assert(context, 0, "smu_cos_read_config_setting_binary", kFile, __LINE__,
                   "SMU Config Setting buffer is NULL!\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    if (!size || *size == 0) {
        smu_assert(context, 0, "smu_cos_read_config_setting_binary", kFile, __LINE__,
                   "SMU Config Setting bytes_to_read is invalid!\n");
        return SMU_RESULT_BAD_ARGUMENT;
    }
    uint32_t read = 0;
    cos_config_fn config = NULL;
    if (context && context->cos)
        config = (cos_config_fn)(uintptr_t)context->cos->slots[SMU_COS_OP(COS_READ_CONFIG)];
    if (config) {
        const smu_cos_config_request request = {key, 1, *size, buffer};
        config((void*)(uintptr_t)context->cos->slots[1], &request, &read);
    }
    if (read > *size)
        read = *size; /* never more than the buffer holds */
    if (read == 0 && default_data && default_length != 0) {
        read = default_length < *size ? default_length : *size;
        memcpy(buffer, default_data, read);
    }
    *size = read;
    return SMU_RESULT_OK;
}
